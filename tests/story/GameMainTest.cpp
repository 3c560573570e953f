// The story player over small fixture stories drawn with the build's pictures and layouts: the
// title card, taps during transitions, a wipe without text, auto, skip and reverse reading, a
// quake, and pages or saves that name what the content does not have.
#include <memory>
#include <string>
#include <vector>

#include "PlayerTestSupport.h"
#include "data/SaveManager.h"
#include "data/UserSaveData.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventKeyboard.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "framework/KRSoundManager.h"
#include "framework/KRTransition.h"
#include "framework/PopupMessage.h"
#include "story/GameText.h"
#include "story/GameUI.h"
#include "story/QuestionUI.h"

namespace player_test {
namespace {

constexpr int kPlain = SceneMasterData::kSceneTypePlain;
constexpr int kQuestion = SceneMasterData::kSceneTypeQuestion;
constexpr int kChoice = SceneMasterData::kSceneTypeChoice;
constexpr int kBranchEnd = SceneMasterData::kSceneTypeBranchEnd;

// The story overlay's buttons along the top edge, by id.
engine::Vec2 overlayButton(int id) {
    return engine::Vec2(70.0f + 100.0f * static_cast<float>(id - 1), 1070.0f);
}

// Pictures of the fixture, by image id.
constexpr int kHarborDay = 1;
constexpr int kHarborEvening = 2;
constexpr int kRuleCircle = 3;
constexpr int kMissingPicture = 5;
constexpr int kDoor = 1;  // sound id of "se/door.m4a"

constexpr int kStory = 201;     // episode 2, chapter 1
constexpr int kBadStory = 202;  // episode 2, chapter 2

// One page row; what is left out is a plain narrated page on the harbour by day.
struct Page {
    int type = kPlain;
    std::string context;
    int speaker = 0;
    int background = kHarborDay;
    std::string characters = "[]";
    int point = 0;
    int effect = 0;
    int transition = 0;
    int original = 0;
    float duration = 0;
    int se = 0;
};

const std::string kMinatoLeft =
    R"([{"character_id":2,"position_id":1,"expression_id":1,"character_style_id":1}])";

class GameMainTest : public PlayerTest {
protected:
    GameMainTest() : PlayerTest(false) {}

    void SetUp() override {
        PlayerTest::SetUp();
        game->setTransLang(1);  // the fixture's texts are the primary ones
    }

    void writePackage() override {
        writeTable("images", {{{"image_id", "1"}, {"path", "bg/harbor_day.png"}},
                              {{"image_id", "2"}, {"path", "bg/harbor_evening.png"}},
                              {{"image_id", "3"}, {"path", "rule/circle.png"}},
                              {{"image_id", "5"}, {"path", "bg/nowhere.png"}}});
        writeTable("sounds", {{{"sound_id", "1"}, {"path", "se/door.m4a"}}});
        writeTable("episodes",
                   {{{"episode_id", "2"}, {"character_id", "2"}, {"name", "Harbour"}, {"still_list", "[]"}}});
        writeTable("stories", {fixture::story(kStory, 2, 1, 0), fixture::story(kBadStory, 2, 2, 0)});
        writeTable("simple_scenes", {{{"story_id", "201"}, {"page_id", "1"}, {"point", "0"}}});
        writeTable(
            "characters",
            {{{"character_id", "1"},
              {"myself", "1"},
              {"last_name", ""},
              {"first_name", ""},
              {"nick_name", "Me"},
              {"positions", "[]"},
              {"images", "[]"}},
             {{"character_id", "2"},
              {"myself", "0"},
              {"last_name", "Asahina"},
              {"first_name", "Minato"},
              {"nick_name", "Minato"},
              {"positions",
               R"([{"position_id":1,"x-pt":0.27,"y-pt":0},{"position_id":2,"x-pt":0.5,"y-pt":0}])"},
              {"images", R"([{"expression_id":1,"style_id":1,"image":"chara/minato/casual_normal.png"}])"}}});
        fixture::Rows rows;
        addPages(rows, kStory,
                 {{.context = "One", .speaker = 2, .characters = kMinatoLeft},
                  // A wipe into the evening without text of its own.
                  {.background = kHarborEvening,
                   .effect = 2,
                   .transition = kRuleCircle,
                   .original = kHarborDay,
                   .duration = 1.0f},
                  {.context = "Three", .background = kHarborEvening, .characters = kMinatoLeft, .se = kDoor},
                  {.type = kQuestion, .context = "Which way?", .background = kHarborEvening},
                  {.type = kChoice, .context = "The shore", .background = kHarborEvening, .point = 3},
                  {.context = "Waves", .background = kHarborEvening},
                  {.type = kChoice, .context = "The hill", .background = kHarborEvening, .point = 5},
                  {.context = "Wind", .background = kHarborEvening},
                  {.type = kBranchEnd, .context = "Evening", .background = kHarborEvening},
                  {.context = "Shaking",
                   .background = kHarborEvening,
                   .effect = 1,
                   .original = kHarborEvening,
                   .duration = 0.5f},
                  {.context = "The end", .background = kHarborEvening}});
        addPages(
            rows, kBadStory,
            {{.context = "Nobody", .speaker = 77, .characters = R"([{"character_id":99,"position_id":1}])"},
             {.context = "Nowhere",
              .characters =
                  R"([{"character_id":2,"position_id":42,"expression_id":1,"character_style_id":1}])"},
             {.context = "No face",
              .background = kMissingPicture,
              .characters =
                  R"([{"character_id":2,"position_id":1,"expression_id":9,"character_style_id":1}])"},
             {.context = "Fine"}});
        writeTable("scenes", rows);
        // The English texts, in their own database as the game ships them.
        fixture::writeTable("fixture-en.db", true, "stories", {fixture::story(kStory, 2, 1, 0)});
        fixture::writeTable("fixture-en.db", true, "scenes",
                            {{{"story_id", "201"}, {"page_id", "1"}, {"context", "One, in English"}}});
        ship();
        std::filesystem::rename(m_device + "fixture-en.db", m_dir.path() + "package/tmp/en.db");
    }

