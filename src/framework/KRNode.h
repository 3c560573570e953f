#pragma once

#include <functional>
#include <mutex>
#include <new>
#include <vector>

#include "engine/layout/AnimationManagerDelegate.h"
#include "engine/layout/LayoutValue.h"
#include "engine/layout/MemberVariableAssigner.h"
#include "engine/layout/SelectorResolver.h"
#include "engine/scene/Node.h"

namespace kestro {

// Makes a layout class the one way every layout class is made: allocate without throwing,
// construct (the constructor calls _clear()), run the engine initialisation, hand to the
// autorelease pool. Null when allocation or initialisation fails.
template <class T>
T* createLayoutNode() {
    return engine::autoreleased(new (std::nothrow) T(), &T::init);
}

// Base of every layout class: screens, popups, the button and slider widgets, character sprites
// and choice items. It binds the layout's members and custom properties through overridable
// hooks, gives a start hook (after entering the stage) and an end hook (first thing when
// leaving), keeps a list of functions run once when the node leaves the stage, carries the lock
// flag that screens use against double taps, and the four presentation flags that the dialog
// manager and the touch guard read (each class sets its own values in its _clear()).
//
// Binding contract: for each member of the layout the reader calls onRegisterVariable with the
// document root as target. Every class first hands each name to its button hook (a name that
// begins with "krButton" names a KRButton that gets the class as its listener) and then, only
// when the target is itself, stores the members it knows (one reference each, released in its
// _destroy()) and returns true; unknown names return false and are no error.
//
// Main thread only; the list of end functions alone is guarded, so that an end function may add
// another one (which then waits for the node's next stay on stage).
class KRNode : public engine::Node,
               public engine::AnimationManagerDelegate,
               public engine::SelectorResolver,
               public engine::MemberVariableAssigner {
public:
    static KRNode* create();

    // Dialog presentation (see KRUIManager): close on a touch outside the dialog; 1 = dim what
    // is behind; 1 = open animation; 1 = close animation.
    bool isOutSideTouchClose() const { return m_isOutSideTouchClose; }
    int getBackgroundType() const { return m_backgroundType; }
    int getOpenAnimationType() const { return m_openAnimationType; }
    int getCloseAnimationType() const { return m_closeAnimationType; }

    // The id of the button that the back key presses (Escape on the desktop, standing in for the
    // phone's back key), with this node as its listener; 0 (the default) for none. See
    // KRUIManager::pressBackKey.
    virtual int getBackButtonId() const;

    // Called when the node has entered the stage, after its per-frame update is scheduled.
    virtual void onStart();
    // Called first when the node leaves the stage.
    virtual void onEnd();
    // A layout member (target, member name, member node) has been read. Default: false.
    virtual bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node);
    // A menu-item selector named in the layout. Default: a handler that does nothing (buttons
    // report through KRButton::Listener instead).
    virtual engine::MenuHandler onRegisterMenuItem(engine::Ref* target, const char* name);
    // A custom property of this node in the layout. Default: true for "isOutSideTouchClose" on
    // this node, whose value is not stored (the flag keeps the class's own value).
    virtual bool onRegisterCustomProperty(engine::Ref* target, const char* name,
                                          const engine::LayoutValue& value);
    // A call-function selector named in the layout. Default: a handler that does nothing.
    virtual engine::CallFuncHandler onRegisterCallFunction(engine::Ref* target, const char* name);
    // A timeline of the layout has finished. Default: nothing.
    void completedAnimationSequenceNamed(const std::string& name) override;

    // The layout reader's callbacks, forwarded to the hooks above; control selectors resolve to
    // handlers that do nothing.
    engine::MenuHandler onResolveMenuItemSelector(engine::Ref* target, const std::string& selector) override;
    engine::CallFuncHandler onResolveCallFuncSelector(engine::Ref* target,
                                                      const std::string& selector) override;
    engine::ControlHandler onResolveControlSelector(engine::Ref* target,
                                                    const std::string& selector) override;
    bool onAssignLayoutMember(engine::Ref* target, const std::string& memberName,
                              engine::Node* node) override;
    bool onAssignLayoutCustomProperty(engine::Ref* target, const std::string& name,
                                      const engine::LayoutValue& value) override;

    virtual void setLocked(bool locked);

    bool isLocked() const { return m_locked; }
    void addEndFunc(const std::function<void()>& function);
    // Runs the end functions once each, in the order added; functions added while they run wait.
    void runEndFunc();
    // Removes the node from its parent in the next frame (a 0.001-second delay, then the removal).
    void removeFromParentNextFrame();

    void onEnter() override;
    void onExit() override;

protected:
    KRNode();
    ~KRNode() override;

    // Gives the button named `name` this object as listener when the name begins with "krButton".
    // Layout classes derived from KRButton::Listener call it first in onRegisterVariable.
    virtual void _setButtonListener(const char* name, engine::Node* node);
    void _clear();
    void _destroy();

    // The presentation flags; each layout class sets its own values in its _clear().
    bool m_isOutSideTouchClose;
    int m_backgroundType;
    int m_openAnimationType;
    int m_closeAnimationType;

private:
    friend KRNode* createLayoutNode<KRNode>();
    static constexpr size_t kReservedEndFuncs = 30;

    bool m_locked;
    std::vector<std::function<void()>> m_endFuncList;
    std::mutex m_endFuncMutex;
};

}  // namespace kestro
