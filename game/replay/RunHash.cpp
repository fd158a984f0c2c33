/*
 * Keeps one running 64-bit hash that event taps feed between samples and OnPhase feeds with scene
 * state at the end of a frame. Everything goes through Fold into the same value, so the order of
 * events and samples counts as much as their content. Loading a scene restarts hash, seconds and
 * start time together.
 */
#include "game/replay/RunHash.h"

#include <cstdio>

#include "engine/core/Time.h"
#include "engine/services/Analytics.h"
#include "game/ball/BallMovement.h"
#include "game/collection/BallCollectColorController.h"
#include "game/collection/CollectableController.h"
#include "game/levels/LevelManager.h"

namespace {
constexpr uint64_t kOffset = 14695981039346656037ull;  // FNV-1a, 64 bits
constexpr uint64_t kPrime = 1099511628211ull;
}  // namespace

RunHash::RunHash() {
    Restart();
    br::GameEvents::SetTap([this](const nlohmann::json& e) { Fold(e.dump()); });
    br::Analytics::SetTap([this](const br::AnalyticsEvent& e) {
        // The name, frame and arguments; the event's time is a double that the frame already says.
        Fold(e.name);
        FoldValue(e.frame);
        Fold(e.args.dump());
    });
}

RunHash::~RunHash() {
    // The taps hold a raw this, so they are cleared before the object goes; an event sent later
    // would otherwise call into a dead object.
    br::GameEvents::SetTap(nullptr);
    br::Analytics::SetTap(nullptr);
}

void RunHash::Restart() {
    hash_ = kOffset;
    perSecond_.clear();
    start_ = br::Time::time;
    nextSecond_ = 1.0;
}

void RunHash::OnSceneLoading(const std::string&) { Restart(); }

void RunHash::Fold(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    // Each step depends on the one before, and the unsigned product wraps modulo 2^64 by design.
    for (size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * kPrime;
}

void RunHash::Sample() {
    br::Scene* scene = br::Engine::Get().ActiveScene();
    if (!scene) return;
    FoldValue(br::Time::frameCount);
    if (auto* ball = scene->FindObjectOfType<BallMovement>()) {
        const glm::vec3 p = ball->transform()->position();
        // The raw float bytes are folded, so a difference in the last bit already changes the
        // hash.
        FoldValue(p.x);
        FoldValue(p.y);
        FoldValue(p.z);
    }
    if (auto* cc = scene->FindObjectOfType<CollectableController>()) FoldValue(cc->InsideCubeCount());
    if (auto* tallies = scene->FindObjectOfType<BallCollectColorController>())
        for (const auto& t : tallies->colorTypeAndCounts) {
            FoldValue(t.colorType);
            FoldValue(t.count);
        }
    if (auto* lm = scene->FindObjectOfType<LevelManager>()) {
        FoldValue(lm->currentTime);
        FoldValue(lm->doneItemCount);
        if (Level* level = lm->currentLevel.Get())
            for (const auto& t : level->targetItems) FoldValue(t.count);
    }
}

void RunHash::OnPhase(br::FramePhase phase) {
    if (phase != br::FramePhase::EndOfFrame) return;
    // A loop, as one long frame can cross several seconds: 2.5 s after the start it adds two
    // entries. The 1e-9 lets a sum of frame times that lands just under a whole second still
    // count.
    while (br::Time::time - start_ + 1e-9 >= nextSecond_) {
        Sample();
        perSecond_.push_back(hash_);
        nextSecond_ += 1.0;
    }
}

std::string RunHash::Hex(uint64_t h) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}
