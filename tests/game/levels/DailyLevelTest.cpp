/*
 * Tests that everything about a daily level follows from its date string: which dates are valid,
 * how days are added, where the items go and which template is used. Arrange changes a list in
 * place, so each call gets a fresh copy from Items() and the results are compared with an
 * untouched one. AddDays supplies the neighbouring dates for the other tests.
 */
#include <gtest/gtest.h>

#include <set>

#include "game/levels/DailyLevel.h"

namespace {

// The ground comes first, so lemon n has index n + 1. Each lemon has its own z, 2 * n, which lets
// a test tell from z alone whose spot an item has taken.
std::vector<LevelItemAndTransform> Items() {
    std::vector<LevelItemAndTransform> items;
    items.emplace_back("Ground2_22x50", glm::vec3(0, 0, 22), glm::quat(0, 0, 0, 0), std::vector<std::string>{});
    for (int i = 0; i < 12; ++i)
        items.emplace_back("Lemon (" + std::to_string(i) + ")", glm::vec3(static_cast<float>(i % 4) - 1.5f, 0, 2.0f * i),
                           glm::quat(1, 0, 0, 0), std::vector<std::string>{"Yellow_Lemon"});
    return items;
}

TEST(DailyLevelTest, DatesAreCheckedAndCounted) {
    // "26-12-24xx" has the full ten characters, so a check of the length alone would let it
    // through.
    const std::pair<const char*, bool> dates[] = {{"2026-12-24", true}, {"2028-02-29", true}, {"2027-02-29", false},
                                                  {"2026-13-01", false}, {"2026-1-01", false},  {"26-12-24xx", false},
                                                  {"", false},           {"2026-12-24 ", false}};
    for (auto [d, ok] : dates) EXPECT_EQ(DailyLevel::ValidDate(d), ok) << d;
    EXPECT_EQ(DailyLevel::AddDays("2026-12-24", 8), "2027-01-01");
    EXPECT_EQ(DailyLevel::AddDays("2028-02-28", 1), "2028-02-29");
    EXPECT_EQ(DailyLevel::AddDays("2027-01-01", -1), "2026-12-31");
}

// A date gives one arrangement, whoever asks; other dates give others. Only collectable items
// move, each to a spot of one of its near neighbours (or that spot mirrored).
TEST(DailyLevelTest, ArrangementIsTheDatesAlone) {
    auto a = Items(), b = Items();
    DailyLevel::Arrange("2026-12-24", a);
    DailyLevel::Arrange("2026-12-24", b);
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].position, b[i].position);
    int differing = 0;
    for (int d = 1; d <= 5; ++d) {
        auto c = Items();
        DailyLevel::Arrange(DailyLevel::AddDays("2026-12-24", d), c);
        bool same = true;
        for (size_t i = 0; i < a.size(); ++i) same = same && c[i].position == a[i].position;
        differing += !same;
    }
    // One of the five dates may happen to repeat the arrangement, so four are enough.
    EXPECT_GE(differing, 4);
    const auto original = Items();
    EXPECT_EQ(std::abs(a[0].position.z), original[0].position.z) << "the ground stays";
    // Neighbours are runs of three in list order: index 5 may only take the spots of indices 4 to
    // 6, at z 6, 8 and 10. Comparing x without its sign admits the mirrored spot.
    for (size_t i = 1; i < a.size(); ++i) {
        bool neighbour = false;
        for (size_t j = 1; j < original.size(); ++j)
            if ((i - 1) / 3 == (j - 1) / 3 && a[i].position.z == original[j].position.z &&
                std::abs(a[i].position.x) == std::abs(original[j].position.x))
                neighbour = true;
        EXPECT_TRUE(neighbour) << a[i].levelItemName;
    }
}

TEST(DailyLevelTest, TemplateIsPickedByTheDate) {
    const std::vector<std::string> pool = {"A", "B", "C", "D", "E"};
    // Addresses are compared, so the result must be a reference into the caller's pool and not to
    // a copy.
    EXPECT_EQ(&DailyLevel::TemplateFor("2026-12-24", pool), &DailyLevel::TemplateFor("2026-12-24", pool));
    std::set<std::string> seen;
    for (int d = 0; d < 30; ++d) seen.insert(DailyLevel::TemplateFor(DailyLevel::AddDays("2026-12-24", d), pool));
    EXPECT_GE(seen.size(), 4u) << "a month of dailies draws on most of the pool";
}

}  // namespace
