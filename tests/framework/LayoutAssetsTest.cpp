// The game's own layouts from the resource folder ("popup_message.ccbi", "loading.ccbi") and the
// slider layout class.
#include <string>
#include <vector>

#include "LayoutTestSupport.h"
#include "engine/layout/NodeLoader.h"
#include "engine/layout/NodeLoaderLibrary.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/text/Label.h"
#include "engine/ui/ControlSlider.h"
#include "framework/KRSlider.h"
#include "framework/KRUIManager.h"
#include "framework/PopupMessage.h"

namespace kestro_test {
namespace {

using kestro::KRUIManager;

// The busy overlay's class lives with the title screens; here a stand-in with its flags (no
// outside-touch close, dimmed, no animations) reads the shipped layout.
class LoadingStandIn : public kestro::KRNode {
public:
    // Creation goes through the layout helper, which needs the friend declaration below because
    // the constructor is not public.
    static LoadingStandIn* create() { return kestro::createLayoutNode<LoadingStandIn>(); }

protected:
    LoadingStandIn() {
        // These flags have to be set before beginDialog shows the node; setting them in the
        // constructor makes them hold for a node that the loader creates, too.
        m_isOutSideTouchClose = false;
        m_openAnimationType = 0;
        m_closeAnimationType = 0;
    }

private:
    friend LoadingStandIn* kestro::createLayoutNode<LoadingStandIn>();
};

// Adds the two shipped layouts to the layout fixture, so that the tests can check real resources
// alongside a layout written inline.
class LayoutAssetsTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        // The search path of the fixture is empty of these: they come from the resource root.
        kestro::KRResourceManager::s_pInstance->loadCcbi("popup_message.ccbi", 1);
        kestro::KRResourceManager::s_pInstance->loadCcbi("loading.ccbi", 1);
    }
    // Walks the tree depth first, each label ahead of the labels inside it, and leaves out `node`
    // itself. The pointers are not retained, so they hold only while the tree does.
    static std::vector<engine::Label*> labelsOf(engine::Node* node) {
        std::vector<engine::Label*> labels;
        for (engine::Node* child : node->getChildren()) {
            if (auto* label = dynamic_cast<engine::Label*>(child)) {
                labels.push_back(label);
            }
            for (engine::Label* inner : labelsOf(child)) {
                labels.push_back(inner);
            }
        }
        return labels;
    }

    // What the dialogs' callbacks count: a dialog left open runs them at teardown, after the
    // test body, so they belong to the fixture.
    std::vector<std::string> calls;
};

TEST_F(LayoutAssetsTest, ShippedPopupShowsItsTextsAndClosesByItsButtons) {
    SceneManager::s_pInstance->openTwoButtonPopup(
        "Title", "A message for the player", [this]() { calls.push_back("first"); },
        [this]() { calls.push_back("second"); });
    engine::Layer* dialogs = KRUIManager::s_pInstance->getDialogLayer();
    PopupMessage* popup = nullptr;
    // The dialog layer also holds the touch guard, so the popup is picked out by its type rather
    // than by its position among the children.
    for (engine::Node* child : dialogs->getChildren()) {
        if (auto* found = dynamic_cast<PopupMessage*>(child)) {
            popup = found;
        }
    }
    ASSERT_NE(popup, nullptr);
    popup->retain();  // looked at after it has closed
    // The font checks sit inside conditions and would be skipped silently if a label were absent;
    // these flags make that case fail.
    bool sawTitle = false;
    bool sawMessage = false;
    for (engine::Label* label : labelsOf(popup)) {
        if (label->getString() == "Title") {
            sawTitle = true;
            EXPECT_FLOAT_EQ(label->getTTFConfig().fontSize, 30.0f);
            EXPECT_EQ(label->getTTFConfig().fontFilePath, "fonts/Migu-1C-Bold.ttf");
        }
        if (label->getString() == "A message for the player") {
            sawMessage = true;
            EXPECT_EQ(label->getTTFConfig().fontFilePath, "fonts/Migu-1C-Bold.ttf");
        }
    }
    EXPECT_TRUE(sawTitle);
    EXPECT_TRUE(sawMessage);
    // The tap goes to fixed screen coordinates, so the opening animation has to be over first:
    // 0.45 seconds are 27 frames, and 40 leave a margin.
    step(40);
    tap({450, 428});  // the cancel button of the two-button look
    for (int frame = 0; frame < 60 && popup->getParent() != nullptr; ++frame) {
        step();
    }
    // Comparing the whole list shows both that the tapped button's callback ran once and that the
    // other button's did not run.
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
    popup->release();
}

