// The scroll view, the control slider and the edit box, driven through the touch dispatcher and
// typed text on the headless shell.
#include <gtest/gtest.h>

#include "../RenderTestSupport.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/text/Label.h"
#include "engine/ui/ControlSlider.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/ScrollView.h"

using namespace engine;

namespace {

// One step of a sixtieth of a second, so frames(180) below stands for three seconds.
constexpr float kFrame = 1.0f / 60.0f;

class WidgetTest : public rendertest::SceneTest {
protected:
    // Feeds one finger to the dispatcher in scene coordinates. A phase other than "began" or
    // "moved" counts as ended, and the shared default id ties the calls of one gesture together.
    void touch(const char* phase, const Vec2& point, int id = 1) {
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        std::string which = phase;
        if (which == "began") {
            dispatcher->handleTouchesBegan({id}, {point});
        } else if (which == "moved") {
            dispatcher->handleTouchesMoved({id}, {point});
        } else {
            dispatcher->handleTouchesEnded({id}, {point});
        }
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            shell.stepFrame(kFrame);
        }
    }
};

// A 200 x 100 view at (100, 200) over a 200 x 400 container: offsets from (0, -300) to (0, 0).
ScrollView* makeView(Scene* scene) {
    ScrollView* view = ScrollView::create(Size(200, 100));
    view->setPosition(100, 200);
    view->getContainer()->setContentSize(Size(200, 400));
    // The red fill covers the whole container, so a drawn pixel tells whether the container shows
    // there.
    LayerColor* fill = LayerColor::create(Color4B(255, 0, 0, 255), 200, 400);
    view->getContainer()->addChild(fill);
    scene->addChild(view);
    return view;
}

TEST_F(WidgetTest, ScrollViewOffsetsWithAndWithoutAnimation) {
    ScrollView* view = makeView(scene);
    // The smallest offset is view size minus container size: 200 - 200 = 0 across and 100 - 400 =
    // -300 up.
    EXPECT_EQ(view->minContainerOffset(), Vec2(0, -300));
    EXPECT_EQ(view->maxContainerOffset(), Vec2(0, 0));
    view->setContentOffset(Vec2(0, -150));
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -150));
    view->setBounceable(false);
    view->setContentOffset(Vec2(0, -500));
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -300)) << "clamped without bouncing";

    // The move covers 300 points. It is still under way after 5 frames and has finished after 15,
    // a quarter of a second.
    view->setContentOffset(Vec2(0, 0), true);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -300)) << "an animated move starts with the next frame";
    frames(5);
    EXPECT_TRUE(view->isMoving());
    EXPECT_GT(view->getContentOffset().y, -300);
    EXPECT_LT(view->getContentOffset().y, 0);
    frames(10);
    EXPECT_FALSE(view->isMoving());
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));

    // A smaller container can only sit at the largest offset.
    view->getContainer()->setContentSize(Size(100, 50));
    // View minus container would be (100, 50) here, above the largest offset of (0, 0), so the
    // largest offset wins. Bouncing is still off from above, hence the clamp.
    view->setContentOffset(Vec2(-20, -20));
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
}

