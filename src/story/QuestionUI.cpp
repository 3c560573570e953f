/*
 * Runs the story's question panel, from the layout binding its members to the answer being stored.
 * setChoice() opens a question by raising the question count and clearing the busy flag and the
 * answer; a tap then goes through onTap() to _choose(), which sets the busy flag and starts a
 * press animation, a purchase or a dialog. Each of these ends in _answer(), which frees the panel
 * and records the result if the question is still the same. Separately, update() keeps the ruby
 * count on screen current.
 */
#include "story/QuestionUI.h"

#include <cstdio>
#include <cstring>

#include "data/TutorialManager.h"
#include "data/UserDataManager.h"
#include "data/UserStatusData.h"
#include "engine/text/Label.h"
#include "framework/KRUIManager.h"
#include "framework/SceneManager.h"
#include "net/ApiManager.h"
#include "story/ChoiceItem.h"
#include "story/LayoutBinding_internal.h"

QuestionUI* QuestionUI::create() {
    return kestro::createLayoutNode<QuestionUI>();
}

QuestionUI::QuestionUI() {
    _clear();
}

QuestionUI::~QuestionUI() {
    _destroy();
}

void QuestionUI::_clear() {
    m_busy = false;
    m_answer = 0;
    m_refreshTimer = kRubyRefreshInterval;
    m_questionCount = 0;
}

void QuestionUI::_destroy() {
    m_choice1 = nullptr;
    m_choice2 = nullptr;
    m_choice3 = nullptr;
    m_ruby_num = nullptr;
}

bool QuestionUI::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    // Done before the target check, so that nodes bound to another target are offered the panel as
    // listener too.
    _setButtonListener(name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    if (std::strcmp(name, "choice1") == 0) {
        return story_layout::bindMember(m_choice1, node);
    }
    if (std::strcmp(name, "choice2") == 0) {
        return story_layout::bindMember(m_choice2, node);
    }
    if (std::strcmp(name, "choice3") == 0) {
        return story_layout::bindMember(m_choice3, node);
    }
    if (std::strcmp(name, "ruby_num") == 0) {
        return story_layout::bindMember(m_ruby_num, node);
    }
    return false;
}

// The first sequence to end takes the panel off the timeline manager, so later sequences no longer
// report here. The name of the sequence does not matter.
void QuestionUI::completedAnimationSequenceNamed(const std::string&) {
    story_layout::stopListening(this, this);
}

ChoiceItem* QuestionUI::getChoiceItem(int number) const {
    switch (number) {
        case 1:
            return m_choice1.get();
        case 2:
            return m_choice2.get();
        case 3:
            return m_choice3.get();
        default:
            return nullptr;
    }
}

// Climbs two levels from the number label to the node that is shown or hidden as a whole. Null
// when the label is not bound or either ancestor is missing.
static engine::Node* rubyCounterOf(engine::Label* rubyNum) {
    engine::Node* parent = rubyNum != nullptr ? rubyNum->getParent() : nullptr;
    return parent != nullptr ? parent->getParent() : nullptr;
}

bool QuestionUI::isRubyCounterVisible() const {
    engine::Node* counter = rubyCounterOf(m_ruby_num.get());
    return counter != nullptr && counter->isVisible();
}

void QuestionUI::setChoice(const std::vector<GameManager::QuestionData>& list) {
    // Raised before anything else so that work still pending for the previous question no longer
    // matches in _answer().
    ++m_questionCount;
    m_busy = false;
    m_answer = 0;
    bool premiumOnOffer = false;
    for (int number = 1; number <= kChoiceCount; ++number) {
        ChoiceItem* item = getChoiceItem(number);
        if (item == nullptr) {
            continue;
        }
        // With two answers in the list, items 1 and 2 are offered and item 3 is hidden, since 3 <=
        // 2 fails. An empty list hides all three.
        const bool offered = static_cast<size_t>(number) <= list.size();
        // Visibility is set on the button around the item, so an answer that is not offered cannot
        // be seen through its frame either. The hidden item keeps its old data.
        if (item->getParent() != nullptr) {
            item->getParent()->setVisible(offered);
        }
        if (offered) {
            item->setData(list[number - 1]);
            premiumOnOffer = premiumOnOffer || item->isPremium();
        }
    }
    if (engine::Node* counter = rubyCounterOf(m_ruby_num.get())) {
        counter->setVisible(premiumOnOffer);
    }
    _refreshRubyNum();
    _showTutorial(premiumOnOffer);
}

