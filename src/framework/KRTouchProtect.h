#pragma once

#include "framework/KRLayer.h"
#include "framework/KRNode.h"

namespace kestro {

// The touch guard that the dialog manager keeps directly beneath the topmost dialog. It takes
// every touch the dialog's own buttons do not (so nothing reaches the screens below), dims the
// screen when the guarded dialog asks for it (a black layer at alpha 150, tag 0, which stays
// once added), and closes the guarded dialog when a touch ends on it and the dialog's
// isOutSideTouchClose is true. Main thread only.
class KRTouchProtect : public KRLayer {
public:
    static constexpr int kDimmingTag = 0;
    static constexpr uint8_t kDimmingAlpha = 150;

    static KRTouchProtect* create();

    // Guards `node` (not owned): moves just below it in z-order and dims when its
    // backgroundType is 1.
    void setRelatioinalNode(KRNode* node);
    KRNode* getRelationalNode() const { return m_relationalNode; }
    // Closes the guarded dialog as a touch outside it does, when it closes that way: true when a
    // close was started.
    bool closeRelationalNode();
    // Adds the dimming layer when `type` is 1 and there is none yet; other values do nothing.
    void _setBackgroundType(int type);

    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event) override;

protected:
    KRTouchProtect() = default;

private:
    friend KRTouchProtect* createLayoutNode<KRTouchProtect>();
    // Closes the guarded dialog (and takes the touch) when the dialog asks for it.
    void _closeOnOutsideTouch(engine::Event* event);

    KRNode* m_relationalNode = nullptr;
};

}  // namespace kestro
