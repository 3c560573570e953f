/*
 * Steps a director by hand through fixed frame times and checks what actions do to their nodes. A
 * test gives a node some actions, calls stepFrame, then reads the node's properties, its count of
 * running actions or a journal of events. An action's first frame counts as time zero, so a 1 s
 * action stepped by 0.25 s ends on the fifth frame, not the fourth, and the frame counts in the
 * tests allow for that. The easing curves are plain functions and are tested without a director.
 */
#include <gtest/gtest.h>

#include <functional>

#include "EngineTestSupport.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/Easing.h"
#include "engine/actions/FadeTo.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/RemoveSelf.h"
#include "engine/actions/RotateTo.h"
#include "engine/actions/ScaleTo.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/Spawn.h"
#include "engine/actions/TintTo.h"
#include "engine/scene/Scheduler.h"

namespace {

using namespace engine;
using enginetest::JournalNode;

class ActionTest : public enginetest::DirectorTest {};

TEST_F(ActionTest, ActionsProgressFromTheirFirstStepAndEndOnTime) {
    struct Case {
        const char* title;
        std::function<Action*()> make;
        std::function<float(Node*)> read;
        // The value after each frame of 0.25 s; the action is over after the last one.
        std::vector<float> values;
    };
    auto x = [](Node* n) { return n->getPositionX(); };
    auto scale = [](Node* n) { return n->getScale(); };
    // Opacity holds whole numbers, rounded to nearest and not cut off: a fade from 255 to 0 reads
    // 191 at a quarter (191.25), 128 at half (127.5) and 64 at three quarters (63.75).
    auto opacity = [](Node* n) { return static_cast<float>(n->getOpacity()); };
    const Case cases[] = {
        {"move",
         [] {
             return MoveTo::create(1.0f, {100, 0});
         },
         x,
         {0, 25, 50, 75, 100}},
        {"scale", [] { return ScaleTo::create(0.5f, 2.0f); }, scale, {1, 1.5f, 2}},
        {"fade to", [] { return FadeTo::create(1.0f, 0); }, opacity, {255, 191, 128, 64, 0}},
        {"fade out", [] { return FadeOut::create(0.5f); }, opacity, {255, 128, 0}},
        {"delay", [] { return DelayTime::create(0.5f); }, x, {0, 0, 0}},
        {"rotate",
         [] { return RotateTo::create(0.5f, 350.0f); },
         [](Node* n) { return n->getRotation(); },
         {0, 175, 350}},
        {"tint, red channel",
         [] {
             return TintTo::create(0.5f, {0, 0, 0});
         },
         [](Node* n) { return static_cast<float>(n->getColor().r); },
         {255, 128, 0}},
        {"sequence",
         [] {
             // The delay ends at 0.5 s, on the third frame, and the move counts from there: at
             // 0.75 s it is half done, which gives 50.
             return Sequence::create({DelayTime::create(0.5f), MoveTo::create(0.5f, {100, 0})});
         },
         x,
         {0, 0, 0, 50, 100}},
        {"spawn, long part",
         [] {
             // A spawn lasts as long as its longest part, here 1 s. The short part reaches scale 2
             // at 0.5 s and must hold it to the end, as the next case checks.
             return Spawn::create({MoveTo::create(1.0f, {100, 0}), ScaleTo::create(0.5f, 2.0f)});
         },
         x,
         {0, 25, 50, 75, 100}},
        {"spawn, short part",
         [] {
             return Spawn::create({MoveTo::create(1.0f, {100, 0}), ScaleTo::create(0.5f, 2.0f)});
         },
         scale,
         {1, 1.5f, 2, 2, 2}},
        {"eased move ends in place",
         [] {
             // The curve may carry the node past 100 on the way, so the middle value is taken from
             // the curve itself; the last frame must still land on 100.
             return EaseBackOut::create(MoveTo::create(0.5f, {100, 0}));
         },
         x,
         {0, 100 * easing::backOut(0.5f), 100}},
    };
    for (const Case& c : cases) {
        // A new node for each case, so that none starts from values left by the one before.
        Node* node = Node::create();
        scene->addChild(node);
        node->runAction(c.make());
        for (size_t frame = 0; frame < c.values.size(); ++frame) {
            EXPECT_EQ(node->getNumberOfRunningActions(), 1u) << c.title << ", before frame " << frame;
            director->stepFrame(0.25f);
            EXPECT_NEAR(c.read(node), c.values[frame], 1e-3f) << c.title << ", after frame " << frame;
        }
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u) << c.title;
        node->removeFromParent();
    }
}

