// Reference images of the content on screen, drawn by the engine from the built pictures and
// the game font: a page of the prologue composed from its pieces, a still, and the UI kit.
// They are the look every layout builds on; KESTRO_UPDATE_GOLDEN=1 rewrites them.
#include <gtest/gtest.h>

#include <string>

#include "RenderTestSupport.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/ControlSlider.h"

namespace {

using engine::Color3B;
using engine::Label;
using engine::Rect;
using engine::Scale9Sprite;
using engine::Size;
using engine::Sprite;
using engine::TextHAlignment;
using engine::TextVAlignment;
using engine::Vec2;
using rendertest::matchesGolden;

constexpr const char* kFont = "fonts/Migu-1C-Bold.ttf";
const Color3B kCream(255, 248, 238);
const Color3B kNavy(38, 49, 79);

// The centre rectangles of the nine-slice pieces (content/art/README.md).
const Rect kTextWindowInsets(40, 40, 520, 160);
const Rect kNamePlateInsets(40, 31, 270, 1);
const Rect kPanelInsets(48, 48, 64, 64);
const Rect kHeaderInsets(32, 32, 96, 28);
const Rect kButtonInsets(32, 38, 176, 10);
const Rect kChoiceInsets(40, 40, 480, 14);

class ContentReferenceImages : public rendertest::SceneTest {
protected:
    // Puts a picture of the built resources on stage.
    template <typename T>
    T* place(T* node, const std::string& path, const Vec2& position, const Vec2& anchor) {
        EXPECT_NE(node, nullptr) << path << " was not built";
        if (node != nullptr) {
            node->setAnchorPoint(anchor);
            node->setPosition(position);
            scene->addChild(node);
        }
        return node;
    }

    Sprite* sprite(const std::string& path, const Vec2& position, const Vec2& anchor = Vec2(0.5f, 0.5f)) {
        return place(Sprite::create(path), path, position, anchor);
    }

    Scale9Sprite* slice(const std::string& path, const Rect& insets, const Size& size, const Vec2& position,
                        const Vec2& anchor = Vec2(0.5f, 0.5f)) {
        Scale9Sprite* node = place(Scale9Sprite::create(path, insets), path, position, anchor);
        if (node != nullptr) {
            node->setPreferredSize(size);
        }
        return node;
    }

