// The game as launch starts it, with the shipped content: the managers in their order, the
// databases installed, the title scene on the screen stack; the title against the reference
// server on loopback (authentication, login, the hand-over to the main menu) and without it
// (offline play for a returning player, refused for a new one); taps through the real touch
// dispatcher.
#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "app/LogoUI.h"
#include "app/TitleUI.h"
#include "data/KRLocalDataManager.h"
#include "data/KRSQLiteUtil.h"
#include "data/KRTempMemoryManager.h"
#include "data/MasterDataManager.h"
#include "data/SaveManager.h"
#include "data/TutorialManager.h"
#include "data/UserDataManager.h"
#include "data/UserStatusData.h"
#include "engine/base/Log.h"
#include "engine/layout/NodeLoaderLibrary.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "framework/KRCameraManager.h"
#include "framework/KRSoundManager.h"
#include "framework/KRUIManager.h"
#include "framework/PopupMessage.h"
#include "framework/SceneManager.h"
#include "menu/AnnounceUI.h"
#include "net/ApiManager.h"
#include "net/DownloadManager.h"
#include "platform/DesktopPlatform.h"
#include "shop/AdManager.h"
#include "shop/KRPurchaseManager.h"
#include "shop/KRTapjoyManager.h"
#include "shop/LoginBonus.h"
#include "story/GameManager.h"
#include "tests/app/AppTestSupport.h"
#include "tests/framework/GraphicsTestSupport.h"
#include "tests/net/ApiFixture.h"
#include "tests/support/RawHttpServer.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TempDirectory.h"

namespace kestro_test {
namespace {

const engine::Vec2 kTitleTap{320, 300};
const engine::Vec2 kOutsideAnnouncement{320, 150};
// The message popup's confirm button, alone and beside the cancel button.
const engine::Vec2 kPopupConfirm{320, 428};
const engine::Vec2 kPopupConfirmOfTwo{190, 428};
// The login-bonus dialog's close button.
const engine::Vec2 kLoginBonusClose{320, 358};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class LaunchTest : public GraphicsTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.path().empty());
        engine::FileUtils::getInstance()->setWritablePath(m_dir.path());
        engine::KeyValueStore::getInstance()->reload();
        GraphicsTest::SetUp();
        ASSERT_TRUE(DesktopPlatform::start());
        DesktopPlatform::setWritablePath(m_dir.path());
        DesktopPlatform::setSetting("KESTRO_DESKTOP_BROWSER", "");
        DesktopPlatform::setSetting("KESTRO_DESKTOP_NOTIFIER", "");
    }
    void TearDown() override {
        destroyLaunchedManagers();
        engine::NodeLoaderLibrary::destroyInstance();
        GraphicsTest::TearDown();
    }

    // Launches against the game server at `host` (nothing listens there when empty) and steps
    // until the title scene has begun.
    void launch(const std::string& host, const std::string& bannerHost = "", int frames = 3) {
        m_application.setServerHosts(host.empty() ? "http://127.0.0.1:1" : host,
                                     bannerHost.empty() ? "http://127.0.0.1:1" : bannerHost);
        ASSERT_TRUE(m_application.applicationDidFinishLaunching());
        step(frames);
    }

    static bool runUntil(const std::function<bool()>& done, int seconds = 10) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            step();
            DesktopPlatform::drainMainThreadQueue();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    static TitleUI* title() {
        for (engine::Node* child : kestro::KRUIManager::s_pInstance->getGameLayer()->getChildren()) {
            if (auto* screen = dynamic_cast<TitleUI*>(child)) {
                return screen;
            }
        }
        return nullptr;
    }
    static std::vector<std::string> popupMessages() {
        std::vector<std::string> messages;
        for (engine::Node* child : kestro::KRUIManager::s_pInstance->getDialogLayer()->getChildren()) {
            if (auto* popup = dynamic_cast<PopupMessage*>(child)) {
                messages.push_back(popup->getMessage());
            }
        }
        return messages;
    }
    static LoginBonus* loginBonus() {
        for (engine::Node* child : kestro::KRUIManager::s_pInstance->getDialogLayer()->getChildren()) {
            if (auto* dialog = dynamic_cast<LoginBonus*>(child)) {
                return dialog;
            }
        }
        return nullptr;
    }
    // Confirms every message popup on screen, topmost first.
    static void confirmPopups() {
        for (int left = 5; left > 0 && !popupMessages().empty(); --left) {
            step(40);  // its opening animation
            tap(kPopupConfirm);
            step(40);
        }
        EXPECT_TRUE(popupMessages().empty());
    }
    // The day's first login shows its bonus in a dialog; its close button closes it.
    static void closeLoginBonus() {
        ASSERT_TRUE(runUntil([] { return loginBonus() != nullptr; }));
        step(40);  // its opening animation
        tap(kLoginBonusClose);
        ASSERT_TRUE(runUntil([] { return loginBonus() == nullptr; }));
    }
    // The title opens the announcement over itself; a touch outside the panel closes it.
    static void closeAnnouncement() {
        auto announced = [] {
            for (engine::Node* child : kestro::KRUIManager::s_pInstance->getDialogLayer()->getChildren()) {
                if (dynamic_cast<AnnounceUI*>(child) != nullptr) {
                    return true;
                }
            }
            return false;
        };
        ASSERT_TRUE(announced());
        step(40);  // its opening animation
        tap(kOutsideAnnouncement);
        step(20);
        EXPECT_FALSE(announced());
    }
    // The main menu the title hands over to: a scene that records its begin.
    void installMainMenu() {
        GameManager::getInstance()->setMainMenuSceneFactory(
            [this](const std::string&) { return RecordingScene::create("main menu", &journal); });
    }
    bool mainMenuBegan() const {
        return std::find(journal.begin(), journal.end(), "begin main menu") != journal.end();
    }

    // The reference server with the shipped story content and two banner pictures.
    std::vector<std::string> serverArguments() {
        std::vector<std::string> arguments = serverFiles(m_serverFiles);
        arguments.insert(arguments.end(), {"--set", std::string("KESTRO_SERVER_CONTENT_DB=") +
                                                        KESTRO_BINARY_DIR + "/resources/tmp/main.db"});
        return arguments;
    }

    TempDirectory m_dir;
    TempDirectory m_serverFiles;
    GameApplication m_application;
};

