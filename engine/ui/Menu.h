#pragma once

#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/Layer.h"

namespace engine {

class EventListenerTouchOneByOne;
class MenuItem;

// A layer of MenuItems (its direct children). While on stage and visible it claims, and
// swallows, a touch that begins on an enabled visible item (the one drawn on top when items
// overlap): the item under the touch is selected as the touch moves, and the item under it when
// the touch ends is activated. Main thread only.
class Menu : public Layer {
public:
    static Menu* create();
    bool init() override;

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

    void onEnter() override;
    void onExit() override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

protected:
    Menu() = default;
    ~Menu() override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

private:
    MenuItem* itemForTouch(const Touch* touch) const;
    void select(MenuItem* item);

    NodeTouchListener m_touchListener;  // while on stage
    MenuItem* m_selected = nullptr;     // a child, not retained
    bool m_enabled = true;
    bool m_tracking = false;
};

}  // namespace engine
