#pragma once

#include <memory>

#include "engine/base/RefPtr.h"
#include "engine/math/Size.h"
#include "engine/math/Vec2.h"

namespace engine {

class ActionManager;
class EventDispatcher;
class Renderer;  // defined by engine/render/Renderer.h
class Scene;
class Scheduler;

// Runs the frames of the game. One frame, stepFrame(dt), is:
//   1. a scene change requested with replaceScene() takes effect (the old scene exits, the new
//      one enters);
//   2. the scheduler: functions handed over from other threads, per-frame updates by priority,
//      timers (see Scheduler);
//   3. the actions (ActionManager::update);
//   4. drawing: when a renderer is set, the running scene is visited with the identity transform
//      (clearing the target, the projection and presenting the frame belong to the renderer and
//      the shell around stepFrame);
//   5. the frame counter advances;
//   6. the autorelease pool drains.
// Input comes before the frame: the shells deliver touches through
// getEventDispatcher()->handleTouchesBegan/Moved/Ended/Cancelled (which dispatch at once, on the
// main thread) and then call stepFrame, so every touch of a frame is seen before its updates.
//
// The shell paces frames with the animation interval; a headless run steps fixed deltas.
// The design area is 640 x 1136 (portrait) and shown whole (letterboxed), so the window size and
// the visible size are both the design size and the visible origin is (0, 0).
//
// A process-wide singleton; main thread only.
class Director {
public:
    static Director* getInstance();
    // The instance, or nullptr when none exists (for destructors that run during shutdown).
    static Director* getInstanceIfExists();
    // Ends the running scene (it exits), drops every callback, action and listener, drains the
    // autorelease pool and deletes the director; the next getInstance() makes a fresh one.
    static void destroyInstance();

    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    // Makes `scene` the running scene at once (it enters now). Only when no scene runs yet: a
    // second call is a programmer mistake.
    void runWithScene(Scene* scene);
    // Replaces the running scene at the start of the next frame, so that the tree calling this is
    // not torn down under its feet. With no running scene it acts as runWithScene. A second
    // request before that frame replaces the first one.
    void replaceScene(Scene* scene);
    // The scene on stage, nullptr before the first one.
    Scene* getRunningScene() const { return m_runningScene.get(); }

    // One frame of `dt` seconds (see above). Returns false, doing nothing at all, while the frame
    // loop is stopped.
    bool stepFrame(float dt);
    // Frames completed since the director was made; during frame n (0-based) it reads n.
    unsigned int getTotalFrames() const { return m_totalFrames; }
    // The delta of the frame in progress (or the last one).
    float getDeltaTime() const { return m_deltaTime; }

    // Seconds between frames that the shell should aim for (default 1/60).
    void setAnimationInterval(float seconds) { m_animationInterval = seconds; }
    float getAnimationInterval() const { return m_animationInterval; }
    // Stops / restarts the frame loop (the game going to the background and back).
    void stopAnimation() { m_animationRunning = false; }
    void startAnimation() { m_animationRunning = true; }
    bool isAnimationRunning() const { return m_animationRunning; }

    // The design area; layers and scenes made afterwards take this size.
    void setDesignResolutionSize(const Size& size) { m_designSize = size; }
    Size getWinSize() const { return m_designSize; }
    Size getVisibleSize() const { return m_designSize; }
    Vec2 getVisibleOrigin() const { return Vec2::ZERO; }

    // The renderer that stepFrame draws with; nullptr (the default) skips drawing. Not owned: it
    // must outlive its use here or be unset first.
    void setRenderer(Renderer* renderer) { m_renderer = renderer; }
    Renderer* getRenderer() const { return m_renderer; }

    // Owned by the director, valid until destroyInstance().
    Scheduler* getScheduler() const { return m_scheduler.get(); }
    ActionManager* getActionManager() const { return m_actionManager.get(); }
    EventDispatcher* getEventDispatcher() const { return m_eventDispatcher.get(); }

private:
    Director();
    ~Director();
    void setNextScene();
    void shutdown();

    std::unique_ptr<Scheduler> m_scheduler;
    std::unique_ptr<ActionManager> m_actionManager;
    std::unique_ptr<EventDispatcher> m_eventDispatcher;
    RefPtr<Scene> m_runningScene;
    RefPtr<Scene> m_nextScene;
    Renderer* m_renderer = nullptr;
    unsigned int m_totalFrames = 0;
    float m_deltaTime = 0.0f;
    float m_animationInterval = 1.0f / 60.0f;
    bool m_animationRunning = true;
    Size m_designSize{640.0f, 1136.0f};
};

}  // namespace engine
