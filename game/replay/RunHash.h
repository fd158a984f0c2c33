#pragma once
// The fingerprint of a run: every game event and analytics event folded in as it happens and,
// once a second of game time, the ball's position, its cube count, the colour tallies and the
// level's countdown. Two runs of a level with the same seed and the same input per frame give
// the same hashes; the first second whose hash differs says when they parted.
//
//   auto& hash = Engine::Get().GetModule<RunHash>();   // before the level's scene loads
//   for (int frame = 0; frame < 600; ++frame) Engine::Get().RunFrame(1 / 60.f);
//   const uint64_t run = hash.value();                  // and hash.perSecond(), one a second
//
// It starts over whenever the game scene loads, so it always covers one level from its loading.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/runtime/Engine.h"

class RunHash : public br::Module {
public:
    RunHash();
    ~RunHash() override;

    void OnSceneLoading(const std::string& name) override;
    void OnPhase(br::FramePhase phase) override;

    uint64_t value() const { return hash_; }
    // The running hash after each whole second of game time since the level's scene loaded.
    const std::vector<uint64_t>& perSecond() const { return perSecond_; }
    // Folds the game's state in now (the seconds do it by themselves; the end of a level too).
    void Sample();
    void Restart();

    static std::string Hex(uint64_t h);

private:
    void Fold(const void* data, size_t size);
    void Fold(const std::string& s) { Fold(s.data(), s.size()); }
    template <class T> void FoldValue(const T& v) { Fold(&v, sizeof v); }

    uint64_t hash_ = 0;
    std::vector<uint64_t> perSecond_;
    double start_ = 0.0;
    double nextSecond_ = 1.0;
};
