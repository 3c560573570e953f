#pragma once

#include <functional>

#include "engine/scene/Layer.h"

namespace kestro {

// A logical scene (title, main menu, game), placed under the permanent scene manager rather than
// run by the director itself. Entering the stage runs beginScene() and then the one-shot begin
// function, which is how a caller picks the first screen of a new scene; leaving runs endScene()
// and drops the begin function. Main thread only.
class KRScene : public engine::Layer {
public:
    virtual void beginScene() = 0;
    virtual void endScene() = 0;

    // Replaces the begin function (the previous one is dropped).
    void setBeginFunc(std::function<void()> function);
    bool hasBeginFunc() const { return static_cast<bool>(m_beginFunc); }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

protected:
    KRScene() = default;

private:
    std::function<void()> m_beginFunc;
};

}  // namespace kestro
