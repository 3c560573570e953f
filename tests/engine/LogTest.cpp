// The diagnostics funnel: the line format on standard error, whole lines under concurrent
// writers, formatting past the stack buffer, levels, and the capture that tests rely on.
#include "engine/base/Log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::LogCapture;
using engine::LogLevel;

// Points file descriptor 2 at a temporary file for its lifetime: the funnel's own output is what
// is under test here, so this is the one place that reads standard error.
class StandardErrorFile {
public:
    // dup() keeps the old target before dup2() replaces it, and the flush comes first so that text
    // already buffered still goes there. Working on the descriptor catches raw writes as well as
    // stdio output.
    StandardErrorFile() : m_file(std::tmpfile()), m_saved(::dup(STDERR_FILENO)) {
        std::fflush(stderr);
        ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    ~StandardErrorFile() {
        restore();
        std::fclose(m_file);
    }
    // A copy would close the same file and descriptor a second time.
    StandardErrorFile(const StandardErrorFile&) = delete;
    StandardErrorFile& operator=(const StandardErrorFile&) = delete;

    // Puts standard error back and returns everything written meanwhile.
    std::string text() {
        restore();
        std::string all;
        // Descriptor 2 was a duplicate of this file's own and shared its offset, so the position
        // is at the end of the written text.
        std::rewind(m_file);
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0) {
            all.append(buffer, n);
        }
        return all;
    }

private:
    void restore() {
        // -1 marks standard error as already put back, so text() and then the destructor may both
        // call this.
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
    }

    std::FILE* m_file;
    int m_saved;
};

TEST(Log, LinesReachStandardErrorWholeEvenFromManyThreads) {
    // Longer than the formatting buffer on the stack, so both paths write.
    const std::string filler(700, 'x');
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 200;
    StandardErrorFile err;
    // Written before the threads start, so this is sure to be the first line.
    engine::logError("engine", "image %s is empty", "a.png");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop goes on changing it; filler can be a reference as it
        // outlives the joins. Odd lines take the 700-character filler, even ones the word "short".
        threads.emplace_back([t, &filler] {
            for (int i = 0; i < kLinesEach; ++i) {
                engine::logWarning("net", "thread %d line %d %s", t, i, i % 2 ? filler.c_str() : "short");
            }
        });
    }
    // The writers must be done before err.text() puts standard error back, or their later lines
    // would miss the file.
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::string text = err.text();

    std::istringstream lines(text);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "engine: image a.png is empty");
    int count = 0;
    while (std::getline(lines, line)) {
        int t = -1;
        int i = -1;
        char rest[8] = {};
        // Threads may mix their lines in any order, so the numbers are read from the line itself
        // and the whole line is then rebuilt from them; a piece of another line in between would
        // not match. %7s with its NUL just fills rest.
        ASSERT_EQ(std::sscanf(line.c_str(), "net: thread %d line %d %7s", &t, &i, rest), 3) << line;
        EXPECT_EQ(line, "net: thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                            (i % 2 ? filler : std::string("short")));
        ++count;
    }
    EXPECT_EQ(count, kThreads * kLinesEach);
    // getline() accepts a last line without a newline, so its end is checked here.
    EXPECT_EQ(text.back(), '\n');
}

