// Test support: a small "main.db" as the content compiler writes it (page-encrypted with the
// game's pass phrase), holding the two tables the server reads, with a prologue and one route:
//
// - episode 1: chapters 1 and 2 (stories 101, 102);
// - episode 2: chapters 1 to 12, story 200 + chapter; chapter 3 has a second variant 253 (lower
//   30); chapter 12 has the endings 212 "happy" (60), 222 "good" (0), 232 "twins" (30) and 242
//   "non_twins" (-50).
//
// Every story has pages 1 to 3; page 2 of story 203 is a premium answer ("e2c3.premium", 5
// rubies).
#pragma once

#include "engine/base/Config.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace kestro_test {

struct FixtureStory {
    int storyId;
    int episodeId;
    int chapterId;
    int lower;
    const char* name;
};

inline std::vector<FixtureStory> fixtureStories() {
    std::vector<FixtureStory> stories = {{101, 1, 1, 0, ""}, {102, 1, 2, 0, ""}};
    for (int chapter = 1; chapter <= 11; ++chapter) {
        stories.push_back({200 + chapter, 2, chapter, 0, ""});
    }
    stories.push_back({253, 2, 3, 30, "high"});
    stories.push_back({212, 2, 12, 60, "happy"});
    stories.push_back({222, 2, 12, 0, "good"});
    stories.push_back({232, 2, 12, 30, "twins"});
    stories.push_back({242, 2, 12, -50, "non_twins"});
    return stories;
}

// Writes the fixture to `path`; false when SQLite refused.
inline bool writeContentFixture(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const std::string key = engine::Config::getInstance().get("KESTRO_DB_PASSPHRASE");
    bool good =
        sqlite3_key(db, key.data(), static_cast<int>(key.size())) == SQLITE_OK &&
        sqlite3_exec(db,
                     "CREATE TABLE stories (story_id INTEGER, episode_id INTEGER, chapter_id INTEGER,"
                     " lower INTEGER, name TEXT);"
                     "CREATE TABLE scenes (scene_type_id INTEGER, story_id INTEGER, page_id INTEGER,"
                     " ticket_num INTEGER, ruby INTEGER, billing_id TEXT, speaker_id INTEGER, context TEXT,"
                     " point INTEGER);"
                     "BEGIN",
                     nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* story = nullptr;
    sqlite3_stmt* scene = nullptr;
    good = good &&
           sqlite3_prepare_v2(db, "INSERT INTO stories VALUES (?, ?, ?, ?, ?)", -1, &story, nullptr) ==
               SQLITE_OK &&
           sqlite3_prepare_v2(db, "INSERT INTO scenes VALUES (1, ?, ?, 0, ?, ?, 0, 'text', 0)", -1, &scene,
                              nullptr) == SQLITE_OK;
    for (const FixtureStory& entry : fixtureStories()) {
        if (!good) {
            break;
        }
        sqlite3_bind_int(story, 1, entry.storyId);
        sqlite3_bind_int(story, 2, entry.episodeId);
        sqlite3_bind_int(story, 3, entry.chapterId);
        sqlite3_bind_int(story, 4, entry.lower);
        sqlite3_bind_text(story, 5, entry.name, -1, SQLITE_TRANSIENT);
        good = sqlite3_step(story) == SQLITE_DONE && sqlite3_reset(story) == SQLITE_OK;
        for (int page = 1; page <= 3 && good; ++page) {
            bool premium = entry.storyId == 203 && page == 2;
            sqlite3_bind_int(scene, 1, entry.storyId);
            sqlite3_bind_int(scene, 2, page);
            sqlite3_bind_int(scene, 3, premium ? 5 : 0);
            sqlite3_bind_text(scene, 4, premium ? "e2c3.premium" : "", -1, SQLITE_TRANSIENT);
            good = sqlite3_step(scene) == SQLITE_DONE && sqlite3_reset(scene) == SQLITE_OK;
        }
    }
    sqlite3_finalize(story);
    sqlite3_finalize(scene);
    good = good && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return good;
}

}  // namespace kestro_test
