/*
 * Follows one touch at a time and keeps the item under it selected, then activates the item where
 * the touch ends. The listener is attached on entering the stage and detached on leaving it, which
 * also drops any touch in progress. While touches are handled, select() makes the changes of
 * selection, so the old item is told before the new one.
 */
#include "engine/ui/Menu.h"

#include <new>

#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/Director.h"
#include "engine/ui/MenuItem.h"

namespace engine {

Menu* Menu::create() {
    return autoreleased(new (std::nothrow) Menu(), &Menu::init);
}

bool Menu::init() {
    return Layer::init();
}

Menu::~Menu() = default;

void Menu::onEnter() {
    Layer::onEnter();
    if (!m_touchListener.isAttached()) {
        EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create(
            this, &Menu::onTouchBegan, &Menu::onTouchMoved, &Menu::onTouchEnded, &Menu::onTouchCancelled);
        if (listener) {
            listener->setSwallowTouches(true);
        }
        m_touchListener.attach(this, listener);
    }
}

void Menu::onExit() {
    m_touchListener.detach();
    select(nullptr);
    m_tracking = false;
    Layer::onExit();
}

void Menu::removeChild(Node* child, bool cleanup) {
    // The selected item is not retained, so it is forgotten before the removal can free it. It
    // gets no unselected() call here.
    if (child == m_selected) {
        m_selected = nullptr;
    }
    Layer::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup) {
    m_selected = nullptr;
    Layer::removeAllChildrenWithCleanup(cleanup);
}

MenuItem* Menu::itemForTouch(const Touch* touch) const {
    // Items report rect() in their parent's coordinates, which are this menu's own, so the touch
    // is converted to the same space.
    Vec2 location = convertTouchToNodeSpace(touch);
    const std::vector<Node*>& children = getChildren();
    // Front-most first: the reverse of the drawing order.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (item && item->isVisible() && item->isEnabled() && item->rect().containsPoint(location)) {
            return item;
        }
    }
    return nullptr;
}

void Menu::select(MenuItem* item) {
    if (item == m_selected) {
        return;
    }
    if (m_selected) {
        m_selected->unselected();
    }
    m_selected = item;
    if (m_selected) {
        m_selected->selected();
    }
}

bool Menu::onTouchBegan(Touch* touch, Event*) {
    // A second finger is refused while the first is tracked.
    if (!m_enabled || m_tracking) {
        return false;
    }
    // A hidden ancestor hides the menu too, so the whole chain of parents is checked.
    for (const Node* node = this; node; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    MenuItem* item = itemForTouch(touch);
    if (!item) {
        return false;
    }
    m_tracking = true;
    select(item);
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event*) {
    select(itemForTouch(touch));
}

void Menu::onTouchEnded(Touch* touch, Event*) {
    m_tracking = false;
    MenuItem* item = itemForTouch(touch);
    // The selection and the tracking flag are cleared before the callback runs, so it finds the
    // menu ready for a new touch. A touch that ends off every item activates nothing.
    select(nullptr);
    if (item) {
        retain();  // the item's callback may drop the menu
        item->activate();
        release();
    }
}

void Menu::onTouchCancelled(Touch*, Event*) {
    m_tracking = false;
    select(nullptr);
}

}  // namespace engine
