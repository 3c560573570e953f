// The story state over small fixture stories in real encrypted databases: the page walk through
// plain pages, questions, answers and branch ends (also nested and malformed), back, skip and the
// modes, the load-state frames, text and backlog, saves and their restore, chapter variants by the
// saved point, stills and opened endings, and the sounds.
#include "StoryFixture.h"
#include "data/KRLocalDataManager.h"
#include "data/UserSaveData.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "framework/KRSceneManager.h"
#include "framework/KRSoundManager.h"
#include "story/CharacterImageData.h"
#include "story/SceneMasterData.h"
#include "story/StoryMasterData.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

using namespace story_fixture;
using SavePtr = std::unique_ptr<UserSaveData>;
using engine::JsonPtr;

// The walk counts calls of update, so two calls of this length are enough to turn a page.
constexpr float kFrame = 1.0f / 60.0f;

// Drives GameManager by hand, with no scene or sound manager unless a test creates one. Frames
// pass only when a test calls update, which lets the load states be checked one by one.
class GameManagerTest : public WritableDirectoryTest {
protected:
    void SetUp() override {
        WritableDirectoryTest::SetUp();
        createManagers();
        game = GameManager::getInstance();
    }
    void TearDown() override {
        destroyManagers();
        WritableDirectoryTest::TearDown();
    }

    // The reader moves on: the page is shown, the reader asks for the next one and two frames pass.
    void advance() {
        // The order matters, because next is ignored until the page counts as shown.
        // endResourceLoad leads to Shown, next to Requested, the first update to Advancing, and
        // the second turns the page and makes its data loaded.
        game->endResourceLoad();
        game->next();
        game->update(kFrame);
        game->update(kFrame);
    }
    // Runs a script of steps separated by blanks: "n" advance, "s" skip, "b" back, "cN" answer N.
    void run(const std::string& script) {
        // Steps run from left to right, so "n c2 n" turns a page, takes answer 2 and turns
        // another. The number after "c" may be negative, as in "c-1". A step with another first
        // letter is passed over, so a typing mistake does not fail by itself.
        std::istringstream steps(script);
        for (std::string step; steps >> step;) {
            if (step == "n") {
                advance();
            } else if (step == "s") {
                game->skipNext();
            } else if (step == "b") {
                game->back();
            } else if (step[0] == 'c') {
                game->choice(std::stoi(step.substr(1)));
            }
        }
    }
    // Reads the stored record afresh on each call and hands it over to the caller. The result is
    // null when the episode has no save.
    static SavePtr savedRecord(int episode) {
        return SavePtr(SaveManager::getInstance()->getUserSaveData(episode));
    }
    // Writes past GameManager, so its position and point stay as they are until it next reads the
    // save. Tests use this to bring in saves the reader could not have made.
    static void storeSave(int episode, int chapter, int page, int point, const std::vector<int>& pages) {
        UserSaveData record;
        record.setEpisodeId(episode);
        record.setChapterId(chapter);
        record.setPageId(page);
        record.setPoint(point);
        record.setPageList(pages);
        SaveManager::getInstance()->saveUserSaveData(&record);
    }
    // Returns the raw text under the episode's key, for example USER_SAVE_DATA_2, and an empty
    // string when nothing is stored. Comparing it before and after a step shows whether anything
    // was written.
    static std::string storedSaveText(int episode) {
        return KRLocalDataManager::getInstance()->getStringForKey("USER_SAVE_DATA_" +
                                                                  std::to_string(episode));
    }
    // Starts the story state again, as after a restart of the app.
    void restart() {
        // Only GameManager is replaced; the master data, user data and stored settings live on, so
        // whatever the new instance knows was read back. The old pointer is dead after destroy and
        // game must be fetched again.
        GameManager::destroy();
        GameManager::create();
        game = GameManager::getInstance();
    }

    // Borrowed from the singleton and replaced by restart; a copy kept from before a restart must
    // not be used.
    GameManager* game = nullptr;
};

// --- The walk ---------------------------------------------------------------------------------------

