// bench-content: the content compiler over the repository's stories (or the content folder given
// as the first argument), and over a generated set of 60,000 pages (5 episodes, 12 chapters, 4
// variants, 250 pages each, with questions, characters, music and effects), against a plain
// SQLite insert of the same rows into the same three files with the same codec and key. Prints
// the times, the sizes and the ratio.
#include "ContentCompiler.h"
#include "bench/support/BenchSupport.h"
#include "engine/base/Config.h"
#include "tests/support/TempDirectory.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The literal moduli and tables further down depend on these counts. kVariants may not pass 4,
// because chapterSource indexes the four entries of kLower and kEndings with the variant, and the
// file names use one letter per variant. The tables below are indexed with a fixed % 8, % 6 or %
// 3, so shortening one means changing its modulus too.
const int kEpisodes = 5;
const int kChapters = 12;
const int kVariants = 4;
const int kPages = 250;
const int kRounds = 3;

const char* const kPlaces[] = {"harbor", "lighthouse", "bookshop", "street",
                               "beach",  "hotel",      "shrine",   "room"};
const char* const kTimes[] = {"day", "evening", "night"};
const char* const kCast[] = {"minato", "reiji", "sota", "ritsu", "chizuru", "miu"};
const char* const kExpressions[] = {"normal", "smile", "sad", "surprised", "angry", "shy"};
const char* const kPositions[] = {"left", "center", "right"};

// Creates the missing parent folders first, since an ofstream does not. Binary mode keeps the
// newlines as they are on every platform, and the temporary stream closes at the end of the
// statement, so the file is complete on return.
void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Returns only the text after a speaker prefix, so the caller writes ": " or "minato: " in front.
// The number n makes the pages of a chapter differ, and the final newline lets the next directive
// start on its own line.
std::string pageText(int n) {
    return "潮の匂いのする風が、灯台の白い壁をなでていく。" + std::to_string(n) +
           "回目の夕暮れに、彼は黙って海を見ていた。\n"
           "en: A wind that smelled of the sea brushed the white wall of the lighthouse. At dusk number " +
           std::to_string(n) + ", he watched the sea without a word.\n";
}

// Builds the source of one story as text in the compiler's input language. The variant must be 0
// to 3. Names used here, such as "daily", "door" and "circle", must also stand in the manifests
// that generate writes.
std::string chapterSource(int episode, int chapter, int variant) {
    static const char* const kEndings[] = {"good", "non_twins", "twins", "happy"};
    static const int kLower[] = {-1000, 10, 20, 30};
    std::string text = "episode " + std::to_string(episode) + "\nchapter " + std::to_string(chapter) + "\n";
    text += "variant lower " + std::to_string(kLower[variant]);
    // Only the last chapter names its variants. Chapter 12, variant 2 gives "variant lower 20 name
    // twins", while chapter 3, variant 2 ends after the 20.
    text += chapter == kChapters ? std::string(" name ") + kEndings[variant] + "\n" : "\n";
    int pages = 0;
    int question = 0;
    while (pages < kPages) {
        const int n = pages;
        // These directives come before the page they apply to. For n = 50 the index 50 / 25 = 2
        // gives "@bg bookshop_night rule circle 1.5" and then romance, as 50 is no multiple of 75.
        // Page 0 gets no rule. Multiples of 25 that fall inside a question block, such as 25
        // itself, are skipped.
        if (n % 25 == 0) {
            text += std::string("@bg ") + kPlaces[(n / 25) % 8] + "_" + kTimes[(n / 25) % 3];
            text += n % 50 == 0 && n > 0 ? " rule circle 1.5\n" : "\n";
            text += std::string("@music ") + (n % 75 == 0 ? "daily" : "romance") + "\n";
        }
        // A character appears before page 3 of each ten and is hidden before page 8. For n = 33
        // the line is "@show ritsu left surprised": cast 3, position 0, expression 33 % 6 = 3.
        if (n % 10 == 3) {
            text += std::string("@show ") + kCast[(n / 10) % 6] + " " + kPositions[(n / 10) % 3] + " " +
                    kExpressions[n % 6] + "\n";
        }
        if (n % 10 == 8) {
            text += "@hide all\n@se door\n";
        }
        // The bound keeps a block from running past kPages, so the loop ends on exactly that
        // count. With 250 pages the blocks start at 20, 60, 100, 140, 180 and 220, six to a
        // chapter, and the last one ends at 228.
        if (n % 40 == 20 && pages + 8 <= kPages) {
            // A question page, three answers of two pages each and the branch end: 8 pages.
            const std::string label = "q" + std::to_string(++question);
            text += "@question " + label + "\nme: 「どうしよう？」\nen: \"What should I do?\"\n";
            for (int answer = 0; answer < 3; ++answer) {
                // The answers carry -1, 0 and 1 in turn, and only the third one adds "ruby 30".
                text += "@answer " + std::to_string(answer - 1) + (answer == 2 ? " ruby 30" : "") +
                        "\n: 答え" + std::to_string(answer) + "\nen: Answer " + std::to_string(answer) + "\n";
                text += "minato: 「そうか」\nen: \"I see.\"\n";
            }
            // The page written after the join is the eighth of the block. The amount added to
            // pages must stay equal to the pages emitted above, or the chapter's length no longer
            // matches kPages.
            text += "@join " + label + "\n: " + pageText(n);
            pages += 8;
            continue;
        }
        // Every third page has no speaker name. On the others n % 6 can only be 1, 2, 4 or 5, so
        // minato and ritsu never speak here; page 28 goes to chizuru.
        text += (n % 3 == 0 ? ": " : std::string(kCast[n % 6]) + ": ") + pageText(n);
        ++pages;
    }
    return text;
}

