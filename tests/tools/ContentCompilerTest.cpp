// The content compiler over the fixture content (tests/fixtures/content), read back through the
// game's own launch copy and MasterDataManager from the encrypted files it wrote.
#include "ContentTestSupport.h"
#include "story/CharacterImageData.h"
#include "story/CharacterMasterData.h"
#include "story/CharacterPositionData.h"
#include "story/EpisodeMasterData.h"
#include "story/SceneMasterData.h"
#include "story/SimpleSceneMasterData.h"
#include "story/StoryMasterData.h"

#include <gtest/gtest.h>

namespace {

using content_test::ContentCopy;
using content_test::GameData;

// Ids the fixture's manifests and sources give (see the id scheme in ContentCompiler.h).
constexpr int kBlack = 100001, kHarborDay = 100002, kHarborEvening = 100003, kLighthouseNight = 100004;
// Backgrounds, rule masks and stills are looked up through one call, getImagePath, so their ids
// must not overlap: 100001, 200001 and 101 each lead to a different folder.
constexpr int kRuleCircle = 200001, kRuleWipeLeft = 200002;
constexpr int kStillArrival = 101, kStillLamp = 201;
constexpr int kDaily = 1001, kRomance = 1002, kDoor = 2001;
constexpr int kMe = 1, kMinato = 2, kMiu = 7;
// Style and expression ids stand for the two halves of a sprite's file name: casual_wistful.png is
// style 1 with expression 7, work_sad.png is style 2 with expression 3.
constexpr int kCasual = 1, kWork = 2;
constexpr int kNormal = 1, kSmile = 2, kSad = 3, kWistful = 7;
constexpr int kLeft = 1, kCenter = 2, kRight = 3;

class ContentCompilerTest : public ::testing::Test {
protected:
    // Runs before each TEST_F, so each one gets its own build. A failed ASSERT here also keeps the
    // test body from running, which matters because master() goes through m_data without a check.
    void SetUp() override {
        content::BuildResult result;
        ASSERT_TRUE(content::build(m_content.options(), result)) << describe(result);
        // GameData reads the databases that build() has just written, so it cannot be made
        // earlier.
        m_data = std::make_unique<GameData>(m_content.packageDir());
        ASSERT_TRUE(m_data->copied());
    }

    static std::string describe(const content::BuildResult& result) {
        std::string text;
        for (const content::Diagnostic& diagnostic : result.diagnostics.list()) {
            text += diagnostic.describe() + "\n";
        }
        return text;
    }

    MasterDataManager* master() const { return m_data->master(); }
    const std::vector<SceneMasterData*>& pages(int storyId) const {
        // The pages are loaded per story and must be loaded before getSceneList() is read. The id
        // has to be one of the built stories, since the pointer from getStory() is used unchecked.
        master()->loadSceneMasterData(storyId);
        return master()->getStory(storyId)->getSceneList();
    }
    // The characters of a page as (character, position, expression, style, shader, animation).
    static std::vector<std::vector<int>> cast(const SceneMasterData* page) {
        std::vector<std::vector<int>> out;
        for (const SceneMasterData::CharacterStatus& status : page->getCharacterData()) {
            out.push_back({status.characterId, status.positionId, status.expressionId,
                           status.characterStyleId, status.shaderId, status.animationId});
        }
        return out;
    }