TEST_F(GameManagerTest, WalkThroughEveryPageKind) {
    // The history lists the pages read in order and ends with the current one. diagnostics is the
    // exact number of log messages the script may cause, so an unexpected message fails the case
    // too.
    struct Case {
        const char* what;
        int story;
        const char* script;
        std::vector<int> history;
        int point;
        size_t diagnostics;
    };
    // In the question story, pages 3 and 5 hold the answers and never enter the history. Answer 1
    // leads to page 4; the next page there is the second answer, so the walk jumps to the branch
    // end 7 and then 8. Answer 2 enters at page 6 and reaches 7 by plain steps. For "n c1 b c2 n"
    // the points go 0, 5, 0, 10, because back takes the first answer off again.
    const Case cases[] = {
        {"plain pages, and nothing after the last", kFivePlain, "n n n n n", {1, 2, 3, 4, 5}, 0, 0},
        {"answer 2: its branch, the branch end, on", kQuestionStory, "n c2 n n", {1, 2, 6, 7, 8}, 10, 0},
        {"answer 1: the next answer jumps to the branch end",
         kQuestionStory,
         "n c1 n n",
         {1, 2, 4, 7, 8},
         5,
         0},
        {"next and skip stay at a question", kQuestionStory, "n n s n", {1, 2}, 0, 0},
        {"answers out of range are ignored", kQuestionStory, "n c3 c0 c-1", {1, 2}, 0, 0},
        {"an answer reported twice counts once", kQuestionStory, "n c1 c1 c2", {1, 2, 4}, 5, 0},
        {"no answer without a question", kFivePlain, "c1", {1}, 0, 0},
        {"skip walks at once", kFivePlain, "s s", {1, 2, 3}, 0, 0},
        {"skip stops at a question", kQuestionStory, "s s s", {1, 2}, 0, 0},
        {"back with one page does nothing", kFivePlain, "b", {1}, 0, 0},
        {"back drops the last page", kFivePlain, "n n b", {1, 2}, 0, 0},
        {"back over an answer takes its points off", kQuestionStory, "n c2 b", {1, 2}, 0, 0},
        {"back past the question", kQuestionStory, "n c1 b b", {1}, 0, 0},
        {"an answer taken again after back counts once", kQuestionStory, "n c1 b c2 n", {1, 2, 6, 7}, 10, 0},
        {"back from the branch end into a branch", kQuestionStory, "n c1 n b", {1, 2, 4}, 5, 0},
        {"nested: inner answer, both branch ends",
         kNested,
         "n c1 n c1 n n n n",
         {1, 2, 4, 5, 7, 10, 11, 14, 15},
         3,
         0},
        {"nested: the last inner answer", kNested, "n c1 n c2 n n", {1, 2, 4, 5, 9, 10, 11}, 5, 0},
        {"nested: the outer question skips the inner answers", kNested, "n c2 n n", {1, 2, 13, 14, 15}, 8, 0},
        {"a question without answers reads as a plain page", kNoAnswers, "n n n", {1, 2, 3, 4}, 0, 1},
        {"a question never closed goes on at the last page", kNeverClosed, "c1 n n", {1, 3, 5}, 0, 1},
        {"an empty answer branch goes on at the branch end", kEmptyBranch, "c1 n", {1, 5, 6}, 3, 0},
        {"an answer with a branch", kEmptyBranch, "c2 n n", {1, 4, 5, 6}, 7, 0},
        {"back over an empty branch", kEmptyBranch, "c1 b", {1}, 0, 0},
        {"missing characters and broken placeholders", kBadPage, "n n n", {1, 2, 3}, 0, 0},
    };
    // Without saves every case starts from the point 0 of an episode never read.
    game->setAutoSaveEnabled(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(game->loadGame(c.story));
        // Capturing starts after the story is opened, so only messages from the script itself are
        // counted.
        engine::LogCapture logged;
        run(c.script);
        EXPECT_EQ(game->getPageIdList(), c.history);
        EXPECT_EQ(game->getPageId(), c.history.back());
        ASSERT_NE(game->getCurrentSceneMasterData(), nullptr);
        // The page id, the end of the history and the loaded page data are kept separately and
        // have to agree after every kind of move, including one that was refused.
        EXPECT_EQ(game->getCurrentSceneMasterData()->getPageId(), c.history.back());
        EXPECT_EQ(game->getStoryPoint(), c.point);
        // Holds even where the last step led nowhere: the fifth "n" in a story of five pages still
        // ends with its data loaded, so the reader is not left waiting in a middle state.
        EXPECT_TRUE(game->isDataLoaded());
        EXPECT_EQ(logged.count(), c.diagnostics) << logged.text();
    }
}

TEST_F(GameManagerTest, OpeningAStory) {
    ASSERT_TRUE(game->loadGame(kFivePlain));
    EXPECT_EQ(game->getStoryId(), kFivePlain);
    EXPECT_EQ(game->getEpisodeId(), 2);
    EXPECT_EQ(game->getChapterId(), 1);
    EXPECT_EQ(game->getPageIdList(), (std::vector<int>{1}));
    EXPECT_TRUE(game->isDataLoaded());
    EXPECT_FALSE(game->isEndStory());
    // Four moves lead from page 1 to page 5, the last one, and only there does isEndStory turn
    // true.
    run("n n n n");
    EXPECT_TRUE(game->isEndStory());

    // Failures leave the position as it was.
    EXPECT_FALSE(game->loadGame(kNoPages));
    EXPECT_FALSE(game->loadGame(999));
    EXPECT_FALSE(game->loadGame(9, 1));
    EXPECT_FALSE(game->loadGameByName(4, 12, "none"));
    EXPECT_FALSE(game->loadHappyEnd(9, 12));
    // Each failed call above had to look up its story before touching the state; the reader is
    // still on page 5 of the story opened first.
    EXPECT_EQ(game->getStoryId(), kFivePlain);
    EXPECT_EQ(game->getPageId(), 5);

    struct Open {
        const char* what;
        bool (*open)(GameManager*);
        int story;
    };
    // Chapter 12 of episode 4 has several stories. The two ending calls choose by the lower point
    // bound, the highest for the happy end and the lowest for the good end, not by the points the
    // reader has.
    const Open opens[] = {
        {"by chapter", [](GameManager* g) { return g->loadGame(2, 2); }, kQuestionStory},
        {"by name", [](GameManager* g) { return g->loadGameByName(4, 12, "twins"); }, kTwinsEnd},
        {"happy end: highest lower bound", [](GameManager* g) { return g->loadHappyEnd(4, 12); }, kHappyEnd},
        {"good end: lowest lower bound", [](GameManager* g) { return g->loadGoodEnd(4, 12); }, kGoodEnd},
    };
    for (const Open& o : opens) {
        SCOPED_TRACE(o.what);
        ASSERT_TRUE(o.open(game));
        EXPECT_EQ(game->getStoryId(), o.story);
        EXPECT_EQ(game->getPageIdList(), (std::vector<int>{1}));
    }
}

