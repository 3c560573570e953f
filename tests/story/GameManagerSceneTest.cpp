// The story state with the real screen stack, headless: the end-of-story decision (the
// prologue-end popup with its text, the ending dialogs by the story's name, the end callback),
// leaving a story, starting the game scene through its factory, and the background texture.
#include "StoryFixture.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/text/Label.h"
#include "framework/KRSoundManager.h"
#include "framework/KRUIManager.h"
#include "framework/PopupMessage.h"
#include "story/CharacterImageData.h"
#include "tests/framework/LayoutTestSupport.h"
#include "tests/support/TempDirectory.h"

#include <filesystem>
#include <memory>

namespace kestro_test {
namespace {

using namespace story_fixture;
using kestro::KRUIManager;

// The confirm button of the shipped one-button popup, on screen.
const engine::Vec2 kPopupConfirm(320, 428);

// Runs GameManager against the real dialog layer and scene stack without sound output. Two records
// tell the stages of a scene change apart: menuLayouts grows when the manager asks the factory for
// a menu scene, journal when a scene begins.
class GameManagerSceneTest : public LayoutTest {
protected:
    // The writable path moves to the temporary directory before the key-value store reloads, so
    // the store holds this test's data and not the data of an earlier one. Null output is chosen
    // before KRSoundManager is created.
    void SetUp() override {
        LayoutTest::SetUp();
        m_savedWritable = engine::FileUtils::getInstance()->getWritablePath();
        engine::FileUtils::getInstance()->setWritablePath(m_writable.path());
        engine::KeyValueStore::getInstance()->reload();
        engine::AudioEngine::useNullOutput(true);
        ASSERT_TRUE(kestro::KRSoundManager::create());
        createManagers();
        game = GameManager::getInstance();
        kestro::KRResourceManager::s_pInstance->loadCcbi("popup_message.ccbi", 1);
        game->setMainMenuSceneFactory([this](const std::string& firstLayout) {
            menuLayouts.push_back(firstLayout);
            return RecordingScene::create("menu " + firstLayout, &journal);
        });
    }
    // The story managers go first, while the sound manager still exists. The saved path is put
    // back before the last reload; in the other order the store would keep reading the temporary
    // directory.
    void TearDown() override {
        destroyManagers();
        kestro::KRSoundManager::destroy();
        KRSQLiteUtil::destroy();
        engine::FileUtils::getInstance()->setWritablePath(m_savedWritable);
        engine::KeyValueStore::getInstance()->reload();
        LayoutTest::TearDown();
    }

    // A stand-in for a dialog layout not written yet: the shipped popup under another name, in
    // the fixture's resource folder (the first search path).
    void addStandInLayout(const std::string& name) {
        // An ASSERT in this helper leaves only the helper, not the test that called it. The caller
        // then goes on without the layout and fails at its dialog count.
        engine::FileUtils* files = engine::FileUtils::getInstance();
        const std::string popup = files->getDataFromFile("ccbi_files/popup_message.ccbi");
        ASSERT_FALSE(popup.empty());
        ASSERT_FALSE(files->getSearchPaths().empty());
        const std::filesystem::path target =
            std::filesystem::path(files->getSearchPaths().front()) / "ccbi_files" / name;
        // The name may carry a subfolder, as "episode/good_end.ccbi" does, so the parent folder is
        // made before the file is written. Folders that already exist are no error.
        std::filesystem::create_directories(target.parent_path());
        writeFile(name, popup);
        kestro::KRResourceManager::s_pInstance->loadCcbi(name.c_str(), 1);
    }
    // Looks only at direct children of the dialog layer and passes over those that are not a
    // KRNode. The pointers are borrowed and describe this moment, so ask again after stepping
    // frames.
    static std::vector<kestro::KRNode*> dialogs() {
        std::vector<kestro::KRNode*> found;
        for (engine::Node* child : KRUIManager::s_pInstance->getDialogLayer()->getChildren()) {
            if (auto* dialog = dynamic_cast<kestro::KRNode*>(child)) {
                found.push_back(dialog);
            }
        }
        return found;
    }
    // Walks the tree depth first: a label's own text comes before the texts below it. The text of
    // the node passed in is not included.
    static std::vector<std::string> textsOf(engine::Node* node) {
        std::vector<std::string> texts;
        for (engine::Node* child : node->getChildren()) {
            if (auto* label = dynamic_cast<engine::Label*>(child)) {
                texts.push_back(label->getString());
            }
            for (const std::string& inner : textsOf(child)) {
                texts.push_back(inner);
            }
        }
        return texts;
    }
    // The limit of 90 frames keeps a dialog that never closes from hanging the run. Reaching it
    // reports nothing here; the checks after the call have to notice.
    void stepUntilNoDialog() {
        for (int frame = 0; frame < 90 && !dialogs().empty(); ++frame) {
            step();
        }
    }

