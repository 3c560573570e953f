/*
 * Drives the frame loop and the scene changes around it. replaceScene() only parks a scene, and
 * stepFrame() swaps it in before updates and drawing, so no scene is torn down while its own
 * callbacks run. Shutdown releases scenes first and the services they use last.
 */
#include "engine/scene/Director.h"

#include <cassert>
#include <utility>

#include "engine/actions/ActionManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/input/EventDispatcher.h"
#include "engine/math/Mat4.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"

namespace engine {

namespace {

Director* s_instance = nullptr;

}  // namespace

Director* Director::getInstance() {
    if (!s_instance) {
        s_instance = new Director();
    }
    return s_instance;
}

Director* Director::getInstanceIfExists() {
    return s_instance;
}

void Director::destroyInstance() {
    if (!s_instance) {
        return;
    }
    // Runs while s_instance is still set, so that node destructors calling getInstanceIfExists()
    // still reach the scheduler and the other services.
    s_instance->shutdown();
    delete s_instance;
    s_instance = nullptr;
}

Director::Director()
    : m_scheduler(std::make_unique<Scheduler>()),
      m_actionManager(std::make_unique<ActionManager>()),
      m_eventDispatcher(std::make_unique<EventDispatcher>()) {}

Director::~Director() = default;

void Director::shutdown() {
    // Everything that holds nodes goes while the scheduler, the action manager and the dispatcher
    // still exist, because deleting a node unregisters it from them.
    m_nextScene = nullptr;
    if (m_runningScene) {
        m_runningScene->onExit();
        m_runningScene->cleanup();
        m_runningScene = nullptr;
    }
    m_scheduler->removeAllFunctionsToBePerformedInMainThread();
    m_actionManager->removeAllActions();
    m_eventDispatcher->removeAllEventListeners();
    AutoreleasePool::getInstance()->drain();
    m_scheduler->unscheduleAll();
}

void Director::runWithScene(Scene* scene) {
    assert(scene && "runWithScene(nullptr)");
    assert(!m_runningScene && "runWithScene() while a scene runs: use replaceScene()");
    // Stored before onEnter(), so code run on entering already sees this scene through
    // getRunningScene().
    m_runningScene.reset(scene);
    scene->onEnter();
}

void Director::replaceScene(Scene* scene) {
    assert(scene && "replaceScene(nullptr)");
    if (!m_runningScene) {
        runWithScene(scene);
        return;
    }
    m_nextScene.reset(scene);
}

void Director::setNextScene() {
    // Emptied before any callback runs, so a replaceScene() made from onExit() or onEnter() stays
    // pending for the following frame.
    RefPtr<Scene> next = std::move(m_nextScene);
    // Replacing the running scene with itself must not make it exit and enter again.
    if (next == m_runningScene) {
        return;
    }
    m_runningScene->onExit();
    m_runningScene->cleanup();
    m_runningScene = std::move(next);
    m_runningScene->onEnter();
}

bool Director::stepFrame(float dt) {
    // While stopped, a pending scene change waits and the autorelease pool is not drained here.
    if (!m_animationRunning) {
        return false;
    }
    m_deltaTime = dt;
    if (m_nextScene) {
        setNextScene();
    }
    m_scheduler->update(dt);
    m_actionManager->update(dt);
    if (m_renderer && m_runningScene) {
        m_runningScene->visit(*m_renderer, Mat4::IDENTITY, false);
    }
    ++m_totalFrames;
    // Drained last, so objects autoreleased during the updates survive until drawing is done.
    AutoreleasePool::getInstance()->drain();
    return true;
}

}  // namespace engine
