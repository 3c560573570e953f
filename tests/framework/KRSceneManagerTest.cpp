// The permanent scene manager: frame-counted scene and node replacement, dropped requests,
// reserved tags and update listeners.
#include <algorithm>

#include "FrameworkTestSupport.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scheduler.h"
#include "framework/KRUpdateListener.h"

namespace kestro_test {
namespace {

using kestro::KRSceneManager;

// Steps the permanent scene manager frame by frame and checks when scenes, nodes and update
// listeners change. A request to replace something is noted first, carried out on the second frame
// and followed by two settling frames, during which new requests are dropped. The shared journal
// holds the order of scene and listener calls, and the tree below the manager shows what stayed,
// was emptied or left. This helper answers the second question by searching the direct children
// only.
bool hasChild(engine::Node* parent, engine::Node* child) {
    const auto& children = parent->getChildren();
    return std::find(children.begin(), children.end(), child) != children.end();
}

TEST_F(KRSceneManagerTest, ManagerIsTheRunningSceneAndShowsTheStartScene) {
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), manager);
    RecordingScene* title = RecordingScene::create("title", &journal);
    manager->startWithScene(title);
    EXPECT_EQ(manager->getCurrentScene(), title);
    // The start scene is in place at once, without a frame in between, unlike a scene that comes
    // through replaceScene.
    EXPECT_EQ(journal, (std::vector<std::string>{"begin title"}));
    EXPECT_EQ(title->getLocalZOrder(), 1);
}

TEST_F(KRSceneManagerTest, SceneSwitchTakesEffectOnTheSecondFrameNewSceneFirst) {
    RecordingScene* a = RecordingScene::create("a", &journal);
    RecordingScene* b = RecordingScene::create("b", &journal);
    manager->startWithScene(a);
    manager->replaceScene(b);
    step();
    EXPECT_EQ(manager->getCurrentScene(), a);
    EXPECT_FALSE(hasChild(manager, b));
    step();
    EXPECT_EQ(manager->getCurrentScene(), b);
    EXPECT_FALSE(hasChild(manager, a));
    // The new scene begins before the old one ends, so for a moment both exist. Code that runs in
    // either hook must not count on the other scene being gone.
    EXPECT_EQ(journal, (std::vector<std::string>{"begin a", "begin b", "end a"}));
}

TEST_F(KRSceneManagerTest, SecondSceneRequestIsDroppedUntilTheSwitchHasSettled) {
    RecordingScene* a = RecordingScene::create("a", &journal);
    manager->startWithScene(a);
    RecordingScene* b = RecordingScene::create("b", &journal);
    manager->replaceScene(b);
    // Requests at each step of the switch: requested, swapping, settling (twice).
    for (int frame = 0; frame < 3; ++frame) {
        // The request comes before the step, so the first one meets a switch that is still waiting
        // and the third one meets a switch already carried out. A dropped scene is not queued: it
        // never begins later.
        manager->replaceScene(RecordingScene::create("dropped", &journal));
        step();
    }
    EXPECT_EQ(manager->getCurrentScene(), b);
    EXPECT_TRUE(manager->isSceneSwitching());
    // The fourth frame ends the settling, and from here a new request is accepted.
    step();
    EXPECT_FALSE(manager->isSceneSwitching());
    RecordingScene* c = RecordingScene::create("c", &journal);
    manager->replaceScene(c);
    step(2);
    EXPECT_EQ(manager->getCurrentScene(), c);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "begin dropped"), 0);
}

