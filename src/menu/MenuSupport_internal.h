// Helpers shared by the menu screens: message texts, the standard popups, leaving for a story
// and coming back to a chosen menu screen, the hero node of the current episode and the ticket
// label. Main thread only.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"

namespace engine {
class Label;
class Node;
}  // namespace engine
namespace kestro {
class KRNode;
}

namespace menu_support {

// Layout members: "krButton..." names a button; a member is kept when it has the type the
// screen expects (a layout of another shape leaves the slot empty and the screen does without).
inline bool isButtonName(const char* name) {
    return name != nullptr && std::strncmp(name, "krButton", 8) == 0;
}
template <class T>
bool keepMember(engine::RefPtr<T>& slot, engine::Node* node) {
    T* typed = dynamic_cast<T*>(node);
    if (typed != nullptr) {
        slot.reset(typed);
    }
    return typed != nullptr;
}
// Appends the member to `buttons` in layout order when it is a button.
inline void addButton(std::vector<engine::RefPtr<kestro::KRButton>>& buttons, const char* name,
                      engine::Node* node) {
    auto* button = isButtonName(name) ? dynamic_cast<kestro::KRButton*>(node) : nullptr;
    if (button != nullptr) {
        buttons.emplace_back(button);
    }
}

// The text of a message key (the key itself without master data).
std::string message(const std::string& key);

// The message popups with an empty title; a missing callback does nothing.
void openOneButtonPopup(const std::string& key, std::function<void()> closed);
void openTwoButtonPopup(const std::string& key, std::function<void()> yes, std::function<void()> no);

// Replaces the full screen of the running scene with `layout`.
void replaceGameNode(const char* layout);

// Opens the dialog `layout`; `closed` runs when it has closed. False (nothing runs) when the
// layout cannot be shown.
bool openDialog(const char* layout, std::function<void()> closed);

// The busy overlay "loading.ccbi" while a store or server exchange runs; closing it when it
// could not be opened does nothing.
engine::RefPtr<kestro::KRNode> openBusyOverlay();
void closeBusyOverlay(const engine::RefPtr<kestro::KRNode>& overlay);

// Starts the story opened in the story state; when it ends, a new main menu scene shows
// `returnLayout` (a plain main menu for nullptr).
void startGameReturningTo(const char* returnLayout);

// Starts the prologue from its save, returning to a plain main menu. Without a save it asks the
// server to open the prologue (the answer stores the save) and tries again after a success. A
// failure has already been shown to the player: it runs `failed` (which may be empty) instead of
// asking again, so that an offline player is not held in a loop of error popups. So does a save
// that still does not load after a few answers.
void startPrologue(std::function<void()> failed);

// Opens the publisher's page on social network `network` (0, 1, 2: the pages reported as
// "facebook", "twitter", "instagram") in the browser, its address a build setting (nothing opens
// when it is empty), and reports the event to the offer wall; other numbers do nothing. The
// menus' buttons of the three carry consecutive ids in that order.
void openSocialPage(int network);

// Shows the member of `nodes` (one per hero, episodes 2 to 5 in order) that belongs to
// `episodeId`, hides the others.
void showHeroNode(const engine::RefPtr<engine::Node> (&nodes)[4], int episodeId);

// Writes the player's story ticket count to `label` (nothing without a status or label).
void writeTicketLabel(engine::Label* label);

}  // namespace menu_support
