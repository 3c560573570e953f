// The game's screen manager with real layouts: the loader registry, member and custom-property
// binding through the layout reader, the message popups driven by taps through the touch
// dispatch, game-node replacement, and layouts that are missing, never loaded or of the wrong
// class.
#include <string>
#include <vector>

#include "LayoutTestSupport.h"
#include "engine/base/Log.h"
#include "engine/layout/ControlLoader.h"
#include "engine/layout/NodeLoaderLibrary.h"
#include "framework/KRButton.h"
#include "framework/KRTransition.h"
#include "framework/KRUIManager.h"
#include "framework/PopupMessage.h"
#include "framework/SceneManager.h"

namespace kestro_test {
namespace {

using kestro::KRButton;
using kestro::KRUIManager;

// A popup of 560 x 420 at the centre: its confirm button at (190, 428) on screen in both looks
// (one-button look: centred at (320, 428)), the cancel button at (450, 428).
const char* const kPopupLayout = R"({
  "root": {
    "class": "PopupMessage",
    "properties": [
      {"name": "position", "type": "Position", "value": [320, 568]},
      {"name": "anchorPoint", "type": "Point", "value": [0.5, 0.5]},
      {"name": "contentSize", "type": "Size", "value": [560, 420]}
    ],
    "custom": [{"name": "isOutSideTouchClose", "type": "Check", "value": true}],
    "children": [
      {"class": "CCNode", "member": {"target": "root", "name": "one_button_node"}, "children": [
        {"class": "KRButton", "member": {"target": "root", "name": "krButtonOk"},
         "properties": [
           {"name": "position", "type": "Position", "value": [280, 70]},
           {"name": "anchorPoint", "type": "Point", "value": [0.5, 0.5]},
           {"name": "contentSize", "type": "Size", "value": [220, 84]}
         ],
         "custom": [{"name": "id", "type": "Integer", "value": 1}]}
      ]},
      {"class": "CCNode", "member": {"target": "root", "name": "two_button_node"}, "children": [
        {"class": "KRButton", "member": {"target": "root", "name": "krButtonOk"},
         "properties": [
           {"name": "position", "type": "Position", "value": [150, 70]},
           {"name": "anchorPoint", "type": "Point", "value": [0.5, 0.5]},
           {"name": "contentSize", "type": "Size", "value": [220, 84]}
         ],
         "custom": [{"name": "id", "type": "Integer", "value": 1}]},
        {"class": "KRButton", "member": {"target": "root", "name": "krButtonCancel"},
         "properties": [
           {"name": "position", "type": "Position", "value": [410, 70]},
           {"name": "anchorPoint", "type": "Point", "value": [0.5, 0.5]},
           {"name": "contentSize", "type": "Size", "value": [220, 84]}
         ],
         "custom": [{"name": "id", "type": "Integer", "value": 2}, {"name": "block", "type": "Integer", "value": 1}]}
      ]}
    ]
  }
})";

// The popup is centred by its anchor, so its lower left corner is at (320 - 280, 568 - 210) = (40,
// 358). Adding a button's position gives its place on screen: the confirm button at (150, 70)
// lands on (190, 428). The buttons are 220 wide, so in the two-button look they cover x 80 to 300
// and 340 to 560, while the single one covers 210 to 430.
const engine::Vec2 kConfirmTwo(190, 428);
// x = 320 falls in the gap between the two buttons of the other look, so this tap reaches a button
// only when the one-button group is the active one.
const engine::Vec2 kConfirmOne(320, 428);
const engine::Vec2 kCancel(450, 428);
// Left of the popup's edge at x = 40 and below its edge at y = 358, so the tap counts as outside.
// Keep it there if the size of the popup in the layout changes.
const engine::Vec2 kOutside(20, 20);

