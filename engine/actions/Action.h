// engine/actions: timed changes of nodes (delays, calls, sequences, spawns, fades, scales, moves,
// rotations, tints, removal, easing) and the ActionManager that steps them once per frame.
// Depends on engine/base, engine/math and engine/scene (the nodes acted on).
//
// Timing: an action starts in the action step after runAction() and counts time from there. Its
// first step shows its start (progress 0, the frame's delta is not counted); every later step adds
// that frame's delta, so an action of d seconds run with frames of dt ends in the step where the
// deltas since its first step add up to d (d / dt frames after it started). An instant action
// (a call, a removal) happens in its first step.
#pragma once

#include "engine/base/Ref.h"

namespace engine {

class Node;

// Base of every action. An action acts on one target at a time, between startWithTarget() and
// stop(); the action manager owns it (one reference) while it runs. Main thread only.
class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    // Begins acting on `target` (called by the action manager or an enclosing action; resets the
    // progress, so an action can run again after it finished).
    virtual void startWithTarget(Node* target);
    // Ends acting; the target is forgotten.
    virtual void stop();
    // One frame of `dt` seconds.
    virtual void step(float dt) = 0;
    // Applies progress `t` (0 = start, 1 = end; easing may pass values outside that range).
    virtual void update(float t) = 0;
    virtual bool isDone() const = 0;

    Node* getTarget() const { return m_target; }
    void setTag(int tag) { m_tag = tag; }
    int getTag() const { return m_tag; }

protected:
    Action() = default;

private:
    Node* m_target = nullptr;  // not retained: the action manager keeps the target alive
    int m_tag = INVALID_TAG;
};

// An action with a known duration in seconds.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return m_duration; }

protected:
    explicit FiniteTimeAction(float duration) : m_duration(duration < 0.0f ? 0.0f : duration) {}

private:
    float m_duration;
};

// An action spread over its duration: each step turns the elapsed time into progress.
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    // Seconds counted since the first step.
    float getElapsed() const { return static_cast<float>(m_elapsed); }

protected:
    explicit ActionInterval(float duration) : FiniteTimeAction(duration) {}

private:
    double m_elapsed = 0.0;  // double: 60 frames of 1/60 s add up to 1 s, not a hair below it
    bool m_firstTick = true;
};

// An action without duration: it does its work once, in its first step.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return m_done; }

protected:
    ActionInstant() : FiniteTimeAction(0.0f) {}

private:
    bool m_done = false;
};

}  // namespace engine
