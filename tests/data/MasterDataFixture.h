// Test support: small master databases written from rows into the writable directory, encrypted
// with the configured key ("main.db", "en.db") or plain ("i18n.db"), as the game ships them.
#pragma once

#include "WritableDirectoryTest.h"
#include "data/KRSQLiteUtil.h"

#include <memory>
#include <string>
#include <vector>

namespace fixture {

using Rows = std::vector<KRSQLiteUtil::Row>;

// Writes `rows` as table `table` of the database file `name` (replacing the table).
inline void writeTable(const std::string& name, bool useKey, const std::string& table, const Rows& rows) {
    // The calls that follow name no database, so they act on the one selected here. The closing
    // destroy() leaves nothing selected for the caller, which has to call init() again before it
    // reads, as the test set-up does with main.db.
    KRSQLiteUtil::init(name, useKey);
    KRSQLiteUtil::dropTable(table);
    std::vector<std::string> columns;
    // Only the first row decides the columns, so `rows` must not be empty (front() of an empty
    // vector is undefined) and later rows should keep to the same names. The value is not needed
    // here, hence the attribute.
    for ([[maybe_unused]] const auto& [column, value] : rows.front()) {
        columns.push_back(column);
    }
    KRSQLiteUtil::createTable(table, columns);
    KRSQLiteUtil::insert(table, rows);
    KRSQLiteUtil::destroy();
}

// Builds one row of "stories" with every number as text: story(211, 2, 2, 30) gives story_id
// "211", episode_id "2", chapter_id "2" and lower "30". `lower` is the point bound by which the
// variants of one chapter are told apart.
inline KRSQLiteUtil::Row story(int id, int episode, int chapter, int lower, const std::string& name = "") {
    return {{"story_id", std::to_string(id)},
            {"episode_id", std::to_string(episode)},
            {"chapter_id", std::to_string(chapter)},
            {"lower", std::to_string(lower)},
            {"name", name}};
}

// main.db: episodes 1 (prologue, one chapter), 2 (variants), 3 and 4 (twelve chapters; 4 lacks
// chapter 7) and 9 (one chapter); characters 1 to 4; the pages of story 201.
inline void writeMain() {
    // Each encrypted database gets a one-row marker that names it, which lets currentDatabase()
    // tell which one is selected.
    writeTable("main.db", true, "marker", {{{"file", "main"}}});
    writeTable("main.db", true, "images",
               {{{"image_id", "1"}, {"path", "bg/room.png"}},
                {{"image_id", "2"}, {"path", "still/one.png"}},
                {{"image_id", "3"}, {"path", "rule/wipe.png"}}});
    writeTable("main.db", true, "sounds", {{{"sound_id", "1"}, {"path", "bgm/theme.mp3"}}});
    // Episode 4 gets stories further down but no row here, so the episode list holds four entries.
    // The still_list of episode 9 is deliberately not JSON, to show that it ends up as an empty
    // list.
    writeTable(
        "main.db", true, "episodes",
        {{{"episode_id", "1"}, {"character_id", "0"}, {"name", "Prologue"}, {"still_list", "[]"}},
         {{"episode_id", "2"}, {"character_id", "2"}, {"name", "Route of Kai"}, {"still_list", "[2,5]"}},
         {{"episode_id", "3"}, {"character_id", "3"}, {"name", "Route three"}, {"still_list", "[]"}},
         {{"episode_id", "9"}, {"character_id", "0"}, {"name", "Short"}, {"still_list", "not json"}}});
    // Episode 2 carries the variant cases. Chapter 2 has the bounds 0, 30 and 60; chapter 3 starts
    // at 10, so 0 points reach no bound; the two stories of chapter 4 share bound 0 and differ
    // only by name.
    Rows stories{story(100, 1, 1, 0),  story(201, 2, 1, 0),      story(210, 2, 2, 0),
                 story(211, 2, 2, 30), story(212, 2, 2, 60),     story(220, 2, 3, 10),
                 story(221, 2, 3, 20), story(230, 2, 4, 0, "a"), story(231, 2, 4, 0, "b"),
                 story(900, 9, 1, 0)};
    // Ids are episode * 100 + chapter, which gives 301 to 311 for episode 3 and 401 to 411 without
    // 407 for episode 4.
    for (int chapter = 1; chapter <= 11; ++chapter) {
        stories.push_back(story(300 + chapter, 3, chapter, 0));
        if (chapter != 7) {
            stories.push_back(story(400 + chapter, 4, chapter, 0));
        }
    }
    // Chapter 12 has two variants in both episodes: 312 and 412 "good" from 0 points, 313 and 413
    // "happy" from 50. The 13 is part of the id only; there is no chapter 13.
    for (int episode : {3, 4}) {
        stories.push_back(story(episode * 100 + 12, episode, 12, 0, "good"));
        stories.push_back(story(episode * 100 + 13, episode, 12, 50, "happy"));
    }
    writeTable("main.db", true, "stories", stories);
    writeTable("main.db", true, "simple_scenes",
               {{{"story_id", "201"}, {"page_id", "1"}, {"point", "0"}},
                {{"story_id", "201"}, {"page_id", "2"}, {"point", "5"}}});
    // Character 2 holds the lookup cases: position 3 twice, the second time with x as text,
    // position 1 with nothing but its id, and two images for the same expression and style.
    // Character 3 has lists that do not parse, and `myself` takes the values "1", "0", "" and "2"
    // over the four rows.
    writeTable("main.db", true, "characters",
               {{{"character_id", "1"},
                 {"myself", "1"},
                 {"last_name", "Mori"},
                 {"first_name", "Aki"},
                 {"nick_name", "Aki"},
                 {"positions", "[]"},
                 {"images", "[]"}},
                {{"character_id", "2"},
                 {"myself", "0"},
                 {"last_name", "Kaido"},
                 {"first_name", "Kai"},
                 {"nick_name", "Kai"},
                 {"positions", R"([{"position_id":3,"x-pt":0.25,"y-pt":0.5},{"position_id":3,"x-pt":"0.75",)"
                               R"("y-pt":0.5,"scale-pt":1.5},{"position_id":1}])"},
                 {"images", R"([{"expression_id":1,"style_id":2,"image":"chara/kai_a.png"},)"
                            R"({"expression_id":1,"style_id":2,"image":"chara/kai_b.png"},)"
                            R"({"expression_id":"2","style_id":1,"image":"chara/kai_c.png"}])"}},
                {{"character_id", "3"},
                 {"myself", ""},
                 {"last_name", "Ren"},
                 {"first_name", "Sho"},
                 {"nick_name", "[myouji] [namae]"},
                 {"positions", "{broken"},
                 {"images", "[1,"}},
                {{"character_id", "4"},
                 {"myself", "2"},
                 {"last_name", ""},
                 {"first_name", ""},
                 {"nick_name", "Twin"},
                 {"positions", "[]"},
                 {"images", "[]"}}});
    // The three pages of story 201 carry a filled, an empty and an unparsable character_list.
    // Story 999 has a page here but no row in "stories", so its page has nothing to attach to.
    writeTable("main.db", true, "scenes",
               {{{"story_id", "201"},
                 {"page_id", "1"},
                 {"scene_type_id", "1"},
                 {"context", "Hello [namae]"},
                 {"background_id", "1"},
                 {"background_shader_id", "2"},
                 {"speaker_id", "2"},
                 {"character_list",
                  R"([{"character_id":2,"position_id":3,"expression_id":1,"character_style_id":2}])"}},
                {{"story_id", "201"},
                 {"page_id", "2"},
                 {"scene_type_id", "1"},
                 {"context", "Second"},
                 {"background_id", "2"},
                 {"background_shader_id", "1"},
                 {"speaker_id", "0"},
                 {"character_list", "[]"}},
                {{"story_id", "201"},
                 {"page_id", "3"},
                 {"scene_type_id", "1"},
                 {"context", "Third"},
                 {"background_id", "0"},
                 {"background_shader_id", "1"},
                 {"speaker_id", "0"},
                 {"character_list", "oops"}},
                {{"story_id", "999"},
                 {"page_id", "1"},
                 {"scene_type_id", "1"},
                 {"context", "No story"},
                 {"background_id", "0"},
                 {"background_shader_id", "1"},
                 {"speaker_id", "0"},
                 {"character_list", "[]"}}});
}

// en.db: English nicknames and the pages of episode 2 chapter 1 under the English story id 5201.
inline void writeEnglish() {
    writeTable("en.db", true, "marker", {{{"file", "en"}}});
    // Character 99 exists only in this database, so a load that created characters from English
    // rows would show up.
    writeTable("en.db", true, "characters",
               {{{"character_id", "2"}, {"nick_name", "Kai (en)"}},
                {{"character_id", "99"}, {"nick_name", "Nobody"}}});
    // The id differs from 201 of main.db on purpose: the two can be matched only through episode
    // 2, chapter 1.
    writeTable("en.db", true, "stories", {story(5201, 2, 1, 0)});
    // Page 3 of the chapter has no English row, so its English text has to stay empty.
    writeTable("en.db", true, "scenes",
               {{{"story_id", "5201"}, {"page_id", "1"}, {"context", "Hello [namae] (en)"}},
                {{"story_id", "5201"}, {"page_id", "2"}, {"context", "Second (en)"}}});
}

// i18n.db, not encrypted.
inline void writeMessages() {
    // The rows cover a key in both languages, a key twice in language 2 (ids 2 and 5), a key only
    // in language 1, keys only in language 2 and an entry with an empty key. The order matters,
    // because the first match is the one expected.
    writeTable(
        "i18n.db", false, "messages",
        {{{"id", "1"}, {"lang_id", "1"}, {"key", "MS_GREETING"}, {"description", "konnichiwa"}},
         {{"id", "2"}, {"lang_id", "2"}, {"key", "MS_GREETING"}, {"description", "Hello"}},
         {{"id", "3"}, {"lang_id", "1"}, {"key", "MS_ONLY_FIRST"}, {"description", "ichi"}},
         {{"id", "4"}, {"lang_id", "2"}, {"key", ""}, {"description", "no key"}},
         {{"id", "5"}, {"lang_id", "2"}, {"key", "MS_GREETING"}, {"description", "Hello again"}},
         {{"id", "6"}, {"lang_id", "2"}, {"key", "MS_TICKET_GET_NOTIFICATION"}, {"description", "Ticket!"}}});
}

// The marker of the current database ("main", "en", ...), or "" when none can be read.
inline std::string currentDatabase() {
    // The JsonPtr takes over the result of the query. Both the result and its first row are
    // checked, so a failed query and an empty table give "" alike.
    engine::JsonPtr rows(KRSQLiteUtil::select("marker", "", "*"));
    return rows && rows->getChild() ? rows->getChild()->getString("file") : std::string();
}

}  // namespace fixture
