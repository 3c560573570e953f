// Two figures, headless, with the shipped content, each the median of several runs in fresh
// processes:
//
// - from process start to the title screen ready for a tap: the GL context, the JVM with the
//   platform classes, the managers, the databases, the title scene (layouts and pictures, master
//   and user data) and the first frame. Nothing listens at the server address: the
//   authentication runs in the background and does not hold the title up.
// - from process start to the main menu ready for a tap, with the reference server answering on
//   loopback: the same start, then the authentication and the login, the tap on the title, the
//   main menu scene (its preloaded layouts and pictures) and its first frame. The time the
//   announcement stays open over the title (until a touch closes it) is the player's and is
//   left out.
//
// Each screen's layout is built once more afterwards, with and without its pictures cached, to
// tell the layout's own cost from the pictures'.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/GameApplication.h"
#include "app/TitleUI.h"
#include "data/TutorialManager.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/HeadlessShell.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "framework/KRResourceManager.h"
#include "framework/KRUIManager.h"
#include "menu/AnnounceUI.h"
#include "menu/MainMenuUI.h"
#include "platform/DesktopPlatform.h"
#include "tests/support/ServerProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point& mark) {
    const Clock::time_point now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - mark).count();
    mark = now;
    return seconds;
}

struct Times {
    double context, jvm, managers, databases, title, frame, total, layout, pictures;
    // To the main menu (runs against the server only).
    double login, menu, menuFrame, menuTotal, menuLayout, menuPictures;
};

template <class T>
T* onStage() {
    for (engine::Node* child : kestro::KRUIManager::s_pInstance->getGameLayer()->getChildren()) {
        if (auto* typed = dynamic_cast<T*>(child)) {
            return typed;
        }
    }
    return nullptr;
}

// Frames (with the platform's answers delivered between them) until `done`; false after 20 s.
template <class Done>
bool stepUntil(engine::HeadlessShell& shell, Done done) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        shell.stepFrame(1.0f / 60.0f);
        DesktopPlatform::drainMainThreadQueue();
    }
    return true;
}

// Builds `layout` with its pictures dropped, then again with them cached: (layout, pictures).
std::pair<double, double> layoutAndPictures(engine::HeadlessShell& shell, const char* layout) {
    Clock::time_point mark = Clock::now();
    kestro::KRResourceManager* resources = kestro::KRResourceManager::s_pInstance;
    kestro::KRUIManager::s_pInstance->getGameLayer()->removeAllChildren();
    shell.stepFrame(1.0f / 60.0f);
    engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
    engine::TextureCache::getInstance()->removeAllTextures();
    since(mark);
    engine::Node* cold = resources->createNodeFromResource(layout, "ccbi_files/");
    const double withPictures = since(mark);
    engine::Node* warm = resources->createNodeFromResource(layout, "ccbi_files/");
    const double alone = since(mark);
    if (cold == nullptr || warm == nullptr) {
        return {-1, -1};
    }
    return {alone, std::max(0.0, withPictures - alone)};
}

// One start in this process, against the game server at `server` (nothing listens there when
// empty); the times go to `out` as raw bytes.
int startOnce(const std::string& folder, const std::string& server, int out) {
    const Clock::time_point start = Clock::now();
    Clock::time_point mark = start;
    Times times{};
    engine::FileUtils::getInstance()->setWritablePath(folder);
    engine::KeyValueStore::getInstance()->reload();
    engine::HeadlessShell shell;
    if (!shell.init(640, 1136)) {
        return 1;
    }
    times.context = since(mark);
    if (!DesktopPlatform::start()) {
        return 1;
    }
    DesktopPlatform::setWritablePath(folder);
    times.jvm = since(mark);
    GameApplication application;
    application.setServerHosts(server.empty() ? "http://127.0.0.1:1" : server, "http://127.0.0.1:1");
    if (!application.applicationDidFinishLaunching()) {
        return 1;
    }
    since(mark);
    times.managers = application.getLaunchTimes().managers;
    times.databases = application.getLaunchTimes().databases;
    times.title = application.getLaunchTimes().title;
    shell.stepFrame(1.0f / 60.0f);
    times.frame = since(mark);
    times.total = std::chrono::duration<double>(mark - start).count();

    if (!server.empty()) {
        if (!stepUntil(shell, [] {
                TitleUI* title = onStage<TitleUI>();
                return title != nullptr && title->getLoginState() == TitleUI::kLoggedIn;
            })) {
            engine::logError("bench-startup", "the title did not log in");
            return 1;
        }
        times.login = since(mark);
        // The announcement the title opens over itself closes on a touch beside it (once its
        // opening has played); the player's reading time is not counted.
        engine::EventDispatcher* touches = engine::Director::getInstance()->getEventDispatcher();
        int frames = 0;
        if (!stepUntil(shell, [touches, &frames] {
                if (++frames % 15 == 0) {
                    touches->handleTouchesBegan({0}, {engine::Vec2(320, 150)});
                    touches->handleTouchesEnded({0}, {engine::Vec2(320, 150)});
                }
                for (engine::Node* child :
                     kestro::KRUIManager::s_pInstance->getDialogLayer()->getChildren()) {
                    if (dynamic_cast<AnnounceUI*>(child) != nullptr) {
                        return false;
                    }
                }
                return true;
            })) {
            engine::logError("bench-startup", "the announcement did not close");
            return 1;
        }
        const double reading = since(mark);
        // A player who has registered a name goes to the main menu (a new one to the name entry).
        TutorialManager::getInstance()->setTutorial(1, true);
        touches->handleTouchesBegan({0}, {engine::Vec2(320, 300)});
        touches->handleTouchesEnded({0}, {engine::Vec2(320, 300)});
        if (!stepUntil(shell, [] { return onStage<MainMenuUI>() != nullptr; })) {
            engine::logError("bench-startup", "the main menu did not open");
            return 1;
        }
        times.menu = since(mark);
        shell.stepFrame(1.0f / 60.0f);
        times.menuFrame = since(mark);
        times.menuTotal = std::chrono::duration<double>(mark - start).count() - reading;
        std::tie(times.menuLayout, times.menuPictures) = layoutAndPictures(shell, "mainmenu.ccbi");
    }
    std::tie(times.layout, times.pictures) = layoutAndPictures(shell, "title.ccbi");
    if (times.layout < 0 || times.menuLayout < 0) {
        return 1;
    }
    return write(out, &times, sizeof times) == static_cast<ssize_t>(sizeof times) ? 0 : 1;
}

