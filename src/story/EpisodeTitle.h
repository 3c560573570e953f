#pragma once

#include <array>
#include <string>

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"

namespace engine {
class RenderTexture;
class Sprite;
}  // namespace engine
namespace kestro {
class KRTransition;
}

// The chapter title card ("episode/episode_title.ccbi"), opened as a dialog by the story player
// on the first page of a chapter. It starts locked and plays its timeline "auto"; when that ends
// it takes taps. A tap on the full-screen button (id -1) wipes the card away: the card ("root_node")
// is drawn into an off-screen picture that the transition node ("transition") then wipes through
// the mask of "rule_image" into an empty picture over one second, and the dialog ends. A layout
// timeline "close", when it runs to its end, ends the dialog too.
//
// Members: "episode1" to "episode12" (the chapter titles; only the current one is shown),
// "root_node", "transition" (KRTransition) and "rule_image" (a sprite whose picture is the mask).
// Main thread only.
class EpisodeTitle : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    static constexpr int kChapterCount = 12;
    static constexpr float kWipeSeconds = 1.0f;

    static EpisodeTitle* create();

    // Shows the title of chapter `chapterId` (1 to 12) and hides the others; another number
    // hides them all.
    void setChapterId(int chapterId);
    // True while the wipe that closes the card runs.
    bool isClosing() const { return m_closing; }

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    void completedAnimationSequenceNamed(const std::string& name) override;
    void onStart() override;

protected:
    EpisodeTitle();
    ~EpisodeTitle() override;

private:
    friend EpisodeTitle* kestro::createLayoutNode<EpisodeTitle>();

    void _clear();
    void _destroy();
    void _startClosing();
    void _close();

    std::array<engine::RefPtr<engine::Node>, kChapterCount> m_episodes;
    engine::RefPtr<engine::Node> m_rootNode;
    engine::RefPtr<kestro::KRTransition> m_transition;
    engine::RefPtr<engine::Sprite> m_ruleImage;
    // The card's picture and the empty picture it wipes into, held while the wipe runs.
    engine::RefPtr<engine::RenderTexture> m_cardPicture;
    engine::RefPtr<engine::RenderTexture> m_emptyPicture;
    bool m_closing;
};