TEST_F(GameManagerTest, QuestionOffersItsAnswers) {
    ASSERT_TRUE(game->loadGame(kQuestionStory));
    run("n");
    const std::vector<GameManager::QuestionData> answers = game->getChoiceList();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].text, "The shore, Aki");
    // An answer's choicePageId is the page that holds the answer, nextPageId the page the reader
    // goes to. Here the branch starts right behind the answer: 3 leads to 4 and 5 to 6.
    EXPECT_EQ(answers[0].nextPageId, 4);
    EXPECT_EQ(answers[0].choicePageId, 3);
    EXPECT_EQ(answers[0].ruby, 0);
    EXPECT_EQ(answers[0].billingId, "");
    EXPECT_EQ(answers[1].text, "The hill");
    EXPECT_EQ(answers[1].nextPageId, 6);
    EXPECT_EQ(answers[1].choicePageId, 5);
    EXPECT_EQ(answers[1].ruby, 30);
    EXPECT_EQ(answers[1].billingId, "answer.hill");

    // Back at the outer question of the nested story after an inner one, the outer answers again.
    ASSERT_TRUE(game->loadGame(kNested));
    // The script goes from 1 to 2, takes outer answer 1 to page 4 and moves on to the inner
    // question on page 5, whose first answer is on page 6.
    run("n c1 n");
    EXPECT_EQ(game->getChoiceList()[0].choicePageId, 6);
    // The two steps back lead over 4 to 2. The answer list must be built again on the way,
    // otherwise the reader would be offered the inner answers at the outer question.
    run("b b");
    ASSERT_EQ(game->getPageId(), 2);
    const std::vector<GameManager::QuestionData> outer = game->getChoiceList();
    ASSERT_EQ(outer.size(), 2u);
    EXPECT_EQ(outer[0].choicePageId, 3);
    EXPECT_EQ(outer[1].choicePageId, 12);

    // A story that opens with a question offers its answers at once.
    ASSERT_TRUE(game->loadGame(kEmptyBranch));
    EXPECT_EQ(game->getChoiceList().size(), 2u);
}

// --- Frames and modes ---------------------------------------------------------------------------------

TEST_F(GameManagerTest, NextIsCarriedOutOnTheSecondFrame) {
    ASSERT_TRUE(game->loadGame(kFivePlain));
    // A request made in the Ready state is dropped, not remembered: after endResourceLoad the
    // state is Shown and not Requested.
    game->next();  // the page is not on screen yet
    EXPECT_EQ(game->getLoadState(), GameManager::kLoadStateReady);
    game->endResourceLoad();
    EXPECT_EQ(game->getLoadState(), GameManager::kLoadStateShown);
    EXPECT_FALSE(game->isDataLoaded());
    game->next();
    EXPECT_EQ(game->getLoadState(), GameManager::kLoadStateRequested);
    // The first frame changes only the state; the page id stays at 1 until the second. Code that
    // reads the page between the two still sees the old one.
    game->update(kFrame);
    EXPECT_EQ(game->getLoadState(), GameManager::kLoadStateAdvancing);
    EXPECT_EQ(game->getPageId(), 1);
    game->update(kFrame);
    EXPECT_TRUE(game->isDataLoaded());
    EXPECT_EQ(game->getPageId(), 2);
    // Turning the page writes the save in the same frame, before the new page is shown.
    EXPECT_EQ(savedRecord(2)->getPageId(), 2);
    game->update(kFrame);  // nothing more happens until the page is shown
    EXPECT_EQ(game->getPageId(), 2);
}

// The manager registered with the scene manager advances with the director's frames.
class GameManagerFrameTest : public GameManagerTest {
protected:
    void SetUp() override {
        GameManagerTest::SetUp();
        ASSERT_TRUE(kestro::KRSceneManager::create());
        restart();  // created after the scene manager, so it registers
    }
    void TearDown() override {
        // GameManager goes before the scene manager it registered with, the reverse of the order
        // in which they were created.
        GameManager::destroy();
        kestro::KRSceneManager::destroy();
        engine::Director::destroyInstance();
        GameManagerTest::TearDown();
    }
};

TEST_F(GameManagerFrameTest, RegisteredForFrames) {
    ASSERT_TRUE(game->loadGame(kFivePlain));
    game->endResourceLoad();
    game->next();
    // No update is called by hand here. The page can turn on the second director frame only if
    // GameManager is registered for frames.
    engine::Director::getInstance()->stepFrame(kFrame);
    EXPECT_EQ(game->getPageId(), 1);
    engine::Director::getInstance()->stepFrame(kFrame);
    EXPECT_EQ(game->getPageId(), 2);
    EXPECT_TRUE(game->isDataLoaded());
}