TEST_F(KRSceneManagerTest, NodeReplacementEmptiesTheParentOnTheSecondFrame) {
    engine::Node* parent = engine::Node::create();
    manager->addChild(parent);
    engine::Node* old1 = engine::Node::create();
    engine::Node* old2 = engine::Node::create();
    parent->addChild(old1);
    parent->addChild(old2);
    engine::Node* first = engine::Node::create();
    engine::Node* second = engine::Node::create();
    manager->replaceNode(parent, first);
    manager->replaceNode(parent, second);  // same frame: dropped
    step();
    // The first frame changes nothing, so both old children are still there.
    EXPECT_EQ(parent->getChildrenCount(), 2u);
    step();
    ASSERT_EQ(parent->getChildrenCount(), 1u);
    EXPECT_EQ(parent->getChildren().front(), first);
    EXPECT_TRUE(manager->isNodeReplacing());
    step(2);
    EXPECT_FALSE(manager->isNodeReplacing());
}

TEST_F(KRSceneManagerTest, ReplacingWithNoNodeEmptiesNothing) {
    engine::Node* parent = engine::Node::create();
    manager->addChild(parent);
    parent->addChild(engine::Node::create());
    // Null is not a way to clear a parent: the child stays, and the manager is not left busy.
    manager->replaceNode(parent, nullptr);
    step(4);
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    EXPECT_FALSE(manager->isNodeReplacing());
}

TEST_F(KRSceneManagerTest, SceneSwitchWaitsForAPendingNodeReplacement) {
    RecordingScene* a = RecordingScene::create("a", &journal);
    manager->startWithScene(a);
    engine::Node* parent = engine::Node::create();
    // The tag marks the parent as a reserved container. It therefore stays through the scene
    // switch and only loses its children.
    parent->setTag(static_cast<int>(KRSceneManager::kContainerTag));
    manager->addChild(parent);
    RecordingScene* b = RecordingScene::create("b", &journal);
    manager->replaceNode(parent, engine::Node::create());
    manager->replaceScene(b);
    // Node: request, swap, settle, settle; the scene switch starts in the frame the node
    // replacement becomes idle and swaps one frame later.
    step(4);
    EXPECT_EQ(manager->getCurrentScene(), a);
    // The one child is the replacement node, so the node request is finished while the scene
    // switch has not swapped yet. Without the wait, the switch would have swapped on the second
    // frame.
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    step();
    EXPECT_EQ(manager->getCurrentScene(), b);
    EXPECT_EQ(parent->getChildrenCount(), 0u);  // the container was emptied by the switch
}

TEST_F(KRSceneManagerTest, SceneSwitchKeepsReservedContainersAndKeptNodes) {
    RecordingScene* a = RecordingScene::create("a", &journal);
    manager->startWithScene(a);
    a->addChild(engine::Node::create());  // content of the old scene
    a->retain();                          // looked at after it has left

    struct Case {
        unsigned int tag;
        bool survives;
        bool keepsChildren;
    };
    // The rows sit on the borders of the tag ranges: from 0xBAAF8000 to 0xBAAFBFFF a node stays
    // but is emptied, from 0xBAAFC000 to 0xBAAFFFFF it stays with its children. 0xBAAF7FFF, one
    // below the first range, is removed like an ordinary node.
    const Case cases[] = {
        {0xBAAF8000u, true, false},  {0xBAAF8002u, true, false}, {0xBAAFBFFFu, true, false},
        {0xBAAFC000u, true, true},   {0xBAAFFFFFu, true, true},  {0xBAAF7FFFu, false, false},
        {0x12345678u, false, false},
    };
    std::vector<engine::Node*> nodes;
    for (const Case& c : cases) {
        engine::Node* node = engine::Node::create();
        node->setTag(static_cast<int>(c.tag));
        engine::Node* inner = engine::Node::create();
        // Each node gets two children, this untagged one and a nested container holding one node.
        // Emptying leaves 1 child with 0 below it; keeping leaves 2 children with 1 below the
        // second.
        node->addChild(inner);
        // A container inside a container is emptied in turn, not removed.
        engine::Node* nested = engine::Node::create();
        nested->setTag(static_cast<int>(0xBAAF8001u));
        nested->addChild(engine::Node::create());
        node->addChild(nested);
        manager->addChild(node);
        nodes.push_back(node);
    }
    engine::Node* camera = manager->getDefaultCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(static_cast<unsigned int>(camera->getTag()), KRSceneManager::kCameraTag);

    manager->replaceScene(RecordingScene::create("b", &journal));
    step(2);
    for (size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(testing::Message() << std::hex << cases[i].tag);
        EXPECT_EQ(hasChild(manager, nodes[i]), cases[i].survives);
        // A removed node may already be destroyed, so its pointer is compared above but not
        // followed.
        if (!cases[i].survives) {
            continue;
        }
        if (cases[i].keepsChildren) {
            EXPECT_EQ(nodes[i]->getChildrenCount(), 2u);
            EXPECT_EQ(nodes[i]->getChildren()[1]->getChildrenCount(), 1u);
        } else {
            ASSERT_EQ(nodes[i]->getChildrenCount(), 1u);
            EXPECT_EQ(nodes[i]->getChildren()[0]->getChildrenCount(), 0u);
        }
    }
    EXPECT_TRUE(hasChild(manager, camera));
    // Readable only because of the retain above, since the manager has let go of the scene.
    EXPECT_EQ(a->getChildrenCount(), 0u);  // the old scene was emptied before it left
    a->release();
}