TEST_F(LaunchTest, CreatesTheManagersInOrderInstallsTheDatabasesAndShowsTheTitle) {
    launch("");
    const std::vector<std::string> order = {"SceneManager",       "KRResourceManager", "KRTempMemoryManager",
                                            "KRLocalDataManager", "KRSoundManager",    "KRCameraManager",
                                            "GameManager",        "DownloadManager",   "MasterDataManager",
                                            "ApiManager",         "TutorialManager",   "UserDataManager",
                                            "SaveManager",        "AdManager",         "KRTapjoyManager"};
    EXPECT_EQ(m_application.getCreatedManagers(), order);
    EXPECT_TRUE(GameApplication::missingManagers().empty());
    EXPECT_NE(UserDataManager::getInstance(), nullptr);
    EXPECT_NE(SaveManager::getInstance(), nullptr);

    const std::string package = engine::FileUtils::getInstance()->getResourceRoot() + "tmp/";
    for (const char* name : {"main.db", "en.db", "i18n.db"}) {
        const std::string shipped = readFile(package + name);
        ASSERT_FALSE(shipped.empty()) << name;
        EXPECT_EQ(readFile(m_dir.path() + name), shipped) << name;
    }
    EXPECT_TRUE(GameManager::getInstance()->isTransAvailable());
    // The master data came from the installed "main.db", opened with its key.
    EXPECT_FALSE(MasterDataManager::getInstance()->i18n("MS_OFFLINEMODE_START").empty());
    EXPECT_NE(MasterDataManager::getInstance()->i18n("MS_OFFLINEMODE_START"), "MS_OFFLINEMODE_START");
    ASSERT_NE(title(), nullptr);
    EXPECT_EQ(engine::Director::getInstance()->getAnimationInterval(), 1.0f / 60.0f);
}

TEST_F(LaunchTest, BackgroundStopsTheFrameLoopAndForegroundStartsIt) {
    launch("");
    engine::Director* director = engine::Director::getInstance();
    const unsigned int frames = director->getTotalFrames();
    m_application.applicationDidEnterBackground();
    EXPECT_FALSE(director->stepFrame(kFrameDelta));
    EXPECT_EQ(director->getTotalFrames(), frames);
    ASSERT_NE(title(), nullptr);  // nothing is torn down while away
    m_application.applicationWillEnterForeground();
    EXPECT_TRUE(director->stepFrame(kFrameDelta));
    EXPECT_EQ(director->getTotalFrames(), frames + 1);
}

