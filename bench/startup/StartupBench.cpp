// From process start to the title screen ready for a tap, headless, with the shipped content:
// the GL context, the JVM with the platform classes, the managers, the databases, the title
// scene (layouts and pictures, master and user data) and the first frame. The title's layout is
// built once more afterwards, with and without its pictures cached, to tell the layout's own
// cost from the pictures'. Nothing listens at the server address: the authentication runs in
// the background and does not hold the title up. Several runs in fresh processes; the median.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "engine/base/Log.h"
#include "engine/platform/HeadlessShell.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "framework/KRResourceManager.h"
#include "framework/KRUIManager.h"
#include "platform/DesktopPlatform.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Times {
    double context, jvm, managers, databases, title, frame, total, layout, pictures;
};

double since(Clock::time_point& mark) {
    const Clock::time_point now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - mark).count();
    mark = now;
    return seconds;
}

// One start in this process; the times go to `out` as raw bytes.
int startOnce(const std::string& folder, int out) {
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
    application.setServerHosts("http://127.0.0.1:1", "http://127.0.0.1:1");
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

    // The title's layout again: first with its pictures dropped, then with them cached.
    kestro::KRResourceManager* resources = kestro::KRResourceManager::s_pInstance;
    kestro::KRUIManager::s_pInstance->getGameLayer()->removeAllChildren();
    shell.stepFrame(1.0f / 60.0f);
    engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
    engine::TextureCache::getInstance()->removeAllTextures();
    since(mark);
    engine::Node* cold = resources->createNodeFromResource("title.ccbi", "ccbi_files/");
    const double withPictures = since(mark);
    engine::Node* warm = resources->createNodeFromResource("title.ccbi", "ccbi_files/");
    times.layout = since(mark);
    times.pictures = std::max(0.0, withPictures - times.layout);
    if (cold == nullptr || warm == nullptr) {
        return 1;
    }
    return write(out, &times, sizeof times) == static_cast<ssize_t>(sizeof times) ? 0 : 1;
}

bool measure(Times* times) {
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
        _exit(startOnce(std::string(folder) + "/", pipeEnds[1]));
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
    std::vector<Times> runs;
    for (int i = 0; i < kRuns; ++i) {
        Times times{};
        if (!measure(&times)) {
            engine::logError("bench-startup", "a start failed");
            return 1;
        }
        runs.push_back(times);
    }
    auto of = [&runs](double Times::*field) {
        std::vector<double> values;
        for (const Times& times : runs) {
            values.push_back(times.*field);
        }
        return median(values) * 1000.0;
    };
    std::printf("median of %d starts in fresh processes, milliseconds:\n", kRuns);
    std::printf("  GL context          %8.1f\n", of(&Times::context));
    std::printf("  JVM and plug-ins    %8.1f\n", of(&Times::jvm));
    std::printf("  managers            %8.1f\n", of(&Times::managers));
    std::printf("  databases           %8.1f\n", of(&Times::databases));
    std::printf("  title scene         %8.1f  (title layout alone %.1f, its pictures %.1f)\n",
                of(&Times::title), of(&Times::layout), of(&Times::pictures));
    std::printf("  first frame         %8.1f\n", of(&Times::frame));
    std::printf("  to the title        %8.1f\n", of(&Times::total));
    std::printf("startup: ratio %.3f (baseline the 1 second aim, process start to the title ready)\n",
                of(&Times::total) / 1000.0);
    return 0;
}
