// Test support for the story state: small stories written as real encrypted "main.db" and
// "en.db" (and a plain "i18n.db") in the test's writable directory, read by the real
// MasterDataManager, with the real user data and save managers around GameManager.
#pragma once

#include "data/KRSQLiteUtil.h"
#include "data/MasterDataManager.h"
#include "data/SaveManager.h"
#include "data/UserDataManager.h"
#include "data/UserStatusData.h"
#include "story/GameManager.h"
#include "tests/data/MasterDataFixture.h"

#include <string>
#include <vector>

namespace story_fixture {

// One page row; the fields left out take the values of a plain narrated page without pictures.
struct Page {
    // The same number as kPlain, so a page that names no type is a plain one.
    int type = 1;
    std::string context;
    int point = 0;
    int speaker = 0;
    int background = 0;
    // JSON text, stored in the character_list column as it stands. The default is an empty array
    // rather than an empty string, so it still parses, and kBadPage can put broken JSON here.
    std::string characters = "[]";
    int ruby = 0;
    std::string billing;
};

// These four values go into scene_type_id. The stories below lay a question out flat: the question
// page, then each choice page followed by the pages of its branch, then one branch end for the
// whole question.
constexpr int kPlain = 1;
constexpr int kQuestion = 2;
constexpr int kChoice = 3;
constexpr int kBranchEnd = 4;

// Story ids of the fixture.
constexpr int kPrologue = 1;        // episode 1, chapter 1: two plain pages
// Episode 1 has no chapters between 1 and 12, so its ending follows directly on the prologue.
constexpr int kPrologueEnding = 2;  // episode 1, chapter 12 ("happy")
constexpr int kFivePlain = 10;      // episode 2, chapter 1; page 3 shows the still 2
constexpr int kQuestionStory = 20;  // episode 2, chapter 2: plain, question, choice, plain, choice,
                                    // plain, branch end, plain (answers worth 5 and 10)
constexpr int kNested = 30;         // episode 2, chapter 3: a question inside an answer branch
// The two variants share episode and chapter and differ only in their lower bound, so those two
// numbers alone do not identify a story here.
constexpr int kLowVariant = 41;     // episode 2, chapter 4, lower 0
constexpr int kHighVariant = 42;    // episode 2, chapter 4, lower 10
constexpr int kOtherEpisode = 45;   // episode 3, chapter 1
constexpr int kBeforeEnding = 49;   // episode 4, chapter 11
// The five endings share episode 4, chapter 12. Their lower bounds run 0, 50, 20, 10, 5 in id
// order, so neither the ids nor the order of the rows follows the points.
constexpr int kGoodEnd = 50;        // episode 4, chapter 12 "good", lower 0
constexpr int kHappyEnd = 51;       // "happy", lower 50
constexpr int kTwinsEnd = 52;       // "twins", lower 20
constexpr int kNonTwinsEnd = 53;    // "non_twins", lower 10
constexpr int kOtherEnd = 54;       // "extra", lower 5
// From here on come the irregular stories and the long one, all in episode 5 with a chapter each,
// so that none of them disturbs the chapters of the regular episodes.
constexpr int kNoAnswers = 60;      // episode 5: a question without answers
constexpr int kNeverClosed = 61;    // a question no branch end closes
constexpr int kEmptyBranch = 62;    // an answer whose branch is empty
constexpr int kBadPage = 63;        // missing speaker, missing characters, broken placeholders
constexpr int kNoPages = 64;        // a story without pages
constexpr int kLongStory = 65;      // episode 5, chapter 6: sixty plain pages

// Appends one story's pages to rows that may already hold other stories. Page ids come from the
// position in the list and start at 1, so pages[2] becomes page 3. A second call for the same
// story would start at 1 again and repeat its ids; an empty list adds nothing.
inline void addPages(fixture::Rows& rows, int storyId, const std::vector<Page>& pages) {
    int pageId = 0;
    for (const Page& page : pages) {
        // Numbers are written as strings like the texts. The shader, music and sound columns are
        // the same for each page, since Page has no fields for them.
        rows.push_back({{"story_id", std::to_string(storyId)},
                        {"page_id", std::to_string(++pageId)},
                        {"scene_type_id", std::to_string(page.type)},
                        {"context", page.context},
                        {"point", std::to_string(page.point)},
                        {"speaker_id", std::to_string(page.speaker)},
                        {"background_id", std::to_string(page.background)},
                        {"background_shader_id", "1"},
                        {"bgm_id", "0"},
                        {"se_id", "0"},
                        {"ruby", std::to_string(page.ruby)},
                        {"billing_id", page.billing},
                        {"character_list", page.characters}});
    }
}

// Page numbers in the texts match the page ids that addPages gives: plainPages(2) yields "Page 1"
// and "Page 2". A count of zero or less yields no pages.
inline std::vector<Page> plainPages(int count) {
    std::vector<Page> pages;
    for (int i = 1; i <= count; ++i) {
        pages.push_back({.context = "Page " + std::to_string(i)});
    }
    return pages;
}

// Writes the tables of all three databases. The second argument of writeTable is true for the
// encrypted main.db and en.db and false for the plain i18n.db. The rows refer to each other by id
// across tables, so a changed id has to be followed through stories, scenes, characters and
// images.
inline void writeDatabases() {
    using fixture::story;
    using fixture::writeTable;
    // Image 2 is the still: kFivePlain shows it as the background of page 3, and the still lists
    // of episodes 2 and 4 name it.
    writeTable(
        "main.db", true, "images",
        {{{"image_id", "1"}, {"path", "bg/room.png"}}, {{"image_id", "2"}, {"path", "still/one.png"}}});
    // Sound 2 has a row but an empty path, which is a different case from an id without a row.
    writeTable("main.db", true, "sounds",
               {{{"sound_id", "1"}, {"path", "bgm/theme.wav"}}, {{"sound_id", "2"}, {"path", ""}}});
    // The still lists are JSON text. Episode 4 names image 2 twice, around image 1, so a reader of
    // the list meets a duplicate; three episodes have an empty list.
    writeTable(
        "main.db", true, "episodes",
        {{{"episode_id", "1"}, {"character_id", "0"}, {"name", "Prologue"}, {"still_list", "[]"}},
         {{"episode_id", "2"}, {"character_id", "2"}, {"name", "Harbour"}, {"still_list", "[2]"}},
         {{"episode_id", "3"}, {"character_id", "0"}, {"name", "Orchard"}, {"still_list", "[]"}},
         {{"episode_id", "4"}, {"character_id", "0"}, {"name", "Lighthouse"}, {"still_list", "[2,1,2]"}},
         {{"episode_id", "5"}, {"character_id", "0"}, {"name", "Workshop"}, {"still_list", "[]"}}});
    // The arguments are story id, episode, chapter, lower bound and, for endings, the ending's
    // name. kNoPages gets its row here but no scenes below, which is what makes it a story without
    // pages.
    writeTable("main.db", true, "stories",
               {story(kPrologue, 1, 1, 0),
                story(kPrologueEnding, 1, 12, 0, "happy"),
                story(kFivePlain, 2, 1, 0),
                story(kQuestionStory, 2, 2, 0),
                story(kNested, 2, 3, 0),
                story(kLowVariant, 2, 4, 0),
                story(kHighVariant, 2, 4, 10),
                story(kOtherEpisode, 3, 1, 0),
                story(kBeforeEnding, 4, 11, 0),
                story(kGoodEnd, 4, 12, 0, "good"),
                story(kHappyEnd, 4, 12, 50, "happy"),
                story(kTwinsEnd, 4, 12, 20, "twins"),
                story(kNonTwinsEnd, 4, 12, 10, "non_twins"),
                story(kOtherEnd, 4, 12, 5, "extra"),
                story(kNoAnswers, 5, 1, 0),
                story(kNeverClosed, 5, 2, 0),
                story(kEmptyBranch, 5, 3, 0),
                story(kBadPage, 5, 4, 0),
                story(kNoPages, 5, 5, 0),
                story(kLongStory, 5, 6, 0)});
    // Story 10 is kFivePlain; the literal has to follow that constant if it changes.
    writeTable("main.db", true, "simple_scenes", {{{"story_id", "10"}, {"page_id", "1"}, {"point", "0"}}});
    // Character 1 is the player: it is marked as myself and has a nickname, but no names,
    // positions or images. Character 2 has exactly one position and one image, for expression 1 in
    // style 1, so any other combination has no entry.
    writeTable("main.db", true, "characters",
               {{{"character_id", "1"},
                 {"myself", "1"},
                 {"last_name", ""},
                 {"first_name", ""},
                 {"nick_name", "Me"},
                 {"positions", "[]"},
                 {"images", "[]"}},
                {{"character_id", "2"},
                 {"myself", "0"},
                 {"last_name", "Kaido"},
                 {"first_name", "Kai"},
                 {"nick_name", "Kai"},
                 {"positions", R"([{"position_id":1,"x-pt":0.5,"y-pt":0.4}])"},
                 {"images", R"([{"expression_id":1,"style_id":1,"image":"chara/kai.png"}])"}}});

    // All stories gather their pages in this one list, and the table is written once, after the
    // last of them.
    fixture::Rows scenes;
    addPages(scenes, kPrologue, plainPages(2));
    addPages(scenes, kPrologueEnding, plainPages(1));
    // The changes below go by index, which is one less than the page id: five[1] is page 2, spoken
    // by character 2.
    std::vector<Page> five = plainPages(5);
    five[1].speaker = 2;
    five[2].background = 2;
    five[3].speaker = 77;  // no such character
    // This replaces the whole page, so the text "Page 5" goes too: page 5 is spoken by the player
    // and has an empty context.
    five[4] = {.speaker = 1};
    addPages(scenes, kFivePlain, five);
    // The answer on page 3 leads to page 4 and the one on page 5 to page 6; both branches meet at
    // page 7, which has a text of its own. The second answer's 10 points equal the lower bound of
    // kHighVariant in the following chapter, while the first answer's 5 stay below it.
    addPages(scenes, kQuestionStory,
             {{.context = "Morning"},
              {.type = kQuestion, .context = "Which way?"},
              {.type = kChoice, .context = "The shore, [namae]", .point = 5},
              {.context = "Waves"},
              {.type = kChoice, .context = "The hill", .point = 10, .ruby = 30, .billing = "answer.hill"},
              {.context = "Wind"},
              {.type = kBranchEnd, .context = "Evening"},
              {.context = "Night"}});
    // The outer question is on page 2, with answers on 3 and 12 and its end on 14; the inner one
    // is on page 5, with answers on 6 and 8 and its end on 10. A search from page 3 for the next
    // outer answer must skip the inner question, or it stops at 6 instead of 12. The points are
    // distinct powers of two, so a sum tells the path: a and x give 3, a and y give 5, b gives 8.
    addPages(scenes, kNested,
             {{.context = "1"},
              {.type = kQuestion, .context = "outer"},
              {.type = kChoice, .context = "a", .point = 1},
              {.context = "4"},
              {.type = kQuestion, .context = "inner"},
              {.type = kChoice, .context = "x", .point = 2},
              {.context = "7"},
              {.type = kChoice, .context = "y", .point = 4},
              {.context = "9"},
              {.type = kBranchEnd, .context = "inner end"},
              {.context = "11"},
              {.type = kChoice, .context = "b", .point = 8},
              {.context = "13"},
              {.type = kBranchEnd, .context = "outer end"},
              {.context = "15"}});
    addPages(scenes, kLongStory, plainPages(60));
    addPages(scenes, kLowVariant, plainPages(1));
    addPages(scenes, kHighVariant, plainPages(1));
    addPages(scenes, kOtherEpisode, plainPages(2));
    addPages(scenes, kBeforeEnding, plainPages(1));
    // Each ending has the same single text, "Page 1", so a test can tell them apart by story id
    // but not by what is shown.
    for (int ending : {kGoodEnd, kHappyEnd, kTwinsEnd, kNonTwinsEnd, kOtherEnd}) {
        addPages(scenes, ending, plainPages(1));
    }
    // The branch end comes straight after the question, so there is no choice page to collect. It
    // also has no text.
    addPages(scenes, kNoAnswers,
             {{.context = "1"}, {.type = kQuestion, .context = "?"}, {.type = kBranchEnd}, {.context = "4"}});
    // A search for the branch end from either answer runs to the end of the list, so it has to
    // stop at page 5 by itself.
    addPages(scenes, kNeverClosed,
             {{.type = kQuestion, .context = "?"},
              {.type = kChoice, .context = "one"},
              {.context = "3"},
              {.type = kChoice, .context = "two"},
              {.context = "5"}});
    // Page 2 is followed at once by the next answer, so choosing it leaves no page to show before
    // the branch end on page 5. Its 3 points still differ from the other answer's 7.
    addPages(scenes, kEmptyBranch,
             {{.type = kQuestion, .context = "?"},
              {.type = kChoice, .context = "say nothing", .point = 3},
              {.type = kChoice, .context = "speak", .point = 7},
              {.context = "4"},
              {.type = kBranchEnd, .context = "5"},
              {.context = "6"}});
    // Page 1 has an unclosed placeholder and names a speaker and a character without rows. Page 2
    // has a stray closing bracket, doubled brackets and another unclosed placeholder; its
    // character exists, but position 42 and expression 9 do not. The character list of page 3 is
    // cut off in the middle of its JSON.
    addPages(scenes, kBadPage,
             {{.context = "[namae", .speaker = 77, .characters = R"([{"character_id":99,"position_id":1}])"},
              {.context = "name] [[namae]] [myouji",
               .speaker = 2,
               .characters = R"([{"character_id":2,"position_id":42,"expression_id":9}])"},
              {.context = "3", .characters = "[{"}});
    writeTable("main.db", true, "scenes", scenes);

    // The English texts of the question story (its own story id in en.db); the other pages have none.
    writeTable("en.db", true, "stories", {story(7020, 2, 2, 0)});
    // Only the nickname is given in English, and only for character 2.
    writeTable("en.db", true, "characters", {{{"character_id", "2"}, {"nick_name", "Kai (en)"}}});
    // Pages 2, 3 and 5 are the question and its two answers. The placeholder on page 3 is spelled
    // [name] here and [namae] in main.db. The story's id is 7020 here and 20 there, so the two
    // rows agree only in episode, chapter and lower bound.
    writeTable("en.db", true, "scenes",
               {{{"story_id", "7020"}, {"page_id", "2"}, {"context", "Which way? (en)"}},
                {{"story_id", "7020"}, {"page_id", "3"}, {"context", "The shore, [name] (en)"}},
                {{"story_id", "7020"}, {"page_id", "5"}, {"context", "The hill (en)"}}});

    // These five messages exist in language 2 only, so asking for one in language 1 finds no row.
    fixture::Rows messages = {
        {{"id", "1"}, {"lang_id", "2"}, {"key", "MS_PROLOGUE_END"}, {"description", "The prologue ends."}},
        {{"id", "2"},
         {"lang_id", "2"},
         {"key", "MS_STORY_END_TITLE"},
         {"description", "This chapter ends here."}},
        {{"id", "3"}, {"lang_id", "2"}, {"key", "MS_STORY_END_NEXT"}, {"description", "Next chapter"}},
        {{"id", "4"}, {"lang_id", "2"}, {"key", "MS_STORY_END_AGAIN"}, {"description", "Read again"}},
        {{"id", "5"}, {"lang_id", "2"}, {"key", "MS_STORY_END_STOP"}, {"description", "Stop"}}};
    // The labels of the settings dialog and the backlog, in the primary language and in English.
    struct Label {
        const char* key;
        const char* primary;
        const char* english;
    };
    const Label labels[] = {
        {"MS_GAME_SETTING_TITLE", "設定", "Settings"},
        {"MS_GAME_SETTING_TEXT_WINDOW", "テキストウィンドウの濃さ", "Text window"},
        {"MS_GAME_SETTING_VOLUME", "音量", "Volume"},
        {"MS_GAME_SETTING_AUTO_SPEED", "オートの速さ", "Auto speed"},
        {"MS_GAME_SETTING_SLOW", "ゆっくり", "Slow"},
        {"MS_GAME_SETTING_NORMAL", "ふつう", "Normal"},
        {"MS_GAME_SETTING_FAST", "はやい", "Fast"},
        {"MS_GAME_SETTING_LOAD", "ロード", "Load"},
        {"MS_GAME_SETTING_REWIND", "巻き戻し", "Rewind"},
        {"MS_GAME_SETTING_QUIT", "やめる", "Quit"},
        {"MS_GAME_HISTORY_TITLE", "バックログ", "Backlog"},
    };
    for (const Label& label : labels) {
        // Two rows for each label, language 2 being the primary one and language 1 English.
        for (const auto& [language, text] : {std::pair{"2", label.primary}, std::pair{"1", label.english}}) {
            // The id continues from the rows already there: after the five above, the first label
            // gets 6 and 7. This keeps ids unique only as long as the fixed ones run from 1
            // without a gap.
            messages.push_back({{"id", std::to_string(messages.size() + 1)},
                                {"lang_id", language},
                                {"key", label.key},
                                {"description", text}});
        }
    }
    writeTable("i18n.db", false, "messages", messages);
}

// The managers the story state works with, over the fixture databases (main.db current).
inline void createManagers() {
    // The files have to exist before main.db is made current and the master data is loaded from
    // it.
    writeDatabases();
    MasterDataManager::create();
    UserDataManager::create();
    SaveManager::create();
    GameManager::create();
    // Makes main.db the current database, with the same flag for encryption that it was written
    // with; loadMasterData comes after it for that reason.
    KRSQLiteUtil::init("main.db", true);
    MasterDataManager::getInstance()->loadMasterData();
    UserStatusData* status = UserDataManager::getInstance()->getUserStatusData();
    status->setFirstName("Aki");
    status->setLastName("Mori");
}

// Takes the managers down in the reverse order of createManagers, so GameManager goes while the
// managers it works with still exist.
inline void destroyManagers() {
    GameManager::destroy();
    SaveManager::destroy();
    UserDataManager::destroy();
    MasterDataManager::destroy();
}

}  // namespace story_fixture
