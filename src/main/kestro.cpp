// The desktop edition: the game in a resizable window, or headless driven by a script of taps,
// waits and screenshots. Without --server it runs the reference server beside itself on a free
// loopback port, its database in the player's data folder, and stops it on exit.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/GameApplication.h"
#include "app/Loading.h"
#include "engine/base/Config.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventKeyboard.h"
#include "engine/platform/HeadlessShell.h"
#include "engine/platform/WindowShell.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/ui/EditBox.h"
#include "framework/KRButton.h"
#include "framework/KRSceneManager.h"
#include "framework/KRUIManager.h"
#include "platform/DesktopPlatform.h"
#include "story/EpisodeTitle.h"
#include "story/GameMain.h"
#include "story/GameManager.h"
#include "story/QuestionUI.h"
#include "story/SceneMasterData.h"

namespace {

const char* const kArea = "kestro";
// Time in the headless mode advances by this fixed step whatever the clock says, so a script's
// wait of 1 second is 60 frames.
constexpr float kFrame = 1.0f / 60.0f;
// Length of a rewarded video in the window when the settings name none.
constexpr int kWindowVideoMs = 5000;

// An empty string means the option was not given; main and dataFolder then choose the default.
struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::string lang;
    std::string server;
    std::string script;
    std::string shots;
    std::string data;
};

void printHelp() {
    std::printf(
        "usage: kestro [options]\n"
        "  --help              this text\n"
        "  --version           the version\n"
        "  --lang ja|en        the language of the story texts\n"
        "  --server URL        play against the game server at URL (http://host:port); without it\n"
        "                      the reference server runs beside the game on a loopback port\n"
        "  --data DIR          keep progress in DIR (default $XDG_DATA_HOME/kestro or\n"
        "                      ~/.local/share/kestro)\n"
        "  --headless          no window: run --script FILE, writing screenshots to --shots DIR\n"
        "  --script FILE       the script of taps, waits and screenshots (see README)\n"
        "  --shots DIR         where the script's screenshots go (default: the current folder)\n");
}

// False, with a message, on an unknown option or one missing its value.
bool parseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // Advances i past the word it takes, so the loop does not read the value again as an
        // option.
        auto value = [&](std::string* into) {
            if (i + 1 >= argc) {
                engine::logError(kArea, "%s needs a value (see --help)", word.c_str());
                return false;
            }
            *into = argv[++i];
            return true;
        };
        if (word == "--help" || word == "-h") {
            options->help = true;
        } else if (word == "--version") {
            options->version = true;
        } else if (word == "--headless") {
            options->headless = true;
        } else if (word == "--lang") {
            if (!value(&options->lang)) {
                return false;
            }
            if (options->lang != "ja" && options->lang != "en") {
                engine::logError(kArea, "--lang takes ja or en, not \"%s\"", options->lang.c_str());
                return false;
            }
        } else if (word == "--server") {
            if (!value(&options->server)) {
                return false;
            }
            // rfind with position 0 matches only at the very start, so this is a prefix test.
            if (options->server.rfind("http://", 0) != 0 && options->server.rfind("https://", 0) != 0) {
                engine::logError(kArea, "--server takes an address such as http://127.0.0.1:8080");
                return false;
            }
            // All slashes at the end go, not just one, so a path can be appended to the address
            // without doubling them.
            while (!options->server.empty() && options->server.back() == '/') {
                options->server.pop_back();
            }
        } else if (word == "--script") {
            if (!value(&options->script)) {
                return false;
            }
        } else if (word == "--shots") {
            if (!value(&options->shots)) {
                return false;
            }
        } else if (word == "--data") {
            if (!value(&options->data)) {
                return false;
            }
        } else {
            engine::logError(kArea, "unknown option %s (see --help)", word.c_str());
            return false;
        }
    }
    // Checked after the loop, so --script may stand before or after --headless.
    if (!options->script.empty() && !options->headless) {
        engine::logError(kArea, "--script runs in the headless mode only: add --headless");
        return false;
    }
    return true;
}

// The order is --data, then XDG_DATA_HOME, then HOME, then the current folder. The result is never
// empty but may lack a final slash, which main adds.
std::string dataFolder(const Options& options) {
    if (!options.data.empty()) {
        return options.data;
    }
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative value is ignored: "/x" gives "/x/kestro", while "x" falls through to HOME.
    if (xdg != nullptr && *xdg == '/') {
        return std::string(xdg) + "/kestro";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/share/kestro";
}

// The link in /proc names the running program itself, so the server is looked for beside the game
// and not in the current folder. If the link cannot be read, the current folder is used. Both
// results end in a slash.
std::string executableFolder() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("./") : self.parent_path().string() + "/";
}

