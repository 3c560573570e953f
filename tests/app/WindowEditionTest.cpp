// The game in a real window under a virtual X server: the title appears in the letterboxed
// design area, the window can be resized keeping the bars, and hiding the window sends the game
// to the background (frame loop stopped) until it is shown again; a rewarded video of the
// advertising sandbox plays under the window's overlay until the sandbox reports its end.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/GameApplication.h"
#include "app/TitleUI.h"
#include "app/VideoOverlay.h"
#include "data/MasterDataManager.h"
#include "data/MessageFormat.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/layout/NodeLoaderLibrary.h"
#include "engine/platform/WindowShell.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "framework/KRResourceManager.h"
#include "framework/KRSceneManager.h"
#include "platform/DesktopPlatform.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TempDirectory.h"

namespace {

Uint32 pushQuit(Uint32, void*) {
    SDL_Event quit;
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    return 0;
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

// Without a display the test runs itself again under xvfb-run; true when this run is the one
// under a display.
bool hasDisplay(const char* test) {
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0') {
        return true;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "xvfb-run -a -s '-screen 0 1280x1024x24' '" + self +
                                "' --gtest_filter=WindowEdition." + test + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return false;
}

void tearDownEdition() {
    kestro_test::destroyLaunchedManagers();
    engine::NodeLoaderLibrary::destroyInstance();
    kestro::KRResourceManager::destroy();
    kestro::KRSceneManager::destroy();
    engine::Director::destroyInstance();
    engine::GLProgramCache::destroyInstance();
    engine::AutoreleasePool::getInstance()->drain();
}

TEST(WindowEdition, TheTitleShowsLetterboxedResizesAndStopsWhileHidden) {
    if (!hasDisplay("TheTitleShowsLetterboxedResizesAndStopsWhileHidden")) {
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
        tearDownEdition();
    }
}

// The sandbox plays the video for its length (0.8 s here); meanwhile the frame loop runs and the
// overlay's bar fills and counts down, and the end arrives through the activity's native
// callback, which takes the overlay away and reports the video once.
TEST(WindowEdition, ARewardedVideoPlaysUnderTheOverlayUntilItsEnd) {
    if (!hasDisplay("ARewardedVideoPlaysUnderTheOverlayUntilItsEnd")) {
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
        tearDownEdition();
    }
}

}  // namespace
