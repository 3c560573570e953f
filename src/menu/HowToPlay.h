// The instructions ("how_to_play.ccbi"), reached from the settings menu: three pages ("howto1"
// to "howto3", one shown at a time over "background") turned with two arrow buttons, "next"
// (id 2, member name beginning with "right_arrow") and "previous" (id 3, "left_arrow"); an arrow
// that would leave the pages is inactive and grey. Labels whose member names begin with
// "description" are set in the game's font. Back (id 1) returns to the settings menu. A new
// screen starts on page 1. Main thread only.
#pragma once

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"

class HowToPlay : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    enum ButtonId {
        kBack = 1,
        kNext = 2,
        kPrevious = 3,
    };
    static constexpr const char* kFontFile = "fonts/Migu-1C-Bold.ttf";

    static HowToPlay* create();

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    void onStart() override;
    int getBackButtonId() const override { return kBack; }

    int getPage() const { return m_page; }

protected:
    HowToPlay();
    ~HowToPlay() override;

    // Besides the "krButton..." members, the two arrows report to this screen.
    void _setButtonListener(const char* name, engine::Node* node) override;

private:
    friend HowToPlay* kestro::createLayoutNode<HowToPlay>();
    void _clear();
    void _destroy();
    // Shows the page `number` (1 to 3) alone; other numbers change nothing.
    void _setBackground(int number);
    void _updateArrow();

    engine::RefPtr<engine::Node> m_background;
    engine::RefPtr<engine::Node> m_howto1;
    engine::RefPtr<engine::Node> m_howto2;
    engine::RefPtr<engine::Node> m_howto3;
    // Children of this screen: they live as long as it does.
    kestro::KRButton* m_rightArrow;
    kestro::KRButton* m_leftArrow;
    int m_page;
    int m_pageCount;
};