// The reference server as a child process, stopped when this object goes.
class LocalServer {
public:
    // Starts the server and waits until it has printed its addresses. False means that no child is
    // left running: either none was made or stop has already ended it.
    bool start(const std::string& dataDir) {
        const std::string binary = executableFolder() + "kestro-server";
        const std::string resources = engine::FileUtils::getInstance()->getResourceRoot();
        // Both ports are passed as 0, so the game learns the real addresses from what the server
        // prints.
        std::vector<std::string> words = {binary,
                                          "--port",
                                          "0",
                                          "--db",
                                          dataDir + "server.db",
                                          "--banner-port",
                                          "0",
                                          "--set",
                                          "KESTRO_SERVER_CONTENT_DB=" + resources + "tmp/main.db",
                                          "--set",
                                          "KESTRO_SERVER_BANNER_DIR=" + resources + "banner/"};
        int out[2];
        if (pipe(out) != 0) {
            return false;
        }
        // The array is built before the fork, so the child has no memory to allocate between fork
        // and execv. It points into the strings of words, which must not change from here on.
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            // If the game dies without reaching stop, the kernel sends the server SIGTERM; the
            // setting stays in force across execv.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // The server's standard output becomes the pipe. The two original descriptors are then
            // surplus and are closed before the program is replaced.
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execv(binary.c_str(), argv.data());
            // Reached only when execv failed. _exit ends the child without running the exit
            // handlers or flushing the output buffers it inherited from the game.
            _exit(127);
        }
        // The parent must give up its own write end. While it is open, read cannot report the end
        // of the stream, and a server that died at once would be noticed only at the deadline.
        close(out[1]);
        if (m_pid < 0) {
            close(out[0]);
            return false;
        }
        // "kestro-server: listening on http://ADDRESS:PORT", then "kestro-server: banners on ...".
        std::string text;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Two line ends mean that both address lines are complete. A piece may end in the middle
        // of a line, so the text is gathered first and searched after the loop.
        while (std::count(text.begin(), text.end(), '\n') < 2 &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd ready{out[0], POLLIN, 0};
            // Waits at most 100 ms at a time, so the deadline is looked at even while the server
            // prints nothing.
            if (poll(&ready, 1, 100) <= 0) {
                continue;
            }
            char buffer[256];
            ssize_t got = read(out[0], buffer, sizeof buffer);
            // The end of the stream means the server has gone or closed its output; there is
            // nothing more to wait for.
            if (got <= 0) {
                break;
            }
            text.append(buffer, static_cast<size_t>(got));
        }
        close(out[0]);
        m_game = addressAfter(text, "listening on ");
        m_banner = addressAfter(text, "banners on ");
        // Only the game address is required; a missing banner address is passed on as an empty
        // string.
        if (m_game.empty()) {
            engine::logError(kArea, "the reference server (%s) did not start", binary.c_str());
            stop();
            return false;
        }
        return true;
    }
    void stop() {
        // The test lets stop be called twice, as main does before the destructor runs. It also
        // keeps a failed fork's -1 away from kill, where it would address every process the user
        // may signal.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            // Waits for the server to finish and collects its exit status, so no zombie is left
            // and the database is no longer in use by it.
            waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
    }
    ~LocalServer() { stop(); }

    const std::string& game() const { return m_game; }
    const std::string& banner() const { return m_banner; }

private:
    // Gives the word after the marker, up to a space or a line end. From "banners on X" and a line
    // end it returns "X"; without the marker it returns an empty string, and without an end it
    // takes the rest of the text.
    static std::string addressAfter(const std::string& text, const std::string& marker) {
        size_t at = text.find(marker);
        if (at == std::string::npos) {
            return "";
        }
        at += marker.size();
        size_t end = text.find_first_of("\r\n ", at);
        return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }

    pid_t m_pid = -1;
    std::string m_game;
    std::string m_banner;
};

