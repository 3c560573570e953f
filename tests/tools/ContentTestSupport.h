// Test support for the content compiler: an editable copy of the fixture content, snapshots of
// an output folder, and the game's own data layer started over a package folder the way the
// launch does (copy tmp/*.db to the writable folder, open main.db, load the master data).
#pragma once

#include "ContentCompiler.h"
#include "app/GameApplication.h"
#include "data/KRSQLiteUtil.h"
#include "data/MasterDataManager.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "story/GameManager.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace content_test {

namespace fs = std::filesystem;

inline std::string fixtureContent() {
    return std::string(KESTRO_TEST_FIXTURES) + "/content";
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every regular file under `dir` (relative name -> bytes).
inline std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> files;
    std::error_code ignored;
    for (fs::recursive_directory_iterator it(dir, ignored), end; it != end; it.increment(ignored)) {
        if (it->is_regular_file()) {
            files[fs::relative(it->path(), dir).string()] = readFile(it->path().string());
        }
    }
    return files;
}

// A copy of tests/fixtures/content in a temporary folder, to be edited by a test.
class ContentCopy {
public:
    ContentCopy() { fs::copy(fixtureContent(), root(), fs::copy_options::recursive); }
    std::string root() const { return m_dir.path() + "content"; }
    std::string path(const std::string& relative) const { return root() + "/" + relative; }
    std::string packageDir() const { return m_dir.path() + "package/"; }
    std::string outputDir() const { return packageDir() + "tmp"; }

    content::BuildOptions options() const {
        content::BuildOptions options;
        options.storiesDir = path("stories");
        options.messagesDir = path("messages");
        options.artManifest = path("art/manifest.txt");
        options.soundManifest = path("sound/manifest.txt");
        options.outputDir = outputDir();
        options.codeDirs = {path("code")};
        return options;
    }

    void write(const std::string& relative, const std::string& text) const {
        writeFile(path(relative), text);
    }
    std::string read(const std::string& relative) const { return readFile(path(relative)); }
    // Replaces the first `from` in the file; fails the test when it is not there.
    void replace(const std::string& relative, const std::string& from, const std::string& to) const {
        std::string text = read(relative);
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << relative << " holds no '" << from << "'";
        text.replace(at, from.size(), to);
        write(relative, text);
    }

private:
    kestro_test::TempDirectory m_dir;
};

// The game's managers over a package folder (the parent of its tmp/), with a writable folder of
// their own; torn down with the object.
class GameData {
public:
    explicit GameData(const std::string& packageDir) {
        engine::FileUtils* files = engine::FileUtils::getInstance();
        m_savedWritable = files->getWritablePath();
        m_savedRoot = files->getResourceRoot();
        files->setWritablePath(m_writable.path());
        files->setResourceRoot(packageDir);
        engine::KeyValueStore::getInstance()->reload();
        GameManager::create();
        MasterDataManager::create();
        GameApplication application;
        m_copied = application.copyShippedDatabases();
        if (m_copied) {
            master()->loadMasterData();
        }
    }
    ~GameData() {
        MasterDataManager::destroy();
        GameManager::destroy();
        KRSQLiteUtil::destroy();
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setWritablePath(m_savedWritable);
        files->setResourceRoot(m_savedRoot);
        engine::KeyValueStore::getInstance()->reload();
    }
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    bool copied() const { return m_copied; }
    MasterDataManager* master() const { return MasterDataManager::getInstance(); }
    bool translationAvailable() const { return GameManager::getInstance()->isTransAvailable(); }

private:
    kestro_test::TempDirectory m_writable;
    std::string m_savedWritable;
    std::string m_savedRoot;
    bool m_copied = false;
};

}  // namespace content_test
