// The game in a real window under a virtual X server: the title appears in the letterboxed
// design area, a click starts, the window can be resized keeping the bars, and hiding the window
// sends the game to the background (frame loop stopped) until it is shown again; coming back
// brings the offer wall's points earned meanwhile and a ticket clock that counted the time away;
// a rewarded video of the advertising sandbox plays under the window's overlay until the sandbox
// reports its end.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "app/TitleUI.h"
#include "app/VideoOverlay.h"
#include "data/MasterDataManager.h"
#include "data/MessageFormat.h"
#include "data/UserStatusData.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/layout/NodeLoaderLibrary.h"
#include "engine/platform/WindowShell.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/text/Label.h"
#include "framework/KRResourceManager.h"
#include "framework/KRSceneManager.h"
#include "framework/PopupMessage.h"
#include "menu/MainMenuUI.h"
#include "platform/DesktopPlatform.h"
#include "shop/DesktopOfferWall.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TempDirectory.h"

namespace {

Uint32 pushQuit(Uint32, void*) {
    SDL_Event quit;
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    return 0;
}

// Without a display the test runs itself again under xvfb-run (true: this process is done, the
// outcome is the child's).
bool ranUnderXvfb() {
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0') {
        return false;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "xvfb-run -a -s '-screen 0 1280x1024x24' '" + self +
                                "' --gtest_filter=" + test->test_suite_name() + "." + test->name() +
                                " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return true;
}

// Engine singletons the window tests leave behind.
void tearDownWindowedGame() {
    kestro_test::destroyLaunchedManagers();
    engine::NodeLoaderLibrary::destroyInstance();
    kestro::KRResourceManager::destroy();
    kestro::KRSceneManager::destroy();
    engine::Director::destroyInstance();
    engine::GLProgramCache::destroyInstance();
    engine::AutoreleasePool::getInstance()->drain();
}

// Runs the window's frames until `done` or `seconds` pass.
bool runUntil(engine::WindowShell& shell, const std::function<bool()>& done, int seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // Each run's first frame has no time of its own: a few frames, so that time goes on.
        shell.run(4);
    }
    return true;
}

// A press and release of the left mouse button at window point (x, y), as SDL reports a click.
void pushClick(engine::WindowShell& shell, int x, int y) {
    SDL_Window* window = static_cast<SDL_Window*>(shell.getNativeWindow());
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event click{};
        click.type = type;
        click.button.windowID = SDL_GetWindowID(window);
        click.button.which = 0;
        click.button.button = SDL_BUTTON_LEFT;
        click.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        click.button.clicks = 1;
        click.button.x = x;
        click.button.y = y;
        SDL_PushEvent(&click);
    }
}

template <class T>
T* onStage() {
    for (engine::Node* child : kestro::KRUIManager::s_pInstance->getGameLayer()->getChildren()) {
        if (auto* typed = dynamic_cast<T*>(child)) {
            return typed;
        }
    }
    return nullptr;
}

std::vector<std::string> popupMessages() {
    std::vector<std::string> messages;
    for (engine::Node* child : kestro::KRUIManager::s_pInstance->getDialogLayer()->getChildren()) {
        if (auto* popup = dynamic_cast<PopupMessage*>(child)) {
            messages.push_back(popup->getMessage());
        }
    }
    return messages;
}

// The main menu's countdown label ("HH:MM:SS").
engine::Label* countdownLabel(engine::Node* node) {
    if (auto* label = dynamic_cast<engine::Label*>(node)) {
        const std::string& text = label->getString();
        if (text.size() == 8 && text[2] == ':' && text[5] == ':') {
            return label;
        }
    }
    for (engine::Node* child : node->getChildren()) {
        if (engine::Label* found = countdownLabel(child)) {
            return found;
        }
    }
    return nullptr;
}

// The design area drawn by one more frame, read back before it is presented.
engine::Image drawOnce(engine::WindowShell& shell) {
    engine::Renderer* renderer = shell.getRenderer();
    renderer->beginFrame(engine::Color4F::BLACK);
    engine::Director::getInstance()->stepFrame(1.0f / 60.0f);
    engine::Image image = renderer->readPixels();
    renderer->endFrame();
    return image;
}

