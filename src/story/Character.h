#pragma once

#include "engine/base/RefPtr.h"
#include "framework/KRNode.h"
#include "story/SceneMasterData.h"

namespace engine {
class Sprite;
}

// One character standing on the story player's stage ("game/character.ccbi", member "character":
// the sprite). `setCharacterData` shows the character's image for a costume style and expression
// at one of the character's screen positions, with its scale and colour treatment (shader id 2
// grey through "GRAY_SHADER", 3 sepia through "SEPIA_SHADER", anything else unchanged colours).
// `runAnimation` with animation 1 plays the burst-out: the character fades out and grows while
// five after-images follow it one after the other; the player waits while any character reports
// a running animation, and builds its characters anew on the next page.
//
// A status naming a character, position or image the master data does not have leaves the
// character as it is (the layout's own picture at the layout's place) with one diagnostic line;
// an image whose picture cannot be loaded hides the sprite. Main thread only.
class Character : public kestro::KRNode {
public:
    static constexpr int kAnimationNone = 0;
    static constexpr int kAnimationRunning = 1;
    static constexpr int kAnimationFinished = 2;
    static constexpr int kBurstOutAnimation = 1;
    static constexpr int kAfterImageCount = 5;
    // What the burst-out grows everything to.
    static constexpr float kBurstOutScale = 1.5f;

    static Character* create();

    // The program name of a shader id: "GRAY_SHADER" for 2, "SEPIA_SHADER" for 3, otherwise the
    // engine's standard textured program without model-view matrix.
    static const char* getShaderName(int shaderId);

    void setCharacterData(const SceneMasterData::CharacterStatus& status);
    // Animation 1 over `duration` seconds (the burst-out); other ids change nothing.
    void runAnimation(int animationId, float duration);

    // 0 none, 1 running, 2 finished.
    int getAnimationState() const { return m_animationState; }
    bool isAnimationRunning() const { return m_animationState == kAnimationRunning; }
    // The treatment last applied (1 after construction).
    int getShaderId() const { return m_shaderId; }
    engine::Sprite* getCharacterSprite() const { return m_character.get(); }

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    void completedAnimationSequenceNamed(const std::string& name) override;

protected:
    Character();
    ~Character() override;

private:
    friend Character* kestro::createLayoutNode<Character>();
    void _clear();
    void _destroy();
    // After `delay` seconds, fades `node` out while it grows to kBurstOutScale over `duration`.
    static void _runScaleAction(engine::Node* node, float delay, float duration);

    engine::RefPtr<engine::Sprite> m_character;
    int m_animationState;
    int m_shaderId;
};
