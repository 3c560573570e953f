/*
 * Base behaviour of nodes built from layouts: it forwards the layout reader's callbacks to
 * overridable hooks, connects buttons to their listener and runs queued functions when the node
 * leaves the stage. Entering schedules the update and then calls the start hook. Leaving calls the
 * end hook, drains the queue and only then resets the node's state.
 */
#include "framework/KRNode.h"

#include <cstring>

#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/Sequence.h"
#include "framework/KRButton.h"

namespace kestro {

namespace {
constexpr const char* kButtonPrefix = "krButton";
}

KRNode* KRNode::create() {
    return createLayoutNode<KRNode>();
}

KRNode::KRNode() {
    _clear();
}

KRNode::~KRNode() {
    _destroy();
}

// Runs at construction and again on exit, so a lock does not outlast the stay on stage. The end
// list only gets capacity and is not emptied, which keeps functions queued for the next stay.
void KRNode::_clear() {
    m_isOutSideTouchClose = true;
    m_backgroundType = 1;
    m_openAnimationType = 1;
    m_closeAnimationType = 1;
    m_locked = false;
    m_endFuncList.reserve(kReservedEndFuncs);
}

void KRNode::_destroy() {}

int KRNode::getBackButtonId() const {
    return 0;
}

void KRNode::onStart() {}

void KRNode::onEnd() {}

bool KRNode::onRegisterVariable(engine::Ref*, const char*, engine::Node*) {
    return false;
}

engine::MenuHandler KRNode::onRegisterMenuItem(engine::Ref*, const char*) {
    return [](engine::Ref*) {};
}

bool KRNode::onRegisterCustomProperty(engine::Ref* target, const char* name, const engine::LayoutValue&) {
    return target == this && name != nullptr && std::strcmp(name, "isOutSideTouchClose") == 0;
}

engine::CallFuncHandler KRNode::onRegisterCallFunction(engine::Ref*, const char*) {
    return [](engine::Node*) {};
}

void KRNode::completedAnimationSequenceNamed(const std::string&) {}

engine::MenuHandler KRNode::onResolveMenuItemSelector(engine::Ref* target, const std::string& selector) {
    return onRegisterMenuItem(target, selector.c_str());
}

engine::CallFuncHandler KRNode::onResolveCallFuncSelector(engine::Ref* target, const std::string& selector) {
    return onRegisterCallFunction(target, selector.c_str());
}

engine::ControlHandler KRNode::onResolveControlSelector(engine::Ref*, const std::string&) {
    return [](engine::Ref*, int) {};
}

bool KRNode::onAssignLayoutMember(engine::Ref* target, const std::string& memberName, engine::Node* node) {
    return onRegisterVariable(target, memberName.c_str(), node);
}

bool KRNode::onAssignLayoutCustomProperty(engine::Ref* target, const std::string& name,
                                          const engine::LayoutValue& value) {
    return onRegisterCustomProperty(target, name.c_str(), value);
}

void KRNode::setLocked(bool value) {
    m_locked = value;
}

void KRNode::_setButtonListener(const char* name, engine::Node* node) {
    // Compares the first eight characters, case included: "krButtonClose" passes, "krbuttonClose"
    // does not.
    if (name == nullptr || std::strncmp(name, kButtonPrefix, std::strlen(kButtonPrefix)) != 0) {
        return;
    }
    auto* button = dynamic_cast<KRButton*>(node);
    // This class is not a listener itself; the cast finds the interface when the actual subclass
    // also derives from it, and otherwise the button is left alone.
    auto* listener = dynamic_cast<KRButton::Listener*>(this);
    if (button != nullptr && listener != nullptr) {
        button->setListener(listener);
    }
}

void KRNode::addEndFunc(const std::function<void()>& function) {
    std::lock_guard<std::mutex> guard(m_endFuncMutex);
    m_endFuncList.push_back(function);
}

void KRNode::runEndFunc() {
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> guard(m_endFuncMutex);
        if (m_endFuncList.empty()) {
            return;
        }
        // Taking the list out under the lock and calling the functions after it is released lets
        // one of them call addEndFunc without deadlocking on the mutex or disturbing the loop.
        // With A and B queued and A adding C, this run calls A and B, and C stays queued.
        functions.swap(m_endFuncList);
        m_endFuncList.reserve(kReservedEndFuncs);
    }
    for (const auto& function : functions) {
        // An empty function can be queued, and calling it would throw.
        if (function) {
            function();
        }
    }
}

void KRNode::removeFromParentNextFrame() {
    runAction(engine::Sequence::create(
        {engine::DelayTime::create(0.001f), engine::CallFunc::create([this]() { removeFromParent(); })}));
}

void KRNode::onEnter() {
    engine::Node::onEnter();
    scheduleUpdate();
    onStart();
}

void KRNode::onExit() {
    // Comes before the queue is run, so functions that the end hook adds still run in this exit.
    onEnd();
    runEndFunc();
    KRNode::_destroy();
    KRNode::_clear();
    unscheduleUpdate();
    engine::Node::onExit();
}

}  // namespace kestro
