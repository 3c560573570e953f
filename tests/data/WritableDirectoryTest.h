// Test support for the data area: every test gets its own writable directory (key-value store,
// database files) and leaves no connection open.
#pragma once

#include "data/KRSQLiteUtil.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

class WritableDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops before any shared setting is changed if no temporary directory could be made.
        ASSERT_FALSE(m_dir.path().empty());
        m_savedWritable = engine::FileUtils::getInstance()->getWritablePath();
        engine::FileUtils::getInstance()->setWritablePath(m_dir.path());
        // The store is shared by the process; reloading makes it follow the new path instead of
        // keeping earlier values.
        engine::KeyValueStore::getInstance()->reload();
    }
    void TearDown() override {
        // An observer may refer to locals of the finished test body, so it goes before destroy()
        // can run another statement.
        KRSQLiteUtil::setStatementObserver(nullptr);
        KRSQLiteUtil::destroy();
        engine::FileUtils::getInstance()->setWritablePath(m_savedWritable);
        engine::KeyValueStore::getInstance()->reload();
    }

    const std::string& dir() const { return m_dir.path(); }

    // A missing file gives an empty string, the same as an empty one.
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void writeFile(const std::string& path, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are written out on
        // return.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

private:
    kestro_test::TempDirectory m_dir;
    std::string m_savedWritable;
};
