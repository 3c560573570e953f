// bench-master-data: MasterDataManager::loadMasterData plus loadSceneMasterData of every story
// over a generated full-size master database (5 episodes, 12 chapters, 4 variants, 250 pages a
// story: 60,000 pages and as many simple scenes), against a plain loop that runs the same
// queries through the same codec and reads every column of every row as text. Prints both
// times, the ratio and the peak memory.
#include "bench/support/BenchSupport.h"
#include "bench/support/PlainSqlite.h"
#include "bench/support/SceneRows.h"
#include "data/KRSQLiteUtil.h"
#include "data/MasterDataManager.h"
#include "engine/base/Config.h"
#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "story/GameManager.h"
#include "story/StoryMasterData.h"
#include "tests/support/TempDirectory.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Both sides of the comparison walk these ranges: writeDatabases makes the stories and plainLoop
// asks for them again by id. The product of the first three is 240 stories.
const int kEpisodes = 5;
const int kChapters = 12;
const int kVariants = 4;
const int kPages = 250;
const int kRepeats = 3;

using Rows = std::vector<KRSQLiteUtil::Row>;

// Takes the column names from the first row. The list must therefore not be empty, and the later
// rows need the same columns as the first.
void writeTable(const std::string& table, const Rows& rows) {
    std::vector<std::string> columns;
    for ([[maybe_unused]] const auto& [column, value] : rows.front()) {
        columns.push_back(column);
    }
    KRSQLiteUtil::createTable(table, columns);
    KRSQLiteUtil::insert(table, rows);
}

// Packs the three numbers into one decimal id: episode 2, chapter 7, variant 3 gives 2073. Ids
// stay unique while chapters are below 100 and variants below 10. The range here is 1010 to 5123.
int storyIdOf(int episode, int chapter, int variant) {
    return (episode * 100 + chapter) * 10 + variant;
}

