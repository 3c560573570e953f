// Keys through the event dispatcher: the keyboard listeners hear them in priority order, a
// stopped key goes no further, a key that is down is not pressed again and one that is not down
// is not released; the touch listeners never hear keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/input/EventListenerTouchOneByOne.h"

namespace {

using engine::EventKeyboard;
using Key = EventKeyboard::KeyCode;

TEST(KeyDispatch, ListenersHearKeysInPriorityOrderOncePerPress) {
    engine::EventDispatcher dispatcher;
    std::vector<std::string> heard;
    bool stopAtFront = false;
    auto listen = [&](const std::string& name, int priority) {
        engine::EventListenerKeyboard* listener = engine::EventListenerKeyboard::create();
        listener->onKeyPressed = [&heard, &stopAtFront, name](Key key, engine::Event* event) {
            heard.push_back(name + "+" + std::to_string(static_cast<int>(key)));
            if (stopAtFront && name == "front") {
                event->stopPropagation();
            }
        };
        listener->onKeyReleased = [&heard, name](Key key, engine::Event*) {
            heard.push_back(name + "-" + std::to_string(static_cast<int>(key)));
        };
        dispatcher.addEventListenerWithFixedPriority(listener, priority);
        return listener;
    };
    listen("back", 5);
    engine::EventListenerKeyboard* front = listen("front", -5);
    engine::EventListenerTouchOneByOne* touches = engine::EventListenerTouchOneByOne::create();
    touches->onTouchBegan = [&heard](engine::Touch*, engine::Event*) {
        heard.push_back("touch");
        return true;
    };
    dispatcher.addEventListenerWithFixedPriority(touches, 1);

    const std::string space = std::to_string(static_cast<int>(Key::Space));
    const std::string wheel = std::to_string(static_cast<int>(Key::WheelUp));
    dispatcher.handleKeyPressed(Key::Space);
    dispatcher.handleKeyPressed(Key::Space);  // down already
    EXPECT_TRUE(dispatcher.isKeyDown(Key::Space));
    dispatcher.handleKeyReleased(Key::Space);
    dispatcher.handleKeyReleased(Key::Space);  // up already
    dispatcher.handleKeyReleased(Key::Ctrl);   // never pressed
    EXPECT_FALSE(dispatcher.isKeyDown(Key::Space));
    // Every wheel notch is a press of its own.
    dispatcher.handleKeyPressed(Key::WheelUp);
    dispatcher.handleKeyPressed(Key::WheelUp);
    EXPECT_FALSE(dispatcher.isKeyDown(Key::WheelUp));
    EXPECT_EQ(heard, (std::vector<std::string>{"front+" + space, "back+" + space, "front-" + space,
                                               "back-" + space, "front+" + wheel, "back+" + wheel,
                                               "front+" + wheel, "back+" + wheel}));

    // Stopped at the front; a disabled listener hears nothing; removed during a dispatch, not
    // called again.
    heard.clear();
    stopAtFront = true;
    dispatcher.handleKeyPressed(Key::A);
    EXPECT_EQ(heard.size(), 1u);
    stopAtFront = false;
    front->setEnabled(false);
    heard.clear();
    dispatcher.handleKeyReleased(Key::A);
    EXPECT_EQ(heard, (std::vector<std::string>{"back-" + std::to_string(static_cast<int>(Key::A))}));
    front->setEnabled(true);
    front->onKeyPressed = [&dispatcher](Key, engine::Event*) { dispatcher.removeAllEventListeners(); };
    heard.clear();
    dispatcher.handleKeyPressed(Key::Escape);
    EXPECT_TRUE(heard.empty());
    // A disabled dispatcher drops keys.
    dispatcher.setEnabled(false);
    listen("late", 1);
    dispatcher.handleKeyPressed(Key::Enter);
    EXPECT_TRUE(heard.empty());
    engine::AutoreleasePool::getInstance()->drain();
}

}  // namespace
