#pragma once

#include <functional>

#include "engine/actions/Action.h"
#include "engine/base/RefPtr.h"

namespace engine {

// Runs an inner action with its progress reshaped by an easing curve (see Easing.h): same
// duration, same end state, a different path in between.
class ActionEase : public ActionInterval {
public:
    using Curve = std::function<float(float)>;

    // Takes one reference to `inner`; nullptr when `inner` is nullptr or memory is short.
    static ActionEase* create(ActionInterval* inner, Curve curve);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionInterval* getInnerAction() const { return m_inner.get(); }

protected:
    ActionEase(ActionInterval* inner, Curve curve);
    ~ActionEase() override;

private:
    RefPtr<ActionInterval> m_inner;
    Curve m_curve;
};

// A spring that overshoots the end value and settles on it (dialogs opening).
class EaseElasticOut : public ActionEase {
public:
    static EaseElasticOut* create(ActionInterval* inner, float period = 0.3f);

private:
    using ActionEase::ActionEase;
};

// A short overshoot past the end value and back (dialogs closing).
class EaseBackOut : public ActionEase {
public:
    static EaseBackOut* create(ActionInterval* inner);

private:
    using ActionEase::ActionEase;
};

}  // namespace engine
