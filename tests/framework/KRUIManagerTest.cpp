// The dialog manager: stacking with the touch guard, open and close animations, the one pending
// end callback, closing by an outside touch, and dialogs at a scene switch.
#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/Layer.h"
#include "framework/KRNode.h"
#include "framework/KRTouchProtect.h"
#include "framework/KRUIManager.h"

namespace kestro_test {
namespace {

using kestro::KRNode;
using kestro::KRTouchProtect;
using kestro::KRUIManager;

// A dialog with chosen presentation flags (isOutSideTouchClose, backgroundType, open and close
// animation types).
class TestDialog : public KRNode {
public:
    static TestDialog* create(bool outsideClose = true, int background = 1, int open = 1, int close = 1) {
        auto* dialog = engine::autoreleased(new TestDialog(), &TestDialog::init);
        dialog->m_isOutSideTouchClose = outsideClose;
        dialog->m_backgroundType = background;
        dialog->m_openAnimationType = open;
        dialog->m_closeAnimationType = close;
        dialog->setContentSize(engine::Size(300, 200));
        dialog->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        dialog->setPosition(320, 568);
        return dialog;
    }
};

class KRUIManagerTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        ui = KRUIManager::s_pInstance;
        ASSERT_NE(ui, nullptr);
    }
    void TearDown() override {
        for (engine::Ref* dialog : m_kept) {
            dialog->release();
        }
        GraphicsTest::TearDown();
    }
    // A dialog that stays alive until the test ends, so that it can be looked at after closing.
    TestDialog* dialog(bool outsideClose = true, int background = 1, int open = 1, int close = 1) {
        TestDialog* made = TestDialog::create(outsideClose, background, open, close);
        made->retain();
        m_kept.push_back(made);
        return made;
    }
    engine::Layer* dialogs() const { return ui->getDialogLayer(); }
    KRTouchProtect* guard() const { return dynamic_cast<KRTouchProtect*>(dialogs()->getChildByTag(1)); }
    bool isOpen(engine::Node* node) const { return node->getParent() == dialogs(); }
    // Steps until `node` has left the dialog layer; the number of frames it took.
    int stepUntilClosed(engine::Node* node) {
        int frames = 0;
        while (isOpen(node) && frames < 60) {
            step();
            ++frames;
        }
        return frames;
    }

    KRUIManager* ui = nullptr;

private:
    std::vector<engine::Ref*> m_kept;
};

TEST_F(KRUIManagerTest, LayersAreReservedContainersUnderTheSceneManager) {
    engine::Node* root = ui->getUIRoot();
    EXPECT_EQ(root->getParent(), manager);
    EXPECT_EQ(root->getLocalZOrder(), 1);
    EXPECT_EQ(ui->getGameLayer()->getLocalZOrder(), 1);
    EXPECT_EQ(dialogs()->getLocalZOrder(), 3);
    for (engine::Node* node :
         {root, static_cast<engine::Node*>(ui->getGameLayer()), static_cast<engine::Node*>(dialogs())}) {
        EXPECT_EQ(static_cast<unsigned int>(node->getTag()), 0xBAAF8002u);
    }
}

TEST_F(KRUIManagerTest, StackedDialogsMoveTheGuardAndCloseBackToTheFirst) {
    TestDialog* first = dialog(false);
    ui->beginDialog(first);
    ASSERT_NE(guard(), nullptr);
    EXPECT_EQ(first->getLocalZOrder(), 2);
    EXPECT_EQ(first->getTag(), 2);
    EXPECT_EQ(guard()->getLocalZOrder(), 1);
    EXPECT_NE(guard()->getChildByTag(0), nullptr);  // dimmed for backgroundType 1

    TestDialog* second = dialog(true, 0);
    ui->beginDialog(second);
    EXPECT_EQ(second->getLocalZOrder(), 4);
    EXPECT_EQ(guard()->getLocalZOrder(), 3);
    EXPECT_EQ(guard()->getRelationalNode(), second);
    EXPECT_NE(guard()->getChildByTag(0), nullptr);  // a dimming once added stays

    ui->endDialog(second, nullptr);
    EXPECT_GE(stepUntilClosed(second), 6);  // 0.1 s of shrinking and fading first
    ASSERT_NE(guard(), nullptr);
    EXPECT_EQ(guard()->getLocalZOrder(), 1);
    EXPECT_EQ(guard()->getRelationalNode(), first);

    // The first dialog does not close on an outside touch, and the touch reaches nothing below.
    int below = 0;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](engine::Touch*, engine::Event*) { return ++below > 0; };
    dispatcher()->addEventListenerWithFixedPriority(listener, 1);
    tap({20, 20});
    step(20);
    EXPECT_TRUE(isOpen(first));
    EXPECT_EQ(below, 0);

    ui->endDialog(first, nullptr);
    stepUntilClosed(first);
    EXPECT_EQ(guard(), nullptr);  // gone with the last dialog, dimming and all
    EXPECT_EQ(dialogs()->getChildrenCount(), 0u);
    tap({20, 20});
    EXPECT_EQ(below, 1);
}

