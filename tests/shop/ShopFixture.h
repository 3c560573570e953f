// Test support for the earning side of the economy: the API fixture's managers, screen stack,
// embedded JVM and reference server, plus the offer-wall sandbox (a fresh ledger per test), the
// point sync, the interstitial pacing and the application delegate.
#pragma once

#include "app/GameApplication.h"
#include "engine/base/Config.h"
#include "shop/AdManager.h"
#include "shop/DesktopOfferWall.h"
#include "shop/KRTapjoyManager.h"
#include "tests/net/ApiFixture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kestro_test {

// Each test starts with sandbox services that all succeed, an empty wall and fresh managers; a
// test then changes single settings to provoke a failure. Helpers drive the screen until an
// operation has ended, so tests can compare the server's, the wall's and the dialogs' numbers
// without racing a sync.
class ShopTest : public ApiTest {
protected:
    ShopTest() = default;
    explicit ShopTest(const std::vector<std::string>& serverArguments) : ApiTest(serverArguments) {}

    void SetUp() override {
        ApiTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        for (const char* key : {"KESTRO_SANDBOX_OFFERWALL_CONNECT", "KESTRO_SANDBOX_OFFERWALL_CONTENT",
                                "KESTRO_SANDBOX_OFFERWALL_BALANCE", "KESTRO_SANDBOX_OFFERWALL_SPEND"}) {
            // These go to engine::Config and are restored by the destructor. The DesktopPlatform
            // settings below are a separate store, which is why the delay is set in both; they are
            // simply written anew for each test.
            setSandbox(key, "ok");
        }
        setSandbox("KESTRO_SANDBOX_OFFERWALL_EARN", "30");
        setSandbox("KESTRO_SANDBOX_DELAY_MS", "0");
        for (const char* key : {"KESTRO_SANDBOX_INTERSTITIAL", "KESTRO_SANDBOX_VIDEO"}) {
            DesktopPlatform::setSetting(key, "ok");
        }
        DesktopPlatform::setSetting("KESTRO_SANDBOX_DELAY_MS", "0");
        DesktopPlatform::setSetting("KESTRO_SANDBOX_REMOTE_CONFIG", "interstitial_interval=300");
        // Clears what an earlier test may have left on the wall before the managers exist, so that
        // no sync can pick it up.
        wall()->reset();
        writeShopMessages();
        m_application = std::make_unique<GameApplication>();
        ASSERT_TRUE(AdManager::create());
        ASSERT_TRUE(KRTapjoyManager::create());
    }

    // Takes things down in the reverse order of SetUp. GoogleTest also calls this after a failed
    // SetUp, when some of them may never have been created.
    void TearDown() override {
        KRTapjoyManager::destroy();
        AdManager::destroy();
        m_application.reset();
        wall()->reset();
        ApiTest::TearDown();
    }

    // The cast is unchecked: it holds only while the SDK instance is the desktop one.
    static DesktopOfferWall* wall() { return static_cast<DesktopOfferWall*>(KROfferWallSdk::getInstance()); }
    static KRTapjoyManager* tapjoy() { return KRTapjoyManager::getInstance(); }

    // The sandbox settings the native side reads (engine::Config).
    void setSandbox(const std::string& key, const std::string& value) {
        // The old value is noted on every call, so a key set twice has two entries and the earlier
        // one holds the original.
        std::string old = engine::Config::getInstance().get(key, "");
        m_restore.emplace_back(key, old);
        engine::Config::getInstance().set(key, value);
    }

    // Connects the offer wall (its connection starts a sync of its own) and waits until that
    // sync has ended.
    void connectWall() {
        m_application->connectTapjoy();
        // The step is also 0 before the sync starts, so the connection has to be part of the
        // condition.
        ASSERT_TRUE(runUntil([] { return wall()->isConnected() && tapjoy()->getSyncStep() == 0; }));
        step(2);
        confirmPopupsIfAny();
    }

    // The player's points as the server keeps them.
    int serverPoints() {
        Heard heard = call([](ApiManager::Callback s, ApiManager::Callback f) {
            ApiManager::getInstance()->requestUserStatusOnly(std::move(s), std::move(f));
        });
        EXPECT_EQ(heard.successes, 1);
        return status()->getTapjoyPoint();
    }

    struct SyncOutcome {
        int successes = 0;
        int failures = 0;
        std::vector<ShownPopup> popups;
    };

