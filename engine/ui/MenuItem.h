#pragma once

#include <functional>

#include "engine/scene/Node.h"

namespace engine {

class Sprite;
class SpriteFrame;

// An entry of a Menu: it is selected while a touch of its menu rests on it and activated (its
// callback called with the item) when that touch ends on it. Disabled items ignore touches.
// Main thread only.
class MenuItem : public Node {
public:
    using Callback = std::function<void(Ref* sender)>;

    static MenuItem* create(Callback callback = nullptr);

    void setCallback(Callback callback) { m_callback = std::move(callback); }
    // Calls the callback when the item is enabled.
    virtual void activate();
    virtual void selected() { m_selected = true; }
    virtual void unselected() { m_selected = false; }
    bool isSelected() const { return m_selected; }
    virtual void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    // The item's rectangle in its parent's coordinates.
    Rect rect() const;

protected:
    MenuItem() = default;

private:
    Callback m_callback;
    bool m_selected = false;
    bool m_enabled = true;
};

// A menu item drawn with one picture per state: normal, selected (while pressed) and disabled.
// Missing pictures fall back to the normal one. Its content size is the normal picture's.
class MenuItemImage : public MenuItem {
public:
    static MenuItemImage* create();

    // nullptr clears the picture of that state.
    void setNormalSpriteFrame(SpriteFrame* frame);
    void setSelectedSpriteFrame(SpriteFrame* frame);
    void setDisabledSpriteFrame(SpriteFrame* frame);
    Sprite* getNormalImage() const { return m_normal; }
    Sprite* getSelectedImage() const { return m_selectedImage; }
    Sprite* getDisabledImage() const { return m_disabled; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    MenuItemImage() = default;

private:
    void replace(Sprite** slot, SpriteFrame* frame);
    void updateImages();

    Sprite* m_normal = nullptr;  // children
    Sprite* m_selectedImage = nullptr;
    Sprite* m_disabled = nullptr;
};

}  // namespace engine