    static void addPages(fixture::Rows& rows, int storyId, const std::vector<Page>& pages) {
        int pageId = 0;
        for (const Page& page : pages) {
            rows.push_back({{"story_id", std::to_string(storyId)},
                            {"page_id", std::to_string(++pageId)},
                            {"scene_type_id", std::to_string(page.type)},
                            {"context", page.context},
                            {"point", std::to_string(page.point)},
                            {"speaker_id", std::to_string(page.speaker)},
                            {"background_id", std::to_string(page.background)},
                            {"background_shader_id", "1"},
                            {"bgm_id", "0"},
                            {"se_id", std::to_string(page.se)},
                            {"ruby", "0"},
                            {"billing_id", ""},
                            {"transition_id", std::to_string(page.transition)},
                            {"original_background_id", std::to_string(page.original)},
                            {"effect_id", std::to_string(page.effect)},
                            {"duration", std::to_string(page.duration)},
                            {"character_list", page.characters}});
        }
    }

    // Opens the fixture story and gets past the title card to its first page on screen.
    void openAtFirstPage() {
        ASSERT_TRUE(start(kStory));
        ASSERT_TRUE(dismissTitleCard());
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(pageId(), 1);
    }
    // Reads on with taps until `page` is on screen (waiting for the reader or for an answer).
    void readTo(int page) {
        for (int taps = 0; taps < 20 && pageId() != page; ++taps) {
            tapScreen();
            ASSERT_TRUE(stepUntil([this] {
                return screen()->getState() == GameMain::kStateQuestion ||
                       (screen()->getState() == GameMain::kStateIdle &&
                        game->getLoadState() == GameManager::kLoadStateShown);
            }));
        }
        ASSERT_EQ(pageId(), page);
    }
    // Answers the open question with answer `n` once the panel takes taps (a tutorial popup
    // on the first question ever is confirmed first).
    void answer(int n) {
        ASSERT_TRUE(stepUntil([this] { return screen()->getState() == GameMain::kStateQuestion; }));
        for (int round = 0; round < 3 && dialog() != nullptr; ++round) {
            auto* popup = dynamic_cast<PopupMessage*>(dialog());
            ASSERT_NE(popup, nullptr);
            step(40);
            storyread::tapButton(popup, 1);
            ASSERT_TRUE(stepUntil([popup] { return dialog() != popup; }));
        }
        ASSERT_TRUE(storyread::tapButton(screen()->getQuestionUI(), -n));
        ASSERT_TRUE(stepUntil([this] { return screen()->getState() != GameMain::kStateQuestion; }));
    }
    engine::Texture2D* picture(const char* path) {
        return engine::TextureCache::getInstance()->addImage(path);
    }
    engine::Texture2D* backgroundShown() { return screen()->getBackground()->getTexture(); }
};

TEST_F(GameMainTest, TheTitleCardOpensOnTheFirstPageOnlyAndTakesTapsOnceItHasPlayed) {
    ASSERT_TRUE(start(kStory));
    auto* card = dynamic_cast<EpisodeTitle*>(dialog());
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isLocked());
    // The page is set up beneath the card; the card keeps taps from it.
    ASSERT_TRUE(waitIdle());
    tapScreen();
    step(5);
    EXPECT_EQ(pageId(), 1);
    EXPECT_EQ(backgroundShown(), picture("bg/harbor_day.png"));
    ASSERT_TRUE(dismissTitleCard());

