// The economy dialogs speak the reading language while they lie over the story: opened from a
// prologue read in English they show their English texts; the same dialogs, with the reader's
// choice unchanged, opened over the main menu show the primary texts as before.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "PlayerTestSupport.h"
#include "data/MasterDataManager.h"
#include "engine/text/Label.h"
#include "framework/KRSceneManager.h"
#include "framework/SceneManager.h"
#include "menu/MainMenuScene.h"

namespace player_test {
namespace {

struct DialogCase {
    const char* name;
    // Opens the dialog through the game's own entry to it.
    std::function<void()> open;
    // A key whose text the dialog shows.
    const char* key;
};

void beginDialog(const char* layout) {
    kestro::KRUIManager::s_pInstance->beginDialog(layout);
}

const std::vector<DialogCase>& dialogCases() {
    static const std::vector<DialogCase> cases = {
        {"not enough rubies", [] { beginDialog("game/not_enough_ruby.ccbi"); }, "MS_NOT_ENOUGH_RUBY_TITLE"},
        {"not enough tickets", [] { beginDialog("game/not_enough_ticket.ccbi"); },
         "MS_NOT_ENOUGH_TICKET_TITLE"},
        {"ticket menu", [] { beginDialog("game/ticket_menu.ccbi"); }, "MS_TICKET_MENU_TITLE"},
        {"exchange", [] { beginDialog("game/exchange.ccbi"); }, "MS_EXCHANGE_TITLE"},
        {"rubies received", [] { beginDialog("get_ruby.ccbi"); }, "MS_GET_RUBY_TITLE"},
        {"earning points", [] { beginDialog("point_get_select.ccbi"); }, "MS_POINT_GET_TITLE"},
        {"ruby confirmation", [] { SceneManager::s_pInstance->openConsumeRuby("", 10, nullptr, nullptr); },
         "MS_CONSUME_RUBY_TITLE"},
        {"ending ticket confirmation",
         [] { SceneManager::s_pInstance->openConsumeTicket(2, nullptr, nullptr); },
         "MS_CONSUME_ENDINGTICKET"},
    };
    return cases;
}

class StoryDialogLanguageTest : public PlayerTest {
protected:
    StoryDialogLanguageTest() : PlayerTest(false) {}

    static bool shows(engine::Node* node, const std::string& text) {
        if (auto* label = dynamic_cast<engine::Label*>(node);
            label != nullptr && label->getString() == text) {
            return true;
        }
        const auto& children = node->getChildren();
        return std::any_of(children.begin(), children.end(),
                           [&text](engine::Node* child) { return shows(child, text); });
    }

    // Opens each dialog in turn and checks it shows the key's text in `langId` and not the other
    // language's; closes it before the next.
    void expectDialogsIn(int langId, int otherLangId) {
        const MasterDataManager* master = MasterDataManager::getInstance();
        for (const DialogCase& c : dialogCases()) {
            SCOPED_TRACE(c.name);
            const std::string expected = master->i18n(c.key, langId);
            const std::string other = master->i18n(c.key, otherLangId);
            ASSERT_NE(expected, other);
            c.open();
            step(storyread::kDialogSettleFrames);
            kestro::KRNode* shown = dialog();
            ASSERT_NE(shown, nullptr);
            EXPECT_TRUE(shows(shown, expected));
            EXPECT_FALSE(shows(shown, other));
            kestro::KRUIManager::s_pInstance->endDialog(shown, nullptr);
            ASSERT_TRUE(stepUntil([] { return dialog() == nullptr; }));
        }
    }
};

TEST_F(StoryDialogLanguageTest, DialogsOverAStoryReadInEnglishSpeakEnglishAndOverTheMenusDoNot) {
    ASSERT_TRUE(game->isTransAvailable());
    // The reader comes to the story from the main menu, which left these in the cache.
    for (const char* layout : {"consume_ruby.ccbi", "point_get_select.ccbi"}) {
        kestro::KRResourceManager::s_pInstance->loadCcbi(layout, 1);
    }
    game->setTransLang(2);
    ASSERT_TRUE(game->loadGame(1, 1) && startScene() && dismissTitleCard() && waitIdle());
    ASSERT_EQ(game->getMessageLangId(), MasterDataManager::kMessageLangEnglish);
    expectDialogsIn(MasterDataManager::kMessageLangEnglish, MasterDataManager::kMessageLangPrimary);

    // The reader's choice stays English; only the running scene changes.
    SceneManager::s_pInstance->replaceScene(MainMenuScene::create());
    ASSERT_TRUE(stepUntil([] {
        const kestro::KRSceneManager* scenes = kestro::KRSceneManager::s_pInstance;
        return dynamic_cast<MainMenuScene*>(scenes->getCurrentScene()) != nullptr &&
               !scenes->isSceneSwitching();
    }));
    step(storyread::kDialogSettleFrames);
    ASSERT_EQ(dialog(), nullptr);
    ASSERT_EQ(game->getMessageLangId(), MasterDataManager::kMessageLangEnglish);
    expectDialogsIn(MasterDataManager::kMessageLangPrimary, MasterDataManager::kMessageLangEnglish);
}

}  // namespace
}  // namespace player_test