// Fixture with a valid popup layout already in the cache under the name that the popup calls look
// up. The callbacks given to the popups write their names into `calls`, so a test can check both
// which callback ran and how often.
class SceneManagerLayoutTest : public LayoutTest {
protected:
    // The base set-up has to come first: it creates the screen manager, the "ccbi_files" folder
    // that addLayout() writes into and the search path through which the layout is found again.
    void SetUp() override {
        LayoutTest::SetUp();
        addLayout("popup_message.ccbi", kPopupLayout);
    }
    // Opens a popup in the chosen look and runs it past its opening, so that a tap sent afterwards
    // meets a popup at rest. The result is null when no popup was shown, so callers that use it
    // check it first.
    PopupMessage* openPopup(bool twoButtons) {
        // The callbacks capture the fixture and run in a later frame, after this method has
        // returned; they must therefore write to a member and not to a local of this method.
        auto first = [this]() { calls.push_back("first"); };
        auto second = [this]() { calls.push_back("second"); };
        if (twoButtons) {
            SceneManager::s_pInstance->openTwoButtonPopup("", "message", first, second);
        } else {
            SceneManager::s_pInstance->openOneButtonPopup("", "message", first, second);
        }
        PopupMessage* popup = topPopup();
        // 40 frames at 60 a second are about two thirds of a second.
        step(40);  // the open animation is over
        return popup;
    }
    // Searches the dialog layer by type, because the layer also holds the popup's guard node while
    // a popup is open. A later match replaces an earlier one, so with several popups the last
    // child wins; with none the result is null.
    static PopupMessage* topPopup() {
        PopupMessage* found = nullptr;
        for (engine::Node* child : KRUIManager::s_pInstance->getDialogLayer()->getChildren()) {
            if (auto* popup = dynamic_cast<PopupMessage*>(child)) {
                found = popup;
            }
        }
        return found;
    }
    // Steps until no popup is left (at most a second).
    void stepUntilClosed() {
        // The frame limit keeps a popup that never closes from hanging the run. Reaching it
        // reports nothing here, so a test that depends on the closing has to check topPopup()
        // itself.
        for (int frame = 0; frame < 60 && topPopup() != nullptr; ++frame) {
            step();
        }
    }

    std::vector<std::string> calls;
};

