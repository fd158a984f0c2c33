// The store under SIGKILL: a child process writes increasing values and acknowledges each one
// over a pipe; the parent kills it at seeded random moments and checks after every kill that the
// database is sound and holds every acknowledged write. Every 25th launch starts with no database
// and is killed early, so creating the file is interrupted too.
//
// The normal run kills 250 times. The long run (10 000 kills) is disabled by default:
//   test_engine_storage --gtest_also_run_disabled_tests --gtest_filter='*TenThousand*'
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "tests/engine/storage/StoreFixture.h"

namespace br::test {
namespace {

namespace fs = std::filesystem;
using SettingsCrashTest = StoreTest;

// Varying sizes, so the note moves between inline and overflow pages and the tree changes shape.
std::string Note(int v) { return std::string(static_cast<size_t>(v * 37 % 3000), char('a' + v % 26)) + std::to_string(v); }

// The child. Each step writes the note, then the counter, then acknowledges the counter.
[[noreturn]] void Writer(const fs::path& file, int ackFd) {
    if (!Settings::Open(file)) _exit(10);
    int v = Settings::GetInt("counter", 0);
    for (;;) {
        ++v;
        Settings::SetString("note", Note(v));
        Settings::SetInt("counter", v);
        if (write(ackFd, &v, sizeof v) != static_cast<ssize_t>(sizeof v)) _exit(11);
    }
}

struct Stored {
    std::string integrity = "ok";
    int counter = 0;  // 0: no database, no table or no counter yet
    std::string note;
};

// Looks at the file the way the next launch will, without checkpointing on close, so the next
// child still has to recover the WAL its predecessor left behind.
Stored Inspect(const fs::path& file) {
    Stored out;
    if (!fs::exists(file)) return out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        out.integrity = std::string("open failed: ") + sqlite3_errmsg(db);
        sqlite3_close(db);
        return out;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_stmt* s = nullptr;
    out.integrity.clear();
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) out.integrity += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    }
    sqlite3_finalize(s);
    if (out.integrity.empty()) out.integrity = std::string("integrity check failed: ") + sqlite3_errmsg(db);
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            if (key == "counter") out.counter = sqlite3_column_int(s, 1);
            if (key == "note") out.note = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        }
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

struct CrashFigures {
    int kills = 0;
    int freshStarts = 0;
    int noFileAfterKill = 0;  // killed before the database file existed
    int emptyAfterKill = 0;  // killed before its first commit
    int committedNotAcked = 0;  // killed between a commit and its acknowledgement
    long long acknowledged = 0;
};

void KillRepeatedly(const fs::path& file, int kills, uint64_t seed, CrashFigures& fig) {
    std::mt19937_64 rng(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int stored = 0;  // the counter known to be in the database
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        const bool fresh = round % 25 == 0;
        if (fresh) {
            for (const char* side : {"", "-wal", "-shm"}) fs::remove(fs::path(file.string() + side));
            stored = 0;
            ++fig.freshStarts;
        }
        const bool early = fresh || uniform(0, 4) == 0;
        const int waitAcks = early ? 0 : uniform(1, 40);
        const int delayUs = early ? uniform(0, 2500) : uniform(0, 300);

        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            Writer(file, fds[1]);
        }
        close(fds[1]);

        std::vector<int> acks;
        auto readAck = [&] {
            int v = 0;
            if (read(fds[0], &v, sizeof v) != static_cast<ssize_t>(sizeof v)) return false;
            acks.push_back(v);
            return true;
        };
        while (static_cast<int>(acks.size()) < waitAcks && readAck()) {
        }
        if (delayUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself with status " << status;
        while (readAck()) {
        }
        close(fds[0]);
        ++fig.kills;

        // The child went on from what the last launch left; acknowledgements rise one by one.
        for (size_t i = 0; i < acks.size(); ++i) ASSERT_EQ(acks[i], stored + 1 + static_cast<int>(i));
        const int acked = acks.empty() ? stored : acks.back();
        fig.acknowledged += static_cast<long long>(acks.size());

        if (!fs::exists(file)) ++fig.noFileAfterKill;
        const Stored now = Inspect(file);
        ASSERT_EQ(now.integrity, "ok");
        ASSERT_FALSE(fs::exists(fs::path(file.string() + ".corrupt"))) << "a launch found the store unreadable";
        // Everything acknowledged is there; at most the one commit the kill cut off before its ack.
        ASSERT_TRUE(now.counter == acked || now.counter == acked + 1) << now.counter << " vs acked " << acked;
        if (now.counter > 0) {
            ASSERT_TRUE(now.note == Note(now.counter) || now.note == Note(now.counter + 1));
        }
        if (now.counter == acked + 1) ++fig.committedNotAcked;
        if (now.counter == 0) ++fig.emptyAfterKill;
        stored = now.counter;
    }

    // A last, ordinary launch sees the same.
    LogCapture log;
    ASSERT_TRUE(Settings::Open(file));
    EXPECT_EQ(Settings::GetInt("counter"), stored);
    EXPECT_TRUE(log.lines.empty());
    Settings::Close();
}

void Report(const char* name, const CrashFigures& f, double seconds) {
    std::printf("[ %s ] %d kills in %.1f s: %d fresh starts, %d killed before the file existed, %d before a "
                "first commit, %lld acknowledged writes, %d committed but not yet acknowledged\n",
                name, f.kills, seconds, f.freshStarts, f.noFileAfterKill, f.emptyAfterKill, f.acknowledged,
                f.committedNotAcked);
}

TEST_F(SettingsCrashTest, AcknowledgedWritesSurviveKills) {
    Settings::Close();  // a connection must never be carried across fork
    CrashFigures fig;
    const auto start = std::chrono::steady_clock::now();
    KillRepeatedly(file, 250, 20240601, fig);
    Report("crash", fig, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    EXPECT_EQ(fig.kills, 250);
    EXPECT_GT(fig.emptyAfterKill, 0);  // the early kills did land before the first commit
}

TEST_F(SettingsCrashTest, DISABLED_TenThousandKills) {
    Settings::Close();
    CrashFigures fig;
    const auto start = std::chrono::steady_clock::now();
    KillRepeatedly(file, 10000, 7, fig);
    Report("long crash", fig, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    EXPECT_EQ(fig.kills, 10000);
}

}  // namespace
}  // namespace br::test
