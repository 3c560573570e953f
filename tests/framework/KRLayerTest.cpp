// KRLayer: claiming by visibility and propagation decided by the touch's start location.
#include "FrameworkTestSupport.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/input/EventTouch.h"
#include "engine/input/Touch.h"
#include "framework/KRLayer.h"

namespace kestro_test {
namespace {

// Feeds touches to a layer, by direct calls for each phase and through the dispatcher, and looks
// at whether the event was stopped. Claiming and stopping are separate answers: a visible layer
// claims a touch anywhere, but stops it only when it started inside the layer. The direct calls
// read the event's stop flag, while the dispatched taps count what still reaches a listener
// further down.
class TestLayer : public kestro::KRLayer {
public:
    static TestLayer* create() { return engine::autoreleased(new TestLayer(), &TestLayer::init); }
};

using KRLayerTest = KRSceneManagerTest;

TEST_F(KRLayerTest, PhasesStopPropagationByStartLocation) {
    TestLayer* layer = TestLayer::create();
    layer->setContentSize(engine::Size(100, 100));
    layer->setPosition(50, 50);
    manager->addChild(layer);

    struct Case {
        const char* what;
        engine::Vec2 start;
        engine::Vec2 current;
        bool stopped;
    };
    // The layer covers 50 to 150 on both axes, and the far edge belongs to it: a start at (150,
    // 150) still stops. Moving in or out afterwards changes nothing.
    const Case cases[] = {
        {"inside, stays inside", {60, 60}, {70, 70}, true}, {"inside, moves out", {60, 60}, {400, 400}, true},
        {"outside, moves in", {10, 10}, {60, 60}, false},   {"outside", {200, 60}, {210, 60}, false},
        {"on the far edge", {150, 150}, {150, 150}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Touch* touch = engine::Touch::create(1, c.start);
        // A new event for each phase, because a stop set in one phase would otherwise still be
        // read in the next.
        engine::Event began(engine::Event::Type::Touch);
        EXPECT_TRUE(layer->onTouchBegan(touch, &began));  // a visible layer claims every touch
        EXPECT_EQ(began.isStopped(), c.stopped);
        // Changes the current location while the start location stays, which is what separates the
        // two in the later phases.
        touch->moveTo(c.current);
        engine::Event moved(engine::Event::Type::Touch);
        layer->onTouchMoved(touch, &moved);
        EXPECT_EQ(moved.isStopped(), c.stopped);
        engine::Event ended(engine::Event::Type::Touch);
        layer->onTouchEnded(touch, &ended);
        EXPECT_EQ(ended.isStopped(), c.stopped);
        engine::Event cancelled(engine::Event::Type::Touch);
        layer->onTouchCancelled(touch, &cancelled);
        EXPECT_EQ(cancelled.isStopped(), c.stopped);
        engine::Event many(engine::Event::Type::Touch);
        // The touch has moved by now, yet the start still decides: from (10, 10) to (60, 60) the
        // event is not stopped.
        layer->onTouchesBegan({touch}, &many);
        EXPECT_EQ(many.isStopped(), c.stopped);
    }
}

TEST_F(KRLayerTest, LayerUnderAnInvisibleParentDoesNotClaim) {
    engine::Node* parent = engine::Node::create();
    manager->addChild(parent);
    TestLayer* layer = TestLayer::create();
    parent->addChild(layer);
    // The layer's own flag stays visible, so the refusal comes from looking up through its
    // parents.
    parent->setVisible(false);
    engine::Touch* touch = engine::Touch::create(1, {100, 100});
    engine::Event began(engine::Event::Type::Touch);
    EXPECT_FALSE(layer->onTouchBegan(touch, &began));
    EXPECT_FALSE(began.isStopped());
    engine::Event many(engine::Event::Type::Touch);
    layer->onTouchesBegan({touch}, &many);
    EXPECT_FALSE(many.isStopped());
}

TEST_F(KRLayerTest, DispatchedTouchesReachListenersBelowOnlyFromOutside) {
    TestLayer* layer = TestLayer::create();
    layer->setContentSize(engine::Size(100, 100));
    manager->addChild(layer);
    int below = 0;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](engine::Touch*, engine::Event*) {
        // Returning false leaves the touch unclaimed, and the count still grows with each tap that
        // gets this far.
        ++below;
        return false;
    };
    dispatcher()->addEventListenerWithFixedPriority(listener, 1);

    tap({50, 50});
    EXPECT_EQ(below, 0);
    tap({300, 300});
    EXPECT_EQ(below, 1);
    // After re-enabling at a fixed priority the layer is asked before scene-graph listeners.
    layer->enableTouch(-1);
    tap({50, 50});
    EXPECT_EQ(below, 1);
    // The lambda refers to the local counter, so the listener must be gone before this function
    // returns.
    dispatcher()->removeEventListener(listener);
}

}  // namespace
}  // namespace kestro_test
