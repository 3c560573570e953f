// KRButton: taps through the dispatcher, the pressed look frame by frame, negative ids, "block",
// onTap's answer, custom properties and the grey look.
#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/Sprite.h"
#include "engine/ui/ScrollView.h"
#include "framework/KRButton.h"

namespace kestro_test {
namespace {

using kestro::KRButton;

// Drives a button with touches sent through the dispatcher and compares what its listener
// recorded, in order, with the expected strings. A test places the button, sends touch phases,
// advances frames with step() where the look matters, then reads the scale, the pressed state or
// the recorded events. The fixture owns the recording listener and the counters of a listener
// further down, and these keep growing until a test clears them. The listener's answer to a tap
// can be set beforehand, because that answer changes which callbacks follow.
class RecordingButtonListener : public KRButton::Listener {
public:
    // The answer steers what comes next: after true the list stops at "tap 1", after false the
    // button also calls onTapEnd and "end" is added.
    bool onTap(KRButton* button, engine::Touch*) override {
        events.push_back("tap " + std::to_string(button->getButtonId()));
        return tapResult;
    }
    void onTapBegin(KRButton*, engine::Touch*) override { events.push_back("begin"); }
    void onTapEnd(KRButton*, engine::Touch*) override { events.push_back("end"); }

    bool tapResult = true;
    std::vector<std::string> events;
};

class KRButtonTest : public GraphicsTest {
protected:
    // With the anchor in the middle, the 100x60 button at (200, 300) covers x 150 to 250 and y 270
    // to 330, which the touch points in the tests rely on. The block property is sent only when it
    // differs from 1, so the default call exercises the button's own initial setting.
    KRButton* addButton(int id, int block = 1) {
        KRButton* button = KRButton::create();
        button->setButtonId(id);
        button->setContentSize(engine::Size(100, 60));
        button->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        button->setPosition(200, 300);
        if (block != 1) {
            EXPECT_TRUE(
                button->onRegisterCustomProperty(button, "block", engine::LayoutValue::fromInt(block)));
        }
        button->setListener(&listener);
        manager->addChild(button);
        return button;
    }
    // A one-by-one listener below every scene-graph listener that records the began phases it sees.
    void addListenerBelow() {
        auto* below = engine::EventListenerTouchOneByOne::create();
        // Claims the touch, so that the ended phase of the same touch comes here too and can be
        // counted.
        below->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            ++belowBegan;
            return true;
        };
        below->onTouchEnded = [this](engine::Touch*, engine::Event*) { ++belowEnded; };
        dispatcher()->addEventListenerWithFixedPriority(below, 1);
    }