// Runs both looks through a full open, tap and close cycle. A tap outside counts as the cancel
// button in the two-button look and as the confirm button in the one-button look.
TEST_F(SceneManagerLayoutTest, TwoButtonPopupRunsOnlyTheCallbackOfTheTappedButton) {
    struct Case {
        const char* what;
        bool twoButtons;
        engine::Vec2 tapAt;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"two buttons, cancel", true, kCancel, {"second"}},
        {"two buttons, confirm", true, kConfirmTwo, {"first"}},
        {"two buttons, outside", true, kOutside, {"second"}},
        {"one button, confirm", false, kConfirmOne, {"first"}},
        {"one button, outside", false, kOutside, {"first"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so the names recorded by the previous case have to go
        // before the next popup opens.
        calls.clear();
        PopupMessage* popup = openPopup(c.twoButtons);
        ASSERT_NE(popup, nullptr);
        // Before any tap the popup already holds the result that an outside tap will lead to: 2,
        // the cancel button's id, with two buttons and 1, the confirm button's id, with one.
        EXPECT_EQ(popup->getResult(), c.twoButtons ? 2 : 1);
        tap(c.tapAt);
        EXPECT_TRUE(calls.empty());  // callbacks run only once the popup has gone
        stepUntilClosed();
        EXPECT_EQ(topPopup(), nullptr);
        // Comparing the whole list also catches a callback that runs twice or a second one that
        // runs after the right one.
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(KRUIManager::s_pInstance->getDialogLayer()->getChildrenCount(), 0u);  // guard gone too
    }
}

// The tap on cancel follows the tap on confirm with no step() between them, so it arrives while
// the popup from the first tap is still on the layer. The first choice has to stand, and the
// second callback must not be added to it.
TEST_F(SceneManagerLayoutTest, PopupIgnoresTapsOnceItIsClosing) {
    openPopup(true);
    touchBegan(kConfirmTwo);
    touchEnded(kConfirmTwo);
    touchBegan(kCancel);
    touchEnded(kCancel);
    step();
    stepUntilClosed();
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
}

TEST_F(SceneManagerLayoutTest, LayoutMembersAndCustomPropertiesReachTheirNodes) {
    PopupMessage* popup = openPopup(true);
    ASSERT_NE(popup, nullptr);
    std::vector<KRButton*> buttons;
    // Walks the tree with an explicit stack, starting from the popup's children. Taking from the
    // back visits the cancel button first, then the confirm button beside it, then the one in the
    // one-button group; the checks below do not depend on that order.
    std::vector<engine::Node*> pending(popup->getChildren().begin(), popup->getChildren().end());
    while (!pending.empty()) {
        engine::Node* node = pending.back();
        pending.pop_back();
        if (auto* button = dynamic_cast<KRButton*>(node)) {
            buttons.push_back(button);
        }
        pending.insert(pending.end(), node->getChildren().begin(), node->getChildren().end());
    }
    // One button in the first group and two in the second. The layout uses the member name
    // "krButtonOk" twice, so this also shows that both nodes are built and that the later one does
    // not take the place of the earlier.
    ASSERT_EQ(buttons.size(), 3u);
    for (KRButton* button : buttons) {
        EXPECT_EQ(button->getListener(), popup);  // every "krButton..." member listens to the popup
        EXPECT_TRUE(button->getButtonId() == 1 || button->getButtonId() == 2);
    }
    // The two-button look hides the one-button group.
    const auto& groups = popup->getChildren();
    // The groups are told apart by their order in the layout, one-button group first. The count is
    // asserted because the indexes below would be out of range, or mean other nodes, if it
    // differed.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_FALSE(groups[0]->isVisible());
    EXPECT_TRUE(groups[1]->isVisible());
}

// Builds a layout whose root is itself the button, so there is no popup above it to become its
// listener. The custom values are chosen to show that a negative id, a zero flag and a string come
// through the encoder and the reader unchanged.
TEST_F(SceneManagerLayoutTest, ButtonRootYieldsAButtonWithoutListener) {
    addLayout("lone_button.ccbi", R"({"root": {"class": "KRButton",
        "properties": [{"name": "contentSize", "type": "Size", "value": [100, 50]}],
        "custom": [{"name": "id", "type": "Integer", "value": -1},
                   {"name": "block", "type": "Integer", "value": 0},
                   {"name": "sku", "type": "String", "value": "ticket_10"}]}})");
    engine::Node* node =
        kestro::KRResourceManager::s_pInstance->createNodeFromResource("lone_button.ccbi", "ccbi_files/");
    auto* button = dynamic_cast<KRButton*>(node);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getListener(), nullptr);
    EXPECT_EQ(button->getButtonId(), -1);
    EXPECT_FALSE(button->isBlock());
    EXPECT_EQ(button->getSku(), "ticket_10");
    // Each build is a fresh tree.
    EXPECT_NE(
        kestro::KRResourceManager::s_pInstance->createNodeFromResource("lone_button.ccbi", "ccbi_files/"),
        node);
    // Two entries: the popup layout loaded in SetUp() and this one. Building the button twice adds
    // none, since the cache holds layouts and not the trees made from them.
    EXPECT_EQ(kestro::KRResourceManager::s_pInstance->getCcbiCacheCount(), 2u);
}

