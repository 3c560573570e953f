// The reader's comforts on the real story screen over the shipped content, with taps through the
// touch dispatcher: the text window taking the opacity chosen in the settings once they close,
// the language switched in the middle of a chapter (the page again in the other language, and
// the dialogs opened after it in that language too), and a position saved from the overlay and
// loaded again from the settings.
#include <algorithm>
#include <string>
#include <vector>

#include "PlayerTestSupport.h"
#include "data/MasterDataManager.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/text/Label.h"
#include "story/GameHistory.h"
#include "story/GameSetting.h"
#include "story/GameText.h"
#include "story/GameUI.h"
#include "story/StoryMasterData.h"

namespace player_test {
namespace {

// The settings dialog on screen: the opacity slider's track runs from x 120 to 520.
const engine::Vec2 kOpacityFull(520, 768);
const engine::Vec2 kOpacityPastTheLeftEnd(-200, 768);
const engine::Vec2 kOpacityNone(120, 768);

class ReadingComfortPlayerTest : public PlayerTest {
protected:
    ReadingComfortPlayerTest() : PlayerTest(false) {}

    // The prologue from its first page, the title card gone.
    bool openPrologue() {
        game->setTransLang(1);
        return game->loadGame(1, 1) && startScene() && dismissTitleCard() && waitIdle();
    }
    // A tap on the overlay's button, then the frames that let a dialog open.
    bool overlay(int id) {
        const bool tapped = storyread::tapButton(screen()->getGameUI(), id);
        step(storyread::kDialogSettleFrames);
        return tapped;
    }
    template <class T>
    static T* shown() {
        return dynamic_cast<T*>(dialog());
    }
    void drag(const engine::Vec2& from, const engine::Vec2& to) {
        engine::EventDispatcher* touches = engine::Director::getInstance()->getEventDispatcher();
        touches->handleTouchesBegan({1}, {from});
        step();
        for (int i = 1; i <= 8; ++i) {
            touches->handleTouchesMoved({1}, {from + (to - from) * (static_cast<float>(i) / 8.0f)});
            step();
        }
        touches->handleTouchesEnded({1}, {to});
        step();
    }
    static bool shows(engine::Node* node, const std::string& text) {
        if (auto* label = dynamic_cast<engine::Label*>(node);
            label != nullptr && label->getString() == text) {
            return true;
        }
        const auto& children = node->getChildren();
        return std::any_of(children.begin(), children.end(),
                           [&text](engine::Node* child) { return shows(child, text); });
    }
    const SceneMasterData* page(int id) const {
        const std::vector<SceneMasterData*>& pages = game->getStoryMasterData()->getSceneList();
        return pages[static_cast<size_t>(id - 1)];
    }
};

TEST_F(ReadingComfortPlayerTest, TheTextWindowTakesTheChosenOpacityWhenTheSettingsClose) {
    ASSERT_TRUE(openPrologue());
    engine::Node* box = screen()->getGameText()->getTextBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getOpacity(), 255);
    ASSERT_TRUE(overlay(GameUI::kSettings));
    GameSetting* setting = shown<GameSetting>();
    ASSERT_NE(setting, nullptr);
    drag(kOpacityFull, kOpacityPastTheLeftEnd);
    // Stored at once; the window follows once the dialog has gone.
    EXPECT_FLOAT_EQ(game->getTextOpacity(), 0.0f);
    EXPECT_EQ(box->getOpacity(), 255);
    setting->close();
    ASSERT_TRUE(stepUntil([] { return dialog() == nullptr; }));
    EXPECT_EQ(box->getOpacity(), 0);
    // And back, half way this time.
    ASSERT_TRUE(overlay(GameUI::kSettings));
    drag(kOpacityNone, engine::Vec2(320, 768));
    shown<GameSetting>()->close();
    ASSERT_TRUE(stepUntil([] { return dialog() == nullptr; }));
    EXPECT_NEAR(box->getOpacity(), 127, 8);
}

// The reader switches to English on the second page: the same page again in English, nothing
// read twice, and the settings dialog and the backlog opened now speak English too.
TEST_F(ReadingComfortPlayerTest, TheLanguageSwitchedInTheMiddleOfAChapter) {
    ASSERT_TRUE(game->isTransAvailable());
    ASSERT_TRUE(openPrologue());
    tapScreen();
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(pageId(), 2);
    ASSERT_FALSE(page(2)->getEn().empty());
    const MasterDataManager* master = MasterDataManager::getInstance();
    const std::string japanese = master->i18n("MS_GAME_SETTING_TITLE");
    const std::string english = master->i18n("MS_GAME_SETTING_TITLE", MasterDataManager::kMessageLangEnglish);
    ASSERT_NE(japanese, english);

    ASSERT_TRUE(overlay(GameUI::kSettings));
    EXPECT_TRUE(shows(shown<GameSetting>(), japanese));
    shown<GameSetting>()->close();
    ASSERT_TRUE(stepUntil([] { return dialog() == nullptr; }));

    ASSERT_TRUE(storyread::tapButton(screen()->getGameUI(), GameUI::kLanguage));
    ASSERT_TRUE(stepUntil([this] { return screen()->getText() == page(2)->getEn(); }));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(pageId(), 2);
    EXPECT_EQ(game->getPageIdList(), (std::vector<int>{1, 2}));

    ASSERT_TRUE(overlay(GameUI::kSettings));
    EXPECT_TRUE(shows(shown<GameSetting>(), english));
    EXPECT_FALSE(shows(shown<GameSetting>(), japanese));
    shown<GameSetting>()->close();
    ASSERT_TRUE(stepUntil([] { return dialog() == nullptr; }));
    ASSERT_TRUE(storyread::tapButton(screen()->getGameUI(), GameUI::kBacklog));
    step(2);
    // The backlog is no dialog: it lies in the dialog layer on its own.
    GameHistory* history = nullptr;
    for (engine::Node* child : kestro::KRUIManager::s_pInstance->getDialogLayer()->getChildren()) {
        history = history != nullptr ? history : dynamic_cast<GameHistory*>(child);
    }
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(
        shows(history, master->i18n("MS_GAME_HISTORY_TITLE", MasterDataManager::kMessageLangEnglish)));
    history->close();
    step(2);

    // On in English.
    tapScreen();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(pageId(), 3);
    EXPECT_EQ(screen()->getText(), GameManager::replaceNamePlaceholders(page(3)->getEn()));
}

// Saved from the overlay, read on, then loaded from the settings: the screen shows the saved page
// again, with the pages read before it as the history.
TEST_F(ReadingComfortPlayerTest, APositionSavedFromTheOverlayIsLoadedFromTheSettings) {
    ASSERT_TRUE(openPrologue());
    for (int i = 0; i < 2; ++i) {
        tapScreen();
        ASSERT_TRUE(waitIdle());
    }
    ASSERT_EQ(pageId(), 3);
    const std::string saved = screen()->getText();
    ASSERT_TRUE(storyread::tapButton(screen()->getGameUI(), GameUI::kSave));
    step(storyread::kDialogSettleFrames);
    ASSERT_NE(dialog(), nullptr);  // "saved"
    storyread::tapAt(engine::Vec2(5, 5));
    ASSERT_TRUE(stepUntil([] { return dialog() == nullptr; }));
    for (int i = 0; i < 2; ++i) {
        tapScreen();
        ASSERT_TRUE(waitIdle());
    }
    ASSERT_EQ(pageId(), 5);

    ASSERT_TRUE(overlay(GameUI::kSettings));
    ASSERT_TRUE(storyread::tapButton(shown<GameSetting>(), GameSetting::kLoad));
    ASSERT_TRUE(stepUntil([] { return dialog() == nullptr; }));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(pageId(), 3);
    EXPECT_EQ(game->getPageIdList(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(screen()->getText(), saved);
    tapScreen();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(pageId(), 4);
}

}  // namespace
}  // namespace player_test
