/*
 * Sends analytics events through a sink held in memory and then one writing JSON lines, and checks
 * that haptic pulses obey the enabled switch. The services keep state between calls, so the tests
 * install their own sink or backend and clear it with null at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Paths.h"
#include "engine/services/Analytics.h"
#include "engine/services/Haptics.h"

namespace br::test {
namespace {

TEST(AnalyticsTest, EventsReachTheSinkAndTheFile) {
    auto memory = std::make_unique<MemorySink>();
    // SetSink takes ownership, so this raw pointer is kept to read the events; it is used only
    // until the next SetSink.
    MemorySink* mem = memory.get();
    Analytics::SetSink(std::move(memory));
    EXPECT_TRUE(Analytics::IsReady());
    Analytics::MainMenuLoaded();
    Analytics::LevelStarted(3);
    ASSERT_EQ(mem->events.size(), 2u);
    EXPECT_EQ(mem->events[0].name, "main menu loaded");
    EXPECT_EQ(mem->events[1].args["level"], 3);

    const auto file = Paths::DataDir() / "analytics-test.jsonl";
    // Lines left by an earlier run would upset the exact line count below.
    std::filesystem::remove(file);
    Analytics::SetSink(std::make_unique<JsonLinesSink>(file));
    Analytics::LevelCompleted();
    Analytics::LevelFailed();
    Analytics::SetSink(nullptr);
    EXPECT_FALSE(Analytics::IsReady());
    Analytics::GameplayStarted();  // no sink: dropped quietly
    std::ifstream in(file);
    std::string a, b, c;
    std::getline(in, a);
    std::getline(in, b);
    // A third line would mean the event sent without a sink had reached the file.
    EXPECT_FALSE(std::getline(in, c));
    EXPECT_EQ(nlohmann::json::parse(a)["event"], "level completed");
    EXPECT_EQ(nlohmann::json::parse(b)["event"], "level failed");
}

TEST(HapticsTest, TheSwitchSilencesPulses) {
    int delivered = 0;
    Haptics::SetBackend([&](HapticType) { ++delivered; });
    Haptics::ResetCount();
    Haptics::Play(HapticType::SoftImpact);
    Haptics::SetEnabled(false);
    Haptics::Play(HapticType::RigidImpact);
    Haptics::SetEnabled(true);
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(Haptics::PlayedCount(), 1);
    Haptics::SetBackend(nullptr);
    Haptics::Play(HapticType::SoftImpact);  // no device: nothing happens, nothing breaks
    // A pulse without a backend still counts, while the one played when disabled did not: 1, then
    // 2.
    EXPECT_EQ(Haptics::PlayedCount(), 2);
}

}  // namespace
}  // namespace br::test