// One frame, then the calls queued for the main thread, then a short rest. With at least 2 ms per
// frame, 60 frames take at least 120 ms of real time, so scripted time can still run faster than
// the clock.
void stepHeadless(engine::HeadlessShell& shell) {
    shell.stepFrame(kFrame);
    DesktopPlatform::drainMainThreadQueue();
    // Answers from the server arrive in real time; frames do not run ahead of them by much.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// The first visible button on stage with `id`, searched depth first.
kestro::KRButton* findButton(engine::Node* node, int id) {
    // A hidden node ends the search for its whole branch, so a visible button under a hidden
    // parent is not found.
    if (node == nullptr || !node->isVisible()) {
        return nullptr;
    }
    if (auto* button = dynamic_cast<kestro::KRButton*>(node); button && button->getButtonId() == id) {
        return button;
    }
    // Later children are drawn on top: they are searched first.
    const std::vector<engine::Node*>& children = node->getChildren();
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        if (kestro::KRButton* found = findButton(*child, id)) {
            return found;
        }
    }
    return nullptr;
}

// The press and the release are separated by a frame, and the frame after the release lets the
// stage react before the caller looks at it again. Both use touch id 0, so the release belongs to
// the press.
void tapAt(engine::HeadlessShell& shell, const engine::Vec2& point) {
    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    dispatcher->handleTouchesBegan({0}, {point});
    stepHeadless(shell);
    dispatcher->handleTouchesEnded({0}, {point});
    stepHeadless(shell);
}

// The middle of `button` in design points.
engine::Vec2 middleOf(kestro::KRButton* button) {
    // The middle is taken in the button's own coordinates and then converted, so the position and
    // scale of its parents are included.
    const engine::Size size = button->getContentSize();
    return button->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
}

GameMain* storyScreen() {
    // Only direct children of the game layer are looked at; a story screen nested deeper would not
    // be found.
    for (engine::Node* child : kestro::KRUIManager::s_pInstance->getGameLayer()->getChildren()) {
        if (auto* screen = dynamic_cast<GameMain*>(child)) {
            return screen;
        }
    }
    return nullptr;
}

// The topmost open dialog, or null.
engine::Node* topDialog() {
    engine::Node* top = nullptr;
    for (engine::Node* child : kestro::KRUIManager::s_pInstance->getDialogLayer()->getChildren()) {
        // With equal z-orders the later child wins, because of >=: for orders 0, 5 and 5 the third
        // is returned.
        if (child->getTag() == kestro::KRUIManager::kDialogTag &&
            (top == nullptr || child->getLocalZOrder() >= top->getLocalZOrder())) {
            top = child;
        }
    }
    return top;
}