    RecordingButtonListener listener;
    int belowBegan = 0;
    int belowEnded = 0;
};

TEST_F(KRButtonTest, CustomPropertiesOfTheButtonItself) {
    KRButton* button = KRButton::create();
    KRButton* other = KRButton::create();
    using engine::LayoutValue;
    EXPECT_TRUE(button->onRegisterCustomProperty(button, "id", LayoutValue::fromInt(7)));
    EXPECT_TRUE(button->onRegisterCustomProperty(button, "block", LayoutValue::fromBool(false)));
    EXPECT_TRUE(button->onRegisterCustomProperty(button, "sku", LayoutValue::fromString("ruby_pack_1")));
    // A plain KRNode accepts this property for itself, but the button answers false.
    EXPECT_FALSE(
        button->onRegisterCustomProperty(button, "isOutSideTouchClose", LayoutValue::fromBool(true)));
    // A target other than the button itself is refused and the value lands nowhere: this button
    // keeps 7 and the other one keeps 0.
    EXPECT_FALSE(button->onRegisterCustomProperty(other, "id", LayoutValue::fromInt(9)));
    EXPECT_EQ(button->getButtonId(), 7);
    EXPECT_FALSE(button->isBlock());
    EXPECT_EQ(button->getSku(), "ruby_pack_1");
    EXPECT_EQ(other->getButtonId(), 0);
}

TEST_F(KRButtonTest, QuickTapJumpsToFullSizeAndEasesBack) {
    // The base scale is the one the button has when it enters the stage.
    for (const float base : {1.0f, 2.0f}) {
        SCOPED_TRACE(base);
        KRButton* button = KRButton::create();
        button->setButtonId(1);
        button->setContentSize(engine::Size(100, 60));
        button->setScale(base);
        button->setListener(&listener);
        manager->addChild(button);
        touchBegan(button->convertToWorldSpace(engine::Vec2(50, 30)));
        step(2);  // rest -> growing, then one frame of growth
        // The full size is 1.15 times the base: 1.15 with a range of 0.15 for base 1, 2.3 with a
        // range of 0.3 for base 2.
        const float t = base * 1.15f;
        const float range = t - base;
        // The growth eases out. After one of seven frames 6/7 of the time is left, and the square
        // of that, 36/49, is the part of the range still missing: 1.15 - 0.1102 = 1.0398 for base
        // 1.
        EXPECT_NEAR(button->getScale(), t - (6.0f / 7) * (6.0f / 7) * range, 1e-4);
        // The scale has changed since the press, so the world position of the button's centre is
        // worked out again.
        touchEnded(button->convertToWorldSpace(engine::Vec2(50, 30)));
        std::vector<float> scales;
        for (int i = 0; i < 11; ++i) {
            step();
            scales.push_back(button->getScale());
        }
        // Growing -> held, held -> shrinking, then the shrink from the full size over 7 frames.
        EXPECT_FLOAT_EQ(scales[0], scales[1]);
        EXPECT_NEAR(scales[2], t, 1e-4);
        // Index 2 is the full size, so index 3 is the first frame of shrinking: progress 1/7
        // leaves 36/49 of the range, 1.1102 for base 1. Index 8 has progress 6/7 and 1/49 left,
        // about 1.0031.
        for (int i = 3; i <= 8; ++i) {
            const float progress = (i - 2) / 7.0f;
            EXPECT_NEAR(scales[i], base + (1 - progress) * (1 - progress) * range, 1e-4) << i;
        }
        EXPECT_NEAR(scales[10], base, 1e-4);
        // Clears the stage for the next base. The listener is not cleared, which is why the final
        // list holds two pairs of begin and tap.
        button->removeFromParent();
    }
    EXPECT_EQ(listener.events, (std::vector<std::string>{"begin", "tap 1", "begin", "tap 1"}));
}

TEST_F(KRButtonTest, HeldPressGrowsOverSevenFramesAndShrinksAfterRelease) {
    KRButton* button = addButton(3);
    touchBegan({200, 300});
    std::vector<float> scales;
    for (int i = 0; i < 10; ++i) {
        step();
        scales.push_back(button->getScale());
    }
    EXPECT_FLOAT_EQ(scales[0], 1.0f);  // rest -> growing
    // Index 1 is 1/7 of the way and gives 1.0398, index 6 is 6/7 of the way and gives 1.1469. The
    // remaining frames reach 1.15 and stay there while the finger is down.
    for (int i = 1; i <= 6; ++i) {
        const float progress = i / 7.0f;
        EXPECT_NEAR(scales[i], 1.15f - (1 - progress) * (1 - progress) * 0.15f, 1e-4) << i;
    }
    EXPECT_NEAR(scales[9], 1.15f, 1e-5);
    EXPECT_TRUE(button->isPressed());
    // Sliding off the button releases the look; sliding back presses again.
    touchMoved({600, 1000});
    EXPECT_FALSE(button->isPressed());
    // Inside the button again: the pressed state returns, but the listener gets no second "begin",
    // as the final list shows.
    touchMoved({210, 310});
    EXPECT_TRUE(button->isPressed());
    touchEnded({210, 310});
    // No frame ran during the moves, so the whole shrink still lies ahead. Twelve frames leave
    // room for the state changes and the seven frames of easing.
    step(12);
    EXPECT_NEAR(button->getScale(), 1.0f, 1e-4);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"begin", "tap 3"}));
}

TEST_F(KRButtonTest, NegativeIdNeverChangesScaleButStillTaps) {
    KRButton* button = addButton(-1);
    touchBegan({200, 300});
    // A negative id suppresses the pressed state from the start, not just the drawing of it, while
    // the listener still gets both of its calls.
    EXPECT_FALSE(button->isPressed());
    step(10);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    touchEnded({200, 300});
    step(10);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"begin", "tap -1"}));
}

TEST_F(KRButtonTest, TouchThatEndsOutsideOnlyBegins) {
    addButton(1);
    touchBegan({200, 300});
    touchMoved({500, 900});
    touchEnded({500, 900});
    step();
    // onTapEnd is not a general release callback: a touch let go outside brings neither a tap nor
    // an "end".
    EXPECT_EQ(listener.events, (std::vector<std::string>{"begin"}));
}

