/*
 * Runs a chapter card from its opening timeline to the wipe that removes it. `onStart()` locks the
 * card, the end of the opening unlocks it, and a tap locks it again and starts the wipe. The
 * closing paths, by wipe, by the "close" timeline or by the fallback without pictures, meet in
 * `_close()`, which ends the dialog. The layout members must be bound before `setChapterId()`,
 * which only reaches titles already in `m_episodes`.
 */
#include "story/EpisodeTitle.h"

#include <cstdlib>
#include <cstring>

#include "engine/layout/AnimationManager.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "framework/KRTransition.h"
#include "framework/KRUIManager.h"

namespace {

constexpr const char* kOpenTimeline = "auto";
constexpr const char* kCloseTimeline = "close";
constexpr int kTapAreaId = -1;
// The picture is shown in its own colours.
constexpr int kNormalColours = 1;

// Null when the node carries no user object or one of another type, so callers check the result.
engine::AnimationManager* timelinesOf(engine::Node* node) {
    return dynamic_cast<engine::AnimationManager*>(node->getUserObject());
}

}  // namespace

EpisodeTitle* EpisodeTitle::create() {
    return kestro::createLayoutNode<EpisodeTitle>();
}

EpisodeTitle::EpisodeTitle() {
    _clear();
}

EpisodeTitle::~EpisodeTitle() {
    _destroy();
}

void EpisodeTitle::_clear() {
    m_isOutSideTouchClose = false;
    m_backgroundType = 0;
    m_openAnimationType = 0;
    m_closeAnimationType = 0;
    m_closing = false;
}

void EpisodeTitle::_destroy() {
    for (auto& episode : m_episodes) {
        episode = nullptr;
    }
    m_rootNode = nullptr;
    m_transition = nullptr;
    m_ruleImage = nullptr;
    m_cardPicture = nullptr;
    m_emptyPicture = nullptr;
}

bool EpisodeTitle::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    // "episode1" to "episode12".
    if (std::strncmp(name, "episode", 7) == 0 && name[7] != '\0') {
        char* end = nullptr;
        const long chapter = std::strtol(name + 7, &end, 10);
        // The whole rest of the name must be a number in range: "episode12" lands in slot 11,
        // while "episode13" and "episode1x" are refused.
        if (*end == '\0' && chapter >= 1 && chapter <= kChapterCount) {
            m_episodes[static_cast<size_t>(chapter - 1)].reset(node);
            return true;
        }
        return false;
    }
    if (std::strcmp(name, "root_node") == 0) {
        m_rootNode.reset(node);
        return true;
    }
    if (std::strcmp(name, "transition") == 0) {
        // A node of another type leaves the member null and is reported as not bound;
        // `_startClosing()` then closes without a wipe.
        m_transition.reset(dynamic_cast<kestro::KRTransition*>(node));
        return m_transition != nullptr;
    }
    if (std::strcmp(name, "rule_image") == 0) {
        m_ruleImage.reset(dynamic_cast<engine::Sprite*>(node));
        return m_ruleImage != nullptr;
    }
    return false;
}

void EpisodeTitle::setChapterId(int chapterId) {
    for (int chapter = 1; chapter <= kChapterCount; ++chapter) {
        // Titles the layout did not supply are skipped.
        if (const auto& episode = m_episodes[static_cast<size_t>(chapter - 1)]) {
            episode->setVisible(chapter == chapterId);
        }
    }
}

void EpisodeTitle::onStart() {
    // Locked before the timeline starts, so that a tap during the opening is ignored by `onTap()`.
    setLocked(true);
    engine::AnimationManager* timelines = timelinesOf(this);
    if (timelines == nullptr || timelines->getSequenceId(kOpenTimeline) < 0) {
        setLocked(false);  // a card without its opening takes taps at once
        return;
    }
    timelines->setDelegate(this);
    timelines->runAnimationsForSequenceNamed(kOpenTimeline);
}

void EpisodeTitle::completedAnimationSequenceNamed(const std::string& name) {
    // Once closing has begun, a late end of the opening must not unlock the card, or another tap
    // could start a second wipe.
    if (name == kOpenTimeline && !m_closing) {
        setLocked(false);
    } else if (name == kCloseTimeline) {
        _close();
    }
}

bool EpisodeTitle::onTap(kestro::KRButton* button, engine::Touch*) {
    if (isLocked() || button == nullptr || button->getButtonId() != kTapAreaId) {
        return true;
    }
    // Locking first makes this tap the only one that starts the wipe; nothing unlocks the card
    // while `m_closing` is set.
    setLocked(true);
    _startClosing();
    return true;
}

// Swaps the live card for a picture of it and lets the transition wipe that picture away. The
// order matters: the card is drawn while still visible, then hidden, and only then does the
// transition show the picture in its place.
void EpisodeTitle::_startClosing() {
    m_closing = true;
    // Both pictures take the window size, cut to whole pixels, so that the card and the empty
    // picture match during the wipe.
    const engine::Size size = engine::Director::getInstance()->getWinSize();
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    m_cardPicture.reset(engine::RenderTexture::create(width, height));
    m_emptyPicture.reset(engine::RenderTexture::create(width, height));
    // Checked before anything is hidden, so a missing piece leaves the card intact until the
    // dialog ends. The mask is not required here: without it the transition is given a null
    // texture.
    if (!m_cardPicture || !m_emptyPicture || !m_rootNode || !m_transition) {
        _close();  // nothing to wipe with: the card just goes
        return;
    }
    m_cardPicture->beginWithClear(0, 0, 0, 0);
    m_cardPicture->render(m_rootNode.get());
    m_cardPicture->end();
    m_emptyPicture->clear(0, 0, 0, 0);
    m_rootNode->setVisible(false);
    m_transition->setVisible(true);
    m_transition->setBackgroundTexture(m_cardPicture->getTexture(), kNormalColours);
    // The transition is this card's child: the callback cannot outlive the card.
    m_transition->ruleTransitionStart(
        m_ruleImage ? m_ruleImage->getTexture() : nullptr, m_emptyPicture->getTexture(),
        [this](engine::Ref*) {
            // The pictures are needed only for the wipe, so they are released before the dialog is
            // ended.
            m_cardPicture = nullptr;
            m_emptyPicture = nullptr;
            _close();
        },
        kWipeSeconds, kNormalColours);
}

void EpisodeTitle::_close() {
    // Without a UI manager nothing happens here and the card stays where it is.
    if (kestro::KRUIManager::s_pInstance != nullptr) {
        kestro::KRUIManager::s_pInstance->endDialog(this, nullptr);
    }
}