TEST_F(WidgetTest, ScrollViewFollowsDragsAndSpringsBack) {
    ScrollView* view = makeView(scene);
    view->setDirection(ScrollView::Direction::Vertical);
    // Starting at the smallest offset leaves 300 points of travel for an upward drag.
    view->setContentOffset(Vec2(0, -300));
    touch("began", Vec2(150, 250));
    EXPECT_TRUE(view->isDragging());
    touch("moved", Vec2(153, 254));  // below the drag threshold: a tap may still be meant
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -300));
    // The finger is now 50 above its start, so the offset is -300 + 50 = -250. The 4 points held
    // back by the threshold are made up, while the 10 points sideways are dropped.
    touch("moved", Vec2(160, 300));
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -250)) << "vertical only, catching up with the finger";
    touch("moved", Vec2(160, 340));
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -210));
    touch("ended", Vec2(160, 340));
    EXPECT_FALSE(view->isDragging());
    // Three seconds are enough for the glide to die down. Where it stops is not fixed, so only a
    // range is checked.
    frames(180);
    EXPECT_FALSE(view->isMoving());
    Vec2 rest = view->getContentOffset();
    EXPECT_GT(rest.y, -210) << "the container glides on after release";
    EXPECT_LE(rest.y, 0);

    // Dragged past the largest offset it follows at half speed, then springs back.
    view->setContentOffset(Vec2(0, -20));
    touch("began", Vec2(150, 250));
    // Up to the largest offset the container follows at full speed: -20 + 20 = 0.
    touch("moved", Vec2(150, 270));
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
    // The next 40 points lie past the end and count half, giving 20.
    touch("moved", Vec2(150, 310));
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 20));
    touch("ended", Vec2(150, 310));
    frames(180);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));

    // Touches that begin outside the view are not its own.
    touch("began", Vec2(50, 50));
    EXPECT_FALSE(view->isDragging());
    touch("moved", Vec2(50, 150));
    touch("ended", Vec2(50, 150));
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
}

TEST_F(WidgetTest, ScrollViewClipsToItsViewAndTakesTheWheel) {
    ScrollView* view = makeView(scene);
    // Image rows count from the top while nodes are placed with y up, hence the 1136 - y below.
    // The black background keeps red at zero where the container is not drawn.
    Image image = frame(Color4F(0, 0, 0, 1));
    // Rows from the top: the view spans y 200..300 from the bottom, so rows 836..935.
    rendertest::Pixel inside = rendertest::pixelAt(image, 200, 1136 - 250);
    rendertest::Pixel above = rendertest::pixelAt(image, 200, 1136 - 350);
    EXPECT_GT(inside.r, 200);
    EXPECT_LT(above.r, 20) << "the container reaches up to 600 but is clipped at 300";
    // The same point turns red once clipping is off, which shows that clipping and not the
    // container's extent kept it dark.
    view->setClippingToBounds(false);
    above = rendertest::pixelAt(frame(Color4F(0, 0, 0, 1)), 200, 1136 - 350);
    EXPECT_GT(above.r, 200);

    view->setContentOffset(Vec2(0, -100));
    // One notch moves the container 40 points, from -100 to -140.
    EXPECT_TRUE(ScrollView::dispatchWheel(Vec2(150, 250), 1.0f));
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -140));
    // Ten notches back would give -140 + 400 = 260. The wheel stops at 0 even though bouncing has
    // not been switched off in this test.
    EXPECT_TRUE(ScrollView::dispatchWheel(Vec2(150, 250), -10.0f));
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0)) << "the wheel stays inside the ends";
    // The result tells whether a view under the point took the wheel; here there is none.
    EXPECT_FALSE(ScrollView::dispatchWheel(Vec2(20, 20), 1.0f));
}

// Adds a slider on a 64-wide track and records each reported event with the value the slider holds
// at that moment, so tests can compare the exact sequence.
class SliderTest : public WidgetTest {
protected:
    void SetUp() override {
        // The base goes first because it provides the temporary folder and the scene used below.
        WidgetTest::SetUp();
        rendertest::writeQuadrantPicture(temp.file("bar.png"));
        slider =
            ControlSlider::create(Sprite::create(temp.file("bar.png")), Sprite::create(temp.file("bar.png")),
                                  Sprite::create(temp.file("bar.png")));
        ASSERT_NE(slider, nullptr);
        slider->setPosition(320, 568);  // 64 wide around the centre: x from 288 to 352
        scene->addChild(slider);
        // The null target is also the key for removal: the first test passes the same null target
        // and mask to unregister this callback.
        slider->addTargetWithActionForControlEvents(
            nullptr,
            [this](Ref* sender, int event) {
                EXPECT_EQ(sender, slider);
                events.push_back({event, slider->getValue()});
            },
            kAllControlEvents);
    }
    ControlSlider* slider = nullptr;
    std::vector<std::pair<int, float>> events;
};

