// The first start as a new player meets it, with the shipped content and the reference server on
// loopback: the name entry comes instead of the main menu, the typed name goes to the server with
// "start", the prologue opens on the server and is read to its end with taps through the touch
// dispatcher, and its end leads to the main menu.
#include <string>

#include "data/SaveManager.h"
#include "data/TutorialManager.h"
#include "data/UserDataManager.h"
#include "data/UserStatusData.h"
#include "engine/scene/Layer.h"
#include "engine/ui/EditBox.h"
#include "framework/KRUIManager.h"
#include "framework/SceneManager.h"
#include "menu/MainMenuScene.h"
#include "menu/NameSetting.h"
#include "tests/story/PlayerTestSupport.h"

namespace player_test {
namespace {

class FirstStartTest : public PlayerTest {
protected:
    FirstStartTest() : PlayerTest(true) {}

    static NameSetting* nameEntry() {
        for (engine::Node* child : kestro::KRUIManager::s_pInstance->getGameLayer()->getChildren()) {
            if (auto* entry = dynamic_cast<NameSetting*>(child)) {
                return entry;
            }
        }
        return nullptr;
    }
};

TEST_F(FirstStartTest, NameEntryStartReadsThePrologueAndEndsAtTheMainMenu) {
    // A new player: no name confirmed, no prologue opened.
    TutorialManager::getInstance()->setFlags(0);
    ASSERT_FALSE(SaveManager::getInstance()->hasUserSaveData(1));
    SceneManager::s_pInstance->replaceScene(MainMenuScene::create());
    ASSERT_TRUE(stepUntil([] { return nameEntry() != nullptr; }));
    NameSetting* entry = nameEntry();
    ASSERT_NE(entry->getFirstNameField(), nullptr);

    // The first name typed as the window's keyboard delivers it.
    engine::EditBox* first = entry->getFirstNameField();
    const engine::Size size = first->getContentSize();
    storyread::tapAt(first->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
    step();
    ASSERT_EQ(engine::EditBox::getFocused(), first);
    while (!first->getText().empty()) {
        engine::EditBox::deleteBackward();
    }
    const std::string name = "\xE3\x81\x8B\xE3\x81\x88\xE3\x81\xA7";  // three kana
    engine::EditBox::insertText(name);
    ASSERT_TRUE(storyread::tapButton(entry, NameSetting::kStart));
    ASSERT_TRUE(stepUntil([] { return screen() != nullptr; }, 20)) << "the prologue did not start";
    EXPECT_TRUE(TutorialManager::getInstance()->isTutorial(1));
    EXPECT_TRUE(SaveManager::getInstance()->hasUserSaveData(1));
    EXPECT_EQ(game->getEpisodeId(), 1);

    storyread::StoryReader reader(m_session);
    storyread::ReadOptions options;
    options.running = true;
    options.answers = {1};
    const storyread::ReadResult result = reader.read(options);
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.end, storyread::ReadResult::End::MainMenu);
    EXPECT_EQ(result.mainMenuLayout, "charactersentaku.ccbi");
    // The story calls the heroine by the name typed.
    bool named = false;
    for (const storyread::PageShown& page : result.pages) {
        named = named || page.text.find(name) != std::string::npos;
    }
    EXPECT_TRUE(named);
    EXPECT_EQ(UserDataManager::getInstance()->getUserStatusData()->getFirstName(), name);
}

}  // namespace
}  // namespace player_test
