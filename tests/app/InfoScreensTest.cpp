// The information screens of the settings area (text size, instructions, credits) and the
// announcement dialog, and the back key (Escape) on every screen and dialog that has a way back,
// driven by taps and keys through the real dispatchers with the shipped content and layouts.
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/text/Label.h"
#include "framework/KRButton.h"
#include "framework/KRSoundManager.h"
#include "menu/AnnounceUI.h"
#include "menu/CharacterDetailUI.h"
#include "menu/CharacterSelectUI.h"
#include "menu/CopyRight.h"
#include "menu/EpisodeMenu.h"
#include "menu/HowToPlay.h"
#include "menu/LastEpisode.h"
#include "menu/MainMenuScene.h"
#include "menu/MainMenuUI.h"
#include "menu/SaveMenu.h"
#include "menu/SettingsUI.h"
#include "menu/TextSizeSetting.h"
#include "shop/ShopUI.h"
#include "story/GameText.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/MenuScreenFixture.h"
#include "tests/engine/RenderTestSupport.h"

namespace kestro_test {
namespace {

using Key = engine::EventKeyboard::KeyCode;

constexpr const char* kConfirmSound = "se/ket.m4a";
constexpr const char* kCancelSound = "se/but.m4a";
const engine::Vec2 kOutsideDialogs{320, 60};

class InfoScreensTest : public MenuScreenTest {
protected:
    void SetUp() override {
        MenuScreenTest::SetUp();
        for (const char* layout : {"announce.ccbi", "get_ruby.ccbi", "game/not_enough_ticket.ccbi"}) {
            kestro::KRResourceManager::s_pInstance->loadCcbi(layout, 1);
        }
        engine::AudioEngine::useNullOutput(true);
        ASSERT_TRUE(kestro::KRSoundManager::create());
    }
    void TearDown() override {
        kestro::KRSoundManager::destroy();
        MenuScreenTest::TearDown();
    }

    static engine::Node* currentScreen() {
        const auto& screens = kestro::KRUIManager::s_pInstance->getGameLayer()->getChildren();
        return screens.empty() ? nullptr : screens.back();
    }
    template <class T>
    static T* openDialog(const char* layout) {
        auto* dialog = dynamic_cast<T*>(kestro::KRUIManager::s_pInstance->beginDialog(layout));
        step(40);  // past the opening animation
        return dialog;
    }
    static bool inDialogLayer(const engine::Node* node) {
        for (engine::Node* child : kestro::KRUIManager::s_pInstance->getDialogLayer()->getChildren()) {
            if (child == node) {
                return true;
            }
        }
        return false;
    }

    // The button with `id` that reports to `owner`, and a tap on it.
    static kestro::KRButton* button(kestro::KRNode* owner, int id) {
        return buttonOf(owner, id, dynamic_cast<kestro::KRButton::Listener*>(owner));
    }
    static void tapButton(kestro::KRNode* owner, int id) {
        tapButtonOf(owner, id, dynamic_cast<kestro::KRButton::Listener*>(owner));
        step(4);
    }
    static void pressEscape() {
        dispatcher()->handleKeyPressed(Key::Escape);
        dispatcher()->handleKeyReleased(Key::Escape);
        step(3);
    }
    static std::string lastEffect() { return kestro::KRSoundManager::s_pInstance->getLastSEFileName(); }
    // A new sound manager: no effect asked for yet.
    static void forgetEffects() {
        kestro::KRSoundManager::destroy();
        ASSERT_TRUE(kestro::KRSoundManager::create());
    }

    static engine::Label* previewLabel(TextSizeSetting* screen) {
        std::vector<GameText*> windows;
        std::function<void(engine::Node*)> walk = [&](engine::Node* node) {
            if (auto* window = dynamic_cast<GameText*>(node)) {
                windows.push_back(window);
            }
            for (engine::Node* child : node->getChildren()) {
                walk(child);
            }
        };
        walk(screen);
        EXPECT_EQ(windows.size(), 1u);
        return windows.empty() ? nullptr : windows.front()->getTextLabel();
    }