    // Runs one sync to its end, confirming the popups it shows (their texts are kept).
    SyncOutcome runSync() {
        // Shared with both callbacks, so one that comes after this method has returned still has a
        // valid counter to write to.
        auto outcome = std::make_shared<SyncOutcome>();
        tapjoy()->sync([outcome] { ++outcome->successes; }, [outcome] { ++outcome->failures; });
        EXPECT_NE(tapjoy()->getSyncStep(), 0) << "the sync did not start";
        // Every popup is recorded once, as soon as it is seen: one may come while another is
        // being confirmed, and the tap then closes the newest.
        std::vector<engine::RefPtr<PopupMessage>> seen;
        // Popups are told apart by address. The references in seen keep closed ones alive, so a
        // new popup cannot get an old one's address and be missed.
        auto record = [&seen, &outcome] {
            for (PopupMessage* popup : popupNodes()) {
                if (std::none_of(seen.begin(), seen.end(),
                                 [popup](const auto& old) { return old.get() == popup; })) {
                    seen.emplace_back(popup);
                    outcome->popups.push_back({popup->getTitle(), popup->getMessage()});
                }
            }
        };
        // Ends with the first callback. The limits of ten rounds, and of ten popups in each, turn
        // a sync that never finishes into a failed test instead of a hang.
        for (int round = 0; round < 10 && outcome->successes + outcome->failures == 0; ++round) {
            runUntil(
                [&outcome] { return outcome->successes + outcome->failures > 0 || !popupNodes().empty(); });
            for (int left = 10; left > 0 && !popupNodes().empty(); --left) {
                record();
                step(40);  // its opening animation is over
                // Catches popups that came during those 40 frames, before the tap can close them.
                record();
                std::vector<engine::RefPtr<PopupMessage>> shown;
                // The tap may hit any of the open popups, so all are held and the wait ends as
                // soon as one has left the screen.
                for (PopupMessage* popup : popupNodes()) {
                    shown.emplace_back(popup);
                }
                tap({kConfirmX, kConfirmY});
                runUntil(
                    [&shown] {
                        return std::any_of(shown.begin(), shown.end(),
                                           [](const auto& popup) { return popup->getParent() == nullptr; });
                    },
                    3);
                step(2);
            }
            record();
        }
        EXPECT_TRUE(runUntil([] { return KRTapjoyManager::getInstance()->getSyncStep() == 0; }));
        return *outcome;
    }

    static void writeShopMessages() {
        // The table is rebuilt, so only the texts below exist during a test.
        KRSQLiteUtil::useDatabase("i18n.db", false, [] {
            KRSQLiteUtil::dropTable("messages");
            KRSQLiteUtil::createTable("messages", {"id", "lang_id", "key", "description"});
            // The texts are printf patterns: with 5, "Extra bonus: %d rubies (100%%)" becomes
            // "Extra bonus: 5 rubies (100%)". Tests compare popups with the finished text, so a
            // change here has to be made there too.
            const std::vector<std::pair<const char*, const char*>> texts = {
                {"MS_API_DEFAULT_ERROR", "No connection."},
                {"MS_POINT_GET_COMPLETE", "You earned %d points."},
                {"MS_LOGIN_BONUS_GET", "Extra bonus: %d rubies (100%%)"},
                {"MS_LOGIN_BONUS_DIALOG", "Today's bonus: %d rubies"},
                {"MS_POINT_GET_TITLE", "Earn points"},
                {"MS_POINT_GET_VIDEO", "Watch a video"},
                {"MS_PLAY_VIDEO_CONFIRM", "Watch a video?"},
                {"MS_VIDEO_FAILED", "Videos are not ready."},
                {"MS_OFFERWALL_FAILED", "Offers are not ready."},
                {"MS_ANDROID_VIDEO_UNAVAILABLE", "No video right now."},
            };
            std::vector<std::map<std::string, std::string>> rows;
            int id = 1;
            for (const auto& [key, text] : texts) {
                rows.push_back(
                    {{"id", std::to_string(id++)}, {"lang_id", "2"}, {"key", key}, {"description", text}});
            }
            KRSQLiteUtil::insert("messages", rows);
        });
        // Loads the messages again, which has to come after the rows are written.
        MasterDataManager::getInstance()->loadI18nData();
    }

    std::unique_ptr<GameApplication> m_application;

private:
    std::vector<std::pair<std::string, std::string>> m_restore;

public:
    // Runs after TearDown, so the managers are taken down under the test's own settings.
    ~ShopTest() override {
        // Newest first: if SetUp wrote "ok" over X and the test then wrote "fail", this restores
        // "ok" and then X. The other way round, "ok" would remain.
        for (auto it = m_restore.rbegin(); it != m_restore.rend(); ++it) {
            engine::Config::getInstance().set(it->first, it->second);
        }
    }
};

}  // namespace kestro_test
