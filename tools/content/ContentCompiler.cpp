/*
 * Turns the story and message folders into one numbered Content and passes it to the database
 * writer only when no error was recorded. build drives the run: readStories numbers the manifest
 * files first, then reads the cast, the episodes and finally the chapters, handing the same
 * Catalog and Content from step to step, and readMessageFolder adds the messages. Problems are
 * collected in the shared Diagnostics instead of ending the run at the first one, so a single
 * build can report many. In check mode build compares used and defined names and returns before
 * anything is written.
 */
#include "ContentCompiler.h"

#include "DatabaseWriter_internal.h"
#include "Readers_internal.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <tuple>

namespace content {

namespace fs = std::filesystem;

size_t Content::pageCount() const {
    size_t pages = 0;
    for (const Story& story : stories) {
        pages += story.pages.size();
    }
    return pages;
}

namespace {

// One chapter source found on disk, with the numbers taken from its folder and file name; its
// content is not read until readStories has sorted the whole list.
struct ChapterFile {
    int episode = 0;
    int chapter = 0;
    std::string variant;
    fs::path path;
    std::string displayName;
};

// Gives the files of `folder` ("bg") ids `base` + their rank among them, in path order.
void numberFolder(const Manifest& manifest, const std::string& folder, int base, int capacity,
                  std::map<std::string, int>& names, std::vector<PathRow>& rows, Diagnostics& diagnostics) {
    int rank = 0;
    for (const Manifest::Entry& entry : manifest.entries()) {
        // Takes only files directly in the folder: for "bg", "bg/room.png" counts, while
        // "bg/old/room.png" and "bgm/x.ogg" do not. Skipped entries use up no rank.
        if (entry.path.compare(0, folder.size() + 1, folder + "/") != 0 ||
            entry.path.find('/', folder.size() + 1) != std::string::npos) {
            continue;
        }
        // The capacity keeps one id range out of the next: music ends at 1000 + 999 = 1999, just
        // below the first sound effect at 2001.
        if (++rank > capacity) {
            diagnostics.error(entry.where,
                              "more than " + std::to_string(capacity) + " files in " + folder + "/");
            return;
        }
        const std::string fileName = entry.path.substr(folder.size() + 1);
        // Sources name a file without its extension, so that is the lookup key; the row keeps the
        // full manifest path.
        names[fileName.substr(0, fileName.rfind('.'))] = base + rank;
        rows.push_back({base + rank, entry.path});
    }
}

// Reads the number that must fill the rest of the text after the prefix, or gives nothing. With
// prefix "ep" and 2 digits, "ep07" gives 7, while "ep7", "ep07b" and "ep0007" are refused.
std::optional<int> numberAfter(const std::string& text, const std::string& prefix, size_t digits) {
    if (text.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    const std::string rest = text.substr(prefix.size());
    // The limit of three digits, all of them checked, also means stoi below cannot throw.
    if (rest.size() < digits || rest.size() > 3 ||
        !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::stoi(rest);
}

// Lists a folder in path order, so that ids and messages do not depend on the file system. A
// folder that cannot be opened gives an empty list.
std::vector<fs::path> sortedEntries(const fs::path& dir) {
    std::vector<fs::path> entries;
    std::error_code failure;
    for (fs::directory_iterator it(dir, failure), end; !failure && it != end; it.increment(failure)) {
        entries.push_back(it->path());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string display(const std::string& root, const fs::path& relative) {
    return (fs::path(root) / relative).string();
}

// The chapter files under the stories folder: epNN/chNN.txt and epNN/chNN-<variant>.txt.
std::vector<ChapterFile> findChapters(const std::string& root, Diagnostics& diagnostics) {
    std::vector<ChapterFile> chapters;
    for (const fs::path& entry : sortedEntries(root)) {
        const std::string name = entry.filename().string();
        std::error_code ignored;
        if (fs::is_directory(entry, ignored)) {
            // Folders with other names are passed over silently, but one that starts with "ep" and
            // is misnumbered is an error, so a typing slip does not drop an episode unnoticed.
            if (name.compare(0, 2, "ep") != 0) {
                continue;
            }
            const std::optional<int> episode = numberAfter(name, "ep", 2);
            if (!episode || *episode < 1) {
                diagnostics.error(Location{display(root, name), 0, 0},
                                  "an episode folder is named epNN after its episode (ep01, ep02, ...)");
                continue;
            }
            for (const fs::path& file : sortedEntries(entry)) {
                const std::string fileName = file.filename().string();
                if (file.extension() != ".txt") {
                    continue;
                }
                const std::string stem = file.stem().string();
                const size_t dash = stem.find('-');
                // Without a dash, find gives npos and substr returns the whole stem. "ch03-good"
                // splits into "ch03" and "good".
                const std::string base = stem.substr(0, dash);
                const std::string variant = dash == std::string::npos ? std::string() : stem.substr(dash + 1);
                const std::optional<int> chapter = numberAfter(base, "ch", 2);
                const std::string shown = display(root, fs::path(name) / fileName);
                // Chapters stop at 99 because a story id gives the chapter two digits; 100 would
                // run into the next episode's ids.
                if (!chapter || *chapter < 1 || *chapter > 99 ||
                    (dash != std::string::npos && !isName(variant))) {
                    diagnostics.error(Location{shown, 0, 0},
                                      "a chapter file is named chNN.txt or chNN-<variant>.txt "
                                      "(variant: lower-case letters, digits, '_')");
                    continue;
                }
                chapters.push_back({*episode, *chapter, variant, file, shown});
            }
        } else if (entry.extension() == ".txt" && name != "cast.txt" && name != "episodes.txt") {
            diagnostics.error(
                Location{display(root, name), 0, 0},
                "not a story source: the folder holds cast.txt, episodes.txt and epNN/chNN.txt");
        }
    }
    return chapters;
}

// Gives one warning per story, placed at the first page without English and carrying the count,
// rather than one for each page.
void warnAboutEnglish(const Story& story, Diagnostics& diagnostics) {
    size_t without = 0;
    const Page* first = nullptr;
    for (const Page& page : story.pages) {
        if (!page.hasEn) {
            first = first ? first : &page;
            ++without;
        }
    }
    if (first) {
        diagnostics.warning(first->where, std::to_string(without) + " of " +
                                              std::to_string(story.pages.size()) +
                                              " pages have no English text (en:); the English edition shows "
                                              "them empty");
    }
}

// Fills the story side of the result. The order matters: the catalog's picture and sound names,
// the cast and the episodes must be in place before readChapter gets them.
void readStories(const BuildOptions& options, BuildResult& result, MissingList& missing) {
    Diagnostics& diagnostics = result.diagnostics;
    Content& content = result.content;
    std::error_code ignored;
    if (!fs::is_directory(options.storiesDir, ignored)) {
        diagnostics.error(Location{options.storiesDir, 0, 0}, "the stories folder is missing");
        return;
    }
    Manifest art, sound;
    art.load(options.artManifest, options.artManifest, "art", diagnostics);
    sound.load(options.soundManifest, options.soundManifest, "sound", diagnostics);
    Catalog catalog;
    // Records whether each manifest was loaded, so the readers can tell an unlisted name from a
    // list that is not there.
    catalog.artKnown = art.isLoaded();
    catalog.soundKnown = sound.isLoaded();
    numberFolder(art, "bg", 100000, 99999, catalog.backgrounds, content.images, diagnostics);
    numberFolder(art, "rule", 200000, 99999, catalog.rules, content.images, diagnostics);
    numberFolder(sound, "bgm", 1000, 999, catalog.music, content.sounds, diagnostics);
    numberFolder(sound, "se", 2000, 999, catalog.effects, content.sounds, diagnostics);

    SourceFile cast;
    if (cast.load((fs::path(options.storiesDir) / "cast.txt").string(),
                  display(options.storiesDir, "cast.txt"), diagnostics)) {
        readCast(cast, art, content, catalog, diagnostics);
    }
    SourceFile episodes;
    if (episodes.load((fs::path(options.storiesDir) / "episodes.txt").string(),
                      display(options.storiesDir, "episodes.txt"), diagnostics)) {
        readEpisodes(episodes, art, content, catalog, missing, diagnostics);
    }
    for (const Episode& episode : content.episodes) {
        for (size_t i = 0; i < episode.stills.size(); ++i) {
            const std::string* path = art.find("still", episode.stills[i]);
            // A still absent from the manifest gets a row with its expected path, so its id still
            // has a picture entry.
            content.images.push_back(
                {episode.stillIds[i], path ? *path : "still/" + episode.stills[i] + ".png"});
        }
    }
    // Stills were appended after the backgrounds and rule masks although their ids may be smaller;
    // sorting restores the id order that Content promises.
    std::sort(content.images.begin(), content.images.end(),
              [](const PathRow& a, const PathRow& b) { return a.id < b.id; });

    std::vector<ChapterFile> chapters = findChapters(options.storiesDir, diagnostics);
    // Ranks of the variants of each chapter: the plain file sorts first (its suffix is empty).
    std::sort(chapters.begin(), chapters.end(), [](const ChapterFile& a, const ChapterFile& b) {
        return std::tie(a.episode, a.chapter, a.variant) < std::tie(b.episode, b.chapter, b.variant);
    });
    int rank = 0;
    for (size_t i = 0; i < chapters.size(); ++i) {
        const ChapterFile& chapter = chapters[i];
        // The list is sorted by episode and chapter, so comparing with the entry before is enough
        // to find where a new chapter starts.
        const bool sameChapter =
            i > 0 && chapters[i - 1].episode == chapter.episode && chapters[i - 1].chapter == chapter.chapter;
        // The rank counts files, including those that fail to load below, so one unreadable file
        // does not shift the ids of its later siblings.
        rank = sameChapter ? rank + 1 : 1;
        if (rank > 99) {
            diagnostics.error(Location{chapter.displayName, 0, 0}, "a chapter has at most 99 variants");
            continue;
        }
        // Only records the error and goes on, so mistakes inside the file are reported in the same
        // run.
        if (!catalog.episodes.count(chapter.episode)) {
            diagnostics.error(Location{chapter.displayName, 0, 0},
                              "episode " + std::to_string(chapter.episode) + " is not in episodes.txt");
        }
        SourceFile file;
        if (!file.load(chapter.path.string(), chapter.displayName, diagnostics)) {
            continue;
        }
        Story story;
        // Rank 100 would spill into the chapter digits, hence the limit above. Episode 2, chapter
        // 3, second file: 20000 + 300 + 2 = 20302. Since the list is sorted by the same three
        // values, stories are added in id order.
        story.id = chapter.episode * 10000 + chapter.chapter * 100 + rank;
        story.episodeId = chapter.episode;
        story.chapterId = chapter.chapter;
        story.variant = chapter.variant;
        story.file = chapter.displayName;
        story.where = Location{chapter.displayName, 1, 1};
        readChapter(file, content, catalog, story, missing, diagnostics);
        warnAboutEnglish(story, diagnostics);
        content.stories.push_back(std::move(story));
    }
    // Must come last: it follows points through whole episodes and needs every story that could be
    // read.
    checkStories(content, diagnostics);
}

// Appends the messages of each .txt file in path order, which fixes their source order.
void readMessageFolder(const BuildOptions& options, BuildResult& result) {
    std::error_code ignored;
    if (!fs::is_directory(options.messagesDir, ignored)) {
        result.diagnostics.error(Location{options.messagesDir, 0, 0}, "the messages folder is missing");
        return;
    }
    for (const fs::path& path : sortedEntries(options.messagesDir)) {
        if (path.extension() != ".txt") {
            continue;
        }
        SourceFile file;
        if (file.load(path.string(), display(options.messagesDir, path.filename()), result.diagnostics)) {
            readMessages(file, result.content.messages, result.diagnostics);
        }
    }
}

}  // namespace

// An empty folder option skips that half of the build, both its reading and its databases.
bool build(const BuildOptions& options, BuildResult& result) {
    MissingList missing;
    if (!options.storiesDir.empty()) {
        readStories(options, result, missing);
    }
    if (!options.messagesDir.empty()) {
        readMessageFolder(options, result);
    }
    // Check mode ends inside this block, so it writes nothing even when an output folder is set.
    // Used keys are compared with the defined ones in one direction only; a message no code names
    // is not reported.
    if (options.check) {
        std::set<std::string> defined;
        for (const Message& message : result.content.messages) {
            defined.insert(message.key);
        }
        for (const UsedKey& used : scanMessageKeys(options.codeDirs)) {
            if (!defined.count(used.key)) {
                result.missingMessages.push_back(used);
            }
        }
        for (const MissingResource& resource : missing.list()) {
            result.missingResources.push_back({resource.path, resource.where});
        }
        // Missing messages and resources are not diagnostics, so they have to be tested separately
        // to make the check fail.
        return !result.diagnostics.hasErrors() && result.missingMessages.empty() &&
               result.missingResources.empty();
    }
    // Warnings do not stop the build; a single error does, before the writer is called.
    if (result.diagnostics.hasErrors()) {
        return false;
    }
    if (options.outputDir.empty()) {
        return true;
    }
    // Tells the writer which halves were read, so that a skipped half is not taken for one with no
    // rows.
    DatabaseSet set;
    set.stories = !options.storiesDir.empty();
    set.messages = !options.messagesDir.empty();
    return writeDatabases(result.content, set, options.outputDir, result.diagnostics, result.written);
}

}  // namespace content