TEST(WindowEdition, TheTitleShowsLetterboxedResizesAndStopsWhileHidden) {
    if (ranUnderXvfb()) {
        return;
    }
    kestro_test::TempDirectory data;
    engine::FileUtils::getInstance()->setWritablePath(data.path());
    engine::KeyValueStore::getInstance()->reload();
    {
        engine::WindowShell shell;
        ASSERT_TRUE(shell.init("kestro", 360, 640));
        ASSERT_TRUE(DesktopPlatform::start());
        DesktopPlatform::setWritablePath(data.path());
        GameApplication application;
        application.setServerHosts("http://127.0.0.1:1", "http://127.0.0.1:1");
        ASSERT_TRUE(application.applicationDidFinishLaunching());
        int hidden = 0;
        int shown = 0;
        shell.setLoopCallback([] { DesktopPlatform::drainMainThreadQueue(); });
        shell.setVisibilityCallbacks(
            [&] {
                ++hidden;
                application.applicationDidEnterBackground();
            },
            [&] {
                ++shown;
                application.applicationWillEnterForeground();
            });
        shell.run(5);

        // The title's dusk sky fills the top of the design area.
        engine::Image image = drawOnce(shell);
        ASSERT_GT(image.getWidth(), 0);
        const unsigned char* top = &image.getPixels()[(5 * image.getWidth() + image.getWidth() / 2) * 4];
        EXPECT_GT(top[0] + top[1] + top[2], 60);

        // Wider than the design's aspect: bars left and right, the design area centred.
        SDL_Window* window = static_cast<SDL_Window*>(shell.getNativeWindow());
        SDL_SetWindowSize(window, 800, 640);
        shell.run(5);
        EXPECT_GT(shell.getLetterbox().x, 0);
        EXPECT_EQ(shell.getLetterbox().height, 640);
        EXPECT_NEAR(shell.getLetterbox().width, 640 * 640 / 1136, 2);

        // Hidden: the frame loop stops until the window is shown again.
        SDL_HideWindow(window);
        SDL_AddTimer(400, pushQuit, nullptr);
        const unsigned before = engine::Director::getInstance()->getTotalFrames();
        shell.run(0);
        EXPECT_EQ(engine::Director::getInstance()->getTotalFrames(), before);
        EXPECT_EQ(hidden, 1);
        SDL_ShowWindow(window);
        shell.run(2);
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(engine::Director::getInstance()->isAnimationRunning());
        tearDownWindowedGame();
    }
}

