#pragma once

#include <functional>
#include <string>

#include "engine/base/RefPtr.h"
#include "framework/KRNode.h"
#include "story/GameManager.h"

namespace engine {
class Label;
}

// One answer of a question on the question panel ("game/choice_item.ccbi"): the answer's label
// as a free answer ("normal_text") or as a premium answer ("premium_text" with its price in
// "ruby_num"); each text label sits in a group of its own, which is what is shown or hidden. The
// layout's timeline "pressed" is the look of a chosen answer.
//
// A premium answer is one with a ruby price that the player has not bought for the current
// episode and chapter; choosing it buys it from the server first (`choice`). Main thread only.
class ChoiceItem : public kestro::KRNode {
public:
    // The box an answer's text is fitted into.
    static constexpr float kTextWidth = 330.0f;
    static constexpr float kTextHeight = 100.0f;
    static constexpr const char* kPressedTimeline = "pressed";

    static ChoiceItem* create();

    // Copies the answer and shows it in the free or the premium look; the text is fitted into
    // kTextWidth x kTextHeight, starting from the layout's font size.
    void setData(const GameManager::QuestionData& data);
    const GameManager::QuestionData& getData() const { return m_data; }
    // A price of 1 or more that the player has not bought for the current episode and chapter.
    bool isPremium() const;
    // The player holds at least the price in rubies.
    bool isValid() const;

    // Plays "pressed" and calls `callback` once it has completed (at once when the layout has no
    // such timeline, so that the answer is still taken).
    void runAnimation(std::function<void()> callback);
    // Buys the premium answer on the server (the current episode and chapter, the price and the
    // billing id). `bought` runs when the server granted it (the rubies and the bought answers
    // of the player are updated by then); `refused` when it did not, after the player has seen
    // why, with nothing taken: the player may choose again.
    void choice(std::function<void()> bought, std::function<void()> refused);

    // Whether the free or the premium group is shown.
    bool isPremiumShown() const;
    engine::Label* getNormalText() const { return m_normal_text.get(); }
    engine::Label* getPremiumText() const { return m_premium_text.get(); }
    engine::Label* getRubyNum() const { return m_ruby_num.get(); }

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    void completedAnimationSequenceNamed(const std::string& name) override;

protected:
    ChoiceItem();
    ~ChoiceItem() override;

private:
    friend ChoiceItem* kestro::createLayoutNode<ChoiceItem>();
    void _clear();
    void _destroy();
    // Shows `text` on `label` fitted to the answer box, from `layoutFontSize`.
    static void _fitText(engine::Label* label, const std::string& text, float layoutFontSize);

    engine::RefPtr<engine::Label> m_normal_text;
    engine::RefPtr<engine::Label> m_premium_text;
    engine::RefPtr<engine::Label> m_ruby_num;
    float m_normalFontSize;
    float m_premiumFontSize;
    GameManager::QuestionData m_data;
    std::function<void()> m_callback;
};