// Fills main.db and then i18n.db. KRSQLiteUtil works on whichever database init opened last, so
// each one is finished with destroy before the next is opened. Returns false if either cannot be
// opened or the index cannot be created.
bool writeDatabases() {
    if (!KRSQLiteUtil::init("main.db", true)) {
        return false;
    }
    // All rows are held in memory until the tables are written, including the 60,000 of scenes and
    // as many of simple_scenes.
    Rows images, sounds, episodes, stories, simpleScenes, characters, scenes;
    for (int i = 1; i <= 400; ++i) {
        images.push_back(
            {{"image_id", std::to_string(i)}, {"path", "bg/picture_" + std::to_string(i) + ".png"}});
    }
    for (int i = 1; i <= 60; ++i) {
        sounds.push_back(
            {{"sound_id", std::to_string(i)}, {"path", "bgm/track_" + std::to_string(i) + ".mp3"}});
    }
    // Counts pages across all stories, from 0 to 59,999, and is not reset for a new story, so
    // equal page numbers in different stories get different row values.
    int row = 0;
    for (int episode = 1; episode <= kEpisodes; ++episode) {
        // Episode 3 gets character 4 and the still_list "[30,31]". The character ids run from 2 to
        // 6, within the 20 characters written below.
        episodes.push_back({{"episode_id", std::to_string(episode)},
                            {"character_id", std::to_string(episode + 1)},
                            {"name", "Episode " + std::to_string(episode)},
                            {"still_list", "[" + std::to_string(episode * 10) + "," +
                                               std::to_string(episode * 10 + 1) + "]"}});
        for (int chapter = 1; chapter <= kChapters; ++chapter) {
            for (int variant = 0; variant < kVariants; ++variant) {
                const int story = storyIdOf(episode, chapter, variant);
                // The lower values of the four variants are 0, 30, 60 and 90. Only chapter 12 has
                // a name.
                stories.push_back({{"story_id", std::to_string(story)},
                                   {"episode_id", std::to_string(episode)},
                                   {"chapter_id", std::to_string(chapter)},
                                   {"lower", std::to_string(variant * 30)},
                                   {"name", chapter == kChapters ? "happy" : ""}});
                for (int page = 1; page <= kPages; ++page, ++row) {
                    scenes.push_back(bench::sceneRow(story, page, row));
                    // The points cycle through 0, 5 and 10: row 7 gives 7 % 3 * 5 = 5.
                    simpleScenes.push_back({{"story_id", std::to_string(story)},
                                            {"page_id", std::to_string(page)},
                                            {"point", std::to_string(row % 3 * 5)}});
                }
            }
        }
    }
    for (int id = 1; id <= 20; ++id) {
        std::string positions = "[", pictures = "[";
        for (int p = 1; p <= 5; ++p) {
            // The digit after "0." is p itself, so position 3 has an x-pt of 0.3. This works only
            // while p has one digit.
            positions += std::string(p > 1 ? "," : "") + "{\"position_id\":" + std::to_string(p) +
                         ",\"x-pt\":0." + std::to_string(p) + ",\"y-pt\":0.5,\"scale-pt\":1}";
        }
        for (int style = 1; style <= 3; ++style) {
            for (int expression = 1; expression <= 8; ++expression) {
                // The sum is 2 only for style 1 with expression 1, the first entry, which is the
                // one that takes no comma. Each character has 3 x 8 = 24 pictures, for example
                // "chara/7_2_5.png".
                pictures += std::string(style + expression > 2 ? "," : "") +
                            "{\"expression_id\":" + std::to_string(expression) +
                            ",\"style_id\":" + std::to_string(style) + ",\"image\":\"chara/" +
                            std::to_string(id) + "_" + std::to_string(style) + "_" +
                            std::to_string(expression) + ".png\"}";
            }
        }
        // The closing brackets of both JSON arrays are added here. Only character 1 is marked as
        // myself.
        characters.push_back({{"character_id", std::to_string(id)},
                              {"myself", id == 1 ? "1" : "0"},
                              {"last_name", "Last" + std::to_string(id)},
                              {"first_name", "First" + std::to_string(id)},
                              {"nick_name", "Nick" + std::to_string(id)},
                              {"positions", positions + "]"},
                              {"images", pictures + "]"}});
    }
    writeTable("images", images);
    writeTable("sounds", sounds);
    writeTable("episodes", episodes);
    writeTable("stories", stories);
    writeTable("simple_scenes", simpleScenes);
    writeTable("characters", characters);
    writeTable("scenes", scenes);
    // Ends the utility's use of main.db before the same file is opened directly below.
    KRSQLiteUtil::destroy();

    // The shipped file carries an index on the pages' story id (the game's table layer creates no
    // indexes itself), so that each story's pages are found without a full scan.
    sqlite3* db = nullptr;
    sqlite3_open(staticGetPath("main.db").c_str(), &db);
    const std::string key = engine::Config::getInstance().get("KESTRO_DB_PASSPHRASE");
    // Uses the configured passphrase and must come before the first statement, or SQLite could not
    // read the encrypted file.
    sqlite3_key(db, key.data(), static_cast<int>(key.size()));
    // The outcome is kept and returned at the end, so the connection is closed on failure too.
    const bool indexed = sqlite3_exec(db, "CREATE INDEX scenes_story ON scenes (story_id);", nullptr, nullptr,
                                      nullptr) == SQLITE_OK;
    sqlite3_close(db);

    if (!KRSQLiteUtil::init("i18n.db", false)) {
        return false;
    }
    Rows messages;
    // Neighbouring numbers share a key: 2 and 3 both give MS_MESSAGE_1, with lang_id 1 and 2. The
    // first key, 0, and the last, 150, have one language each.
    for (int i = 1; i <= 300; ++i) {
        messages.push_back({{"id", std::to_string(i)},
                            {"lang_id", std::to_string(1 + i % 2)},
                            {"key", "MS_MESSAGE_" + std::to_string(i / 2)},
                            {"description", "Message text number " + std::to_string(i)}});
    }
    writeTable("messages", messages);
    KRSQLiteUtil::destroy();
    return indexed;
}

