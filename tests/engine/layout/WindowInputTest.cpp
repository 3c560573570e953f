// The windowed shell's wheel and keyboard reach the scroll view and the edit box.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/base/AutoreleasePool.h"
#include "engine/platform/WindowShell.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/ScrollView.h"

using namespace engine;

namespace {

// SDL copies the event into its queue, so passing the address of the local parameter is enough.
void push(SDL_Event event) {
    SDL_PushEvent(&event);
}

// Opens a real window; without a display it runs itself again under a virtual X server.
TEST(WindowInput, WheelScrollsAndKeyboardTypes) {
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as no display.
    if (display == nullptr || *display == '\0') {
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        // The filter limits the second process to this test. xvfb-run sets DISPLAY for it, so it
        // takes the windowed branch below instead of starting itself again.
        std::string command = "xvfb-run -a -s '-screen 0 1024x768x24' '" + self +
                              "' --gtest_filter=WindowInput.WheelScrollsAndKeyboardTypes";
        // The exit status carries the inner run's result: a failed check there makes it nonzero
        // and fails this test too.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        return;
    }
    {
        WindowShell shell;
        ASSERT_TRUE(shell.init("kestro input test", 320, 568));
        Scene* scene = Scene::create();
        ScrollView* view = ScrollView::create(Size(640, 1136));
        view->getContainer()->setContentSize(Size(640, 3000));
        view->setContentOffset(Vec2(0, -1000));
        scene->addChild(view);
        EditBox* box = EditBox::create(Size(300, 60), Scale9Sprite::create());
        box->setPosition(320, 100);
        scene->addChild(box);
        Director::getInstance()->runWithScene(scene);
        // Lets the director take up the scene before the box is given the focus.
        shell.run(1);
        box->beginEditing();

        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        std::strcpy(text.text.text, "abc");
        push(text);
        SDL_Event backspace{};
        backspace.type = SDL_KEYDOWN;
        backspace.key.keysym.sym = SDLK_BACKSPACE;
        push(backspace);
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.y = 2;
        push(wheel);
        // The queue keeps its order, so "abc" arrives before the backspace and leaves "ab". Two
        // wheel notches of 40 points move the view from -1000 to -1080.
        shell.run(2);
        EXPECT_EQ(box->getText(), "ab");
        EXPECT_EQ(view->getContentOffset(), Vec2(0, -1080));

        SDL_Event enter{};
        enter.type = SDL_KEYDOWN;
        enter.key.keysym.sym = SDLK_RETURN;
        push(enter);
        shell.run(1);
        EXPECT_FALSE(box->isEditing());
        // The director and the pooled objects go while the shell still exists; it is destroyed at
        // the end of this block.
        Director::destroyInstance();
        AutoreleasePool::getInstance()->drain();
    }
}

}  // namespace