// The sandbox plays the video for its length (0.8 s here); meanwhile the frame loop runs and the
// overlay's bar fills and counts down, and the end arrives through the activity's native
// callback, which takes the overlay away and reports the video once.
TEST(WindowEdition, ARewardedVideoPlaysUnderTheOverlayUntilItsEnd) {
    if (ranUnderXvfb()) {
        return;
    }
    kestro_test::TempDirectory data;
    engine::FileUtils::getInstance()->setWritablePath(data.path());
    engine::KeyValueStore::getInstance()->reload();
    {
        engine::WindowShell shell;
        ASSERT_TRUE(shell.init("kestro", 360, 640));
        ASSERT_TRUE(DesktopPlatform::start());
        DesktopPlatform::setWritablePath(data.path());
        DesktopPlatform::setSetting("KESTRO_SANDBOX_VIDEO", "ok");
        DesktopPlatform::setSetting("KESTRO_SANDBOX_VIDEO_MS", "800");
        GameApplication application;
        application.setServerHosts("http://127.0.0.1:1", "http://127.0.0.1:1");
        application.setVideoOverlaySeconds(0.8f);
        ASSERT_TRUE(application.applicationDidFinishLaunching());
        shell.setLoopCallback([] { DesktopPlatform::drainMainThreadQueue(); });
        shell.run(5);

        int watched = 0;
        int failed = 0;
        application.playVideoAd([&] { ++watched; }, [&] { ++failed; });
        VideoOverlay* overlay = application.getVideoOverlay();
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->getCountdownText(),
                  formatMessage(MasterDataManager::getInstance()->i18n("MS_VIDEO_REMAINING"), 1));
        const unsigned before = engine::Director::getInstance()->getTotalFrames();
        SDL_AddTimer(400, pushQuit, nullptr);
        shell.run(0);
        EXPECT_GT(engine::Director::getInstance()->getTotalFrames(), before + 5);
        ASSERT_EQ(application.getVideoOverlay(), overlay) << "the video ended early";
        EXPECT_EQ(watched, 0);
        EXPECT_GT(overlay->getProgress(), 0.2f);
        EXPECT_LT(overlay->getProgress(), 0.95f);
        EXPECT_NEAR(overlay->getFillWidth(), VideoOverlay::kBarWidth * overlay->getProgress(), 0.5f);
        // Drawn above the title: the middle of the screen is the overlay's dark veil, the start
        // of the bar its fill.
        engine::Image image = drawOnce(shell);
        ASSERT_GT(image.getWidth(), 0);
        auto pixel = [&image](float x, float y) {
            const int px = static_cast<int>(x * image.getWidth() / 640);
            const int py = static_cast<int>(y * image.getHeight() / 1136);
            return &image.getPixels()[(static_cast<size_t>(py) * image.getWidth() + px) * 4];
        };
        const unsigned char* veil = pixel(320, 200);
        EXPECT_LT(veil[0] + veil[1] + veil[2], 120);
        const unsigned char* fill = pixel(110, 568);
        EXPECT_GT(fill[0], 150);
        EXPECT_GT(fill[0], fill[2]);

        SDL_AddTimer(900, pushQuit, nullptr);
        shell.run(0);
        EXPECT_EQ(watched, 1);
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(application.getVideoOverlay(), nullptr);
        tearDownWindowedGame();
    }
}

