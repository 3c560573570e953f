/*
 * Shows one answer of a question and carries it through being picked. The layout binding delivers
 * the labels first and records their font sizes; `setData()` then copies the answer, asks
 * `isPremium()` which look applies and shows that label's parent group. `runAnimation()` parks its
 * callback in `m_callback` until the timeline reports completion, and `choice()` passes a purchase
 * to the API manager. Price, text and billing id are read from `m_data`, so `setData()` has to
 * come before the other calls.
 */
#include "story/ChoiceItem.h"

#include <cstring>
#include <utility>

#include "data/UserDataManager.h"
#include "data/UserStatusData.h"
#include "engine/layout/AnimationManager.h"
#include "engine/text/Label.h"
#include "framework/KRLabel.h"
#include "net/ApiManager.h"
#include "story/LayoutBinding_internal.h"

ChoiceItem* ChoiceItem::create() {
    return kestro::createLayoutNode<ChoiceItem>();
}

ChoiceItem::ChoiceItem() {
    _clear();
}

ChoiceItem::~ChoiceItem() {
    _destroy();
}

void ChoiceItem::_clear() {
    m_normalFontSize = 0.0f;
    m_premiumFontSize = 0.0f;
    m_data = GameManager::QuestionData();
    m_callback = nullptr;
}

void ChoiceItem::_destroy() {
    m_normal_text = nullptr;
    m_premium_text = nullptr;
    m_ruby_num = nullptr;
}

bool ChoiceItem::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    if (target != this || name == nullptr) {
        return false;
    }
    // The fitting of one long answer must not shrink the next one: each starts again from the
    // size the layout gave.
    if (std::strcmp(name, "normal_text") == 0) {
        const bool bound = story_layout::bindMember(m_normal_text, node);
        // The size is read at binding, before any fitting has touched the label. A failed binding
        // keeps the size known so far.
        m_normalFontSize = bound ? m_normal_text->getSystemFontSize() : m_normalFontSize;
        return bound;
    }
    if (std::strcmp(name, "premium_text") == 0) {
        const bool bound = story_layout::bindMember(m_premium_text, node);
        m_premiumFontSize = bound ? m_premium_text->getSystemFontSize() : m_premiumFontSize;
        return bound;
    }
    if (std::strcmp(name, "ruby_num") == 0) {
        return story_layout::bindMember(m_ruby_num, node);
    }
    return false;
}

void ChoiceItem::_fitText(engine::Label* label, const std::string& text, float layoutFontSize) {
    if (label == nullptr) {
        return;
    }
    // A size of 0 means none was recorded at binding; the label then keeps the size it has.
    if (layoutFontSize > 0.0f) {
        label->setSystemFontSize(layoutFontSize);
    }
    label->setString(text);
    kestro::KRLabel::fitWidth(label, {kTextWidth, kTextHeight});
}

void ChoiceItem::setData(const GameManager::QuestionData& data) {
    // The copy has to come first: `isPremium()` reads the price and billing id from `m_data`, not
    // from the argument.
    m_data = data;
    const bool premium = isPremium();
    // A label that was not bound has no group to switch, so the other look still works without it.
    engine::Node* normalGroup = m_normal_text ? m_normal_text->getParent() : nullptr;
    engine::Node* premiumGroup = m_premium_text ? m_premium_text->getParent() : nullptr;
    if (normalGroup != nullptr) {
        normalGroup->setVisible(!premium);
    }
    if (premiumGroup != nullptr) {
        premiumGroup->setVisible(premium);
    }
    if (premium) {
        _fitText(m_premium_text.get(), m_data.text, m_premiumFontSize);
        if (m_ruby_num) {
            m_ruby_num->setString(std::to_string(m_data.ruby));
        }
    } else {
        _fitText(m_normal_text.get(), m_data.text, m_normalFontSize);
    }
}

bool ChoiceItem::isPremiumShown() const {
    engine::Node* premiumGroup = m_premium_text ? m_premium_text->getParent() : nullptr;
    return premiumGroup != nullptr && premiumGroup->isVisible();
}

// A price of 0 is free without any lookup. A price of 5 is premium until its billing id is among
// the player's purchases for the current episode and chapter, after which the same answer shows as
// free.
bool ChoiceItem::isPremium() const {
    if (m_data.ruby < 1) {
        return false;
    }
    const UserDataManager* user = UserDataManager::getInstance();
    const GameManager* game = GameManager::getInstance();
    if (user == nullptr || game == nullptr) {
        // With no way to look up purchases, a priced answer counts as not yet bought.
        return true;
    }
    return !user->isPurchasedChoice(game->getEpisodeId(), game->getChapterId(), m_data.billingId);
}

// Without a player status the result is false, even for a price of 0. Holding exactly the price is
// enough: 5 rubies cover a price of 5.
bool ChoiceItem::isValid() const {
    const UserDataManager* user = UserDataManager::getInstance();
    const UserStatusData* status = user != nullptr ? user->getUserStatusData() : nullptr;
    return status != nullptr && status->getRubyNum() >= m_data.ruby;
}

// The callback is stored before the timeline starts, so that its completion finds it. Calling this
// again before then replaces the waiting callback, and the earlier one never runs.
void ChoiceItem::runAnimation(std::function<void()> callback) {
    engine::AnimationManager* timelines = story_layout::timelinesOf(this);
    if (timelines == nullptr || timelines->getSequenceId(kPressedTimeline) < 0) {
        if (callback) {
            callback();
        }
        return;
    }
    m_callback = std::move(callback);
    timelines->setDelegate(this);
    timelines->runAnimationsForSequenceNamed(kPressedTimeline);
}

void ChoiceItem::completedAnimationSequenceNamed(const std::string& name) {
    story_layout::stopListening(this, this);
    if (name == kPressedTimeline && m_callback) {
        // The callback may give the item its next answer, which must find no callback left.
        std::function<void()> callback = std::move(m_callback);
        m_callback = nullptr;
        callback();
    }
}

// Sends the purchase whatever `isPremium()` and `isValid()` say. If either manager is missing,
// `refused` runs at once and nothing is sent. The reply handlers hold only the two callbacks, not
// this item, so a reply does not touch the item itself; either callback may be empty.
void ChoiceItem::choice(std::function<void()> bought, std::function<void()> refused) {
    ApiManager* api = ApiManager::getInstance();
    const GameManager* game = GameManager::getInstance();
    if (api == nullptr || game == nullptr) {
        if (refused) {
            refused();
        }
        return;
    }
    // The server is the one that takes the rubies; it never takes them twice for one answer, so
    // choosing again after a refusal or a lost answer is safe.
    api->requestPremiumPurchase(
        game->getEpisodeId(), game->getChapterId(), m_data.ruby, m_data.billingId,
        [bought = std::move(bought)](Json*) {
            if (bought) {
                bought();
            }
        },
        [refused = std::move(refused)](Json*) {
            if (refused) {
                refused();
            }
        });
}
