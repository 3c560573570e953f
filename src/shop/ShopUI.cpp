/*
 * Runs the shop dialog: tabs, balances, the product list with its slider, and the ways to earn
 * points. Taps on a tab or on the offer wall only record a request; update carries it out on its
 * next run, together with the wait for the products, the slider and the balance labels. List and
 * slider follow each other through m_scrollValue, a position from 0 at the top to 1 at the bottom,
 * and m_movingSlider keeps the slider's own event from moving the list back. _switchState is the
 * one place that rebuilds the list, and it resets both to the top.
 */
#include "shop/ShopUI.h"

#include <cstring>

#include "data/MasterDataManager.h"
#include "engine/text/Label.h"
#include "engine/ui/ControlSlider.h"
#include "engine/ui/ScrollView.h"
#include "shop/PointGetSelect.h"
#include "shop/ShopContent.h"
#include "shop/ShopServices.h"
#include "shop/ShopSupport_internal.h"
#include "story/GameManager.h"

namespace {

enum ButtonId { kClose = 1, kTicketTab = 2, kRubyTab = 3, kExchangeTab = 4, kOfferWall = 8, kEarnPoints = 9 };

// A tab button's two looks: its child with tag 0 while its tab is shown, tag 1 otherwise.
constexpr int kShownLookTag = 0;
constexpr int kOtherLookTag = 1;

// Button ids do not follow the tab numbers: tab 0 belongs to button 3 and tab 1 to button 2.
// Values outside the known tabs count as the exchange tab.
int buttonOfTab(int tab) {
    switch (tab) {
        case ShopContent::kTabRuby:
            return kRubyTab;
        case ShopContent::kTabTicket:
            return kTicketTab;
        default:
            return kExchangeTab;
    }
}

// Accepts null, so a button without one of the two look children is simply left as it is.
void showNode(engine::Node* node, bool visible) {
    if (node != nullptr) {
        node->setVisible(visible);
    }
}

bool productsReady() {
    const MasterDataManager* master = MasterDataManager::getInstance();
    return master != nullptr && master->isProductsReady();
}

}  // namespace

int ShopUI::s_defaultShopType = ShopContent::kTabRuby;

ShopUI* ShopUI::create() {
    return kestro::createLayoutNode<ShopUI>();
}

ShopUI::ShopUI() {
    _clear();
}

ShopUI::~ShopUI() {
    _destroy();
}

void ShopUI::_clear() {
    m_isOutSideTouchClose = false;
    m_backgroundType = 0;
    m_openAnimationType = 0;
    m_closeAnimationType = 0;
    m_scrollValue = 0.0f;
    m_productsShown = false;
    m_requestedTab = s_defaultShopType;
    m_tabChangePending = false;
    // 0 is idle, 1 means a tap asked for the offer wall, 2 means it has been handed over and its
    // callback is awaited.
    m_offerWallState = 0;
    m_labelCountdown = shop_support::RefreshTimer();
    m_movingSlider = false;
    // No tab has been shown yet; -1 matches none of them.
    m_shownTab = -1;
    m_productWait = 0.0f;
}

void ShopUI::_destroy() {
    m_story_label.reset();
    m_ruby_label.reset();
    m_point_label.reset();
    m_shop_content.reset();
    m_slider.reset();
    m_buttons.clear();
    m_loadingDialog.reset();
}

bool ShopUI::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    using shop_support::bindMember;
    // Buttons are collected first, by prefix and type; _switchState later goes through this list
    // to find the tab buttons.
    if (shop_support::collectButton(m_buttons, name, node)) {
        return true;
    }
    if (shop_support::bindNamed<engine::Label>(name, node,
                                               {{"story_label", &m_story_label},
                                                {"ruby_label", &m_ruby_label},
                                                {"point_label", &m_point_label}})) {
        return true;
    }
    if (std::strcmp(name, "shop_content") == 0) {
        return bindMember(m_shop_content, node);
    }
    if (std::strcmp(name, "slider") == 0) {
        return bindMember(m_slider, node);
    }
    // The balance labels end in "label" rather than begin with it, so they are not caught here.
    if (shop_support::hasPrefix(name, "label")) {
        // Captions keep the layout's text; only the font changes.
        auto* label = dynamic_cast<engine::Label*>(node);
        shop_support::useGameFont(label);
        return label != nullptr;
    }
    return false;
}