    // A position restored on a later page shows no card.
    readTo(3);
    game->save();
    ASSERT_TRUE(game->loadSaveData(2));
    ASSERT_TRUE(startScene());
    step(3);
    EXPECT_EQ(dialog(), nullptr);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(pageId(), 3);
    EXPECT_EQ(screen()->getText(), "Three");
}

TEST_F(GameMainTest, AWipeWithoutTextPassesByItselfAndTapsDuringItDoNotAdvance) {
    openAtFirstPage();
    tapScreen();
    ASSERT_TRUE(stepUntil([this] { return screen()->getState() == GameMain::kStateRuleTransition; }));
    EXPECT_EQ(pageId(), 2);
    EXPECT_FALSE(screen()->getBackground()->isTransitionEnd());
    // Mid-wipe: the old picture is still the sprite's, the evening waits as the next one.
    EXPECT_EQ(backgroundShown(), picture("bg/harbor_day.png"));
    EXPECT_FALSE(screen()->getGameText()->isVisible());
    EXPECT_EQ(screen()->getCharacterNode()->getChildrenCount(), 0u);
    for (int i = 0; i < 10; ++i) {
        tapScreen();
    }
    EXPECT_EQ(pageId(), 2);
    EXPECT_EQ(screen()->getState(), GameMain::kStateRuleTransition);
    // No tap: once the wipe is over the reader is on the next page.
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(pageId(), 3);
    EXPECT_EQ(backgroundShown(), picture("bg/harbor_evening.png"));
    EXPECT_EQ(game->getPageIdList(), (std::vector<int>{1, 2, 3}));
}

TEST_F(GameMainTest, AutoAdvancesAfterItsIntervalAndATapOnlyEndsIt) {
    openAtFirstPage();
    readTo(3);
    game->setAutoSpeed(1.0f);  // 0.5 s between advances
    game->startAuto();
    int frames = 0;
    while (pageId() == 3 && frames < 200) {
        step();
        ++frames;
    }
    // 0.5 s of 1/60 s frames, then the two frames GameManager takes to walk.
    EXPECT_GE(frames, 30);
    EXPECT_LE(frames, 36);
    ASSERT_EQ(pageId(), 4);  // a question: auto waits there for an answer
    step(120);
    EXPECT_EQ(pageId(), 4);
    EXPECT_EQ(screen()->getState(), GameMain::kStateQuestion);
    answer(1);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(pageId(), 6);
    EXPECT_FALSE(game->isAuto());  // an answer ends auto reading

    game->startAuto();
    step(10);
    tapScreen();
    EXPECT_FALSE(game->isAuto());
    step(120);
    EXPECT_EQ(pageId(), 6);
}

// The overlay's keys reach the screen's own advance: Space moves a real page on as a tap does, and
// while auto runs it only ends auto.
TEST_F(GameMainTest, SpaceOnTheOverlayAdvancesAsATapDoes) {
    using Key = engine::EventKeyboard::KeyCode;
    openAtFirstPage();
    ASSERT_NE(dynamic_cast<GameUI*>(screen()->getGameUI()), nullptr);
    engine::EventDispatcher* keys = engine::Director::getInstance()->getEventDispatcher();
    auto space = [&] {
        keys->handleKeyPressed(Key::Space);
        keys->handleKeyReleased(Key::Space);
        step();
    };
    space();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(pageId(), 3);  // past the wipe of page 2
    EXPECT_EQ(screen()->getText(), "Three");

    game->setAutoSpeed(0.0f);
    game->startAuto();
    step(10);
    space();
    EXPECT_FALSE(game->isAuto());
    step(300);
    EXPECT_EQ(pageId(), 3);
}

// At each of the settings' speeds the screen waits, idle, for the interval GameManager gives
// (counted in 1/60 s frames) before auto moves on: the frame the timer passes it, then the
// advance itself.
TEST_F(GameMainTest, AutoWaitsTheIntervalOfEachSpeed) {
    openAtFirstPage();
    const float dt = 1.0f / 60.0f;
    struct Case {
        float speed;
        int page;  // where it is measured; auto moves on from there to the next page
    };
    // Page 4 is a question (auto waits there); pages 6 and on follow the answer.
    const Case cases[] = {{0.0f, 1}, {1.0f, 3}, {2.0f, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        if (c.page == 6) {
            ASSERT_TRUE(stepUntil([this] { return screen()->getState() == GameMain::kStateQuestion; }));
            answer(1);
        }
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(pageId(), c.page);
        game->setAutoSpeed(c.speed);
        // The overlay's auto button, a tap through the dispatcher.
        storyread::tapAt(overlayButton(GameUI::kAuto));
        ASSERT_TRUE(game->isAuto());
        const float interval = game->getAutoInterval();
        int idleFrames = 0;
        for (int frame = 0; frame < 600 && pageId() == c.page; ++frame) {
            if (screen()->getState() == GameMain::kStateIdle) {
                ++idleFrames;
            }
            step();
        }
        ASSERT_NE(pageId(), c.page);
        // The timer grows by a frame each idle frame until it is past the interval; one frame
        // more runs the advance.
        const int expected = (interval < 0 ? 0 : static_cast<int>(interval / dt) + 1) + 1;
        EXPECT_NEAR(idleFrames, expected, 1) << "interval " << interval;
        if (c.page != 3) {
            game->endAuto();
        }
    }
}

// Skip started with the overlay's button (a tap through the dispatcher) stops at the question
// nobody has answered yet.
TEST_F(GameMainTest, SkipFromTheOverlayStopsAtAnUnansweredQuestion) {
    openAtFirstPage();
    storyread::tapAt(overlayButton(GameUI::kSkip));
    step();
    ASSERT_TRUE(game->isSkip());
    ASSERT_TRUE(stepUntil([this] { return screen()->getState() == GameMain::kStateQuestion; }));
    EXPECT_EQ(pageId(), 4);
    step(60);
    EXPECT_EQ(pageId(), 4);
    EXPECT_EQ(screen()->getState(), GameMain::kStateQuestion);
}

// The overlay's language button, mid-chapter: the same page is set up again with its English
// text, and back.
TEST_F(GameMainTest, TheLanguageButtonShowsTheSamePageInTheOtherLanguage) {
    openAtFirstPage();
    const engine::Vec2 language = overlayButton(GameUI::kLanguage);
    const char* const texts[] = {"One, in English", "One"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        storyread::tapAt(language);
        step();
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(pageId(), 1);
        EXPECT_EQ(screen()->getText(), text);
    }
    EXPECT_EQ(game->getPageIdList(), (std::vector<int>{1}));
}

TEST_F(GameMainTest, SkipShowsEachPageForAFrameStopsAtTheQuestionAndAnAnswerEndsIt) {
    openAtFirstPage();
    game->startSkip();
    ASSERT_TRUE(stepUntil([this] { return screen()->getState() == GameMain::kStateQuestion; }));
    EXPECT_EQ(pageId(), 4);
    EXPECT_TRUE(game->isSkip());
    step(30);
    EXPECT_EQ(pageId(), 4);
    answer(2);
    EXPECT_FALSE(game->isSkip());
    EXPECT_FALSE(game->isAuto());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(pageId(), 8);
    EXPECT_EQ(game->getStoryPoint(), 5);
    EXPECT_EQ(game->getPageIdList(), (std::vector<int>{1, 2, 3, 4, 8}));
}

TEST_F(GameMainTest, ReverseReadingChangesBackgroundsAtOnceAndStopsAtTheFirstPage) {
    openAtFirstPage();
    readTo(4);
    ASSERT_TRUE(stepUntil([this] { return screen()->getState() == GameMain::kStateQuestion; }));
    // The door of page 3 has sounded; going back over page 3 does not start it again.
    ASSERT_TRUE(stepUntil([] { return !kestro::KRSoundManager::s_pInstance->isSEBusy(); }));
    game->setAutoSpeed(2.0f);  // no wait between steps
    game->startReverse();
    bool wiped = false;
    bool sounded = false;
    ASSERT_TRUE(stepUntil([&] {
        wiped = wiped || !screen()->getBackground()->isTransitionEnd();
        sounded = sounded || kestro::KRSoundManager::s_pInstance->isSEBusy();
        return pageId() == 1 && screen()->getState() == GameMain::kStateIdle;
    }));
    EXPECT_FALSE(wiped);
    EXPECT_FALSE(sounded);
    EXPECT_EQ(backgroundShown(), picture("bg/harbor_day.png"));
    EXPECT_EQ(game->getPageIdList(), (std::vector<int>{1}));
    step(30);
    EXPECT_EQ(pageId(), 1);
    // Ending auto lets the reverse flag go.
    game->endAuto();
    step();
    EXPECT_FALSE(game->isReverse());
}

TEST_F(GameMainTest, AQuakeHidesTheTextUntilItHasShaken) {
    openAtFirstPage();
    readTo(4);
    answer(1);
    ASSERT_TRUE(waitIdle());
    tapScreen();  // to the branch end
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(pageId(), 9);
    tapScreen();
    ASSERT_TRUE(stepUntil([this] { return screen()->getState() == GameMain::kStateEffect; }));
    EXPECT_EQ(pageId(), 10);
    EXPECT_FALSE(screen()->getGameText()->isVisible());
    EXPECT_FALSE(screen()->getBackground()->isTransitionEnd());
    tapScreen();
    EXPECT_EQ(pageId(), 10);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(screen()->getGameText()->isVisible());
    EXPECT_EQ(screen()->getText(), "Shaking");
}

TEST_F(GameMainTest, PagesNamingMissingCharactersPicturesOrPositionsAreShownWithALineForEachLack) {
    engine::LogCapture log;
    ASSERT_TRUE(start(kBadStory));
    ASSERT_TRUE(dismissTitleCard());
    struct Expected {
        int page;
        const char* text;
        std::vector<const char*> lines;  // what the page's diagnostic lines name, one line each
        bool plate;
    };
    const Expected pages[] = {
        {1, "Nobody", {"no speaker 77", "no character 99"}, false},
        {2, "Nowhere", {"character 2 has no usable position 42"}, false},
        {3, "No face", {"bg/nowhere.png", "character 2 has no image for style 1, expression 9"}, false},
        {4, "Fine", {}, false},
    };
    size_t seen = 0;
    for (const Expected& expected : pages) {
        SCOPED_TRACE(expected.page);
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(pageId(), expected.page);
        EXPECT_EQ(screen()->getText(), expected.text);
        EXPECT_EQ(screen()->getGameText()->isSpeakerVisible(), expected.plate);
        const std::vector<engine::LogCapture::Line> lines = log.lines();
        ASSERT_EQ(lines.size() - seen, expected.lines.size()) << log.text();
        for (size_t i = 0; i < expected.lines.size(); ++i) {
            bool named = false;
            for (size_t at = seen; at < lines.size(); ++at) {
                named = named || lines[at].message.find(expected.lines[i]) != std::string::npos;
            }
            EXPECT_TRUE(named) << expected.lines[i] << "\n" << log.text();
        }
        seen = lines.size();
        tapScreen();
    }
}

TEST_F(GameMainTest, ASaveOfAPageTheStoryNoLongerHasStartsTheChapterAgain) {
    engine::JsonPtr record(
        Json::parse(R"({"episode_id":2,"chapter_id":1,"page_id":40,"point":3,"page_list":[1,2,3,40]})"));
    std::unique_ptr<UserSaveData> save(UserSaveData::create(record.get()));
    ASSERT_NE(save, nullptr);
    SaveManager::getInstance()->saveUserSaveData(save.get());
    const std::string stored = engine::KeyValueStore::getInstance()->getStringForKey("USER_SAVE_DATA_2");

    engine::LogCapture log;
    ASSERT_TRUE(game->loadSaveData(2));
    ASSERT_TRUE(startScene());
    // The chapter starts at its first page, with its title card.
    EXPECT_NE(dynamic_cast<EpisodeTitle*>(dialog()), nullptr);
    ASSERT_TRUE(dismissTitleCard());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(pageId(), 1);
    EXPECT_EQ(screen()->getText(), "One");
    EXPECT_EQ(log.count(), 1u) << log.text();
    // Nothing is written over the save until the reader moves on.
    EXPECT_EQ(engine::KeyValueStore::getInstance()->getStringForKey("USER_SAVE_DATA_2"), stored);
    tapScreen();
    ASSERT_TRUE(waitIdle());
    std::unique_ptr<UserSaveData> moved(SaveManager::getInstance()->getUserSaveData(2));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->getPageList(), (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace player_test