TEST_F(GameManagerTest, ModesAndAutoInterval) {
    struct Case {
        const char* what;
        void (*mode)(GameManager*);
        float speed;
        int flags;
        float interval;
    };
    // The auto interval falls in a straight line, 3.5 - 3 * speed seconds: 3.5 at speed 0, 2.0 at
    // 0.5 and 0.5 at 1. Skip has a fixed 0.02 whatever the speed. In the flags, skip and reverse
    // both bring the auto bit 0x01 along, giving 0x03 and 0x41, and starting one mode removes the
    // bit of the one before.
    const Case cases[] = {
        {"auto at speed 1", [](GameManager* g) { g->startAuto(); }, 1.0f, 0x01, 0.5f},
        {"auto at speed 0", [](GameManager* g) { g->startAuto(); }, 0.0f, 0x01, 3.5f},
        {"auto at speed 0.5", [](GameManager* g) { g->startAuto(); }, 0.5f, 0x01, 2.0f},
        {"auto after skip clears skip",
         [](GameManager* g) {
             g->startSkip();
             g->startAuto();
         },
         0.5f, 0x01, 2.0f},
        {"skip at any speed", [](GameManager* g) { g->startSkip(); }, 0.0f, 0x03, 0.02f},
        {"skip at speed 2", [](GameManager* g) { g->startSkip(); }, 2.0f, 0x03, 0.02f},
        {"reverse clears skip",
         [](GameManager* g) {
             g->startSkip();
             g->startReverse();
         },
         1.0f, 0x41, 0.5f},
        {"end clears all three",
         [](GameManager* g) {
             g->startReverse();
             g->startSkip();
             g->endAuto();
         },
         0.0f, 0x00, 3.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one manager, so the modes left by the previous case are cleared first.
        game->endAuto();
        game->setAutoSpeed(c.speed);
        c.mode(game);
        EXPECT_EQ(game->getModeFlag(), c.flags);
        EXPECT_FLOAT_EQ(game->getAutoInterval(), c.interval);
    }

    // A language switch shows the current page again in the other language.
    ASSERT_TRUE(game->loadGame(kFivePlain));
    game->endResourceLoad();
    game->nextTransLang();
    // The switch goes from 2 to 1 and raises the restart flag. The new language is not stored:
    // reading the key still gives 2 rather than 1, so the choice made this way does not outlast a
    // restart.
    EXPECT_EQ(game->getTransLang(), 1);
    EXPECT_TRUE(game->isRestartDisplay());
    EXPECT_TRUE(game->isDataLoaded());
    EXPECT_EQ(KRLocalDataManager::getInstance()->getIntegerForKey("TRANS_LANG_KEY", 2), 2);
    game->nextTransLang();
    EXPECT_EQ(game->getTransLang(), 2);
    // nextTransLang changes only between 1 and 2. With any other value, such as 5, it leaves the
    // language alone and does not ask for the page to be shown again, which is why the flag is
    // cleared first.
    game->setTransLang(5);
    game->setRestartDisplay(false);
    game->nextTransLang();
    EXPECT_EQ(game->getTransLang(), 5);
    EXPECT_FALSE(game->isRestartDisplay());
}

TEST_F(GameManagerTest, SettingsKeepTheirKeys) {
    // On an empty store each getter returns its default. These values are what a new reader sees,
    // so a changed default fails here.
    EXPECT_FLOAT_EQ(game->getAutoSpeed(), 1.0f);
    EXPECT_FLOAT_EQ(game->getTextOpacity(), 1.0f);
    EXPECT_EQ(game->getTextSize(), 0);
    EXPECT_EQ(game->getTransLang(), 2);
    EXPECT_EQ(game->getLastPlayedEpisodeId(), 1);
    EXPECT_TRUE(game->isAutoSaveEnabled());

    game->setAutoSpeed(0.25f);
    game->setTextOpacity(0.5f);
    game->setTextSize(1);
    game->setTransLang(1);
    restart();
    // Speed 0.25 gives 3.5 - 0.75 = 2.75. The interval is asked for before getAutoSpeed, so the
    // value cannot come from that getter's fresh read.
    EXPECT_FLOAT_EQ(game->getAutoInterval(), 2.75f);  // the cache is filled at creation
    EXPECT_FLOAT_EQ(game->getAutoSpeed(), 0.25f);
    EXPECT_FLOAT_EQ(game->getTextOpacity(), 0.5f);
    EXPECT_EQ(game->getTextSize(), 1);
    EXPECT_EQ(game->getTransLang(), 1);

    // The speed and opacity getters read the key again; the text size is the cached value.
    KRLocalDataManager* settings = KRLocalDataManager::getInstance();
    // Writes the keys behind the manager's back to tell stored and cached values apart: speed and
    // opacity follow the store at once, while the text size stays 1.
    settings->setFloatForKey("AUTO_SPEED", 2.0f);
    settings->setFloatForKey("TEXT_OPACITY", 0.75f);
    settings->setIntegerForKey("TEXT_SIZE_SETTING", 0);
    EXPECT_FLOAT_EQ(game->getAutoSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(game->getTextOpacity(), 0.75f);
    EXPECT_EQ(game->getTextSize(), 1);
}

// --- Text ------------------------------------------------------------------------------------------

TEST_F(GameManagerTest, TextByLanguageWithTheNames) {
    // Each placeholder appears twice in the text, so replacing only the first one found would
    // fail. The English text set below uses [name] where this one uses [namae].
    JsonPtr row(Json::parse(R"({"context":"Hello [namae]-[namae], [myouji] [myouji]"})"));
    std::unique_ptr<SceneMasterData> page(SceneMasterData::create(row.get()));
    page->setEn("Hi [name] [myouji]");
    std::unique_ptr<SceneMasterData> untranslated(SceneMasterData::create(row.get()));
    struct Case {
        bool translation;
        int language;
        const SceneMasterData* page;
        const char* text;
    };
    // With translation off the language does not matter, as the row with 7 shows. With it on, 1
    // gives the original text and 2 the English one; a missing translation or another language
    // gives an empty string and does not fall back to the original.
    const Case cases[] = {
        {false, 2, page.get(), "Hello Aki-Aki, Mori Mori"},
        {false, 7, page.get(), "Hello Aki-Aki, Mori Mori"},
        {true, 1, page.get(), "Hello Aki-Aki, Mori Mori"},
        {true, 2, page.get(), "Hi Aki Mori"},
        {true, 3, page.get(), ""},
        {true, 2, untranslated.get(), ""},
        {true, 1, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.translation) + " " + std::to_string(c.language));
        game->setTransAvailable(c.translation);
        game->setTransLang(c.language);
        EXPECT_EQ(game->getText(c.page), c.text);
    }

    // Broken placeholders stay as they are.
    game->setTransAvailable(false);
    ASSERT_TRUE(game->loadGame(kBadPage));
    // An opening bracket without its closing one must not make the search run past the end of the
    // text. On the next page a name is still put in between two broken placeholders.
    EXPECT_EQ(game->getText(game->getCurrentSceneMasterData()), "[namae");
    run("n");
    EXPECT_EQ(game->getText(game->getCurrentSceneMasterData()), "name] [Aki] [myouji");
}

TEST_F(GameManagerTest, LanguageSwitchAtAQuestion) {
    // Fetches the answers on each call instead of keeping a list, so each check sees the texts in
    // the language set at that moment.
    auto labels = [this] {
        std::vector<std::string> texts;
        for (const GameManager::QuestionData& answer : game->getChoiceList()) {
            texts.push_back(answer.text);
        }
        return texts;
    };
    game->setTransAvailable(true);
    game->setTransLang(2);
    ASSERT_TRUE(game->loadGame(kQuestionStory));
    EXPECT_EQ(game->getText(game->getCurrentSceneMasterData()), "");  // no English text
    run("n");
    EXPECT_EQ(game->getText(game->getCurrentSceneMasterData()), "Which way? (en)");
    EXPECT_EQ(labels(), (std::vector<std::string>{"The shore, Aki (en)", "The hill (en)"}));
    game->nextTransLang();
    EXPECT_EQ(game->getText(game->getCurrentSceneMasterData()), "Which way?");
    EXPECT_EQ(labels(), (std::vector<std::string>{"The shore, Aki", "The hill"}));
    // Setting the language directly changes the answer texts as well, so they do not depend on
    // nextTransLang or on the page being shown again.
    game->setTransLang(2);
    EXPECT_EQ(labels(), (std::vector<std::string>{"The shore, Aki (en)", "The hill (en)"}));
    // Taking an answer and going back builds the list once more, and it has to come out in the
    // current language.
    run("c1 b");
    EXPECT_EQ(labels(), (std::vector<std::string>{"The shore, Aki (en)", "The hill (en)"}));
}

TEST_F(GameManagerTest, BacklogOfThePagesRead) {
    EXPECT_TRUE(game->getTextHistory().empty());
    ASSERT_TRUE(game->loadGame(kFivePlain));
    run("n n n n");
    // Page 2 is spoken by Kai, page 4 by a character that does not exist, page 5 by the heroine
    // without text.
    EXPECT_EQ(game->getTextHistory(), (std::vector<std::string>{"Page 1", " - Kai - ", "Page 2", "Page 3",
                                                                "Page 4", " - Aki Mori - "}));
    // Back from page 5 to 3 removes three entries, not two, since page 5 gave a name, page 4 a
    // text and nothing else was added. The backlog follows the page history.
    run("b b");
    EXPECT_EQ(game->getTextHistory(), (std::vector<std::string>{"Page 1", " - Kai - ", "Page 2", "Page 3"}));
}

// --- Saves -----------------------------------------------------------------------------------------

TEST_F(GameManagerTest, ProgressIsSavedAsTheReaderMoves) {
    ASSERT_TRUE(game->loadGame(kQuestionStory));
    // Opening a story is enough to write a save at page 1 and to remember the episode as the last
    // one played.
    SavePtr opened = savedRecord(2);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->getPageId(), 1);
    EXPECT_EQ(opened->getPageList(), (std::vector<int>{1}));
    EXPECT_EQ(game->getLastPlayedEpisodeId(), 2);

    run("n c2");  // an answer alone writes nothing: the next page reached does
    // The reader already stands on page 6 with 10 points, but the save still says page 2 with 0.
    // Page and points reach the save together at the next page, 7.
    EXPECT_EQ(savedRecord(2)->getPageId(), 2);
    EXPECT_EQ(savedRecord(2)->getPoint(), 0);
    run("n");
    SavePtr saved = savedRecord(2);
    EXPECT_EQ(saved->getEpisodeId(), 2);
    EXPECT_EQ(saved->getChapterId(), 2);
    EXPECT_EQ(saved->getPageId(), 7);
    EXPECT_EQ(saved->getPoint(), 10);
    EXPECT_EQ(saved->getPageList(), (std::vector<int>{1, 2, 6, 7}));

    // The point belongs to its episode: another episode starts from its own saved point.
    ASSERT_TRUE(game->loadGame(kOtherEpisode));
    // Opening a story of episode 3 must not carry the 10 points over, or its first save would
    // store them for the wrong episode. Coming back to episode 2 reads its 10 again, even for
    // another chapter.
    EXPECT_EQ(game->getStoryPoint(), 0);
    EXPECT_EQ(savedRecord(3)->getPoint(), 0);
    EXPECT_EQ(savedRecord(2)->getPoint(), 10);
    ASSERT_TRUE(game->loadGame(2, 1));
    EXPECT_EQ(game->getStoryPoint(), 10);

    // With auto-save off (a replayed ending), reading writes nothing.
    game->setAutoSaveEnabled(false);
    const std::string before = storedSaveText(4);
    // Opening a story normally writes a save at once, so an unchanged text shows that the switch
    // covers opening as well as reading.
    ASSERT_TRUE(game->loadGoodEnd(4, 12));
    EXPECT_EQ(storedSaveText(4), before);
    game->save();  // an explicit save still writes
    EXPECT_EQ(savedRecord(4)->getChapterId(), 12);
}