// The generated content folder: cast, episodes, chapters and the two manifests.
void generate(const fs::path& root) {
    // The three texts are gathered in memory and written at the end. Only text files are created:
    // the manifests list pictures and sounds, but no such files are made.
    std::string art, cast, episodes;
    for (const char* place : kPlaces) {
        for (const char* time : kTimes) {
            art += std::string("bg/") + place + "_" + time + ".png\n";
        }
    }
    art += "rule/circle.png\n";
    // Id 1 is taken by "me", the speaker of the question pages, so the loop below numbers the cast
    // from 2 (minato) to 7 (miu).
    cast += "character me 1 myself\n  plate [namae] | [namae]\n";
    int id = 2;
    for (const char* key : kCast) {
        cast += std::string("character ") + key + " " + std::to_string(id++) + "\n  plate " + key + " | " +
                key + "\n";
        for (const char* expression : kExpressions) {
            // Each cast member gets an entry for each expression, so that whichever pair an @show
            // line picks is listed.
            art += std::string("chara/") + key + "/casual_" + expression + ".png\n";
        }
    }
    for (int episode = 1; episode <= kEpisodes; ++episode) {
        episodes += "episode " + std::to_string(episode) + " " + kCast[episode % 6] + "\n  name 第" +
                    std::to_string(episode) + "話 | Episode " + std::to_string(episode) + "\n";
        for (int chapter = 1; chapter <= kChapters; ++chapter) {
            for (int variant = 0; variant < kVariants; ++variant) {
                char name[32];
                // Episode 1, chapter 12, variant 2 becomes "ep01/ch12-c.txt". The result fits well
                // within the 32 bytes.
                std::snprintf(name, sizeof name, "ep%02d/ch%02d-%c.txt", episode, chapter, 'a' + variant);
                write(root / "stories" / name, chapterSource(episode, chapter, variant));
            }
        }
    }
    write(root / "stories/cast.txt", cast);
    write(root / "stories/episodes.txt", episodes);
    write(root / "art/manifest.txt", art);
    write(root / "sound/manifest.txt", "bgm/daily.m4a\nbgm/romance.m4a\nse/door.m4a\n");
    write(root / "messages/messages.txt", "MS_SAVE_COMPLETE\n  ja: セーブしました。\n  en: Saved.\n");
}

// Used for both the repository's folder and the generated one, so generate has to lay out its
// files under exactly these relative paths.
content::BuildOptions optionsFor(const fs::path& root, const fs::path& out) {
    content::BuildOptions options;
    options.storiesDir = (root / "stories").string();
    options.messagesDir = (root / "messages").string();
    options.artManifest = (root / "art/manifest.txt").string();
    options.soundManifest = (root / "sound/manifest.txt").string();
    options.outputDir = out.string();
    return options;
}

