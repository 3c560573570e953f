// The dialog manager: stacking with the touch guard, open and close animations, the one pending
// end callback, closing by an outside touch, and dialogs at a scene switch.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "GraphicsTestSupport.h"
#include "engine/base/Log.h"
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

// A logical scene that runs the given functions as it begins and as it ends.
class ScriptedScene : public kestro::KRScene {
public:
    static ScriptedScene* create(std::function<void()> begin, std::function<void()> end) {
        return engine::autoreleased(new ScriptedScene(std::move(begin), std::move(end)),
                                    &ScriptedScene::init);
    }
    void beginScene() override {
        if (m_begin) {
            m_begin();
        }
    }
    void endScene() override {
        if (m_end) {
            m_end();
        }
    }

private:
    ScriptedScene(std::function<void()> begin, std::function<void()> end)
        : m_begin(std::move(begin)), m_end(std::move(end)) {}
    std::function<void()> m_begin;
    std::function<void()> m_end;
};

class KRUIManagerTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        ui = KRUIManager::s_pInstance;
        ASSERT_NE(ui, nullptr);
    }
    void TearDown() override {
        reopening = false;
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

    // A dialog that opens another like itself as it goes, while `reopening` is set.
    void openSelfReopening() {
        TestDialog* next = TestDialog::create();
        next->addEndFunc([this] {
            ++ended;
            if (reopening) {
                openSelfReopening();
            }
        });
        ui->beginDialog(next);
    }

    KRUIManager* ui = nullptr;
    bool reopening = false;
    // What end functions and end callbacks count. A dialog left open runs its end functions at
    // teardown, after the test body: the counts belong to the fixture.
    std::vector<std::string> calls;
    int ended = 0;
    int callbacks = 0;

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
    ui->endDialog(a, [this]() { calls.push_back("a"); });
    step();
    ui->endDialog(b, [this]() { calls.push_back("b"); });
    stepUntilClosed(a);
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
    stepUntilClosed(b);
    step(5);
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
}

TEST_F(KRUIManagerTest, EndDialogWithoutNodeOnlyLeavesItsCallbackPending) {
    TestDialog* a = dialog();
    ui->beginDialog(a);
    ui->endDialog(nullptr, [this]() { ++callbacks; });
    step(30);
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(isOpen(a));
    tap({320, 568});  // closes a by the guard, which passes no callback of its own...
    stepUntilClosed(a);
    EXPECT_EQ(callbacks, 0);  // ...and so replaced the pending one with nothing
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
    ui->endDialog(loading, [this]() { ++callbacks; });
    EXPECT_TRUE(isOpen(loading));
    // A 0.001-second delay: gone as soon as the action has ticked past it, with no animation.
    EXPECT_LE(stepUntilClosed(loading), 2);
    EXPECT_FLOAT_EQ(loading->getScale(), 1.0f);
    EXPECT_EQ(callbacks, 1);
}

TEST_F(KRUIManagerTest, OutsideTouchClosesTheTopDialogWhenItAllowsIt) {
    TestDialog* shown = dialog();
    ui->beginDialog(shown);
    shown->addEndFunc([this]() { ++ended; });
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
    shown->addEndFunc([this]() { ++ended; });
    ui->endDialog(nullptr, [this]() { ++callbacks; });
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

// The leaving scene closes its notice with a follow-up as it ends, after the switch has taken the
// notice away; the next scene has just opened a busy overlay and closed it at once. The old
// scene's follow-up must not run when the new scene's overlay goes, the new one's own must; and a
// notice the old scene opens on its way out does not stay over the next scene.
TEST_F(KRUIManagerTest, WhatTheLeavingSceneLeavesPendingNeverAnswersTheNextScene) {
    TestDialog* notice = dialog();
    TestDialog* lastWord = dialog();
    TestDialog* loading = dialog(false, 1, 0, 0);
    manager->startWithScene(ScriptedScene::create(nullptr, [this, notice, lastWord] {
        ui->endDialog(notice, [this] { calls.push_back("old scene"); });
        ui->beginDialog(lastWord);
    }));
    ui->beginDialog(notice);
    manager->replaceScene(ScriptedScene::create(
        [this, loading] {
            ui->beginDialog(loading);
            ui->endDialog(loading, [this] { calls.push_back("new scene"); });
        },
        nullptr));
    step(2);
    EXPECT_FALSE(isOpen(notice));
    EXPECT_FALSE(isOpen(lastWord));
    EXPECT_TRUE(isOpen(loading));
    stepUntilClosed(loading);
    step(10);
    EXPECT_EQ(calls, (std::vector<std::string>{"new scene"}));
    EXPECT_EQ(dialogs()->getChildrenCount(), 0u);
}

// Exit handlers of what a scene switch removes may open more: a screen or dialog that opens the
// next one as it goes. All of it goes too, each with its own exit processing, whichever layer it
// lands in and in whichever order the layers are emptied.
TEST_F(KRUIManagerTest, SceneSwitchRemovesWhatExitHandlersOpenWhileItRuns) {
    struct Case {
        const char* name;
        bool leaverIsDialog;
        bool opensDialog;
    };
    const Case cases[] = {
        {"dialog opens a dialog", true, true},
        {"dialog opens a screen", true, false},
        {"screen opens a screen", false, false},
        {"screen opens a dialog", false, true},
    };
    manager->startWithScene(RecordingScene::create("first", &journal));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ended = 0;
        TestDialog* opened = dialog();
        opened->addEndFunc([this] { ++ended; });
        TestDialog* leaver = dialog();
        leaver->addEndFunc([this, opened, opensDialog = c.opensDialog] {
            if (opensDialog) {
                ui->beginDialog(opened);
            } else {
                ui->getGameLayer()->addChild(opened);
            }
        });
        if (c.leaverIsDialog) {
            ui->beginDialog(leaver);
        } else {
            ui->getGameLayer()->addChild(leaver);
        }
        manager->replaceScene(RecordingScene::create(c.name, &journal));
        step(4);
        ASSERT_FALSE(manager->isSceneSwitching());
        EXPECT_EQ(opened->getParent(), nullptr);
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(dialogs()->getChildrenCount(), 0u);  // the guard went with the last dialog
        EXPECT_EQ(ui->getGameLayer()->getChildrenCount(), 0u);
    }
}

// A dialog that opens another like itself each time it goes would never let the switch end: the
// switch stops after a bounded number of rounds, says so, and the scene still changes.
TEST_F(KRUIManagerTest, ExitHandlersThatReopenForeverDoNotHoldUpTheSwitch) {
    manager->startWithScene(RecordingScene::create("first", &journal));
    reopening = true;
    openSelfReopening();
    engine::LogCapture log;
    kestro::KRScene* second = RecordingScene::create("second", &journal);
    manager->replaceScene(second);
    step(2);
    EXPECT_EQ(manager->getCurrentScene(), second);
    EXPECT_TRUE(log.contains("exit handlers kept adding nodes")) << log.text();
    EXPECT_GT(ended, 1);
    EXPECT_EQ(dialogs()->getChildrenCount(), 2u);  // the last one, with its guard
}

}  // namespace
}  // namespace kestro_test
