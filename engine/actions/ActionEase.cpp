/*
 * Wraps an interval action so that the wrapper alone keeps time: its step computes linear
 * progress, the curve bends it, and the inner action gets only the result through update, never a
 * step of its own.
 */
#include "engine/actions/ActionEase.h"

#include <new>

#include "engine/actions/Easing.h"

namespace engine {

ActionEase::ActionEase(ActionInterval* inner, Curve curve)
    : ActionInterval(inner->getDuration()), m_inner(inner), m_curve(std::move(curve)) {}

ActionEase::~ActionEase() = default;

ActionEase* ActionEase::create(ActionInterval* inner, Curve curve) {
    return inner ? autoreleased(new (std::nothrow) ActionEase(inner, std::move(curve))) : nullptr;
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void ActionEase::stop() {
    // The inner action may already have lost its target, and is then not stopped again.
    if (m_inner->getTarget()) {
        m_inner->stop();
    }
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    m_inner->update(m_curve(t));
}

EaseElasticOut* EaseElasticOut::create(ActionInterval* inner, float period) {
    // Checked first because the constructor reads the inner duration.
    if (!inner) {
        return nullptr;
    }
    return autoreleased(new (std::nothrow) EaseElasticOut(
        inner, [period](float t) { return easing::elasticOut(t, period); }));
}

EaseBackOut* EaseBackOut::create(ActionInterval* inner) {
    return inner ? autoreleased(new (std::nothrow) EaseBackOut(inner, easing::backOut)) : nullptr;
}

}  // namespace engine