TEST_F(GameManagerTest, NoPositionNoSave) {
    // No story has been opened. Each of these calls must return without writing; otherwise a
    // record for episode 0 would appear and the last played episode would be set.
    game->save();
    game->skipNext();
    game->update(kFrame);
    EXPECT_EQ(storedSaveText(0), "");
    EXPECT_EQ(KRLocalDataManager::getInstance()->getIntegerForKey("LAST_PLAYED_EPISODE_ID", -1), -1);
    EXPECT_EQ(game->getCurrentSceneMasterData(), nullptr);
    EXPECT_EQ(game->getCurrentBackgroundTexture(), nullptr);
}

TEST_F(GameManagerTest, RestoreLandsOnTheSavedPage) {
    ASSERT_TRUE(game->loadGame(kQuestionStory));
    run("n c2 n");
    restart();
    // The new instance has only the episode number to start from. Story, page history and the 10
    // points all have to come out of the saved record.
    ASSERT_TRUE(game->loadSaveData(2));
    EXPECT_EQ(game->getStoryId(), kQuestionStory);
    EXPECT_EQ(game->getChapterId(), 2);
    EXPECT_EQ(game->getPageId(), 7);
    EXPECT_EQ(game->getPageIdList(), (std::vector<int>{1, 2, 6, 7}));
    EXPECT_EQ(game->getStoryPoint(), 10);
    EXPECT_TRUE(game->isDataLoaded());
    // Moving on from the restored page 7 to 8 shows that the walk can continue at a branch end
    // without having seen its question in this instance.
    run("n");
    EXPECT_EQ(game->getPageId(), 8);

    // Restored at a question, its answers are offered.
    ASSERT_TRUE(game->loadGame(kQuestionStory));
    run("n");
    restart();
    ASSERT_TRUE(game->loadSaveData(2));
    EXPECT_EQ(game->getPageId(), 2);
    // The answers are not part of the save; they are collected again from the story when the
    // restored page is a question.
    EXPECT_EQ(game->getChoiceList().size(), 2u);

    // Without a save, or with a chapter that has no story, nothing changes.
    EXPECT_FALSE(game->loadSaveData(3));
    // Two further ways to fail: a record that can be read but names a chapter without a story, and
    // text that is not JSON. Both return false and leave the earlier story and page in place.
    storeSave(3, 9, 1, 0, {1});
    EXPECT_FALSE(game->loadSaveData(3));
    KRLocalDataManager::getInstance()->setStringForKey("USER_SAVE_DATA_3", "{not json");
    EXPECT_FALSE(game->loadSaveData(3));
    EXPECT_EQ(game->getStoryId(), kQuestionStory);
    EXPECT_EQ(game->getPageId(), 2);
}

