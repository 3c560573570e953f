/*
 * Turns the message keys held by an announcement layout's labels into display text while the
 * layout's named nodes are being registered, and takes no action on button taps.
 */
#include "menu/AnnounceUI.h"

#include <cstring>

#include "engine/text/Label.h"
#include "menu/MenuSupport_internal.h"

AnnounceUI* AnnounceUI::create() {
    return kestro::createLayoutNode<AnnounceUI>();
}

AnnounceUI::AnnounceUI() {
    _clear();
}

void AnnounceUI::_clear() {
    m_isOutSideTouchClose = true;
    m_backgroundType = 1;
    m_openAnimationType = 1;
    m_closeAnimationType = 1;
}

bool AnnounceUI::onRegisterVariable(engine::Ref*, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    // The null test must come first, since strncmp needs a valid string. Five characters make a
    // prefix match, so "label2" qualifies.
    if (name != nullptr && std::strncmp(name, "label", 5) == 0) {
        if (auto* label = dynamic_cast<engine::Label*>(node)) {
            label->setString(menu_support::message(label->getString()));
        }
    }
    return true;
}

bool AnnounceUI::onTap(kestro::KRButton*, engine::Touch*) {
    return false;
}
