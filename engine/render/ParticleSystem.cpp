/*
 * Runs CPU particles from spawning to removal and evaluates the colour gradients that tint them.
 * Play starts a cycle, and Update feeds frame time to Simulate, which fires bursts, turns the rate
 * into whole particles and then ages, moves and compacts the particle array. Spawning goes through
 * Emit, which enforces maxParticles, to EmitOne, which draws the random start values. Enabled
 * systems sit in a shared static list of raw pointers, which the renderer walks to draw their
 * particles.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

namespace br {

// Keys must be sorted by time, since the first key at or after `t` ends the search. Outside the
// keys the nearest end key holds. With keys at 0.2 and 0.6, t = 0.3 gives u = 0.25, a quarter of
// the way between them.
Color Gradient::Evaluate(float t) const {
    Color out = Color::White();
    auto lerpKeys = [t](const auto& keys, auto get) {
        if (t <= keys.front().time) return get(keys.front());
        for (size_t i = 1; i < keys.size(); ++i) {
            if (t <= keys[i].time) {
                const float span = keys[i].time - keys[i - 1].time;
                const float u = span > 0 ? (t - keys[i - 1].time) / span : 1.0f;
                // The cast gives every return the same type, which the lambda's deduced return
                // type requires.
                return decltype(get(keys[i]))(get(keys[i - 1]) + (get(keys[i]) - get(keys[i - 1])) * u);
            }
        }
        return get(keys.back());
    };
    if (!colorKeys.empty()) {
        const glm::vec4 c = lerpKeys(colorKeys, [](const ColorKey& k) { return k.color.ToVec4(); });
        // Alpha in a colour key is ignored; only the alpha keys can make the result less than
        // opaque.
        out = {c.r, c.g, c.b, 1.0f};
    }
    if (!alphaKeys.empty()) out.a = lerpKeys(alphaKeys, [](const AlphaKey& k) { return k.alpha; });
    return out;
}

Gradient Gradient::FromTo(Color a, Color b) {
    Gradient g;
    g.colorKeys = {{a, 0.0f}, {b, 1.0f}};
    g.alphaKeys = {{a.a, 0.0f}, {b.a, 1.0f}};
    return g;
}

void ParticleSystem::Awake() {
    if (playOnAwake) Play();
}

// Does nothing while already emitting, so a repeated call neither restarts the cycle nor repeats
// its bursts. Particles still alive from an earlier run are kept.
void ParticleSystem::Play() {
    if (!emitting_) {
        cycleTime_ = 0.0f;
        rateAccumulator_ = 0.0f;
        // Bursts at time 0 go out at once, so a one-shot effect shows in the frame it is played.
        for (const auto& b : bursts)
            if (b.time <= 0.0f) Emit(b.count);
    }
    emitting_ = true;
}

void ParticleSystem::Stop(bool clear) {
    emitting_ = false;
    if (clear) particles_.clear();
}

// Particles beyond maxParticles are dropped, not queued for later. A zero or negative count emits
// nothing.
void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
    const Transform* t = transform();
    glm::vec3 dir(0, 1, 0), offset(0.0f);
    switch (shape) {
        case ParticleShape::Point:
            // The small upward nudge keeps a draw of three zeros from being normalized as a zero
            // vector.
            dir = glm::normalize(glm::vec3(Random::Range(-1.f, 1.f), Random::Range(-1.f, 1.f), Random::Range(-1.f, 1.f)) +
                                 glm::vec3(0, 1e-4f, 0));
            break;
        case ParticleShape::Sphere: {
            // Uniform direction on the sphere; start somewhere inside the radius.
            const float z = Random::Range(-1.0f, 1.0f), a = Random::Range(0.0f, 6.2831853f);
            const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            dir = {r * std::cos(a), z, r * std::sin(a)};
            // The cube root spreads starts evenly through the volume; without it they would crowd
            // at the centre.
            offset = dir * (shapeRadius * std::cbrt(Random::Value()));
            break;
        }
        case ParticleShape::Cone: {
            const float half = glm::radians(std::clamp(shapeAngle, 0.0f, 89.0f));
            // Drawing the cosine uniformly, rather than the angle, spreads directions evenly over
            // the cone's cap.
            const float cosT = Random::Range(std::cos(half), 1.0f), a = Random::Range(0.0f, 6.2831853f);
            const float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
            dir = {sinT * std::cos(a), cosT, sinT * std::sin(a)};
            // The square root fills the base disc evenly: half the particles start beyond about
            // 0.71 of the radius.
            const float ra = Random::Range(0.0f, 6.2831853f), rr = shapeRadius * std::sqrt(Random::Value());
            offset = {rr * std::cos(ra), 0.0f, rr * std::sin(ra)};
            break;
        }
    }
    Particle p;
    p.position = t->TransformPoint(offset);
    const float scale = scaleWithNode ? std::abs(t->lossyScale().x) : 1.0f;
    p.velocity = t->TransformDirection(dir) * (Random::Range(startSpeed.x, startSpeed.y) * scale);
    // The floor keeps the division by lifetime in Simulate finite.
    p.lifetime = std::max(1e-3f, Random::Range(startLifetime.x, startLifetime.y));
    p.startSize = Random::Range(startSize.x, startSize.y) * scale;
    p.startColor = startColors.empty() ? startColor : startColors[Random::Range(0, static_cast<int>(startColors.size()))];
    // With z fixed at 1 the axis can never have zero length.
    p.spinAxis = glm::normalize(glm::vec3(Random::Range(-1.f, 1.f), Random::Range(-1.f, 1.f), 1.0f));
    p.angle = Random::Range(0.0f, 360.0f);
    // Set here too, so a particle drawn before its first Simulate step already has its size and
    // colour.
    p.size = p.startSize;
    p.color = p.startColor;
    particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    if (emitting_) {
        const float before = cycleTime_;
        cycleTime_ += dt;
        for (const auto& b : bursts)
            if (b.time > before && b.time <= cycleTime_) Emit(b.count);
        rateAccumulator_ += rateOverTime * dt;
        const int n = static_cast<int>(rateAccumulator_);
        // The fraction carries over, so low rates survive short frames: at 10 per second, steps of
        // 0.25 s emit 2, then 3.
        rateAccumulator_ -= static_cast<float>(n);
        Emit(n);
        if (cycleTime_ >= duration) {
            if (looping && duration > 0) {
                // Time past the end carries into the next cycle: with duration 1, reaching 1.1
                // wraps to 0.1, and bursts up to 0.1, those at 0 included, fire below.
                cycleTime_ = std::fmod(cycleTime_, duration);
                for (const auto& b : bursts)
                    if (b.time <= cycleTime_) Emit(b.count);
            } else {
                emitting_ = false;
            }
        }
    }
    const glm::vec3 gravity(0.0f, -9.81f * gravityModifier, 0.0f);
    // Clamped so that a long step stops a particle instead of reversing it: drag 2 keeps 0.8 of
    // the speed over 0.1 s and none over 0.6 s.
    const float keep = std::max(0.0f, 1.0f - drag * dt);
    // Survivors move down in place and keep their order; `w` never passes `i`, so no unread
    // particle is overwritten. Particles emitted above are aged by this same step.
    size_t w = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity = (p.velocity + gravity * dt) * keep;
        p.position += p.velocity * dt;
        p.angle += spinSpeed * dt;
        const float life = p.age / p.lifetime;
        p.size = p.startSize * (sizeOverLifetime.Empty() ? 1.0f : sizeOverLifetime.Evaluate(life));
        if (useColorOverLifetime) {
            const Color g = colorOverLifetime.Evaluate(life);
            p.color = {p.startColor.r * g.r, p.startColor.g * g.g, p.startColor.b * g.b, p.startColor.a * g.a};
        } else {
            p.color = p.startColor;
        }
        particles_[w++] = p;
    }
    particles_.resize(w);
}

void ParticleSystem::Update() { Simulate(useUnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime); }

void ParticleSystem::OnEnable() {
    if (slot_ != SIZE_MAX) return;
    slot_ = all_.size();
    all_.push_back(this);
}

// Removes in constant time by moving the last system into the freed slot, so the list's order can
// change. The moved system must learn its new slot; clearing this one's slot comes last because it
// may itself be the last entry.
void ParticleSystem::OnDisable() {
    if (slot_ == SIZE_MAX) return;
    all_[slot_] = all_.back();
    all_[slot_]->slot_ = slot_;
    all_.pop_back();
    slot_ = SIZE_MAX;
}

// Exposes the settings, but none of the running state such as live particles, cycle time or slot.
BR_REGISTER_COMPONENT(ParticleSystem) {
    t.Field("duration", &ParticleSystem::duration);
    t.Field("looping", &ParticleSystem::looping);
    t.Field("playOnAwake", &ParticleSystem::playOnAwake);
    t.Field("startLifetime", &ParticleSystem::startLifetime);
    t.Field("startSpeed", &ParticleSystem::startSpeed);
    t.Field("startSize", &ParticleSystem::startSize);
    t.Field("startColor", &ParticleSystem::startColor);
    t.Field("startColors", &ParticleSystem::startColors);
    t.Field("gravityModifier", &ParticleSystem::gravityModifier);
    t.Field("drag", &ParticleSystem::drag);
    t.Field("rateOverTime", &ParticleSystem::rateOverTime);
    t.Field("bursts", &ParticleSystem::bursts);
    t.Field("maxParticles", &ParticleSystem::maxParticles);
    t.Field("shape", &ParticleSystem::shape);
    t.Field("shapeRadius", &ParticleSystem::shapeRadius);
    t.Field("shapeAngle", &ParticleSystem::shapeAngle);
    t.Field("useColorOverLifetime", &ParticleSystem::useColorOverLifetime);
    t.Field("colorOverLifetime", &ParticleSystem::colorOverLifetime);
    t.Field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime);
    t.Field("spinSpeed", &ParticleSystem::spinSpeed);
    t.Field("renderMode", &ParticleSystem::renderMode);
    t.Field("material", &ParticleSystem::material);
    t.Field("useUnscaledTime", &ParticleSystem::useUnscaledTime);
    t.Field("scaleWithNode", &ParticleSystem::scaleWithNode);
    t.Method("Play", &ParticleSystem::Play);
    t.Method("Clear", &ParticleSystem::Clear);
}

}  // namespace br
