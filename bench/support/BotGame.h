#pragma once
// The game as the frame benchmarks play it: a fresh engine, the seed fixed, a data folder of this
// process's own (so an old and a new build can run side by side), `level` stored as the level to
// play, the boot and game scenes in order and the autoplay bot as a module. The caller opens the
// app and loads "Game"; false when the store cannot be opened (logged).
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/runtime/Engine.h"
#include "engine/storage/Settings.h"
#include "game/bot/AutoPlay.h"
#include "game/core/Singleton.h"

inline std::filesystem::path StartBotGame(const std::string& name, int level) {
    using namespace br;
    Engine::Reset();
    SingletonRegistry::ResetAll();
    Random::Seed(7);
    const auto dir = std::filesystem::temp_directory_path() / ("br-bench-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    Paths::SetDataDir(dir);
    if (!Settings::OpenDefault()) return {};
    Settings::SetInt("LevelIndex", level - 1);
    Engine& engine = Engine::Get();
    engine.SetBuildOrder({"Boot", "Game"});
    engine.GetModule<AutoPlay>();
    return dir;
}