// Besides looking up loaders by name, builds a KRTransition from a layout to show that its loader
// passes on the ordinary sprite properties.
TEST_F(SceneManagerLayoutTest, RegistryKnowsTheFrameworkClasses) {
    engine::NodeLoaderLibrary* library = engine::NodeLoaderLibrary::getInstance();
    for (const char* name : {"KRButton", "PopupMessage", "KRTransition"}) {
        EXPECT_NE(library->getNodeLoader(name), nullptr) << name;
    }
    addLayout("background.ccbi", R"({"root": {"class": "KRTransition",
        "properties": [{"name": "opacity", "type": "Byte", "value": 128},
                       {"name": "color", "type": "Color3", "value": [10, 20, 30]},
                       {"name": "flip", "type": "Flip", "value": [true, false]}]}})");
    auto* transition = dynamic_cast<kestro::KRTransition*>(
        kestro::KRResourceManager::s_pInstance->createNodeFromResource("background.ccbi", "ccbi_files/"));
    ASSERT_NE(transition, nullptr);
    // 128 does not fit a signed byte, so a reader that took the value as signed would give -128
    // here. The flip below differs between the two axes, so that swapped axes would show as well.
    EXPECT_EQ(transition->getOpacity(), 128);
    EXPECT_EQ(transition->getColor().g, 20);
    EXPECT_TRUE(transition->isFlippedX());
    EXPECT_FALSE(transition->isFlippedY());
}

// The names are compared as a list, so a missing, repeated or moved entry fails even when every
// lookup would still succeed. Registering a new layout class means adding its name here at the
// same place and raising the count.
TEST_F(SceneManagerLayoutTest, RegistryHoldsEveryLayoutClassOnceInTableOrder) {
    // The engine's slider keeps its own class name (and its own loader) at place 44.
    const std::vector<std::string> table = {"KRButton",
                                            "KRSlider",
                                            "TitleUI",
                                            "MainMenuUI",
                                            "NameSetting",
                                            "SettingsUI",
                                            "CharacterSelectUI",
                                            "CharacterDetailUI",
                                            "CopyRight",
                                            "HowToPlay",
                                            "Loading",
                                            "LogoUI",
                                            "LoginBonus",
                                            "GameUI",
                                            "EpisodeMenu",
                                            "LastEpisode",
                                            "QuestionUI",
                                            "GameMain",
                                            "GetRubyUI",
                                            "GameText",
                                            "AnnounceUI",
                                            "EndingTitle",
                                            "EpisodeTitle",
                                            "ShopUI",
                                            "NotEnoughRuby",
                                            "NotEnoughTicket",
                                            "ShopContent",
                                            "ShopItem",
                                            "ChoiceItem",
                                            "PopupMessage",
                                            "PointGetSelect",
                                            "SaveMenu",
                                            "ConsumeRubyUI",
                                            "StoryEndUI",
                                            "GameHistory",
                                            "GameHistoryText",
                                            "GameSetting",
                                            "Character",
                                            "StillDisplay",
                                            "TextSizeSetting",
                                            "TicketMenu",
                                            "ExchangeMenu",
                                            "ConsumeTicket",
                                            "CCControlSlider",
                                            "LabelAttributedBMFont",
                                            "KRTransition"};
    ASSERT_EQ(table.size(), 46u);
    EXPECT_EQ(SceneManager::getRegisteredLoaderNames(), table);
    engine::NodeLoaderLibrary* library = engine::NodeLoaderLibrary::getInstance();
    for (const std::string& name : table) {
        EXPECT_NE(library->getNodeLoader(name), nullptr) << name;
    }
    // A lookup that gives some loader is not enough for this name: the type check shows that the
    // slider's own loader is the one registered under it.
    EXPECT_NE(dynamic_cast<engine::ControlSliderLoader*>(library->getNodeLoader("CCControlSlider")), nullptr);
}

