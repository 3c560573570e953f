// What the desktop edition's window shows while the advertising sandbox "plays" a rewarded
// video: the screen dimmed, a caption, a progress bar filling over the video's length and the
// seconds left. The sandbox itself reports the end through the activity's native callbacks;
// the application removes the overlay when they arrive. Headless runs play videos at once and
// show none. Main thread only.
#pragma once

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine {
class Label;
class LayerColor;
}  // namespace engine

class VideoOverlay : public engine::Node {
public:
    // Drawn above every screen and dialog of the scene.
    static constexpr int kZOrder = 100000;
    static constexpr float kBarWidth = 440.0f;

    // Autoreleased; `seconds` is the video's length (at least one frame).
    static VideoOverlay* create(float seconds);

    void update(float dt) override;

    // 0 when it starts, 1 once the length has passed (the overlay stays until it is removed).
    float getProgress() const;
    float getFillWidth() const;
    const std::string& getCountdownText() const;

protected:
    explicit VideoOverlay(float seconds);
    bool init() override;

private:
    void _draw();

    float m_seconds;
    float m_elapsed;
    engine::RefPtr<engine::LayerColor> m_fill;
    engine::RefPtr<engine::Label> m_countdown;
};