TEST_F(KRButtonTest, BlockAndTapAnswerDecideWhatListenersBelowSee) {
    struct Case {
        const char* what;
        int block;
        bool tapResult;
        int belowBegan;
        int belowEnded;
        std::vector<std::string> events;
    };
    // The two settings act independently. The block value decides the counts below, and the tap
    // answer decides whether "end" is recorded, so an unhandled tap on a blocking button still
    // leaves both counts at 0.
    const Case cases[] = {
        {"blocking, tap handled", 1, true, 0, 0, {"begin", "tap 1"}},
        {"blocking, tap not handled", 1, false, 0, 0, {"begin", "tap 1", "end"}},
        {"block 0: a scroll view below sees the same touch", 0, true, 1, 1, {"begin", "tap 1"}},
        {"block 0, tap not handled", 0, false, 1, 1, {"begin", "tap 1", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRButton* button = addButton(1, c.block);
        addListenerBelow();
        listener.events.clear();
        listener.tapResult = c.tapResult;
        belowBegan = belowEnded = 0;
        tap({200, 300});
        EXPECT_EQ(listener.events, c.events);
        EXPECT_EQ(belowBegan, c.belowBegan);
        EXPECT_EQ(belowEnded, c.belowEnded);
        button->removeFromParent();
        // The listener below was added for this round alone. Left registered, it would go on
        // adding to the shared counters in later rounds and spoil the expected 1.
        dispatcher()->removeAllEventListeners();
    }
}

TEST_F(KRButtonTest, InactiveOrHiddenButtonsTakeNoNewTouch) {
    KRButton* button = addButton(1);
    button->setActive(false, false);
    EXPECT_FALSE(button->isActive());
    tap({200, 300});
    button->setActive(true, false);
    engine::Node* parent = engine::Node::create();
    manager->addChild(parent);
    // The parent may hold the last reference, so the button is retained while it moves from the
    // manager to its new parent. The new parent stands at the origin, so (200, 300) still hits the
    // button.
    button->retain();
    button->removeFromParent();
    parent->addChild(button);
    button->release();
    parent->setVisible(false);
    // The button's own visible flag was not touched; the hidden parent alone makes it unreachable.
    EXPECT_FALSE(button->isRecursiveVisible());
    tap({200, 300});
    // Covers both taps so far, the one on the inactive button and the one under the hidden parent.
    EXPECT_TRUE(listener.events.empty());
    parent->setVisible(true);
    tap({200, 300});
    EXPECT_EQ(listener.events, (std::vector<std::string>{"begin", "tap 1"}));
}

TEST_F(KRButtonTest, GreyLookReachesEverySpriteBelowTheButton) {
    KRButton* button = addButton(1);
    engine::Sprite* face = engine::Sprite::create();
    engine::Node* group = engine::Node::create();
    engine::Sprite* icon = engine::Sprite::create();
    button->addChild(face);
    button->addChild(group);
    group->addChild(icon);
    engine::GLProgramCache* cache = engine::GLProgramCache::getInstance();
    engine::GLProgram* grey = cache->getGLProgram("GRAY_SHADER");
    engine::GLProgram* standard =
        cache->getGLProgram(engine::GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MVP);
    ASSERT_NE(grey, nullptr);

    // The second argument asks for the grey look. It has to pass through the plain node in between
    // to reach the icon.
    button->setActive(false, true);
    EXPECT_EQ(face->getGLProgram(), grey);
    EXPECT_EQ(icon->getGLProgram(), grey);
    tap({200, 300});
    EXPECT_TRUE(listener.events.empty());
    // Still inactive, but without the grey look: the sprites go back to the standard program while
    // the button stays closed to touches.
    button->setActive(false, false);
    EXPECT_EQ(icon->getGLProgram(), standard);
    EXPECT_FALSE(button->isActive());
    // The grey flag has no effect on an active button, so grey needs both inactive and the flag.
    button->setActive(true, true);
    EXPECT_EQ(face->getGLProgram(), standard);
    tap({200, 300});
    EXPECT_EQ(listener.events, (std::vector<std::string>{"begin", "tap 1"}));
}

TEST_F(KRButtonTest, ScrollViewUnderAButtonWithoutBlockSeesTheDrag) {
    for (const int block : {0, 1}) {
        SCOPED_TRACE(block);
        engine::Node* container = engine::Node::create();
        container->setContentSize(engine::Size(640, 1200));
        engine::ScrollView* view = engine::ScrollView::create(engine::Size(640, 400), container);
        view->setDirection(engine::ScrollView::Direction::Vertical);
        manager->addChild(view);
        // The container is 800 taller than the view, so the lowest offset is -800 and the button
        // at 1000 appears at 200.
        view->setContentOffset(view->minContainerOffset());
        KRButton* button = KRButton::create();
        button->setButtonId(1);
        button->setContentSize(engine::Size(200, 100));
        button->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        button->setPosition(320, 1000);  // at (320, 200) on screen
        button->onRegisterCustomProperty(button, "block", engine::LayoutValue::fromInt(block));
        button->setListener(&listener);
        container->addChild(button);
        const float before = view->getContentOffset().y;
        touchBegan({320, 200});
        step();
        touchMoved({320, 260});
        step();
        touchMoved({320, 300});
        step();
        if (block == 0) {
            // The finger travels 100 upwards in two moves, and more than 50 of that must arrive as
            // scrolling. A blocking button must leave the offset exactly where it was.
            EXPECT_GT(view->getContentOffset().y, before + 50);
        } else {
            EXPECT_FLOAT_EQ(view->getContentOffset().y, before);
        }
        touchEnded({320, 300});
        step();
        view->removeFromParent();
        EXPECT_EQ(listener.events.front(), "begin");
        listener.events.clear();
    }
}

}  // namespace
}  // namespace kestro_test
