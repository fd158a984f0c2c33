/*
 * Exercises the key-value settings store through its public calls and looks at its files on disk
 * to confirm the result. Tests open the store at the fixture's path, write, and often call Open
 * again, so that values must survive a reopen. A LogCapture created after the preparation counts
 * only the lines caused by the steps under test. The damage test goes further: it builds a
 * database, closes it, spoils its files and checks what the next Open keeps, moves aside or
 * reports.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>

#include "tests/engine/storage/StoreFixture.h"

namespace br::test {
namespace {

namespace fs = std::filesystem;
using SettingsTest = StoreTest;

// Binary mode keeps the bytes exact, since damaged files are compared whole. A file that cannot be
// opened reads as an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the whole content. The temporary stream closes at the end of the statement, so the
// bytes are written out before the store or SQLite opens the file.
void WriteAll(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// The same seed gives the same bytes on every run, so a failing case can be repeated. Only the low
// eight bits of each random number are kept.
std::string Garbage(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Each value keeps its type across a reopen; numbers convert among themselves, text never does.
TEST_F(SettingsTest, TypesReadBackAsDocumented) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::function<void()> set;
        int asInt;  // the defaults are -1, -1.0 and "<none>"
        float asFloat;
        std::string asString;
    };
    // The conversions to int truncate: 2.75 gives 2 and -2.75 gives -2. 3e9 is above INT_MAX
    // (2147483647), so GetInt falls back to -1 while GetFloat still returns 3e9. The text with a
    // NUL needs its explicit length of 5, or the string would end after the first letter.
    const Case cases[] = {
        {"int", [] { Settings::SetInt("k", 7); }, 7, 7.0f, "<none>"},
        {"int max", [] { Settings::SetInt("k", INT_MAX); }, INT_MAX, static_cast<float>(INT_MAX), "<none>"},
        {"int min", [] { Settings::SetInt("k", INT_MIN); }, INT_MIN, static_cast<float>(INT_MIN), "<none>"},
        {"float", [] { Settings::SetFloat("k", 2.75f); }, 2, 2.75f, "<none>"},
        {"negative float truncates toward zero", [] { Settings::SetFloat("k", -2.75f); }, -2, -2.75f, "<none>"},
        {"float no int can hold", [] { Settings::SetFloat("k", 3e9f); }, -1, 3e9f, "<none>"},
        {"infinity", [=] { Settings::SetFloat("k", inf); }, -1, inf, "<none>"},
        {"smallest float", [] { Settings::SetFloat("k", 1e-45f); }, 0, 1e-45f, "<none>"},
        {"text of a number", [] { Settings::SetString("k", "12"); }, -1, -1.0f, "12"},
        {"empty text", [] { Settings::SetString("k", ""); }, -1, -1.0f, ""},
        {"text with NUL and UTF-8", [] { Settings::SetString("k", std::string("a\0\xc3\xbc'", 5)); }, -1, -1.0f,
         std::string("a\0\xc3\xbc'", 5)},
        {"text replaced by an int", [] { Settings::SetString("k", "x"); Settings::SetInt("k", 3); }, 3, 3.0f,
         "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Settings::Open(file));
        // The cases share one file and one key, so the value of the case before has to go first.
        Settings::DeleteAll();
        c.set();
        // The first pass reads right after the setter. The Open at the end of the loop body then
        // reopens the file, so the second pass reads what was stored, including its type.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "as set" : "after reopening");
            EXPECT_TRUE(Settings::HasKey("k"));
            EXPECT_EQ(Settings::GetInt("k", -1), c.asInt);
            EXPECT_EQ(Settings::GetFloat("k", -1.0f), c.asFloat);
            EXPECT_EQ(Settings::GetString("k", "<none>"), c.asString);
            ASSERT_TRUE(Settings::Open(file));
        }
    }
}

// A value that cannot be read as asked gives the default and says so, once per key: the game is
// about to overwrite it, and the player's old value should not vanish without a word.
TEST_F(SettingsTest, ValuesOfTheWrongTypeGiveTheDefaultWithALine) {
    ASSERT_TRUE(Settings::Open(file));
    Settings::SetString("PlayerLives", "five");
    Settings::SetFloat("LevelIndex", 3e9f);
    Settings::SetInt("LastClosedTime", 12);
    // SetFloat takes a float and so cannot store 1e300, which is beyond the float range of about
    // 3.4e38. A second connection writes it straight into the table.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO settings VALUES('Volume', 1e300)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    LogCapture log;
    struct Case {
        std::function<bool()> read;
        const char* said;
    };
    const Case cases[] = {
        {[] { return Settings::GetInt("PlayerLives", 5) == 5; }, "'PlayerLives' holds text that is not a number; the default 5"},
        {[] { return Settings::GetInt("LevelIndex", 0) == 0; }, "'LevelIndex' holds a float that is not a 32-bit integer"},
        {[] { return Settings::GetString("LastClosedTime", "") == ""; }, "'LastClosedTime' holds an integer that is not text"},
        {[] { return Settings::GetFloat("Volume", 1.0f) == 1.0f; }, "'Volume' holds a float that is not within the float range"},
    };
    // Each case needs a key of its own: the line is given once per key, so the second read must
    // return the default again without adding to the log.
    for (const Case& c : cases) {
        log.lines.clear();
        EXPECT_TRUE(c.read()) << c.said;
        ASSERT_EQ(log.lines.size(), 1u) << c.said;
        EXPECT_NE(log.lines[0].find(c.said), std::string::npos) << log.lines[0];
        EXPECT_TRUE(c.read());
        EXPECT_EQ(log.lines.size(), 1u) << "said once per key";
    }
}

// Keys are data, never SQL: each odd key keeps its own value, and deleting one leaves the rest.
TEST_F(SettingsTest, KeysAreBoundNeverSpliced) {
    // The two keys with a NUL share the start "nul" and carry explicit lengths, 10 and 9. If keys
    // were cut at the NUL, both would name one row and the first would read back 105 instead of
    // 104.
    const std::string keys[] = {"LevelIndex", "", "'; DROP TABLE settings; --", "key\"with\"quotes",
                                std::string("nul\0inside", 10), std::string("nul\0other", 9),
                                "Booster_TIME", std::string(5000, 'k'), "?1"};
    ASSERT_TRUE(Settings::Open(file));
    // Index plus 100 gives each key a different value, none equal to the default -1, so a mix-up
    // between keys and a missing key both show.
    for (size_t i = 0; i < std::size(keys); ++i) Settings::SetInt(keys[i], static_cast<int>(i) + 100);
    ASSERT_TRUE(Settings::Open(file));
    for (size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(Settings::GetInt(keys[i], -1), static_cast<int>(i) + 100) << i;
    EXPECT_FALSE(Settings::HasKey("nul"));  // the part before a NUL is not the key

    Settings::DeleteKey(keys[2]);
    EXPECT_FALSE(Settings::HasKey(keys[2]));
    EXPECT_EQ(Settings::GetInt(keys[2], -1), -1);
    // The neighbour at index 3 still holds 3 + 100, so the delete matched one key only.
    EXPECT_EQ(Settings::GetInt(keys[3], -1), 103);
    Settings::DeleteKey("never set");  // nothing to delete: fine

    Settings::DeleteAll();
    ASSERT_TRUE(Settings::Open(file));
    for (const auto& k : keys) EXPECT_FALSE(Settings::HasKey(k));
    Settings::SetInt("after", 1);  // the table survives DeleteAll
    EXPECT_EQ(Settings::GetInt("after"), 1);
}

// SQLite stores a bound NaN as NULL, which would lose the number. The setter has to turn it away
// before it reaches the table, with one log line, and leave 0.5 in place.
TEST_F(SettingsTest, NaNIsRefusedAndTheOldValueKept) {
    ASSERT_TRUE(Settings::Open(file));
    Settings::SetFloat("Volume", 0.5f);
    LogCapture log;
    Settings::SetFloat("Volume", std::nanf(""));
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(Settings::GetFloat("Volume", 1.0f), 0.5f);
}

TEST_F(SettingsTest, DefaultFileIsInTheDataFolderInWalMode) {
    ASSERT_TRUE(Settings::OpenDefault());
    EXPECT_EQ(Settings::File(), Paths::DataDir() / "settings.db");
    Settings::SetInt("probe", 1);
    // The write is in the WAL until the store closes; closing folds it in and removes the WAL.
    auto wal = Settings::File();
    wal += "-wal";
    EXPECT_TRUE(fs::exists(wal));
    // The WAL path was copied while the store was open, because File() is empty once it closes.
    Settings::Close();
    EXPECT_FALSE(fs::exists(wal));
    EXPECT_TRUE(Settings::File().empty());
    ASSERT_TRUE(Settings::OpenDefault());
    EXPECT_EQ(Settings::GetInt("probe"), 1);
    // The default file lies outside the fixture's folder, so TearDown does not delete it and the
    // probe key is removed by hand.
    Settings::DeleteKey("probe");
}

TEST_F(SettingsTest, WithoutAStoreGettersGiveDefaultsAndSettersLogOnce) {
    ASSERT_TRUE(Settings::Open(file));
    Settings::SetInt("a", 1);
    Settings::Close();
    EXPECT_FALSE(Settings::IsOpen());
    {
        LogCapture log;
        EXPECT_FALSE(Settings::HasKey("a"));
        EXPECT_EQ(Settings::GetInt("a", 5), 5);
        EXPECT_EQ(Settings::GetFloat("a", 0.5f), 0.5f);
        EXPECT_EQ(Settings::GetString("a", "d"), "d");
        Settings::SetInt("a", 2);
        Settings::SetFloat("b", 2.0f);
        Settings::SetString("c", "x");
        Settings::DeleteKey("a");
        Settings::DeleteAll();
        // Four reads and five writes or deletes ran on the closed store, and together they give a
        // single line.
        EXPECT_EQ(log.lines.size(), 1u);
    }
    ASSERT_TRUE(Settings::Open(file));
    EXPECT_EQ(Settings::GetInt("a"), 1);  // nothing of the dropped writes arrived
    EXPECT_FALSE(Settings::HasKey("b"));
    Settings::Close();
    // A new capture starts from zero, after an open and a close have ended the first closed spell.
    LogCapture log;
    Settings::SetInt("a", 3);  // a new closed spell is reported anew
    EXPECT_EQ(log.lines.size(), 1u);
}

// A folder where the file should be is no damaged database: it is left alone, the store stays closed.
TEST_F(SettingsTest, AnUnopenablePathIsReportedNotMovedAside) {
    fs::create_directories(file);
    LogCapture log;
    EXPECT_FALSE(Settings::Open(file));
    EXPECT_FALSE(Settings::IsOpen());
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_FALSE(fs::exists(Side(".corrupt")));
    EXPECT_EQ(Settings::GetInt("LevelIndex", 4), 4);
}

TEST_F(SettingsTest, DamagedFilesAreMovedAsideAndTheGameStartsFresh) {
    // SQLite's default page size, used to aim the damage at a chosen page and to check that the
    // file is large enough.
    constexpr size_t kPage = 4096;
    // There are three outcomes: moved aside with one line naming the .corrupt file, kept with the
    // line in said, or kept silently when said is null. The value in kept tells whether the old
    // rows survived: 42 if so, -1 if the store is empty.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
        bool movedAside;
        int kept;  // GetInt("kept", -1) afterwards
        const char* said = nullptr;  // the one line when the file is kept
    };
    const Case cases[] = {
        {"garbage", [](const fs::path& f) { WriteAll(f, Garbage(3 * kPage, 1)); }, true, -1},
        {"garbage with side files",
         [](const fs::path& f) {
             WriteAll(f, Garbage(3 * kPage, 2));
             WriteAll(fs::path(f.string() + "-wal"), Garbage(kPage, 3));
             WriteAll(fs::path(f.string() + "-shm"), Garbage(kPage, 4));
         },
         true, -1},
        {"truncated to half", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }, true, -1},
        {"truncated inside the header", [](const fs::path& f) { fs::resize_file(f, 60); }, true, -1},
        {"a damaged page (integrity check fails)",
         [](const fs::path& f) {
             std::string bytes = ReadAll(f);
             // Bytes 12304 to 12687 lie in the fourth page. The file header in the first page
             // stays whole, so the file still looks like a database and the damage shows only when
             // the pages are checked.
             for (size_t i = 3 * kPage + 16; i < 3 * kPage + 400; ++i) bytes[i] = '\x5a';
             WriteAll(f, bytes);
         },
         true, -1},
        {"garbage WAL beside a sound database",
         [](const fs::path& f) { WriteAll(fs::path(f.string() + "-wal"), Garbage(2 * kPage, 5)); }, false, 42},
        {"an empty file", [](const fs::path& f) { WriteAll(f, ""); }, false, -1, "is empty (0 bytes)"},
        {"a sound database of another program",
         [](const fs::path& f) {
             // The result is a valid SQLite file but has no settings table, so being readable is
             // not enough for the store to adopt it.
             fs::remove(f);
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(f.string().c_str(), &db), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1)",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
         },
         true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same path. A .corrupt file left from one case would fail the checks of
        // a later one that expects none.
        for (const char* s : {"", "-wal", "-shm", ".corrupt", ".corrupt-wal", ".corrupt-shm"}) fs::remove(Side(s));
        // Enough rows for a dozen pages, so damage lands inside the tree.
        ASSERT_TRUE(Settings::Open(file));
        Settings::SetInt("kept", 42);
        for (int i = 0; i < 200; ++i) Settings::SetString("row" + std::to_string(i), std::string(200, 'r'));
        // Closing folds the WAL into the main file. Without that the rows might still be outside
        // it, and the damage would miss them.
        Settings::Close();
        // 200 rows of 200 characters make 40000 bytes of text alone, more than 8 * 4096 = 32768,
        // so the fourth page exists for the damage case.
        ASSERT_GT(fs::file_size(file), 8 * kPage);
        c.damage(file);
        // Both snapshots are taken before Open, which may rename or rewrite these files.
        const std::string damaged = ReadAll(file);
        const bool hadWal = fs::exists(Side("-wal"));
        const std::string wal = hadWal ? ReadAll(Side("-wal")) : "";

        LogCapture log;
        ASSERT_TRUE(Settings::Open(file));
        EXPECT_EQ(Settings::GetInt("kept", -1), c.kept);
        if (c.movedAside) {
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_NE(log.lines[0].find(".corrupt"), std::string::npos) << log.lines[0];
            EXPECT_EQ(ReadAll(Side(".corrupt")), damaged);
            if (hadWal) {
                EXPECT_EQ(ReadAll(Side(".corrupt-wal")), wal);  // moved along, untouched
            }
            EXPECT_FALSE(Settings::HasKey("row0"));
        } else if (c.said) {
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_NE(log.lines[0].find(c.said), std::string::npos) << log.lines[0];
            EXPECT_FALSE(fs::exists(Side(".corrupt")));
        } else {
            // The streamed text is evaluated only when the check fails, so lines[0] is not touched
            // while the list is empty.
            EXPECT_TRUE(log.lines.empty()) << log.lines[0];
            EXPECT_FALSE(fs::exists(Side(".corrupt")));
        }
        // Whatever happened, the store now takes and keeps writes.
        Settings::SetInt("after", 7);
        ASSERT_TRUE(Settings::Open(file));
        EXPECT_EQ(Settings::GetInt("after", -1), 7);
        // The capture has run since the first Open, so the reopen must not report the same trouble
        // a second time.
        EXPECT_TRUE(log.lines.size() <= 1u);
        Settings::Close();
    }
}

}  // namespace
}  // namespace br::test
