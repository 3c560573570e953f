// Reference images of the story player over the shipped content: a plain page (background, two
// characters, the name plate and the text), a page half way through a rule wipe, a memory page in
// sepia, the chapter title card, and the still viewer with a still the reading has unlocked.
// KESTRO_UPDATE_GOLDEN=1 rewrites them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PlayerTestSupport.h"
#include "data/MasterDataManager.h"
#include "data/SaveManager.h"
#include "data/UserDataManager.h"
#include "data/UserSaveData.h"
#include "data/UserStatusData.h"
#include "engine/platform/HeadlessShell.h"
#include "engine/render/Renderer.h"
#include "framework/KRTransition.h"
#include "framework/SceneManager.h"
#include "story/EpisodeMasterData.h"
#include "story/GameText.h"
#include "story/StillDisplay.h"
#include "story/StoryMasterData.h"
#include "tests/engine/RenderTestSupport.h"

namespace player_test {
namespace {

class PlayerReferenceImages : public PlayerTest {
protected:
    PlayerReferenceImages() : PlayerTest(false) {}

    void SetUp() override {
        PlayerTest::SetUp();
        game->setTransLang(1);
        if (UserStatusData* status = UserDataManager::getInstance()->getUserStatusData()) {
            status->setLastName("水野");
            status->setFirstName("灯");
        }
    }

