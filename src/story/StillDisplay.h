// The still viewer ("still_display.ccbi"): the stills of GameManager's current episode shown one
// after the other, a tap for the next; after the last it moves on to the character explanation
// screen. Opened by the character page as the game node. Main thread only.
#pragma once

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"

namespace engine {
class Sprite;
}

class StillDisplay : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    static constexpr int kNextButton = 0;
    static constexpr const char* kNextLayout = "character_explanation.ccbi";

    static StillDisplay* create();

    // Shows still number `index` of the current episode; false (the picture unchanged) when the
    // episode is unknown or has no such still.
    bool _setStillTexture(int index);
    int getStillIndex() const { return m_stillIndex; }

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    void onStart() override;

protected:
    StillDisplay();
    ~StillDisplay() override;

private:
    friend StillDisplay* kestro::createLayoutNode<StillDisplay>();
    void _clear();

    engine::RefPtr<engine::Sprite> m_still;
    int m_stillIndex;
};
