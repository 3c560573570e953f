// Pieces every shop screen and ticket dialog shares: binding layout members, the game font and
// translated labels, the player's balances, the busy overlay and message popups.
#pragma once

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"
#include "framework/KRButton.h"

namespace engine {
class Label;
}
namespace kestro {
class KRNode;
}

namespace shop_support {

constexpr const char* kFontFile = "fonts/Migu-1C-Bold.ttf";
constexpr const char* kButtonPrefix = "krButton";
constexpr const char* kShopLayout = "shop.ccbi";
constexpr const char* kLoadingLayout = "loading.ccbi";
constexpr const char* kNotEnoughRubyLayout = "game/not_enough_ruby.ccbi";
constexpr const char* kTicketMenuLayout = "game/ticket_menu.ccbi";
constexpr const char* kExchangeLayout = "game/exchange.ccbi";
// Seconds between two redraws of the balances a screen shows.
constexpr float kLabelRefreshInterval = 0.3f;

// Asset ids of products, exchanges and grants.
constexpr int kAssetStoryTicket = 1;
constexpr int kAssetEndingTicket = 2;
constexpr int kAssetRuby = 9;

using ButtonList = std::vector<engine::RefPtr<kestro::KRButton>>;

inline bool hasPrefix(const char* name, const char* prefix) {
    return name != nullptr && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// Holds `node` in `slot` when it is a T; false (slot unchanged) otherwise.
template <class T>
bool bindMember(engine::RefPtr<T>& slot, engine::Node* node) {
    T* typed = dynamic_cast<T*>(node);
    if (typed == nullptr) {
        return false;
    }
    slot.reset(typed);
    return true;
}

// Counts down the seconds to the next redraw of the balances a screen shows.
class RefreshTimer {
public:
    // True when the time has run out (the next wait then starts).
    bool tick(float dt) {
        m_left -= dt;
        if (m_left >= 0.0f) {
            return false;
        }
        m_left = kLabelRefreshInterval;
        return true;
    }

private:
    float m_left = kLabelRefreshInterval;
};

// Holds `node` in the slot named `name` among `slots`; false when no slot has the name or the node
// is not a T.
template <class T>
bool bindNamed(const char* name, engine::Node* node,
               std::initializer_list<std::pair<const char*, engine::RefPtr<T>*>> slots) {
    for (const auto& [slotName, slot] : slots) {
        if (std::strcmp(name, slotName) == 0) {
            return bindMember(*slot, node);
        }
    }
    return false;
}

// Adds a "krButton" member to the list; false for other names and nodes.
bool collectButton(ButtonList& buttons, const char* name, engine::Node* node);

// The game font at the label's current size, the text left as it is.
void useGameFont(engine::Label* label);
// The game font, and the label's text (a message key in the layout) replaced by its message.
void translate(engine::Label* label);
// A member whose name begins with `prefix` is a label showing a message key: translates it.
// False for other names and nodes.
bool translateMember(const char* name, engine::Node* node, const char* prefix);
// The message of a key (the key itself without one). While a story is the running scene, the
// dialogs over it speak the language the reader reads it in; everywhere else the primary one.
std::string message(const std::string& key);
// "%d" of the value into the label (nothing without a label).
void writeNumber(engine::Label* label, int value);
void writeText(engine::Label* label, const std::string& text);

// The player's balances from the status record (0 before there is one).
int storyTickets();
int endingTickets();
int rubies();
int points();

// Makes every listed button with the id active, or inactive (grey when `gray`).
void setButtonsActive(const ButtonList& buttons, int id, bool active, bool gray);

// A one-button popup with an empty title; `first` runs when it has closed.
void showMessage(const std::string& text, std::function<void()> first = nullptr);
// The busy overlay; null when it cannot be shown. closeLoading accepts null.
kestro::KRNode* openLoading();
void closeLoading(kestro::KRNode* loading);
// Opens "shop.ccbi" on the tab; `closed` runs when the shop has closed. False, with `closed`
// run at once, when the shop cannot be shown, so that a caller waiting for it goes on.
bool openShop(int tab, const std::function<void()>& closed);
// The same, keeping the tab the shop last opened on.
bool openShop(const std::function<void()>& closed);
// Closes a dialog through the dialog manager.
void closeDialog(kestro::KRNode* dialog);

}  // namespace shop_support