    GameManager* game = nullptr;
    std::vector<std::string> menuLayouts;
    TempDirectory m_writable;

private:
    std::string m_savedWritable;
};

TEST_F(GameManagerSceneTest, EndOfStoryDecision) {
    enum Outcome { Callback, ProloguePopup, EndingDialog, Nothing };
    struct Case {
        const char* what;
        int story;
        Outcome outcome;
        const char* missingLayout;
    };
    // The order of the decision shows in the fourth row: a prologue in chapter 12 gets the
    // prologue popup, not an ending dialog. An ending whose layout cannot be loaded shows nothing
    // and does not fall back to the callback.
    const Case cases[] = {
        {"a middle chapter", kFivePlain, Callback, nullptr},
        {"the last chapter before the ending", kBeforeEnding, Callback, nullptr},
        {"the prologue", kPrologue, ProloguePopup, nullptr},
        {"the prologue, even in chapter 12", kPrologueEnding, ProloguePopup, nullptr},
        {"the good ending", kGoodEnd, EndingDialog, nullptr},
        {"the happy ending, layout not there yet", kHappyEnd, Nothing, "episode/happy_end.ccbi"},
        {"the twins ending, layout not there yet", kTwinsEnd, Nothing, "episode/twins_end.ccbi"},
        {"the non_twins ending, layout not there yet", kNonTwinsEnd, Nothing, "episode/non_twins_end.ccbi"},
        {"an ending of another name", kOtherEnd, Nothing, nullptr},
    };
    addStandInLayout("episode/good_end.ccbi");
    kestro::KRSoundManager* sound = kestro::KRSoundManager::s_pInstance;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter lives for one round and the stored callback refers to it, so each case
        // installs its own callback before it ends the story.
        int ended = 0;
        ASSERT_TRUE(game->loadGame(c.story));
        game->startLoadGame([&ended] { ++ended; });
        engine::LogCapture logged;
        // Music has to be playing before the end, otherwise the empty file name and the id 0 below
        // would prove nothing.
        game->playBGM(1);
        game->endGame();
        EXPECT_EQ(sound->getBGMFileName(), "");  // every end stops the music
        EXPECT_EQ(game->getBGMId(), 0);
        EXPECT_EQ(ended, c.outcome == Callback ? 1 : 0);
        const std::vector<kestro::KRNode*> shown = dialogs();
        const bool dialogShown = c.outcome == ProloguePopup || c.outcome == EndingDialog;
        // This has to be an ASSERT: the code below reads shown[0], which exists only when the
        // count is right.
        ASSERT_EQ(shown.size(), dialogShown ? 1u : 0u);
        if (c.outcome == ProloguePopup) {
            const std::vector<std::string> texts = textsOf(shown[0]);
            EXPECT_NE(std::find(texts.begin(), texts.end(), "The prologue ends."), texts.end());
        }
        if (c.missingLayout) {
            EXPECT_TRUE(logged.contains(c.missingLayout)) << logged.text();
        }
        if (dialogShown) {
            // Closes the dialog through the UI manager instead of its button and waits until it is
            // gone, because the next case counts the dialogs again.
            KRUIManager::s_pInstance->endDialog(shown[0], nullptr);
            stepUntilNoDialog();
        }
        if (c.outcome == Callback) {
            game->endGame();  // the callback stays stored
            EXPECT_EQ(ended, 2);
        }
    }
}

TEST_F(GameManagerSceneTest, PrologueEndOpensTheCharacterSelection) {
    ASSERT_TRUE(game->loadGame(kPrologue));
    game->endGame();
    step(40);  // the popup's open animation
    ASSERT_EQ(dialogs().size(), 1u);
    tap(kPopupConfirm);
    stepUntilNoDialog();
    // The factory has been asked by the time the popup is gone, but the scene itself begins some
    // frames later, which is why journal is checked after three more steps.
    EXPECT_EQ(menuLayouts, (std::vector<std::string>{"charactersentaku.ccbi"}));
    step(3);
    EXPECT_EQ(journal, (std::vector<std::string>{"begin menu charactersentaku.ccbi"}));
}

TEST_F(GameManagerSceneTest, EndingDialogClosedOpensTheLastEpisodeScreen) {
    addStandInLayout("episode/good_end.ccbi");
    ASSERT_TRUE(game->loadGame(kGoodEnd));
    game->endGame();
    step(40);
    ASSERT_EQ(dialogs().size(), 1u);
    // While the ending dialog is open no menu has been asked for; the request comes from closing
    // it.
    EXPECT_TRUE(menuLayouts.empty());
    tap(kPopupConfirm);
    stepUntilNoDialog();
    EXPECT_EQ(menuLayouts, (std::vector<std::string>{"last_episode.ccbi"}));
    step(3);
    EXPECT_EQ(manager->getCurrentScene()->getParent(), manager);
    EXPECT_EQ(journal, (std::vector<std::string>{"begin menu last_episode.ccbi"}));

    // Without a main menu to go to, the popup closes and the reader stays where it is.
    game->setMainMenuSceneFactory(nullptr);
    ASSERT_TRUE(game->loadGame(kPrologue));
    game->endGame();
    step(40);
    // Capturing starts after the popup has opened, so the message found can only come from the
    // confirm tap and the closing.
    engine::LogCapture logged;
    tap(kPopupConfirm);
    stepUntilNoDialog();
    EXPECT_TRUE(logged.contains("no main menu scene")) << logged.text();
}

TEST_F(GameManagerSceneTest, StartAndLeaveTheGame) {
    int ended = 0;
    ASSERT_TRUE(game->loadGame(kFivePlain));
    game->playBGM(1);
    {
        engine::LogCapture logged;
        // With no game scene factory set, startGame logs the problem and shows no scene, yet the
        // music started above is stopped all the same.
        game->startGame([&ended] { ++ended; });
        EXPECT_TRUE(logged.contains("no game scene")) << logged.text();
    }
    EXPECT_EQ(kestro::KRSoundManager::s_pInstance->getBGMFileName(), "");

    game->setGameSceneFactory([this] { return RecordingScene::create("game", &journal); });
    game->startGame([&ended] { ++ended; });
    step(3);
    EXPECT_EQ(journal, (std::vector<std::string>{"begin game"}));

    // Leaving calls the end callback once.
    game->exitGame();
    // The second call finds no callback any more, so the count stays at 1. This differs from
    // endGame, which keeps the callback and would call it again.
    game->exitGame();
    EXPECT_EQ(ended, 1);

    // A callback that starts another story replaces itself while it runs.
    int second = 0;
    // The first endGame runs the outer lambda, which stores the inner one; the second runs the
    // inner one, giving 1. If the manager ran the stored function in place, the assignment would
    // destroy the lambda while it is still running.
    game->startLoadGame([this, &second] { game->startLoadGame([&second] { ++second; }); });
    game->endGame();
    game->endGame();
    EXPECT_EQ(second, 1);
}

TEST_F(GameManagerSceneTest, BackgroundAndCharacterTextures) {
    engine::Image picture;
    // The buffer holds 8 * 4 pixels of 4 bytes, 128 bytes in all. The width of 8 is what later
    // identifies this picture as the loaded texture.
    picture.initWithRgbaData(std::vector<uint8_t>(8 * 4 * 4, 200), 8, 4, false);
    const std::string path = m_writable.path() + "still.png";
    ASSERT_TRUE(picture.saveToPngFile(path));
    std::unique_ptr<Json> images(Json::parse(R"([{"image_id":2,"path":")" + path + R"("}])"));
    MasterDataManager::getInstance()->responseImageData(images.get());

    ASSERT_TRUE(game->loadGame(kFivePlain));
    EXPECT_EQ(game->getCurrentBackgroundTexture(), nullptr);  // page 1 has no background
    game->skipNext();
    game->skipNext();
    // Two skips lead from page 1 to page 3, whose background is image 2, the entry that now points
    // to the file written above.
    engine::Texture2D* still = game->getCurrentBackgroundTexture();
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->getPixelsWide(), 8);

    std::unique_ptr<Json> row(Json::parse(R"({"image":")" + path + R"("})"));
    std::unique_ptr<CharacterImageData> image(CharacterImageData::create(row.get()));
    // Compares pointers, not contents: a character image and a background with the same path have
    // to share one texture.
    EXPECT_EQ(game->getCharacterTexture(image.get()), still);  // one texture per file
    engine::LogCapture logged;
    EXPECT_EQ(game->getCharacterTexture(MasterDataManager::getInstance()->getCharacterImageData(
                  2, 1, 1)),  // "chara/kai.png" is missing
              nullptr);
}

}  // namespace
}  // namespace kestro_test
