// The windowed shell's keys reach the keyboard listeners by name, once per press, and F11 puts
// the window in full screen and back; while an edit box has the focus the keys are its own; the
// wheel scrolls the view under the pointer and elsewhere comes as notches.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/platform/WindowShell.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/ScrollView.h"

using namespace engine;

namespace {

using Key = EventKeyboard::KeyCode;

void pushKey(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = sym;
    event.key.repeat = repeat;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

void pushWheel(int lines, int windowX, int windowY) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.mouseX = windowX;
    event.wheel.mouseY = windowY;
    event.wheel.y = lines;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&event);
}

// Opens a real window; without a display it runs itself again under a virtual X server.
TEST(WindowKeys, KeysReachTheListenersAndF11TogglesFullScreen) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string command = "xvfb-run -a -s '-screen 0 1024x768x24' '" + self +
                              "' --gtest_filter=WindowKeys.KeysReachTheListenersAndF11TogglesFullScreen";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        return;
    }
    {
        WindowShell shell;
        ASSERT_TRUE(shell.init("kestro keys test", 320, 568));
        Scene* scene = Scene::create();
        // A scroll view over the lower half of the design area only.
        ScrollView* view = ScrollView::create(Size(640, 568));
        view->getContainer()->setContentSize(Size(640, 3000));
        view->setContentOffset(Vec2(0, -1000));
        scene->addChild(view);
        EditBox* box = EditBox::create(Size(300, 60), Scale9Sprite::create());
        box->setPosition(320, 1000);
        scene->addChild(box);
        Director::getInstance()->runWithScene(scene);
        std::vector<std::string> heard;
        EventListenerKeyboard* listener = EventListenerKeyboard::create();
        listener->onKeyPressed = [&heard](Key key, Event*) {
            heard.push_back("+" + std::to_string(static_cast<int>(key)));
        };
        listener->onKeyReleased = [&heard](Key key, Event*) {
            heard.push_back("-" + std::to_string(static_cast<int>(key)));
        };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        shell.run(1);

        struct Case {
            SDL_Keycode sym;
            Key key;
        };
        const Case cases[] = {
            {SDLK_SPACE, Key::Space},   {SDLK_RETURN, Key::Enter},  {SDLK_KP_ENTER, Key::Enter},
            {SDLK_ESCAPE, Key::Escape}, {SDLK_LCTRL, Key::Ctrl},    {SDLK_RCTRL, Key::Ctrl},
            {SDLK_a, Key::A},           {SDLK_PAGEUP, Key::PageUp}, {SDLK_PAGEDOWN, Key::PageDown},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(SDL_GetKeyName(c.sym));
            heard.clear();
            // Held: the system's repeats are not presses of their own.
            pushKey(SDL_KEYDOWN, c.sym);
            pushKey(SDL_KEYDOWN, c.sym, 1);
            pushKey(SDL_KEYUP, c.sym);
            shell.run(1);
            const std::string code = std::to_string(static_cast<int>(c.key));
            EXPECT_EQ(heard, (std::vector<std::string>{"+" + code, "-" + code}));
        }

        // Keys the game does not use go nowhere.
        heard.clear();
        pushKey(SDL_KEYDOWN, SDLK_b);
        pushKey(SDL_KEYUP, SDLK_b);
        shell.run(1);
        EXPECT_TRUE(heard.empty());

        // Typing into a box: an "a" is a letter of the text, not a reader's shortcut.
        box->beginEditing();
        pushKey(SDL_KEYDOWN, SDLK_a);
        pushKey(SDL_KEYUP, SDLK_a);
        pushKey(SDL_KEYDOWN, SDLK_SPACE);
        pushKey(SDL_KEYUP, SDLK_SPACE);
        shell.run(1);
        EXPECT_TRUE(heard.empty());
        box->endEditing();

        // The wheel over the view scrolls it; above it, the notches go to the listeners.
        heard.clear();
        pushWheel(1, 160, 500);
        shell.run(1);
        EXPECT_EQ(view->getContentOffset(), Vec2(0, -1040));
        EXPECT_TRUE(heard.empty());
        pushWheel(1, 160, 40);
        pushWheel(-2, 160, 40);
        shell.run(1);
        EXPECT_EQ(view->getContentOffset(), Vec2(0, -1040));
        EXPECT_EQ(heard, (std::vector<std::string>{"+" + std::to_string(static_cast<int>(Key::WheelUp)),
                                                   "+" + std::to_string(static_cast<int>(Key::WheelDown))}));
        // F11 is the window's own: full screen and back, no listener hears it.
        heard.clear();
        pushKey(SDL_KEYDOWN, SDLK_F11);
        pushKey(SDL_KEYUP, SDLK_F11);
        shell.run(2);
        EXPECT_TRUE(shell.isFullScreen());
        EXPECT_NE(SDL_GetWindowFlags(static_cast<SDL_Window*>(shell.getNativeWindow())) &
                      SDL_WINDOW_FULLSCREEN_DESKTOP,
                  0u);
        pushKey(SDL_KEYDOWN, SDLK_F11);
        pushKey(SDL_KEYUP, SDLK_F11);
        shell.run(2);
        EXPECT_FALSE(shell.isFullScreen());
        EXPECT_TRUE(heard.empty());

        Director::destroyInstance();
        AutoreleasePool::getInstance()->drain();
    }
}

}  // namespace
