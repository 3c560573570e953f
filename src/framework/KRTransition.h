#pragma once

#include <functional>
#include <string>

#include "engine/render/Sprite.h"

namespace engine {
class GLProgramState;
class SpriteFrame;
class Texture2D;
}  // namespace engine

namespace kestro {

// A full-screen background picture that changes with shader-driven transitions: a horizontal
// quake ("QUAKE_SHADER") and a rule wipe into the next picture through a mask ("ALPHA_MASK"),
// each optionally in grey (shader type 2) or sepia (3). Used by the story player and the chapter
// title card.
//
// A started transition begins counting in the next frame, drives u_Rate from 0 to 1 over its
// duration, and in the frame after it ends shows the next picture (rule wipe) and calls the end
// callback with this sprite. setBackgroundTexture stops a running transition without its callback.
// Main thread only; the shaders come from KRResourceManager.
class KRTransition : public engine::Sprite {
public:
    using EndCallback = std::function<void(engine::Ref*)>;

    static KRTransition* create();
    static KRTransition* create(const std::string& file);
    static KRTransition* create(const std::string& file, const engine::Rect& rect);
    static KRTransition* createWithTexture(engine::Texture2D* texture);
    static KRTransition* createWithSpriteFrame(engine::SpriteFrame* frame);
    static KRTransition* createWithSpriteFrameName(const std::string& name);

    // Shows `texture` at once, covering the design area; a `type` other than 0 becomes the
    // colour treatment.
    void setBackgroundTexture(engine::Texture2D* texture, int type);
    // Shakes the current picture for `seconds`, treated with `type`.
    void quakeTransitionStart(const EndCallback& callback, float seconds, int type);
    // Wipes to `next` through `mask` (its dark areas first) over `seconds`; the next picture is
    // treated with `nextType`.
    void ruleTransitionStart(engine::Texture2D* mask, engine::Texture2D* next, const EndCallback& callback,
                             float seconds, int nextType);
    bool isTransitionEnd() const { return m_state == 0; }
    // Scales uniformly so that the picture covers the whole design area.
    void fitToScreen();

    int getShaderType() const { return m_shaderType; }
    engine::GLProgramState* getProgramState() const { return m_programState; }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

protected:
    KRTransition();
    ~KRTransition() override;

private:
    // Attaches a new program state of the cached program `name`; false when it is not cached.
    bool _attachProgram(const char* name);
    void _setTexture(engine::Texture2D* texture);
    void _setNextTexture(engine::Texture2D* texture);
    void _clear();

    int m_shaderType;
    int m_state;
    engine::GLProgramState* m_programState;
    engine::Texture2D* m_nextTexture;
    float m_duration;
    float m_elapsed;
    EndCallback m_endCallback;
};

}  // namespace kestro
