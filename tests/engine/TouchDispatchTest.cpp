/*
 * Feeds raw touch ids and points to the event dispatcher and checks which listeners hear of them,
 * in which order and with which locations. The fixture builds a small tree of overlapping nodes,
 * and most listeners come from one factory that writes each call into the shared journal.
 * One-by-one listeners are asked first and may claim or swallow a touch; all-at-once listeners
 * then receive what is left. Other tests change listeners and nodes before or during a dispatch.
 */
#include "engine/input/EventDispatcher.h"

#include <gtest/gtest.h>

#include <map>

#include "EngineTestSupport.h"
#include "engine/input/EventListenerTouchAllAtOnce.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/input/Touch.h"

namespace {

using namespace engine;
using enginetest::DirectorTest;

enum class Phase { None, Began, Moved, Ended };

// Given as {claims, swallows, stopsIn}. The claim is what onTouchBegan returns, and swallowing
// matters only together with a claim.
struct Behaviour {
    bool claims = false;
    bool swallows = false;
    Phase stopsIn = Phase::None;
};

class TouchDispatchTest : public DirectorTest {
protected:
    void SetUp() override {
        // Creates the director and the scene used below, so it has to come first.
        DirectorTest::SetUp();
        dispatcher = director->getEventDispatcher();
        // Drawing order of the scene: a0 (z -1 under a), a, a1 (z 1 over a), b (over all of a).
        a = Node::create();
        scene->addChild(a, 0, "a");
        a->addChild(Node::create(), -1, "a0");
        a->addChild(Node::create(), 1, "a1");
        scene->addChild(Node::create(), 1, "b");
    }

    // A one-by-one listener that journals "<name>:<phase>" and behaves as told.
    EventListenerTouchOneByOne* makeListener(const std::string& name, Behaviour behaviour) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(behaviour.swallows);
        // Name and behaviour are captured by value because the callback outlives this call; the
        // journal is reached through the fixture.
        listener->onTouchBegan = [this, name, behaviour](Touch*, Event* event) {
            journal.push_back(name + ":began");
            if (behaviour.stopsIn == Phase::Began) {
                // Stopping does not depend on the claim: a listener may stop the event and still
                // claim the touch by its return value.
                event->stopPropagation();
            }
            return behaviour.claims;
        };
        // Builds the callback for a later phase. These callbacks return nothing, since the claim
        // was settled in the began phase.
        auto later = [this, name, behaviour](const char* phaseName, Phase phase) {
            return [this, name, behaviour, phaseName, phase](Touch*, Event* event) {
                journal.push_back(name + ":" + phaseName);
                if (behaviour.stopsIn == phase) {
                    event->stopPropagation();
                }
            };
        };
        listener->onTouchMoved = later("moved", Phase::Moved);
        listener->onTouchEnded = later("ended", Phase::Ended);
        listener->onTouchCancelled = later("cancelled", Phase::None);
        return listener;
    }

    // Looks among the scene's children and then among those of a, not deeper; an unknown name
    // gives null.
    Node* find(const std::string& name) {
        Node* node = scene->getChildByName(name);
        return node ? node : a->getChildByName(name);
    }

    // Began and ended at the same point under one id, with no move between them.
    void tap(int id, Vec2 point) {
        dispatcher->handleTouchesBegan({id}, {point});
        dispatcher->handleTouchesEnded({id}, {point});
    }

    EventDispatcher* dispatcher = nullptr;
    Node* a = nullptr;
};