// The two screens have roots of different classes, so a cast to KRButton tells which of them is on
// the game layer: null means screen_a, the first request.
TEST_F(SceneManagerLayoutTest, TwoGameNodeReplacementsInOneFrameShowOnlyTheFirst) {
    addLayout("screen_a.ccbi", R"({"root": {"class": "CCNode"}})");
    addLayout("screen_b.ccbi", R"({"root": {"class": "KRButton"}})");
    SceneManager::s_pInstance->replaceGameNode("screen_a.ccbi");
    SceneManager::s_pInstance->replaceGameNode("screen_b.ccbi");
    step(2);
    engine::Node* game = KRUIManager::s_pInstance->getGameLayer();
    ASSERT_EQ(game->getChildrenCount(), 1u);
    EXPECT_EQ(dynamic_cast<KRButton*>(game->getChildren()[0]), nullptr);
    step(2);
    // The same request that was dropped before now succeeds, because the first replacement has
    // finished. Dropping a request therefore leaves nothing behind that blocks a later one.
    SceneManager::s_pInstance->replaceGameNode("screen_b.ccbi");
    step(2);
    ASSERT_EQ(game->getChildrenCount(), 1u);
    EXPECT_NE(dynamic_cast<KRButton*>(game->getChildren()[0]), nullptr);
}

// Goes through four ways in which a dialog layout can be unusable. In each, beginDialog() has to
// return null, name the layout in a single log line and leave the dialog layer empty.
TEST_F(SceneManagerLayoutTest, BadLayoutsShowNothingWithOneLineEach) {
    struct Case {
        const char* what;
        const char* layout;
        const char* message;
    };
    addLayout("plain_node.ccbi", R"({"root": {"class": "CCNode"}})");
    // Written directly, since the encoder would not produce such bytes. The length is given
    // because the text contains zero bytes: 4 escaped bytes and 12 characters make 16, while
    // without it the string would end after the first byte.
    writeFile("garbage.ccbi", std::string("\x05\x00\x00\x00ibcc garbage", 16));
    kestro::KRResourceManager::s_pInstance->loadCcbi("garbage.ccbi", 1);
    engine::LogCapture logged;
    kestro::KRResourceManager::s_pInstance->loadCcbi("absent.ccbi", 1);
    const Case cases[] = {
        {"root of another class", "plain_node.ccbi", "plain_node.ccbi"},
        {"never loaded", "unknown.ccbi", "unknown.ccbi"},
        {"missing file", "absent.ccbi", "absent.ccbi"},
        {"bytes that do not decode", "garbage.ccbi", "garbage.ccbi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops what loading the absent file or the previous case has logged, so that the count of
        // one below covers this beginDialog() call alone.
        logged.clear();
        EXPECT_EQ(KRUIManager::s_pInstance->beginDialog(c.layout), nullptr);
        EXPECT_TRUE(logged.contains(c.message)) << logged.text();
        EXPECT_EQ(logged.count(), 1u) << logged.text();
        EXPECT_EQ(KRUIManager::s_pInstance->getDialogLayer()->getChildrenCount(), 0u);
    }
    // A game-node replacement with a missing layout leaves the screen as it is.
    SceneManager::s_pInstance->replaceGameNode("unknown.ccbi");
    step(4);
    // A failed replacement must also end: the manager may not stay in its replacing state after
    // the frames in which a normal one would have finished.
    EXPECT_FALSE(kestro::KRSceneManager::s_pInstance->isNodeReplacing());
}

using PopupLayoutTest = LayoutTest;

// Uses the plain fixture, which loads no popup layout of its own, so the layout of the wrong class
// is the first to be cached under this name.
TEST_F(PopupLayoutTest, PopupLayoutOfAnotherClassShowsNothing) {
    addLayout("popup_message.ccbi", R"({"root": {"class": "KRButton"}})");
    engine::LogCapture logged;
    SceneManager::s_pInstance->openTwoButtonPopup("", "text", nullptr, nullptr);
    // The capture starts after the layout is loaded and the whole text is compared, so any further
    // line from opening the popup fails the test.
    EXPECT_EQ(logged.text(),
              "layout ccbi_files/popup_message.ccbi: root is not a PopupMessage, popup not shown\n");
    EXPECT_EQ(KRUIManager::s_pInstance->getDialogLayer()->getChildrenCount(), 0u);
}

}  // namespace
}  // namespace kestro_test
