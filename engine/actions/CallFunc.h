#pragma once

#include <functional>

#include "engine/actions/Action.h"

namespace engine {

// Calls a function once. The function may remove the target or stop its actions, this one
// included: the action manager keeps both alive until the step is over.
class CallFunc : public ActionInstant {
public:
    // nullptr when memory is short.
    static CallFunc* create(std::function<void()> function);
    void update(float t) override;

private:
    explicit CallFunc(std::function<void()> function) : m_function(std::move(function)) {}

    std::function<void()> m_function;
};

}  // namespace engine
