/*
 * Shows the past story lines in a scrolling panel with a slider. `GameHistoryText` builds the
 * labels and sizes itself as the scrolled container; `GameHistory` keeps slider and scroll view in
 * step in both directions. A moved slider sets the offset, while `update()` looks each frame for
 * scrolling done by other means and moves the slider. `m_scrollValue` holds the last position both
 * agree on, and `m_following` marks slider changes made by the code so that they are not taken for
 * the player's.
 */
#include "story/GameHistory.h"

#include <cstring>

#include "engine/text/Label.h"
#include "engine/ui/ControlSlider.h"
#include "engine/ui/ScrollView.h"
#include "story/GameManager.h"
#include "story/LayoutMembers_internal.h"

// --- GameHistory ---------------------------------------------------------------------------------

GameHistory* GameHistory::create() {
    return kestro::createLayoutNode<GameHistory>();
}

GameHistory::GameHistory() {
    _clear();
}

GameHistory::~GameHistory() {
    _destroy();
}

void GameHistory::_clear() {
    m_isOutSideTouchClose = false;
    m_backgroundType = 0;
    m_openAnimationType = 0;
    m_closeAnimationType = 0;
    m_scrollValue = 1.0f;
    m_following = false;
    m_closing = false;
}

void GameHistory::_destroy() {
    if (m_slider) {
        // The registered handler captures `this`, so it must be gone before this node is, even if
        // `onEnd()` already removed it.
        m_slider->removeTargetWithActionForControlEvents(this, engine::kAllControlEvents);
    }
    m_scrollview = nullptr;
    m_slider = nullptr;
}

bool GameHistory::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    // Every "label..." member holds a message key in the layout.
    if (std::strncmp(name, "label", 5) == 0) {
        story_layout::prepareMessageLabel(node, kFontFile);
        return true;
    }
    if (std::strcmp(name, "scrollview") == 0) {
        return story_layout::bindMember(m_scrollview, node);
    }
    if (std::strcmp(name, "slider") == 0) {
        return story_layout::bindMember(m_slider, node);
    }
    return false;
}

void GameHistory::onStart() {
    // The text has been laid out already (the container entered the stage first): open at its
    // end, where the newest lines are.
    if (m_scrollview) {
        // The maximum offset corresponds to slider value 1, which is why both values below start
        // at 1.
        m_scrollview->setContentOffset(m_scrollview->maxContainerOffset(), false);
    }
    m_scrollValue = 1.0f;
    if (m_slider) {
        m_slider->addTargetWithActionForControlEvents(
            this,
            [this](engine::Ref*, int event) {
                // The handler is registered for every control event, so the other kinds are
                // filtered out here.
                if (event == engine::eventMask(engine::ControlEvent::ValueChanged)) {
                    _onSliderChanged();
                }
            },
            engine::kAllControlEvents);
        // Setting the value can raise the same event as a drag; the flag makes
        // `_onSliderChanged()` ignore it.
        m_following = true;
        m_slider->setValue(1.0f);
        m_following = false;
    }
}

void GameHistory::onEnd() {
    if (m_slider) {
        m_slider->removeTargetWithActionForControlEvents(this, engine::kAllControlEvents);
    }
}

// Maps the slider linearly onto the offset range. With a low y of -600 and a high y of 0, a value
// of 0.25 gives -600 + 600 * 0.25 = -450. Storing the value first keeps `update()` from treating
// this move as a scroll of its own.
void GameHistory::_onSliderChanged() {
    if (m_following || !m_slider || !m_scrollview) {
        return;
    }
    const float value = m_slider->getValue();
    m_scrollValue = value;
    const engine::Vec2 low = m_scrollview->minContainerOffset();
    const engine::Vec2 high = m_scrollview->maxContainerOffset();
    m_scrollview->setContentOffset(low + (high - low) * value, false);
}

// The inverse of the slider mapping, on y only: an offset of -450 between -600 and 0 gives 150 /
// 600 = 0.25. Content with no room to scroll gives 0, which also avoids dividing by zero. The
// scroll view must be bound; `update()` checks that before calling.
float GameHistory::_currentScrollValue() const {
    const engine::Vec2 low = m_scrollview->minContainerOffset();
    const engine::Vec2 high = m_scrollview->maxContainerOffset();
    const float range = high.y - low.y;
    if (range <= 0.0f) {
        return 0.0f;
    }
    return (m_scrollview->getContentOffset().y - low.y) / range;
}

