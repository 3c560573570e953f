#include "engine/platform/WindowShell.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/AutoreleasePool.h"
#include "engine/platform/Letterbox.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace {

using engine::Director;
using engine::Letterbox;
using engine::Size;
using engine::Vec2;

TEST(Letterbox, ShowsTheDesignWholeAndMapsWindowPointsBack) {
    const Size design(640, 1136);
    struct Case {
        int width, height;
        Letterbox expected;
    };
    const Case cases[] = {
        {640, 1136, {0, 0, 640, 1136}},
        {320, 700, {0, 66, 320, 568}},      // bars above and below
        {1000, 1136, {180, 0, 640, 1136}},  // bars left and right
    };
    for (const Case& c : cases) {
        Letterbox box = Letterbox::fit(design, c.width, c.height);
        EXPECT_EQ(box.x, c.expected.x);
        EXPECT_EQ(box.y, c.expected.y);
        EXPECT_EQ(box.width, c.expected.width);
        EXPECT_EQ(box.height, c.expected.height);
    }
    Letterbox box = Letterbox::fit(design, 320, 700);
    // The window's top-left corner of the design area is design (0, 1136); its centre the
    // design's centre; a point on the upper bar lies above the design area.
    EXPECT_TRUE(
        box.windowToDesign(Vec2(0, 66), design, 320, 700, 320, 700).fuzzyEquals(Vec2(0, 1136), 1e-3f));
    EXPECT_TRUE(
        box.windowToDesign(Vec2(160, 350), design, 320, 700, 320, 700).fuzzyEquals(Vec2(320, 568), 1e-3f));
    EXPECT_GT(box.windowToDesign(Vec2(10, 10), design, 320, 700, 320, 700).y, 1136.0f);
    // A high-density drawable of twice the window's units maps the same.
    Letterbox dense = Letterbox::fit(design, 640, 1400);
    EXPECT_TRUE(
        dense.windowToDesign(Vec2(160, 350), design, 320, 700, 640, 1400).fuzzyEquals(Vec2(320, 568), 1e-3f));
}

Uint32 pushQuit(Uint32, void*) {
    SDL_Event quit;
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    return 0;
}

// Opens a real window; without a display it runs itself again under a virtual X server.
TEST(WindowShell, OpensUnderXvfbShowsFramesStopsWhileHiddenAndQuits) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string command =
            "xvfb-run -a -s '-screen 0 1024x768x24' '" + self +
            "' --gtest_filter=WindowShell.OpensUnderXvfbShowsFramesStopsWhileHiddenAndQuits";
        int status = std::system(command.c_str());
        ASSERT_EQ(status, 0) << command;
        return;
    }
    {
        engine::WindowShell shell;
        ASSERT_TRUE(shell.init("kestro window test", 320, 700));
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create(engine::Color4B(255, 0, 0, 255)));
        Director::getInstance()->runWithScene(scene);
        int hidden = 0, shown = 0;
        shell.setVisibilityCallbacks([&] { ++hidden; }, [&] { ++shown; });

        shell.run(3);
        EXPECT_EQ(Director::getInstance()->getTotalFrames(), 3u);

        // One frame more, read back before it is presented: red design area, black bars.
        engine::Renderer* renderer = shell.getRenderer();
        EXPECT_EQ(shell.getLetterbox().height, 568);
        renderer->beginFrame(engine::Color4F::BLACK);
        Director::getInstance()->stepFrame(1.0f / 60.0f);
        engine::Image image = renderer->readPixels();
        renderer->endFrame();
        ASSERT_EQ(image.getWidth(), 320);
        ASSERT_EQ(image.getHeight(), 568);
        EXPECT_EQ(image.getPixels()[(284 * 320 + 160) * 4], 255);

        // Hidden: no frames until shown again.
        SDL_HideWindow(static_cast<SDL_Window*>(shell.getNativeWindow()));
        SDL_AddTimer(400, pushQuit, nullptr);
        unsigned before = Director::getInstance()->getTotalFrames();
        shell.run(0);
        EXPECT_EQ(Director::getInstance()->getTotalFrames(), before);
        EXPECT_FALSE(Director::getInstance()->isAnimationRunning());
        EXPECT_EQ(hidden, 1);
        SDL_ShowWindow(static_cast<SDL_Window*>(shell.getNativeWindow()));
        shell.run(2);
        EXPECT_TRUE(Director::getInstance()->isAnimationRunning());
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(Director::getInstance()->getTotalFrames(), before + 2);
        Director::destroyInstance();
        engine::AutoreleasePool::getInstance()->drain();
    }
}

}  // namespace
