/*
 * Loads the stories and scenes tables of a SQLite database into memory and answers lookups from
 * there, without touching the database again. Stories stay in row order in m_stories, and m_byId
 * maps an id to a position in it; chapter and page lists are kept sorted and free of repeats,
 * which the binary searches depend on. Scene rows attach to stories already read, so the stories
 * table has to be loaded first. Returned Story pointers point into m_stories and do not survive
 * another load.
 */
#include "server/api/StoryContent.h"

#include "engine/base/Log.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace server {

namespace {

// A column read the way the game reads row values: integers, or text holding a decimal
// integer; anything else is 0.
int columnInt(sqlite3_stmt* statement, int column) {
    // Goes by the stored type, so a real such as 3.0 gives 0. For ids, 0 means unusable, and load
    // skips such rows.
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER: {
            sqlite3_int64 value = sqlite3_column_int64(statement, column);
            return value < INT32_MIN || value > INT32_MAX ? 0 : static_cast<int>(value);
        }
        case SQLITE_TEXT: {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            char* end = nullptr;
            long long value = std::strtoll(text, &end, 10);
            // The whole text must be the number: 12 passes, while 12a and an empty text give 0.
            // strtoll clamps on overflow, and the clamped value then fails the range test.
            return end == text || *end != '\0' || value < INT32_MIN || value > INT32_MAX
                       ? 0
                       : static_cast<int>(value);
        }
        default:
            return 0;
    }
}

// The text is fetched before its byte count, because fetching may convert the value and change its
// size. NULL becomes an empty string.
std::string columnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

// Index of the named column of a prepared statement, -1 when it has none.
int columnIndex(sqlite3_stmt* statement, const char* name) {
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        if (std::strcmp(sqlite3_column_name(statement, i), name) == 0) {
            return i;
        }
    }
    return -1;
}

// Closing fails while statements are still open, so load declares the database owner ahead of the
// statement owners, and they are destroyed in reverse order.
struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

struct Finalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

}  // namespace

bool StoryContent::load(const std::string& path, const std::string& passphrase, std::string& error) {
    // Emptied before the file is opened, so a failed open leaves no content of an earlier load
    // behind.
    m_stories.clear();
    m_byId.clear();
    m_chapters.clear();
    m_premium.clear();
    sqlite3* opened = nullptr;
    if (sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = "cannot open " + path;
        // SQLite usually hands back a handle even when opening fails, and it still has to be
        // closed.
        sqlite3_close(opened);
        return false;
    }
    std::unique_ptr<sqlite3, Closer> db(opened);
    // The key must be set before the first read. A wrong pass phrase shows only when the prepare
    // below reads the schema.
    if (!passphrase.empty()) {
        sqlite3_key(db.get(), passphrase.data(), static_cast<int>(passphrase.size()));
    }
    sqlite3_stmt* prepared = nullptr;
    // Selecting all columns and finding them by name lets lower and name be absent; naming them in
    // the query would make the prepare fail.
    if (sqlite3_prepare_v2(db.get(), "SELECT * FROM stories", -1, &prepared, nullptr) != SQLITE_OK) {
        error = path + " has no stories table, or is not a database for this pass phrase";
        return false;
    }
    std::unique_ptr<sqlite3_stmt, Finalizer> stories(prepared);
    const int storyColumn = columnIndex(stories.get(), "story_id");
    const int episodeColumn = columnIndex(stories.get(), "episode_id");
    const int chapterColumn = columnIndex(stories.get(), "chapter_id");
    const int lowerColumn = columnIndex(stories.get(), "lower");
    const int nameColumn = columnIndex(stories.get(), "name");
    if (storyColumn < 0 || episodeColumn < 0 || chapterColumn < 0) {
        error = path + ": the stories table lacks story_id, episode_id or chapter_id";
        return false;
    }
    int skipped = 0;
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(stories.get())) == SQLITE_ROW) {
        Story story;
        story.storyId = columnInt(stories.get(), storyColumn);
        story.episodeId = columnInt(stories.get(), episodeColumn);
        story.chapterId = columnInt(stories.get(), chapterColumn);
        story.lower = lowerColumn < 0 ? 0 : columnInt(stories.get(), lowerColumn);
        story.name = nameColumn < 0 ? "" : columnText(stories.get(), nameColumn);
        // Of several rows with the same story_id the first one stays.
        if (story.storyId <= 0 || story.episodeId <= 0 || story.chapterId <= 0 ||
            m_byId.count(story.storyId)) {
            ++skipped;
            continue;
        }
        // The size before the push_back is the position the story is about to take, so this line
        // must stay ahead of it. A position also stays valid when m_stories grows, which a pointer
        // would not.
        m_byId[story.storyId] = m_stories.size();
        std::vector<int>& chapters = m_chapters[story.episodeId];
        // Variants share a chapter, so it is entered once, at its sorted place: 20 added to 10, 30
        // gives 10, 20, 30.
        if (std::find(chapters.begin(), chapters.end(), story.chapterId) == chapters.end()) {
            chapters.insert(std::upper_bound(chapters.begin(), chapters.end(), story.chapterId),
                            story.chapterId);
        }
        m_stories.push_back(std::move(story));
    }
    // The loop ends on anything but a row; SQLITE_DONE is the normal end, and other codes mean
    // that reading broke off.
    if (result != SQLITE_DONE) {
        error = path + ": " + sqlite3_errmsg(db.get());
        return false;
    }

    prepared = nullptr;
    // This table is optional: without it the load still succeeds, with a warning, and hasPage is
    // false for every page. If story_id or page_id is missing, no scene row is read.
    if (sqlite3_prepare_v2(db.get(), "SELECT * FROM scenes", -1, &prepared, nullptr) == SQLITE_OK) {
        std::unique_ptr<sqlite3_stmt, Finalizer> scenes(prepared);
        const int sceneStory = columnIndex(scenes.get(), "story_id");
        const int scenePage = columnIndex(scenes.get(), "page_id");
        const int sceneRuby = columnIndex(scenes.get(), "ruby");
        const int sceneBilling = columnIndex(scenes.get(), "billing_id");
        while (sceneStory >= 0 && scenePage >= 0 && sqlite3_step(scenes.get()) == SQLITE_ROW) {
            auto found = m_byId.find(columnInt(scenes.get(), sceneStory));
            int page = columnInt(scenes.get(), scenePage);
            if (found == m_byId.end() || page <= 0) {
                ++skipped;
                continue;
            }
            Story& story = m_stories[found->second];
            // A page can have several scene rows, so it is inserted only when not yet present, at
            // the place that keeps the list sorted.
            auto at = std::lower_bound(story.pages.begin(), story.pages.end(), page);
            if (at == story.pages.end() || *at != page) {
                story.pages.insert(at, page);
            }
            int ruby = sceneRuby < 0 ? 0 : columnInt(scenes.get(), sceneRuby);
            std::string billing = sceneBilling < 0 ? "" : columnText(scenes.get(), sceneBilling);
            // A row counts as premium only with both a positive price and a billing id. For the
            // chapter, emplace keeps the first price of a billing id; for the page, a later row
            // replaces the earlier one.
            if (ruby > 0 && !billing.empty()) {
                m_premium[{story.episodeId, story.chapterId}].emplace(billing, ruby);
                story.premiumPages[page] = {billing, ruby};
            }
        }
    } else {
        engine::logWarning("kestro-server", "%s has no scenes table: no story has pages", path.c_str());
    }
    if (skipped > 0) {
        engine::logWarning("kestro-server", "%s: %d story or page rows skipped (bad or repeated ids)",
                           path.c_str(), skipped);
    }
    return true;
}

