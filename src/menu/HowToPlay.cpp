/*
 * Shows one of three instruction pages at a time and turns them with two arrow buttons.
 * onRegisterVariable collects the pages and arrows from the layout, and onStart shows the first
 * page. From then on m_page is the single state: a tap changes it, then _setBackground and
 * _updateArrow bring the pages and arrows in line with it.
 */
#include "menu/HowToPlay.h"

#include <cstring>

#include "engine/text/Label.h"
#include "menu/MenuSupport_internal.h"
#include "story/GameManager.h"

namespace {

// Accepts a null name, so callers can test a name before checking it.
bool startsWith(const char* name, const char* prefix) {
    return name != nullptr && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

void setActive(kestro::KRButton* button, bool active) {
    if (button != nullptr) {
        button->setActive(active, !active);
    }
}

}  // namespace

HowToPlay* HowToPlay::create() {
    return kestro::createLayoutNode<HowToPlay>();
}

HowToPlay::HowToPlay() {
    _clear();
}

HowToPlay::~HowToPlay() {
    _destroy();
}

void HowToPlay::_clear() {
    m_rightArrow = nullptr;
    // The arrows are plain pointers and need this null: an arrow absent from the layout is then
    // skipped by setActive.
    m_leftArrow = nullptr;
    m_page = 1;
    // Has to agree with the three page members and the limit of 3 in _setBackground.
    m_pageCount = 3;
}

void HowToPlay::_destroy() {
    m_background = nullptr;
    m_howto1 = nullptr;
    m_howto2 = nullptr;
    m_howto3 = nullptr;
}

bool HowToPlay::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    // This runs whatever the target is and does not return, so the label still goes through the
    // checks below. Its font size from the layout is kept.
    if (startsWith(name, "description")) {
        if (auto* label = dynamic_cast<engine::Label*>(node)) {
            label->setTTFConfig({kFontFile, label->getSystemFontSize()});
        }
    }
    if (target == this && name != nullptr) {
        if (std::strcmp(name, "background") == 0) {
            return menu_support::keepMember(m_background, node);
        }
        if (std::strcmp(name, "howto1") == 0) {
            return menu_support::keepMember(m_howto1, node);
        }
        if (std::strcmp(name, "howto2") == 0) {
            return menu_support::keepMember(m_howto2, node);
        }
        if (std::strcmp(name, "howto3") == 0) {
            return menu_support::keepMember(m_howto3, node);
        }
    }
    _setButtonListener(name, node);
    return target == this && (menu_support::isButtonName(name) || startsWith(name, "right_arrow") ||
                              startsWith(name, "left_arrow"));
}

void HowToPlay::_setButtonListener(const char* name, engine::Node* node) {
    if (menu_support::isButtonName(name)) {
        kestro::KRNode::_setButtonListener(name, node);
        return;
    }
    // A node that is no button, or a button with an unrelated name, gets no listener from here.
    auto* button = dynamic_cast<kestro::KRButton*>(node);
    if (button == nullptr) {
        return;
    }
    if (startsWith(name, "right_arrow")) {
        m_rightArrow = button;
    } else if (startsWith(name, "left_arrow")) {
        m_leftArrow = button;
    } else {
        return;
    }
    button->setListener(this);
}

void HowToPlay::onStart() {
    kestro::KRNode::onStart();
    _setBackground(m_page);
    _updateArrow();
}

void HowToPlay::_setBackground(int number) {
    if (number < 1 || number > 3) {
        return;
    }
    engine::Node* pages[] = {m_howto1.get(), m_howto2.get(), m_howto3.get()};
    for (int index = 0; index < 3; ++index) {
        if (pages[index] != nullptr) {
            // Pages count from 1 and the array from 0: for number 2 only index 1, howto2, is
            // visible.
            pages[index]->setVisible(index + 1 == number);
        }
    }
}

void HowToPlay::_updateArrow() {
    // On page 1 of 3 only the right arrow is active, on page 2 both are, on page 3 only the left
    // one.
    setActive(m_leftArrow, m_page > 1);
    setActive(m_rightArrow, m_page < m_pageCount);
}

bool HowToPlay::onTap(kestro::KRButton* button, engine::Touch*) {
    switch (button->getButtonId()) {
        case kNext:
        case kPrevious: {
            // An arrow pressed before it turned inactive still reports its tap: the pages stay
            // within 1 to the page count all the same.
            const int step = button->getButtonId() == kNext ? 1 : -1;
            // On page 3 a late tap on "next" gives 4, which is above 3, so it ends without a sound
            // or a page change.
            if (m_page + step < 1 || m_page + step > m_pageCount) {
                break;
            }
            GameManager::playConfirmSE();
            m_page += step;
            _setBackground(m_page);
            _updateArrow();
            break;
        }
        case kBack:
            GameManager::playCancelSE();
            menu_support::replaceGameNode("settings.ccbi");
            break;
        default:
            break;
    }
    return true;
}
