// kestro-content: builds the shipped databases from the story and message sources, or checks
// the sources (and the message keys the game's code uses) without writing anything.
#include "ContentCompiler.h"

#include "engine/base/Config.h"
#include "engine/base/Log.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kArea[] = "kestro-content";

const char kUsage[] =
    "usage: kestro-content [options] --out DIR     build main.db, en.db and i18n.db into DIR\n"
    "       kestro-content [options] --check       check the sources, write nothing\n"
    "options:\n"
    "  --content DIR         the content folder: DIR/stories, DIR/messages, DIR/art/manifest.txt and\n"
    "                        DIR/sound/manifest.txt (each may also be given on its own:)\n"
    "  --stories DIR         story sources (cast.txt, episodes.txt, epNN/chNN.txt)\n"
    "  --messages DIR        message sources (*.txt)\n"
    "  --art-manifest FILE   what the art build makes\n"
    "  --sound-manifest FILE what the sound build makes\n"
    "  --code DIR            with --check: code whose \"MS_...\" literals must have messages (repeatable)\n"
    "  --config FILE         the settings file holding KESTRO_DB_PASSPHRASE (default: the build's)\n";

// Status 2 marks a wrong command line, as against 1 for a run that failed.
int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

// Exits with 0 after help, a passed check or a finished build, with 1 when the settings file
// cannot be read or the build reports failure, and with 2 for a wrong command line. Arguments are
// handled strictly from left to right, so a later option overrides what an earlier one set.
int main(int argc, char** argv) {
    content::BuildOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argument == "--check") {
            options.check = true;
            continue;
        }
        // The options without a value are dealt with above, so whatever is left needs a following
        // argument. An unknown option in last place ends here too.
        if (i + 1 >= argc) {
            return usage();
        }
        // The next argument is taken as the value whatever it looks like: in "--out --check" the
        // folder is named "--check" and no check is asked for.
        const std::string value = argv[++i];
        // Fills all four places at once, so an option for a single one has to come after it to
        // win: "--content c --stories s" reads stories from s and messages from c/messages, while
        // the reverse order reads both from c.
        if (argument == "--content") {
            options.storiesDir = value + "/stories";
            options.messagesDir = value + "/messages";
            options.artManifest = value + "/art/manifest.txt";
            options.soundManifest = value + "/sound/manifest.txt";
        } else if (argument == "--stories") {
            options.storiesDir = value;
        } else if (argument == "--messages") {
            options.messagesDir = value;
        } else if (argument == "--art-manifest") {
            options.artManifest = value;
        } else if (argument == "--sound-manifest") {
            options.soundManifest = value;
        } else if (argument == "--code") {
            options.codeDirs.push_back(value);
        } else if (argument == "--out") {
            options.outputDir = value;
        } else if (argument == "--config") {
            // Loaded right away, while the arguments are still being read, so the settings are in
            // place before build runs.
            if (!engine::Config::loadInstance(value)) {
                engine::logError(kArea, "%s: cannot read the settings file", value.c_str());
                return 1;
            }
        } else {
            return usage();
        }
    }
    // One kind of source is enough, but without --check there must also be an output folder.
    // "--check --messages m" passes; "--messages m" alone gets the usage text.
    if ((options.storiesDir.empty() && options.messagesDir.empty()) ||
        (!options.check && options.outputDir.empty())) {
        return usage();
    }

    content::BuildResult result;
    const bool ok = content::build(options, result);
    // Reported before the result is looked at, so the diagnostics appear for successful runs as
    // well.
    result.diagnostics.report(kArea);
    if (options.check) {
        // Both lists are printed whether or not the check passed; the exit status below rests on
        // `ok` alone.
        for (const content::UsedKey& key : result.missingMessages) {
            engine::logError(kArea, "%s:%d:%d: error: %s has no message", key.where.file.c_str(),
                             key.where.line, key.where.column, key.key.c_str());
        }
        for (const content::MissingResourceReport& resource : result.missingResources) {
            engine::logError(kArea,
                             "%s:%d:%d: error: %s is named here but not made by the art or sound build",
                             resource.where.file.c_str(), resource.where.line, resource.where.column,
                             resource.path.c_str());
        }
        if (ok) {
            engine::logInfo(kArea, "check passed: %zu stories, %zu pages, %zu messages",
                            result.content.stories.size(), result.content.pageCount(),
                            result.content.messages.size());
        }
        return ok ? 0 : 1;
    }
    if (!ok) {
        engine::logError(kArea, "nothing written: %zu error%s", result.diagnostics.errorCount(),
                         result.diagnostics.errorCount() == 1 ? "" : "s");
        return 1;
    }
    engine::logInfo(kArea, "wrote %zu database%s: %zu episodes, %zu stories, %zu pages, %zu messages",
                    result.written.size(), result.written.size() == 1 ? "" : "s",
                    result.content.episodes.size(), result.content.stories.size(), result.content.pageCount(),
                    result.content.messages.size());
    return 0;
}
