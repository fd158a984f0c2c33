#include "game/levels/DailyLevel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

#include "engine/core/WallClock.h"
#include "engine/runtime/Engine.h"
#include "engine/storage/Settings.h"
#include "game/core/ManagerInterfaces.h"
#include "game/core/Services.h"
#include "game/levels/Level.h"

namespace DailyLevel {
namespace {
constexpr size_t kWindow = 3;  // an item trades places only with its near neighbours in the file

bool Parse(const std::string& date, std::chrono::year_month_day& out) {
    int y = 0;
    unsigned m = 0, d = 0;
    char tail = 0;
    if (date.size() != 10 || std::sscanf(date.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &tail) != 3) return false;
    out = std::chrono::year_month_day{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
    return out.ok() && y >= 2000 && y <= 9999 && date[4] == '-' && date[7] == '-';
}

std::string Format(const std::chrono::year_month_day& ymd) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return buf;
}
}  // namespace

std::string Today() {
    return Format(std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(br::WallClock::Now())});
}

bool ValidDate(const std::string& date) {
    std::chrono::year_month_day ymd;
    return Parse(date, ymd);
}

std::string AddDays(const std::string& date, int days) {
    std::chrono::year_month_day ymd;
    if (!Parse(date, ymd)) return date;
    return Format(std::chrono::year_month_day{std::chrono::sys_days{ymd} + std::chrono::days{days}});
}

std::string Active() {
    const std::string date = br::Settings::GetString(kSettingKey);
    return ValidDate(date) ? date : std::string();
}

void Open(const std::string& date) {
    if (!ValidDate(date)) return;
    br::Settings::SetString(kSettingKey, date);
    br::SceneManager::ReloadActiveScene();
}

void Leave() { br::Settings::SetString(kSettingKey, ""); }

namespace {
// The state machine's next-level control leaves the daily level through this.
class Play final : public DailyPlay {
public:
    bool Playing() override { return !Active().empty(); }
    void Leave() override { DailyLevel::Leave(); }
    static Play* Instance() {
        static Play play;
        return &play;
    }
};
}  // namespace
BR_PROVIDE_SERVICE(DailyPlay, Play);

uint64_t SeedOf(const std::string& date) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : "daily " + date) h = (h ^ c) * 1099511628211ull;
    return h;
}

const std::string& TemplateFor(const std::string& date, const std::vector<std::string>& pool) {
    return pool[static_cast<size_t>(SeedOf(date) % pool.size())];
}

void Arrange(const std::string& date, std::vector<LevelItemAndTransform>& items) {
    std::mt19937_64 rng(SeedOf(date) ^ 0x5EED);
    // Collectable objects carry their colours; the ground, borders and level objects do not and
    // stay where they are.
    std::vector<size_t> movable;
    for (size_t i = 0; i < items.size(); ++i)
        if (!items[i].materialNames.empty()) movable.push_back(i);
    // Neighbours in the file are neighbours in the level's order of growth: trading places within
    // a small window keeps a small object near the start and a big one near the end.
    for (size_t start = 0; start < movable.size(); start += kWindow) {
        const size_t end = std::min(start + kWindow, movable.size());
        std::vector<glm::vec3> spots;
        for (size_t k = start; k < end; ++k) spots.push_back(items[movable[k]].position);
        std::shuffle(spots.begin(), spots.end(), rng);
        for (size_t k = start; k < end; ++k) items[movable[k]].position = spots[k - start];
    }
    // Every other day or so the level is its own mirror image (grounds and borders are symmetric).
    if (rng() & 1)
        for (auto& item : items) {
            item.position.x = -item.position.x;
            // Mirrored across x = 0: a turn about y goes the other way.
            item.rotation = glm::quat(item.rotation.w, item.rotation.x, -item.rotation.y, -item.rotation.z);
        }
}

void Scale(Level& level) {
    for (auto& t : level.targetItems) t.count = std::max(1, static_cast<int>(std::lround(t.count * kTargetScale)));
    level.levelTime = std::round(level.levelTime * kTimeScale);
}
}  // namespace DailyLevel
