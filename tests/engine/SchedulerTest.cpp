/*
 * Steps the director by fixed time slices and checks what the scheduler calls and in which order.
 * Node updates and some callbacks write into the fixture's journal, which is cleared after each
 * setup so that a comparison sees only the frames under test. Per-node updates, named timers and
 * functions handed over from other threads are covered, including changes made from inside a
 * running callback.
 */
#include "engine/scene/Scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "EngineTestSupport.h"

namespace {

using enginetest::JournalNode;

class SchedulerTest : public enginetest::DirectorTest {};

TEST_F(SchedulerTest, UpdatesRunByPriorityThenInOrderScheduled) {
    struct Entry {
        const char* name;
        int priority;
    };
    // Sorted by priority this gives -10, 0, 0, 5, 100; a and b tie, so a runs first because it was
    // scheduled first.
    const Entry entries[] = {{"late", 100}, {"a", 0}, {"first", -10}, {"b", 0}, {"middle", 5}};
    for (const Entry& entry : entries) {
        JournalNode* node = JournalNode::create(entry.name, &journal);
        scene->addChild(node);
        node->scheduleUpdateWithPriority(entry.priority);
    }
    journal.clear();
    director->stepFrame(0.1f);
    EXPECT_EQ(journal, (std::vector<std::string>{"first:update", "a:update", "b:update", "middle:update",
                                                 "late:update"}));
}

TEST_F(SchedulerTest, UpdatesRunOnlyWhileTheNodeIsOnStage) {
    JournalNode* node = JournalNode::create("n", &journal);
    // The node spends frames without a parent, so the test holds its own reference until the
    // release at the end.
    node->retain();
    node->scheduleUpdate();
    director->stepFrame(0.1f);
    EXPECT_TRUE(journal.empty()) << "scheduled off stage: paused";

    scene->addChild(node);
    journal.clear();
    director->stepFrame(0.1f);
    EXPECT_EQ(journal, std::vector<std::string>{"n:update"});

    node->removeFromParentAndCleanup(false);  // keeps its schedule for the next stay
    journal.clear();
    director->stepFrame(0.1f);
    EXPECT_TRUE(journal.empty());
    scene->addChild(node);
    journal.clear();
    director->stepFrame(0.1f);
    EXPECT_EQ(journal, std::vector<std::string>{"n:update"});

    node->removeFromParent();  // with cleanup: the schedule is gone
    scene->addChild(node);
    journal.clear();
    director->stepFrame(0.1f);
    EXPECT_TRUE(journal.empty());
    node->release();
}

TEST_F(SchedulerTest, TimersFireByIntervalDelayAndCount) {
    // A non-zero delay replaces the first interval instead of adding to it, and calls is the total
    // number of calls, not of repeats. The limited case runs for 5 s, long enough for ten calls at
    // 0.5 s, and must still stop at 3.
    struct Case {
        const char* title;
        float interval;
        unsigned int calls;
        float delay;
        int frames;
        int expectedCalls;
    };
    // Frames of 0.25 s.
    const Case cases[] = {
        {"every frame", 0.0f, engine::Scheduler::kRepeatForever, 0.0f, 6, 6},
        {"every second", 1.0f, engine::Scheduler::kRepeatForever, 0.0f, 9, 2},
        {"limited", 0.5f, 3, 0.0f, 20, 3},
        {"delayed start", 1.0f, engine::Scheduler::kRepeatForever, 0.5f, 8, 2},  // at 0.5 s and 1.5 s
        {"once", 0.0f, 1, 0.75f, 10, 1},
    };
    for (const Case& c : cases) {
        int calls = 0;
        // Only the address matters: together with the name it identifies the timer.
        int target = 0;
        director->getScheduler()->schedule([&calls](float) { ++calls; }, &target, c.interval, "timer",
                                           c.calls, c.delay);
        stepFrames(c.frames, 0.25f);
        EXPECT_EQ(calls, c.expectedCalls) << c.title;
        // The callback refers to a counter that ends with this loop pass, so the timer must be
        // gone before the next frame is stepped.
        director->getScheduler()->unschedule("timer", &target);
    }
}

TEST_F(SchedulerTest, TimerCallbacksMayUnscheduleThemselvesAndOthers) {
    auto* scheduler = director->getScheduler();
    int target = 0;
    // Removes the other timer before its turn in the same frame, then itself while its own
    // callback is still running. Over three frames the journal must therefore hold a single entry.
    scheduler->schedule(
        [&](float) {
            journal.push_back("first");
            scheduler->unschedule("second", &target);
            scheduler->unschedule("first", &target);
        },
        &target, 0.0f, "first");
    scheduler->schedule([&](float) { journal.push_back("second"); }, &target, 0.0f, "second");
    stepFrames(3, 0.1f);
    EXPECT_EQ(journal, std::vector<std::string>{"first"});
    EXPECT_FALSE(scheduler->isScheduled("first", &target));
}

TEST_F(SchedulerTest, FunctionsFromOtherThreadsRunAtTheStartOfTheNextFrame) {
    std::vector<int> seen;
    std::atomic<int> handedOver{0};
    constexpr int kThreads = 4;
    constexpr int kPerThread = 250;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // The value encodes its origin: 507 is thread 2 (507 / 250) and its function
                // number 7. The vector needs no lock because the functions run on the main thread,
                // after the workers have been joined.
                director->getScheduler()->performFunctionInMainThread(
                    [&seen, value = t * kPerThread + i] { seen.push_back(value); });
                ++handedOver;
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    EXPECT_TRUE(seen.empty()) << "nothing runs on the worker threads";

    JournalNode* node = JournalNode::create("n", &journal);
    scene->addChild(node);
    node->scheduleUpdateWithPriority(-100);
    size_t seenBeforeUpdate = 0;
    // Queued behind the thousand others. It notes the journal's length, which is 0 only if no
    // update has run yet in that frame, not even the one with priority -100.
    director->getScheduler()->performFunctionInMainThread([&] {
        seenBeforeUpdate = journal.size();
        // A function queued while the queue is being run waits for the next frame; otherwise
        // functions that queue themselves again could keep one frame from ending.
        director->getScheduler()->performFunctionInMainThread(
            [&] { journal.push_back("queued by a queued"); });
    });
    journal.clear();
    director->stepFrame(0.1f);
    ASSERT_EQ(seen.size(), static_cast<size_t>(kThreads * kPerThread));
    EXPECT_EQ(seenBeforeUpdate, 0u) << "queued functions run before the updates";
    for (int t = 0; t < kThreads; ++t) {  // each thread's functions keep their order
        int last = -1;
        for (int value : seen) {
            if (value / kPerThread == t) {
                EXPECT_GT(value, last);
                last = value;
            }
        }
    }
    EXPECT_EQ(journal, std::vector<std::string>{"n:update"});
    director->stepFrame(0.1f);
    EXPECT_EQ(journal, (std::vector<std::string>{"n:update", "queued by a queued", "n:update"}));
}

}  // namespace
