/*
 * Records a bot run of a level, reads the one replay it saved, plays that file in a second process
 * and compares the two runs' events.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "game/replay/ReplayFile.h"
#include "support/BotRun.h"
#include "support/FastGame.h"
#include "support/GameRun.h"

namespace br::test {
namespace {

// A large level won by the bot in one process and replayed in another: the same end, frame,
// hash and events.
TEST(ReplayLargeLevelTest, WonLargeLevelReplaysAsRecorded) {
    const auto data = TempDir("data");
    auto args = BotArgs(16, 6000, data);
    args.push_back("--until-end");
    const auto original = RunGameProcess(args, FastGame());
    ASSERT_EQ(original.exitCode, 0) << original.err;
    const auto saved = SavedReplays(data);
    ASSERT_EQ(saved.size(), 1u);
    std::string error;
    auto replay = ReadReplayFile(saved[0], error);
    ASSERT_TRUE(replay) << error;
    ASSERT_EQ(replay->result, ReplayResult::Won);
    const auto played = RunGameProcess({"--headless", "--no-render", "--replay", saved[0].string()}, FastGame());
    ASSERT_EQ(played.exitCode, 0) << played.err;
    // Stays false if the second run prints no replay line, so a missing report fails the test as
    // well.
    bool asRecorded = false;
    for (const auto& l : played.lines)
        if (l.contains("replay")) asRecorded = l["asRecorded"] == true && l["replay"] == "won";
    EXPECT_TRUE(asRecorded) << played.err;
    // Replay frames count on from frameCount: starting at 777 with endFrame 75, the limit is 853.
    // Events up to and including that frame are compared, and later ones are left out.
    const int64_t end = replay->frameCount + replay->endFrame + 1;
    EXPECT_EQ(played.EventsUpTo(end), original.EventsUpTo(end));
    std::printf("level 16: %zu frames, replay of %ju bytes\n", replay->frames.size(),
                static_cast<uintmax_t>(std::filesystem::file_size(saved[0])));
    // The second process reads the replay from this folder, so it has to last until here.
    std::filesystem::remove_all(data);
}

}  // namespace
}  // namespace br::test
