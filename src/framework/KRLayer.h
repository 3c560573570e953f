#pragma once

#include <vector>

#include "engine/layout/AnimationManagerDelegate.h"
#include "engine/layout/MemberVariableAssigner.h"
#include "engine/layout/SelectorResolver.h"
#include "engine/scene/Layer.h"

namespace engine {
class EventListenerTouchAllAtOnce;
class EventListenerTouchOneByOne;
}  // namespace engine

namespace kestro {

// A full-area layer that receives touches itself and stops their propagation when they start
// inside it. It claims every touch while it and its ancestors are visible; propagation is decided
// by the touch's start location (where the finger first touched), never its current one, so a
// touch that starts inside and moves out is still treated as inside. The touch guard of the
// dialog manager derives from it. Main thread only.
class KRLayer : public engine::Layer,
                public engine::AnimationManagerDelegate,
                public engine::SelectorResolver,
                public engine::MemberVariableAssigner {
public:
    // Called on entering the stage: enableTouch(0).
    virtual void initTouches();
    virtual void onStart();
    virtual void onEnd();
    // Layout bindings, as for KRNode: no member is taken, selectors resolve to handlers that do
    // nothing, custom properties are not taken.
    virtual bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node);
    void completedAnimationSequenceNamed(const std::string& name) override;
    virtual engine::MenuHandler onRegisterMenuItem(engine::Ref* target, const char* name);
    virtual engine::CallFuncHandler onRegisterCallFunction(engine::Ref* target, const char* name);
    engine::MenuHandler onResolveMenuItemSelector(engine::Ref* target, const std::string& selector) override;
    engine::CallFuncHandler onResolveCallFuncSelector(engine::Ref* target,
                                                      const std::string& selector) override;
    engine::ControlHandler onResolveControlSelector(engine::Ref* target,
                                                    const std::string& selector) override;
    bool onAssignLayoutMember(engine::Ref* target, const std::string& memberName,
                              engine::Node* node) override;
    bool onAssignLayoutCustomProperty(engine::Ref* target, const std::string& name,
                                      const engine::LayoutValue& value) override;
    // Never raised by the layer itself.
    virtual void lxTouchLongTapped(engine::Touch* touch, engine::Event* event);

    // (Re)creates the single-touch listener: at fixed `priority` when it is not 0, else at the
    // layer's scene-graph priority. The listener does not swallow.
    void enableTouch(int priority);
    // The same for the multi-touch listener.
    void enableTouches(int priority);
    // True when this node and every ancestor are visible.
    bool _checkVisible() const;

    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void onTouchCancelled(engine::Touch* touch, engine::Event* event) override;
    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesCancelled(const std::vector<engine::Touch*>& touches, engine::Event* event) override;

    void onEnter() override;
    void onExit() override;

protected:
    KRLayer();
    ~KRLayer() override;

    // Whether the touch started inside (0, 0, content width, content height) of this layer.
    bool _isStartInside(const engine::Touch* touch) const;
    void _clear();
    void _destroy();

private:
    void _removeListeners();

    engine::EventListenerTouchOneByOne* m_touchListener;
    engine::EventListenerTouchAllAtOnce* m_touchesListener;
};

}  // namespace kestro
