/*
 * Gives each settings test an empty folder named after its suite and test, so databases are not
 * shared. It only sets the paths; tests open the store themselves.
 */
#pragma once
// A fresh folder for each settings test (the store's log lines are caught with LogCapture).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/storage/Settings.h"
#include "tests/support/LogCapture.h"

namespace br::test {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = Paths::DataDir() / "storage-tests" / (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        file = dir / "settings.db";
    }
    void TearDown() override {
        // The store must let go of its files before the folder is removed; the error code keeps a
        // failed removal from throwing.
        Settings::Close();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Appends without a separator: "-wal" gives settings.db-wal.
    std::filesystem::path Side(const char* suffix) const {
        auto p = file;
        p += suffix;
        return p;
    }
    std::filesystem::path dir;
    std::filesystem::path file;
};

}  // namespace br::test
