#pragma once
// The fixed-step fixture every engine and game test runs on: a fresh engine and an empty scene,
// frames of exactly 1/60 s, seeded randomness.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/runtime/Engine.h"

namespace br::test {

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Random::Seed(1);
        scene_ = &Engine::Get().NewEmptyScene("Test");
    }
    void TearDown() override { Engine::Reset(); }

    Scene& scene() { return *Engine::Get().ActiveScene(); }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) Engine::Get().RunFrame(dt);
    }
    // Runs whole frames covering `seconds` of real time.
    void simulate(float seconds) { step(static_cast<int>(std::lround(seconds / dt))); }

    float dt = 1.0f / 60.0f;
    Scene* scene_ = nullptr;
};

// A component that writes its callbacks to a shared log, for lifecycle-order tests.
struct TraceLog {
    std::vector<std::string> lines;
    void Add(const std::string& s) { lines.push_back(s); }
    std::string Joined() const {
        std::string out;
        for (auto& l : lines) out += (out.empty() ? "" : " ") + l;
        return out;
    }
};

}  // namespace br::test
