// bench-backlog: the backlog of a long session. A history of 5000 pages (a speaker line and a
// page text each, 10000 lines) is laid out by GameHistoryText and drawn once, against a history
// of exactly the lines the backlog keeps. Each side runs in its own child process, which reports
// the growth of its peak memory; the ratio of the two shows whether the backlog stays bounded
// (1.0: a session of any length costs what the kept lines cost).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/BenchSupport.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/math/Mat4.h"
#include "engine/platform/HeadlessShell.h"
#include "engine/render/Renderer.h"
#include "story/GameHistory.h"

namespace {

constexpr int kPages = 5000;

std::vector<std::string> sessionLines(size_t count) {
    const std::string text =
        "The tide came in under the pier while we talked, and the lamps along the harbour came on.";
    std::vector<std::string> lines;
    for (size_t i = 0; lines.size() < count; ++i) {
        lines.push_back(i % 2 == 0 ? " - Kai - " : text + " (" + std::to_string(i / 2 + 1) + ")");
    }
    return lines;
}

struct Result {
    long kilobytes = 0;
    double seconds = 0;
};

// Lays `count` lines out and draws them once in a fresh headless shell; the peak growth in KiB
// and the seconds of the layout go back through `pipeFd`.
bool measure(size_t count, int pipeFd) {
    engine::HeadlessShell shell;
    if (!shell.init(640, 1136)) {
        return false;
    }
    const std::vector<std::string> lines = sessionLines(count);
    const long before = bench::peakKilobytes();
    GameHistoryText* text = GameHistoryText::create();
    text->retain();
    text->setContentSize(engine::Size(560, 920));
    const auto start = std::chrono::steady_clock::now();
    text->layoutLines(lines);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    engine::Renderer* renderer = shell.getRenderer();
    renderer->beginFrame(engine::Color4F(0, 0, 0, 1));
    text->visit(*renderer, engine::Mat4::IDENTITY, true);
    renderer->endFrame();
    Result result{bench::peakKilobytes() - before, seconds};
    text->release();
    engine::AutoreleasePool::getInstance()->drain();
    return write(pipeFd, &result, sizeof(result)) == static_cast<ssize_t>(sizeof(result));
}

bool run(size_t count, Result* result) {
    int fds[2];
    if (pipe(fds) != 0) {
        return false;
    }
    const bool ok = bench::buildInChild([&] { return measure(count, fds[1]); });
    close(fds[1]);
    const bool readOk = read(fds[0], result, sizeof(*result)) == static_cast<ssize_t>(sizeof(*result));
    close(fds[0]);
    return ok && readOk;
}

}  // namespace

int main() {
    Result kept;
    Result session;
    if (!run(GameHistoryText::kMaxLines, &kept) || !run(2 * kPages, &session)) {
        engine::logError("bench-backlog", "a measuring process failed");
        return 1;
    }
    std::printf("backlog of %zu lines: %ld KiB, laid out in %.1f ms\n", GameHistoryText::kMaxLines,
                kept.kilobytes, kept.seconds * 1000.0);
    std::printf("backlog of %d pages (%d lines): %ld KiB, laid out in %.1f ms\n", kPages, 2 * kPages,
                session.kilobytes, session.seconds * 1000.0);
    const double ratio = kept.kilobytes > 0
                             ? static_cast<double>(session.kilobytes) / static_cast<double>(kept.kilobytes)
                             : 0.0;
    std::printf("backlog: ratio %.2f (baseline: the %zu lines the backlog keeps)\n", ratio,
                GameHistoryText::kMaxLines);
    return 0;
}
