// Test support for the framework: a director with the permanent scene manager, stepped with a
// fixed frame delta, and touches fed through the real event dispatcher.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "framework/KRScene.h"
#include "framework/KRSceneManager.h"

namespace kestro_test {

constexpr float kFrameDelta = 1.0f / 60.0f;

// A logical scene that records its begin and end into a shared journal.
class RecordingScene : public kestro::KRScene {
public:
    static RecordingScene* create(const std::string& name, std::vector<std::string>* journal) {
        return engine::autoreleased(new RecordingScene(name, journal), &RecordingScene::init);
    }
    void beginScene() override { m_journal->push_back("begin " + m_name); }
    void endScene() override { m_journal->push_back("end " + m_name); }

private:
    RecordingScene(std::string name, std::vector<std::string>* journal)
        : m_name(std::move(name)), m_journal(journal) {}
    std::string m_name;
    std::vector<std::string>* m_journal;
};

// A fresh permanent scene manager per test, which the director runs; the base of the framework's
// fixtures.
class KRSceneManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kestro::KRSceneManager::create());
        manager = kestro::KRSceneManager::s_pInstance;
    }
    void TearDown() override {
        kestro::KRSceneManager::destroy();
        engine::Director::destroyInstance();
    }

    static void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            engine::Director::getInstance()->stepFrame(kFrameDelta);
        }
    }
    static engine::EventDispatcher* dispatcher() {
        return engine::Director::getInstance()->getEventDispatcher();
    }
    static void touchBegan(const engine::Vec2& point, int id = 1) {
        dispatcher()->handleTouchesBegan({id}, {point});
    }
    static void touchMoved(const engine::Vec2& point, int id = 1) {
        dispatcher()->handleTouchesMoved({id}, {point});
    }
    static void touchEnded(const engine::Vec2& point, int id = 1) {
        dispatcher()->handleTouchesEnded({id}, {point});
    }
    // A tap: began and ended at `point` within one frame, then the frame.
    static void tap(const engine::Vec2& point) {
        touchBegan(point);
        touchEnded(point);
        step();
    }

    kestro::KRSceneManager* manager = nullptr;
    std::vector<std::string> journal;
};

}  // namespace kestro_test
