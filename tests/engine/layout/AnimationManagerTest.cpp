/*
 * Checks how an animation manager plays a layout's timelines, from a document built in memory to
 * node values on given frames. A test fills a LayoutDocument, load() encodes it and reads the
 * bytes back into nodes, and the manager is then taken from the root's user object. Stepping
 * frames moves the running timeline on, and the results are compared with values worked out by
 * hand. Fired callbacks write through a file-wide pointer that the fixture sets before a test and
 * clears after it, so they may fire only in between.
 */
#include "engine/layout/AnimationManager.h"

#include <gtest/gtest.h>

#include "../EngineTestSupport.h"
#include "LayoutTestSupport.h"
#include "engine/base/Log.h"
#include "engine/layout/AnimationManagerDelegate.h"
#include "engine/layout/CcbiEncoder.h"
#include "engine/layout/LayoutReader.h"
#include "engine/layout/NodeLoader.h"
#include "engine/layout/NodeLoaderLibrary.h"
#include "engine/layout/SelectorResolver.h"
#include "engine/scene/Scene.h"

using namespace engine;
using layout_test::keyframe;
using layout_test::node;
using layout_test::positionProperty;
using layout_test::property;

namespace {

// Sixty steps make one second, so the keyframe times used here fall on whole frames: 0.5 s is
// frame 30, 1.5 s is frame 90.
constexpr float kFrame = 1.0f / 60.0f;

// Receives the names of fired callbacks. create() takes no arguments, so a node made by a loader
// cannot be handed the fixture's vector.
std::vector<std::string>* g_calls = nullptr;

// A document root that resolves callback keyframes into handlers recording their names.
class CallbackRoot : public Node, public SelectorResolver {
public:
    static CallbackRoot* create() {
        return autoreleased(new (std::nothrow) CallbackRoot(), &CallbackRoot::init);
    }
    CallFuncHandler onResolveCallFuncSelector(Ref* target, const std::string& selector) override {
        // An empty handler means "not resolved". The name "missing" gets one on purpose, to give
        // the tests a callback that nothing answers.
        if (target != this || selector == "missing") {
            return {};
        }
        // The name is captured by copy, since the handler runs long after the reference passed in
        // has gone. g_calls is read when the handler runs and must not be null then.
        return [selector](Node*) { g_calls->push_back(selector); };
    }

protected:
    CallbackRoot() = default;
};

// Records completions; can be told to do something from inside one.
class Delegate : public AnimationManagerDelegate {
public:
    // The name is recorded and the manager asked before the hook runs, because the hook may remove
    // the document and the manager with it. Nothing here touches the manager afterwards.
    void completedAnimationSequenceNamed(const std::string& name) override {
        completed.push_back(name);
        if (manager) {
            runningWhenTold = manager->getRunningSequenceName();
        }
        if (onCompleted) {
            onCompleted(name);
        }
    }
    std::vector<std::string> completed;
    AnimationManager* manager = nullptr;
    std::string runningWhenTold;
    std::function<void(const std::string&)> onCompleted;
};

// Timeline 0 "Walk" (2 s): position (0,0) -> (100,50) at 1 s -> (100,150) at 2 s; opacity 255 ->
// 0 at 1 s -> 128 at 2 s; visible false, true at 0.5 s, false at 1.5 s. Callbacks at 0.5 s,
// 1 s and 1.5 s (one that nothing resolves), a sound at 1 s. Timeline 1 "Rest" (1 s) animates only the root's
// rotation; "Chain" (0.5 s) chains to "Rest".
LayoutDocument walkingDocument() {
    LayoutDocument document;
    // A chained id of -1 means that nothing follows; "Chain" names id 1, which is "Rest".
    document.timelines = {{2.0f,
                           "Walk",
                           0,
                           -1,
                           {{0.5f, "half", TargetType::DocumentRoot},
                            {1.0f, "one", TargetType::DocumentRoot},
                            {1.5f, "missing", TargetType::DocumentRoot}},
                           {{1.0f, "se/step.wav", 1.5f, -0.5f, 0.8f}}},
                          {1.0f, "Rest", 1, -1, {}, {}},
                          {0.5f, "Chain", 2, 1, {}, {}}};
    // The layout values differ from the first keyframes of "Walk", (10, 10) against (0, 0) and 200
    // against 255, so a test can tell which of the two is in force.
    NodeRecord walker =
        node("CCNode", {positionProperty(10, 10), property("opacity", PropertyType::Byte, {}, {200}),
                        property("visible", PropertyType::Check, {}, {1})});
    walker.timelines = {
        {0,
         {{"position",
           PropertyType::Position,
           {keyframe(0, PropertyType::Position, {0, 0}), keyframe(1, PropertyType::Position, {100, 50}),
            keyframe(2, PropertyType::Position, {100, 150})}},
          {"opacity",
           PropertyType::Byte,
           {keyframe(0, PropertyType::Byte, {}, {255}), keyframe(1, PropertyType::Byte, {}, {0}),
            keyframe(2, PropertyType::Byte, {}, {128})}},
          {"visible",
           PropertyType::Check,
           {keyframe(0, PropertyType::Check, {}, {0}, Easing::Instant),
            keyframe(0.5f, PropertyType::Check, {}, {1}, Easing::Instant),
            keyframe(1.5f, PropertyType::Check, {}, {0}, Easing::Instant)}}}}};
    document.root = node("CallbackRoot", {property("rotation", PropertyType::Degrees, {0})}, {walker});
    document.root.timelines = {
        {1,
         {{"rotation",
           PropertyType::Degrees,
           {keyframe(0, PropertyType::Degrees, {0}), keyframe(1, PropertyType::Degrees, {90})}}}}};
    return document;
}

class AnimationManagerTest : public enginetest::DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        g_calls = &calls;
        library.registerDefaultNodeLoaders();
        // The class must be registered before load() meets its name in a document.
        library.registerNodeLoader("CallbackRoot", GenericNodeLoader<CallbackRoot>::create());
    }
    void TearDown() override {
        // From here on no callback keyframe may fire, as the handlers do not test the pointer for
        // null.
        g_calls = nullptr;
        DirectorTest::TearDown();
    }

    // Reads `document` and puts its root on stage.
    Node* load(const LayoutDocument& document, bool onStage = true) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(CcbiEncoder::encode(document, &bytes, &error)) << error;
        LayoutReader reader(&library);
        // Capturing starts before the read, because unresolved callbacks are logged while the
        // layout is read. Each load replaces the text of the one before.
        engine::LogCapture logged;
        Node* root =
            reader.readNodeGraphFromData(bytes.data(), bytes.size(), nullptr, Size(640, 1136), "walk.ccbi");
        loadMessages = logged.text();
        EXPECT_NE(root, nullptr);
        // With onStage false the root gets no parent, so a caller that steps frames has to retain
        // it first.
        if (root && onStage) {
            scene->addChild(root);
        }
        return root;
    }

    // Gives null when the user object is absent or of another type.
    static AnimationManager* managerOf(Node* root) {
        return dynamic_cast<AnimationManager*>(root->getUserObject());
    }

    NodeLoaderLibrary library;
    std::vector<std::string> calls;
    std::string loadMessages;
};