bool measure(const std::string& server, Times* times) {
    char folder[] = "/tmp/kestro-bench-startup-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return false;
    }
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        _exit(startOnce(std::string(folder) + "/", server, pipeEnds[1]));
    }
    close(pipeEnds[1]);
    const bool complete = read(pipeEnds[0], times, sizeof *times) == static_cast<ssize_t>(sizeof *times);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    std::filesystem::remove_all(folder);
    return complete && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    constexpr int kRuns = 7;
    // Without a login bonus: its popup would wait for a tap of its own.
    kestro_test::ServerProcess server(
        false,
        {"--set", std::string("KESTRO_SERVER_CONTENT_DB=") + KESTRO_BINARY_DIR + "/resources/tmp/main.db",
         "--set", "KESTRO_SERVER_LOGIN_BONUS=0"});
    if (!server.running()) {
        engine::logError("bench-startup", "the reference server did not start");
        return 1;
    }
    std::vector<Times> titleRuns;
    std::vector<Times> menuRuns;
    for (int i = 0; i < kRuns; ++i) {
        Times times{};
        if (!measure("", &times)) {
            engine::logError("bench-startup", "a start failed");
            return 1;
        }
        titleRuns.push_back(times);
        if (!measure(server.url(""), &times)) {
            engine::logError("bench-startup", "a start to the main menu failed");
            return 1;
        }
        menuRuns.push_back(times);
    }
    auto of = [](const std::vector<Times>& runs, double Times::*field) {
        std::vector<double> values;
        for (const Times& times : runs) {
            values.push_back(times.*field);
        }
        return median(values) * 1000.0;
    };
    auto title = [&](double Times::*field) { return of(titleRuns, field); };
    auto menu = [&](double Times::*field) { return of(menuRuns, field); };
    std::printf("median of %d starts in fresh processes, milliseconds:\n", kRuns);
    std::printf("to the title (no server):\n");
    std::printf("  GL context          %8.1f\n", title(&Times::context));
    std::printf("  JVM and plug-ins    %8.1f\n", title(&Times::jvm));
    std::printf("  managers            %8.1f\n", title(&Times::managers));
    std::printf("  databases           %8.1f\n", title(&Times::databases));
    std::printf("  title scene         %8.1f  (title layout alone %.1f, its pictures %.1f)\n",
                title(&Times::title), title(&Times::layout), title(&Times::pictures));
    std::printf("  first frame         %8.1f\n", title(&Times::frame));
    std::printf("  to the title        %8.1f\n", title(&Times::total));
    std::printf("to the main menu (reference server on loopback):\n");
    std::printf("  GL context          %8.1f\n", menu(&Times::context));
    std::printf("  JVM and plug-ins    %8.1f\n", menu(&Times::jvm));
    std::printf("  managers            %8.1f\n", menu(&Times::managers));
    std::printf("  databases           %8.1f\n", menu(&Times::databases));
    std::printf("  title scene         %8.1f\n", menu(&Times::title));
    std::printf("  title's first frame %8.1f\n", menu(&Times::frame));
    std::printf("  auth and login      %8.1f\n", menu(&Times::login));
    std::printf(
        "  tap to the menu     %8.1f  (menu layout alone %.1f, its pictures %.1f; the scene preloads"
        " the menus' layouts)\n",
        menu(&Times::menu), menu(&Times::menuLayout), menu(&Times::menuPictures));
    std::printf("  menu's first frame  %8.1f\n", menu(&Times::menuFrame));
    std::printf("  to the main menu    %8.1f\n", menu(&Times::menuTotal));
    std::printf("startup: ratio %.3f (baseline the 1 second aim, process start to the title ready)\n",
                title(&Times::total) / 1000.0);
    return 0;
}