void GameHistory::update(float) {
    if (!m_scrollview || !m_slider) {
        return;
    }
    const float value = _currentScrollValue();
    // Writing only on a change leaves the slider alone while nothing scrolls.
    if (value != m_scrollValue) {
        m_scrollValue = value;
        m_following = true;
        m_slider->setValue(value);
        m_following = false;
    }
}

// Repeated calls do nothing, so the sound plays once and one removal is requested. The removal
// waits for the next frame because this can run from inside the panel's own tap handling.
void GameHistory::close() {
    if (m_closing) {
        return;
    }
    m_closing = true;
    GameManager::playCancelSE();
    removeFromParentNextFrame();
}

void GameHistory::scrollLines(float lines) {
    if (m_scrollview && !m_closing) {
        m_scrollview->scrollByWheel(lines);
    }
}

bool GameHistory::onTap(kestro::KRButton* button, engine::Touch*) {
    if (button->getButtonId() == kCloseButton) {
        close();
    }
    return true;
}

// --- GameHistoryText -----------------------------------------------------------------------------

GameHistoryText* GameHistoryText::create() {
    return kestro::createLayoutNode<GameHistoryText>();
}

GameHistoryText::GameHistoryText() {
    _clear();
}

GameHistoryText::~GameHistoryText() = default;

void GameHistoryText::_clear() {
    m_isOutSideTouchClose = false;
    m_backgroundType = 0;
    m_openAnimationType = 0;
    m_closeAnimationType = 0;
    m_layoutSize = engine::Size(0, kTop);
    m_ownSize = engine::Size::ZERO;
    m_ownSizeKnown = false;
}

bool GameHistoryText::onRegisterVariable(engine::Ref*, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    return false;
}

void GameHistoryText::onStart() {
    GameManager* game = GameManager::getInstance();
    // Without a game manager the list is empty and the container keeps its starting size or the
    // small size worked out for no lines.
    layoutLines(game ? game->getTextHistory() : std::vector<std::string>());
}

// Can be called again with other lines: the old labels are removed and the layout starts afresh.
// Labels are first placed with y growing downwards from `kTop`, because the final height, needed
// to turn them the right way up, is known only after the last one.
void GameHistoryText::layoutLines(const std::vector<std::string>& lines) {
    // The layout's own size is taken once, since the end of this method overwrites the content
    // size; reading it again would make the container grow with each call.
    if (!m_ownSizeKnown) {
        m_ownSize = getContentSize();
        m_ownSizeKnown = true;
    }
    removeAllChildren();
    m_layoutSize = engine::Size(m_ownSize.width, kTop);
    // Keeps the newest lines: with 5 more than `kMaxLines`, the first 5 are dropped.
    const size_t first = lines.size() > kMaxLines ? lines.size() - kMaxLines : 0;
    float height = kTop;
    for (size_t i = first; i < lines.size(); ++i) {
        engine::Label* label = engine::Label::createWithTTF({kFontFile, kFontSize}, lines[i]);
        if (label == nullptr) {
            // A line whose label could not be made takes no space, so no gap is left for it.
            continue;
        }
        // Anchored at the top left, so `height` is the top edge of the line.
        label->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
        label->setPosition(engine::Vec2(kLeft, height));
        label->setColor(engine::Color3B(64, 64, 64));
        label->setMaxLineWidth(kLineWidth);
        // Measured after the width limit is set, so that a wrapped line counts with its full
        // height.
        const engine::Size taken = label->getContentSize();
        label->setDimensions(taken.width, taken.height);
        addChild(label);
        height += taken.height + kLineGap;
    }
    m_layoutSize.height = height;
    // Short text keeps the layout's size; longer text gets half of that height as extra room. With
    // an own height of 800, text of 300 gives 800 and text of 500 gives 900. At the limit, 400 +
    // 400 is again 800, so the size does not jump.
    const engine::Size content = height < m_ownSize.height / 2.0f
                                     ? m_ownSize
                                     : engine::Size(m_layoutSize.width, height + m_ownSize.height / 2.0f);
    // Laid out downwards from the top; the engine's y axis points up.
    for (engine::Node* child : getChildren()) {
        // In a content height of 900, a label placed 20 from the top moves to y = 880.
        child->setPositionY(content.height - child->getPositionY());
    }
    // This node is the scroll view's container: its size is what scrolls.
    setContentSize(content);
}
