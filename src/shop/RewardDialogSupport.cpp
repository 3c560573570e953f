/*
 * Small helpers shared by the reward dialogs for message lookup, label font, popups and the
 * loading dialog. Those that need a manager do nothing, or return null, when it does not exist.
 */
#include "shop/RewardDialogSupport_internal.h"

#include "engine/text/Label.h"
#include "framework/KRNode.h"
#include "framework/KRUIManager.h"
#include "framework/SceneManager.h"
#include "shop/ShopSupport_internal.h"

namespace reward_dialog {

std::string text(const std::string& key) {
    return shop_support::message(key);
}

// Returns null for a node that is not a label, which callers use as their type check. A
// bitmap-font label is returned unchanged.
engine::Label* useDialogFont(engine::Node* node) {
    auto* label = dynamic_cast<engine::Label*>(node);
    if (label && !label->isBitmapFont()) {
        label->setSystemFontName(kFontFile);
        label->setSystemFontSize(label->getSystemFontSize());
    }
    return label;
}

// Takes finished text. A string literal picks the overload below instead and is looked up as a
// key.
void showMessage(const std::string& message) {
    if (SceneManager::s_pInstance) {
        SceneManager::s_pInstance->openOneButtonPopup("", message.c_str(), nullptr, nullptr);
    }
}

void showMessage(const char* key) {
    showMessage(text(key));
}

engine::Node* openLoading() {
    return kestro::KRUIManager::s_pInstance ? kestro::KRUIManager::s_pInstance->beginDialog(kLoadingLayout)
                                            : nullptr;
}

// Accepts null, so the result of a failed openLoading can be passed straight in.
void closeLoading(engine::Node* loading) {
    auto* node = dynamic_cast<kestro::KRNode*>(loading);
    if (node && kestro::KRUIManager::s_pInstance) {
        kestro::KRUIManager::s_pInstance->endDialog(node, nullptr);
    }
}

}  // namespace reward_dialog
