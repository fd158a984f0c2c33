#pragma once
// A fixture for game tests: a fresh engine, a fresh settings store in a temp file, analytics and
// game events captured in memory, manager singletons back at their start.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "engine/core/Paths.h"
#include "engine/resources/Resources.h"
#include "engine/services/Analytics.h"
#include "engine/storage/Settings.h"
#include "game/core/Singleton.h"
#include "support/EngineFixture.h"

namespace br::test {

class GameFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        SingletonRegistry::ResetAll();
        Resources::SetRoot({});
        dbFile_ = Paths::DataDir() / ("game-test-" + std::to_string(::getpid()) + ".db");
        RemoveDb();
        ASSERT_TRUE(Settings::Open(dbFile_));
        auto sink = std::make_unique<MemorySink>();
        analytics_ = sink.get();
        Analytics::SetSink(std::move(sink));
        GameEvents::SetObserver([this](const nlohmann::json& e) { events.push_back(e); });
    }
    void TearDown() override {
        EngineFixture::TearDown();
        GameEvents::SetObserver(nullptr);
        Analytics::SetSink(nullptr);
        Settings::Close();
        RemoveDb();
        SingletonRegistry::ResetAll();
    }
    void RemoveDb() {
        std::error_code ec;
        for (const char* ext : {"", "-wal", "-shm"}) std::filesystem::remove(dbFile_.string() + ext, ec);
    }
    // Loads the shipped game scene.
    void LoadGame() { ASSERT_TRUE(Engine::Get().LoadScene("Game")); }

    std::vector<std::string> AnalyticsNames() const {
        std::vector<std::string> out;
        for (auto& e : analytics_->events) out.push_back(e.name);
        return out;
    }
    // How often a game event with this key and value was emitted.
    int Count(const std::string& key, const std::string& value) const {
        int n = 0;
        for (auto& e : events)
            if (e.contains(key) && e[key] == value) ++n;
        return n;
    }

    std::vector<nlohmann::json> events;
    MemorySink* analytics_ = nullptr;
    std::filesystem::path dbFile_;
};

}  // namespace br::test
