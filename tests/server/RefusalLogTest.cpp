// The log of refused requests: a bounded number of lines a second, then one count of the rest.
#include "engine/base/Log.h"
#include "server/RefusalLog.h"

#include <gtest/gtest.h>

using server::RefusalLog;

TEST(RefusalLog, WritesAFewLinesASecondAndCountsTheRest) {
    std::chrono::steady_clock::time_point now{};
    RefusalLog refusals(3, [&now] { return now; });
    engine::LogCapture log;
    for (int i = 0; i < 10; ++i) {
        refusals.refused("request %d refused", i);
    }
    ASSERT_EQ(log.count(), 3u);
    EXPECT_EQ(log.lines()[2].message, "request 2 refused");
    EXPECT_EQ(log.lines()[2].level, engine::LogLevel::Warning);
    EXPECT_EQ(log.lines()[2].area, "kestro-server");

    // Within the same second nothing more is written, not even by flush().
    now += std::chrono::milliseconds(900);
    refusals.flush();
    EXPECT_EQ(log.count(), 3u);

    // The next second: the count of the held-back lines, then lines again.
    now += std::chrono::milliseconds(200);
    refusals.refused("request %d refused", 10);
    ASSERT_EQ(log.count(), 5u);
    EXPECT_EQ(log.lines()[3].message, "7 more refused");
    EXPECT_EQ(log.lines()[4].message, "request 10 refused");

    // A second with nothing held back writes no count; flush() alone writes a pending count.
    now += std::chrono::seconds(5);
    for (int i = 0; i < 4; ++i) {
        refusals.refused("again");
    }
    now += std::chrono::seconds(1);
    refusals.flush();
    ASSERT_EQ(log.count(), 9u);
    EXPECT_EQ(log.lines()[8].message, "1 more refused");
}

TEST(RefusalLog, OutsideTextIsMadeSafeForOneLine) {
    EXPECT_EQ(server::forLog("device-01"), "device-01");
    EXPECT_EQ(server::forLog(std::string("a\nb\0c\xff", 6)), "a?b?c?");
    EXPECT_EQ(server::forLog(std::string(100, 'x')).size(), 64u);
}