    Label* text(const std::string& string, float size, const Color3B& color, const Vec2& position,
                const Vec2& anchor = Vec2(0.5f, 0.5f), float width = 0) {
        Label* label =
            Label::createWithTTF(engine::TTFConfig{kFont, size}, string, TextHAlignment::Left, width);
        label->setColor(color);
        label->setAnchorPoint(anchor);
        label->setPosition(position);
        scene->addChild(label);
        return label;
    }
};

// The station at dusk, Miu and Chizuru waiting, Miu speaking in the text window.
TEST_F(ContentReferenceImages, ProloguePage) {
    sprite("bg/station_evening.png", Vec2(0, 0), Vec2(0, 0));
    sprite("chara/chizuru/casual_normal.png", Vec2(640 * 0.73f, 0), Vec2(0.5f, 0));
    sprite("chara/miu/casual_smile.png", Vec2(640 * 0.27f, 0), Vec2(0.5f, 0));
    slice("ui/text_window.png", kTextWindowInsets, Size(600, 260), Vec2(320, 20), Vec2(0.5f, 0));
    slice("ui/name_plate.png", kNamePlateInsets, Size(350, 64), Vec2(30, 280), Vec2(0, 0.5f));
    text("美羽", 25, kCream, Vec2(205, 280));
    Label* line = text("「久しぶり！　……うわ、顔が疲れてる。東京の顔だ」", 30, Color3B(255, 255, 255),
                       Vec2(50, 236), Vec2(0, 1), 540);
    EXPECT_EQ(line->getStringNumLines(), 2);
    sprite("ui/tap_next.png", Vec2(586, 52));
    EXPECT_TRUE(matchesGolden(frame(), "content_prologue_page"));
}

TEST_F(ContentReferenceImages, Still) {
    sprite("still/minato_lamp.png", Vec2(0, 0), Vec2(0, 0));
    EXPECT_TRUE(matchesGolden(frame(), "content_still"));
}

// The pieces of the UI kit, stretched as layouts stretch them, on a plain background.
TEST_F(ContentReferenceImages, UiKit) {
    scene->addChild(engine::LayerColor::create(engine::Color4B(143, 179, 200, 255), 640, 1136));
    const char* overlay[] = {"settings", "backlog", "skip", "auto", "save", "language"};
    for (int i = 0; i < 6; ++i) {
        sprite(std::string("ui/btn_") + overlay[i] + ".png", Vec2(70.0f + static_cast<float>(i) * 100, 1070));
    }
    sprite("ui/lang_jp.png", Vec2(530, 1000));
    sprite("ui/lang_en.png", Vec2(600, 1000));

    // A settings dialog: panel, title band, close button, two sliders, buttons in both states.
    slice("ui/panel.png", kPanelInsets, Size(560, 520), Vec2(320, 680));
    slice("ui/panel_header.png", kHeaderInsets, Size(548, 72), Vec2(320, 934), Vec2(0.5f, 1));
    text("設定", 30, kCream, Vec2(320, 900));
    sprite("ui/btn_close.png", Vec2(560, 920));
    const char* sliders[] = {"文字ウィンドウ", "音量"};
    for (int i = 0; i < 2; ++i) {
        float y = 820.0f - static_cast<float>(i) * 100;
        text(sliders[i], 24, kNavy, Vec2(80, y), Vec2(0, 0.5f));
        engine::ControlSlider* slider = engine::ControlSlider::create(
            Sprite::create("ui/slider_track.png"), Sprite::create("ui/slider_progress.png"),
            Sprite::create("ui/slider_thumb.png"));
        ASSERT_NE(slider, nullptr);
        slider->setValue(i == 0 ? 0.7f : 0.35f);
        slider->setAnchorPoint(Vec2(0.5f, 0.5f));
        slider->setPosition(Vec2(320, y - 44));
        scene->addChild(slider);
    }
    const char* buttons[] = {"ui/button.png", "ui/button_sub.png", "ui/button_pressed.png",
                             "ui/button_sub_pressed.png"};
    const char* captions[] = {"OK", "キャンセル", "OK", "キャンセル"};
    for (int i = 0; i < 4; ++i) {
        Vec2 at(i % 2 == 0 ? 190.0f : 450.0f, i < 2 ? 590.0f : 490.0f);
        slice(buttons[i], kButtonInsets, Size(220, 84), at);
        text(captions[i], 28, kCream, at + Vec2(0, i < 2 ? 3.0f : 0.0f));
    }

    // Answers of a question, one premium.
    slice("ui/choice.png", kChoiceInsets, Size(560, 96), Vec2(320, 330));
    text("「もちろん」と答える", 28, kNavy, Vec2(320, 333));
    slice("ui/choice_premium.png", kChoiceInsets, Size(560, 96), Vec2(320, 220));
    text("黙ってうなずく", 28, kNavy, Vec2(320, 223));
    sprite("ui/icon_ruby.png", Vec2(470, 220))->setScale(0.6f);
    text("30", 24, kNavy, Vec2(492, 220), Vec2(0, 0.5f));

    // Balances: story tickets, ending tickets, rubies, points.
    const char* icons[] = {"ticket", "ending_ticket", "ruby", "point"};
    const char* amounts[] = {"×3", "×1", "120", "500"};
    for (int i = 0; i < 4; ++i) {
        float x = 60.0f + static_cast<float>(i) * 150;
        sprite(std::string("ui/icon_") + icons[i] + ".png", Vec2(x, 100));
        text(amounts[i], 26, kNavy, Vec2(x + 36, 100), Vec2(0, 0.5f));
    }
    EXPECT_TRUE(matchesGolden(frame(), "content_ui_kit"));
}

}  // namespace
