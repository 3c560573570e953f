// Test support for the API catalogue: the game's managers as start-up creates them, the screen
// stack with the shipped message popup on a headless GL context, the embedded JVM (signing,
// device information, notifications, the browser record) and the reference server on loopback,
// with a main loop that steps frames, drains the platform's queue and reads the dialog layer.
#pragma once

#include "data/KRLocalDataManager.h"
#include "data/KRSQLiteUtil.h"
#include "data/KRTempMemoryManager.h"
#include "data/MasterDataManager.h"
#include "data/SaveManager.h"
#include "data/TutorialManager.h"
#include "data/UserDataManager.h"
#include "data/UserStatusData.h"
#include "engine/base/Config.h"
#include "engine/base/RefPtr.h"
#include "engine/layout/NodeLoaderLibrary.h"
#include "engine/net/HttpClient.h"
#include "engine/render/Image.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "framework/KRResourceManager.h"
#include "framework/KRUIManager.h"
#include "framework/PopupMessage.h"
#include "framework/SceneManager.h"
#include "net/ApiManager.h"
#include "net/DownloadManager.h"
#include "platform/DesktopPlatform.h"
#include "story/GameManager.h"
#include "tests/framework/GraphicsTestSupport.h"
#include "tests/server/ContentFixture.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TempDirectory.h"

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kestro_test {

// What a caller of a request function heard.
struct Heard {
    int successes = 0;
    int failures = 0;
    bool failureItemWasNull = true;
    // The response list of the last success, as text.
    std::string list;
    bool answered() const { return successes + failures > 0; }
};

inline ApiManager::Callback successInto(Heard& heard) {
    return [&heard](Json* list) {
        ++heard.successes;
        heard.list = list ? list->toString() : "";
    };
}

inline ApiManager::Callback failureInto(Heard& heard) {
    return [&heard](Json* item) {
        ++heard.failures;
        heard.failureItemWasNull = heard.failureItemWasNull && item == nullptr;
    };
}

struct ShownPopup {
    std::string title;
    std::string message;
};

// The server's own files for a test: story content (the fixture of the server's tests) and two
// banner pictures of different sizes, and the arguments that point the server at them and open
// its banner listener.
inline std::vector<std::string> serverFiles(const TempDirectory& folder) {
    const std::string content = folder.path() + "content.db";
    const std::string banners = folder.path() + "banners/";
    std::filesystem::create_directories(banners);
    EXPECT_TRUE(writeContentFixture(content));
    engine::Image picture;
    picture.initWithRgbaData(std::vector<uint8_t>(4 * 8 * 2, 200), 8, 2, false);
    EXPECT_TRUE(picture.saveToPngFile(banners + "banner_a.png"));
    picture.initWithRgbaData(std::vector<uint8_t>(4 * 4 * 4, 60), 4, 4, false);
    EXPECT_TRUE(picture.saveToPngFile(banners + "banner_b.png"));
    return {"--set",         "KESTRO_SERVER_CONTENT_DB=" + content,
            "--set",         "KESTRO_SERVER_BANNER_DIR=" + banners,
            "--banner-port", "0"};
}

class ApiTest : public GraphicsTest {
protected:
    ApiTest() = default;
    // A server given `serverArguments` after the usual ones (a later "--set" of a key wins).
    explicit ApiTest(const std::vector<std::string>& serverArguments)
        : m_server(true, [&] {
              std::vector<std::string> arguments = serverFiles(m_serverFiles);
              arguments.insert(arguments.end(), serverArguments.begin(), serverArguments.end());
              return arguments;
          }()) {}

    // A one-button popup's confirm button on screen (design points).
    static constexpr float kConfirmX = 320;
    static constexpr float kConfirmY = 428;

    void SetUp() override {
        ASSERT_FALSE(m_dir.path().empty());
        ASSERT_TRUE(m_server.running());
        engine::FileUtils::getInstance()->setWritablePath(m_dir.path());
        engine::KeyValueStore::getInstance()->reload();
        GraphicsTest::SetUp();
        ASSERT_TRUE(SceneManager::create());
        kestro::KRResourceManager::s_pInstance->loadCcbi("popup_message.ccbi", 1);
        ASSERT_TRUE(DesktopPlatform::start());
        DesktopPlatform::setWritablePath(m_dir.path());
        DesktopPlatform::setSetting("KESTRO_DESKTOP_BROWSER", "");
        DesktopPlatform::setSetting("KESTRO_DESKTOP_NOTIFIER", "");
        ASSERT_TRUE(KRTempMemoryManager::create());
        ASSERT_TRUE(KRLocalDataManager::create());
        ASSERT_TRUE(TutorialManager::create());
        ASSERT_TRUE(GameManager::create());
        ASSERT_TRUE(MasterDataManager::create());
        ASSERT_TRUE(SaveManager::create());
        ASSERT_TRUE(ApiManager::create());
        ASSERT_TRUE(UserDataManager::create());
        ASSERT_TRUE(DownloadManager::create());
        ASSERT_TRUE(KRSQLiteUtil::init("main.db", true));
        api()->setServerHost(m_server.url(""));
        api()->setBannerHost(m_server.bannerUrl(""));
        step(2);  // the screen stack is on stage
    }

    void TearDown() override {
        DownloadManager::destroy();
        UserDataManager::destroy();
        ApiManager::destroy();
        // Before the director whose scheduler delivers its answers.
        engine::HttpClient::destroyInstance();
        SaveManager::destroy();
        MasterDataManager::destroy();
        GameManager::destroy();
        TutorialManager::destroy();
        KRTempMemoryManager::destroy();
        KRSQLiteUtil::destroy();
        SceneManager::destroy();
        engine::NodeLoaderLibrary::destroyInstance();
        GraphicsTest::TearDown();
    }

    static ApiManager* api() { return ApiManager::getInstance(); }
    static UserDataManager* user() { return UserDataManager::getInstance(); }
    static UserStatusData* status() { return UserDataManager::getInstance()->getUserStatusData(); }

    // Steps frames (each delivers answers and runs actions and popups) and drains the platform's
    // queue until `done` holds or `seconds` of wall time passed.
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

    // Authenticates with the server (a new device on the first call).
    void authenticate() {
        api()->oauthRequest();
        ASSERT_TRUE(runUntil([] { return ApiManager::getInstance()->m_bAuthAnswered; }));
        ASSERT_TRUE(api()->isAuthSuccess());
    }

    // Faults queued at the server and not used yet.
    int pendingFaults() const {
        engine::JsonPtr state(Json::parse(m_server.state()));
        return state ? state->getInt("faults", -1) : -1;
    }

    // A record of what one caller hears. It lives as long as the fixture: a popup still on
    // screen when a test ends runs its callback while the fixture tears down.
    Heard& listen() { return m_heard.emplace_back(); }

    // Sends a request through `send(success, failure)` and waits for either callback (or a
    // popup, which is left on screen).
    Heard call(const std::function<void(ApiManager::Callback, ApiManager::Callback)>& send) {
        Heard& heard = listen();
        send(successInto(heard), failureInto(heard));
        EXPECT_TRUE(runUntil([&heard] { return heard.answered() || !popups().empty(); }));
        return heard;
    }

    // The message popups in the dialog layer, oldest first.
    static std::vector<PopupMessage*> popupNodes() {
        std::vector<PopupMessage*> found;
        for (engine::Node* child : kestro::KRUIManager::s_pInstance->getDialogLayer()->getChildren()) {
            if (auto* popup = dynamic_cast<PopupMessage*>(child); popup && popup->getParent()) {
                found.push_back(popup);
            }
        }
        return found;
    }
    static std::vector<ShownPopup> popups() {
        std::vector<ShownPopup> shown;
        for (PopupMessage* popup : popupNodes()) {
            ShownPopup texts{popup->getTitle(), popup->getMessage()};
            shown.push_back(texts);
        }
        return shown;
    }
    // Taps the confirm button of the topmost popup and steps until it has gone.
    // Answers true when one of the popups shown before the tap has gone. Counting popups is not
    // enough: a request still running may bring a new one while the tapped one closes.
    static bool confirmPopup() {
        std::vector<engine::RefPtr<PopupMessage>> shown;
        for (PopupMessage* popup : popupNodes()) {
            shown.emplace_back(popup);
        }
        auto oneGone = [&shown] {
            for (const auto& popup : shown) {
                if (popup->getParent() == nullptr) {
                    return true;
                }
            }
            return false;
        };
        step(40);  // its opening animation is over
        tap({kConfirmX, kConfirmY});
        runUntil(oneGone, 3);
        step(2);
        return shown.empty() || oneGone();
    }

    // The message texts the tests read, in "i18n.db" (not encrypted), loaded into the master data.
    static void writeMessages() {
        KRSQLiteUtil::useDatabase("i18n.db", false, [] {
            KRSQLiteUtil::dropTable("messages");
            KRSQLiteUtil::createTable("messages", {"id", "lang_id", "key", "description"});
            KRSQLiteUtil::insert("messages", {{{"id", "1"},
                                               {"lang_id", "2"},
                                               {"key", "MS_API_DEFAULT_ERROR"},
                                               {"description", "No connection."}},
                                              {{"id", "2"},
                                               {"lang_id", "2"},
                                               {"key", "MS_FORCE_UPDATE_MESSAGE"},
                                               {"description", "Please update."}},
                                              {{"id", "3"},
                                               {"lang_id", "2"},
                                               {"key", "MS_LOGIN_BONUS_GET"},
                                               {"description", "Login bonus: %d rubies"}},
                                              {{"id", "4"},
                                               {"lang_id", "2"},
                                               {"key", "MS_TICKET_GET_NOTIFICATION"},
                                               {"description", "A free story ticket is waiting."}}});
        });
        MasterDataManager::getInstance()->loadI18nData();
    }

    // Confirms every popup on screen, topmost first.
    static void confirmPopupsIfAny() {
        while (!popupNodes().empty()) {
            if (!confirmPopup()) {
                ADD_FAILURE() << "a popup does not close";
                return;
            }
        }
    }
    // Waits for either callback, confirming any popup that comes first.
    static bool waitAnswered(const Heard& heard) {
        for (int round = 0; round < 5; ++round) {
            if (!runUntil([&heard] { return heard.answered() || !popupNodes().empty(); })) {
                return false;
            }
            confirmPopupsIfAny();
            if (heard.answered()) {
                return true;
            }
        }
        return heard.answered();
    }

    std::string readWritableFile(const std::string& name) const {
        std::ifstream in(m_dir.path() + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Everything the game keeps on the device: the settings file, the user database, the
    // status, the saves of episodes 1 to 5, the lists in memory.
    std::string localState() const {
        std::string state = readWritableFile("settings.kv") + "|" + readWritableFile("user.db") + "|" +
                            status()->toJson() + "|";
        for (int episode = 1; episode <= 5; ++episode) {
            state += KRLocalDataManager::getInstance()->getStringForKey("USER_SAVE_DATA_" +
                                                                        std::to_string(episode));
        }
        MasterDataManager* master = MasterDataManager::getInstance();
        state += "|" + std::to_string(user()->getOwnEpisodeList().size()) + "," +
                 std::to_string(user()->getUserSceneList().size()) + "," +
                 std::to_string(user()->getPurchasedChoiceList().size()) + "," +
                 std::to_string(master->getProductList().size()) + "," +
                 std::to_string(master->getExchangeProductList().size()) + "," +
                 std::to_string(master->getFloatConstant("TICKET_EXCHANGE_POINT"));
        return state;
    }

    TempDirectory m_dir;
    TempDirectory m_serverFiles;
    ServerProcess m_server{true, serverFiles(m_serverFiles)};
    std::deque<Heard> m_heard;
};

}  // namespace kestro_test