TEST_F(SliderTest, ValuesStayInTheAllowedRangeAndReportOnlyChanges) {
    slider->setMinimumValue(0);
    slider->setMaximumValue(1);
    slider->setMinimumAllowedValue(0);
    slider->setMaximumAllowedValue(1);
    slider->setValue(0.5f);
    // The repeated value is not reported, and neither were the range setters above: the list holds
    // exactly one event.
    slider->setValue(0.5f);
    EXPECT_EQ(events, (std::vector<std::pair<int, float>>{{eventMask(ControlEvent::ValueChanged), 0.5f}}));
    // Half of the 64-wide track is 32, both for the thumb's position and for the visible width of
    // the progress picture.
    EXPECT_FLOAT_EQ(slider->getThumbSprite()->getPositionX(), 32);
    EXPECT_FLOAT_EQ(slider->getProgressSprite()->getTextureRect().size.width, 32);
    slider->setValue(2.0f);
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
    // Lowering the limit pulls the current 1.0 down to 0.8 and reports it. The 0.9 that follows is
    // clamped to the same 0.8 and stays silent, so the events are 0.5, 1.0 and 0.8.
    slider->setMaximumAllowedValue(0.8f);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.8f);
    slider->setValue(0.9f);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.8f);
    EXPECT_EQ(events.size(), 3u);

    // Removing the registration stops the reports.
    slider->removeTargetWithActionForControlEvents(nullptr, kAllControlEvents);
    slider->setValue(0.1f);
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(SliderTest, DraggingTheThumbMovesTheValue) {
    slider->setValue(0.5f);
    events.clear();
    // The left end of the track: the value jumps to the touched place at once, without a move.
    touch("began", Vec2(288, 568));
    EXPECT_FLOAT_EQ(slider->getValue(), 0.0f);
    EXPECT_TRUE(slider->isSelected());
    touch("moved", Vec2(288, 580));  // same x: no change, no event
    // (336 - 288) / 64 = 0.75; the height of the finger plays no part while dragging.
    touch("moved", Vec2(336, 570));
    EXPECT_FLOAT_EQ(slider->getValue(), 0.75f);
    // Beyond the right end at 352, the value stops at the maximum. Lifting the finger at the same
    // place adds no event.
    touch("moved", Vec2(500, 570));
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
    touch("ended", Vec2(500, 570));
    EXPECT_FALSE(slider->isSelected());
    EXPECT_EQ(events, (std::vector<std::pair<int, float>>{{eventMask(ControlEvent::ValueChanged), 0.0f},
                                                          {eventMask(ControlEvent::ValueChanged), 0.75f},
                                                          {eventMask(ControlEvent::ValueChanged), 1.0f}}));
    // Disabled, or touched off the track: nothing.
    touch("began", Vec2(320, 700));
    touch("ended", Vec2(320, 700));
    slider->setEnabled(false);
    // This point would mean 12 / 64 = 0.1875 on an enabled slider, so a value still at 1.0 shows
    // that the touch was ignored.
    touch("began", Vec2(300, 568));
    touch("ended", Vec2(300, 568));
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
}

// Writes all callbacks into one list, so their order relative to each other can be checked as well
// as their content.
class Recorder : public EditBoxDelegate {
public:
    void editBoxEditingDidBegin(EditBox*) override { calls.push_back("begin"); }
    void editBoxEditingDidEnd(EditBox*) override { calls.push_back("end"); }
    void editBoxTextChanged(EditBox*, const std::string& text) override {
        calls.push_back("changed " + text);
    }
    void editBoxReturn(EditBox*) override { calls.push_back("return"); }
    std::vector<std::string> calls;
};