TEST_F(LayoutAssetsTest, ShippedBusyOverlayAppearsAtOnceAndIgnoresTouches) {
    engine::NodeLoaderLibrary::getInstance()->registerNodeLoader(
        "Loading", engine::GenericNodeLoader<LoadingStandIn>::create());
    kestro::KRNode* loading = KRUIManager::s_pInstance->beginDialog("loading.ccbi");
    ASSERT_NE(loading, nullptr);
    // Closing takes the node off its layer, which drops the layer's reference; this one keeps it
    // valid for the getParent check after the close.
    loading->retain();
    EXPECT_FLOAT_EQ(loading->getScale(), 1.0f);
    EXPECT_EQ(loading->getContentSize().width, 640.0f);
    // One tap in the middle and one in the corner: neither the overlay itself nor the area around
    // it may close it.
    tap({320, 568});
    tap({5, 5});
    step(10);
    EXPECT_EQ(loading->getParent(), KRUIManager::s_pInstance->getDialogLayer());
    KRUIManager::s_pInstance->endDialog(loading, nullptr);
    // Without a closing animation two frames are enough, whereas an animated dialog would still be
    // on the layer.
    step(2);
    EXPECT_EQ(loading->getParent(), nullptr);
    loading->release();
}

TEST_F(LayoutAssetsTest, SliderTurnsItsPicturesIntoTheSliderControl) {
    // Four bytes per pixel, all 255: an opaque white picture of 1600 bytes.
    std::vector<uint8_t> pixels(40 * 10 * 4, 255);
    engine::Texture2D* texture = makeTexture(pixels, 40, 10);
    // All three names share one picture, since only the lookup matters. They must match the
    // "frame" values in the layout below.
    for (const char* name : {"bar_back.png", "bar_front.png", "thumb.png"}) {
        engine::SpriteFrameCache::getInstance()->addSpriteFrame(
            engine::SpriteFrame::createWithTexture(texture, engine::Rect(0, 0, 40, 10)), name);
    }
    // Each "member" entry hands its sprite to the root under that name, which is how the slider
    // finds its three parts. Only the background has a position, checked again at the end.
    addLayout("slider.ccbi", R"({"root": {"class": "KRSlider", "children": [
        {"class": "CCSprite", "member": {"target": "root", "name": "background_bar"},
         "properties": [{"name": "position", "type": "Position", "value": [100, 50]},
                        {"name": "displayFrame", "type": "SpriteFrame", "value": {"sheet": "ui.plist", "frame": "bar_back.png"}}]},
        {"class": "CCSprite", "member": {"target": "root", "name": "progress_bar"},
         "properties": [{"name": "displayFrame", "type": "SpriteFrame", "value": {"sheet": "ui.plist", "frame": "bar_front.png"}}]},
        {"class": "CCSprite", "member": {"target": "root", "name": "button"},
         "properties": [{"name": "displayFrame", "type": "SpriteFrame", "value": {"sheet": "ui.plist", "frame": "thumb.png"}}]}
    ]}})");
    auto* slider = dynamic_cast<kestro::KRSlider*>(
        kestro::KRResourceManager::s_pInstance->createNodeFromResource("slider.ccbi", "ccbi_files/"));
    ASSERT_NE(slider, nullptr);
    // Loading alone builds no control: the slider still has its three sprites as children and
    // reports 0. The control appears once the node is added to the running scene tree.
    EXPECT_EQ(slider->getSlider(), nullptr);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.0f);
    EXPECT_EQ(slider->getChildrenCount(), 3u);
    manager->addChild(slider);
    engine::ControlSlider* control = slider->getSlider();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(slider->getChildrenCount(), 1u);  // the pictures moved into the control
    EXPECT_NE(control->getBackgroundSprite(), nullptr);
    EXPECT_NE(control->getThumbSprite(), nullptr);
    // A new control starts in the middle of its range from 0 to 1.
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
    EXPECT_FLOAT_EQ(control->getMinimumValue(), 0.0f);
    EXPECT_FLOAT_EQ(control->getMaximumValue(), 1.0f);
    slider->setValue(0.8f);
    EXPECT_FLOAT_EQ(control->getValue(), 0.8f);
    // Values beyond the range are clamped, so 3.0 becomes the maximum, 1.0.
    slider->setValue(3.0f);
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
    // The control has taken over the place of the background sprite, x = 100 in the layout.
    EXPECT_EQ(control->getPosition().x, 100.0f);
    // Back on stage later: still the one control.
    slider->retain();
    // The parent's reference goes with this call; the retain above keeps the slider alive until it
    // is added again, after which the extra reference can be released.
    slider->removeFromParent();
    manager->addChild(slider);
    slider->release();
    EXPECT_EQ(slider->getSlider(), control);
    EXPECT_EQ(slider->getChildrenCount(), 1u);
    // The frame cache is shared by the whole process, so the test's names are cleared for the
    // tests that follow.
    engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
}

}  // namespace
}  // namespace kestro_test
