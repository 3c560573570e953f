/*
 * Menu items keep their selected and enabled state and run a callback when activated. The picture
 * variant turns that state into the visibility of up to three child sprites: each change of state
 * or picture ends in updateImages(), which shows at most one of them.
 */
#include "engine/ui/MenuItem.h"

#include <new>

#include "engine/render/Sprite.h"

namespace engine {

MenuItem* MenuItem::create(Callback callback) {
    MenuItem* item = autoreleased(new (std::nothrow) MenuItem(), &MenuItem::init);
    if (item) {
        item->setAnchorPoint(Vec2(0.5f, 0.5f));
        item->m_callback = std::move(callback);
    }
    return item;
}

void MenuItem::activate() {
    if (m_enabled && m_callback) {
        Callback callback = m_callback;  // the callback may replace itself
        callback(this);
    }
}

Rect MenuItem::rect() const {
    const Size& size = getContentSize();
    // The position is that of the anchor point, so the origin lies back from it by the anchor's
    // share of the size. A 40 by 20 item at (100, 50) with a centred anchor starts at (80, 40).
    // Scale and rotation are not counted.
    Vec2 origin = getPosition() - Vec2(size.width * getAnchorPoint().x, size.height * getAnchorPoint().y);
    return Rect(origin, size);
}

MenuItemImage* MenuItemImage::create() {
    MenuItemImage* item = autoreleased(new (std::nothrow) MenuItemImage(), &MenuItemImage::init);
    if (item) {
        item->setAnchorPoint(Vec2(0.5f, 0.5f));
    }
    return item;
}

void MenuItemImage::replace(Sprite** slot, SpriteFrame* frame) {
    if (*slot) {
        removeChild(*slot);
        *slot = nullptr;
    }
    if (frame) {
        *slot = Sprite::createWithSpriteFrame(frame);
        if (*slot) {
            (*slot)->setAnchorPoint(Vec2::ZERO);
            addChild(*slot);
        }
    }
    // Without a normal picture the item keeps its last content size, and with it the area that
    // takes touches.
    if (m_normal) {
        setContentSize(m_normal->getContentSize());
    }
    // A new sprite may belong to a state the item is not in, so visibility is worked out again.
    updateImages();
}

void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame) {
    replace(&m_normal, frame);
}

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame) {
    replace(&m_selectedImage, frame);
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame) {
    replace(&m_disabled, frame);
}

void MenuItemImage::updateImages() {
    Sprite* shown = m_normal;
    // A disabled item does not show the selected picture, even if it is still marked selected;
    // with no disabled picture it shows the normal one.
    if (!isEnabled() && m_disabled) {
        shown = m_disabled;
    } else if (isEnabled() && isSelected() && m_selectedImage) {
        shown = m_selectedImage;
    }
    for (Sprite* sprite : {m_normal, m_selectedImage, m_disabled}) {
        if (sprite) {
            sprite->setVisible(sprite == shown);
        }
    }
}

void MenuItemImage::selected() {
    MenuItem::selected();
    updateImages();
}

void MenuItemImage::unselected() {
    MenuItem::unselected();
    updateImages();
}

void MenuItemImage::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    updateImages();
}

}  // namespace engine