TEST_F(WidgetTest, EditBoxTakesTypedTextUpToItsLength) {
    rendertest::writeFramePicture(temp.file("box.png"));
    EditBox* box = EditBox::create(Size(370, 80), Scale9Sprite::create(temp.file("box.png")));
    ASSERT_NE(box, nullptr);
    box->setPosition(320, 568);
    box->setFontSize(30);
    box->setFontColor(Color3B(0, 0, 0));
    // The limit counts characters, not bytes: three letters and two Japanese characters fill the
    // box although they take nine bytes.
    box->setMaxLength(5);
    box->setReturnType(EditBox::KeyboardReturnType::Done);
    box->setPlaceHolder("name");
    Recorder recorder;
    box->setDelegate(&recorder);
    scene->addChild(box);
    // While the text is empty the label shows the placeholder.
    EXPECT_EQ(box->getLabel()->getString(), "name");
    EXPECT_EQ(box->getBackground()->getContentSize(), Size(370, 80));

    // Typed text goes through static calls to whichever box has the focus; false means that no box
    // took it.
    EXPECT_FALSE(EditBox::insertText("a")) << "nothing is focused yet";
    EXPECT_FALSE(box->getCaret()->isVisible());
    touch("began", Vec2(320, 568));
    touch("ended", Vec2(320, 568));
    EXPECT_TRUE(box->isEditing());
    // Focused: the caret stands at the start of the empty box, then follows the text.
    EXPECT_TRUE(box->getCaret()->isVisible());
    const float emptyCaret = box->getCaret()->getPosition().x;
    EXPECT_LT(emptyCaret, 20.0f);
    EXPECT_TRUE(EditBox::insertText("ab"));
    EXPECT_GT(box->getCaret()->getPosition().x, emptyCaret + 10.0f);
    // Only three more characters fit, so "cdefg" is cut to "cde" and reported once with the full
    // new text.
    EXPECT_TRUE(EditBox::insertText("cdefg"));
    // The focused box still takes the input, so the call returns true although the text stays as
    // it is.
    EXPECT_TRUE(EditBox::insertText("h"));  // full: no change, no report
    EXPECT_EQ(box->getText(), "abcde");
    EXPECT_EQ(box->getLabel()->getString(), "abcde");
    EXPECT_TRUE(EditBox::deleteBackward());
    EXPECT_TRUE(EditBox::deleteBackward());
    EXPECT_TRUE(EditBox::insertText("\xE3\x81\x82\xE3\x81\x84"));  // two Japanese characters fit
    EXPECT_EQ(box->getText(), "abc\xE3\x81\x82\xE3\x81\x84");
    EXPECT_TRUE(EditBox::deleteBackward());  // removes a whole character
    EXPECT_EQ(box->getText(), "abc\xE3\x81\x82");
    // The "z" fills the fifth place and is reported, then the line break ends editing and the "q"
    // after it is dropped.
    EXPECT_TRUE(EditBox::insertText("z\nq"));  // a line break is the return key
    EXPECT_FALSE(box->isEditing());
    EXPECT_FALSE(box->getCaret()->isVisible());
    EXPECT_EQ(box->getText(), "abc\xE3\x81\x82z");
    box->setText("reset");  // set by code: no report
    // On return the order is the last text change, then "return", then "end".
    const std::vector<std::string> expected = {"begin",
                                               "changed ab",
                                               "changed abcde",
                                               "changed abcd",
                                               "changed abc",
                                               "changed abc\xE3\x81\x82\xE3\x81\x84",
                                               "changed abc\xE3\x81\x82",
                                               "changed abc\xE3\x81\x82z",
                                               "return",
                                               "end"};
    EXPECT_EQ(recorder.calls, expected);

    // A tap outside does not focus; leaving the stage ends editing.
    touch("began", Vec2(20, 20));
    touch("ended", Vec2(20, 20));
    EXPECT_EQ(EditBox::getFocused(), nullptr);
    box->beginEditing();
    // Removal must give up the focus by itself. The check asks the static getFocused, so it does
    // not depend on the box still existing.
    box->removeFromParent();
    EXPECT_EQ(EditBox::getFocused(), nullptr);
}

}  // namespace