// "read": reads on through the story as a player taps: the chapter's title card once it takes
// taps, the text and the pages, each question with the next of `answers`. Stops at a question
// when the answers are used up, at any other dialog that stays open (the busy overlay aside), or
// when the story screen has gone (or never came within 10 seconds). An empty string when it
// stopped so, else what went wrong.
std::string readOn(engine::HeadlessShell& shell, const std::vector<int>& answers) {
    // A point of the story screen's tap area clear of the overlay's buttons.
    const engine::Vec2 screenPoint(320, 700);
    // Counts up over the whole read, across chapters, so each answer is used for one question.
    size_t nextAnswer = 0;
    // 0 is also the id used below when there is no page, so a question whose page data is missing
    // is waited for and not answered.
    int answeredPage = 0;
    int framesWithoutScreen = 0;
    bool seen = false;
    const engine::Node* lastDialog = nullptr;
    int framesWithDialog = 0;
    // 36000 rounds, which is 600 seconds of frame time. The frames stepped inside tapAt come on
    // top of that.
    for (int frames = 0; frames < 60 * 600; ++frames) {
        stepHeadless(shell);
        GameMain* screen = storyScreen();
        // An open dialog is dealt with before the screen, so the story underneath is never tapped
        // while one is up.
        if (engine::Node* dialog = topDialog()) {
            auto* title = dynamic_cast<EpisodeTitle*>(dialog);
            if (title == nullptr) {
                // The busy overlay is the server's turn; a dialog that closes within half a
                // second (the one just answered) does not stop the reading.
                framesWithDialog = dialog == lastDialog ? framesWithDialog + 1 : 0;
                // Kept only to compare addresses with the next round's dialog; it is never read
                // through, since the dialog may be gone by then. The first sight counts 0, so a
                // count above 30 needs 32 rounds with the same dialog.
                lastDialog = dialog;
                if (dynamic_cast<Loading*>(dialog) == nullptr && framesWithDialog > 30) {
                    return "";
                }
                continue;
            }
            // A title card that is locked or closing gets no tap; the loop just steps on until it
            // is ready or gone.
            if (!title->isLocked() && !title->isClosing()) {
                kestro::KRButton* area = findButton(title, -1);
                if (area != nullptr) {
                    tapAt(shell, middleOf(area));
                }
            }
            continue;
        }
        if (screen == nullptr) {
            // Between two scenes (the next chapter is a new story scene) the reading goes on;
            // half a second without a story screen or a switch under way, once one was seen,
            // means the story was left (the menus).
            ++framesWithoutScreen;
            if (kestro::KRSceneManager::s_pInstance->isSceneSwitching()) {
                continue;
            }
            if (seen && framesWithoutScreen > 30) {
                return "";
            }
            // 600 frames are the 10 seconds allowed for the first story screen. Once one has been
            // seen, the shorter limit above has already ended the read.
            if (framesWithoutScreen > 600) {
                return "no story came on screen";
            }
            continue;
        }
        seen = true;
        framesWithoutScreen = 0;
        if (screen->isLocked() || screen->getEndStep() != GameMain::EndStep::None) {
            continue;  // the server's turn, or the end-of-story sequence under way
        }
        GameManager* game = GameManager::getInstance();
        const int state = screen->getState();
        if (state == GameMain::kStateQuestion) {
            const SceneMasterData* page = game->getCurrentSceneMasterData();
            const int pageId = page != nullptr ? page->getPageId() : 0;
            // The question stays on screen for some frames after its answer. Until the page id
            // changes it is skipped, or the next answer would be spent on the same question.
            if (pageId == answeredPage) {
                continue;
            }
            if (nextAnswer >= answers.size()) {
                // Running out of answers counts as success and leaves the question open, so the
                // script can take a screenshot of it or tap an answer itself.
                return "";
            }
            // Without a separate question panel, the answer buttons are looked for in the whole
            // story screen.
            engine::Node* panel = screen->getQuestionUI() != nullptr
                                      ? static_cast<engine::Node*>(screen->getQuestionUI())
                                      : static_cast<engine::Node*>(screen);
            // Answers are numbered from 1 and their buttons carry the negative ids: answer 2 is
            // the button with id -2.
            kestro::KRButton* answer = findButton(panel, -answers[nextAnswer]);
            if (answer == nullptr) {
                return "the question has no answer " + std::to_string(answers[nextAnswer]);
            }
            ++nextAnswer;
            answeredPage = pageId;
            tapAt(shell, middleOf(answer));
            continue;
        }
        // Taps go out only while the screen is idle and the page is shown; in any other state the
        // loop merely lets frames pass.
        if (state == GameMain::kStateIdle && game->getLoadState() == GameManager::kLoadStateShown) {
            tapAt(shell, screenPoint);
        }
    }
    return "the story did not stop within 600 seconds";
}

