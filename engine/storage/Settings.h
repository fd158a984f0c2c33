#pragma once
// The stored settings: a persistent key-value store in one SQLite database in the data folder.
// Every set is committed at once (WAL), so the store survives the app being killed at any moment.
// Keys and values only ever travel as bound parameters. A database that cannot be read (garbage,
// truncated) is moved aside to "<name>.corrupt", one line is logged, and the game starts from
// defaults.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace br {

class Settings {
public:
    // Opens (or creates) the store; closes any open one. Default file: DataDir()/settings.db.
    static bool Open(const std::filesystem::path& file);
    static bool OpenDefault();
    static void Close();
    static bool IsOpen();
    static std::filesystem::path File();

    static bool HasKey(std::string_view key);
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
};

}  // namespace br
