// tools/content: the content compiler behind kestro-content. It reads the story sources (cast,
// episodes, one file per chapter variant) and the message sources, checks them against the lists
// of what the art and sound builds make, numbers everything, and writes the shipped databases:
// "main.db" and "en.db" encrypted with the configured pass phrase (setting KESTRO_DB_PASSPHRASE)
// through the same SQLite3 Multiple Ciphers codec the game opens them with, "i18n.db" plain.
// Depends on the engine's base (settings, log) and SQLite; knows nothing of the game's classes.
//
// Ids: characters and episodes carry the ids their sources give. A story (one chapter variant)
// is episode * 10000 + chapter * 100 + n, where n counts the chapter's files from 1 in byte order
// of their names, the plain "chNN.txt" first. Pages count from 1 in file order. A still is
// episode * 100 + its place in the episode's "stills" list; backgrounds are 100000 and rule masks
// 200000 plus their rank among the art manifest's bg/ or rule/ files; music is 1000 and sound
// effects 2000 plus their rank among bgm/ or se/ files. Styles and expressions of sprites: the
// names of the story bible first (casual 1, work 2, suit 3; normal 1, smile 2, sad 3, surprised
// 4, angry 5, shy 6), others after them in byte order. Messages are numbered from 1 in source
// order (files in byte order of their names), each key's Japanese row (lang_id 2) before its
// English row (lang_id 1).
#pragma once

#include "ContentModel.h"
#include "Diagnostics.h"

#include <string>
#include <vector>

namespace content {

struct BuildOptions {
    std::string storiesDir;     // "" to build no stories (then no main.db or en.db)
    std::string messagesDir;    // "" to build no messages (then no i18n.db)
    std::string artManifest;    // content/art/manifest.txt
    std::string soundManifest;  // content/sound/manifest.txt
    std::string outputDir;      // where main.db, en.db and i18n.db go; "" writes nothing
    // Folders of the game's code whose "MS_..." string literals are message keys (checked only
    // when `check` is set).
    std::vector<std::string> codeDirs;
    bool check = false;
};

struct UsedKey {
    std::string key;
    Location where;  // the first place the code names it
};

struct MissingResourceReport {
    std::string path;
    Location where;
};

struct BuildResult {
    Diagnostics diagnostics;
    Content content;
    // With `check`: keys the code uses without a message, and pictures or sounds the sources name
    // that the manifests do not list.
    std::vector<UsedKey> missingMessages;
    std::vector<MissingResourceReport> missingResources;
    std::vector<std::string> written;  // the files written, full paths
};

// Reads, checks and (when `outputDir` is set and nothing is wrong) writes. The databases are
// written to temporary files in the output folder and renamed over the old ones only when all of
// them are complete, so a failed build leaves the folder as it was. Returns true when the sources
// hold no error (and, with `check`, nothing is missing) and every database was written.
bool build(const BuildOptions& options, BuildResult& result);

// Every "MS_..." string literal in the C++ files (.h, .cpp) and layout sources (.json) under
// `dirs`, with its first place, in key order.
std::vector<UsedKey> scanMessageKeys(const std::vector<std::string>& dirs);

}  // namespace content