// Runs the script; returns the process's exit status.
int runScript(engine::HeadlessShell& shell, const std::string& path, const std::string& shots) {
    // Commands run in order and the first failure ends the script with status 2, the same as for a
    // wrong command line. Failures in starting the game give 1.
    std::ifstream in(path);
    if (!in) {
        engine::logError(kArea, "the script %s cannot be read", path.c_str());
        return 2;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // A # begins a comment anywhere in the line, so the text for type cannot contain one.
        if (size_t hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream words(line);
        std::string command;
        // Blank lines and lines with only a comment are skipped but still counted, so the number
        // in an error message matches the file.
        if (!(words >> command)) {
            continue;
        }
        auto fail = [&](const char* why) {
            engine::logError(kArea, "%s:%d: %s", path.c_str(), number, why);
            return 2;
        };
        if (command == "wait") {
            float seconds = 0;
            if (!(words >> seconds) || seconds < 0 || seconds > 3600) {
                return fail("wait takes seconds (0 to 3600)");
            }
            // Adding 0.5 rounds to the nearest frame: 0.5 seconds give 30 frames, 0.01 gives 1 and
            // 0.005 gives none.
            for (int frames = static_cast<int>(seconds / kFrame + 0.5f); frames > 0; --frames) {
                stepHeadless(shell);
            }
        } else if (command == "tap") {
            std::string first;
            words >> first;
            engine::Vec2 point;
            if (first.rfind("button=", 0) == 0) {
                int id = 0;
                try {
                    // The prefix has 7 characters and the rest is the id. Negative ids are
                    // accepted, so button=-1 reaches the buttons numbered below zero.
                    id = std::stoi(first.substr(7));
                } catch (...) {
                    return fail("tap button=ID takes a whole number");
                }
                // The search starts at the scene manager and so covers all layers; among buttons
                // sharing an id, the one in the later child is taken.
                kestro::KRButton* button = findButton(kestro::KRSceneManager::s_pInstance, id);
                if (button == nullptr) {
                    return fail("no button with that id is on screen");
                }
                const engine::Size size = button->getContentSize();
                point = button->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
            } else {
                float x = 0;
                float y = 0;
                std::istringstream coordinates(first);
                // The first word was already read to look for button=, so X is parsed from it and
                // Y from the rest of the line.
                if (!(coordinates >> x) || !(words >> y)) {
                    return fail("tap takes X Y (design points, y up) or button=ID");
                }
                point = engine::Vec2(x, y);
            }
            engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
            dispatcher->handleTouchesBegan({0}, {point});
            stepHeadless(shell);
            dispatcher->handleTouchesEnded({0}, {point});
            stepHeadless(shell);
        } else if (command == "type") {
            // The rest of the line, as one text event of the keyboard, into the text field a
            // tap has focused.
            std::string text;
            std::getline(words, text);
            // Only the spaces before the text are dropped; those inside and at the end are typed.
            // For a line of nothing but spaces the search gives npos, which erases everything and
            // leads to the error below.
            text.erase(0, text.find_first_not_of(' '));
            if (text.empty()) {
                return fail("type takes the text to type");
            }
            if (!engine::EditBox::insertText(text)) {
                return fail("no text field takes typing: tap one first");
            }
            stepHeadless(shell);
        } else if (command == "key") {
            std::string name;
            words >> name;
            // Backspace edits the focused text field directly and sends no key event, so it is
            // handled ahead of the table.
            if (name == "backspace") {
                if (!engine::EditBox::deleteBackward()) {
                    return fail("no text field takes typing: tap one first");
                }
                stepHeadless(shell);
                continue;
            }
            using Key = engine::EventKeyboard::KeyCode;
            static const std::pair<const char*, Key> kKeys[] = {{"space", Key::Space},
                                                                {"enter", Key::Enter},
                                                                {"escape", Key::Escape},
                                                                {"ctrl", Key::Ctrl},
                                                                {"a", Key::A},
                                                                {"pageup", Key::PageUp},
                                                                {"pagedown", Key::PageDown},
                                                                {"wheelup", Key::WheelUp},
                                                                {"wheeldown", Key::WheelDown}};
            // Stays Unknown for a missing name or one that is not in the table, which is the error
            // case below.
            Key code = Key::Unknown;
            for (const auto& [keyName, keyCode] : kKeys) {
                if (name == keyName) {
                    code = keyCode;
                }
            }
            if (code == Key::Unknown) {
                return fail(
                    "key takes space, enter, escape, ctrl, a, pageup, pagedown, wheelup, wheeldown "
                    "or backspace");
            }
            engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
            // Press and release fall in different frames, as in a tap, so code that looks at a key
            // once per frame sees it held.
            dispatcher->handleKeyPressed(code);
            stepHeadless(shell);
            dispatcher->handleKeyReleased(code);
            stepHeadless(shell);
        } else if (command == "shot") {
            std::string name;
            // Refusing slashes and double dots keeps the picture inside the screenshot folder.
            if (!(words >> name) || name.find('/') != std::string::npos ||
                name.find("..") != std::string::npos) {
                return fail("shot takes a file name (no folders)");
            }
            // "menu" becomes "menu.png" and "menu.png" stays as it is. The length is tested first
            // because size() - 4 would wrap around for a shorter name.
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0) {
                name += ".png";
            }
            // The two parts are simply joined; main has made sure that shots ends in a slash.
            if (!shell.saveScreenshot(shots + name)) {
                return fail("the screenshot cannot be written");
            }
            engine::logInfo(kArea, "screenshot %s%s", shots.c_str(), name.c_str());
        } else if (command == "read") {
            std::string list;
            // Takes a single word, so the list must not contain spaces. With no list there are no
            // answers, and the reading stops at the first question.
            words >> list;
            std::vector<int> answers;
            std::istringstream numbers(list);
            for (std::string answer; std::getline(numbers, answer, ',');) {
                if (answer.size() != 1 || answer[0] < '1' || answer[0] > '3') {
                    return fail("read takes the answers as numbers 1 to 3 with commas between (2,1,3)");
                }
                // Each entry is known to be one digit from 1 to 3 here, so subtracting '0' gives
                // its number: "2,1,3" becomes 2, 1 and 3.
                answers.push_back(answer[0] - '0');
            }
            const std::string why = readOn(shell, answers);
            if (!why.empty()) {
                return fail(why.c_str());
            }
        } else {
            return fail("unknown command (wait, tap, type, key, shot, read)");
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, &options)) {
        return 2;
    }
    if (options.help) {
        printHelp();
        return 0;
    }
    if (options.version) {
        std::printf("kestro %s\n", KESTRO_VERSION_TEXT);
        return 0;
    }
    std::string data = dataFolder(options);
    // dataFolder never returns an empty string, so back() is valid. The slash is needed because
    // file names such as server.db are appended directly.
    if (data.back() != '/') {
        data += '/';
    }
    std::error_code error;
    // A folder that already exists is no error; only one that cannot be made stops the start.
    std::filesystem::create_directories(data, error);
    if (error) {
        engine::logError(kArea, "the data folder %s cannot be made: %s", data.c_str(),
                         error.message().c_str());
        return 1;
    }
    // The writable path is set before the store reloads, and both come before the application is
    // launched.
    engine::FileUtils::getInstance()->setWritablePath(data);
    engine::KeyValueStore::getInstance()->reload();

    // The GL context comes first: the resource manager compiles its shaders at launch.
    engine::HeadlessShell headless;
    // Both shells are constructed, but only the one for the chosen mode is initialised and used.
    engine::WindowShell window;
    if (options.headless) {
        if (!headless.init(640, 1136)) {
            return 1;
        }
    } else if (!window.init("kestro")) {
        engine::logError(kArea,
                         "no window can be opened; the headless mode runs without one: "
                         "kestro --headless --script FILE --shots DIR");
        return 1;
    }
    if (!DesktopPlatform::start()) {
        engine::logError(kArea, "the platform classes (%s) cannot be started",
                         DesktopPlatform::getJarPath().c_str());
        return 1;
    }
    DesktopPlatform::setWritablePath(data);

    // Declared before the application and therefore destroyed after it, so on an early return the
    // server outlives the game that talks to it.
    LocalServer local;
    GameApplication application;
    if (options.server.empty()) {
        if (!local.start(data)) {
            return 1;
        }
        // The hosts are handed over before the launch below, so they are known when the
        // application starts up.
        application.setServerHosts(local.game(), local.banner());
    } else {
        // Only the game address is known for a server named by the player, so the banner host is
        // left empty.
        application.setServerHosts(options.server, "");
    }
    if (!application.applicationDidFinishLaunching()) {
        return 1;
    }
    if (!options.lang.empty()) {
        // Set after the launch has succeeded. parseOptions lets only ja and en through, so
        // anything but ja means en here.
        GameManager::getInstance()->setTransLang(options.lang == "ja" ? 1 : 2);
    }

    int status = 0;
    if (options.headless) {
        std::string shots = options.shots.empty() ? std::string("./") : options.shots;
        if (shots.back() != '/') {
            shots += '/';
        }
        std::filesystem::create_directories(shots, error);
        // Without a script the headless mode ends here with status 0, having only gone through the
        // launch.
        status = options.script.empty() ? 0 : runScript(headless, options.script, shots);
    } else {
        // A rewarded video plays for a few seconds under the overlay, as a real one would.
        std::string videoMs = engine::Config::getInstance().get("KESTRO_SANDBOX_VIDEO_MS", "");
        // The default is written back as a setting, so the platform side and the overlay time
        // below work from the same number. A value already set is left alone.
        if (videoMs.empty()) {
            videoMs = std::to_string(kWindowVideoMs);
            DesktopPlatform::setSetting("KESTRO_SANDBOX_VIDEO_MS", videoMs);
        }
        // The setting is in milliseconds and the overlay takes seconds: 5000 gives 5.0. Text that
        // does not start with a number counts as 0.
        application.setVideoOverlaySeconds(static_cast<float>(std::atoi(videoMs.c_str())) / 1000.0f);
        // Does for the window what stepHeadless does for a script: calls queued for the main
        // thread are run from the loop.
        window.setLoopCallback([] { DesktopPlatform::drainMainThreadQueue(); });
        // The callbacks hold a reference to the application, which stays valid because run returns
        // before application leaves its scope.
        window.setVisibilityCallbacks([&application] { application.applicationDidEnterBackground(); },
                                      [&application] { application.applicationWillEnterForeground(); });
        window.run();
    }
    // Stops the server before main returns; the destructor then finds no child and does nothing.
    local.stop();
    return status;
}