TEST_F(GameManagerTest, RestoreOfSavesThatDoNotMatchTheStory) {
    struct Case {
        const char* what;
        int page;
        std::vector<int> pages;
        std::vector<int> history;
        size_t diagnostics;
    };
    // The page list is used when it ends with the saved page, or when the page is 0. Otherwise the
    // saved page stands alone, as {6} or {1}. If the page or one on the list used is not in the
    // story, reading starts again at page 1 with one message. That is why {1, 2, 99, 4} logs and
    // {1, 30} with page 1 does not: there the list is not used at all.
    const Case cases[] = {
        {"a save of this game", 7, {1, 2, 6, 7}, {1, 2, 6, 7}, 0},
        {"moved by the server to the chapter's start", 1, {1, 2, 3, 4, 5}, {1}, 0},
        {"moved by the server, no pages read", 6, {}, {6}, 0},
        {"no page at all", 0, {}, {1}, 0},
        {"a page list without a page", 0, {1, 2}, {1, 2}, 0},
        {"the saved page is gone", 12, {1, 2, 4, 12}, {1}, 1},
        {"a page read on the way is gone", 4, {1, 2, 99, 4}, {1}, 1},
        {"a page list moved past the story's end", 1, {1, 30}, {1}, 0},
        {"a saved page never read is gone", 40, {}, {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storeSave(2, 2, c.page, 5, c.pages);
        const std::string stored = storedSaveText(2);
        // Capturing has to start before loadSaveData here, because the messages counted come from
        // the restore itself.
        engine::LogCapture logged;
        ASSERT_TRUE(game->loadSaveData(2));
        EXPECT_EQ(game->getPageIdList(), c.history);
        EXPECT_EQ(game->getPageId(), c.history.back());
        EXPECT_NE(game->getCurrentSceneMasterData(), nullptr);
        // The points of the save are kept in every case, even where the page is lost and reading
        // starts again from page 1.
        EXPECT_EQ(game->getStoryPoint(), 5);
        EXPECT_EQ(logged.count(), c.diagnostics) << logged.text();
        EXPECT_EQ(storedSaveText(2), stored);  // restoring writes nothing
    }
}

TEST_F(GameManagerTest, SingleSlotSaves) {
    KRLocalDataManager* settings = KRLocalDataManager::getInstance();
    EXPECT_FALSE(game->hasSave());
    EXPECT_FALSE(game->hasAutoSave());
    EXPECT_FALSE(game->loadSave());
    EXPECT_FALSE(game->loadAutoSave());

    settings->setIntegerForKey("SAVE_STORY_ID", kQuestionStory);
    settings->setIntegerListKey("SAVE_PAGE_ID_LIST", {1, 2});
    settings->setIntegerForKey("AUTO_SAVE_STORY_ID", kFivePlain);
    settings->setStringForKey("AUTO_SAVE_PAGE_ID_LIST", "oops");
    // Having a save depends on the story id alone. The automatic slot counts as present although
    // its page list cannot be read, and loading it opens the story at page 1.
    EXPECT_TRUE(game->hasSave());
    EXPECT_TRUE(game->hasAutoSave());

    ASSERT_TRUE(game->loadGame(kNested));
    // Outer answer 2 is worth 8 points. Neither slot stores points, so the 8 are still there after
    // loading a story of another episode position.
    run("n c2");
    ASSERT_TRUE(game->loadSave());
    EXPECT_EQ(game->getStoryId(), kQuestionStory);
    EXPECT_EQ(game->getPageIdList(), (std::vector<int>{1, 2}));
    EXPECT_EQ(game->getChoiceList().size(), 2u);
    EXPECT_EQ(game->getStoryPoint(), 8);  // these saves carry no point
    ASSERT_TRUE(game->loadAutoSave());
    EXPECT_EQ(game->getStoryId(), kFivePlain);
    EXPECT_EQ(game->getPageIdList(), (std::vector<int>{1}));
}

TEST_F(GameManagerTest, NextChapterVariantFollowsTheSavedPoint) {
    struct Case {
        const char* answer;
        int point;
        int nextStory;
    };
    // Chapter 4 has two stories, and the saved points decide between them: 5 opens the low variant
    // and 10 the high one.
    for (const Case& c : {Case{"c1", 5, kLowVariant}, Case{"c2", 10, kHighVariant}}) {
        SCOPED_TRACE(c.answer);
        ASSERT_TRUE(game->loadGame(2, 2));
        run(std::string("n ") + c.answer + " n n");
        ASSERT_TRUE(game->isEndStory());
        EXPECT_EQ(savedRecord(2)->getPoint(), c.point);
        ASSERT_TRUE(game->loadGame(2, 4));
        EXPECT_EQ(game->getStoryId(), c.nextStory);
        EXPECT_EQ(game->getStoryPoint(), c.point);
        // Sets the saved points back to 0 before the next round. Without it the second round would
        // start from 5 and end with 15 instead of 10.
        storeSave(2, 2, 1, 0, {1});
    }

    // The story being read stays the finished one even when the saved point now picks another
    // variant of its chapter.
    ASSERT_TRUE(game->loadGame(kLowVariant));
    // The save now holds 10 points, which would pick the high variant if the chapter were looked
    // up again. The manager must find the story by the id it opened, not by chapter and points.
    storeSave(2, 4, 1, 10, {1});
    ASSERT_NE(game->getStoryMasterData(), nullptr);
    EXPECT_EQ(game->getStoryMasterData()->getStoryId(), kLowVariant);
    restart();
    // Only the episode is set after the restart, so there is neither a story id nor a chapter to
    // look up and the result is null.
    game->setEpisodeId(2);
    EXPECT_EQ(game->getStoryMasterData(), nullptr);  // no chapter
}

// --- Stills and opened content ------------------------------------------------------------------------

TEST_F(GameManagerTest, StillIsUnlockedOnceWhenShown) {
    UserStatusData* status = UserDataManager::getInstance()->getUserStatusData();
    ASSERT_TRUE(game->loadGame(kFivePlain));
    EXPECT_FALSE(game->isStillOpen(2));
    run("n n");
    // Page 3 with still 2 has been reached, but endResourceLoad has not been called for it. The
    // unlock belongs to showing the page, not to moving onto it.
    EXPECT_TRUE(status->getStillList().empty());  // not yet on screen
    game->endResourceLoad();
    EXPECT_EQ(status->getStillList(), (std::vector<int>{2}));
    // The unlock is also written to the store at once, so it is not lost if the app ends on this
    // page.
    EXPECT_NE(
        KRLocalDataManager::getInstance()->getStringForKey("USER_STATUS_DATA").find("\"still_list\":[2]"),
        std::string::npos);
    // The argument is an episode id, not a still id; both happen to be 2 here.
    EXPECT_TRUE(game->isStillOpen(2));
    EXPECT_FALSE(game->isStillOpen(3));  // an episode without stills
    EXPECT_FALSE(game->isStillOpen(8));  // no such episode

    game->endResourceLoad();  // already on screen
    // Goes back to page 2 and on to page 3 again. The still is shown a second time and must not be
    // added to the list twice.
    run("b");
    game->endResourceLoad();
    run("n");
    game->endResourceLoad();
    EXPECT_EQ(status->getStillList(), (std::vector<int>{2}));
}

TEST_F(GameManagerTest, OpenedEndingsAndStories) {
    // The third record gives its numbers as strings, and these have to count like plain numbers:
    // its ending is open below. The second has been opened but not completed.
    JsonPtr records(Json::parse(R"([{"story_id":50,"page_id":1,"clear_flg":1},)"
                                R"({"story_id":51,"page_id":1,"clear_flg":0},)"
                                R"({"story_id":"53","page_id":1,"clear_flg":"1"}])"));
    UserDataManager::getInstance()->responseUserSceneData(records.get());
    const MasterDataManager* master = MasterDataManager::getInstance();
    EXPECT_TRUE(game->isGoodEndOpen(4));
    EXPECT_FALSE(game->isHappyEndOpen(4));
    EXPECT_FALSE(game->isGoodEndOpen(2));  // no chapter 12
    struct Case {
        const char* name;
        bool open;
    };
    // An ending is open only with a completed record: the happy one has a record without the flag,
    // the twins one has no record, and the last name belongs to no story.
    for (Case c : {Case{"good", true}, Case{"happy", false}, Case{"twins", false}, Case{"non_twins", true},
                   Case{"nothing", false}}) {
        EXPECT_EQ(game->isEndOpen(4, c.name), c.open) << c.name;
    }

    // A story is valid once opened before, completed or not.
    EXPECT_TRUE(game->isValidStory(master->getStory(kHappyEnd)));
    EXPECT_TRUE(game->isValidStory(master->getStory(kGoodEnd)));
    EXPECT_FALSE(game->isValidStory(master->getStory(kTwinsEnd)));
    EXPECT_FALSE(game->isValidStory(nullptr));
    JsonPtr row(Json::parse(R"({"story_id":50})"));
    std::unique_ptr<StoryMasterData> unknown(StoryMasterData::create(row.get()));
    // The row was built with id 50, which has a record, and is then changed to 777. The check goes
    // by the current id, so the story is not valid.
    unknown->setStoryId(777);
    EXPECT_FALSE(game->isValidStory(unknown.get()));
}

TEST_F(GameManagerTest, CharacterTextureNeedsAnImage) {
    // A null image and an image without a path both give null, so a caller can pass on the result
    // of a failed lookup without checking it first.
    EXPECT_EQ(game->getCharacterTexture(nullptr), nullptr);
    std::unique_ptr<CharacterImageData> noPath(CharacterImageData::create(nullptr));
    EXPECT_EQ(game->getCharacterTexture(noPath.get()), nullptr);
}

// --- Sounds ----------------------------------------------------------------------------------------

TEST_F(GameManagerTest, MusicAndEffectsBySoundId) {
    engine::AudioEngine::useNullOutput(true);
    ASSERT_TRUE(kestro::KRSoundManager::create());
    kestro::KRSoundManager* sound = kestro::KRSoundManager::s_pInstance;
    engine::LogCapture logged;  // the fixture's sound files do not exist: they play silence

    game->playBGM(1);
    EXPECT_EQ(game->getBGMId(), 1);
    EXPECT_EQ(sound->getBGMFileName(), "bgm/theme.wav");
    // Stops the music directly in the sound manager, so GameManager still holds id 1. The same
    // request again is taken as already playing and starts nothing, which is why the file name
    // stays empty.
    sound->bgmStop(0.0f);  // a request already playing is not asked for again
    game->playBGM(1);
    EXPECT_EQ(sound->getBGMFileName(), "");
    // Zero and negative ids are ignored: they neither stop the music nor change the stored id.
    // Stopping needs stopBGM.
    game->playBGM(0);
    game->playBGM(-3);
    EXPECT_EQ(game->getBGMId(), 1);
    game->playBGM(2);  // a sound without a path is silent
    // The id is taken over even though there is no file to play, and that is what lets the next
    // request for 1 count as a change and start the music.
    EXPECT_EQ(game->getBGMId(), 2);
    EXPECT_EQ(sound->getBGMFileName(), "");
    game->playBGM(1);
    EXPECT_EQ(sound->getBGMFileName(), "bgm/theme.wav");
    game->stopBGM();
    EXPECT_EQ(game->getBGMId(), 0);
    EXPECT_EQ(sound->getBGMFileName(), "");

    game->playSE(2);
    EXPECT_EQ(game->getSEId(), 2);
    // As with music, the id 0 is ignored and the last effect's id stays.
    game->playSE(0);
    EXPECT_EQ(game->getSEId(), 2);

    // Opening a story forgets the music id, so the story's first page starts its music again.
    game->playBGM(1);
    ASSERT_TRUE(game->loadGame(kFivePlain));
    // Without the reset to 0, a first page asking for sound 1 would be taken as already playing.
    EXPECT_EQ(game->getBGMId(), 0);
    kestro::KRSoundManager::destroy();
}

}  // namespace
