#pragma once

#include <string>

#include "engine/math/Rect.h"
#include "framework/KRNode.h"

namespace engine {
class EventListenerTouchOneByOne;
class Event;
class Touch;
}  // namespace engine

namespace kestro {

// The only kind of button: a layout node (custom class "KRButton") whose children are its
// pictures. It reports taps to its listener, grows to 1.15 times its scale over 7 frames while
// pressed (a negative id switches that look off), can be made inactive (optionally drawn grey
// through "GRAY_SHADER"), and carries the layout's custom properties "id", "block" and "sku".
// With "block" non-zero a touch it handles goes no further; with "block" 0 the listeners below
// (a scroll view) see the same touch. Main thread only.
class KRButton : public KRNode {
public:
    // Receiver of a button's taps. Only onTapBegin, onTap and onTapEnd are raised.
    class Listener {
    public:
        // The touch began and ended inside the button. Return true when the tap is fully
        // handled (the screen may have removed the button); false makes the button also call
        // onTapEnd and, with "block" set, stop the touch.
        virtual bool onTap(KRButton* button, engine::Touch* touch);
        virtual void onRepeat(KRButton* button);
        virtual void onTapBegin(KRButton* button, engine::Touch* touch);
        virtual void onTapEnd(KRButton* button, engine::Touch* touch);
        virtual void onDragBegin(KRButton* button, engine::Touch* touch);
        virtual void onDragUpdate(KRButton* button, engine::Touch* touch);
        virtual void onDragEnd(KRButton* button, engine::Touch* touch);
    };

    static KRButton* create();

    // Not owned; the listener must outlive its registration (screens own their buttons).
    void setListener(Listener* value) { m_listener = value; }
    Listener* getListener() const { return m_listener; }
    int getButtonId() const { return m_buttonId; }
    void setButtonId(int id) { m_buttonId = id; }
    bool isBlock() const { return m_block != 0; }
    const std::string& getSku() const { return m_sku; }

    // Active buttons react to new touches; inactive ones do not (a press under way continues).
    // `gray` draws an inactive button's sprites in grey.
    void setActive(bool active, bool gray);
    bool isActive() const { return m_activeState == 0; }
    // Inactive and drawn in grey.
    bool isGray() const;
    bool isRecursiveVisible() const;
    // Whether a touch that began on the button is currently inside it.
    bool isPressed() const { return m_pressed; }
    // Reports a tap as a touch that began and ended inside the button does: the listener's onTap,
    // then its onTapEnd when onTap left the tap unhandled. `touch` is null when a key stands in
    // for the finger. Returns whether onTap handled it (the screen may have removed the button);
    // false without a listener.
    bool tap(engine::Touch* touch);

    bool onRegisterCustomProperty(engine::Ref* target, const char* name,
                                  const engine::LayoutValue& value) override;
    void onStart() override;
    void update(float dt) override;
    void onEnter() override;
    void onExit() override;

protected:
    KRButton();
    ~KRButton() override;

private:
    friend KRButton* createLayoutNode<KRButton>();

    bool _onTouchBegan(engine::Touch* touch, engine::Event* event);
    void _onTouchMoved(engine::Touch* touch, engine::Event* event);
    void _onTouchEnded(engine::Touch* touch, engine::Event* event);
    void _onTouchCancelled(engine::Touch* touch, engine::Event* event);
    bool _isInside(engine::Touch* touch) const;
    void _applyGray(bool gray);
    void _removeTouchListener();
    void _clear();

    engine::EventListenerTouchOneByOne* m_touchListener;
    Listener* m_listener;
    int m_buttonId;
    int m_block;
    engine::Rect m_touchRect;
    std::string m_sku;
    float m_baseScale;
    int m_activeState;
    bool m_pressed;
    int m_animationStep;
    float m_animationProgress;
};

}  // namespace kestro
