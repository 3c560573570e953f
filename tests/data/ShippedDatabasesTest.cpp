/*
 * Checks how the launch step copyShippedDatabases brings the packaged databases into the writable
 * directory. Tests stock a temporary package through ship(), run the copy, then look at the
 * resulting files, the open connection and the translation state kept by GameManager. The package
 * serves as the resource root, while the base fixture supplies the writable directory. GameManager
 * is created in SetUp because the tests ask it for the translation state after the copy.
 */
#include "app/GameApplication.h"

#include "WritableDirectoryTest.h"
#include "engine/base/Log.h"
#include "story/GameManager.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

class ShippedDatabasesTest : public WritableDirectoryTest {
protected:
    void SetUp() override {
        WritableDirectoryTest::SetUp();
        // The resource root is shared by the whole process, so it is remembered here for TearDown
        // to put back.
        m_savedRoot = engine::FileUtils::getInstance()->getResourceRoot();
        engine::FileUtils::getInstance()->setResourceRoot(m_package.path());
        std::filesystem::create_directories(m_package.path() + "tmp");
        ASSERT_TRUE(GameManager::create());
    }
    void TearDown() override {
        GameManager::destroy();
        engine::FileUtils::getInstance()->setResourceRoot(m_savedRoot);
        WritableDirectoryTest::TearDown();
    }

    // Builds a keyed database with table marker (file) in the writable directory, then moves it
    // into the package.
    void ship(const std::string& name, const std::string& marker, bool withKey = true) {
        // Building under the "build-" prefix leaves the final name free in the writable directory,
        // so written(name) turns true only when the copy puts a file there.
        ASSERT_TRUE(KRSQLiteUtil::init("build-" + name, withKey));
        KRSQLiteUtil::createTable("marker", std::vector<std::string>{"file"});
        KRSQLiteUtil::insert("marker", std::vector<KRSQLiteUtil::Row>{{{"file", marker}}});
        // Closed before the move, so that no connection still holds the file when it changes
        // folder.
        KRSQLiteUtil::destroy();
        std::filesystem::rename(staticGetPath("build-" + name), m_package.path() + "tmp/" + name);
    }
    std::string packaged(const std::string& name) { return readFile(m_package.path() + "tmp/" + name); }
    bool written(const std::string& name) { return std::filesystem::exists(staticGetPath(name)); }

    kestro_test::TempDirectory m_package;
    std::string m_savedRoot;
};

TEST_F(ShippedDatabasesTest, CopiesAllThreeAndOpensMainWithItsKey) {
    ship("main.db", "main");
    ship("en.db", "en");
    ship("i18n.db", "i18n", false);
    GameApplication application;
    ASSERT_TRUE(application.copyShippedDatabases());
    EXPECT_TRUE(GameManager::getInstance()->isTransAvailable());
    for (const char* name : {"main.db", "en.db", "i18n.db"}) {
        EXPECT_EQ(readFile(staticGetPath(name)), packaged(name)) << name;
    }
    // The query names no database. The row "main" comes back only if main.db is the one left open,
    // since ship() gave each file its own marker.
    engine::JsonPtr rows(KRSQLiteUtil::select("marker", "", "*"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->toString(), R"([{"file":"main"}])");
}

TEST_F(ShippedDatabasesTest, WithoutEnglishNoTranslationAndOnlyTheShippedFilesWritten) {
    ship("main.db", "main");
    ship("i18n.db", "i18n", false);
    GameApplication application;
    ASSERT_TRUE(application.copyShippedDatabases());
    EXPECT_FALSE(GameManager::getInstance()->isTransAvailable());
    EXPECT_TRUE(written("main.db"));
    EXPECT_TRUE(written("i18n.db"));
    EXPECT_FALSE(written("en.db"));
}

TEST_F(ShippedDatabasesTest, ASecondLaunchOverwritesTheCopies) {
    ship("main.db", "main");
    ship("i18n.db", "i18n", false);
    // Neither text is a database, so equal bytes at the end prove that files already present are
    // replaced.
    writeFile(staticGetPath("main.db"), "played with");
    writeFile(staticGetPath("i18n.db"), "played with");
    GameApplication application;
    ASSERT_TRUE(application.copyShippedDatabases());
    // Closes the connection the first call left open, so the second call starts as a new launch
    // would.
    KRSQLiteUtil::destroy();
    ASSERT_TRUE(application.copyShippedDatabases());
    EXPECT_EQ(readFile(staticGetPath("main.db")), packaged("main.db"));
    EXPECT_EQ(readFile(staticGetPath("i18n.db")), packaged("i18n.db"));
}

TEST_F(ShippedDatabasesTest, MissingMainIsReportedAndNothingIsWritten) {
    // Two of the three files are ready to be copied, yet none may arrive when main.db is absent.
    ship("en.db", "en");
    ship("i18n.db", "i18n", false);
    GameApplication application;
    engine::LogCapture logged;
    EXPECT_FALSE(application.copyShippedDatabases());
    EXPECT_TRUE(logged.contains("main.db")) << logged.text();
    EXPECT_FALSE(GameManager::getInstance()->isTransAvailable());
    EXPECT_FALSE(KRSQLiteUtil::isOpen());
    for (const char* name : {"main.db", "en.db", "i18n.db"}) {
        EXPECT_FALSE(written(name)) << name;
    }
}

}  // namespace