    // What the popups' callbacks record: a popup left open runs one at teardown, after the test
    // body, so the record belongs to the fixture.
    std::vector<std::string> ran;
};

TEST_F(InfoScreensTest, TextSizeChoiceGreysTheCurrentSizeAndShowsItAtOnce) {
    struct Case {
        int entered;
        int tapped;  // the other size's button
        int chosen;
    };
    for (const Case& c :
         {Case{1, TextSizeSetting::kNormalSize, 0}, Case{0, TextSizeSetting::kLargeSize, 1}}) {
        SCOPED_TRACE(c.entered);
        GameManager::getInstance()->setTextSize(c.entered);
        auto* screen = showScreen<TextSizeSetting>("text_size_setting.ccbi");
        ASSERT_NE(screen, nullptr);
        engine::Label* preview = previewLabel(screen);
        ASSERT_NE(preview, nullptr);
        // The window shows the message from its start, as much as fits at that size.
        ASSERT_FALSE(preview->getString().empty());
        EXPECT_EQ(text(TextSizeSetting::kPreviewMessage).rfind(preview->getString(), 0), 0u);
        EXPECT_NE(text(TextSizeSetting::kPreviewMessage), TextSizeSetting::kPreviewMessage);
        EXPECT_FLOAT_EQ(preview->getTTFConfig().fontSize, GameText::getTextFontSize(c.entered));
        const int enteredId = c.entered == 0 ? TextSizeSetting::kNormalSize : TextSizeSetting::kLargeSize;
        EXPECT_TRUE(button(screen, enteredId)->isGray());
        EXPECT_TRUE(button(screen, c.tapped)->isActive());

        // The grey button takes no tap; the other one switches the preview at once.
        forgetEffects();
        tapButton(screen, enteredId);
        EXPECT_EQ(lastEffect(), "");
        EXPECT_EQ(GameManager::getInstance()->getTextSize(), c.entered);
        tapButton(screen, c.tapped);
        EXPECT_EQ(lastEffect(), kConfirmSound);
        EXPECT_EQ(GameManager::getInstance()->getTextSize(), c.chosen);
        EXPECT_FLOAT_EQ(preview->getTTFConfig().fontSize, GameText::getTextFontSize(c.chosen));
        EXPECT_TRUE(button(screen, enteredId)->isActive());
        EXPECT_TRUE(button(screen, c.tapped)->isGray());
        EXPECT_EQ(engine::KeyValueStore::getInstance()->getIntegerForKey("TEXT_SIZE_SETTING"), c.chosen);
    }
    // The story's own text window, built afterwards, reads at the size chosen last.
    auto* story = dynamic_cast<GameText*>(
        kestro::KRResourceManager::s_pInstance->createNodeFromResource("game/game_text.ccbi", "ccbi_files/"));
    if (story == nullptr) {
        kestro::KRResourceManager::s_pInstance->loadCcbi("game/game_text.ccbi", 1);
        story = dynamic_cast<GameText*>(kestro::KRResourceManager::s_pInstance->createNodeFromResource(
            "game/game_text.ccbi", "ccbi_files/"));
    }
    ASSERT_NE(story, nullptr);
    scene()->addChild(story);
    step();
    EXPECT_FLOAT_EQ(story->getTextLabel()->getTTFConfig().fontSize, GameText::getTextFontSize(1));
}

TEST_F(InfoScreensTest, InstructionsTurnThroughThreePagesBetweenGreyArrows) {
    auto* screen = showScreen<HowToPlay>("how_to_play.ccbi");
    ASSERT_NE(screen, nullptr);
    std::vector<engine::Node*> pages;
    for (engine::Node* child : screen->getChildren()) {
        if (child->getChildrenCount() == 4 && dynamic_cast<kestro::KRButton*>(child) == nullptr) {
            pages.push_back(child);
        }
    }
    ASSERT_EQ(pages.size(), 3u);
    // Taps on "next" three times: the third finds the arrow grey and does nothing; then back.
    struct Step {
        int tapped;  // 0: none, the screen as entered
        int page;
        bool previousActive;
        bool nextActive;
        const char* effect;
    };
    const Step steps[] = {
        {0, 1, false, true, ""},
        {HowToPlay::kNext, 2, true, true, kConfirmSound},
        {HowToPlay::kNext, 3, true, false, kConfirmSound},
        {HowToPlay::kNext, 3, true, false, ""},
        {HowToPlay::kPrevious, 2, true, true, kConfirmSound},
        {HowToPlay::kPrevious, 1, false, true, kConfirmSound},
        {HowToPlay::kPrevious, 1, false, true, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "tap " << s.tapped << " to page " << s.page);
        forgetEffects();
        if (s.tapped != 0) {
            tapButton(screen, s.tapped);
        }
        EXPECT_EQ(screen->getPage(), s.page);
        EXPECT_EQ(lastEffect(), s.effect);
        for (int page = 1; page <= 3; ++page) {
            EXPECT_EQ(pages[page - 1]->isVisible(), page == s.page) << page;
        }
        kestro::KRButton* previous = button(screen, HowToPlay::kPrevious);
        kestro::KRButton* next = button(screen, HowToPlay::kNext);
        EXPECT_EQ(previous->isActive(), s.previousActive);
        EXPECT_EQ(previous->isGray(), !s.previousActive);
        EXPECT_EQ(next->isActive(), s.nextActive);
        EXPECT_EQ(next->isGray(), !s.nextActive);
    }
    // The instructions are set in the game's font; every page has its own.
    std::vector<std::string> descriptions;
    for (engine::Node* page : pages) {
        for (engine::Node* child : page->getChildren()) {
            auto* label = dynamic_cast<engine::Label*>(child);
            if (label != nullptr && label->getString().size() > 60) {
                EXPECT_EQ(label->getTTFConfig().fontFilePath, HowToPlay::kFontFile);
                descriptions.push_back(label->getString());
            }
        }
    }
    ASSERT_EQ(descriptions.size(), 3u);
    EXPECT_NE(descriptions[0], descriptions[1]);
    EXPECT_NE(descriptions[1], descriptions[2]);
}

// What one press of a screen's way back leads to: the screen then shown and the effect played.
struct BackOutcome {
    std::string screen;
    std::string effect;
};

TEST_F(InfoScreensTest, BackKeyOnAScreenDoesWhatItsBackButtonDoes) {
    struct Case {
        const char* layout;
        int backId;
        const std::type_info& reached;
    };
    GameManager::getInstance()->setEpisodeId(kRoute);
    for (const Case& c :
         {Case{"text_size_setting.ccbi", TextSizeSetting::kBack, typeid(SettingsUI)},
          Case{"how_to_play.ccbi", HowToPlay::kBack, typeid(SettingsUI)},
          Case{"copyright.ccbi", CopyRight::kBack, typeid(SettingsUI)},
          Case{"charactersentaku.ccbi", CharacterSelectUI::kBack, typeid(MainMenuUI)},
          Case{"character_explanation.ccbi", CharacterDetailUI::kBack, typeid(CharacterSelectUI)},
          Case{"episode.ccbi", EpisodeMenu::kBack, typeid(CharacterDetailUI)},
          Case{"last_episode.ccbi", LastEpisode::kBack, typeid(CharacterDetailUI)}}) {
        SCOPED_TRACE(c.layout);
        auto press = [&](bool byKey) {
            forgetEffects();
            auto* screen = showScreen<kestro::KRNode>(c.layout);
            EXPECT_NE(screen, nullptr);
            if (screen == nullptr) {
                return BackOutcome{};
            }
            // Screens that ask the server for something on entry are locked until it answered.
            EXPECT_TRUE(runUntil([screen] { return !screen->isLocked(); }));
            EXPECT_TRUE(popupNodes().empty());
            if (byKey) {
                pressEscape();
            } else {
                tapButton(screen, c.backId);
            }
            step(4);
            engine::Node* shown = currentScreen();
            return BackOutcome{shown == nullptr ? "none" : typeid(*shown).name(), lastEffect()};
        };
        const BackOutcome tapped = press(false);
        const BackOutcome keyed = press(true);
        EXPECT_EQ(tapped.screen, c.reached.name());
        EXPECT_EQ(tapped.effect, kCancelSound);
        EXPECT_EQ(keyed.screen, tapped.screen);
        EXPECT_EQ(keyed.effect, tapped.effect);
    }
    // Screens without a back button, or locked ones, ignore the key.
    auto* menu = showScreen<MainMenuUI>("mainmenu.ccbi");
    ASSERT_NE(menu, nullptr);
    forgetEffects();
    pressEscape();
    EXPECT_EQ(currentScreen(), menu);
    auto* select = showScreen<CharacterSelectUI>("charactersentaku.ccbi");
    ASSERT_NE(select, nullptr);
    select->setLocked(true);
    pressEscape();
    step(4);
    EXPECT_EQ(currentScreen(), select);
    EXPECT_EQ(lastEffect(), "");
}

TEST_F(InfoScreensTest, BackKeyClosesTheTopmostDialogAsItsCancelWould) {
    MasterDataManager::getInstance()->applyProductDetails({}, "1");
    ASSERT_NE(showScreen<MainMenuUI>("mainmenu.ccbi"), nullptr);
    step(20);
    ASSERT_TRUE(popupNodes().empty());
    // Each dialog's way back by a finger (its cancel or close button, or a touch outside when it
    // has none), then by the key: the same close, the same effect.
    for (const char* layout :
         {"announce.ccbi", "save_menu.ccbi", "shop.ccbi", "point_get_select.ccbi", "game/exchange.ccbi",
          "game/not_enough_ruby.ccbi", "game/not_enough_ticket.ccbi", "game/consume_ticket.ccbi",
          "consume_ruby.ccbi", "login_bonus.ccbi", "get_ruby.ccbi"}) {
        SCOPED_TRACE(layout);
        std::string effects[2];
        for (bool byKey : {false, true}) {
            engine::RefPtr<kestro::KRNode> dialog(openDialog<kestro::KRNode>(layout));
            ASSERT_NE(dialog, nullptr);
            forgetEffects();
            if (byKey) {
                pressEscape();
            } else if (dialog->getBackButtonId() != 0) {
                tapButton(dialog.get(), dialog->getBackButtonId());
            } else {
                tap(kOutsideDialogs);
            }
            step(30);
            EXPECT_FALSE(inDialogLayer(dialog.get())) << byKey;
            effects[byKey ? 1 : 0] = lastEffect();
            EXPECT_NE(dynamic_cast<MainMenuUI*>(currentScreen()), nullptr);
            kestro::KRUIManager::s_pInstance->getDialogLayer()->removeAllChildren();
        }
        EXPECT_EQ(effects[1], effects[0]);
    }

    // Popups: the two-button one runs its cancel callback, the one-button one its only one.
    SceneManager::s_pInstance->openTwoButtonPopup(
        "", "two", [this] { ran.push_back("yes"); }, [this] { ran.push_back("no"); });
    SceneManager::s_pInstance->openOneButtonPopup(
        "", "one", [this] { ran.push_back("ok"); }, [this] { ran.push_back("second"); });
    step(40);
    pressEscape();
    step(30);
    EXPECT_EQ(ran, std::vector<std::string>{"ok"});
    forgetEffects();
    pressEscape();
    step(30);
    EXPECT_EQ(ran, (std::vector<std::string>{"ok", "no"}));
    EXPECT_EQ(lastEffect(), kCancelSound);
    EXPECT_TRUE(popupNodes().empty());

    // Only the topmost dialog is asked: a busy overlay that cannot be closed keeps the key from
    // the save menu under it and from the screen.
    engine::RefPtr<SaveMenu> saves(openDialog<SaveMenu>("save_menu.ccbi"));
    ASSERT_NE(saves, nullptr);
    engine::RefPtr<kestro::KRNode> busy(openDialog<kestro::KRNode>("loading.ccbi"));
    ASSERT_NE(busy, nullptr);
    pressEscape();
    step(30);
    EXPECT_TRUE(inDialogLayer(busy.get()));
    EXPECT_TRUE(inDialogLayer(saves.get()));
    kestro::KRUIManager::s_pInstance->endDialog(busy.get(), nullptr);
    step(5);
    pressEscape();
    step(30);
    EXPECT_FALSE(inDialogLayer(saves.get()));
    EXPECT_NE(dynamic_cast<MainMenuUI*>(currentScreen()), nullptr);
}

TEST_F(InfoScreensTest, AnnouncementShowsItsMessagesAndClosesOnlyOnATouchOutside) {
    engine::RefPtr<AnnounceUI> announce(openDialog<AnnounceUI>("announce.ccbi"));
    ASSERT_NE(announce, nullptr);
    std::vector<std::string> shown;
    std::function<void(engine::Node*)> walk = [&](engine::Node* node) {
        if (auto* label = dynamic_cast<engine::Label*>(node)) {
            shown.push_back(label->getString());
        }
        for (engine::Node* child : node->getChildren()) {
            walk(child);
        }
    };
    walk(announce.get());
    for (const char* key : {"MS_ANNOUNCE_TITLE", "MS_ANNOUNCE_MESSAGE", "MS_ANNOUNCE_CLOSE"}) {
        EXPECT_NE(std::find(shown.begin(), shown.end(), text(key)), shown.end()) << key;
        EXPECT_NE(text(key), key);
    }
    // Its button takes a tap on the panel and does nothing with it.
    kestro::KRButton* panel = nullptr;
    std::vector<kestro::KRButton*> buttons;
    collectButtons(announce.get(), buttons);
    ASSERT_EQ(buttons.size(), 1u);
    panel = buttons.front();
    const engine::Size size = panel->getContentSize();
    for (const engine::Vec2 local : {engine::Vec2(size.width / 2, size.height / 2), engine::Vec2(20, 20)}) {
        tap(panel->convertToWorldSpace(local));
        step(30);
        EXPECT_TRUE(inDialogLayer(announce.get()));
    }
    tap(kOutsideDialogs);
    step(30);
    EXPECT_FALSE(inDialogLayer(announce.get()));
    EXPECT_TRUE(kestro::KRUIManager::s_pInstance->getDialogLayer()->getChildren().empty());
}

TEST_F(InfoScreensTest, ScreensWithoutTheirMembersStillStartAndAnswer) {
    // A layout of another shape binds nothing: the screens start, take the back key and the taps
    // their buttons would bring, and end without the members they would fill.
    engine::RefPtr<TextSizeSetting> sizes(TextSizeSetting::create());
    engine::RefPtr<HowToPlay> instructions(HowToPlay::create());
    const std::vector<engine::RefPtr<kestro::KRNode>> bare = {
        engine::RefPtr<kestro::KRNode>(sizes.get()), engine::RefPtr<kestro::KRNode>(instructions.get()),
        engine::RefPtr<kestro::KRNode>(CopyRight::create()),
        engine::RefPtr<kestro::KRNode>(AnnounceUI::create())};
    for (const auto& screen : bare) {
        ASSERT_NE(screen, nullptr);
        kestro::KRUIManager::s_pInstance->getGameLayer()->addChild(screen.get());
        step(2);
        pressEscape();  // no back button to press
        EXPECT_EQ(currentScreen(), screen.get());
        screen->removeFromParent();
    }
    engine::RefPtr<kestro::KRButton> next(kestro::KRButton::create());
    next->setButtonId(HowToPlay::kNext);
    for (int tapped = 0; tapped < 4; ++tapped) {
        instructions->onTap(next.get(), nullptr);
    }
    EXPECT_EQ(instructions->getPage(), 3);
    next->setButtonId(TextSizeSetting::kLargeSize);
    sizes->onTap(next.get(), nullptr);
    EXPECT_EQ(GameManager::getInstance()->getTextSize(), 1);
    EXPECT_TRUE(popupNodes().empty());
}

TEST_F(InfoScreensTest, ReferenceImages) {
    GameManager::getInstance()->setTextSize(1);
    ASSERT_NE(showScreen<TextSizeSetting>("text_size_setting.ccbi"), nullptr);
    step(10);
    EXPECT_TRUE(rendertest::matchesGolden(drawFrame(), "info_text_size"));

    auto* instructions = showScreen<HowToPlay>("how_to_play.ccbi");
    ASSERT_NE(instructions, nullptr);
    tapButton(instructions, HowToPlay::kNext);
    step(20);  // the arrow's press has settled
    EXPECT_TRUE(rendertest::matchesGolden(drawFrame(), "info_how_to_play"));
}

}  // namespace
}  // namespace kestro_test
