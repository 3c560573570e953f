/*
 * Asks the player to confirm a ruby cost and reports the choice once the dialog has ended. onTap
 * only records the choice, marks the dialog as closing and locks it; the next update closes it,
 * and onEnd then runs the callback that fits the choice. The balance on screen is redrawn by a
 * timer in update, apart from the check in onTap, which reads the current balance itself.
 */
#include "shop/ConsumeRubyUI.h"

#include <cstring>
#include <utility>

#include "engine/text/Label.h"
#include "framework/KRUIManager.h"
#include "shop/ShopContent.h"
#include "story/GameManager.h"

namespace {

enum ButtonId { kConsume = 1, kCancel = 2, kShop = 3 };

}  // namespace

ConsumeRubyUI* ConsumeRubyUI::create() {
    return kestro::createLayoutNode<ConsumeRubyUI>();
}

ConsumeRubyUI::ConsumeRubyUI() {
    _clear();
}

ConsumeRubyUI::~ConsumeRubyUI() {
    _destroy();
}

void ConsumeRubyUI::_clear() {
    m_consumeRuby = 0;
    // Cancel is the starting choice, so a dialog that ends without a button press runs the cancel
    // callback.
    m_choice = kChoiceCancel;
    m_closing = false;
    m_labelCountdown = shop_support::RefreshTimer();
    m_consumeCallback = nullptr;
    m_cancelCallback = nullptr;
}

void ConsumeRubyUI::_destroy() {
    m_message.reset();
    m_consume_ruby.reset();
    m_ruby_num.reset();
    m_two_button_node.reset();
}

bool ConsumeRubyUI::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    // Runs before the target check, so nodes registered for another target are offered to the
    // button listener too.
    _setButtonListener(name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    using shop_support::bindMember;
    if (std::strcmp(name, "message") == 0 && bindMember(m_message, node)) {
        shop_support::useGameFont(m_message.get());
        return true;
    }
    // The alternatives are tried in order and stop at the first that takes the node; false tells
    // the caller that no member matched.
    return shop_support::bindNamed<engine::Label>(
               name, node, {{"consume_ruby", &m_consume_ruby}, {"ruby_num", &m_ruby_num}}) ||
           shop_support::bindNamed<engine::Node>(name, node, {{"two_button_node", &m_two_button_node}}) ||
           shop_support::translateMember(name, node, "title");
}

void ConsumeRubyUI::setMessage(const std::string& text) {
    shop_support::writeText(m_message.get(), text);
}

void ConsumeRubyUI::setConsumeRuby(int rubies) {
    // The number is kept beside the label because the consume button compares it with the balance.
    m_consumeRuby = rubies;
    shop_support::writeNumber(m_consume_ruby.get(), rubies);
}

void ConsumeRubyUI::setCallback(std::function<void()> consume, std::function<void()> cancel) {
    m_consumeCallback = std::move(consume);
    m_cancelCallback = std::move(cancel);
}

void ConsumeRubyUI::onStart() {
    _updateLabels();
}

void ConsumeRubyUI::_updateLabels() {
    shop_support::writeNumber(m_ruby_num.get(), shop_support::rubies());
}

void ConsumeRubyUI::update(float dt) {
    if (m_labelCountdown.tick(dt)) {
        _updateLabels();
    }
    // Both flags are needed: the lock alone does not mean that a choice was made. Clearing
    // m_closing first makes closeDialog run once for each choice.
    if (isLocked() && m_closing) {
        m_closing = false;
        shop_support::closeDialog(this);
    }
}

int ConsumeRubyUI::getBackButtonId() const {
    return kCancel;
}

bool ConsumeRubyUI::onTap(kestro::KRButton* button, engine::Touch*) {
    // Once a choice has locked the dialog, further taps are swallowed, so a second tap cannot
    // change m_choice before the close.
    if (isLocked()) {
        return true;
    }
    switch (button->getButtonId()) {
        case kConsume:
            // With a cost of 50, a balance of 49 opens the notice and leaves the dialog unlocked,
            // so the player can buy rubies and try again; a balance of 50 goes on.
            if (shop_support::rubies() < m_consumeRuby) {
                if (kestro::KRUIManager::s_pInstance != nullptr) {
                    kestro::KRUIManager::s_pInstance->beginDialog(shop_support::kNotEnoughRubyLayout);
                }
                break;
            }
            GameManager::playConfirmSE();
            m_choice = kChoiceConsume;
            m_closing = true;
            setLocked(true);
            break;
        case kCancel:
            GameManager::playCancelSE();
            m_choice = kChoiceCancel;
            m_closing = true;
            setLocked(true);
            break;
        case kShop:
            GameManager::playConfirmSE();
            // The dialog is not locked here and needs no callback from the shop, since the timer
            // in update picks up a changed balance.
            shop_support::openShop(ShopContent::kTabRuby, nullptr);
            break;
        default:
            break;
    }
    return true;
}

void ConsumeRubyUI::onEnd() {
    // The callbacks may open the next dialog; they run once this one has left the stage.
    if (m_choice == kChoiceConsume && m_consumeCallback) {
        m_consumeCallback();
    } else if (m_choice == kChoiceCancel && m_cancelCallback) {
        m_cancelCallback();
    }
}