// Null without a scroll view, or when its container is not a ShopContent; _switchState then
// changes only the buttons and the position.
ShopContent* ShopUI::getContent() const {
    return m_shop_content ? dynamic_cast<ShopContent*>(m_shop_content->getContainer()) : nullptr;
}

void ShopUI::onStart() {
    if (!ShopServices::isOfferWallConnected()) {
        ShopServices::connectOfferWall();
    }
    if (m_shop_content) {
        m_shop_content->setContentOffset(m_shop_content->maxContainerOffset(), false);
    }
    if (m_slider) {
        // Taking the old handler off first keeps a repeated start from leaving two of them on the
        // slider.
        m_slider->removeTargetWithActionForControlEvents(this, engine::kAllControlEvents);
        m_slider->addTargetWithActionForControlEvents(
            this, [this](engine::Ref* sender, int event) { valueChanged(sender, event); },
            engine::kAllControlEvents);
    }
    // The refresh timer first runs out after 0.3 seconds, so the balances are written here for the
    // time before that.
    _updateLabels();
    m_scrollValue = 0.0f;
    _setSliderValue(0.0f);
    if (productsReady()) {
        m_productsShown = true;
        _switchState(s_defaultShopType);
    } else {
        // Held until update closes it; null is fine, as closeLoading accepts it.
        m_loadingDialog.reset(shop_support::openLoading());
    }
}

void ShopUI::update(float dt) {
    m_productWait += dt;
    // A store that never describes the products would keep the player behind the overlay for
    // good: after a while the list shows what it has (undescribed products say so in their rows).
    if (!m_productsShown && (productsReady() || m_productWait > kProductWaitSeconds)) {
        m_productsShown = true;
        shop_support::closeLoading(m_loadingDialog.get());
        m_loadingDialog.reset();
        _switchState(s_defaultShopType);
    }
    const float value = _getScrollValue();
    // The slider is set only when the list has moved since the last look, for example by a drag or
    // a glide.
    if (value != m_scrollValue) {
        m_scrollValue = value;
        _setSliderValue(value);
    }
    if (m_labelCountdown.tick(dt)) {
        _updateLabels();
    }
    // Comes after the first filling above, so a tab tapped in the meantime wins over the default
    // one when both fall in the same update. Of several taps before an update, the last one
    // counts.
    if (m_tabChangePending) {
        m_tabChangePending = false;
        _switchState(m_requestedTab);
    }
    if (m_offerWallState == 1) {
        // Moved on before the call, because the wall may fail at once and its callback sets 0;
        // setting 2 afterwards would leave the button dead.
        m_offerWallState = 2;
        // Keeps the dialog alive until the wall has answered, even if the player closes the shop
        // first.
        engine::RefPtr<ShopUI> self(this);
        ShopServices::showOfferWall([self]() { self->m_offerWallState = 0; },
                                    [self]() { self->m_offerWallState = 0; });
    }
}

int ShopUI::getBackButtonId() const {
    return kClose;
}