    ContentCopy m_content;
    // Declared after m_content so that it is destroyed first, while the copy whose package folder
    // it was given still exists.
    std::unique_ptr<GameData> m_data;
};

TEST_F(ContentCompilerTest, TheGameReadsEveryRecordItWrote) {
    EXPECT_TRUE(m_data->translationAvailable());
    EXPECT_EQ(master()->getImagePath(kBlack), "bg/black.png");
    EXPECT_EQ(master()->getImagePath(kLighthouseNight), "bg/lighthouse_night.png");
    EXPECT_EQ(master()->getImagePath(kRuleWipeLeft), "rule/wipe_left.png");
    EXPECT_EQ(master()->getImagePath(kStillArrival), "still/prologue_arrival.png");
    EXPECT_EQ(master()->getImagePath(kStillLamp), "still/minato_lamp.png");
    EXPECT_EQ(master()->getSoundPath(kRomance), "bgm/romance.m4a");
    EXPECT_EQ(master()->getSoundPath(kDoor), "se/door.m4a");

    const EpisodeMasterData* prologue = master()->getEpisodeData(1);
    const EpisodeMasterData* route = master()->getEpisodeData(2);
    ASSERT_TRUE(prologue && route);
    EXPECT_EQ(prologue->getCharacterId(), 0);
    EXPECT_EQ(route->getCharacterId(), kMinato);
    EXPECT_EQ(route->getName(), "湊ルート");
    EXPECT_EQ(route->getStillList(), std::vector<int>{kStillLamp});

    std::vector<std::vector<std::string>> stories;
    for (const StoryMasterData* story : master()->getStoryList()) {
        stories.push_back({std::to_string(story->getStoryId()), std::to_string(story->getEpisodeId()),
                           std::to_string(story->getChapterId()), std::to_string(story->getLower()),
                           story->getName()});
    }
    // The ids follow episode * 10000 + chapter * 100 + variant: 20202 is episode 2, chapter 2,
    // second variant. A chapter without variants counts as variant 1, with lower bound 0 and an
    // empty name.
    EXPECT_EQ(stories, (std::vector<std::vector<std::string>>{{"10101", "1", "1", "0", ""},
                                                              {"20101", "2", "1", "0", ""},
                                                              {"20201", "2", "2", "-1000", "apart"},
                                                              {"20202", "2", "2", "3", "close"}}));
    // The third argument is the reader's points. The variant with the highest bound not above them
    // is chosen: 2 lies below 3 and falls to "apart" from -1000, 4 reaches "close".
    EXPECT_EQ(master()->getStoryData(2, 2, 2)->getStoryId(), 20201);
    EXPECT_EQ(master()->getStoryData(2, 2, 4)->getStoryId(), 20202);
    // One entry per page over the four stories, in the order above: 22 in total. This test has not
    // called loadSceneMasterData, so the short list must be there without it.
    EXPECT_EQ(master()->getSimpleSceneList().size(), 5u + 15u + 1u + 1u);

    const CharacterMasterData* me = master()->getCharacterMasterData(kMe);
    const CharacterMasterData* minato = master()->getCharacterMasterData(kMinato);
    const CharacterMasterData* miu = master()->getCharacterMasterData(kMiu);
    ASSERT_TRUE(me && minato && miu);
    EXPECT_TRUE(me->getIsMyself());
    EXPECT_FALSE(minato->getIsMyself());
    EXPECT_EQ(minato->getLastName(), "朝比奈");
    EXPECT_EQ(minato->getFirstName(), "湊");
    EXPECT_EQ(minato->getNickname(), "湊");
    EXPECT_EQ(minato->getEnNickname(), "Minato");
    EXPECT_EQ(me->getNickname(), "[namae]");
    // The heroine is not drawn, so she gets neither sprites nor positions; the position lookup
    // answers nullptr instead of a default.
    EXPECT_TRUE(me->getImageList().empty());
    EXPECT_EQ(master()->getCharacterPositionData(kMe, kCenter), nullptr);

    std::vector<std::string> images;
    for (const CharacterImageData* image : minato->getImageList()) {
        images.push_back(std::to_string(image->getCharacterStyleId()) + "/" +
                         std::to_string(image->getExpressionId()) + " " + image->getImagePath());
    }
    // Sprites come sorted by style and then by expression, and only combinations that have a file
    // are listed: there is no 1/3, because the sad face exists in work clothes only.
    EXPECT_EQ(images, (std::vector<std::string>{
                          "1/1 chara/minato/casual_normal.png", "1/2 chara/minato/casual_smile.png",
                          "1/7 chara/minato/casual_wistful.png", "2/3 chara/minato/work_sad.png"}));
    EXPECT_EQ(master()->getCharacterImageData(kMinato, kWork, kSad)->getImagePath(),
              "chara/minato/work_sad.png");
    EXPECT_EQ(master()->getCharacterImageData(kMinato, kCasual, kWistful)->getImagePath(),
              "chara/minato/casual_wistful.png");
    // Five positions each; the cast's own line moves Miu's "right".
    for (int position = 1; position <= 5; ++position) {
        EXPECT_NE(master()->getCharacterPositionData(kMinato, position), nullptr) << position;
    }
    const CharacterPositionData* center = master()->getCharacterPositionData(kMinato, kCenter);
    EXPECT_FLOAT_EQ(center->x, 0.5f);
    EXPECT_FLOAT_EQ(center->getScale(), 1.0f);
    const CharacterPositionData* miuRight = master()->getCharacterPositionData(kMiu, kRight);
    EXPECT_FLOAT_EQ(miuRight->x, 0.8f);
    EXPECT_FLOAT_EQ(miuRight->y, 0.05f);
    EXPECT_FLOAT_EQ(miuRight->getScale(), 0.9f);

    EXPECT_EQ(master()->i18n("MS_SAVE_COMPLETE"), "セーブしました。");
    EXPECT_EQ(master()->i18n("MS_LOGIN_BONUS_GET"), "ルビーを%d個獲得！");
    // An exact count, so a message dropped or added by mistake shows even when the texts above are
    // right.
    EXPECT_EQ(master()->getI18nList().size(), 6u);
}

TEST_F(ContentCompilerTest, PagesCarryTheSceneForwardAndEffectsStayOnTheirPage) {
    const auto& prologue = pages(10101);
    ASSERT_EQ(prologue.size(), 5u);
    for (size_t i = 0; i < prologue.size(); ++i) {
        // Page ids start at 1, so prologue[i] holds page i + 1.
        EXPECT_EQ(prologue[i]->getPageId(), static_cast<int>(i) + 1);
        EXPECT_EQ(prologue[i]->getSceneTypeId(), 1);
        EXPECT_EQ(prologue[i]->getStoryId(), 10101);
    }
    const SceneMasterData& arrival = *prologue[0];
    EXPECT_EQ(arrival.getBackgroundId(), kHarborEvening);
    EXPECT_EQ(arrival.getBackgroundShaderId(), 1);
    EXPECT_EQ(arrival.getBgmId(), kDaily);
    EXPECT_EQ(arrival.getSpeakerId(), 0);
    EXPECT_EQ(arrival.getSeId(), 0);
    EXPECT_TRUE(arrival.getCharacterData().empty());

    // The background and music were set on page 1 and still hold, while the door sound is new here
    // and back to 0 on page 3.
    const SceneMasterData& greeting = *prologue[1];
    EXPECT_EQ(greeting.getBackgroundId(), kHarborEvening);
    EXPECT_EQ(greeting.getBgmId(), kDaily);
    EXPECT_EQ(greeting.getSeId(), kDoor);
    EXPECT_EQ(greeting.getSpeakerId(), kMiu);
    EXPECT_EQ(greeting.getEffectId(), 0);
    // "@ticket" belongs to its page alone.
    EXPECT_EQ(greeting.getTicketNum(), 1);
    EXPECT_EQ(arrival.getTicketNum(), 0);
    EXPECT_EQ(prologue[2]->getTicketNum(), 0);
    EXPECT_EQ(cast(&greeting), (std::vector<std::vector<int>>{{kMiu, kLeft, kSmile, kCasual, 1, 0}}));

    const SceneMasterData& still = *prologue[2];
    EXPECT_EQ(still.getBackgroundId(), kStillArrival);
    EXPECT_EQ(still.getEffectId(), 2);
    EXPECT_EQ(still.getTransitionId(), kRuleCircle);
    EXPECT_FLOAT_EQ(still.getDuration(), 1.5f);
    // A page with a background effect also stores the picture it changes from. Here that is the
    // harbor of page 2, and on page 5 it is the still, which pages 3 and 4 showed.
    EXPECT_EQ(still.getOriginalBackgroundId(), kHarborEvening);
    EXPECT_EQ(still.getSeId(), 0);
    EXPECT_EQ(still.getBgmId(), kDaily);
    EXPECT_EQ(cast(&still), (std::vector<std::vector<int>>{{kMiu, kLeft, kSmile, kCasual, 1, 0}}));
    EXPECT_EQ(still.getContext(), "駅前の灯りが、\nひとつずつ灯っていく。");
    EXPECT_EQ(still.getEn(), "One by one,\nthe lights by the station came on.");

    // Miu bursts out on the page that says so and is gone from the next.
    const SceneMasterData& leaving = *prologue[3];
    EXPECT_EQ(leaving.getSpeakerId(), kMe);
    EXPECT_EQ(leaving.getBackgroundId(), kStillArrival);
    // The still stays, but the effect that brought it in does not run again.
    EXPECT_EQ(leaving.getEffectId(), 0);
    EXPECT_EQ(leaving.getTransitionId(), 0);
    // The last number is the animation: 1 on the page where she leaves, 0 before. Her row has to
    // remain on this page, or there would be nobody to play it on.
    EXPECT_EQ(cast(&leaving), (std::vector<std::vector<int>>{{kMiu, kLeft, kSmile, kCasual, 1, 1}}));

    const SceneMasterData& memory = *prologue[4];
    EXPECT_EQ(memory.getBackgroundId(), kHarborEvening);
    EXPECT_EQ(memory.getBackgroundShaderId(), 3);
    EXPECT_EQ(memory.getEffectId(), 1);
    EXPECT_FLOAT_EQ(memory.getDuration(), 0.8f);
    EXPECT_EQ(memory.getOriginalBackgroundId(), kStillArrival);
    EXPECT_EQ(memory.getBgmId(), 0);
    EXPECT_TRUE(memory.getCharacterData().empty());
    EXPECT_EQ(memory.getEn(), "");
}

TEST_F(ContentCompilerTest, QuestionsBecomeQuestionChoiceAndBranchEndPages) {
    const auto& route = pages(20101);
    // Types: 1 is a plain page, 2 a question, 3 an answer's label, 4 a branch end. The outer
    // question is route[1], with answers at 2, 10 and 12 and its end at 14; the inner one at 4
    // lies inside the first answer, with answers at 5 and 7 and its end at 9.
    std::vector<int> types, points;
    for (const SceneMasterData* page : route) {
        types.push_back(page->getSceneTypeId());
        points.push_back(page->getPoint());
    }
    EXPECT_EQ(types, (std::vector<int>{1, 2, 3, 1, 2, 3, 1, 3, 1, 4, 3, 1, 3, 1, 4}));
    EXPECT_EQ(points, (std::vector<int>{0, 0, 3, 0, 0, 1, 0, -2, 0, 0, 1, 0, -1, 0, 0}));
    // The short list repeats the points of each page in the same order, so the two copies must not
    // drift apart.
    std::vector<int> simplePoints;
    for (const SimpleSceneMasterData* simple : master()->getSimpleSceneList()) {
        if (simple->getStoryId() == 20101) {
            simplePoints.push_back(simple->getPoint());
        }
    }
    EXPECT_EQ(simplePoints, points);

    const SceneMasterData& premium = *route[10];
    EXPECT_EQ(premium.getRuby(), 30);
    // The billing id is made of the story, the question's label and the answer's number, counted
    // from 1.
    EXPECT_EQ(premium.getBillingId(), "choice_20101_q1_2");
    EXPECT_EQ(premium.getContext(), "黙ってうなずく");
    EXPECT_EQ(premium.getEn(), "Nod in silence");
    for (const SceneMasterData* page : route) {
        if (page != &premium) {
            EXPECT_EQ(page->getRuby(), 0);
            EXPECT_EQ(page->getBillingId(), "");
        }
    }

    // Minato as he stands at the question. The later answers and the branch end must return to
    // this row, whatever the branch before did: smiling at 3, moved and in work clothes at 11,
    // gone at 13.
    const std::vector<int> standing{kMinato, kCenter, kNormal, kCasual, 1, 0};
    EXPECT_EQ(cast(route[1]), std::vector<std::vector<int>>{standing});
    EXPECT_EQ(cast(route[3]), (std::vector<std::vector<int>>{{kMinato, kCenter, kSmile, kCasual, 1, 0}}));
    // The second answer starts from the question's scene, not from where the first answer left it.
    EXPECT_EQ(cast(route[10]), std::vector<std::vector<int>>{standing});
    EXPECT_EQ(cast(route[11]), (std::vector<std::vector<int>>{{kMinato, kLeft, kSad, kWork, 2, 0}}));
    EXPECT_EQ(cast(route[12]), std::vector<std::vector<int>>{standing});
    EXPECT_TRUE(route[13]->getCharacterData().empty());
    // So does the branch end, which also shows the episode's still.
    EXPECT_EQ(cast(route[14]), std::vector<std::vector<int>>{standing});
    EXPECT_EQ(route[14]->getBackgroundId(), kStillLamp);
    EXPECT_EQ(route[14]->getBgmId(), kRomance);
    // The inner branch end keeps the route's day background; the lamp still is not there yet.
    EXPECT_EQ(route[9]->getBackgroundId(), kHarborDay);
}

TEST_F(ContentCompilerTest, EachVariantShowsItsOwnEnglishAndTextsAreStoredAsWritten) {
    EXPECT_EQ(pages(20201)[0]->getEn(), "The two of them were still far apart.");
    const SceneMasterData& close = *pages(20202)[0];
    EXPECT_EQ(close.getEn(), "\"You came back.\"");
    EXPECT_EQ(close.getEffectId(), 2);
    EXPECT_EQ(close.getTransitionId(), kRuleWipeLeft);
    EXPECT_FLOAT_EQ(close.getDuration(), 1.0f);

    // Percent signs and braces in page texts must arrive unchanged, without being taken for
    // formatting.
    const SceneMasterData& percent = *pages(10101)[3];
    EXPECT_EQ(percent.getContext(), "「……100%の笑顔だね」");
    EXPECT_EQ(percent.getEn(), "\"...A {100%} smile.\"");
    EXPECT_EQ(master()->i18n("MS_BRACES"), "{name} は 100% 本物\n二行目");
}

TEST(ContentCompilerOutput, TheSameSourcesGiveTheSameFiles) {
    // Two separate copies, built independently: a time, a random value or a folder name reaching a
    // database would make the bytes differ.
    ContentCopy first, second;
    content::BuildResult a, b;
    ASSERT_TRUE(content::build(first.options(), a));
    ASSERT_TRUE(content::build(second.options(), b));
    const auto files = content_test::snapshot(first.outputDir());
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(files, content_test::snapshot(second.outputDir()));
    // main.db and en.db are page-encrypted: no text of the sources shows in them.
    EXPECT_EQ(files.at("main.db").find("SQLite format 3"), std::string::npos);
    EXPECT_EQ(files.at("en.db").find("Nod in silence"), std::string::npos);
    // "SQLite format 3" opens an unencrypted SQLite file. Finding it in i18n.db shows that this
    // one is left plain and that the search above would have noticed a plain main.db.
    EXPECT_NE(files.at("i18n.db").find("SQLite format 3"), std::string::npos);
}

}  // namespace