TEST_F(AnimationManagerTest, KeyframeValuesAreReachedAtKeyframeTimes) {
    Node* root = load(walkingDocument());
    ASSERT_NE(root, nullptr);
    Node* walker = root->getChildren()[0];
    AnimationManager* manager = managerOf(root);
    ASSERT_NE(manager, nullptr);
    Delegate delegate;
    manager->setDelegate(&delegate);
    std::vector<SoundKeyframe> sounds;
    manager->setSoundHandler([&](const SoundKeyframe& sound) { sounds.push_back(sound); });
    // Until a timeline runs the layout's own values hold.
    EXPECT_EQ(walker->getPosition(), Vec2(10, 10));
    EXPECT_EQ(walker->getOpacity(), 200);

    manager->runAnimationsForSequenceNamed("Walk");
    // Starting a timeline applies its first keyframes at once, before a frame is stepped.
    EXPECT_EQ(walker->getPosition(), Vec2(0, 0));
    EXPECT_EQ(walker->getOpacity(), 255);
    EXPECT_FALSE(walker->isVisible());

    struct Check {
        int frame;
        Vec2 position;
        int opacity;
        bool visible;
        std::vector<std::string> calls;
    };
    // At frame 119 the time is 1.9833 s, so y is 50 + 100 x 0.9833 = 148.33 and opacity 128 x
    // 0.9833, about 126. The third callback is due by frame 90 but resolves to nothing, so the
    // list stays at two names.
    const Check checks[] = {
        {15, {25, 12.5f}, 191, false, {}},
        {30, {50, 25}, 127, true, {"half"}},
        {60, {100, 50}, 0, true, {"half", "one"}},
        {90, {100, 100}, 64, false, {"half", "one"}},
        {119, {100, 148.333f}, 126, false, {"half", "one"}},
    };
    int frame = 0;
    for (const Check& check : checks) {
        // The table counts frames from the start of "Walk", so only the difference from the row
        // before is stepped: 15, 15, 30, 30 and 29.
        stepFrames(check.frame - frame, kFrame);
        frame = check.frame;
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_NEAR(walker->getPositionX(), check.position.x, 0.01f);
        EXPECT_NEAR(walker->getPositionY(), check.position.y, 0.01f);
        EXPECT_NEAR(walker->getOpacity(), check.opacity, 1);
        EXPECT_EQ(walker->isVisible(), check.visible);
        EXPECT_EQ(calls, check.calls);
        EXPECT_TRUE(delegate.completed.empty());
    }
    EXPECT_EQ(sounds, (std::vector<SoundKeyframe>{{1.0f, "se/step.wav", 1.5f, -0.5f, 0.8f}}));
    // Frame 120 is the end at 2 s: the last keyframes hold exactly, and the completion is reported
    // in the same frame.
    stepFrames(1, kFrame);
    EXPECT_EQ(walker->getPosition(), Vec2(100, 150));
    EXPECT_EQ(walker->getOpacity(), 128);
    EXPECT_EQ(delegate.completed, std::vector<std::string>{"Walk"});
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "Walk");
    EXPECT_EQ(manager->getRunningSequenceName(), "");
    // The unresolved callback was reported once, when the layout was read.
    EXPECT_NE(loadMessages.find("callback \"missing\" of the document root is not resolved"),
              std::string::npos);
    stepFrames(120, kFrame);
    EXPECT_EQ(delegate.completed.size(), 1u);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(AnimationManagerTest, OtherTimelinesResetAnimatedPropertiesToTheirLayoutValues) {
    Node* root = load(walkingDocument());
    Node* walker = root->getChildren()[0];
    AnimationManager* manager = managerOf(root);
    manager->runAnimationsForSequenceNamed("Walk");
    // At 0.75 s the walker stands at (75, 37.5) with an opacity near 64, so the layout's position
    // and opacity checked next must come from a reset.
    stepFrames(45, kFrame);
    manager->runAnimationsForSequenceNamed("Rest");
    EXPECT_EQ(walker->getPosition(), Vec2(10, 10));
    EXPECT_EQ(walker->getOpacity(), 200);
    EXPECT_TRUE(walker->isVisible());
    stepFrames(30, kFrame);
    EXPECT_NEAR(root->getRotation(), 45, 0.01f);

    // With a tween the first keyframe is reached over the tween, then the timeline starts.
    manager->runAnimationsForSequenceNamedTweenDuration("Walk", 0.5f);
    EXPECT_EQ(walker->getPosition(), Vec2(10, 10));
    // Half of the tween: x has gone from 10 halfway to the first keyframe's 0, and the root's
    // rotation from 45 halfway to 0.
    stepFrames(15, kFrame);
    EXPECT_NEAR(walker->getPositionX(), 5, 0.01f);
    EXPECT_NEAR(root->getRotation(), 22.5f, 0.01f) << "the root's rotation tweens back to its layout value";
    stepFrames(15, kFrame);
    EXPECT_NEAR(walker->getPositionX(), 0, 0.01f);
    // The timeline's own time starts when the tween ends, so 60 frames later "Walk" is at 1 s, its
    // second position keyframe.
    stepFrames(60, kFrame);
    EXPECT_NEAR(walker->getPositionX(), 100, 0.01f);
    EXPECT_NEAR(walker->getPositionY(), 50, 0.01f);
}

