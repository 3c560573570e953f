/*
 * Shows a page of story text part by part and fits the name plate to the speaker. The layout hands
 * its nodes to onRegisterVariable, onStart sets the fonts on the labels bound by then, and setText
 * and next move through the text. The object remembers the number of the part on screen but not
 * the text, so the caller has to pass the same string to setText and to each following next.
 */
#include "story/GameText.h"

#include <cmath>
#include <cstring>

#include "engine/text/Label.h"
#include "framework/KRLabel.h"
#include "story/GameManager.h"
#include "story/LayoutBinding_internal.h"

GameText* GameText::create() {
    return kestro::createLayoutNode<GameText>();
}

GameText::GameText() {
    _clear();
}

GameText::~GameText() {
    _destroy();
}

void GameText::_clear() {
    m_pageNum = 1;
}

void GameText::_destroy() {
    m_text = nullptr;
    m_text_box = nullptr;
    m_speaker_name = nullptr;
    m_speaker_node = nullptr;
    m_speakerBackground = nullptr;
}

bool GameText::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    // The button listener is set before the target check, so a button is wired even when the
    // variable belongs to another target.
    _setButtonListener(name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    if (std::strcmp(name, "text") == 0) {
        return story_layout::bindMember(m_text, node);
    }
    if (std::strcmp(name, "text_box") == 0) {
        return story_layout::bindMember(m_text_box, node);
    }
    if (std::strcmp(name, "speaker_name") == 0) {
        return story_layout::bindMember(m_speaker_name, node);
    }
    if (std::strcmp(name, "speaker_node") == 0) {
        return story_layout::bindMember(m_speaker_node, node);
    }
    if (std::strcmp(name, "speakerBackground") == 0) {
        return story_layout::bindMember(m_speakerBackground, node);
    }
    return false;
}

bool GameText::onTap(kestro::KRButton*, engine::Touch*) {
    return true;
}

void GameText::onStart() {
    const GameManager* game = GameManager::getInstance();
    updateTextSize(game != nullptr ? game->getTextSize() : 0);
    if (m_speaker_name) {
        m_speaker_name->setTTFConfig({kFontFile, kSpeakerFontSize});
    }
}

void GameText::completedAnimationSequenceNamed(const std::string&) {
    story_layout::stopListening(this, this);
}

float GameText::getTextFontSize(int setting) {
    switch (setting) {
        case 1:
            return 35.0f;
        case 2:
            return 25.0f;
        default:
            return 30.0f;
    }
}

void GameText::updateTextSize(int setting) {
    if (m_text) {
        m_text->setTTFConfig({kFontFile, getTextFontSize(setting)});
    }
}

void GameText::updateTextOpacity(float opacity) {
    // A setting outside 0..1 (or not a number) would wrap around in 8 bits and leave the window
    // nearly clear for a value just above 1: it is held to the range instead.
    float held = std::isnan(opacity) ? 1.0f : opacity;
    held = held < 0.0f ? 0.0f : (held > 1.0f ? 1.0f : held);
    // The cast drops the fraction: 0.5 gives 127.5 and so 127, while 1.0 gives exactly 255.
    const auto alpha = static_cast<uint8_t>(static_cast<int>(held * 255.0f));
    if (m_text_box) {
        m_text_box->setOpacity(alpha);
    }
    if (m_speakerBackground) {
        m_speakerBackground->setOpacity(alpha);
    }
}

void GameText::setSpeakerVisible(bool visible) {
    if (m_speaker_node) {
        m_speaker_node->setVisible(visible);
    }
}

bool GameText::isSpeakerVisible() const {
    return m_speaker_node && m_speaker_node->isVisible();
}

void GameText::setSpeakerName(const std::string& name) {
    if (!m_speaker_name) {
        return;
    }
    // The text has to go in before the width is read below, or the plate would be sized to the
    // previous name.
    m_speaker_name->setString(name);
    if (!m_speakerBackground) {
        return;
    }
    const float nameWidth = m_speaker_name->getContentSize().width;
    // The two cases meet without a jump: a name 200 wide gets 350 either way, and one of 260 gets
    // 410.
    const float width = nameWidth <= kPlateNameWidth ? kPlateMinWidth : nameWidth + kPlateMargin;
    // Worked out with the new width, since the anchor point stays where it is while the plate
    // grows around it. A plate at x 400 with anchor 0.5 and width 350 starts at 225.
    const float left = m_speakerBackground->getPositionX() - m_speakerBackground->getAnchorPoint().x * width;
    m_speakerBackground->setContentSize({width, m_speakerBackground->getContentSize().height});
    // The plate keeps the edge the layout anchored it by (its left edge for anchor x 0); a name
    // in the same group stays centred on it.
    if (m_speaker_name->getParent() == m_speakerBackground->getParent()) {
        const float centre = left + width / 2.0f;
        // On a plate from 100 to 450 the centre is 275, so a name 120 wide with anchor 0 is put at
        // 215 and ends at 335.
        m_speaker_name->setPositionX(centre - (0.5f - m_speaker_name->getAnchorPoint().x) * nameWidth);
    }
}

void GameText::initText() {
    if (m_text) {
        m_text->setString("");
    }
}

void GameText::setText(const std::string& text) {
    kestro::KRLabel::setText(m_text.get(), text);
    m_pageNum = 1;
}

bool GameText::next(const std::string& text) {
    if (!m_text) {
        return false;
    }
    // The number goes up only after the part has loaded, so a failed try leaves m_pageNum on the
    // part last shown.
    if (kestro::KRLabel::loadPage(m_text.get(), text, m_pageNum + 1)) {
        ++m_pageNum;
        return true;
    }
    // A failed page leaves the whole text on the label, which would run out of the box: the
    // last part goes back on screen.
    kestro::KRLabel::setText(m_text.get(), text);
    if (m_pageNum > 1) {
        kestro::KRLabel::loadPage(m_text.get(), text, m_pageNum);
    }
    return false;
}
