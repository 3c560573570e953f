// Interstitial pacing and the rewarded video over the embedded JVM's advertising sandbox, with
// the frame loop stopped while an advertisement is on screen.
#include "engine/scene/Director.h"
#include "platform/KRActivityNatives.h"
#include "tests/shop/ShopFixture.h"

#include <chrono>

namespace kestro_test {
namespace {

double secondsNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

class AdPacingTest : public ShopTest {
protected:
    struct Heard {
        int shown = 0;
        int skipped = 0;
    };

    // Asks for an interstitial and waits for one of its callbacks; `syncSkip` is whether the
    // skip came before loadInterstitial returned (the plug-in was not asked).
    Heard load(bool* syncSkip = nullptr) {
        auto heard = std::make_shared<Heard>();
        AdManager::getInstance()->loadInterstitial([heard] { ++heard->shown; },
                                                   [heard] { ++heard->skipped; });
        if (syncSkip) {
            *syncSkip = heard->skipped == 1;
        }
        EXPECT_TRUE(runUntil([heard] { return heard->shown + heard->skipped > 0; }, 5));
        // Nothing else arrives for this request.
        runUntil([] { return false; }, 0);
        for (int i = 0; i < 30; ++i) {
            DesktopPlatform::drainMainThreadQueue();
            step();
        }
        return *heard;
    }
};

TEST_F(AdPacingTest, AtMostOneInterstitialPerConfiguredInterval) {
    engine::KeyValueStore* store = engine::KeyValueStore::getInstance();
    Heard first = load();
    EXPECT_EQ(first.shown, 1);
    EXPECT_EQ(first.skipped, 0);
    const double shownAt = store->getDoubleForKey(AdManager::kLastShownKey, 0);
    EXPECT_NEAR(shownAt, secondsNow(), 5);

    // Right after: skipped at once, the plug-in is not asked, the time stays.
    bool syncSkip = false;
    Heard second = load(&syncSkip);
    EXPECT_TRUE(syncSkip);
    EXPECT_EQ(second.shown, 0);
    EXPECT_EQ(second.skipped, 1);
    EXPECT_EQ(store->getDoubleForKey(AdManager::kLastShownKey, 0), shownAt);

    // Once the interval is over, one more.
    store->setDoubleForKey(AdManager::kLastShownKey, secondsNow() - 301);
    EXPECT_EQ(load().shown, 1);

    // The plug-in cannot show one: skipped, and the pacing time is not moved.
    store->setDoubleForKey(AdManager::kLastShownKey, 0);
    DesktopPlatform::setSetting("KESTRO_SANDBOX_INTERSTITIAL", "fail");
    Heard refused = load();
    EXPECT_EQ(refused.shown, 0);
    EXPECT_EQ(refused.skipped, 1);
    EXPECT_EQ(store->getDoubleForKey(AdManager::kLastShownKey, -1), 0);
}

TEST_F(AdPacingTest, TheIntervalComesFromTheRemoteConfiguration) {
    struct Case {
        const char* config;
        double secondsSinceLast;
        bool shown;
    };
    const Case cases[] = {
        {"interstitial_interval=60", 61, true},
        {"interstitial_interval=60", 59, false},
        {"interstitial_interval=60", -3600, false},  // clock set back
        {"", 1, true},                               // no configuration: 0 seconds
        {"interstitial_interval=nonsense", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.config) + " after " + std::to_string(c.secondsSinceLast));
        DesktopPlatform::setSetting("KESTRO_SANDBOX_REMOTE_CONFIG", c.config);
        engine::KeyValueStore::getInstance()->setDoubleForKey(AdManager::kLastShownKey,
                                                              secondsNow() - c.secondsSinceLast);
        Heard heard = load();
        EXPECT_EQ(heard.shown, c.shown ? 1 : 0);
        EXPECT_EQ(heard.skipped, c.shown ? 0 : 1);
    }
}

TEST_F(AdPacingTest, TheFrameLoopStopsWhileAnInterstitialShows) {
    engine::Director* director = engine::Director::getInstance();
    DesktopPlatform::setSetting("KESTRO_SANDBOX_AD_SHOW_MS", "150");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(director->isAnimationRunning());
        auto ended = std::make_shared<bool>(false);
        auto runningAtEnd = std::make_shared<bool>(false);
        auto done = [ended, runningAtEnd, director] {
            *ended = true;
            *runningAtEnd = director->isAnimationRunning();
        };
        engine::KeyValueStore::getInstance()->setDoubleForKey(AdManager::kLastShownKey, 0);
        AdManager::getInstance()->loadInterstitial(done, [] { ADD_FAILURE() << "skipped"; });
        ASSERT_TRUE(runUntil([director] { return !director->isAnimationRunning(); }, 5));
        // On screen for a while: the loop stays stopped across passes of the shell's loop.
        for (int i = 0; i < 20; ++i) {
            DesktopPlatform::drainMainThreadQueue();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_FALSE(*ended);
        EXPECT_FALSE(director->isAnimationRunning());
        ASSERT_TRUE(runUntil([ended] { return *ended; }, 5));
        EXPECT_TRUE(*runningAtEnd);
        EXPECT_TRUE(director->isAnimationRunning());
    }
}

TEST_F(AdPacingTest, AVideoReportsItsEndThroughTheNatives) {
    struct Case {
        const char* outcome;
        int successes;
        int failures;
    };
    for (const Case& c : {Case{"ok", 1, 0}, Case{"fail", 0, 1}}) {
        SCOPED_TRACE(c.outcome);
        DesktopPlatform::setSetting("KESTRO_SANDBOX_VIDEO", c.outcome);
        auto successes = std::make_shared<int>(0);
        auto failures = std::make_shared<int>(0);
        m_application->playVideoAd([successes] { ++*successes; }, [failures] { ++*failures; });
        ASSERT_TRUE(runUntil([&] { return *successes + *failures > 0; }, 5));
        step(5);
        EXPECT_EQ(*successes, c.successes);
        EXPECT_EQ(*failures, c.failures);
    }
}

}  // namespace
}  // namespace kestro_test
