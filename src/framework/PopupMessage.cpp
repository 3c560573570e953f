/*
 * Drives a message popup from its layout to its result callback. Loading the layout binds four
 * named nodes, each held with one reference, and a caller then fills in texts, callbacks and
 * button look. onTap only records the result, locks the popup and leaves a request, which update
 * turns into endDialog; onEnd then runs the callback that m_result selects. Since setButtonState
 * presets m_result, a close without a tap still has a defined outcome.
 */
#include "framework/PopupMessage.h"

#include <cstring>
#include <utility>

#include "engine/text/Label.h"
#include "framework/KRUIManager.h"
#include "story/GameManager.h"

namespace {

enum ButtonId { kConfirm = 1, kCancel = 2 };

// Takes one reference to `node` as the member `slot` (the layout's node of that name).
template <class T>
bool storeMember(T*& slot, engine::Node* node) {
    // The cast gives null for a null node as well as for one of another class; either way the slot
    // keeps what it held.
    auto* typed = dynamic_cast<T*>(node);
    if (typed == nullptr) {
        return false;
    }
    if (slot != nullptr) {
        slot->release();
    }
    typed->retain();
    slot = typed;
    return true;
}

template <class T>
void releaseMember(T*& slot) {
    if (slot != nullptr) {
        slot->release();
    }
    slot = nullptr;
}

}  // namespace

PopupMessage* PopupMessage::create() {
    return kestro::createLayoutNode<PopupMessage>();
}

// The node pointers must be null before the first binding, because storeMember releases whatever a
// slot holds. _clear does not touch them.
PopupMessage::PopupMessage() {
    m_message = nullptr;
    m_title = nullptr;
    m_one_button_node = nullptr;
    m_two_button_node = nullptr;
    _clear();
}

PopupMessage::~PopupMessage() {
    _destroy();
}

void PopupMessage::_clear() {
    m_isOutSideTouchClose = true;
    m_backgroundType = 1;
    m_openAnimationType = 1;
    m_closeAnimationType = 1;
    m_firstCallback = nullptr;
    m_secondCallback = nullptr;
    m_result = kConfirm;
    m_closeRequested = false;
}

void PopupMessage::_destroy() {
    releaseMember(m_message);
    releaseMember(m_title);
    releaseMember(m_one_button_node);
    releaseMember(m_two_button_node);
}

bool PopupMessage::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    // Runs ahead of the checks below, so it is given every binding, even one for another target.
    _setButtonListener(name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    if (std::strcmp(name, "message") == 0) {
        return storeMember(m_message, node);
    }
    if (std::strcmp(name, "title") == 0) {
        return storeMember(m_title, node);
    }
    if (std::strcmp(name, "one_button_node") == 0) {
        return storeMember(m_one_button_node, node);
    }
    if (std::strcmp(name, "two_button_node") == 0) {
        return storeMember(m_two_button_node, node);
    }
    return false;
}

void PopupMessage::setTitle(const std::string& text) {
    if (m_title != nullptr) {
        m_title->setString(text);
    }
}

void PopupMessage::setMessage(const std::string& text) {
    if (m_message != nullptr) {
        m_message->setString(text);
    }
}

std::string PopupMessage::getTitle() const {
    return m_title != nullptr ? m_title->getString() : std::string();
}

std::string PopupMessage::getMessage() const {
    return m_message != nullptr ? m_message->getString() : std::string();
}

void PopupMessage::setCallback(std::function<void()> first, std::function<void()> second) {
    m_firstCallback = std::move(first);
    m_secondCallback = std::move(second);
}

void PopupMessage::setButtonState(int state) {
    if (state != 0 && state != 1) {
        return;
    }
    const bool oneButton = state == 0;
    if (m_one_button_node != nullptr) {
        m_one_button_node->setVisible(oneButton);
    }
    if (m_two_button_node != nullptr) {
        m_two_button_node->setVisible(!oneButton);
    }
    // With state 1 and no tap, the result stays kCancel and onEnd runs the second callback.
    m_result = oneButton ? kConfirm : kCancel;
}

int PopupMessage::getBackButtonId() const {
    return kCancel;
}

bool PopupMessage::onTap(kestro::KRButton* button, engine::Touch*) {
    // The first tap locks the popup, so a second one before the close cannot change the result or
    // play another sound.
    if (isLocked()) {
        return true;
    }
    switch (button->getButtonId()) {
        case kConfirm:
            GameManager::playConfirmSE();
            m_result = kConfirm;
            break;
        case kCancel:
            GameManager::playCancelSE();
            m_result = kCancel;
            break;
        default:
            return true;
    }
    m_closeRequested = true;
    setLocked(true);
    return true;
}

void PopupMessage::onStart() {
    if (m_message != nullptr) {
        // The cast to int drops a fraction of the layout's size: 24.5 becomes 24.
        m_message->setTTFConfig(
            {kFontFile, static_cast<float>(static_cast<int>(m_message->getSystemFontSize()))});
    }
    if (m_title != nullptr) {
        m_title->setTTFConfig({kFontFile, static_cast<float>(kTitleFontSize)});
    }
}

void PopupMessage::update(float) {
    // The lock alone is no request to close; only a tap on a known button sets both flags.
    if (!isLocked() || !m_closeRequested) {
        return;
    }
    // Cleared before the call, so one tap asks for one close.
    m_closeRequested = false;
    if (kestro::KRUIManager::s_pInstance != nullptr) {
        kestro::KRUIManager::s_pInstance->endDialog(this, nullptr);
    }
}

void PopupMessage::onEnd() {
    // The callbacks may open another popup; they run after this one has left the stage.
    if (m_result == kConfirm && m_firstCallback) {
        m_firstCallback();
    } else if (m_result == kCancel && m_secondCallback) {
        m_secondCallback();
    }
}