// Writes its name before running the callback, so a listener that changes the registrations still
// appears in the journal for that frame.
class RecordingListener : public kestro::KRUpdateListener {
public:
    RecordingListener(std::string name, std::vector<std::string>* journal)
        : m_name(std::move(name)), m_journal(journal) {}
    void update(float dt) override {
        EXPECT_FLOAT_EQ(dt, kFrameDelta);
        m_journal->push_back(m_name);
        if (onUpdate) {
            onUpdate();
        }
    }
    std::function<void()> onUpdate;

private:
    std::string m_name;
    std::vector<std::string>* m_journal;
};

TEST_F(KRSceneManagerTest, ListenersRunInRegistrationOrderAfterTheNodeUpdates) {
    RecordingListener first("first", &journal);
    RecordingListener second("second", &journal);
    RecordingListener third("third", &journal);
    manager->registerUpdateListener(&first);
    manager->registerUpdateListener(&second);
    manager->registerUpdateListener(&third);
    // Ids count up from 0 in the order of registration.
    EXPECT_EQ(first.getListenerId(), 0);
    EXPECT_EQ(third.getListenerId(), 2);

    engine::Node* node = engine::Node::create();
    manager->addChild(node);
    // Scheduled after the listeners were registered, yet its entry comes first: the node updates
    // precede the listeners whatever the order of set-up.
    engine::Director::getInstance()->getScheduler()->scheduleUpdate(
        node, 0, [this](float) { journal.push_back("node"); });
    // A listener that unregisters another one in the same frame: the other is not called.
    second.onUpdate = [&]() { manager->unRegisterUpdateListener(&third); };
    step();
    EXPECT_EQ(journal, (std::vector<std::string>{"node", "first", "second"}));
    manager->unRegisterUpdateListener(&first);
    journal.clear();
    // The callback of the second listener unregisters the third again here, so a repeated call for
    // a listener already gone must be harmless.
    step();
    EXPECT_EQ(journal, (std::vector<std::string>{"node", "second"}));
    // The listeners are local objects and the manager keeps pointers to them, so the last one
    // still registered is taken out before they go out of scope.
    manager->unRegisterUpdateListener(&second);
}

TEST_F(KRSceneManagerTest, BeginFunctionRunsOnceAfterBeginScene) {
    RecordingScene* a = RecordingScene::create("a", &journal);
    manager->startWithScene(a);
    RecordingScene* b = RecordingScene::create("b", &journal);
    int calls = 0;
    // The function is set before the scene is handed over. It runs between the new scene's begin
    // and the old scene's end, so the old scene has not ended when it is called.
    b->setBeginFunc([&]() {
        ++calls;
        journal.push_back("begin function");
    });
    manager->replaceScene(b);
    step(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"begin a", "begin b", "begin function", "end a"}));
}

}  // namespace
}  // namespace kestro_test