TEST_F(LaunchTest, TheTitleLogsInOnTheServerAndATapOpensTheMainMenu) {
    ServerProcess server(true, serverArguments());
    ASSERT_TRUE(server.running());
    // The title is on stage at once; the first answer arrives with a later frame.
    launch(server.url(""), server.bannerUrl(""), 0);
    installMainMenu();
    ASSERT_NE(title(), nullptr);
    // A tap while the authentication is under way does nothing.
    ASSERT_FALSE(ApiManager::getInstance()->m_bAuthAnswered);
    tap(kTitleTap);
    EXPECT_FALSE(mainMenuBegan());
    EXPECT_TRUE(popupMessages().empty());
    ASSERT_TRUE(
        runUntil([] { return title() != nullptr && title()->getLoginState() == TitleUI::kLoggedIn; }));
    EXPECT_TRUE(ApiManager::getInstance()->isAuthSuccess());
    EXPECT_FALSE(mainMenuBegan());
    // The day's first launch: its bonus comes with the login-bonus dialog (and its video), not
    // as a message, and the title waits until the dialog is closed.
    ASSERT_NE(loginBonus(), nullptr);
    EXPECT_TRUE(popupMessages().empty());
    step(40);  // its opening animation
    tap(kTitleTap);
    step(3);
    EXPECT_FALSE(mainMenuBegan());
    tap(kLoginBonusClose);
    ASSERT_TRUE(runUntil([] { return loginBonus() == nullptr; }));
    EXPECT_TRUE(ApiManager::getInstance()->isLoginToday());
    closeAnnouncement();
    tap(kTitleTap);
    step(3);
    EXPECT_TRUE(mainMenuBegan());
}

// A launch later on a day whose bonus the game has shown logs in the plain way: no dialog, and
// a bonus the server still grants (another device, another time zone) comes as a message.
TEST_F(LaunchTest, ALaterLaunchOfTheDayLogsInWithoutTheBonusDialog) {
    ServerProcess server(true, serverArguments());
    ASSERT_TRUE(server.running());
    engine::KeyValueStore::getInstance()->setIntegerForKey("LAST_LOGIN_TIME",
                                                           static_cast<int>(std::time(nullptr)));
    launch(server.url(""), server.bannerUrl(""));
    installMainMenu();
    ASSERT_TRUE(
        runUntil([] { return title() != nullptr && title()->getLoginState() == TitleUI::kLoggedIn; }));
    EXPECT_EQ(loginBonus(), nullptr);
    EXPECT_EQ(popupMessages().size(), 1u);
    confirmPopups();
    closeAnnouncement();
    tap(kTitleTap);
    step(3);
    EXPECT_TRUE(mainMenuBegan());
}

TEST_F(LaunchTest, WithoutAMainMenuTheHandOverSaysSoAndTheTitleStays) {
    ServerProcess server(true, serverArguments());
    ASSERT_TRUE(server.running());
    launch(server.url(""), server.bannerUrl(""));
    // Launch installs the menu scene's factory; a build without one must still say so and stay.
    GameManager::getInstance()->setMainMenuSceneFactory(nullptr);
    ASSERT_TRUE(
        runUntil([] { return title() != nullptr && title()->getLoginState() == TitleUI::kLoggedIn; }));
    step(40);
    tap(kLoginBonusClose);
    ASSERT_TRUE(runUntil([] { return loginBonus() == nullptr; }));
    closeAnnouncement();
    engine::LogCapture log;
    tap(kTitleTap);
    step(3);
    EXPECT_EQ(log.count(), 1u) << log.text();
    EXPECT_TRUE(log.contains("main menu")) << log.text();
    EXPECT_NE(title(), nullptr);
}

