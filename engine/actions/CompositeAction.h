#pragma once

#include <cstddef>
#include <vector>

#include "engine/actions/Action.h"

namespace engine {

// Base of actions made of child actions (Sequence, Spawn). It owns one reference to each child
// and drives each child through start, progress and stop exactly once per run, so that an
// instant child (a call) happens once even when the composite's progress passes it repeatedly.
class CompositeAction : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    // Stops the children that are under way.
    void stop() override;
    const std::vector<FiniteTimeAction*>& getActions() const { return m_actions; }

protected:
    CompositeAction(const std::vector<FiniteTimeAction*>& actions, float duration);
    ~CompositeAction() override;

    // Brings child `index` to `progress` (starting it first when needed; at progress 1 or more it
    // ends and is not driven again). Returns false when the composite itself was stopped
    // meanwhile (the child removed the target, say): the caller must return at once.
    bool driveChild(std::size_t index, float progress);

    // True when every entry is non-null; create() functions check it before constructing.
    static bool allPresent(const std::vector<FiniteTimeAction*>& actions);

private:
    enum class State : unsigned char { Waiting, Running, Finished };

    std::vector<FiniteTimeAction*> m_actions;
    std::vector<State> m_states;
};

}  // namespace engine
