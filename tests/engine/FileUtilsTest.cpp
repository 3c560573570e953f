/*
 * Checks file lookup and writing against real files in a temporary directory. FileUtils is one
 * shared instance, so the fixture saves its resource root and search paths, points it at the
 * temporary directory and puts the old values back afterwards. The writable path is not part of
 * that, and the test that changes it restores it itself.
 */
#include "engine/storage/FileUtils.h"

#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using engine::FileUtils;

void writeFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The unnamed stream closes at the end of the statement, so the content is written out before
    // a test reads the file.
    std::ofstream(path, std::ios::binary) << content;
}

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedRoot = files()->getResourceRoot();
        m_savedSearch = files()->getSearchPaths();
        files()->setResourceRoot(m_dir.path() + "res");
        files()->setSearchPaths({});
    }
    void TearDown() override {
        files()->setResourceRoot(m_savedRoot);
        files()->setSearchPaths(m_savedSearch);
    }
    static FileUtils* files() { return FileUtils::getInstance(); }

    kestro_test::TempDirectory m_dir;
    std::string m_savedRoot;
    std::vector<std::string> m_savedSearch;
};

TEST_F(FileUtilsTest, ResolvesPackagePathsThroughSearchPathsThenTheRoot) {
    writeFile(m_dir.path() + "res/tmp/main.db", "root");
    writeFile(m_dir.path() + "res/hd/tmp/main.db", "hd");
    // The length is given because the text holds a zero byte, where a plain literal would end.
    writeFile(m_dir.path() + "res/only.txt", std::string("a\0b", 3));
    EXPECT_EQ(files()->getResourceRoot(), m_dir.path() + "res/");
    EXPECT_EQ(files()->getDataFromFile("tmp/main.db"), "root");
    // A relative search path lies under the root, so this one means res/hd. It is tried before the
    // root itself, and only.txt, which hd lacks, is still found in the root; an absolute path
    // skips the search.
    files()->addSearchPath("hd");
    EXPECT_EQ(files()->getDataFromFile("tmp/main.db"), "hd");
    EXPECT_EQ(files()->getDataFromFile("only.txt"), std::string("a\0b", 3));
    EXPECT_EQ(files()->getDataFromFile(m_dir.path() + "res/tmp/main.db"), "root");
    EXPECT_TRUE(files()->isFileExist("only.txt"));
    EXPECT_FALSE(files()->isFileExist("tmp/en.db"));
    EXPECT_EQ(files()->getDataFromFile("tmp/en.db"), "");
    EXPECT_EQ(files()->getDataFromFile("tmp"), "");  // a directory is not a file
}

TEST_F(FileUtilsTest, WritablePathEndsWithSlashAndIsCreated) {
    std::string saved = files()->getWritablePath();
    files()->setWritablePath(m_dir.path() + "w/deeper");
    EXPECT_EQ(files()->getWritablePath(), m_dir.path() + "w/deeper/");
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.path() + "w/deeper"));
    files()->setWritablePath(saved);
}

TEST_F(FileUtilsTest, AtomicWriteReplacesContentAndLeavesNoTemporary) {
    std::string target = m_dir.path() + "file.bin";
    ASSERT_TRUE(files()->writeDataToFile("first", target));
    ASSERT_TRUE(files()->writeDataToFile(std::string("sec\0nd", 6), target));
    EXPECT_EQ(files()->getDataFromFile(target), std::string("sec\0nd", 6));
    EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));
    // A directory that does not exist: the write fails and nothing appears.
    EXPECT_FALSE(files()->writeDataToFile("x", m_dir.path() + "missing/file.bin"));
    // Unlike setWritablePath, a write does not create the directories above its target.
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() + "missing"));
    EXPECT_TRUE(files()->removeFile(target));
    EXPECT_FALSE(files()->removeFile(target));
}

}  // namespace