TEST_F(LaunchTest, TheLogoScreenMakesWayForTheTitleOnlyAfterOneAndAHalfSeconds) {
    launch("");
    kestro::KRUIManager::s_pInstance->getGameLayer()->removeAllChildren();
    ASSERT_EQ(title(), nullptr);
    engine::Node* logo =
        kestro::KRResourceManager::s_pInstance->createNodeFromResource("android_logo.ccbi", "ccbi_files/");
    ASSERT_NE(dynamic_cast<LogoUI*>(logo), nullptr);
    kestro::KRUIManager::s_pInstance->getGameLayer()->addChild(logo);
    // 90 frames of a sixtieth make 1.5 seconds (up to rounding), which is not yet more than 1.5;
    // the frames are given as a quarter second each so that the sum is exact.
    auto frames = [](int count, float dt) {
        for (int i = 0; i < count; ++i) {
            engine::Director::getInstance()->stepFrame(dt);
        }
    };
    frames(6, 0.25f);
    frames(3, 0.0f);  // a replacement asked for would land within these
    EXPECT_EQ(title(), nullptr);
    frames(1, 0.25f);
    frames(3, 0.0f);
    EXPECT_NE(title(), nullptr);
}

// Damaged or missing shipped files: the launch says what is wrong, nothing crashes, and the
// player's settings are kept.
struct PackageCase {
    const char* what;
    bool garbageMainDb;
    bool withoutLayouts;
    const char* says;
};

class DamagedPackageTest : public LaunchTest, public ::testing::WithParamInterface<PackageCase> {};

TEST_P(DamagedPackageTest, IsReportedAndThePlayersSettingsStay) {
    const PackageCase& c = GetParam();
    engine::KeyValueStore::getInstance()->setIntegerForKey("LAST_PLAYED_EPISODE_ID", 3);
    TempDirectory package;
    std::filesystem::create_directories(package.path() + "tmp");
    const std::string shipped = engine::FileUtils::getInstance()->getResourceRoot();
    if (c.withoutLayouts) {
        for (const char* name : {"main.db", "en.db", "i18n.db"}) {
            std::filesystem::copy_file(shipped + "tmp/" + name, package.path() + "tmp/" + name);
        }
        engine::FileUtils::getInstance()->setResourceRoot(package.path());
    }
    if (c.garbageMainDb) {
        std::ofstream(package.path() + "tmp/main.db", std::ios::binary) << std::string(5000, '\x5a');
        engine::FileUtils::getInstance()->setSearchPaths({package.path()});
    }
    engine::LogCapture log;
    m_application.setServerHosts("http://127.0.0.1:1", "http://127.0.0.1:1");
    const bool launched = m_application.applicationDidFinishLaunching();
    step(5);
    EXPECT_TRUE(launched);
    EXPECT_TRUE(log.contains(c.says)) << log.text();
    EXPECT_EQ(engine::KeyValueStore::getInstance()->getIntegerForKey("LAST_PLAYED_EPISODE_ID"), 3);
    // A tap on whatever is shown is harmless.
    tap(kTitleTap);
    step(3);
    engine::FileUtils::getInstance()->setSearchPaths({});
    engine::FileUtils::getInstance()->setResourceRoot(shipped);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedPackageTest,
                         ::testing::Values(PackageCase{"DamagedMainDb", true, false,
                                                       "main.db cannot be opened"},
                                           PackageCase{"NoLayouts", false, true, "title.ccbi"}),
                         [](const ::testing::TestParamInfo<PackageCase>& param) { return param.param.what; });

// What the player's own files may hold at a start, and a picture the package lacks: the game
// starts, logs in on the server, says in one line what it found, and keeps every file it could
// not use under a name of its own, byte for byte, rather than writing over it.
struct BadStartCase {
    const char* what;
    const char* says;
};