TEST_F(TouchDispatchTest, OneByOneListenersFollowPrioritySwallowingAndStoppedPropagation) {
    // Registered in a scrambled order so that only the priorities explain the calls.
    struct Registration {
        const char* name;
        int fixedPriority;  // 0: scene-graph priority on the node of that name
    };
    const Registration registrations[] = {{"f3", 3}, {"a", 0},  {"b", 0},  {"f-1", -1},
                                          {"a0", 0}, {"f1", 1}, {"a1", 0}, {"f-5", -5}};
    using Journal = std::vector<std::string>;
    // The full order: negative fixed priorities ascending, then nodes from the front-most to the
    // rearmost, then positive fixed priorities ascending.
    const Journal allBegan = {"f-5:began", "f-1:began", "b:began",  "a1:began",
                              "a:began",   "a0:began",  "f1:began", "f3:began"};
    struct Case {
        const char* title;
        std::map<std::string, Behaviour> behaviours;
        Journal expected;  // one tap: began, then ended
    };
    const Case cases[] = {
        {"nobody claims: everyone asked, front-most node first", {}, allBegan},
        {"a swallowing claim ends the search",
         {{"b", {true, true}}},
         {"f-5:began", "f-1:began", "b:began", "b:ended"}},
        {"claims without swallowing let later listeners see the touch",
         {{"a1", {true, false}}, {"a", {true, false}}},
         [&] {
             // Neither claim swallows, so all eight are asked. The end then goes to the claimants
             // alone, a1 before a because it is drawn in front.
             Journal j = allBegan;
             j.insert(j.end(), {"a1:ended", "a:ended"});
             return j;
         }()},
        {"stopping in began ends the dispatch there",
         {{"a1", {true, false, Phase::Began}}, {"a", {true, false}}},
         {"f-5:began", "f-1:began", "b:began", "a1:began", "a1:ended"}},
        {"stopping in ended keeps the end from later claimants",
         {{"a1", {true, false, Phase::Ended}}, {"a", {true, false}}},
         [&] {
             // Both a1 and a have claimed the touch, but a1 is called first and stops the end, so
             // a never hears of it.
             Journal j = allBegan;
             j.push_back("a1:ended");
             return j;
         }()},
        {"a negative fixed priority comes before every node",
         {{"f-1", {true, true}}, {"b", {true, true}}},
         {"f-5:began", "f-1:began", "f-1:ended"}},
        {"positive fixed priorities come after every node",
         {{"f1", {true, true}}},
         {"f-5:began", "f-1:began", "b:began", "a1:began", "a:began", "a0:began", "f1:began", "f1:ended"}},
    };
    for (const Case& c : cases) {
        std::vector<EventListenerTouchOneByOne*> listeners;
        for (const Registration& r : registrations) {
            // A listener that the case does not name gets the default behaviour: it is asked,
            // journals the call and declines.
            auto found = c.behaviours.find(r.name);
            auto* listener = makeListener(r.name, found == c.behaviours.end() ? Behaviour{} : found->second);
            if (r.fixedPriority == 0) {
                dispatcher->addEventListenerWithSceneGraphPriority(listener, find(r.name));
            } else {
                dispatcher->addEventListenerWithFixedPriority(listener, r.fixedPriority);
            }
            listeners.push_back(listener);
        }
        journal.clear();
        tap(0, {10, 10});
        EXPECT_EQ(journal, c.expected) << c.title;
        // Holds even for a claimant from which the end was withheld: the claim is dropped although
        // its callback did not run.
        for (auto* listener : listeners) {
            EXPECT_TRUE(listener->getClaimedTouchIds().empty()) << c.title << ": an ended touch is nobody's";
        }
        // Each case registers its own eight listeners, so the old ones must go or they would
        // journal a second time.
        dispatcher->removeAllEventListeners();
    }
}

TEST_F(TouchDispatchTest, OnlyEnabledListenersOfNodesOnStageAreCalled) {
    Node* offStage = Node::create();
    // The node has no lasting parent in this test, so a reference is held until the release at the
    // end.
    offStage->retain();
    dispatcher->addEventListenerWithSceneGraphPriority(makeListener("off", {}), offStage);
    auto* disabled = makeListener("disabled", {});
    disabled->setEnabled(false);
    dispatcher->addEventListenerWithFixedPriority(disabled, 1);
    dispatcher->addEventListenerWithSceneGraphPriority(makeListener("b", {}), find("b"));
    Node* leaving = find("a1");
    dispatcher->addEventListenerWithSceneGraphPriority(makeListener("a1", {}), leaving);
    // Without cleanup the listener stays registered and is merely silent while its node is off
    // stage, which lets the second half of the test bring it back.
    leaving->removeFromParentAndCleanup(false);
    // A short stay on stage must leave no trace: after the removal the listener is as silent as
    // before.
    scene->addChild(offStage);
    scene->removeChild(offStage, false);

    tap(0, {1, 1});
    EXPECT_EQ(journal, std::vector<std::string>{"b:began"});

    journal.clear();
    // Enabling needs no new registration. With its fixed priority of 1 the listener is called
    // after the node listeners.
    disabled->setEnabled(true);
    a->addChild(leaving);  // back on stage, listener still registered
    tap(0, {1, 1});
    EXPECT_EQ(journal, (std::vector<std::string>{"b:began", "a1:began", "disabled:began"}));
    offStage->release();
}