// Returns the CPU time of one pass, with opening and closing both databases included. pageRows
// receives the rows read from scenes alone, for comparison with the manager's count.
double plainLoop(size_t& pageRows) {
    const double start = bench::cpuSeconds();
    size_t bytes = 0;
    sqlite3* db = bench::openPlain("main.db", true);
    for (const char* table : {"images", "sounds", "episodes", "stories", "simple_scenes", "characters"}) {
        bench::readAllAsText(db, std::string("SELECT  *  FROM ") + table + " ;", bytes);
    }
    sqlite3* messages = bench::openPlain("i18n.db", false);
    bench::readAllAsText(messages, "SELECT  *  FROM messages ;", bytes);
    sqlite3_close(messages);
    // Reset on each call, so repeats do not add up; a full pass ends at 60,000.
    pageRows = 0;
    for (int episode = 1; episode <= kEpisodes; ++episode) {
        for (int chapter = 1; chapter <= kChapters; ++chapter) {
            for (int variant = 0; variant < kVariants; ++variant) {
                // One query per story, 240 in all, which is where the index on story_id counts.
                pageRows +=
                    bench::readAllAsText(db,
                                         "SELECT  *  FROM scenes WHERE story_id = " +
                                             std::to_string(storyIdOf(episode, chapter, variant)) + ";",
                                         bytes);
            }
        }
    }
    sqlite3_close(db);
    return bench::cpuSeconds() - start;
}

// Opens the database and creates the manager before the clock starts, so only the two kinds of
// load are measured. Counting the pages and tearing down come after it stops.
double managerLoad(size_t& pages) {
    KRSQLiteUtil::init("main.db", true);
    MasterDataManager::create();
    MasterDataManager* master = MasterDataManager::getInstance();
    const double start = bench::cpuSeconds();
    master->loadMasterData();
    // Walks a copy of the list, so the loop does not depend on the manager's own list staying
    // unchanged during the loads.
    for (const StoryMasterData* story : std::vector<StoryMasterData*>(master->getStoryList())) {
        master->loadSceneMasterData(story->getStoryId());
    }
    const double seconds = bench::cpuSeconds() - start;
    pages = 0;
    // Counted once every story is loaded, so the total shows that their pages are all in memory
    // together.
    for (const StoryMasterData* story : master->getStoryList()) {
        pages += story->getSceneList().size();
    }
    // Each repeat must begin with an empty manager; the database is closed only after the manager
    // is gone.
    MasterDataManager::destroy();
    KRSQLiteUtil::destroy();
    return seconds;
}

}  // namespace

int main() {
    kestro_test::TempDirectory dir;
    // Has to precede any database access, so that the files are written to and read from the
    // temporary folder.
    engine::FileUtils::getInstance()->setWritablePath(dir.path());
    if (!bench::buildInChild(writeDatabases)) {
        engine::logError("bench-master-data", "cannot write the databases");
        return 1;
    }
    GameManager::create();

    // Starts above any real time so that the first run replaces it. The lowest of the repeats is
    // kept, as interference can only add time.
    double bestPlain = 1e9;
    size_t pageRows = 0;
    for (int i = 0; i < kRepeats; ++i) {
        bestPlain = std::min(bestPlain, plainLoop(pageRows));
    }
    // A peak never falls, so the plain loops have to run first: the later reading then shows how
    // far the manager's loads raised it.
    const long peakBefore = bench::peakKilobytes();
    double bestManager = 1e9;
    size_t pages = 0;
    for (int i = 0; i < kRepeats; ++i) {
        bestManager = std::min(bestManager, managerLoad(pages));
    }
    const long peakAfter = bench::peakKilobytes();

    std::printf("%d stories, %zu page rows read by the plain loop, %zu pages in memory\n",
                kEpisodes * kChapters * kVariants, pageRows, pages);
    std::printf("plain query loop:                 %.1f ms CPU (best of %d)\n", bestPlain * 1000, kRepeats);
    std::printf("loadMasterData + every story:     %.1f ms CPU (best of %d)\n", bestManager * 1000, kRepeats);
    std::printf("peak memory: %ld KiB after the plain loops, %ld KiB after the loads\n", peakBefore,
                peakAfter);
    std::printf(
        "master-data: ratio %.2f (baseline plain sqlite3_step loop over the same queries, every column as "
        "text)\n",
        bestManager / bestPlain);
    // The two sides must have seen the same number of pages, or the ratio compares unequal work. A
    // mismatch still prints the figures but exits with 1.
    return pages == pageRows ? 0 : 1;
}
