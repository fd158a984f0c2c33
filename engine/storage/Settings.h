#pragma once
// The stored settings: a persistent key-value store in one SQLite database in the data folder.
// Every set is committed at once (WAL), so the store survives the app being killed at any moment.
// Keys and values only ever travel as bound parameters. A database that cannot be read (garbage,
// truncated) is moved aside to "<name>.corrupt", one line is logged, and the game starts from
// defaults. Used from the main thread only.
//
//   if (!Settings::OpenDefault()) return;   // logged: the settings stay at their defaults
//   if (!Settings::HasKey("LevelIndex")) Settings::SetInt("LevelIndex", 0);
//   int level = Settings::GetInt("LevelIndex");
//
// Types: each value keeps the type it was set with. Numbers convert among themselves: GetFloat of an
// int returns it as float; GetInt of a float truncates toward zero (a float no int can hold gives the
// default). Text and numbers never convert: GetInt of "12" and GetString of 12 give the default.
// While the store is not open, getters return their defaults and setters drop the write (logged once).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace br {

class Settings {
public:
    // Opens (or creates) the store; closes any open one. Default file: DataDir()/settings.db.
    // True when a store is open afterwards, also a fresh one that replaced an unreadable file;
    // false (one log line) when the file cannot be opened at all, e.g. a read-only folder.
    [[nodiscard]] static bool Open(const std::filesystem::path& file);
    [[nodiscard]] static bool OpenDefault();
    static void Close();
    static bool IsOpen();
    // The open store's file; empty while closed.
    static std::filesystem::path File();

    static bool HasKey(std::string_view key);
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);  // NaN is refused (logged)
    static void SetString(std::string_view key, std::string_view value);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // Every stored value with the type it was set with, in key order (a replay carries the store
    // its run started from).
    struct Entry {
        std::string key;
        std::variant<int, float, std::string> value;
    };
    static std::vector<Entry> All();
    static void Set(const Entry& entry);
};

}  // namespace br