bool ShopUI::onTap(kestro::KRButton* button, engine::Touch*) {
    if (isLocked()) {
        return true;
    }
    switch (button->getButtonId()) {
        case kClose:
            GameManager::playCancelSE();
            shop_support::closeDialog(this);
            setLocked(true);
            break;
        case kTicketTab:
            m_requestedTab = ShopContent::kTabTicket;
            m_tabChangePending = true;
            break;
        case kRubyTab:
            m_requestedTab = ShopContent::kTabRuby;
            m_tabChangePending = true;
            break;
        case kExchangeTab:
            m_requestedTab = ShopContent::kTabExchange;
            m_tabChangePending = true;
            break;
        case kOfferWall:
            if (!ShopServices::isOfferWallConnected()) {
                shop_support::showMessage(shop_support::message("MS_TAPJOY_FAILED"));
            } else if (m_offerWallState == 0) {
                m_offerWallState = 1;
            }
            break;
        case kEarnPoints:
            // Video or offer wall, chosen in the dialog; the labels above show the new points
            // within 0.3 seconds of their arrival.
            GameManager::playConfirmSE();
            PointGetSelect::open();
            break;
        default:
            break;
    }
    return true;
}

// Shows a tab: first the buttons, then the rows, then the position. The position comes last
// because the offsets it uses depend on the height that the new rows give the list.
void ShopUI::_switchState(int tab) {
    const int shownButton = buttonOfTab(tab);
    for (const engine::RefPtr<kestro::KRButton>& button : m_buttons) {
        const bool shown = button->getButtonId() == shownButton;
        // The button of the shown tab goes inactive so that it cannot rebuild the same list; each
        // other collected button is made active, whether it belongs to a tab or not.
        button->setActive(!shown, false);
        showNode(button->getChildByTag(kShownLookTag), shown);
        showNode(button->getChildByTag(kOtherLookTag), !shown);
    }
    if (ShopContent* content = getContent()) {
        content->switchState(tab);
    }
    m_shownTab = tab;
    m_scrollValue = 0.0f;
    _setSliderValue(0.0f);
    // The new list starts at its top, where the bar's 0 is.
    _scrollTo(0.0f);
}

void ShopUI::_updateLabels() {
    shop_support::writeNumber(m_story_label.get(), shop_support::storyTickets());
    shop_support::writeNumber(m_ruby_label.get(), shop_support::rubies());
    shop_support::writeNumber(m_point_label.get(), shop_support::points());
}

// Gives the list's position as a share of its range: with low at -270, high at 0 and an offset of
// -135 it is (-135 + 270) / 270 = 0.5. A list with nothing to scroll has no range and gives 0,
// which also avoids a division by zero.
float ShopUI::_getScrollValue() const {
    if (!m_shop_content) {
        return 0.0f;
    }
    const float offset = m_shop_content->getContentOffset().y;
    const float low = m_shop_content->minContainerOffset().y;
    const float high = m_shop_content->maxContainerOffset().y;
    return high - low > 0.0f ? (offset - low) / (high - low) : 0.0f;
}

void ShopUI::_setSliderValue(float value) {
    if (!m_slider) {
        return;
    }
    // Setting the bar sends its value-changed event; the list is where the value came from, and
    // moving it there again would stop a glide or a spring-back under way.
    m_movingSlider = true;
    m_slider->setValue(value);
    m_movingSlider = false;
}

// The inverse of _getScrollValue: with low.y at -270 and high.y at 0, a value of 0.25 gives
// -202.5. The list jumps there without animation, so it keeps up with a dragged slider.
void ShopUI::_scrollTo(float value) {
    if (!m_shop_content) {
        return;
    }
    const engine::Vec2 low = m_shop_content->minContainerOffset();
    const engine::Vec2 high = m_shop_content->maxContainerOffset();
    m_shop_content->setContentOffset(low + (high - low) * value, false);
}

void ShopUI::valueChanged(engine::Ref*, int event) {
    // The handler is registered for all control events, so the others are dropped here, along with
    // the changes _setSliderValue makes itself.
    if (event != engine::eventMask(engine::ControlEvent::ValueChanged) || m_movingSlider || !m_slider) {
        return;
    }
    // Stored along with the move, because update compares the list's position with this value.
    m_scrollValue = m_slider->getValue();
    _scrollTo(m_scrollValue);
}
