// What the two earning dialogs share: message lookup, the labels' font, the popups and the busy
// overlay.
#pragma once

#include <string>

namespace engine {
class Label;
class Node;
}  // namespace engine

namespace reward_dialog {

constexpr const char* kFontFile = "fonts/Migu-1C-Bold.ttf";
constexpr const char* kLoadingLayout = "loading.ccbi";

// The text of a message key (the key itself without master data or entry).
std::string text(const std::string& key);
// Gives `label` the dialog font at its current size, when it is a label.
engine::Label* useDialogFont(engine::Node* node);
// A one-button popup with the text of `key` (formatted with `value` when `formatted`).
void showMessage(const char* key);
void showMessage(const std::string& message);
// The busy overlay over the dialog layer, and its removal.
engine::Node* openLoading();
void closeLoading(engine::Node* loading);

}  // namespace reward_dialog