// Frames fall at 0, 0.25, 0.5, 0.75, 1 and 1.25 s. The call "a" is due at 0, "b" and "c" when the
// first delay ends at 0.5, and "d" when the second ends at 0.75 and the spawn begins in the same
// frame. The last frame comes after the end and must not repeat a call.
TEST_F(ActionTest, InstantActionsInASequenceHappenOnceAtTheirTime) {
    Node* node = Node::create();
    scene->addChild(node);
    std::vector<std::string> calls;
    auto call = [&calls](const char* name) {
        return CallFunc::create([&calls, name] { calls.push_back(name); });
    };
    node->runAction(
        Sequence::create({call("a"), DelayTime::create(0.5f), call("b"), call("c"), DelayTime::create(0.25f),
                          Spawn::create({call("d"), DelayTime::create(0.25f)})}));
    std::vector<std::vector<std::string>> afterFrame;
    for (int frame = 0; frame < 6; ++frame) {
        director->stepFrame(0.25f);
        afterFrame.push_back(calls);
    }
    using List = std::vector<std::string>;
    EXPECT_EQ(afterFrame[0], List{"a"});
    EXPECT_EQ(afterFrame[1], List{"a"});
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(afterFrame[2], (List{"a", "b", "c"}));
    EXPECT_EQ(afterFrame[3], (List{"a", "b", "c", "d"}));
    EXPECT_EQ(afterFrame[5], (List{"a", "b", "c", "d"}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// A node asked to go in one frame must still be there when that frame ends. However short the
// delay, the sequence's first step counts as time zero, so the call comes in the next frame, whose
// 1/60 s is more than the 0.001 s delay.
TEST_F(ActionTest, RemovalByDelayAndCallLeavesTheNodeForTheCurrentFrame) {
    JournalNode* node = JournalNode::create("n", &journal);
    scene->addChild(node);
    director->stepFrame(1.0f / 60);
    bool inTreeAfterRequestFrame = false;
    // Asked from an update, as a screen does from its handlers.
    director->getScheduler()->scheduleOnce(
        [&](float) {
            node->runAction(Sequence::create(
                {DelayTime::create(0.001f), CallFunc::create([node] { node->removeFromParent(); })}));
        },
        this, 0.0f, "request");
    director->stepFrame(1.0f / 60);
    inTreeAfterRequestFrame = node->getParent() == scene;
    EXPECT_TRUE(inTreeAfterRequestFrame);
    journal.clear();
    director->stepFrame(1.0f / 60);
    EXPECT_EQ(scene->getChildByName("n"), nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"n:exit", "n:deleted"}));
}

// The delay ends on the second frame, where RemoveSelf takes the node out. Neither the 10 s move
// still running nor the move later in the sequence may keep the node alive, so it is deleted
// within that frame and `node` must not be used afterwards.
TEST_F(ActionTest, RemoveSelfEndsTheNodeAndItsOtherActions) {
    JournalNode* node = JournalNode::create("n", &journal);
    scene->addChild(node);
    node->runAction(MoveTo::create(10.0f, {100, 100}));
    node->runAction(
        Sequence::create({DelayTime::create(0.25f), RemoveSelf::create(), MoveTo::create(1.0f, {5, 5})}));
    director->stepFrame(0.25f);
    journal.clear();
    director->stepFrame(0.25f);
    EXPECT_EQ(journal, (std::vector<std::string>{"n:exit", "n:deleted"}))
        << "removed with cleanup: the action manager lets go of the node at the end of the step";
    EXPECT_EQ(scene->getChildrenCount(), 1u);  // the camera
}

TEST_F(ActionTest, ActionsOfANodeOffStageWaitForItToEnter) {
    Node* node = Node::create();
    // Off the scene the action takes no time: 1 s of frames leaves x at 0. Once the node has
    // entered, three frames count 0, 0.25 and 0.5 s, which completes the move.
    node->runAction(MoveTo::create(0.5f, {100, 0}));
    stepFrames(4, 0.25f);
    EXPECT_EQ(node->getPositionX(), 0.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u) << "the action keeps the node alive while it waits";
    scene->addChild(node);
    stepFrames(3, 0.25f);
    EXPECT_EQ(node->getPositionX(), 100.0f);
}

TEST_F(ActionTest, ActionsAreFoundAndStoppedByTagOrItself) {
    Node* node = Node::create();
    scene->addChild(node);
    Action* move = node->runAction(MoveTo::create(1.0f, {100, 0}));
    Action* scale = ScaleTo::create(1.0f, 3.0f);
    scale->setTag(5);
    node->runAction(scale);
    EXPECT_EQ(node->getActionByTag(5), scale);
    EXPECT_EQ(node->getActionByTag(6), nullptr);
    director->stepFrame(0.25f);
    director->stepFrame(0.25f);
    // Two frames bring both actions to 0.25 s: x is 25 and the scale is 1 + 2 * 0.25 = 1.5.
    // Stopping neither undoes nor completes them, so these values stay and the third frame changes
    // nothing.
    node->stopActionByTag(5);
    node->stopAction(move);
    director->stepFrame(0.25f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(node->getPositionX(), 25.0f);
    EXPECT_FLOAT_EQ(node->getScale(), 1.5f);
}

TEST_F(ActionTest, ACallMayStopEveryActionOfItsTarget) {
    Node* node = Node::create();
    scene->addChild(node);
    // The call stops the very sequence that is being stepped, so the stepping has to cope with its
    // actions being taken away, and the move after the call must not start.
    node->runAction(Sequence::create(
        {CallFunc::create([node] { node->stopAllActions(); }), MoveTo::create(0.5f, {100, 0})}));
    Node* other = Node::create();
    scene->addChild(other);
    other->runAction(MoveTo::create(0.5f, {100, 0}));
    stepFrames(4, 0.25f);
    EXPECT_EQ(node->getPositionX(), 0.0f);
    EXPECT_EQ(other->getPositionX(), 100.0f) << "other targets step on";
}

TEST(Easing, CurvesStartAtZeroAndEndAtOne) {
    struct Case {
        const char* name;
        std::function<float(float)> curve;
        float low, high;  // bounds of the values in between
    };
    const Case cases[] = {
        {"ease in", [](float t) { return easing::easeIn(t, 2); }, 0, 1},
        {"ease out", [](float t) { return easing::easeOut(t, 2); }, 0, 1},
        {"ease in out", [](float t) { return easing::easeInOut(t, 3); }, 0, 1},
        {"elastic in", [](float t) { return easing::elasticIn(t, 0.3f); }, -0.4f, 1},
        {"elastic out", [](float t) { return easing::elasticOut(t, 0.4f); }, 0, 1.4f},
        {"elastic in out", [](float t) { return easing::elasticInOut(t, 0.45f); }, -0.2f, 1.2f},
        {"bounce in", easing::bounceIn, 0, 1},
        {"bounce out", easing::bounceOut, 0, 1},
        {"bounce in out", easing::bounceInOut, 0, 1},
        {"back in", easing::backIn, -0.11f, 1},
        {"back out", easing::backOut, 0, 1.11f},
        {"back in out", easing::backInOut, -0.11f, 1.11f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.curve(0.0f), 0.0f, 1e-6f) << c.name;
        EXPECT_NEAR(c.curve(1.0f), 1.0f, 1e-6f) << c.name;
        float lowest = 0, highest = 1;
        for (int i = 1; i < 100; ++i) {
            float value = c.curve(i / 100.0f);
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
        EXPECT_GE(lowest, c.low) << c.name;
        EXPECT_LE(highest, c.high) << c.name;
    }
    // The table sets outer limits only, which a curve without overshoot would also meet; these two
    // points prove that the overshoot is there.
    EXPECT_GT(easing::elasticOut(0.2f, 0.4f), 1.0f) << "the spring overshoots";
    EXPECT_GT(easing::backOut(0.7f), 1.0f);
}

TEST_F(ActionTest, DialogOpenAndCloseAnimationsLandOnTheirEndValues) {
    Node* dialog = Node::create();
    scene->addChild(dialog);
    dialog->setScale(1.45f);
    dialog->setOpacity(96);
    dialog->runAction(
        Spawn::create({EaseElasticOut::create(ScaleTo::create(0.45f, 1.0f), 0.4f), FadeIn::create(0.25f)}));
    float lowestScale = dialog->getScale();
    // 30 frames count 29/60 s, about 0.483 s, just past the 0.45 s spring. The end scale is then
    // compared exactly, so the last step has to land on it without a rounding error from the
    // curve.
    for (int frame = 0; frame < 30; ++frame) {
        director->stepFrame(1.0f / 60);
        lowestScale = std::min(lowestScale, dialog->getScale());
    }
    EXPECT_LT(lowestScale, 1.0f) << "the spring swings past the end scale";
    EXPECT_EQ(dialog->getScale(), 1.0f);
    EXPECT_EQ(dialog->getOpacity(), 255);
    EXPECT_EQ(dialog->getNumberOfRunningActions(), 0u);

    int closed = 0;
    dialog->runAction(Sequence::create(
        {Spawn::create({EaseBackOut::create(ScaleTo::create(0.1f, 0.8f)), FadeTo::create(0.1f, 0)}),
         CallFunc::create([&closed] { ++closed; })}));
    // Ten frames count 9/60 = 0.15 s, enough for the 0.1 s close and the call after it.
    stepFrames(10, 1.0f / 60);
    EXPECT_EQ(dialog->getScale(), 0.8f);
    EXPECT_EQ(dialog->getOpacity(), 0);
    EXPECT_EQ(closed, 1);
}

}  // namespace