TEST_F(KRUIManagerTest, GuardOfAnUndimmedDialogDoesNotDim) {
    ui->beginDialog(dialog(true, 0));
    ASSERT_NE(guard(), nullptr);
    EXPECT_EQ(guard()->getChildByTag(0), nullptr);
}

TEST_F(KRUIManagerTest, OpenAnimationGrowsFromLargeAndFadesIn) {
    TestDialog* shown = dialog();
    ui->beginDialog(shown);
    EXPECT_FLOAT_EQ(shown->getScale(), 1.45f);
    EXPECT_EQ(shown->getOpacity(), 96);
    step(16);  // past the 0.25 s fade
    EXPECT_EQ(shown->getOpacity(), 255);
    step(14);  // past the 0.45 s elastic scale
    EXPECT_NEAR(shown->getScale(), 1.0f, 1e-3);
}

TEST_F(KRUIManagerTest, OnlyTheLatestEndCallbackRunsWhenTheNextCloseFinishes) {
    TestDialog* a = dialog();
    TestDialog* b = dialog();
    ui->beginDialog(a);
    ui->beginDialog(b);
    std::vector<std::string> calls;
    ui->endDialog(a, [&]() { calls.push_back("a"); });
    step();
    ui->endDialog(b, [&]() { calls.push_back("b"); });
    stepUntilClosed(a);
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
    stepUntilClosed(b);
    step(5);
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
}

TEST_F(KRUIManagerTest, EndDialogWithoutNodeOnlyLeavesItsCallbackPending) {
    TestDialog* a = dialog();
    ui->beginDialog(a);
    int calls = 0;
    ui->endDialog(nullptr, [&]() { ++calls; });
    step(30);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(isOpen(a));
    tap({320, 568});  // closes a by the guard, which passes no callback of its own...
    stepUntilClosed(a);
    EXPECT_EQ(calls, 0);  // ...and so replaced the pending one with nothing
}

TEST_F(KRUIManagerTest, LoadingStyleDialogAppearsAtOnceAndGoesTheNextFrame) {
    // The busy overlay's flags: no outside-touch close, dimmed, no animations.
    TestDialog* loading = dialog(false, 1, 0, 0);
    loading->setScale(1.0f);
    ui->beginDialog(loading);
    EXPECT_FLOAT_EQ(loading->getScale(), 1.0f);
    EXPECT_EQ(loading->getOpacity(), 255);
    EXPECT_EQ(loading->getNumberOfRunningActions(), 0u);
    tap({10, 10});
    step(10);
    EXPECT_TRUE(isOpen(loading));
    int calls = 0;
    ui->endDialog(loading, [&]() { ++calls; });
    EXPECT_TRUE(isOpen(loading));
    // A 0.001-second delay: gone as soon as the action has ticked past it, with no animation.
    EXPECT_LE(stepUntilClosed(loading), 2);
    EXPECT_FLOAT_EQ(loading->getScale(), 1.0f);
    EXPECT_EQ(calls, 1);
}

TEST_F(KRUIManagerTest, OutsideTouchClosesTheTopDialogWhenItAllowsIt) {
    TestDialog* shown = dialog();
    ui->beginDialog(shown);
    int ended = 0;
    shown->addEndFunc([&]() { ++ended; });
    step(30);
    tap({10, 10});
    EXPECT_GE(stepUntilClosed(shown), 5);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(guard(), nullptr);
}

TEST_F(KRUIManagerTest, SceneSwitchEmptiesTheLayersWithoutCloseAnimations) {
    manager->startWithScene(RecordingScene::create("a", &journal));
    TestDialog* shown = dialog();
    ui->beginDialog(shown);
    int ended = 0;
    shown->addEndFunc([&]() { ++ended; });
    int callbacks = 0;
    ui->endDialog(nullptr, [&]() { ++callbacks; });
    engine::Node* screen = engine::Node::create();
    ui->getGameLayer()->addChild(screen);
    manager->replaceScene(RecordingScene::create("b", &journal));
    step(2);
    EXPECT_EQ(dialogs()->getChildrenCount(), 0u);
    EXPECT_EQ(ui->getGameLayer()->getChildrenCount(), 0u);
    EXPECT_EQ(dialogs()->getParent(), ui->getUIRoot());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(callbacks, 0);
    // The layer still works for the next scene's dialogs.
    TestDialog* next = dialog();
    ui->beginDialog(next);
    EXPECT_EQ(next->getLocalZOrder(), 2);
}

}  // namespace
}  // namespace kestro_test
