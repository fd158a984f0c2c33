#pragma once
// One pointer (the mouse, or the first finger on a touch screen) and the keyboard, as seen in
// this frame. The platform layer, a headless script or the autoplay bot feeds it.
#include <glm/vec2.hpp>
#include <cstdint>
#include <string_view>
#include <unordered_set>

namespace br {

enum class Key { Space, S, Escape, Return, Left, Right, Up, Down, P, R, N, Count };

// Everything the game can read of one frame's input; keys as bit masks (bit k: Key k).
struct InputState {
    bool pressed = false, held = false, released = false;
    glm::vec2 position{0.0f};
    uint32_t keysDown = 0, keysHeld = 0, keysUp = 0;
    bool operator==(const InputState&) const = default;
};

class Input {
public:
    // Pointer, in screen pixels with (0, 0) at the bottom left (as the UI expects).
    static bool GetMouseButtonDown() { return pressed_; }
    static bool GetMouseButton() { return held_; }
    static bool GetMouseButtonUp() { return released_; }
    static glm::vec2 mousePosition() { return position_; }
    static bool GetKeyDown(Key k) { return keysDown_.count(static_cast<int>(k)) > 0; }
    static bool GetKey(Key k) { return keysHeld_.count(static_cast<int>(k)) > 0; }
    static bool GetKeyUp(Key k) { return keysUp_.count(static_cast<int>(k)) > 0; }
    static glm::vec2 screenSize() { return screen_; }

    // ---- feeding (platform layer, scripts, bot)
    // Clears the "this frame" edges; call once at the start of each frame before feeding.
    static void BeginFrame();
    static void PointerDown(glm::vec2 p);
    static void PointerMove(glm::vec2 p);
    static void PointerUp(glm::vec2 p);
    static void KeyDown(Key k);
    static void KeyUp(Key k);
    static void SetScreenSize(glm::vec2 s) { screen_ = s; }
    static void Reset();
    // This frame's input as a whole, to record it or to play it back in place of the devices.
    static InputState State();
    static void SetState(const InputState& state);
    static bool KeyFromName(std::string_view name, Key& out);

private:
    static inline bool pressed_ = false, held_ = false, released_ = false;
    static inline glm::vec2 position_{0.0f};
    static inline glm::vec2 screen_{540.0f, 960.0f};
    static inline std::unordered_set<int> keysDown_, keysHeld_, keysUp_;
};

}  // namespace br
