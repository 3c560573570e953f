// Binding helpers shared by the story's layout classes: a member of the expected type kept with
// one reference, and the buttons of a layout collected in file order.
#pragma once

#include <cstring>
#include <vector>

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"

namespace story_layout {

// Keeps `node` in `slot` when it is a T; false (slot unchanged) otherwise.
template <class T>
bool bindMember(engine::RefPtr<T>& slot, engine::Node* node) {
    auto* typed = dynamic_cast<T*>(node);
    if (typed == nullptr) {
        return false;
    }
    slot.reset(typed);
    return true;
}

inline bool isButtonName(const char* name) {
    return name != nullptr && std::strncmp(name, "krButton", 8) == 0;
}

// Appends the button named `name` to `buttons` when the name marks a button.
inline void collectButton(std::vector<engine::RefPtr<kestro::KRButton>>& buttons, const char* name,
                          engine::Node* node) {
    if (!isButtonName(name)) {
        return;
    }
    if (auto* button = dynamic_cast<kestro::KRButton*>(node)) {
        buttons.emplace_back(button);
    }
}

}  // namespace story_layout