const StoryContent::Story* StoryContent::story(int storyId) const {
    auto found = m_byId.find(storyId);
    return found == m_byId.end() ? nullptr : &m_stories[found->second];
}

bool StoryContent::hasPage(int storyId, int pageId) const {
    const Story* found = story(storyId);
    return found && std::binary_search(found->pages.begin(), found->pages.end(), pageId);
}

std::vector<int> StoryContent::episodes() const {
    std::vector<int> out;
    for (const auto& [episode, chapters] : m_chapters) {
        out.push_back(episode);
    }
    return out;
}

// Returns a reference, so an unknown episode needs an empty list that outlives the call, hence the
// static.
const std::vector<int>& StoryContent::chapters(int episodeId) const {
    static const std::vector<int> kNone;
    auto found = m_chapters.find(episodeId);
    return found == m_chapters.end() ? kNone : found->second;
}

bool StoryContent::hasChapter(int episodeId, int chapterId) const {
    const std::vector<int>& list = chapters(episodeId);
    return std::binary_search(list.begin(), list.end(), chapterId);
}

// 0 can stand for no chapter because load accepts only positive ids.
int StoryContent::firstChapter(int episodeId) const {
    const std::vector<int>& list = chapters(episodeId);
    return list.empty() ? 0 : list.front();
}

// The chapter need not exist: with 10, 20, 40, both 40 and 30 give 20, 99 gives 40, and 10 gives
// 0. In an empty list begin equals end, so the result is 0 too.
int StoryContent::previousChapter(int episodeId, int chapterId) const {
    const std::vector<int>& list = chapters(episodeId);
    auto at = std::lower_bound(list.begin(), list.end(), chapterId);
    return at == list.begin() ? 0 : *(at - 1);
}

// Walks all stories, so the result follows table row order and the cost grows with the whole
// table.
std::vector<const StoryContent::Story*> StoryContent::variants(int episodeId, int chapterId) const {
    std::vector<const Story*> out;
    for (const Story& story : m_stories) {
        if (story.episodeId == episodeId && story.chapterId == chapterId) {
            out.push_back(&story);
        }
    }
    return out;
}

// When variants share a name, the first in row order wins.
const StoryContent::Story* StoryContent::variantByName(int episodeId, int chapterId,
                                                       const std::string& name) const {
    for (const Story* story : variants(episodeId, chapterId)) {
        if (story->name == name) {
            return story;
        }
    }
    return nullptr;
}

// Looks the billing id up within this chapter only. ruby is written only on success, so the
// caller's value survives a false result.
bool StoryContent::premiumPrice(int episodeId, int chapterId, const std::string& billingId, int& ruby) const {
    auto chapter = m_premium.find({episodeId, chapterId});
    if (chapter == m_premium.end()) {
        return false;
    }
    auto found = chapter->second.find(billingId);
    if (found == chapter->second.end()) {
        return false;
    }
    ruby = found->second;
    return true;
}

// False for an unknown story as well as for a page without a price; both outputs then stay as they
// were.
bool StoryContent::premiumPage(int storyId, int pageId, std::string& billingId, int& ruby) const {
    const Story* found = story(storyId);
    if (!found) {
        return false;
    }
    auto page = found->premiumPages.find(pageId);
    if (page == found->premiumPages.end()) {
        return false;
    }
    billingId = page->second.first;
    ruby = page->second.second;
    return true;
}

}  // namespace server