TEST_F(AnimationManagerTest, ChainedTimelinesRunBeforeTheDelegateIsTold) {
    Node* root = load(walkingDocument());
    AnimationManager* manager = managerOf(root);
    Delegate delegate;
    delegate.manager = manager;
    manager->setDelegate(&delegate);
    int callbacks = 0;
    manager->setAnimationCompletedCallback([&] {
        ++callbacks;
        EXPECT_EQ(delegate.completed.size(), static_cast<size_t>(callbacks)) << "the delegate comes first";
    });
    manager->runAnimationsForSequenceNamed("Chain");
    stepFrames(30, kFrame);
    EXPECT_EQ(delegate.completed, std::vector<std::string>{"Chain"});
    // "Rest" has already started when the end of "Chain" is reported. "Rest" itself chains to
    // nothing, so the name is empty at the second report.
    EXPECT_EQ(delegate.runningWhenTold, "Rest");
    stepFrames(60, kFrame);
    EXPECT_EQ(delegate.completed, (std::vector<std::string>{"Chain", "Rest"}));
    EXPECT_EQ(delegate.runningWhenTold, "");
    EXPECT_EQ(callbacks, 2);
}

TEST_F(AnimationManagerTest, TheDelegateMayBeReplacedOrRemovedWhileItIsTold) {
    Node* root = load(walkingDocument());
    AnimationManager* manager = managerOf(root);
    Delegate first;
    Delegate second;
    first.onCompleted = [&](const std::string&) { manager->setDelegate(&second); };
    second.onCompleted = [&](const std::string&) { manager->setDelegate(nullptr); };
    manager->setDelegate(&first);
    manager->runAnimationsForSequenceNamed("Chain");
    // "Chain" ends at frame 30 and its report swaps in the second delegate; "Rest" ends at frame
    // 90 and its report removes that one. The last 60 frames run with no delegate.
    stepFrames(30 + 60 + 60, kFrame);
    manager->runAnimationsForSequenceNamed("Rest");
    stepFrames(60, kFrame);
    EXPECT_EQ(first.completed, std::vector<std::string>{"Chain"});
    EXPECT_EQ(second.completed, std::vector<std::string>{"Rest"});
    EXPECT_EQ(manager->getDelegate(), nullptr);

    // A delegate that starts another timeline replaces the chained one.
    Delegate starter;
    starter.onCompleted = [&](const std::string& name) {
        // Without this test the hook would start "Walk" again each time it ended.
        if (name == "Chain") {
            manager->runAnimationsForSequenceNamed("Walk");
        }
    };
    manager->setDelegate(&starter);
    manager->runAnimationsForSequenceNamed("Chain");
    stepFrames(30, kFrame);
    EXPECT_EQ(manager->getRunningSequenceName(), "Walk");
}

