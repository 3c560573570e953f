// Helpers shared by the engine-core tests: a fresh director per test and nodes that record what
// happens to them.
#pragma once

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace enginetest {

// Each test starts with a new director running an empty scene and ends by tearing it down, so
// nothing scheduled or registered leaks from one test into the next.
class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::destroyInstance();
        director = engine::Director::getInstance();
        scene = engine::Scene::create();
        director->runWithScene(scene);
    }
    void TearDown() override { engine::Director::destroyInstance(); }

    // Runs `count` frames of `dt` seconds.
    void stepFrames(int count, float dt) {
        for (int i = 0; i < count; ++i) {
            director->stepFrame(dt);
        }
    }

    engine::Director* director = nullptr;
    engine::Scene* scene = nullptr;
    // For JournalNodes: outlives the nodes, which may go only when the director does.
    std::vector<std::string> journal;
};

// A node that appends "<name>:<event>" to a shared journal on enter, exit, update and deletion.
class JournalNode : public engine::Node {
public:
    static JournalNode* create(const std::string& name, std::vector<std::string>* journal) {
        JournalNode* node = engine::autoreleased(new (std::nothrow) JournalNode(journal), &JournalNode::init);
        if (node) {
            node->setName(name);
        }
        return node;
    }

    void onEnter() override {
        engine::Node::onEnter();
        m_journal->push_back(getName() + ":enter");
    }
    void onExit() override {
        m_journal->push_back(getName() + ":exit");
        engine::Node::onExit();
    }
    void update(float) override { m_journal->push_back(getName() + ":update"); }

protected:
    explicit JournalNode(std::vector<std::string>* journal) : m_journal(journal) {}
    ~JournalNode() override { m_journal->push_back(getName() + ":deleted"); }

private:
    std::vector<std::string>* m_journal;
};

}  // namespace enginetest
