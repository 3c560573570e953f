// KRNode: the "krButton" prefix rule, the custom-property answer, end functions, the lock and
// removal in the next frame.
#include <string>
#include <vector>

#include "FrameworkTestSupport.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"

namespace kestro_test {
namespace {

using kestro::KRButton;
using kestro::KRNode;

// A screen in the usual two steps: every name goes to the button hook, then its own member.
class TestScreen : public KRNode, public KRButton::Listener {
public:
    static TestScreen* create() { return kestro::createLayoutNode<TestScreen>(); }
    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override {
        _setButtonListener(name, node);
        if (target == this && std::string(name) == "krButtonClose") {
            closeButton = node;
            return true;
        }
        return false;
    }
    engine::Node* closeButton = nullptr;

protected:
    TestScreen() = default;

private:
    friend TestScreen* kestro::createLayoutNode<TestScreen>();
};

// A node still on stage when a test stops early leaves it at teardown, running its end functions:
// what they write into belongs to the fixture, not to the test body.
class KRNodeTest : public KRSceneManagerTest {
protected:
    std::vector<std::string> calls;
};

TEST_F(KRNodeTest, ButtonPrefixMustStartTheMemberName) {
    TestScreen* screen = TestScreen::create();
    struct Case {
        const char* name;
        bool gotListener;
        bool stored;
    };
    const Case cases[] = {
        {"krButtonClose", true, true}, {"krButtonAnything", true, false}, {"krButton", true, false},
        {"okkrButton", false, false},  {"KRButtonClose", false, false},   {"title", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRButton* button = KRButton::create();
        screen->closeButton = nullptr;
        EXPECT_EQ(screen->onRegisterVariable(screen, c.name, button), c.stored);
        EXPECT_EQ(button->getListener() == screen, c.gotListener);
        EXPECT_EQ(screen->closeButton == button, c.stored);
    }
    // A member assigned to another target still gets the listener but is not stored.
    KRButton* foreign = KRButton::create();
    EXPECT_FALSE(screen->onRegisterVariable(KRNode::create(), "krButtonClose", foreign));
    EXPECT_EQ(foreign->getListener(), screen);
    // A node that is not a button under a button name is left alone.
    EXPECT_FALSE(screen->onRegisterVariable(screen, "krButtonOther", engine::Node::create()));
}

TEST_F(KRNodeTest, OutsideTouchPropertyIsAcceptedButNotStored) {
    KRNode* node = KRNode::create();
    const engine::LayoutValue no = engine::LayoutValue::fromBool(false);
    EXPECT_TRUE(node->onRegisterCustomProperty(node, "isOutSideTouchClose", no));
    EXPECT_TRUE(node->isOutSideTouchClose());
    EXPECT_FALSE(node->onRegisterCustomProperty(node, "id", engine::LayoutValue::fromInt(3)));
    EXPECT_FALSE(node->onRegisterCustomProperty(KRNode::create(), "isOutSideTouchClose", no));
    EXPECT_FALSE(node->onRegisterVariable(node, "anything", engine::Node::create()));
}

TEST_F(KRNodeTest, EndFunctionsRunOnceInOrderWhenTheNodeLeaves) {
    KRNode* node = KRNode::create();
    node->retain();
    node->addEndFunc([this]() { calls.push_back("first"); });
    node->addEndFunc([this, node]() {
        calls.push_back("second");
        // Added while the list runs: waits for a next stay on stage.
        node->addEndFunc([this]() { calls.push_back("late"); });
    });
    manager->addChild(node);
    node->setLocked(true);
    EXPECT_TRUE(node->isLocked());
    node->removeFromParent();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(node->isLocked());  // leaving the stage resets the lock
    manager->addChild(node);
    node->removeFromParent();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "late"}));
    manager->addChild(node);
    node->removeFromParent();
    EXPECT_EQ(calls.size(), 3u);
    node->release();
}

TEST_F(KRNodeTest, RemoveFromParentNextFrameKeepsTheNodeForTheCurrentFrame) {
    KRNode* node = KRNode::create();
    manager->addChild(node);
    node->retain();
    node->removeFromParentNextFrame();
    EXPECT_EQ(node->getParent(), manager);
    int frames = 0;
    while (node->getParent() != nullptr && frames < 10) {
        step();
        ++frames;
    }
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, 2);
    EXPECT_EQ(node->getParent(), nullptr);
    node->release();
}

TEST_F(KRNodeTest, StartAndEndHooksBracketTheStayOnStage) {
    class HookNode : public KRNode {
    public:
        void onStart() override {
            journal->push_back(std::string("start ") + (isRunning() ? "running" : "off"));
        }
        void onEnd() override { journal->push_back(std::string("end ") + (isRunning() ? "running" : "off")); }
        std::vector<std::string>* journal = nullptr;
    };
    auto* node = engine::autoreleased(new HookNode(), &HookNode::init);
    node->journal = &journal;
    manager->addChild(node);
    node->removeFromParent();
    EXPECT_EQ(journal, (std::vector<std::string>{"start running", "end running"}));
}

}  // namespace
}  // namespace kestro_test
