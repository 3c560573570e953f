#pragma once

#include "framework/KRNode.h"

namespace engine {
class ControlSlider;
class Sprite;
}  // namespace engine

namespace kestro {

// A layout node (custom class "KRSlider") whose three pictures, the members "background_bar",
// "progress_bar" and "button" (the thumb), become the engine's slider control when the node
// enters the stage: range 0 to 1, value 0.5, placed where the background bar was. Main thread
// only.
class KRSlider : public KRNode {
public:
    static KRSlider* create();

    // Forwarded to the slider control; 0 before it exists (the node has not been on stage).
    float getValue() const;
    void setValue(float value);
    engine::ControlSlider* getSlider() const { return m_slider; }

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    void onStart() override;

protected:
    KRSlider();
    ~KRSlider() override;

private:
    friend KRSlider* createLayoutNode<KRSlider>();
    void _destroy();

    engine::ControlSlider* m_slider = nullptr;  // a child while it exists
    engine::Sprite* m_progressBar = nullptr;
    engine::Sprite* m_backgroundBar = nullptr;
    engine::Sprite* m_thumb = nullptr;
};

}  // namespace kestro