// The player's road through the window: the title logs in on the reference server, a click on it
// opens the main menu, the window is reshaped both ways, and a spell in the background (hidden,
// an hour passing on the clock, points earned on the offer wall meanwhile) ends with the frame
// loop running again, the points brought to the server and the countdown an hour shorter.
TEST(WindowEdition, AClickStartsAndComingBackBringsTheWallsPointsAndTheTimeAway) {
    if (ranUnderXvfb()) {
        return;
    }
    kestro_test::ServerProcess server(
        true,
        {"--set", std::string("KESTRO_SERVER_CONTENT_DB=") + KESTRO_BINARY_DIR + "/resources/tmp/main.db",
         "--set", "KESTRO_SERVER_LOGIN_BONUS=0"});
    ASSERT_TRUE(server.running());
    kestro_test::TempDirectory data;
    engine::FileUtils::getInstance()->setWritablePath(data.path());
    engine::KeyValueStore::getInstance()->reload();
    {
        engine::WindowShell shell;
        ASSERT_TRUE(shell.init("kestro", 360, 640));
        ASSERT_TRUE(DesktopPlatform::start());
        DesktopPlatform::setWritablePath(data.path());
        DesktopPlatform::setSetting("KESTRO_DESKTOP_BROWSER", "");
        auto* wall = static_cast<DesktopOfferWall*>(KROfferWallSdk::getInstance());
        wall->reset();
        GameApplication application;
        application.setServerHosts(server.url(""), "http://127.0.0.1:1");
        ASSERT_TRUE(application.applicationDidFinishLaunching());
        // The clock the ticket countdown reads: true time plus what the test lets pass.
        auto away = std::make_shared<long long>(0);
        UserDataManager::getInstance()->setTimeSource(
            [away] { return static_cast<long long>(std::time(nullptr)) + *away; });
        int hidden = 0;
        int shown = 0;
        shell.setLoopCallback([] { DesktopPlatform::drainMainThreadQueue(); });
        shell.setVisibilityCallbacks(
            [&] {
                ++hidden;
                application.applicationDidEnterBackground();
            },
            [&] {
                ++shown;
                application.applicationWillEnterForeground();
            });
        ASSERT_TRUE(runUntil(shell, [] {
            TitleUI* title = onStage<TitleUI>();
            return title != nullptr && title->getLoginState() == TitleUI::kLoggedIn;
        }));
        // A player who has registered a name: after a click beside the announcement, which
        // closes it, the click on the title leads to the main menu itself.
        TutorialManager::getInstance()->setFlags(1);
        shell.run(40);
        pushClick(shell, 180, 640 - 150 * 640 / 1136);
        shell.run(20);
        pushClick(shell, 180, 320);
        ASSERT_TRUE(runUntil(
            shell, [] { return onStage<MainMenuUI>() != nullptr; }, 5));

        // Taller than the design's aspect: bars above and below; wider: bars at the sides.
        SDL_Window* window = static_cast<SDL_Window*>(shell.getNativeWindow());
        SDL_SetWindowSize(window, 360, 900);
        shell.run(5);
        EXPECT_EQ(shell.getLetterbox().x, 0);
        EXPECT_EQ(shell.getLetterbox().width, 360);
        EXPECT_GT(shell.getLetterbox().y, 0);
        EXPECT_NEAR(shell.getLetterbox().height, 360 * 1136 / 640, 2);
        SDL_SetWindowSize(window, 900, 640);
        shell.run(5);
        EXPECT_GT(shell.getLetterbox().x, 0);
        EXPECT_EQ(shell.getLetterbox().height, 640);

        // The offer wall connected, nothing on it yet; the welcome ticket's countdown runs.
        application.connectTapjoy();
        ASSERT_TRUE(runUntil(shell, [wall] {
            return wall->isConnected() && KRTapjoyManager::getInstance()->getSyncStep() == 0;
        }));
        ASSERT_TRUE(popupMessages().empty());
        ASSERT_TRUE(runUntil(shell, [] { return UserDataManager::getInstance()->getRemainingTime() > 0; }));
        const int waitBefore = UserDataManager::getInstance()->getRemainingTime();
        EXPECT_GT(waitBefore, 8900);
        const int queriesBefore = wall->getBalanceQueryCount();

        // Away: the frame loop stops; an offer is completed and an hour goes by meanwhile.
        SDL_HideWindow(window);
        SDL_AddTimer(400, pushQuit, nullptr);
        const unsigned before = engine::Director::getInstance()->getTotalFrames();
        shell.run(0);
        EXPECT_EQ(engine::Director::getInstance()->getTotalFrames(), before);
        EXPECT_EQ(hidden, 1);
        EXPECT_EQ(wall->getBalanceQueryCount(), queriesBefore);
        wall->earn(30);
        *away = 3600;

        // Back: frames run, the sync claims the 30 points (the wall's ledger is spent down to 0)
        // and the countdown counts the hour.
        SDL_ShowWindow(window);
        ASSERT_TRUE(runUntil(shell, [] { return !popupMessages().empty(); }));
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(engine::Director::getInstance()->isAnimationRunning());
        EXPECT_GT(engine::Director::getInstance()->getTotalFrames(), before);
        EXPECT_EQ(popupMessages().back().rfind("30", 0), 0u) << popupMessages().back();  // "30 points earned"
        EXPECT_GT(wall->getBalanceQueryCount(), queriesBefore);
        EXPECT_TRUE(runUntil(shell, [wall] { return wall->getBalance() == 0; }));
        bool answered = false;
        ApiManager::getInstance()->requestUserStatusOnly([&answered](Json*) { answered = true; },
                                                         [&answered](Json*) { answered = true; });
        ASSERT_TRUE(runUntil(shell, [&answered] { return answered; }));
        EXPECT_EQ(UserDataManager::getInstance()->getUserStatusData()->getTapjoyPoint(), 30);
        shell.run(30);
        const int waitAfter = UserDataManager::getInstance()->getRemainingTime();
        EXPECT_LE(waitAfter, waitBefore - 3600);
        EXPECT_GT(waitAfter, waitBefore - 3600 - 30);
        engine::Label* countdown = countdownLabel(onStage<MainMenuUI>());
        ASSERT_NE(countdown, nullptr);
        EXPECT_EQ(countdown->getString(), UserDataManager::getInstance()->getRemainingTimeText());

        tearDownWindowedGame();
    }
    engine::KeyValueStore::getInstance()->reload();
}

}  // namespace
