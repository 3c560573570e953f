// kestro-read: reads one chapter of the shipped content headless, with taps, and writes a picture
// of every page. See --help.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "ReaderSession.h"
#include "ReferenceServer.h"
#include "StoryReader.h"

namespace {

// Turns a command line into one reading of a chapter and reports the outcome on stdout and through
// the exit status. The options are parsed into a ReadOptions plus a few strings. Then come, in
// this order, the data folder, the game server (its own unless one was named), the session with
// its login, the report of earlier chapters and the reading itself, each step needing the ones
// before it. A step that fails prints its reason to stderr and ends the run with 1, while a bad
// command line ends it with 2 before anything is created.
const char* const kUsage =
    "usage: kestro-read --episode E (--chapter C | --resume) [options]\n"
    "\n"
    "Reads chapter C of episode E of the shipped content the way a player would: the game runs\n"
    "headless, opens the chapter, and every page is advanced with taps through the touch\n"
    "dispatcher until the end-of-story sequence has run. Each page's number and text are printed.\n"
    "\n"
    "  --episode E        the episode (1 is the prologue)\n"
    "  --chapter C        the chapter (1 to 12); chapters before it are reported to the server\n"
    "                     as read first, so that the server counts this one as opened\n"
    "  --variant NAME     the chapter variant of that name (the endings of chapter 12: happy,\n"
    "                     good, twins, non_twins); default: the one the saved point leads to\n"
    "  --resume           go on from the episode's save (with --data: where an earlier run\n"
    "                     stopped) instead of the chapter's first page\n"
    "  --answers 1,2,...  the answer to take at each question in turn (1 to 3); later\n"
    "                     questions take answer 1\n"
    "  --shots DIR        write one PNG per page into DIR (page-0001.png, ...), made if missing\n"
    "  --lang ja|en       the text language (default ja)\n"
    "  --last-name TEXT   the player's family name (default: the name setting's suggestion)\n"
    "  --first-name TEXT  the player's given name (default: the name setting's suggestion)\n"
    "  --server URL       the game server to talk to (\"http://127.0.0.1:18080\"); default: start\n"
    "                     the reference server kestro-server from beside this program on a free\n"
    "                     loopback port\n"
    "  --data DIR         keep the device's data (and the started server's database) in DIR\n"
    "                     between runs; default: a fresh temporary folder\n"
    "  --resources DIR    the package's resource folder (default: the build's)\n"
    "  --seconds N        give up after N seconds of wall time (default 300)\n"
    "  --help             show this text\n"
    "\n"
    "Exit status: 0 when the story ended, 1 when it did not, 2 for a wrong command line.\n";

// Returns the exit status as well as printing, so that a caller in main can end with "return
// usageError(...)".
int usageError(const std::string& message) {
    std::fprintf(stderr, "kestro-read: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// Accepts a decimal number only when the whole text is used up and the value lies in low to high,
// both included. `value` is written on success alone, so a refused text leaves the default in
// place.
bool readNumber(const char* text, int low, int high, int* value) {
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    // `end == text` catches text without digits, such as "" or "abc"; `*end` catches a tail, as in
    // "12x". A number too big for long comes back from strtol as its limit, which the range check
    // refuses for the ranges used here.
    if (end == text || *end != '\0' || number < low || number > high) {
        return false;
    }
    *value = static_cast<int>(number);
    return true;
}

// A temporary folder removed with the object, or the folder the user named.
class DataFolder {
public:
    // Must succeed before path() is used. The path it leaves ends in '/', since main appends names
    // such as "server.db" directly to it.
    bool make(const std::string& named) {
        if (!named.empty()) {
            m_path = named.back() == '/' ? named : named + "/";
            std::error_code error;
            std::filesystem::create_directories(m_path, error);
            // The error code decides, not the return value of create_directories, which is also
            // false when the folder exists already, as it does on a second run with the same
            // --data.
            return !error;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "kestro-read-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the string's own writable buffer;
        // afterwards `pattern` holds the real name.
        if (::mkdtemp(pattern.data()) == nullptr) {
            return false;
        }
        m_path = pattern + "/";
        // Set only once the folder has been made here, so the destructor never removes a folder
        // the user named.
        m_temporary = true;
        return true;
    }
    ~DataFolder() {
        if (m_temporary) {
            // The error code overload keeps a failed removal from throwing out of the destructor.
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    bool m_temporary = false;
};

// Text without a line break comes back whole: find then gives npos, which substr takes as "up to
// the end".
std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

}  // namespace

int main(int argc, char** argv) {
    storyread::ReadOptions options;
    std::string server;
    std::string data;
    std::string resources;
    std::string lastName;
    std::string firstName;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (name == "--resume") {
            options.resume = true;
            continue;
        }
        // From here on every option takes a value, so options without one must be handled above.
        // The next argument is taken as it is: "--variant --resume" reads "--resume" as the
        // variant's name.
        if (i + 1 >= argc) {
            return usageError(name + " needs a value");
        }
        const char* value = argv[++i];
        bool good = true;
        if (name == "--episode") {
            // 0 passes here but counts as "not given" in the check after the loop, so "--episode
            // 0" is still refused.
            good = readNumber(value, 0, 999999, &options.episode);
        } else if (name == "--chapter") {
            good = readNumber(value, 1, 99, &options.chapter);
        } else if (name == "--variant") {
            options.variant = value;
        } else if (name == "--answers") {
            good = storyread::parseAnswers(value, &options.answers);
        } else if (name == "--shots") {
            options.shots = value;
        } else if (name == "--lang") {
            good = std::strcmp(value, "ja") == 0 || std::strcmp(value, "en") == 0;
            options.language = std::strcmp(value, "en") == 0 ? 2 : 1;
        } else if (name == "--last-name") {
            lastName = value;
        } else if (name == "--first-name") {
            firstName = value;
        } else if (name == "--server") {
            server = value;
        } else if (name == "--data") {
            data = value;
        } else if (name == "--resources") {
            resources = value;
        } else if (name == "--seconds") {
            good = readNumber(value, 1, 86400, &options.seconds);
        } else {
            return usageError("unknown option " + name);
        }
        // One check serves all the options: a branch that can refuse its value only clears `good`.
        if (!good) {
            return usageError("bad value for " + name + ": " + value);
        }
    }
    if (options.episode == 0 || (options.chapter == 0 && !options.resume)) {
        return usageError("--episode and --chapter (or --resume) are needed");
    }
    if (!options.shots.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.shots, error);
        if (error) {
            std::fprintf(stderr, "kestro-read: cannot make %s\n", options.shots.c_str());
            return 1;
        }
    }
    // Declared before the server and the session, so it is destroyed after them: a temporary
    // folder goes only when both objects that use it are gone.
    DataFolder folder;
    if (!folder.make(data)) {
        std::fprintf(stderr, "kestro-read: cannot make a data folder\n");
        return 1;
    }

    std::string error;
    storyread::ReferenceServer reference;
    // With --server the reference object stays unstarted; otherwise its URL takes the place of the
    // empty one, and the session below need not know the difference.
    if (server.empty()) {
        if (!reference.start(folder.path() + "server.db", &error)) {
            std::fprintf(stderr, "kestro-read: %s\n", error.c_str());
            return 1;
        }
        server = reference.url();
    }
    storyread::ReaderSession session;
    storyread::ReaderSession::Settings settings{resources, folder.path() + "device/", server};
    std::filesystem::create_directories(settings.writable);
    // The login is tried only after a successful start, and whichever of the two fails leaves its
    // reason in `error`.
    if (!session.start(settings, &error) || !session.logIn(lastName, firstName, &error)) {
        std::fprintf(stderr, "kestro-read: %s\n", error.c_str());
        return 1;
    }
    storyread::StoryReader reader(session);
    // Skipped for --resume, where the save gives the position and `chapter` may still be 0.
    if (!options.resume && !reader.reportEarlierChapters(options.episode, options.chapter, &error)) {
        std::fprintf(stderr, "kestro-read: %s\n", error.c_str());
        return 1;
    }
    const storyread::ReadResult result = reader.read(options, [](const storyread::PageShown& page) {
        std::printf("page %d: %s\n", page.pageId, firstLine(page.text).c_str());
        // Flushed per page so that progress shows at once even when stdout is a pipe or a file,
        // which is normally buffered in blocks.
        std::fflush(stdout);
        // Returning false would stop the reading, so here it goes on until the story ends or an
        // error or the time limit stops it.
        return true;
    });
    if (!result.error.empty()) {
        std::fprintf(stderr, "kestro-read: %s\n", result.error.c_str());
    }
    // Stands for End::None, the one case that leaves it unchanged.
    const char* how = "did not end";
    switch (result.end) {
        case storyread::ReadResult::End::StoryEnd:
            how = "ended; the next chapter is offered";
            break;
        case storyread::ReadResult::End::Callback:
            how = "ended";
            break;
        case storyread::ReadResult::End::MainMenu:
            how = "ended; the game went to the main menu";
            break;
        case storyread::ReadResult::End::None:
            break;
    }
    std::printf("kestro-read: episode %d, chapter %d: %zu pages read, %zu answers taken; the story %s\n",
                options.episode, options.chapter, result.pages.size(), result.answers.size(), how);
    // The way the story ended decides the status, not `error`: any end other than None gives 0.
    return result.end == storyread::ReadResult::End::None ? 1 : 0;
}
