#pragma once
// Analytics events go to a sink: a JSON-lines file in the data folder, or memory in tests.
// Observers (the headless runner's --events) see every event too.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace br {

struct AnalyticsEvent {
    std::string name;
    nlohmann::json args;  // object; empty for events without arguments
    int64_t frame = 0;
    double time = 0;
};

class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual void Send(const AnalyticsEvent& e) = 0;
};

class JsonLinesSink : public AnalyticsSink {
public:
    explicit JsonLinesSink(const std::filesystem::path& file);
    void Send(const AnalyticsEvent& e) override;

private:
    std::ofstream out_;
};

class MemorySink : public AnalyticsSink {
public:
    void Send(const AnalyticsEvent& e) override { events.push_back(e); }
    std::vector<AnalyticsEvent> events;
};

class Analytics {
public:
    // The events the game reports.
    static constexpr const char* kMainMenuLoaded = "main menu loaded";
    static constexpr const char* kGameplayStarted = "gameplay started";
    static constexpr const char* kLevelStarted = "level started";
    static constexpr const char* kLevelFailed = "level failed";
    static constexpr const char* kLevelCompleted = "level completed";

    static void MainMenuLoaded() { Report(kMainMenuLoaded); }
    static void GameplayStarted() { Report(kGameplayStarted); }
    static void LevelStarted(int levelNumber) { Report(kLevelStarted, {{"level", levelNumber}}); }
    static void LevelFailed() { Report(kLevelFailed); }
    static void LevelCompleted() { Report(kLevelCompleted); }

    static void Report(const std::string& name, nlohmann::json args = nlohmann::json::object());
    // The sink that receives events; null drops them. Returns the previous one.
    static std::unique_ptr<AnalyticsSink> SetSink(std::unique_ptr<AnalyticsSink> sink);
    static AnalyticsSink* Sink();
    static bool IsReady() { return Sink() != nullptr; }
    using Observer = std::function<void(const AnalyticsEvent&)>;
    static void SetObserver(Observer o);
    // A second listener beside the observer, for the run's fingerprint (it never prints).
    static void SetTap(Observer o);
};

// Game-state changes and other notable moments, for the headless runner and tests:
// {"state": "PLAY"}, {"panel": "success"}, ... Emitted by the game, printed by --events.
class GameEvents {
public:
    using Observer = std::function<void(const nlohmann::json&)>;
    static void Emit(nlohmann::json event);
    static void SetObserver(Observer o);
    static void SetTap(Observer o);  // as Analytics::SetTap
};

}  // namespace br
