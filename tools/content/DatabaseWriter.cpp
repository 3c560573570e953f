// The shipped databases: exactly the tables and columns the game's master data reads, written to
// temporary files beside their final names and renamed over them only when every file is complete.
#include "DatabaseWriter_internal.h"

#include "engine/base/Config.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace content {

namespace {

// Wraps the text in JSON quotes and puts a backslash before each quote and each backslash, so that
// a"b becomes "a\"b". Other characters pass through as they are, so UTF-8 text keeps its bytes.
std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

std::string number(float value) {
    // The %g format keeps at most six significant digits and drops trailing zeros: 1.50 gives 1.5,
    // and 1234567 gives 1.23457e+06, which JSON still reads as a number. Such a text is far
    // shorter than the buffer.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

// Builds the JSON array stored in scenes.character_list, one object per entry in the order of the
// vector. A page without characters gives [].
std::string characterList(const std::vector<StageEntry>& entries) {
    std::string out = "[";
    for (const StageEntry& entry : entries) {
        // Until the first object is added the text holds just the opening bracket, so a size above
        // 1 means that a comma must come first.
        if (out.size() > 1) {
            out += ",";
        }
        // The duration is not a value of the entry: it is 1 when an animation is set and 0 when
        // animationId is 0.
        out += "{\"character_id\":" + std::to_string(entry.characterId) +
               ",\"expression_id\":" + std::to_string(entry.expressionId) +
               ",\"shader_id\":" + std::to_string(entry.shaderId) +
               ",\"character_style_id\":" + std::to_string(entry.styleId) +
               ",\"position_id\":" + std::to_string(entry.positionId) +
               ",\"animation_id\":" + std::to_string(entry.animationId) +
               ",\"duration\":" + (entry.animationId != 0 ? "1" : "0") + "}";
    }
    return out + "]";
}

// Packs the positions of one character into a single JSON column of the characters table. The key
// of each pair becomes position_id, and a character without positions gives [].
std::string positionList(const Character& character) {
    std::string out = "[";
    for (const auto& [id, position] : character.positions) {
        if (out.size() > 1) {
            out += ",";
        }
        out += "{\"position_id\":" + std::to_string(id) + ",\"x-pt\":" + number(position.x) +
               ",\"y-pt\":" + number(position.y) + ",\"scale-pt\":" + number(position.scale) + "}";
    }
    return out + "]";
}

std::string imageList(const Character& character) {
    std::string out = "[";
    for (const Sprite& sprite : character.sprites) {
        if (out.size() > 1) {
            out += ",";
        }
        // The sprite path is the one free text among these JSON columns, so it goes through
        // jsonText; the ids are integers and need no quoting.
        out += "{\"expression_id\":" + std::to_string(sprite.expressionId) +
               ",\"style_id\":" + std::to_string(sprite.styleId) + ",\"image\":" + jsonText(sprite.path) +
               "}";
    }
    return out + "]";
}

std::string stillList(const Episode& episode) {
    std::string out = "[";
    for (int id : episode.stillIds) {
        // Ids 4 and 7 give [4,7], and an episode without stills gives [].
        out += (out.size() > 1 ? "," : "") + std::to_string(id);
    }
    return out + "]";
}

// One open database file and the statements of one table at a time. Every failure is kept as
// the first error message; later calls then do nothing.
class DatabaseFile {
public:
    // A null key leaves the file unencrypted. A failed step is stored and not thrown, so the
    // caller learns of it from ok() or from close().
    DatabaseFile(const std::string& path, const std::string* key) {
        // SQLite usually hands out a handle even when opening fails, and fail() reads the message
        // from it. SQLITE_OPEN_NOMUTEX leaves out the connection's lock, so one DatabaseFile must
        // not be used by two threads at once.
        if (sqlite3_open_v2(path.c_str(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            fail();
            return;
        }
        // The key must be set before the first statement that touches the file, because it decides
        // how the pages are encoded on disk.
        if (key && sqlite3_key(m_db, key->data(), static_cast<int>(key->size())) != SQLITE_OK) {
            fail();
            return;
        }
        // The file is a temporary until it is renamed, so it needs no journal.
        execute("PRAGMA journal_mode=OFF");
        execute("PRAGMA synchronous=OFF");
        // One transaction spans all tables of the file until close() commits it. Without it each
        // INSERT would be a transaction of its own, which is far slower.
        execute("BEGIN");
    }
    ~DatabaseFile() {
        // Both calls accept null, so the destructor does nothing more once close() has cleared the
        // two pointers.
        sqlite3_finalize(m_insert);
        sqlite3_close_v2(m_db);
    }
    DatabaseFile(const DatabaseFile&) = delete;
    DatabaseFile& operator=(const DatabaseFile&) = delete;

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }

    void execute(const std::string& sql) {
        if (ok() && sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            fail();
        }
    }

    // Creates `table` with `columns` ("name type" each) and prepares the insert of one row.
    void beginTable(const std::string& table, const std::vector<std::string>& columns) {
        std::string create = "CREATE TABLE " + table + " (";
        std::string insert = "INSERT INTO " + table + " VALUES (";
        // The columns "image_id INTEGER" and "path TEXT" of the table images give "CREATE TABLE
        // images (image_id INTEGER, path TEXT" and "INSERT INTO images VALUES (?, ?"; the closing
        // brackets are added below.
        for (size_t i = 0; i < columns.size(); ++i) {
            create += (i ? ", " : "") + columns[i];
            insert += i ? ", ?" : "?";
        }
        execute(create + ")");
        // The insert of the previous table is released before its pointer is reused. A lost
        // statement would later make sqlite3_close refuse to close the connection.
        sqlite3_finalize(m_insert);
        m_insert = nullptr;
        if (ok() && sqlite3_prepare_v2(m_db, (insert + ")").c_str(), -1, &m_insert, nullptr) != SQLITE_OK) {
            fail();
        }
        m_column = 0;
    }
    // Binds the next column of the row. SQLite counts parameters from 1, so m_column is raised
    // before it is used. The calls must follow the order of the columns given to beginTable, one
    // call per column.
    DatabaseFile& put(long long value) {
        if (ok()) {
            sqlite3_bind_int64(m_insert, ++m_column, value);
        }
        return *this;
    }
    DatabaseFile& put(const std::string& text) {
        if (ok()) {
            // SQLITE_TRANSIENT makes SQLite copy the text at once. The binding outlives the row,
            // while many of the strings passed here are temporaries.
            sqlite3_bind_text(m_insert, ++m_column, text.data(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
        }
        return *this;
    }
    // Takes a number as text and binds it as a REAL, so "1.5" is stored as 1.5. A text that does
    // not begin with a number is stored as 0.
    DatabaseFile& putReal(const std::string& seconds) {
        if (ok()) {
            sqlite3_bind_double(m_insert, ++m_column, std::strtod(seconds.c_str(), nullptr));
        }
        return *this;
    }
    // An INSERT yields no rows, so SQLITE_DONE is the one result that means success. The reset
    // readies the statement for the next row but keeps the bound values: a column left out of the
    // next row would repeat the old value.
    void endRow() {
        if (ok() && sqlite3_step(m_insert) != SQLITE_DONE) {
            fail();
        }
        if (ok()) {
            sqlite3_reset(m_insert);
        }
        m_column = 0;
    }

    // The statement goes first, since sqlite3_close fails while one is still open. COMMIT can fail
    // too, for example on a full disk, so the rows count as written only when this returns true.
    bool close() {
        sqlite3_finalize(m_insert);
        m_insert = nullptr;
        execute("COMMIT");
        if (ok() && sqlite3_close(m_db) != SQLITE_OK) {
            fail();
        }
        m_db = nullptr;
        return ok();
    }

private:
    void fail() {
        if (m_error.empty()) {
            // The message is copied because SQLite may overwrite its buffer at the next call.
            // Having no handle at all means that SQLite could not allocate one.
            m_error = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        }
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    int m_column = 0;
    std::string m_error;
};

// The put calls match the column lists by position alone, so adding or moving a column means
// changing both places. All rows of a table must be written before the next beginTable, which
// replaces the insert statement.
void writeMain(const Content& content, DatabaseFile& db) {
    db.beginTable("images", {"image_id INTEGER", "path TEXT"});
    for (const PathRow& row : content.images) {
        db.put(row.id).put(row.path).endRow();
    }
    db.beginTable("sounds", {"sound_id INTEGER", "path TEXT"});
    for (const PathRow& row : content.sounds) {
        db.put(row.id).put(row.path).endRow();
    }
    db.beginTable("episodes", {"episode_id INTEGER", "character_id INTEGER", "name TEXT", "still_list TEXT"});
    for (const Episode& episode : content.episodes) {
        // The episode's heroId fills the character_id column, and just the Japanese name is stored
        // here.
        db.put(episode.id).put(episode.heroId).put(episode.name.ja).put(stillList(episode)).endRow();
    }
    db.beginTable("stories", {"story_id INTEGER", "episode_id INTEGER", "chapter_id INTEGER", "lower INTEGER",
                              "name TEXT"});
    for (const Story& story : content.stories) {
        db.put(story.id).put(story.episodeId).put(story.chapterId).put(story.lower).put(story.name).endRow();
    }
    db.beginTable("simple_scenes", {"story_id INTEGER", "page_id INTEGER", "point INTEGER"});
    for (const Story& story : content.stories) {
        for (size_t i = 0; i < story.pages.size(); ++i) {
            // Pages have no id of their own: page_id is the position in the story counted from 1,
            // and the scenes table below numbers the same pages in the same way.
            db.put(story.id).put(static_cast<long long>(i + 1)).put(story.pages[i].point).endRow();
        }
    }
    db.beginTable("characters", {"character_id INTEGER", "myself INTEGER", "last_name TEXT",
                                 "first_name TEXT", "nick_name TEXT", "positions TEXT", "images TEXT"});
    for (const Character& character : content.characters) {
        db.put(character.id)
            .put(character.myself ? 1 : 0)
            .put(character.last.ja)
            .put(character.first.ja)
            .put(character.plate.ja)
            .put(positionList(character))
            .put(imageList(character))
            .endRow();
    }
    db.beginTable("scenes",
                  {"story_id INTEGER", "page_id INTEGER", "scene_type_id INTEGER", "ticket_num INTEGER",
                   "ruby INTEGER", "billing_id TEXT", "speaker_id INTEGER", "context TEXT",
                   "background_id INTEGER", "background_shader_id INTEGER", "bgm_id INTEGER", "se_id INTEGER",
                   "point INTEGER", "transition_id INTEGER", "original_background_id INTEGER",
                   "effect_id INTEGER", "duration REAL", "character_list TEXT"});
    for (const Story& story : content.stories) {
        for (size_t i = 0; i < story.pages.size(); ++i) {
            const Page& page = story.pages[i];
            db.put(story.id)
                .put(static_cast<long long>(i + 1))
                .put(static_cast<int>(page.type))
                .put(page.ticketNum)
                .put(page.ruby)
                .put(page.billingId)
                .put(page.speakerId)
                .put(page.context)
                .put(page.backgroundId)
                .put(page.backgroundShaderId)
                .put(page.bgmId)
                .put(page.seId)
                .put(page.point)
                .put(page.transitionId)
                .put(page.originalBackgroundId)
                .put(page.effectId)
                .putReal(page.duration)
                .put(characterList(page.characters))
                .endRow();
        }
    }
    // The index is created after the rows, so SQLite builds it once instead of updating it at each
    // insert. It still belongs to the transaction that close() commits.
    db.execute("CREATE INDEX scenes_story_id ON scenes (story_id)");
}

void writeEnglish(const Content& content, DatabaseFile& db) {
    db.beginTable("characters", {"character_id INTEGER", "nick_name TEXT"});
    for (const Character& character : content.characters) {
        db.put(character.id).put(character.plate.en).endRow();
    }
    // The English stories keep the main ids, so that each variant of a chapter finds its own texts.
    db.beginTable("stories", {"story_id INTEGER", "episode_id INTEGER", "chapter_id INTEGER"});
    for (const Story& story : content.stories) {
        db.put(story.id).put(story.episodeId).put(story.chapterId).endRow();
    }
    db.beginTable("scenes", {"story_id INTEGER", "page_id INTEGER", "context TEXT"});
    for (const Story& story : content.stories) {
        for (size_t i = 0; i < story.pages.size(); ++i) {
            // A page without English text gets no row, but the numbering does not close up: if
            // just pages 1 and 3 have one, the rows carry page_id 1 and 3 and still match the
            // pages in main.db.
            if (story.pages[i].hasEn) {
                db.put(story.id).put(static_cast<long long>(i + 1)).put(story.pages[i].en).endRow();
            }
        }
    }
    db.execute("CREATE INDEX scenes_story_id ON scenes (story_id)");
}

void writeMessages(const Content& content, DatabaseFile& db) {
    db.beginTable("messages", {"id INTEGER", "lang_id INTEGER", "key TEXT", "description TEXT"});
    // The ids run on over both languages: the first message takes 1 for Japanese and 2 for
    // English, the second 3 and 4. They follow the order of the messages, so inserting one shifts
    // the ids of those after it.
    long long id = 0;
    for (const Message& message : content.messages) {
        db.put(++id).put(kLangJapanese).put(message.key).put(message.text.ja).endRow();
        db.put(++id).put(kLangEnglish).put(message.key).put(message.text.en).endRow();
    }
}

// Opens the finished file again with its key and reads its schema: a file the game could not
// open is never shipped.
bool readsBack(const std::string& path, const std::string* key) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    if (ok && key) {
        ok = sqlite3_key(db, key->data(), static_cast<int>(key->size())) == SQLITE_OK;
    }
    // Opening and keying do not yet read the file, so a wrong key shows up only here, when the
    // schema page has to be decoded.
    ok = ok && sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    // This also runs after a failed open, because SQLite may have handed out a handle that must
    // still be released.
    sqlite3_close_v2(db);
    return ok;
}

}  // namespace

bool writeDatabases(const Content& content, const DatabaseSet& set, const std::string& outputDir,
                    Diagnostics& diagnostics, std::vector<std::string>& written) {
    namespace fs = std::filesystem;
    const Location where{outputDir, 0, 0};
    std::error_code failure;
    // A folder that already exists is not an error here.
    fs::create_directories(outputDir, failure);
    if (failure) {
        diagnostics.error(where, "cannot create the output folder: " + failure.message());
        return false;
    }
    const std::string key = engine::Config::getInstance().get("KESTRO_DB_PASSPHRASE");
    // The passphrase matters just for main.db and en.db, so a run that writes messages alone works
    // without the setting.
    if (set.stories && key.empty()) {
        diagnostics.error(where,
                          "the setting KESTRO_DB_PASSPHRASE is empty: main.db and en.db cannot be encrypted");
        return false;
    }
    struct Output {
        std::string name;
        bool keyed;
        void (*write)(const Content&, DatabaseFile&);
        std::string temporary;
    };
    std::vector<Output> outputs;
    if (set.stories) {
        outputs.push_back({"main.db", true, writeMain, {}});
        outputs.push_back({"en.db", true, writeEnglish, {}});
    }
    if (set.messages) {
        outputs.push_back({"i18n.db", false, writeMessages, {}});
    }
    // An empty name marks an output that has not been started or has already been renamed, so
    // there is nothing to remove. Removal errors are ignored, since the caller already has an
    // error to report.
    const auto removeTemporaries = [&]() {
        for (const Output& output : outputs) {
            if (!output.temporary.empty()) {
                std::error_code ignored;
                fs::remove(output.temporary, ignored);
            }
        }
    };
    for (Output& output : outputs) {
        // The temporary lies in the output folder because a rename cannot cross file systems. The
        // process id, as in ".main.db.tmp-1234", keeps two runs at the same time from writing into
        // one file.
        output.temporary =
            (fs::path(outputDir) / ("." + output.name + ".tmp-" + std::to_string(::getpid()))).string();
        std::error_code ignored;
        // A leftover from an earlier process with the same id would be opened as an existing
        // database, and CREATE TABLE would then fail.
        fs::remove(output.temporary, ignored);
        DatabaseFile db(output.temporary, output.keyed ? &key : nullptr);
        output.write(content, db);
        // close() has to come first, as it commits the rows that readsBack looks at. If it
        // succeeds and the check fails, db.error() is empty and the message says so.
        if (!db.close() || !readsBack(output.temporary, output.keyed ? &key : nullptr)) {
            diagnostics.error(
                Location{(fs::path(outputDir) / output.name).string(), 0, 0},
                "cannot write the database: " + (db.error().empty() ? "it does not read back" : db.error()));
            removeTemporaries();
            return false;
        }
    }
    // Renaming starts only after the loop above has finished every file, so a failed build leaves
    // the old databases in place.
    for (Output& output : outputs) {
        const std::string final = (fs::path(outputDir) / output.name).string();
        std::error_code renameFailure;
        fs::rename(output.temporary, final, renameFailure);
        if (renameFailure) {
            diagnostics.error(Location{final, 0, 0},
                              "cannot replace the database: " + renameFailure.message());
            removeTemporaries();
            return false;
        }
        output.temporary.clear();
        written.push_back(final);
    }
    return true;
}

}  // namespace content
