/*
 * Shows a background and a title that follow the button's state, and turns touches into control
 * events. Setters store a value in the look of one state and then call needsLayout, which works
 * out the current state, fills gaps from the normal look and resizes the button. The touch hooks
 * change the highlight, which runs the same path, and the scale, and send their event last. The
 * scale saved when a touch begins is what its end or cancel puts back.
 */
#include "engine/ui/ControlButton.h"

#include <new>

#include "engine/render/Scale9Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/text/Label.h"

namespace engine {

namespace {

// Added on each side of the title: a title of 50 by 14 gives a button of 98 by 38.
constexpr float kMarginH = 24.0f;
constexpr float kMarginV = 12.0f;
constexpr float kZoom = 1.1f;

}  // namespace

ControlButton* ControlButton::create() {
    return autoreleased(new (std::nothrow) ControlButton(), &ControlButton::init);
}

bool ControlButton::init() {
    if (!Control::init()) {
        return false;
    }
    m_background = Scale9Sprite::create();
    m_label = Label::create();
    if (!m_background || !m_label) {
        return false;
    }
    // The background shares the button's origin, so giving it the button's size makes it cover the
    // button exactly.
    m_background->setAnchorPoint(Vec2::ZERO);
    addChild(m_background, 0);
    addChild(m_label, 1);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // The normal look is the last fallback for the font size, so it needs a value above 0.
    look(State::Normal).fontSize = 12;
    needsLayout();
    return true;
}

ControlButton::~ControlButton() = default;

ControlButton::State ControlButton::getState() const {
    // Disabled wins over highlighted: a button disabled while pressed shows its disabled look at
    // once.
    if (!isEnabled()) {
        return State::Disabled;
    }
    return isHighlighted() ? State::Highlighted : State::Normal;
}

void ControlButton::setTitleForState(const std::string& title, State state) {
    look(state).title = title;
    // The flag makes an empty title a real value for this state; without it the state would show
    // the normal title.
    look(state).hasTitle = true;
    needsLayout();
}

std::string ControlButton::getTitleForState(State state) const {
    return look(state).hasTitle ? look(state).title : look(State::Normal).title;
}

void ControlButton::setTitleColorForState(const Color3B& color, State state) {
    look(state).color = color;
    // Any colour is a valid choice, so a flag marks it as set. Fonts and sizes need none: an empty
    // name or a size of 0 means unset.
    look(state).hasColor = true;
    needsLayout();
}

void ControlButton::setTitleTTFForState(const std::string& fontName, State state) {
    look(state).font = fontName;
    needsLayout();
}

void ControlButton::setTitleTTFSizeForState(float size, State state) {
    look(state).fontSize = size;
    needsLayout();
}

void ControlButton::setBackgroundSpriteFrameForState(SpriteFrame* frame, State state) {
    look(state).background.reset(frame);
    needsLayout();
}

void ControlButton::setPreferredSize(const Size& size) {
    m_preferredSize = size;
    needsLayout();
}

void ControlButton::setLabelAnchorPoint(const Vec2& point) {
    m_labelAnchorPoint = point;
    needsLayout();
}

void ControlButton::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    needsLayout();
}

void ControlButton::setHighlighted(bool highlighted) {
    Control::setHighlighted(highlighted);
    needsLayout();
}

void ControlButton::needsLayout() {
    // Setters can run before init has made both children.
    if (!m_label || !m_background) {
        return;  // still being made
    }
    State state = getState();
    const Look& own = look(state);
    const Look& normal = look(State::Normal);
    const std::string& font = !own.font.empty() ? own.font : normal.font;
    float fontSize = own.fontSize > 0 ? own.fontSize : normal.fontSize;
    // Font and title are set only when they differ, so a change of highlight alone does not set
    // them again. An empty label takes its font in any case.
    if (m_label->getSystemFontName() != font || m_label->getSystemFontSize() != fontSize ||
        m_label->getString().empty()) {
        m_label->setSystemFontSize(fontSize);
        m_label->setSystemFontName(font);
    }
    std::string title = getTitleForState(state);
    if (m_label->getString() != title) {
        m_label->setString(title);
    }
    m_label->setColor(own.hasColor ? own.color : normal.color);
    // With no picture for this state or the normal one, the background is hidden and keeps its
    // former frame.
    SpriteFrame* frame = own.background ? own.background.get() : normal.background.get();
    if (frame && m_background->getSpriteFrame() != frame) {
        m_background->setSpriteFrame(frame);
    }
    m_background->setVisible(frame != nullptr);

    Size size = m_preferredSize;
    // Both sides must be above 0 for the preferred size to count; a size of 100 by 0 falls back to
    // the title in both directions. The title and font must already be set here, because the label
    // is measured.
    if (size.width <= 0 || size.height <= 0) {
        const Size& text = m_label->getContentSize();
        size = Size(text.width + 2 * kMarginH, text.height + 2 * kMarginV);
    }
    setContentSize(size);
    m_background->setPreferredSize(size);
    // The label is centred on its point, so m_labelAnchorPoint moves the title without changing
    // the label's own anchor.
    m_label->setAnchorPoint(Vec2(0.5f, 0.5f));
    m_label->setPosition(size.width * m_labelAnchorPoint.x, size.height * m_labelAnchorPoint.y);
}

bool ControlButton::onControlTouchBegan(Touch* touch, Event* event) {
    if (!Control::onControlTouchBegan(touch, event)) {
        return false;
    }
    m_inside = true;
    // Saved before zooming. A button already scaled to 2 grows to 2.2 and later returns to exactly
    // 2, with no rounding left over from dividing.
    m_baseScaleX = getScaleX();
    m_baseScaleY = getScaleY();
    setHighlighted(true);
    if (m_zoomOnTouchDown) {
        setScale(m_baseScaleX * kZoom, m_baseScaleY * kZoom);
    }
    // Sent last, since a handler may drop the button, and sendActionsForControlEvents keeps it
    // alive only until it returns. Nothing after this uses a member.
    sendActionsForControlEvents(eventMask(ControlEvent::TouchDown));
    return true;
}

void ControlButton::onControlTouchMoved(Touch* touch, Event*) {
    if (!isEnabled()) {
        return;
    }
    bool inside = isTouchInside(touch);
    // Crossing the edge sends one enter or exit event and flips the highlight; moves that stay on
    // one side send the matching drag event instead.
    if (inside != m_inside) {
        m_inside = inside;
        setHighlighted(inside);
        sendActionsForControlEvents(
            eventMask(inside ? ControlEvent::TouchDragEnter : ControlEvent::TouchDragExit));
    } else {
        sendActionsForControlEvents(
            eventMask(inside ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside));
    }
}

void ControlButton::onControlTouchEnded(Touch* touch, Event*) {
    bool inside = isTouchInside(touch);
    // Highlight and scale are put back before the event, so handlers see the button at rest.
    setHighlighted(false);
    if (m_zoomOnTouchDown) {
        setScale(m_baseScaleX, m_baseScaleY);
    }
    sendActionsForControlEvents(
        eventMask(inside ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside));
}

void ControlButton::onControlTouchCancelled(Touch*, Event*) {
    setHighlighted(false);
    if (m_zoomOnTouchDown) {
        setScale(m_baseScaleX, m_baseScaleY);
    }
    // Handlers registered only for the touch up events are not called when a touch is cancelled.
    sendActionsForControlEvents(eventMask(ControlEvent::TouchCancel));
}

}  // namespace engine
