/*
 * Exercises the node tree on the scene, director and journal that come with the base fixture.
 * Nodes are created with a pooled reference, so a raw pointer stays usable until a frame step
 * drains the pool; after that a parent or an explicit retain has to hold the node. Lifecycle tests
 * read the order of events from the journal and clear it before the step they examine. The others
 * build small trees, often from a table of cases, and compare the result with values worked out by
 * hand.
 */
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Layer.h"

namespace {

using engine::Node;
using engine::Vec2;
using enginetest::JournalNode;

class NodeTest : public enginetest::DirectorTest {};

// Keeps the stored order of the children, so one vector comparison checks both who is present and
// in what order.
std::vector<std::string> childNames(const Node* parent) {
    std::vector<std::string> names;
    for (const Node* child : parent->getChildren()) {
        names.push_back(child->getName());
    }
    return names;
}

TEST_F(NodeTest, ChildrenAreInZOrderThenOrderOfArrival) {
    struct Step {
        const char* name;  // added when new, reordered when present
        int z;
    };
    struct Case {
        const char* title;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    };
    // In the second case b and d share z -1 and keep their order of arrival, ahead of c at 0 and a
    // at 2. In the third, a is given the z it already has and must still move behind b and c, so
    // setLocalZOrder may not return early when the value is unchanged.
    const Case cases[] = {
        {"arrival order within one z", {{"a", 0}, {"b", 0}, {"c", 0}}, {"a", "b", "c"}},
        {"z first", {{"a", 2}, {"b", -1}, {"c", 0}, {"d", -1}}, {"b", "d", "c", "a"}},
        {"reorder moves behind equals", {{"a", 1}, {"b", 1}, {"c", 1}, {"a", 1}}, {"b", "c", "a"}},
        {"reorder to front", {{"a", 0}, {"b", 0}, {"b", -5}}, {"b", "a"}},
    };
    for (const Case& c : cases) {
        Node* parent = Node::create();
        for (const Step& step : c.steps) {
            if (Node* existing = parent->getChildByName(step.name)) {
                existing->setLocalZOrder(step.z);
            } else {
                parent->addChild(Node::create(), step.z, step.name);
            }
        }
        EXPECT_EQ(childNames(parent), c.expected) << c.title;
    }
}

TEST_F(NodeTest, ChildrenAreFoundAndRemovedByTagAndName) {
    Node* parent = Node::create();
    Node* first = Node::create();
    Node* second = Node::create();
    parent->addChild(first, 0, 7);
    parent->addChild(second, 0, 7);
    parent->addChild(Node::create(), 0, "named");
    // Two children carry tag 7. Lookup answers with the earlier one, and a removal by tag takes
    // that one alone, which leaves second to be found afterwards.
    EXPECT_EQ(parent->getChildByTag(7), first);
    EXPECT_EQ(parent->getChildByTag(8), nullptr);
    ASSERT_NE(parent->getChildByName("named"), nullptr);
    EXPECT_EQ(parent->getChildByName("named")->getTag(), Node::INVALID_TAG);

    parent->removeChildByTag(7);
    EXPECT_EQ(parent->getChildByTag(7), second);
    parent->removeChildByName("named");
    // Removing a name that no child has must leave the list as it is: of three children, first and
    // "named" are gone and one remains.
    parent->removeChildByName("absent");
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    // The parent has dropped first, but it can still be read because its creator's reference waits
    // in the pool.
    EXPECT_EQ(first->getParent(), nullptr);
    second->removeFromParent();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(NodeTest, EnterAndExitFollowTheStage) {
    JournalNode* parent = JournalNode::create("parent", &journal);
    parent->addChild(JournalNode::create("child", &journal));
    EXPECT_TRUE(journal.empty()) << "nothing enters off stage";

    scene->addChild(parent);
    EXPECT_TRUE(parent->isRunning());
    // Children enter before their parent, while on the way out the parent exits before its
    // children.
    EXPECT_EQ(journal, (std::vector<std::string>{"child:enter", "parent:enter"}));

    journal.clear();
    // The parent is already running, so the new child enters within addChild itself, without a
    // frame step.
    parent->addChild(JournalNode::create("late", &journal));
    EXPECT_EQ(journal, std::vector<std::string>{"late:enter"});

    director->stepFrame(0.0f);  // drains the creators' references: the tree owns the nodes now
    journal.clear();
    // This relies on the drain above: with the creators' references still pooled, the exits would
    // be logged here but not the deletions.
    parent->removeFromParent();
    EXPECT_EQ(journal, (std::vector<std::string>{"parent:exit", "child:exit", "late:exit", "parent:deleted",
                                                 "child:deleted", "late:deleted"}))
        << "the removed subtree exits, then goes with its parent's reference";
}

TEST_F(NodeTest, AutoreleasedNodesLiveUntilTheFrameEndsUnlessOwned) {
    JournalNode::create("loose", &journal);
    scene->addChild(JournalNode::create("owned", &journal));
    // Forgets the enter event of "owned", so that only what the frame causes is compared.
    journal.clear();
    director->stepFrame(1.0f / 60);
    EXPECT_EQ(journal, std::vector<std::string>{"loose:deleted"});
    ASSERT_NE(scene->getChildByName("owned"), nullptr);
    // The node had two references, the creator's in the pool and the parent's. The drain took the
    // first.
    EXPECT_EQ(scene->getChildByName("owned")->getReferenceCount(), 1u);
}

TEST_F(NodeTest, OpacityAndColourCascadeToDescendants) {
    struct Case {
        const char* title;
        uint8_t parentOpacity, childOpacity;
        bool cascade;
        uint8_t displayed;
    };
    const Case cases[] = {
        {"full", 255, 255, true, 255},         {"parent half", 128, 255, true, 128},
        {"both half", 128, 128, true, 64},     {"parent clear", 0, 200, true, 0},
        {"cascade off", 128, 200, false, 200},
    };
    for (const Case& c : cases) {
        Node* grandparent = Node::create();
        Node* parent = Node::create();
        Node* child = Node::create();
        grandparent->addChild(parent);
        parent->addChild(child);
        parent->setOpacity(c.parentOpacity);
        parent->setCascadeOpacityEnabled(c.cascade);
        child->setOpacity(c.childOpacity);
        // The displayed value is the node's own opacity times the parent's displayed one over 255,
        // with the fraction dropped: 128 * 128 / 255 = 64.25 gives 64.
        EXPECT_EQ(child->getDisplayedOpacity(), c.displayed) << c.title;
        // The node's own value must stay untouched by the cascade, or repeated updates would
        // darken it further each time.
        EXPECT_EQ(child->getOpacity(), c.childOpacity) << c.title;
        grandparent->setOpacity(51);  // a fifth, reaching the child only through a cascading parent
        // The switch governs what a node passes down, not what it receives. Even in the "cascade
        // off" case the grandparent dims the parent: 128 * 51 / 255 = 25.6, cut to 25.
        EXPECT_EQ(parent->getDisplayedOpacity(), c.parentOpacity * 51 / 255) << c.title;
    }

    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setColor({255, 128, 0});
    child->setColor({128, 255, 255});
    EXPECT_EQ(child->getDisplayedColor(), engine::Color3B(128, 128, 0));
    // No colour is set after this call, so switching the cascade off has to refresh the child by
    // itself.
    parent->setCascadeColorEnabled(false);
    EXPECT_EQ(child->getDisplayedColor(), engine::Color3B(128, 255, 255));
}

TEST_F(NodeTest, TransformsPlaceNodesInTheirParents) {
    struct Case {
        const char* title;
        Vec2 position, anchor;
        float scale, rotation;
        bool ignoreAnchor;
        Vec2 local, inParent;
    };
    // The node measures 100 by 50, so a centred anchor lies at local (50, 25) and lands on the
    // position. At scale 1 the local origin falls at (100 - 50, 100 - 25) = (50, 75); at scale 2
    // the offsets double and it falls at (0, 50). Positive rotation is clockwise in degrees with y
    // pointing up, hence (10, 0) goes to (0, -10). Ignoring the anchor puts the local origin
    // itself on the position.
    const Case cases[] = {
        {"plain offset", {10, 20}, {0, 0}, 1, 0, false, {1, 1}, {11, 21}},
        {"anchor centred", {100, 100}, {0.5f, 0.5f}, 1, 0, false, {0, 0}, {50, 75}},
        {"scale about anchor", {100, 100}, {0.5f, 0.5f}, 2, 0, false, {50, 25}, {100, 100}},
        {"scale corner", {100, 100}, {0.5f, 0.5f}, 2, 0, false, {0, 0}, {0, 50}},
        {"clockwise turn", {0, 0}, {0, 0}, 1, 90, false, {10, 0}, {0, -10}},
        {"ignore anchor", {10, 10}, {0.5f, 0.5f}, 1, 0, true, {0, 0}, {10, 10}},
    };
    for (const Case& c : cases) {
        Node* node = Node::create();
        node->setContentSize({100, 50});
        node->setPosition(c.position);
        node->setAnchorPoint(c.anchor);
        node->setScale(c.scale);
        node->setRotation(c.rotation);
        node->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
        EXPECT_TRUE(node->getNodeToParentTransform().transformPoint(c.local).fuzzyEquals(c.inParent, 1e-3f))
            << c.title;
    }

    Node* outer = Node::create();
    outer->setPosition(100, 200);
    outer->setScale(2);
    Node* inner = Node::create();
    inner->setPosition(10, 10);
    inner->setRotation(180);
    outer->addChild(inner);
    scene->addChild(outer);
    // The half turn takes (5, 0) to (-5, 0), the inner position makes it (5, 10), the outer scale
    // (10, 20) and the outer position (110, 220). The next check runs the same chain backwards.
    EXPECT_TRUE(inner->convertToWorldSpace({5, 0}).fuzzyEquals({110, 220}, 1e-3f));
    EXPECT_TRUE(inner->convertToNodeSpace({110, 220}).fuzzyEquals({5, 0}, 1e-3f));
    outer->setContentSize({10, 20});
    EXPECT_EQ(outer->getBoundingBox(), engine::Rect(100, 200, 20, 40));
}

TEST_F(NodeTest, UserObjectIsRetainedUntilReplaced) {
    Node* holder = Node::create();
    holder->retain();
    Node* object = Node::create();
    holder->setUserObject(object);
    // One reference is the creator's, the other the holder's.
    EXPECT_EQ(object->getReferenceCount(), 2u);
    holder->setUserObject(object);
    EXPECT_EQ(object->getReferenceCount(), 2u) << "setting the same object again keeps one reference";
    holder->setUserObject(nullptr);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    holder->release();
}

TEST_F(NodeTest, LayersAndScenesCoverTheDesignArea) {
    engine::Layer* layer = engine::Layer::create();
    EXPECT_EQ(layer->getContentSize(), engine::Size(640, 1136));
    layer->setPosition(0, 0);
    EXPECT_EQ(layer->getBoundingBox(), engine::Rect(0, 0, 640, 1136));
    ASSERT_NE(scene->getDefaultCamera(), nullptr);
    EXPECT_EQ(scene->getDefaultCamera()->getParent(), scene);
    EXPECT_TRUE(scene->getDefaultCamera()->getProjection().transformPoint({640, 1136}).fuzzyEquals({1, 1}));
    // The scene must forget its camera when the camera is removed as an ordinary child, or the
    // getter would go on returning a detached node.
    scene->getDefaultCamera()->removeFromParent();
    EXPECT_EQ(scene->getDefaultCamera(), nullptr);
}

}  // namespace