class BadStartTest : public LaunchTest, public ::testing::WithParamInterface<BadStartCase> {
protected:
    // A "user.db" with a table and a row, written with `key` (none: not encrypted).
    static void writeUserDatabase(const std::string& path, const std::string& key) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        if (!key.empty()) {
            ASSERT_EQ(sqlite3_key(db, key.data(), static_cast<int>(key.size())), SQLITE_OK);
        }
        EXPECT_EQ(sqlite3_exec(db,
                               "CREATE TABLE user_episodes (episode_id TEXT); INSERT INTO user_episodes "
                               "VALUES ('2');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    static bool readableWithTheGamesKey(const std::string& name) {
        bool readable = false;
        KRSQLiteUtil::useDatabase(name, true, KRSQLiteUtil::OpenMode::ExistingOnly, [&readable] {
            engine::JsonPtr tables(KRSQLiteUtil::select("sqlite_master", "", "name"));
            readable = tables != nullptr;
        });
        return readable;
    }
};

TEST_P(BadStartTest, TheGameStartsSaysWhatItFoundAndKeepsTheFile) {
    const std::string what = GetParam().what;
    ServerProcess server(true, serverArguments());
    ASSERT_TRUE(server.running());
    const std::string shipped = engine::FileUtils::getInstance()->getResourceRoot();
    TempDirectory package;
    std::string kept;    // the player's file as it was
    std::string keptAs;  // where it must be found afterwards
    engine::LogCapture log;
    if (what == "UserDbOfAnotherKey" || what == "UserDbNotADatabase") {
        const std::string path = m_dir.path() + "user.db";
        if (what == "UserDbOfAnotherKey") {
            writeUserDatabase(path, "a key of another build");
        } else {
            std::ofstream(path, std::ios::binary) << std::string(3000, '\x5a');
        }
        kept = readFile(path);
        keptAs = path + ".unreadable";
        // An older copy set aside is never replaced.
        std::ofstream(keptAs, std::ios::binary) << "older";
        keptAs += ".1";
    } else if (what == "SettingsCutShort") {
        engine::KeyValueStore* store = engine::KeyValueStore::getInstance();
        store->setIntegerForKey("LAST_PLAYED_EPISODE_ID", 3);
        store->setStringForKey("USER_STATUS_DATA", "{\"ruby_num\":7}");
        const std::string whole = readFile(store->getFilePath());
        kept = whole.substr(0, whole.size() / 2);
        std::ofstream(store->getFilePath(), std::ios::binary | std::ios::trunc) << kept;
        keptAs = store->getFilePath() + ".damaged";
        store->reload();
    } else {
        // The package without the title's background picture.
        for (const auto& entry : std::filesystem::directory_iterator(shipped)) {
            if (entry.path().filename() != "bg") {
                std::filesystem::create_symlink(entry.path(),
                                                package.path() + entry.path().filename().string());
            }
        }
        std::filesystem::create_directories(package.path() + "bg");
        for (const auto& entry : std::filesystem::directory_iterator(shipped + "bg")) {
            if (entry.path().filename() != "harbor_evening.png") {
                std::filesystem::create_symlink(entry.path(),
                                                package.path() + "bg/" + entry.path().filename().string());
            }
        }
        engine::FileUtils::getInstance()->setResourceRoot(package.path());
    }

    launch(server.url(""), server.bannerUrl(""));
    installMainMenu();
    ASSERT_TRUE(
        runUntil([] { return title() != nullptr && title()->getLoginState() == TitleUI::kLoggedIn; }));
    engine::FileUtils::getInstance()->setResourceRoot(shipped);
    EXPECT_TRUE(log.contains(GetParam().says)) << log.text();
    if (!keptAs.empty()) {
        EXPECT_EQ(readFile(keptAs), kept) << keptAs;
    }
    if (what.rfind("UserDb", 0) == 0) {
        EXPECT_EQ(readFile(m_dir.path() + "user.db.unreadable"), "older");
        // The login's records went into a new file the game can read.
        EXPECT_TRUE(readableWithTheGamesKey("user.db"));
    }
    // The server's status replaced whatever the device had lost: the welcome rubies and the
    // first login's bonus.
    EXPECT_EQ(UserDataManager::getInstance()->getUserStatusData()->getRubyNum(), 10 + 5);
    closeLoginBonus();
    closeAnnouncement();
    TutorialManager::getInstance()->setFlags(1);
    tap(kTitleTap);
    step(3);
    EXPECT_TRUE(mainMenuBegan());
}

INSTANTIATE_TEST_SUITE_P(Cases, BadStartTest,
                         ::testing::Values(BadStartCase{"UserDbOfAnotherKey", "user.db.unreadable.1"},
                                           BadStartCase{"UserDbNotADatabase", "user.db.unreadable.1"},
                                           BadStartCase{"SettingsCutShort", "settings.kv is damaged"},
                                           BadStartCase{"PictureMissing", "bg/harbor_evening.png"}),
                         [](const ::testing::TestParamInfo<BadStartCase>& param) {
                             return param.param.what;
                         });

// Without an answering server: a player who has registered a name may go on offline; a new
// player is told to connect and stays. A server answering garbage (not JSON, JSON of the wrong
// shape, an error page) is the same as none.
struct OfflineCase {
    const char* what;
    const char* status;  // the answer's status line and body; none: nothing listens
    const char* body;
    bool returning;
};

class OfflineTitleTest : public LaunchTest, public ::testing::WithParamInterface<OfflineCase> {};

TEST_P(OfflineTitleTest, OfflinePlayIsOfferedToAReturningPlayerOnly) {
    const OfflineCase& c = GetParam();
    RawHttpServer raw;
    if (c.status != nullptr) {
        raw.answer(c.status, c.body);
    }
    launch(c.status != nullptr ? raw.url("") : "");
    installMainMenu();
    ASSERT_TRUE(runUntil([] { return ApiManager::getInstance()->m_bAuthAnswered; }));
    EXPECT_FALSE(ApiManager::getInstance()->isAuthSuccess());
    TutorialManager::getInstance()->setFlags(c.returning ? 1 : 0);
    step(40);  // whatever the failure showed has settled
    kestro::KRUIManager::s_pInstance->getDialogLayer()->removeAllChildren();
    step(2);
    tap(kTitleTap);
    ASSERT_TRUE(runUntil([] { return !popupMessages().empty(); }, 3));
    const std::string expected =
        MasterDataManager::getInstance()->i18n(c.returning ? "MS_OFFLINEMODE_START" : "MS_API_DEFAULT_ERROR");
    EXPECT_EQ(popupMessages().back(), expected);
    step(40);  // the popup's opening animation
    tap(c.returning ? kPopupConfirmOfTwo : kPopupConfirm);
    step(40);
    EXPECT_EQ(mainMenuBegan(), c.returning);
    if (!c.returning) {
        EXPECT_NE(title(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OfflineTitleTest,
    ::testing::Values(OfflineCase{"NoServerReturning", nullptr, nullptr, true},
                      OfflineCase{"NoServerNew", nullptr, nullptr, false},
                      OfflineCase{"GarbageReturning", "200 OK", "<html>\x01\xff{{not json", true},
                      OfflineCase{"GarbageNew", "200 OK", "<html>\x01\xff{{not json", false},
                      OfflineCase{"HtmlPageNew", "200 OK",
                                  "<!DOCTYPE html><html><body>Sign in to the Wi-Fi</body></html>", false},
                      OfflineCase{"ErrorPageReturning", "502 Bad Gateway", "<html>bad gateway</html>", true},
                      OfflineCase{"EmptyBodyNew", "200 OK", "", false},
                      OfflineCase{"ListInsteadOfObjectReturning", "200 OK", "[1,2,3]", true},
                      OfflineCase{"WrongTypesNew", "200 OK",
                                  "{\"status\":\"0\",\"oauth_token\":7,\"oauth_token_secret\":[],"
                                  "\"responseList\":\"x\"}",
                                  false},
                      OfflineCase{"CutShortReturning", "200 OK", "{\"status\":0,\"token_key\":\"k", true}),
    [](const ::testing::TestParamInfo<OfflineCase>& param) { return param.param.what; });

// The game server authenticates but its first login answers are garbage (a page that is not JSON,
// an error page): the login is asked again, and once answered properly it lets the player in.
TEST_F(LaunchTest, GarbageLoginAnswersAreRetriedUntilTheLoginSucceeds) {
    ServerProcess server(true, serverArguments());
    ASSERT_TRUE(server.running());
    // Faults serve the answers in order: the authentication as usual, then two logins.
    ASSERT_TRUE(server.queueFault(R"({"fault":"delay","delay_ms":0})"));
    ASSERT_TRUE(server.queueFault(R"({"fault":"non_json"})"));
    ASSERT_TRUE(server.queueFault(R"({"fault":"http","code":502,"body":"<html>bad gateway</html>"})"));
    launch(server.url(""), server.bannerUrl(""), 0);
    installMainMenu();
    // A failure's message waits for the player; the login is asked again once it is read.
    ASSERT_TRUE(runUntil(
        [] {
            if (!popupMessages().empty()) {
                confirmPopups();
            }
            return title() != nullptr && title()->getLoginState() == TitleUI::kLoggedIn;
        },
        15));
    EXPECT_TRUE(ApiManager::getInstance()->isAuthSuccess());
    EXPECT_NE(server.state().find("\"faults\":0"), std::string::npos) << server.state();
    // The status is the server's, not anything read from the garbage.
    EXPECT_EQ(UserDataManager::getInstance()->getUserStatusData()->getRubyNum(), 10 + 5);
    closeLoginBonus();
    closeAnnouncement();
    tap(kTitleTap);
    step(3);
    EXPECT_TRUE(mainMenuBegan());
}

}  // namespace
}  // namespace kestro_test
