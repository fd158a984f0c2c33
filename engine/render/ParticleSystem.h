#pragma once
// A small CPU particle system: bursts and a continuous rate, a start speed, size, colour and
// lifetime (each a min..max range), gravity and drag, colour and size over the particle's life.
// Drawn by the renderer as camera-facing quads (unlit, blended) or as small lit cubes.
//
//   // given: br::GameObject* go, br::Color red, br::Color yellow, br::Color blue
//   auto* fx = go->AddComponent<br::ParticleSystem>();
//   fx->looping = false; fx->rateOverTime = 0; fx->bursts = {{0.0f, 60}};
//   fx->startColors = {red, yellow, blue};            // confetti
//   fx->sizeOverLifetime = br::AnimationCurve::Linear(0, 1, 1, 0);
//   fx->Play();
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Curve.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

namespace br {

// Colour over a 0..1 span: colour keys and alpha keys, each interpolated linearly.
struct Gradient {
    struct ColorKey {
        Color color;
        float time = 0;
        static void Reflect(auto& r) {
            r("color", &ColorKey::color);
            r("time", &ColorKey::time);
        }
    };
    struct AlphaKey {
        float alpha = 1;
        float time = 0;
        static void Reflect(auto& r) {
            r("alpha", &AlphaKey::alpha);
            r("time", &AlphaKey::time);
        }
    };
    std::vector<ColorKey> colorKeys;
    std::vector<AlphaKey> alphaKeys;

    // White and opaque where no key says otherwise.
    Color Evaluate(float t) const;
    static Gradient FromTo(Color a, Color b);
    static void Reflect(auto& r) {
        r("colorKeys", &Gradient::colorKeys);
        r("alphaKeys", &Gradient::alphaKeys);
    }
};

struct ParticleBurst {
    float time = 0;  // seconds into the cycle
    int count = 10;
    static void Reflect(auto& r) {
        r("time", &ParticleBurst::time);
        r("count", &ParticleBurst::count);
    }
};

enum class ParticleShape { Point, Sphere, Cone };
enum class ParticleRenderMode { Billboard, Cube };

struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec3 spinAxis{0, 1, 0};
    float angle = 0;
    float age = 0;
    float lifetime = 1;
    float startSize = 1;
    Color startColor;
    // What is drawn this frame.
    float size = 1;
    Color color;
};

class ParticleSystem : public Component {
public:
    float duration = 1.0f;
    bool looping = true;
    bool playOnAwake = true;
    glm::vec2 startLifetime{1.0f, 1.0f};  // min, max
    glm::vec2 startSpeed{3.0f, 3.0f};
    glm::vec2 startSize{0.2f, 0.2f};
    Color startColor;
    std::vector<Color> startColors;  // when set, each particle picks one of these instead
    float gravityModifier = 0.0f;    // times 9.81 down
    float drag = 0.0f;               // fraction of speed lost per second
    float rateOverTime = 10.0f;
    std::vector<ParticleBurst> bursts;
    int maxParticles = 1000;
    ParticleShape shape = ParticleShape::Cone;
    float shapeRadius = 0.1f;
    float shapeAngle = 25.0f;  // cone half-angle, degrees; the cone opens along the node's +Y
    bool useColorOverLifetime = false;
    Gradient colorOverLifetime;
    AnimationCurve sizeOverLifetime;  // empty: the start size throughout
    float spinSpeed = 180.0f;         // degrees per second (cubes)
    ParticleRenderMode renderMode = ParticleRenderMode::Billboard;
    std::shared_ptr<Material> material;  // null: plain white
    bool useUnscaledTime = false;
    // Start size and speed follow the node's scale (its x; the shape's reach always does), so a
    // scaled node gives a bigger burst.
    bool scaleWithNode = false;

    void Play();
    // Stops emitting; living particles finish their lives unless `clear`.
    void Stop(bool clear = false);
    void Clear() { particles_.clear(); }
    void Emit(int count);
    // Emitting, or particles still alive.
    bool isPlaying() const { return emitting_ || !particles_.empty(); }
    bool isEmitting() const { return emitting_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Advances by dt seconds (Update does it with the frame's time).
    void Simulate(float dt);

    void Awake() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

    static const std::vector<ParticleSystem*>& All() { return all_; }

private:
    void EmitOne();
    std::vector<Particle> particles_;
    bool emitting_ = false;
    float cycleTime_ = 0.0f;
    float rateAccumulator_ = 0.0f;
    size_t slot_ = SIZE_MAX;
    static inline std::vector<ParticleSystem*> all_;
};

}  // namespace br

BR_ENUM_NAMES(br::ParticleShape, "Point", "Sphere", "Cone");
BR_ENUM_NAMES(br::ParticleRenderMode, "Billboard", "Cube");