    // The story of the chapter with its pages.
    static StoryMasterData* chapter(int episode, int number) {
        MasterDataManager* master = MasterDataManager::getInstance();
        StoryMasterData* story = master->getStoryData(episode, number, 0);
        if (story != nullptr && story->getSceneList().empty()) {
            master->loadSceneMasterData(story->getStoryId());
        }
        return story;
    }
    // The first page of the story that `wanted` accepts; 0 when none does.
    static int findPage(const StoryMasterData* story,
                        const std::function<bool(const SceneMasterData&)>& wanted) {
        for (const SceneMasterData* page : story->getSceneList()) {
            if (wanted(*page)) {
                return page->getPageId();
            }
        }
        return 0;
    }
    // Opens the story scene on `pageId` of the chapter, as a save there would.
    bool openAt(int episode, int number, int pageId) {
        const std::string text = "{\"episode_id\":" + std::to_string(episode) +
                                 ",\"chapter_id\":" + std::to_string(number) +
                                 ",\"page_id\":" + std::to_string(pageId) + ",\"point\":0,\"page_list\":[" +
                                 std::to_string(pageId) + "]}";
        engine::JsonPtr record(Json::parse(text));
        std::unique_ptr<UserSaveData> save(UserSaveData::create(record.get()));
        SaveManager::getInstance()->saveUserSaveData(save.get());
        return game->loadSaveData(episode) && startScene();
    }
    engine::Image frame() { return m_session.shell().getRenderer()->readPixels(); }
};

TEST_F(PlayerReferenceImages, APlainPageWithTwoCharactersTheNamePlateAndText) {
    StoryMasterData* prologue = chapter(1, 1);
    ASSERT_NE(prologue, nullptr);
    const int pageId = findPage(prologue, [](const SceneMasterData& page) {
        return page.getCharacterData().size() == 2 && page.getSpeakerId() > 1 && page.getEffectId() == 0 &&
               page.getSceneTypeId() == SceneMasterData::kSceneTypePlain;
    });
    ASSERT_NE(pageId, 0);
    ASSERT_TRUE(openAt(1, 1, pageId));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(screen()->getCharacterNode()->getChildrenCount(), 2u);
    EXPECT_TRUE(screen()->getGameText()->isSpeakerVisible());
    step();
    EXPECT_TRUE(rendertest::matchesGolden(frame(), "player_plain_page"));
}

TEST_F(PlayerReferenceImages, APageHalfWayThroughARuleWipe) {
    StoryMasterData* prologue = chapter(1, 1);
    ASSERT_NE(prologue, nullptr);
    // The first wipe from one picture to another (not out of the opening black).
    const int pageId = findPage(prologue, [](const SceneMasterData& page) {
        return page.getEffectId() == 2 && page.getTransitionId() > 0 &&
               MasterDataManager::getInstance()->getImagePath(page.getOriginalBackgroundId()) !=
                   "bg/black.png";
    });
    ASSERT_GT(pageId, 1);
    ASSERT_TRUE(openAt(1, 1, pageId - 1));
    ASSERT_TRUE(waitIdle());
    tapScreen();
    ASSERT_TRUE(stepUntil([this] { return screen()->getState() == GameMain::kStateRuleTransition; }));
    ASSERT_EQ(this->pageId(), pageId);
    const float duration = game->getCurrentSceneMasterData()->getDuration();
    // The wipe starts counting in the frame after it was started.
    const int frames = static_cast<int>(duration * 0.5f * 60.0f + 0.5f) + 1;
    step(frames);
    ASSERT_FALSE(screen()->getBackground()->isTransitionEnd());
    EXPECT_TRUE(rendertest::matchesGolden(frame(), "player_rule_wipe_half"));
}

TEST_F(PlayerReferenceImages, AMemoryPageInSepia) {
    // The first sepia page of Minato's route shown without a transition of its own.
    int episodeChapter = 0;
    int pageId = 0;
    for (int number = 1; number <= 12 && pageId == 0; ++number) {
        StoryMasterData* story = chapter(2, number);
        if (story == nullptr) {
            continue;
        }
        pageId = findPage(story, [](const SceneMasterData& page) {
            return page.getBackgroundShaderId() == 3 && page.getEffectId() == 0 &&
                   !page.getContext().empty() && page.getSceneTypeId() == SceneMasterData::kSceneTypePlain;
        });
        episodeChapter = number;
    }
    ASSERT_NE(pageId, 0);
    ASSERT_TRUE(openAt(2, episodeChapter, pageId));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(screen()->getBackground()->getShaderType(), 3);
    step();
    EXPECT_TRUE(rendertest::matchesGolden(frame(), "player_sepia_memory"));
}

// Over the first page of Minato's route.
TEST_F(PlayerReferenceImages, TheChapterTitleCard) {
    ASSERT_TRUE(game->loadGame(2, 1));
    ASSERT_TRUE(startScene());
    auto* card = dynamic_cast<EpisodeTitle*>(dialog());
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(stepUntil([card] { return !card->isLocked(); }));
    ASSERT_TRUE(waitIdle());
    step();
    EXPECT_TRUE(rendertest::matchesGolden(frame(), "player_title_card"));
}

// Minato's first still, unlocked by reading the page that shows it, in the viewer the character
// page opens.
TEST_F(PlayerReferenceImages, TheStillViewerWithAStillTheReadingUnlocked) {
    const EpisodeMasterData* route = MasterDataManager::getInstance()->getEpisodeData(2);
    ASSERT_NE(route, nullptr);
    ASSERT_FALSE(route->getStillList().empty());
    const int still = route->getStillList().front();
    int number = 0;
    int pageId = 0;
    for (int n = 1; n <= 12 && pageId == 0; ++n) {
        if (StoryMasterData* story = chapter(2, n)) {
            pageId = findPage(
                story, [still](const SceneMasterData& page) { return page.getBackgroundId() == still; });
            number = n;
        }
    }
    ASSERT_NE(pageId, 0);
    EXPECT_FALSE(game->isStillOpen(2));
    ASSERT_TRUE(openAt(2, number, pageId));
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(game->isStillOpen(2));

    // The character page's scene has the viewer's layout in the cache; the story scene does not.
    kestro::KRResourceManager::s_pInstance->loadCcbi("still_display.ccbi", 1);
    SceneManager::s_pInstance->replaceGameNode("still_display.ccbi");
    StillDisplay* viewer = nullptr;
    ASSERT_TRUE(stepUntil([&viewer] {
        const auto& shown = kestro::KRUIManager::s_pInstance->getGameLayer()->getChildren();
        viewer = shown.empty() ? nullptr : dynamic_cast<StillDisplay*>(shown.back());
        return viewer != nullptr;
    }));
    EXPECT_EQ(viewer->getStillIndex(), 0);
    step();
    EXPECT_TRUE(rendertest::matchesGolden(frame(), "story_still"));
}

}  // namespace
}  // namespace player_test
