/*
 * Turns raw pointer and key events into held states plus one-frame edges for press and release.
 * BeginFrame drops the previous frame's edges, then the feeding calls set new ones, while held
 * states carry over between frames. State and SetState move all of it as one value, except the
 * screen size.
 */
#include "engine/input/Input.h"

#include <string>

namespace br {

void Input::BeginFrame() {
    pressed_ = false;
    released_ = false;
    keysDown_.clear();
    keysUp_.clear();
}

void Input::PointerDown(glm::vec2 p) {
    position_ = p;
    // Only a change from up to down makes an edge, so a repeated down just moves the position.
    if (!held_) pressed_ = true;
    held_ = true;
}

void Input::PointerMove(glm::vec2 p) { position_ = p; }

void Input::PointerUp(glm::vec2 p) {
    position_ = p;
    if (held_) released_ = true;
    held_ = false;
}

void Input::KeyDown(Key k) {
    const int i = static_cast<int>(k);
    if (!keysHeld_.count(i)) keysDown_.insert(i);
    keysHeld_.insert(i);
}

void Input::KeyUp(Key k) {
    const int i = static_cast<int>(k);
    // A release without a matching press leaves no edge, since erase then returns 0.
    if (keysHeld_.erase(i)) keysUp_.insert(i);
}

void Input::Reset() {
    pressed_ = held_ = released_ = false;
    position_ = {0, 0};
    keysDown_.clear();
    keysHeld_.clear();
    keysUp_.clear();
}

namespace {
uint32_t Mask(const std::unordered_set<int>& keys) {
    uint32_t m = 0;
    // Keys 0 and 3 give binary 1001, which is 9; codes outside 0 to 31 have no bit and are
    // dropped.
    for (int k : keys)
        if (k >= 0 && k < 32) m |= 1u << k;
    return m;
}
void FromMask(uint32_t m, std::unordered_set<int>& keys) {
    keys.clear();
    for (int k = 0; k < static_cast<int>(Key::Count); ++k)
        if (m & (1u << k)) keys.insert(k);
}
}  // namespace

InputState Input::State() {
    return {pressed_, held_, released_, position_, Mask(keysDown_), Mask(keysHeld_), Mask(keysUp_)};
}

void Input::SetState(const InputState& s) {
    pressed_ = s.pressed;
    held_ = s.held;
    released_ = s.released;
    position_ = s.position;
    FromMask(s.keysDown, keysDown_);
    FromMask(s.keysHeld, keysHeld_);
    FromMask(s.keysUp, keysUp_);
}

bool Input::KeyFromName(std::string_view name, Key& out) {
    static const std::pair<const char*, Key> names[] = {
        {"Space", Key::Space}, {"S", Key::S},       {"Escape", Key::Escape}, {"Return", Key::Return},
        {"Left", Key::Left},   {"Right", Key::Right}, {"Up", Key::Up},       {"Down", Key::Down},
        {"P", Key::P},         {"R", Key::R},       {"N", Key::N}};
    for (auto& [n, k] : names)
        if (name == n) {
            out = k;
            return true;
        }
    return false;
}

}  // namespace br
