/*
 * Checks how lives come back with time, first as plain arithmetic and stored-time encoding, then
 * through LivesManager components built from JSON templates. The component tests write PlayerLives
 * and the other stored values before Instantiate, because the catch-up for the closed time happens
 * while the component is created. Where closed time matters, WallClock is given a fake that
 * returns a fixed instant, so elapsed seconds are exact, and the fake is removed at the end of the
 * test. Time that passes in play is driven by step() and simulate() instead.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/core/WallClock.h"
#include "engine/scene/Template.h"
#include "game/economy/LivesManager.h"
#include "support/GameFixture.h"

namespace br::test {
namespace {

TEST(LivesMathTest, CatchUpAndCountdownText) {
    struct Case {
        int lives;
        float elapsed, missing;
        int wantLives;
        float wantMissing;
    };
    const Case cases[] = {
        {3, 500, 120, 5, 300 - 80},  // progress 680: two lives, capped at 5
        {3, 200, 120, 4, 220},       // progress 380: one life, 80 s into the next
        {0, 1e7f, 300, 5, 0},        // closed for months: never above 5
        {2, 0, 300, 2, 300},
    };
    for (const auto& c : cases) {
        // The arguments are lives, seconds since closing, seconds still missing, and the regain
        // time. Progress is regain - missing + elapsed: 300 - 120 + 200 = 380 gives one life and
        // leaves 300 - 80 = 220 s missing.
        auto r = LivesManager::ApplyCatchUp(c.lives, c.elapsed, c.missing, 300);
        EXPECT_EQ(r.lives, c.wantLives) << c.elapsed << " " << c.missing;
        // With five lives no further life is under way, so the missing time is compared only below
        // the cap.
        if (c.wantLives < 5) {
            EXPECT_NEAR(r.missing, c.wantMissing, 1e-3);
        }
    }
    // Seconds are cut, not rounded: 59.9 must not become 60 s or roll over into the next minute. A
    // countdown that has slipped just below zero shows zeros without a minus sign.
    EXPECT_EQ(LivesManager::FormatTime(61.2f), "1 m 1 s");
    EXPECT_EQ(LivesManager::FormatTime(59.9f), "0 m 59 s");
    EXPECT_EQ(LivesManager::FormatTime(299.5f), "4 m 59 s");
    EXPECT_EQ(LivesManager::FormatTime(-0.01f), "0 m 0 s");
}

TEST(LivesMathTest, CloseTimeEncodingRoundTrips) {
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1766480000));
    const int64_t b = WallClock::ToBinary(now);
    EXPECT_LT(b, 0) << "a local time has bit 63 set: the text starts with a minus sign";
    ASSERT_TRUE(WallClock::FromBinary(b));
    // The difference is cut to whole seconds, so this line tolerates a loss below one second; the
    // next one expects exactly 90.
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(*WallClock::FromBinary(b) - now).count(), 0);
    EXPECT_EQ(WallClock::SecondsSince(b, now + std::chrono::seconds(90)), 90.0);
}

// 100-ns ticks since 0001-01-01 of a calendar day, as the stored close time encodes it.
int64_t TicksOfDay(int year, unsigned month, unsigned day) {
    using namespace std::chrono;
    // Both dates are day counts, so the difference is a whole number of days, each 86400 s x
    // 10,000,000 ticks. The first of January of year 1 gives 0, the day after it 864000000000.
    const auto days = sys_days(std::chrono::year(year) / month / day) - sys_days(std::chrono::year(1) / 1 / 1);
    return days.count() * 864000000000LL;
}
// Bit 63 marks a local time. It is set on the unsigned value and then cast back, so the text is
// that of a negative number.
std::string StoredLocal(int64_t ticks) { return std::to_string(static_cast<int64_t>(uint64_t(ticks) | (1ULL << 63))); }

// A time point holds fewer years than the stored encoding (nanoseconds: 1678 to 2262): a stored
// time beyond them is none, never an overflowed instant, and one within comes back as stored.
TEST(LivesMathTest, StoredTimesOutsideTheClockAreNone) {
    using Period = WallClock::TimePoint::duration::period;
    // Only the low 62 bits are ticks; the two above them say what kind of time it is and are left
    // out of the comparison. So 0 and the smallest 64-bit number both mean tick 0, while -1 and
    // the largest both mean the highest tick.
    constexpr uint64_t kTicksMask = (1ULL << 62) - 1;
    std::vector<int64_t> stored = {0, -1, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
    for (int year : {1, 1677, 1678, 1970, 2262, 2263, 9999})
        stored.push_back(static_cast<int64_t>(uint64_t(TicksOfDay(year, 6, 1)) | (1ULL << 63)));
    for (int64_t b : stored) {
        const int64_t ticks = static_cast<int64_t>(uint64_t(b) & kTicksMask);
        // Ticks since 1970 are converted to the clock's own unit, so the expected limits come from
        // the clock's period instead of fixed years. The product is taken in long double because
        // for year 9999 it is far beyond 64 bits.
        const long double since = static_cast<long double>(ticks - TicksOfDay(1970, 1, 1)) * Period::den / 1e7L;
        const bool fits = since <= static_cast<long double>(std::numeric_limits<int64_t>::max()) &&
                          since >= static_cast<long double>(std::numeric_limits<int64_t>::min());
        const auto t = WallClock::FromBinary(b);
        ASSERT_EQ(t.has_value(), fits) << b;
        if (t) {
            // The kind bits may differ after the round trip, for instance for the stored 0, so
            // only the ticks must match.
            EXPECT_EQ(uint64_t(WallClock::ToBinary(*t)) & kTicksMask, uint64_t(ticks)) << b;
        }
    }
}

class LivesClockTest : public GameFixture {};

// Whatever the store holds, lives stay within 0...5, never fall below what was stored and never
// rise by more than the real time since closing earns (plus the one life whose time was already
// served when it was saved with nothing missing).
TEST_F(LivesClockTest, AnyStoredCloseTimeGivesSaneLives) {
    using namespace std::chrono;
    const auto now = sys_days(std::chrono::year(2026) / 12 / 24) + hours(19);
    WallClock::SetFake([&] { return now; });
    // The same instant as now, written in ticks: midnight of that day plus 19 hours of
    // 36,000,000,000 ticks.
    const int64_t nowTicks = TicksOfDay(2026, 12, 24) + 19LL * 36000000000LL;
    // Must equal timeToRegainLife in the template below, since the upper bound is worked out from
    // it.
    constexpr double T = 300;

    struct Close {
        std::string text;
        double elapsed;  // the real seconds since closing, 0 when unknown or in the future
    };
    std::vector<Close> closes;
    for (int year : {1, 2, 100, 1000, 1677, 1678, 1969, 1970, 2000, 2026, 2027, 2262, 2263, 3000, 9999}) {
        const int64_t t = TicksOfDay(year, 1, 1);
        // A close time after now gives a negative difference, which counts as 0 elapsed seconds.
        closes.push_back({StoredLocal(t), std::max(0.0, double(nowTicks - t) / 1e7)});
    }
    // Negative values lie in the future, from one second to a year ahead. 200 and 500 fall on
    // either side of one regain time.
    for (int64_t ago : {-31536000LL, -86400LL, -3600LL, -1LL, 0LL, 1LL, 200LL, 500LL, 3600LL})
        closes.push_back({StoredLocal(nowTicks - ago * 10000000LL), std::max<double>(0, double(ago))});
    // Any 64-bit number is some instant of the encoding (its low 62 bits), UTC or local alike.
    for (int64_t v : {int64_t(0), int64_t(-1), std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()}) {
        const int64_t t = static_cast<int64_t>(uint64_t(v) & 0x3FFFFFFFFFFFFFFFULL);
        closes.push_back({std::to_string(v), std::max(0.0, double(nowTicks - t) / 1e7)});
    }
    // None of these is a whole 64-bit number: blanks around digits, a fraction or hex form and a
    // value too large all count as unreadable. The -1 marks them and is turned into 0 before the
    // bound is computed. If " 5" were read as tick 5, some two thousand years of lives would break
    // the bound.
    for (const char* garbage : {"", "abc", "-", " 5", "5 ", "1e30", "nan", "0x10", "99999999999999999999999"})
        closes.push_back({garbage, -1});

    const float missings[] = {1e30f, -1e30f, 0.0f, 1e-30f, 120.0f, 300.0f, 299.9f};
    const int storedLives[] = {-5, 0, 3, 4, 5, 6, 1000};
    // The 37 close times, 7 missing times and 7 stored counts are tried in every combination,
    // because a bad value in one setting may only show together with another.
    for (const Close& close : closes)
        for (float missing : missings)
            for (int stored : storedLives) {
                // A new scene and cleared singletons keep the previous round's LivesManager from
                // answering for this one.
                Engine::Get().NewEmptyScene("Lives");
                SingletonRegistry::ResetAll();
                Settings::SetInt("PlayerLives", stored);
                Settings::SetFloat("RemainingTimeForNextLife", missing);
                Settings::SetString("LastClosedTime", close.text);
                std::string err;
                auto tpl = Template::Parse(
                    R"({"name": "Lives", "components": [{"type": "LivesManager", "timeToRegainLife": 300}]})", "lives.json",
                    err);
                ASSERT_TRUE(tpl) << err;
                // No frame is stepped before the checks, so the values seen are those set during
                // creation.
                auto* lives = Instantiate(*tpl, scene())->GetComponent<LivesManager>();
                ASSERT_TRUE(lives);
                const std::string what =
                    "close '" + close.text + "' missing " + std::to_string(missing) + " stored " + std::to_string(stored);
                const int floor = std::clamp(stored, 0, 5);
                // Garbage tells no time: it counts as none.
                const double e = close.elapsed < 0 ? 0 : close.elapsed;
                // Saved with nothing missing, one life was already earned; otherwise the life under
                // way may complete.
                // (A missing time of a few attoseconds is nothing missing at all.)
                const bool served = missing < 1e-3f;
                // Example: stored 3, missing 120, closed for 500 s gives a gain of 1 + floor(500 /
                // 300) = 2, so at most 5 lives. With no time passed and something missing the gain
                // is 0, so the two bounds meet and the count must stay the same.
                const double gain = served || e > 0 ? 1 + std::floor(e / T) : 0;
                const double most = std::min(5.0, floor + gain);
                EXPECT_GE(lives->playerLives, floor) << what;
                EXPECT_LE(lives->playerLives, most) << what;
                // Written as one condition so that a NaN, for which both comparisons are false,
                // fails too.
                EXPECT_TRUE(lives->remainingTimeForNextLife >= 0 && lives->remainingTimeForNextLife <= T) << what;
                if (close.elapsed == 0 && !served && missing <= T) {
                    EXPECT_EQ(lives->playerLives, floor) << what << ": no time passed, no life gained";
                }
            }
    // The fake refers to the local variable now, so it must be gone before this function returns.
    WallClock::SetFake(nullptr);
}

class LivesTest : public GameFixture {};

TEST_F(LivesTest, ClosedTimeTurnsIntoLivesOnCreation) {
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1766480000));
    WallClock::SetFake([&] { return now; });
    struct Case {
        int stored;
        int closedSecondsAgo;
        int wantLives;
        float wantMissing;
        bool displayShown;
    };
    // Saved with 120 s missing to the next life.
    const Case cases[] = {{3, 200, 4, 220, true}, {3, 500, 5, 300, false}, {5, 10, 5, 300, false}};
    for (const auto& c : cases) {
        Engine::Get().NewEmptyScene("Lives");
        SingletonRegistry::ResetAll();
        Settings::SetInt("PlayerLives", c.stored);
        Settings::SetFloat("RemainingTimeForNextLife", 120);
        Settings::SetString("LastClosedTime",
                            std::to_string(WallClock::ToBinary(now - std::chrono::seconds(c.closedSecondsAgo))));
        std::string err;
        // The manager finds its text through the id after the @ sign. The text sits under
        // Countdown, and it is that parent which is switched on and off.
        auto tpl = Template::Parse(R"({"name": "Root", "children": [
            {"name": "Countdown", "children": [{"name": "Time", "id": "cd", "components": [{"type": "Text"}]}]},
            {"name": "Lives", "components": [{"type": "LivesManager", "timeToRegainLife": 300, "reamingTimeText": "@cd"}]}]})",
                                   "lives.json", err);
        ASSERT_TRUE(tpl) << err;
        GameObject* root = Instantiate(*tpl, scene());
        auto* lives = root->GetComponentInChildren<LivesManager>();
        ASSERT_TRUE(lives);
        // One frame lets the display follow the lives. It may also run the countdown a little,
        // which the 0.05 s tolerance below allows for.
        step();
        EXPECT_EQ(lives->playerLives, c.wantLives) << c.closedSecondsAgo;
        EXPECT_NEAR(lives->remainingTimeForNextLife, c.wantMissing, 0.05f) << c.closedSecondsAgo;
        // At five lives there is nothing to count down to, so the whole display is hidden.
        EXPECT_EQ(root->transform()->Find("Countdown")->gameObject()->activeSelf(), c.displayShown) << c.closedSecondsAgo;
    }
    WallClock::SetFake(nullptr);
}

TEST_F(LivesTest, ALifeComesBackAfterTheRegainTime) {
    Settings::SetInt("PlayerLives", 4);
    std::string err;
    auto tpl = Template::Parse(R"({"name": "Lives", "components": [{"type": "LivesManager", "timeToRegainLife": 2}]})",
                               "lives.json", err);
    ASSERT_TRUE(tpl) << err;
    auto* lives = Instantiate(*tpl, scene())->GetComponent<LivesManager>();
    EXPECT_EQ(lives->playerLives, 4) << "no close time stored: nothing to catch up";
    // 1.9 s stops just short of the 2 s regain time and the next 0.2 s crosses it, which leaves
    // room for frame rounding on both sides.
    simulate(1.9f);
    EXPECT_EQ(lives->playerLives, 4);
    simulate(0.2f);
    EXPECT_EQ(lives->playerLives, 5);
    EXPECT_EQ(Settings::GetInt("PlayerLives"), 4) << "stored only by the next save";
    lives->Save();
    EXPECT_EQ(Settings::GetInt("PlayerLives"), 5);
}

TEST_F(LivesTest, FailingCostsALifeAndNeverGoesBelowZero) {
    LoadGame();
    LivesManager* lives = LivesManager::Instance();
    // Set directly, so the test does not depend on the count the loaded game starts with. The
    // first failure takes the last life and the second finds none to take.
    lives->playerLives = 1;
    lives->PlayerFailed();
    EXPECT_EQ(lives->playerLives, 0);
    lives->PlayerFailed();
    EXPECT_EQ(lives->playerLives, 0);
    EXPECT_EQ(Settings::GetInt("PlayerLives"), 0);
}

}  // namespace
}  // namespace br::test