TEST(Log, FormsCarryTheirLevelAndFormatAnyLength) {
    // Lengths of the %s argument. The message adds "length NNN: " (12 characters), so 499 makes
    // a 511-character message, the most the 512-byte stack buffer holds with its NUL.
    const size_t cases[] = {0, 1, 498, 499, 500, 501, 4096};
    LogCapture capture;
    for (size_t length : cases) {
        const std::string text(length, 'q');
        engine::logError("engine", "length %zu: %s", length, text.c_str());
    }
    std::vector<LogCapture::Line> lines = capture.lines();
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string expected = "length " + std::to_string(cases[i]) + ": " + std::string(cases[i], 'q');
        EXPECT_EQ(lines[i].message, expected) << cases[i];
        EXPECT_EQ(lines[i].area, "engine");
        EXPECT_EQ(lines[i].level, LogLevel::Error);
    }

    capture.clear();
    engine::logWarning("data", "w %d", 1);
    engine::logInfo("kestro-server", "i %s", "x");
    engine::logFormat(LogLevel::Error, "layout menu.ccbi", "the sheet \"%s\" has no frame", "a.plist");
    // logMessage() takes finished text: the % signs must come out as they are, whereas logFormat()
    // expands its format.
    engine::logMessage(LogLevel::Warning, "menu.json:2:17", "error: 100% literal, no %s expansion");
    lines = capture.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].level, LogLevel::Warning);
    EXPECT_EQ(lines[1].level, LogLevel::Info);
    EXPECT_EQ(lines[2].level, LogLevel::Error);
    EXPECT_EQ(capture.text(),
              "data: w 1\n"
              "kestro-server: i x\n"
              "layout menu.ccbi: the sheet \"a.plist\" has no frame\n"
              "menu.json:2:17: error: 100% literal, no %s expansion\n");
    // contains() matches across the join of area and message, as the line would read.
    EXPECT_TRUE(capture.contains("menu.ccbi: the sheet"));
    EXPECT_FALSE(capture.contains("data: i"));
}

TEST(Log, LinesUnderTheMinimumLevelAreDropped) {
    // The minimum level outlives the test, which relies on starting at Info and puts Info back at
    // the end; in between, no fatal assertion can return early.
    ASSERT_EQ(engine::getMinimumLogLevel(), LogLevel::Info);
    LogCapture capture;
    engine::logFormat(LogLevel::Debug, "engine", "hidden by default");
    engine::logInfo("engine", "shown by default");
    engine::setMinimumLogLevel(LogLevel::Debug);
    engine::logFormat(LogLevel::Debug, "engine", "shown when asked for");
    engine::setMinimumLogLevel(LogLevel::Error);
    engine::logWarning("engine", "hidden under Error");
    engine::logMessage(LogLevel::Info, "engine", "hidden under Error too");
    engine::logError("engine", "always shown");
    engine::setMinimumLogLevel(LogLevel::Info);
    EXPECT_EQ(capture.text(),
              "engine: shown by default\n"
              "engine: shown when asked for\n"
              "engine: always shown\n");
}

TEST(Log, CapturesNestAndStandardErrorReturnsAfterTheLast) {
    StandardErrorFile err;
    {
        LogCapture outer;
        engine::logError("engine", "one");
        {
            LogCapture inner;
            // Goes to the innermost capture only; outer does not see this line and receives again
            // once inner is destroyed.
            engine::logError("engine", "two");
            EXPECT_EQ(inner.text(), "engine: two\n");
        }
        engine::logError("engine", "three");
        EXPECT_EQ(outer.text(), "engine: one\nengine: three\n");
        EXPECT_EQ(outer.count(), 2u);
    }
    engine::logError("engine", "four");
    EXPECT_EQ(err.text(), "engine: four\n");
}

TEST(Log, AHookSeesEachLineAndGivesBackThePreviousOne) {
    std::vector<std::string> seen;
    engine::LogHook previous =
        engine::setLogHook([&seen](LogLevel, std::string_view area, std::string_view message) {
            // The views are copied into strings, as the text they point to need not outlive the
            // call.
            seen.push_back(std::string(area) + "|" + std::string(message));
        });
    EXPECT_FALSE(previous);
    engine::logWarning("net", "download target \"%s\" is not a plain file name", "../x");
    // The hook has to come out before the test ends because it refers to the local vector seen.
    // The call hands back the replaced hook, which is how a caller can restore an earlier one.
    engine::LogHook mine = engine::setLogHook(nullptr);
    EXPECT_TRUE(mine);
    EXPECT_EQ(seen, (std::vector<std::string>{"net|download target \"../x\" is not a plain file name"}));
}

}  // namespace
