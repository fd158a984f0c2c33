#include "engine/storage/Settings.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include <sqlite3.h>

#include <cfloat>
#include <climits>
#include <set>
#include <cmath>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace br {
namespace {

// The value column has no declared type, so SQLite keeps each value exactly as bound
// (INTEGER, REAL or TEXT): the stored type is what the getters convert from.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
constexpr const char* kGet = "SELECT value FROM settings WHERE key = ?1";
constexpr const char* kSet =
    "INSERT INTO settings(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kDelete = "DELETE FROM settings WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM settings";

struct Store {
    sqlite3* db = nullptr;
    std::filesystem::path file;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* set = nullptr;
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* delAll = nullptr;
    bool closedLogged = false;  // "not open" is said once per closed spell
    bool failureLogged = false;  // a failing disk is said once until a statement works again
    std::set<std::string, std::less<>> oddValuesLogged;  // keys whose value did not fit, said once each
};
Store g;

enum class OpenResult { Ok, Unreadable, Failed };

// Errors that mean the file itself cannot be used, as opposed to the disk or the folder failing
// (full, read-only, locked by another instance), where the player's data must be left alone.
bool IsUnreadable(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

std::string Describe(sqlite3* db, int rc) {
    std::string s = sqlite3_errstr(rc);
    if (db) {
        const char* msg = sqlite3_errmsg(db);
        if (msg && s != msg) s += std::string(": ") + msg;
    }
    return s;
}

void Finalize(sqlite3_stmt*& s) {
    sqlite3_finalize(s);
    s = nullptr;
}

void CloseStore() {
    Finalize(g.get);
    Finalize(g.set);
    Finalize(g.del);
    Finalize(g.delAll);
    if (g.db) {
        // Closing the last connection checkpoints the WAL into the database and removes it.
        if (int rc = sqlite3_close(g.db); rc != SQLITE_OK)
            Log::Warning("settings: closing ", g.file.string(), " failed: ", sqlite3_errstr(rc));
    }
    g.db = nullptr;
    g.file.clear();
}

// Runs one statement to its end; `firstText` receives the first column of the first row.
int Run(sqlite3* db, const char* sql, std::string* firstText = nullptr) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (rc != SQLITE_OK) return rc;
    bool first = true;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        if (first && firstText) {
            const unsigned char* t = sqlite3_column_text(s, 0);
            *firstText = t ? reinterpret_cast<const char*>(t) : "";
        }
        first = false;
    }
    sqlite3_finalize(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

OpenResult TryOpen(const std::filesystem::path& file, std::string& why) {
    sqlite3* db = nullptr;
    auto fail = [&](int rc, std::string what) {
        why = std::move(what) + ": " + Describe(db, rc);
        sqlite3_close_v2(db);
        return IsUnreadable(rc) ? OpenResult::Unreadable : OpenResult::Failed;
    };
    int rc = sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "open");
    sqlite3_busy_timeout(db, 1000);  // a second instance of the game may hold the write lock briefly

    // Until the file has proved sound, closing must not checkpoint into it or delete its WAL:
    // a file that fails is moved aside exactly as it was found.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    std::string check;
    if ((rc = Run(db, "PRAGMA integrity_check", &check)) != SQLITE_OK) return fail(rc, "integrity check");
    if (check != "ok") {
        why = "integrity check: " + check;
        sqlite3_close_v2(db);
        return OpenResult::Unreadable;
    }
    // A sound database of some other program (tables, none of them ours) is not adopted: adding
    // our table to it would mix the player's settings into a file that is not a settings store.
    std::string tables, ours;
    if ((rc = Run(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'", &tables)) != SQLITE_OK ||
        (rc = Run(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'settings'", &ours)) != SQLITE_OK)
        return fail(rc, "schema check");
    if (tables != "0" && ours == "0") {
        why = "a database with " + tables + " tables of its own and no settings table";
        sqlite3_close_v2(db);
        return OpenResult::Unreadable;
    }

    // WAL with synchronous=NORMAL: a commit has reached the OS (the WAL file) before it returns,
    // so it survives the process being killed; only the checkpoints wait for fsync, so a power
    // loss may drop the last few writes but never damages the file. FULL would fsync every set.
    std::string mode;
    if ((rc = Run(db, "PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK) return fail(rc, "journal mode");
    if (mode != "wal") {
        why = "the journal cannot be switched to WAL (" + mode + ")";
        sqlite3_close_v2(db);
        return OpenResult::Failed;
    }
    if ((rc = Run(db, "PRAGMA synchronous=NORMAL")) != SQLITE_OK) return fail(rc, "synchronous");
    if ((rc = Run(db, kSchema)) != SQLITE_OK) return fail(rc, "schema");

    sqlite3_stmt* stmts[4] = {};
    const char* sql[4] = {kGet, kSet, kDelete, kDeleteAll};
    for (int i = 0; i < 4; ++i) {
        rc = sqlite3_prepare_v3(db, sql[i], -1, SQLITE_PREPARE_PERSISTENT, &stmts[i], nullptr);
        if (rc != SQLITE_OK) {
            for (auto* s : stmts) sqlite3_finalize(s);
            // A table of that name that is not shaped like ours: not a settings store.
            if ((rc & 0xff) == SQLITE_ERROR) rc = SQLITE_NOTADB;
            return fail(rc, "prepare");
        }
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    g.db = db;
    g.file = file;
    g.get = stmts[0];
    g.set = stmts[1];
    g.del = stmts[2];
    g.delAll = stmts[3];
    g.closedLogged = false;
    g.failureLogged = false;
    g.oddValuesLogged.clear();
    return OpenResult::Ok;
}

std::filesystem::path WithSuffix(const std::filesystem::path& file, const char* suffix) {
    std::filesystem::path p = file;
    p += suffix;
    return p;
}

// Moves the database and its side files to "<name>.corrupt" ("<name>.corrupt-wal", ...), so they
// stay a set that can be opened together when someone looks into what went wrong.
bool MoveAside(const std::filesystem::path& file, std::string& why) {
    for (const char* side : {"", "-wal", "-shm"}) {
        const auto from = WithSuffix(file, side);
        const auto to = WithSuffix(file, (std::string(".corrupt") + side).c_str());
        std::error_code ec;
        std::filesystem::remove(to, ec);  // an older moved-aside set must not mix with this one
        if (!std::filesystem::exists(from, ec)) continue;
        std::filesystem::rename(from, to, ec);
        if (ec) {
            why = from.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

const char* TypeName(int type) {
    switch (type) {
        case SQLITE_INTEGER: return "an integer";
        case SQLITE_FLOAT: return "a float";
        case SQLITE_TEXT: return "text";
        case SQLITE_BLOB: return "bytes";
        default: return "nothing (NULL)";
    }
}

// A stored value that cannot be read as asked (text for a number, a float no int can hold) gives
// the default; the store says so once per key, as the value is likely to be overwritten soon.
template <class D>
void ReportOdd(std::string_view key, sqlite3_stmt* s, const char* wanted, const D& fallback) {
    if (g.oddValuesLogged.count(key)) return;
    g.oddValuesLogged.emplace(key);
    Log::Warning("settings: '", key, "' holds ", TypeName(sqlite3_column_type(s, 0)), " that is not ", wanted,
                 "; the default ", fallback, " is used");
}

void ReportFailure(std::string_view what, std::string_view key, int rc) {
    if (g.failureLogged) return;
    g.failureLogged = true;
    Log::Error("settings: ", what, " '", key, "' failed: ", Describe(g.db, rc));
}

// An empty view may carry a null pointer, which SQLite would bind as NULL rather than as "".
void BindText(sqlite3_stmt* s, int index, std::string_view text) {
    sqlite3_bind_text(s, index, text.data() ? text.data() : "", static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Binds the key (and whatever `bind` adds), steps once and resets the cached statement.
template <class Bind>
int Step(sqlite3_stmt* s, std::string_view key, Bind&& bind) {
    BindText(s, 1, key);
    bind(s);
    return sqlite3_step(s);
}

void Done(sqlite3_stmt* s) {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
}

// Calls `read(stmt)` with the row of `key` if there is one.
template <class Read>
bool Lookup(std::string_view key, Read&& read) {
    if (!g.db) return false;
    const int rc = Step(g.get, key, [](sqlite3_stmt*) {});
    const bool found = rc == SQLITE_ROW;
    if (found) {
        read(g.get);
    } else if (rc != SQLITE_DONE) {
        ReportFailure("reading", key, rc);
    } else {
        g.failureLogged = false;
    }
    Done(g.get);
    return found;
}

bool CanWrite(std::string_view what, std::string_view key) {
    if (g.db) return true;
    if (!g.closedLogged) Log::Warning("settings: the store is not open; ", what, " '", key, "' is dropped");
    g.closedLogged = true;
    return false;
}

void Finish(sqlite3_stmt* s, int rc, std::string_view what, std::string_view key) {
    Done(s);
    if (rc != SQLITE_DONE) {
        ReportFailure(what, key, rc);
    } else {
        g.failureLogged = false;
    }
}

#if defined(__EMSCRIPTEN__)
// In the browser the store's files live in memory on IDBFS, mounted by the page: after each change
// they are written through to IndexedDB (one sync at a time; a change during one asks for another).
void Persist() {
    EM_ASM({
        if (!Module.storeMounted) return;
        const s = Module.storeSync || (Module.storeSync = {busy: false, again: false});
        if (s.busy) {
            s.again = true;
            return;
        }
        const run = function() {
            s.busy = true;
            FS.syncfs(false, function(err) {
                s.busy = false;
                if (err) console.warn('store: not written to IndexedDB (' + err + ')');
                if (s.again) {
                    s.again = false;
                    run();
                } else {
                    console.debug('store: synced');
                }
            });
        };
        run();
    });
}
#else
void Persist() {}  // the files are on disk already
#endif

// Autocommit: each statement is its own transaction, committed before sqlite3_step returns.
template <class Bind>
void Write(sqlite3_stmt* s, std::string_view what, std::string_view key, Bind&& bind) {
    Finish(s, Step(s, key, bind), what, key);
    Persist();
}

}  // namespace

bool Settings::Open(const std::filesystem::path& file) {
    Close();
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);

    // SQLite takes an empty file as a new database; the player's settings may have been in it.
    if (std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) == 0 && !ec)
        Log::Warning("settings: ", file.string(), " is empty (0 bytes); starting from defaults");

    std::string why;
    const OpenResult first = TryOpen(file, why);
    if (first == OpenResult::Ok) return true;
    if (first == OpenResult::Failed) {
        Log::Error("settings: cannot open ", file.string(), " (", why, "); running on defaults");
        return false;
    }
    std::string moveWhy;
    if (!MoveAside(file, moveWhy)) {
        Log::Error("settings: ", file.string(), " is unreadable (", why, ") and cannot be moved aside (", moveWhy,
                   "); running on defaults");
        return false;
    }
    std::string freshWhy;
    if (TryOpen(file, freshWhy) != OpenResult::Ok) {
        Log::Error("settings: ", file.string(), " was unreadable (", why, ") and was moved aside, but a new store ",
                   "cannot be made (", freshWhy, "); running on defaults");
        return false;
    }
    Log::Warning("settings: ", file.string(), " was unreadable (", why, "); moved aside to ",
                 WithSuffix(file, ".corrupt").string(), ", starting from defaults");
    return true;
}

bool Settings::OpenDefault() { return Open(Paths::DataDir() / "settings.db"); }

void Settings::Close() { CloseStore(); }

bool Settings::IsOpen() { return g.db != nullptr; }

std::filesystem::path Settings::File() { return g.file; }

bool Settings::HasKey(std::string_view key) {
    return Lookup(key, [](sqlite3_stmt*) {});
}

int Settings::GetInt(std::string_view key, int defaultValue) {
    int out = defaultValue;
    Lookup(key, [&](sqlite3_stmt* s) {
        switch (sqlite3_column_type(s, 0)) {
        case SQLITE_INTEGER: {
            const sqlite3_int64 v = sqlite3_column_int64(s, 0);
            if (v >= INT_MIN && v <= INT_MAX) out = static_cast<int>(v);
            else ReportOdd(key, s, "a 32-bit integer", defaultValue);
            break;
        }
        case SQLITE_FLOAT: {
            // Toward zero, as a cast would; a value no int can hold keeps the default.
            const double t = std::trunc(sqlite3_column_double(s, 0));
            if (t >= static_cast<double>(INT_MIN) && t <= static_cast<double>(INT_MAX)) out = static_cast<int>(t);
            else ReportOdd(key, s, "a 32-bit integer", defaultValue);
            break;
        }
        // Text is not parsed: a number stored as text is a bug to see, not to hide.
        default: ReportOdd(key, s, "a number", defaultValue); break;
        }
    });
    return out;
}

float Settings::GetFloat(std::string_view key, float defaultValue) {
    float out = defaultValue;
    Lookup(key, [&](sqlite3_stmt* s) {
        switch (sqlite3_column_type(s, 0)) {
        case SQLITE_INTEGER: out = static_cast<float>(sqlite3_column_int64(s, 0)); break;
        case SQLITE_FLOAT: {
            // A double beyond the float range has no float (converting it is undefined).
            const double d = sqlite3_column_double(s, 0);
            if (std::isfinite(d) && std::fabs(d) > static_cast<double>(FLT_MAX)) ReportOdd(key, s, "within the float range", defaultValue);
            else out = static_cast<float>(d);
            break;
        }
        default: ReportOdd(key, s, "a number", defaultValue); break;
        }
    });
    return out;
}

std::string Settings::GetString(std::string_view key, std::string_view defaultValue) {
    std::string out(defaultValue);
    Lookup(key, [&](sqlite3_stmt* s) {
        if (sqlite3_column_type(s, 0) != SQLITE_TEXT) return ReportOdd(key, s, "text", "'" + out + "'");
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        out.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
    });
    return out;
}

void Settings::SetInt(std::string_view key, int value) {
    if (CanWrite("saving", key)) Write(g.set, "saving", key, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 2, value); });
}

void Settings::SetFloat(std::string_view key, float value) {
    if (std::isnan(value)) {
        // SQLite would store NaN as NULL, which reads back as "no number": refuse it visibly instead.
        Log::Warning("settings: NaN refused for '", key, "'; the stored value is unchanged");
        return;
    }
    if (CanWrite("saving", key)) Write(g.set, "saving", key, [&](sqlite3_stmt* s) { sqlite3_bind_double(s, 2, value); });
}

void Settings::SetString(std::string_view key, std::string_view value) {
    if (CanWrite("saving", key)) Write(g.set, "saving", key, [&](sqlite3_stmt* s) { BindText(s, 2, value); });
}

void Settings::DeleteKey(std::string_view key) {
    if (CanWrite("deleting", key)) Write(g.del, "deleting", key, [](sqlite3_stmt*) {});
}

void Settings::DeleteAll() {
    if (CanWrite("deleting", "*")) Finish(g.delAll, sqlite3_step(g.delAll), "deleting", "*");
    Persist();
}

std::vector<Settings::Entry> Settings::All() {
    std::vector<Entry> out;
    if (!g.db) return out;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(g.db, "SELECT key, value FROM settings ORDER BY key", -1, &s, nullptr) != SQLITE_OK) return out;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        Entry e{k ? k : "", 0};
        switch (sqlite3_column_type(s, 1)) {
        case SQLITE_INTEGER: {
            const sqlite3_int64 v = sqlite3_column_int64(s, 1);
            if (v < INT_MIN || v > INT_MAX) continue;
            e.value = static_cast<int>(v);
            break;
        }
        case SQLITE_FLOAT: e.value = static_cast<float>(sqlite3_column_double(s, 1)); break;
        case SQLITE_TEXT: {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            e.value = std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(s, 1)));
            break;
        }
        default: continue;
        }
        out.push_back(std::move(e));
    }
    sqlite3_finalize(s);
    return out;
}

void Settings::Set(const Entry& e) {
    if (auto* i = std::get_if<int>(&e.value)) SetInt(e.key, *i);
    else if (auto* f = std::get_if<float>(&e.value)) SetFloat(e.key, *f);
    else SetString(e.key, std::get<std::string>(e.value));
}

}  // namespace br