void QuestionUI::_showTutorial(bool premiumOnOffer) {
    TutorialManager* tutorial = TutorialManager::getInstance();
    if (tutorial == nullptr) {
        return;
    }
    const char* message = nullptr;
    // At most one explanation is shown per question. If the very first question already has a
    // premium answer, only the general one appears, and the premium one waits for the next
    // question that offers a premium answer.
    if (!tutorial->isTutorial(kTutorialChoice)) {
        tutorial->setTutorial(kTutorialChoice, true);
        message = "MS_TUTORIAL_CHOICE";
    } else if (premiumOnOffer && !tutorial->isTutorial(kTutorialPremiumChoice)) {
        tutorial->setTutorial(kTutorialPremiumChoice, true);
        message = "MS_TUTORIAL_PREMIUM_CHOICE";
    } else {
        return;
    }
    // The flags travel with the player's status; what the server answers changes nothing here.
    if (ApiManager* api = ApiManager::getInstance()) {
        api->requestUserStatusUpdate([](Json*) {}, [](Json*) {});
    }
    const GameManager* game = GameManager::getInstance();
    // Without a game manager the popup shows the message key itself.
    const std::string text = game != nullptr ? game->getMessage(message) : std::string(message);
    if (SceneManager::s_pInstance != nullptr) {
        SceneManager::s_pInstance->openOneButtonPopup("", text.c_str(), nullptr, nullptr);
    }
}

void QuestionUI::onStart() {
    _refreshRubyNum();
}

void QuestionUI::update(float dt) {
    // Counts down to below zero and restarts from the full interval, dropping the overshoot. With
    // steps of 0.125 the timer goes 0.3, 0.175, 0.05, -0.075, so the third update refreshes.
    m_refreshTimer -= dt;
    if (m_refreshTimer < 0.0f) {
        _refreshRubyNum();
        m_refreshTimer = kRubyRefreshInterval;
    }
}

void QuestionUI::_refreshRubyNum() {
    const UserDataManager* user = UserDataManager::getInstance();
    const UserStatusData* status = user != nullptr ? user->getUserStatusData() : nullptr;
    if (!m_ruby_num || status == nullptr) {
        return;
    }
    // The longest 32-bit value, -2147483648, takes 11 characters and a terminator, so 16 bytes
    // hold any count.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", status->getRubyNum());
    m_ruby_num->setString(text);
}

bool QuestionUI::onTap(kestro::KRButton* button, engine::Touch*) {
    if (m_busy || button == nullptr) {
        return true;
    }
    const int id = button->getButtonId();
    // Answer buttons carry negative ids, so -2 chooses answer 2. Other ids, apart from the shop's,
    // do nothing.
    if (id <= -1 && id >= -kChoiceCount) {
        _choose(-id);
    } else if (id == kShopButton) {
        GameManager::playConfirmSE();
        _openShop();
    }
    return true;
}

void QuestionUI::_choose(int number) {
    ChoiceItem* item = getChoiceItem(number);
    if (item == nullptr) {
        return;
    }
    // Set only after the item is known to exist; otherwise a tap on a missing item would leave the
    // panel busy with nothing to free it.
    m_busy = true;
    if (GameManager* game = GameManager::getInstance()) {
        game->endAuto();
    }
    GameManager::playConfirmSE();
    // An answer counts only for the question it was given for: a purchase answered after the
    // panel moved on to another question takes nothing there.
    const int question = m_questionCount;
    if (!item->isPremium()) {
        item->runAnimation([this, question, number]() { _answer(question, number); });
    } else if (item->isValid()) {
        // The server may answer after the screen has gone: the panel stays alive until then.
        engine::RefPtr<QuestionUI> self(this);
        // A refusal passes 0, which frees the panel while isChoiced() stays false, so the same
        // question can be answered again.
        item->choice([self, question, number]() { self->_answer(question, number); },
                     [self, question]() { self->_answer(question, 0); });
    } else {
        // The dialog may outlive the panel (a scene switch takes the story screen first).
        engine::RefPtr<QuestionUI> self(this);
        _openNotEnoughRuby([self, question]() { self->_answer(question, 0); });
    }
}

// If a purchase begun for question 4 is answered when the count is already 5, it is dropped here.
// The busy flag is left alone because it now belongs to question 5.
void QuestionUI::_answer(int question, int number) {
    if (question != m_questionCount) {
        return;
    }
    m_busy = false;
    m_answer = number;
}

void QuestionUI::_openNotEnoughRuby(const std::function<void()>& closed) {
    kestro::KRUIManager* ui = kestro::KRUIManager::s_pInstance;
    // When no dialog can be opened, nothing else would run the closing function, so it runs at
    // once and the panel takes taps again.
    if (ui == nullptr || ui->beginDialog("game/not_enough_ruby.ccbi", closed) == nullptr) {
        closed();
    }
}

void QuestionUI::_openShop() {
    if (kestro::KRUIManager* ui = kestro::KRUIManager::s_pInstance) {
        ui->beginDialog("shop.ccbi", nullptr);
    }
}