TEST_F(AnimationManagerTest, ADelegateMayDropTheDocumentWhileItIsTold) {
    Node* root = load(walkingDocument());
    // Counted with the root already in the scene, so one child fewer is expected at the end.
    size_t children = scene->getChildrenCount();
    AnimationManager* manager = managerOf(root);
    Delegate delegate;
    delegate.onCompleted = [&](const std::string&) { root->removeFromParent(); };
    manager->setDelegate(&delegate);
    manager->runAnimationsForSequenceNamed("Chain");
    stepFrames(40, kFrame);  // the document is gone after the drain of frame 30
    // The manager went with its document, so only the delegate and the scene may be looked at from
    // here.
    EXPECT_EQ(delegate.completed, std::vector<std::string>{"Chain"});
    EXPECT_EQ(scene->getChildrenCount(), children - 1);
}

TEST_F(AnimationManagerTest, AutoPlayWaitsForTheStageAndSelfChainedTimelinesLoop) {
    LayoutDocument document = walkingDocument();
    document.timelines[1].chainedSequenceId = 1;  // "Rest" loops
    document.autoPlaySequenceId = 1;
    Node* root = load(document, false);
    // Off stage no parent holds the root, and the drain after a frame would free it. The reference
    // is given back once the scene holds the root as a child.
    root->retain();
    AnimationManager* manager = managerOf(root);
    Delegate delegate;
    manager->setDelegate(&delegate);
    EXPECT_EQ(manager->getRunningSequenceName(), "Rest");
    stepFrames(30, kFrame);
    EXPECT_EQ(root->getRotation(), 0.0f) << "no time passes off stage";
    scene->addChild(root);
    root->release();
    stepFrames(30, kFrame);
    EXPECT_NEAR(root->getRotation(), 45, 0.01f);
    // With the 30 frames before, 180 frames have passed on stage, so "Rest" has ended at frames
    // 60, 120 and 180. The third restart puts the rotation back to its first keyframe, 0.
    stepFrames(150, kFrame);
    EXPECT_EQ(delegate.completed, (std::vector<std::string>{"Rest", "Rest", "Rest"}));
    EXPECT_EQ(manager->getRunningSequenceName(), "Rest");
    EXPECT_NEAR(root->getRotation(), 0, 0.01f);
}

