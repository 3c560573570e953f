/*
 * Checks how the director counts frames, stops and restarts its loop, and changes scenes. Most
 * tests use the shared fixture, which hands them a running scene, and move time on only through
 * stepFrame; the last one creates and destroys the director itself. The order of events is read
 * from a journal that the nodes write to.
 */
#include "engine/scene/Director.h"

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/scene/Scheduler.h"

namespace {

using engine::Director;
using engine::Scene;
using enginetest::DirectorTest;
using enginetest::JournalNode;

TEST_F(DirectorTest, CountsFramesAndHoldsThemWhileTheLoopIsStopped) {
    EXPECT_EQ(director->getTotalFrames(), 0u);
    // Starts at 99 so that the 0 expected below can only come from the callback.
    unsigned int seenDuringFrame = 99;
    director->getScheduler()->scheduleOnce([&](float) { seenDuringFrame = director->getTotalFrames(); }, this,
                                           0.0f, "peek");
    EXPECT_TRUE(director->stepFrame(1.0f / 60));
    EXPECT_EQ(seenDuringFrame, 0u) << "frame n reads n while it runs";
    stepFrames(4, 1.0f / 60);
    EXPECT_EQ(director->getTotalFrames(), 5u);

    int updates = 0;
    director->getScheduler()->scheduleUpdate(this, 0, [&](float) { ++updates; });
    director->stopAnimation();
    EXPECT_FALSE(director->isAnimationRunning());
    // While the loop is stopped, stepFrame returns false and does no work: no frame is counted and
    // the scheduled update does not run.
    EXPECT_FALSE(director->stepFrame(1.0f / 60));
    EXPECT_EQ(director->getTotalFrames(), 5u);
    EXPECT_EQ(updates, 0);
    director->startAnimation();
    EXPECT_TRUE(director->stepFrame(1.0f / 60));
    EXPECT_EQ(director->getTotalFrames(), 6u);
    EXPECT_EQ(updates, 1);
}

TEST_F(DirectorTest, KeepsTheAnimationIntervalAndTheDesignSize) {
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 60);
    director->setAnimationInterval(0.016666668f);
    EXPECT_EQ(director->getAnimationInterval(), 0.016666668f);
    EXPECT_EQ(director->getWinSize(), engine::Size(640, 1136));
    EXPECT_EQ(director->getVisibleSize(), engine::Size(640, 1136));
    EXPECT_EQ(director->getVisibleOrigin(), engine::Vec2(0, 0));
}

TEST_F(DirectorTest, ReplacedSceneSwitchesAtTheStartOfTheNextFrame) {
    Scene* next = Scene::create();
    next->addChild(JournalNode::create("next", &journal));
    scene->addChild(JournalNode::create("old", &journal));
    // Drops "old:enter", written because that scene is already running. "next" has not entered
    // yet, since its scene is not on stage.
    journal.clear();

    director->replaceScene(next);
    EXPECT_EQ(director->getRunningScene(), scene);
    EXPECT_TRUE(journal.empty());
    director->stepFrame(0.1f);
    EXPECT_EQ(director->getRunningScene(), next);
    EXPECT_EQ(journal, (std::vector<std::string>{"old:exit", "next:enter", "old:deleted"}))
        << "the old scene exits before the new one enters, and goes at the frame's end";
}

TEST(DirectorLifetime, DestroyingTheDirectorEndsTheRunningScene) {
    Director::destroyInstance();
    // Has to stay alive until the director is gone, because the node still writes to it while
    // being deleted.
    std::vector<std::string> journal;
    Scene* scene = Scene::create();
    scene->addChild(JournalNode::create("n", &journal));
    Director::getInstance()->runWithScene(scene);
    journal.clear();
    Director::destroyInstance();
    EXPECT_EQ(journal, (std::vector<std::string>{"n:exit", "n:deleted"}));
    // Asks without creating, where getInstance would make a new director.
    EXPECT_EQ(Director::getInstanceIfExists(), nullptr);
}

}  // namespace
