#pragma once

#include <functional>
#include <string>

namespace engine {

class Node;
class Ref;

// A menu item was activated; the argument is the item.
using MenuHandler = std::function<void(Ref* sender)>;
// A callback keyframe of a timeline was reached; the argument is the document root.
using CallFuncHandler = std::function<void(Node* sender)>;
// A control reported one of the events it was registered for (the event's bit, e.g. 32 for
// touch up inside); the first argument is the control.
using ControlHandler = std::function<void(Ref* sender, int event)>;

// Turns the selector names written in a layout into handlers. The reader asks the selector's
// target (the document root or the owner) when it implements this interface, then the
// reader-wide resolver; an empty function means "not resolved" and the selector is skipped with
// one line on standard error. Main thread, during loading.
class SelectorResolver {
public:
    virtual MenuHandler onResolveMenuItemSelector([[maybe_unused]] Ref* target,
                                                  [[maybe_unused]] const std::string& selector) {
        return {};
    }
    virtual CallFuncHandler onResolveCallFuncSelector([[maybe_unused]] Ref* target,
                                                      [[maybe_unused]] const std::string& selector) {
        return {};
    }
    virtual ControlHandler onResolveControlSelector([[maybe_unused]] Ref* target,
                                                    [[maybe_unused]] const std::string& selector) {
        return {};
    }

protected:
    ~SelectorResolver() = default;
};

}  // namespace engine