TEST_F(TouchDispatchTest, ListenersChangedDuringADispatchTakeEffectAtOnceForRemovalsOnlyLater) {
    auto* late = makeListener("late", {});
    auto* doomed = makeListener("doomed", {});
    auto* first = EventListenerTouchOneByOne::create();
    first->onTouchBegan = [&](Touch*, Event*) {
        journal.push_back("first:began");
        // True on the first tap only, so the changes are made once and the second tap shows their
        // lasting effect.
        if (!late->isRegistered()) {
            dispatcher->removeEventListener(doomed);
            // Priority 2 would still be due in this dispatch, yet a listener added during it must
            // wait for the next touch.
            dispatcher->addEventListenerWithFixedPriority(late, 2);
            find("b")->removeFromParent();  // its listener must not be called any more
        }
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(first, -1);
    dispatcher->addEventListenerWithFixedPriority(doomed, 1);
    dispatcher->addEventListenerWithSceneGraphPriority(makeListener("b", {}), find("b"));
    dispatcher->addEventListenerWithSceneGraphPriority(makeListener("a", {}), a);
    tap(0, {1, 1});
    // Removed listeners fall silent at once: doomed and b were both due after the first listener
    // and are not called. The listener on a is untouched by the changes and still runs.
    EXPECT_EQ(journal, (std::vector<std::string>{"first:began", "a:began"}));
    journal.clear();
    tap(0, {1, 1});
    EXPECT_EQ(journal, (std::vector<std::string>{"first:began", "a:began", "late:began"}));
}

TEST_F(TouchDispatchTest, TouchesKeepTheirStartPreviousAndCurrentLocations) {
    struct Seen {
        Vec2 start, previous, location, inNode;
    };
    std::map<std::string, Seen> seen;
    // With no rotation or scale, a point in the node's space is the touch location minus (100,
    // 200).
    a->setPosition(100, 200);
    auto* listener = EventListenerTouchOneByOne::create();
    auto record = [&](const char* phase) {
        return [&, phase](Touch* touch, Event*) {
            // The map keeps one entry per phase, so of several moves only the last is compared.
            seen[phase] = {touch->getStartLocation(), touch->getPreviousLocation(), touch->getLocation(),
                           a->convertTouchToNodeSpace(touch)};
        };
    };
    // The recorder returns nothing, so it is wrapped here to claim the touch; without the claim no
    // move or end would arrive.
    listener->onTouchBegan = [&, began = record("began")](Touch* touch, Event* event) {
        began(touch, event);
        return true;
    };
    listener->onTouchMoved = record("moved");
    listener->onTouchEnded = record("ended");
    dispatcher->addEventListenerWithSceneGraphPriority(listener, a);

    dispatcher->handleTouchesBegan({3}, {{110, 210}});
    dispatcher->handleTouchesMoved({3}, {{150, 260}});
    dispatcher->handleTouchesMoved({3}, {{170, 280}});
    dispatcher->handleTouchesMoved({4}, {{0, 0}});  // not down: ignored
    // The move for id 4 must not have created a touch: id 3 alone counts as active.
    EXPECT_EQ(dispatcher->getActiveTouchCount(), 1u);
    dispatcher->handleTouchesEnded({3}, {{190, 300}});
    EXPECT_EQ(dispatcher->getActiveTouchCount(), 0u);

    EXPECT_EQ(seen["began"].location, Vec2(110, 210));
    EXPECT_EQ(seen["began"].inNode, Vec2(10, 10));
    EXPECT_EQ(seen["moved"].start, Vec2(110, 210));
    // The location of the move before, not the start: each event shifts the current location into
    // the previous one.
    EXPECT_EQ(seen["moved"].previous, Vec2(150, 260));
    EXPECT_EQ(seen["moved"].location, Vec2(170, 280));
    EXPECT_EQ(seen["ended"].start, Vec2(110, 210));
    EXPECT_EQ(seen["ended"].previous, Vec2(170, 280));
    EXPECT_EQ(seen["ended"].location, Vec2(190, 300));
    // (190, 300) minus the node's position (100, 200).
    EXPECT_EQ(seen["ended"].inNode, Vec2(90, 100));
}

TEST_F(TouchDispatchTest, AllAtOnceListenersGetTheTouchesNobodySwallowed) {
    // The one-by-one listener swallows touches that start on the left half.
    auto* button = EventListenerTouchOneByOne::create();
    button->setSwallowTouches(true);
    button->onTouchBegan = [](Touch* touch, Event*) { return touch->getLocation().x < 320; };
    dispatcher->addEventListenerWithSceneGraphPriority(button, find("b"));
    // One inner list per callback, so the number of calls is checked as well as the ids.
    std::vector<std::vector<int>> received;
    auto* multi = EventListenerTouchAllAtOnce::create();
    auto collect = [&](const std::vector<Touch*>& touches, Event*) {
        std::vector<int> ids;
        for (Touch* touch : touches) {
            ids.push_back(touch->getId());
        }
        received.push_back(ids);
    };
    multi->onTouchesBegan = collect;
    multi->onTouchesMoved = collect;
    multi->onTouchesEnded = collect;
    dispatcher->addEventListenerWithSceneGraphPriority(multi, a);

    // Touch 1 starts at x 10 and is swallowed; 2 and 3 start right of 320 and are passed on
    // together as {2, 3}.
    dispatcher->handleTouchesBegan({1, 2, 3}, {{10, 10}, {400, 10}, {500, 10}});
    dispatcher->handleTouchesMoved({1, 2}, {{20, 10}, {410, 10}});
    // With touch 1 taken out nothing is left, and the listener is then not called at all, not even
    // with an empty list.
    dispatcher->handleTouchesEnded({1}, {{20, 10}});
    dispatcher->handleTouchesEnded({2, 3}, {{410, 10}, {500, 10}});
    EXPECT_EQ(received, (std::vector<std::vector<int>>{{2, 3}, {2}, {2, 3}}))
        << "touch 1 stays swallowed in every phase, so its own end reaches no one";

    received.clear();
    // Replaces the callback of a listener that is already registered. It claims nothing, so only
    // the stopped event can keep touch 5 from the other listener.
    button->onTouchBegan = [](Touch*, Event* event) {
        event->stopPropagation();
        return false;
    };
    dispatcher->handleTouchesBegan({5}, {{400, 10}});
    EXPECT_TRUE(received.empty()) << "a stopped event reaches no all-at-once listener";
}

TEST_F(TouchDispatchTest, ABeganForATouchAlreadyDownStartsItAfresh) {
    auto* listener = makeListener("l", {true, false});
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    dispatcher->handleTouchesBegan({0}, {{1, 1}});
    dispatcher->handleTouchesBegan({0}, {{5, 5}});  // the shell lost the end of the first
    // The id appears once: the second began replaces the earlier claim and does not add to it.
    EXPECT_EQ(listener->getClaimedTouchIds(), std::vector<int>{0});
    dispatcher->handleTouchesEnded({0}, {{5, 5}});
    // The listener is asked anew for the second began, with no ended or cancelled call in between,
    // and the single end closes the touch.
    EXPECT_EQ(journal, (std::vector<std::string>{"l:began", "l:began", "l:ended"}));
    EXPECT_TRUE(listener->getClaimedTouchIds().empty());
}

}  // namespace