// The baseline: every row the compiler writes, inserted as text with one prepared statement per
// table inside one transaction per file, into files opened with the same codec and key.
class PlainWriter {
public:
    // A null key leaves the file without encryption. The key is read only during construction, so
    // the caller's string need not outlive it.
    PlainWriter(const std::string& path, const std::string* key) {
        // Each timed round writes to the same paths, and CREATE TABLE would fail on a table left
        // by the round before.
        fs::remove(path);
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        if (key) {
            // The key has to be set before the first statement that touches the file.
            sqlite3_key(m_db, key->data(), static_cast<int>(key->size()));
        }
        sqlite3_exec(m_db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr,
                     nullptr);
    }
    // The order matters: sqlite3_close refuses to close a connection that still has a live
    // statement, and closing without the COMMIT would drop the rows.
    ~PlainWriter() {
        sqlite3_finalize(m_insert);
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    // Creates a table and makes it the target of the following row calls. Three columns give "(c0
    // TEXT, c1 TEXT, c2 TEXT)" and "VALUES (?, ?, ?)". Only one insert statement is held, so a
    // table's rows must be written before the next call.
    void table(const std::string& name, int columns) {
        std::string create = "CREATE TABLE " + name + " (";
        std::string insert = "INSERT INTO " + name + " VALUES (";
        for (int i = 0; i < columns; ++i) {
            create += (i ? ", c" : "c") + std::to_string(i) + " TEXT";
            insert += i ? ", ?" : "?";
        }
        sqlite3_exec(m_db, (create + ")").c_str(), nullptr, nullptr, nullptr);
        // Releases the previous table's statement; on the first call the pointer is null, which
        // SQLite accepts.
        sqlite3_finalize(m_insert);
        sqlite3_prepare_v2(m_db, (insert + ")").c_str(), -1, &m_insert, nullptr);
    }
    // Needs one value per column of the current table: a reset keeps the old bindings, so a
    // shorter row would repeat values from the one before. SQL parameters count from 1, hence i +
    // 1.
    void row(const std::vector<std::string>& values) {
        for (size_t i = 0; i < values.size(); ++i) {
            sqlite3_bind_text(m_insert, static_cast<int>(i + 1), values[i].data(),
                              static_cast<int>(values[i].size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(m_insert);
        sqlite3_reset(m_insert);
    }
    void execute(const char* sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
};

// The page and character-list columns as the compiler lays them out (the JSON text is prepared
// here, outside the timing, from the compiled records).
struct Rows {
    // One list per table. The row widths are 18, 3, 3 and 4, and must agree with the column counts
    // plainInsert passes to table.
    std::vector<std::vector<std::string>> scenes, english, simple, messages;
};

Rows rowsOf(const content::Content& content) {
    Rows rows;
    for (const content::Story& story : content.stories) {
        for (size_t i = 0; i < story.pages.size(); ++i) {
            const content::Page& page = story.pages[i];
            std::string list = "[";
            for (const content::StageEntry& entry : page.characters) {
                // The list is longer than "[" once an entry is in it, which decides the comma. A
                // page without characters yields "[]".
                list += (list.size() > 1 ? ",{\"character_id\":" : "{\"character_id\":") +
                        std::to_string(entry.characterId) +
                        ",\"expression_id\":" + std::to_string(entry.expressionId) +
                        ",\"position_id\":" + std::to_string(entry.positionId) + "}";
            }
            list += "]";
            const std::string story_id = std::to_string(story.id), page_id = std::to_string(i + 1);
            // The values are positional: story_id lands in c0, which the index in plainInsert
            // covers, and list in c17.
            rows.scenes.push_back(
                {story_id, page_id, std::to_string(static_cast<int>(page.type)), "0",
                 std::to_string(page.ruby), page.billingId, std::to_string(page.speakerId), page.context,
                 std::to_string(page.backgroundId), std::to_string(page.backgroundShaderId),
                 std::to_string(page.bgmId), std::to_string(page.seId), std::to_string(page.point),
                 std::to_string(page.transitionId), std::to_string(page.originalBackgroundId),
                 std::to_string(page.effectId), page.duration, list});
            rows.simple.push_back({story_id, page_id, std::to_string(page.point)});
            rows.english.push_back({story_id, page_id, page.en});
        }
    }
    for (const content::Message& message : content.messages) {
        // Each message becomes two rows, one for each language.
        rows.messages.push_back({"1", "2", message.key, message.text.ja});
        rows.messages.push_back({"2", "1", message.key, message.text.en});
    }
    return rows;
}

// The writers live in scopes so that each file is committed and closed before the next one opens,
// and so that the commits fall inside the measured time. The folder must exist already, as SQLite
// creates files but not directories.
void plainInsert(const Rows& rows, const fs::path& out) {
    const std::string key = engine::Config::getInstance().get("KESTRO_DB_PASSPHRASE");
    {
        PlainWriter main((out / "main.db").string(), &key);
        main.table("simple_scenes", 3);
        for (const auto& row : rows.simple) {
            main.row(row);
        }
        main.table("scenes", 18);
        for (const auto& row : rows.scenes) {
            main.row(row);
        }
        // Built after the rows, so SQLite sorts the keys once and does not update the index on
        // each insert. It still runs inside the open transaction.
        main.execute("CREATE INDEX scenes_story_id ON scenes (c0)");
    }
    {
        PlainWriter english((out / "en.db").string(), &key);
        english.table("scenes", 3);
        for (const auto& row : rows.english) {
            english.row(row);
        }
        english.execute("CREATE INDEX scenes_story_id ON scenes (c0)");
    }
    PlainWriter messages((out / "i18n.db").string(), nullptr);
    messages.table("messages", 4);
    for (const auto& row : rows.messages) {
        messages.row(row);
    }
}

// Looks at one level only and counts whatever is there, so the folder should hold nothing but the
// databases.
long long folderBytes(const fs::path& dir) {
    long long bytes = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        bytes += static_cast<long long>(entry.file_size());
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    kestro_test::TempDirectory scratch;
    const fs::path base(scratch.path());

    // The repository's own stories, when they are in the tree.
    const fs::path stories = argc > 1 ? fs::path(argv[1]) : fs::path(KESTRO_SOURCE_DIR) / "content";
    // This file decides whether a content folder is present. If it is missing, a message is
    // printed and the generated set still runs, whereas stories that fail to build end the program
    // with 1.
    if (fs::exists(stories / "stories/cast.txt")) {
        content::BuildResult result;
        const double seconds = bench::medianSeconds(kRounds, [&] {
            // Starts each round from an empty result, so no pages or diagnostics carry over. Only
            // the last round's result is inspected afterwards.
            result = content::BuildResult();
            content::build(optionsFor(stories, base / "stories-out"), result);
        });
        if (result.diagnostics.hasErrors()) {
            std::printf("content: the stories under %s do not build\n", stories.string().c_str());
            return 1;
        }
        std::printf(
            "content: all stories: %zu stories, %zu pages, %zu messages in %.3f s, %lld bytes of databases\n",
            result.content.stories.size(), result.content.pageCount(), result.content.messages.size(),
            seconds, folderBytes(base / "stories-out"));
    } else {
        std::printf("content: no stories under %s\n", stories.string().c_str());
    }

    const fs::path generated = base / "generated";
    generate(generated);
    content::BuildResult result;
    const double compile = bench::medianSeconds(kRounds, [&] {
        result = content::BuildResult();
        content::build(optionsFor(generated, base / "generated-out"), result);
    });
    // The input was made by generate, so errors here mean that the generator and the compiler's
    // language disagree; the diagnostics are printed in full to show where.
    if (result.diagnostics.hasErrors()) {
        for (const content::Diagnostic& diagnostic : result.diagnostics.list()) {
            std::printf("%s\n", diagnostic.describe().c_str());
        }
        return 1;
    }
    const Rows rows = rowsOf(result.content);
    fs::create_directories(base / "plain-out");
    const double plain = bench::medianSeconds(kRounds, [&] { plainInsert(rows, base / "plain-out"); });
    std::printf(
        "content: generated: %zu stories, %zu pages in %.3f s (%.1f us a page), %lld bytes of databases\n",
        result.content.stories.size(), result.content.pageCount(), compile,
        compile * 1e6 / static_cast<double>(result.content.pageCount()), folderBytes(base / "generated-out"));
    std::printf("content: plain SQLite insert of the same rows: %.3f s\n", plain);
    // Above 1 the compiler is slower than the bare inserts: 3.0 s against 1.5 s prints 2.00.
    std::printf(
        "content: ratio %.2f (baseline plain SQLite insert of the same %zu pages, same codec and key)\n",
        compile / plain, result.content.pageCount());
    return 0;
}