TEST_F(AnimationManagerTest, PercentKeyframesEasingsAndUnknownNames) {
    LayoutDocument document;
    document.timelines = {{1.0f, "Move", 0, -1, {}, {}}};
    // Position type 4 makes both numbers percentages of the parent's 200 x 100, so (50, 50) lands
    // at (100, 50). The keyframe values are taken the same way.
    NodeRecord mover = node("CCNode", {positionProperty(50, 50, 4)});
    mover.timelines = {{0,
                        {{"position",
                          PropertyType::Position,
                          {keyframe(0, PropertyType::Position, {0, 0}, {}, Easing::CubicIn),
                           keyframe(1, PropertyType::Position, {25, 100})}}}}};
    // The easing of a keyframe shapes the stretch that starts there, so this rate governs the
    // whole second up to the next one.
    mover.timelines[0].properties[0].keyframes[0].easingOption = 2.0f;
    NodeRecord jumper = node("CCNode", {property("scale", PropertyType::ScaleLock, {1, 1}, {0})});
    jumper.timelines = {{0,
                         {{"scale",
                           PropertyType::ScaleLock,
                           {keyframe(0, PropertyType::ScaleLock, {1, 1}, {}, Easing::Instant),
                            keyframe(1, PropertyType::ScaleLock, {3, 2})}}}}};
    document.root =
        node("CCNode", {property("contentSize", PropertyType::Size, {200, 100}, {0})}, {mover, jumper});
    Node* root = load(document);
    Node* moverNode = root->getChildren()[0];
    Node* jumperNode = root->getChildren()[1];
    EXPECT_EQ(moverNode->getPosition(), Vec2(100, 50));
    AnimationManager* manager = managerOf(root);
    manager->runAnimationsForSequenceNamed("Move");
    stepFrames(30, kFrame);
    // Cubic-in with rate 2 at half time: a quarter of the way to 25 % x 200 and 100 % x 100.
    EXPECT_NEAR(moverNode->getPositionX(), 12.5f, 0.01f);
    EXPECT_NEAR(moverNode->getPositionY(), 25, 0.01f);
    EXPECT_FLOAT_EQ(jumperNode->getScaleX(), 1) << "instant easing holds until the next keyframe";
    stepFrames(30, kFrame);
    EXPECT_EQ(moverNode->getPosition(), Vec2(50, 100));
    EXPECT_FLOAT_EQ(jumperNode->getScaleX(), 3);
    EXPECT_FLOAT_EQ(jumperNode->getScaleY(), 2);

    // Capturing starts only now, so that the text holds nothing but the message about the unknown
    // name.
    engine::LogCapture logged;
    manager->runAnimationsForSequenceNamed("Nope");
    EXPECT_EQ(logged.text(), "layout: no timeline is named \"Nope\"\n");
    EXPECT_EQ(manager->getSequenceId("Nope"), -1);
    EXPECT_EQ(manager->getSequenceId("Move"), 0);
}

}  // namespace
