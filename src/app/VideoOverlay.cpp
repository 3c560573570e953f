/*
 * Dims the screen and shows a caption, a progress bar and a countdown for a video of given length.
 * Time enters through update, which adds each frame's dt to m_elapsed; _draw then derives both the
 * bar's width and the remaining seconds from that one sum. Reaching the end triggers nothing here:
 * the display just stays full at zero.
 */
#include "app/VideoOverlay.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "data/MasterDataManager.h"
#include "data/MessageFormat.h"
#include "engine/render/LayerColor.h"
#include "engine/scene/Director.h"
#include "engine/text/Label.h"

namespace {

constexpr const char* kFontFile = "fonts/Migu-1C-Bold.ttf";
constexpr float kBarHeight = 24.0f;

std::string message(const char* key) {
    const MasterDataManager* master = MasterDataManager::getInstance();
    return master != nullptr ? master->i18n(key) : key;
}

}  // namespace

VideoOverlay* VideoOverlay::create(float seconds) {
    return engine::autoreleased(new (std::nothrow) VideoOverlay(seconds), &VideoOverlay::init);
}

// getProgress divides by m_seconds, so a length of zero or less is raised to one frame at 60
// frames a second.
VideoOverlay::VideoOverlay(float seconds) : m_seconds(std::max(seconds, 1.0f / 60.0f)), m_elapsed(0.0f) {}

bool VideoOverlay::init() {
    if (!engine::Node::init()) {
        return false;
    }
    const engine::Size screen = engine::Director::getInstance()->getWinSize();
    setContentSize(screen);
    addChild(engine::LayerColor::create(engine::Color4B(0, 0, 0, 220), screen.width, screen.height));
    // Centres the bar: a screen 640 wide gives x = 100, and the bar spans 100 to 540.
    const float x = (screen.width - kBarWidth) / 2;
    const float y = screen.height / 2 - kBarHeight / 2;
    engine::LayerColor* track =
        engine::LayerColor::create(engine::Color4B(70, 70, 80, 255), kBarWidth, kBarHeight);
    track->setPosition(x, y);
    addChild(track);
    // The fill shares the track's origin and later changes only in width, so move both together.
    m_fill.reset(engine::LayerColor::create(engine::Color4B(232, 120, 140, 255), 0.0f, kBarHeight));
    m_fill->setPosition(x, y);
    addChild(m_fill.get());

    engine::Label* caption = engine::Label::createWithTTF(message("MS_VIDEO_PLAYING"), kFontFile, 36);
    caption->setPosition(screen.width / 2, y + 90);
    addChild(caption);
    m_countdown.reset(engine::Label::createWithTTF("", kFontFile, 30));
    m_countdown->setPosition(screen.width / 2, y - 60);
    addChild(m_countdown.get());
    // Needs m_fill and m_countdown, so it comes after both are made; it gives the countdown its
    // text before the first update.
    _draw();
    scheduleUpdate();
    return true;
}

void VideoOverlay::update(float dt) {
    m_elapsed += dt;
    _draw();
}

float VideoOverlay::getProgress() const {
    // m_elapsed keeps growing after the end, so the ratio is capped to keep the fill inside the
    // track.
    return std::min(m_elapsed / m_seconds, 1.0f);
}

float VideoOverlay::getFillWidth() const {
    return m_fill->getContentSize().width;
}

const std::string& VideoOverlay::getCountdownText() const {
    return m_countdown->getString();
}

void VideoOverlay::_draw() {
    m_fill->changeWidth(kBarWidth * getProgress());
    // Whole seconds left, rounded up: the count shows 1 until the very end.
    const int left = static_cast<int>(std::ceil(std::max(m_seconds - m_elapsed, 0.0f)));
    // With a length of 15, 14.2 seconds elapsed leaves 0.8 and shows 1; at 15.3 the difference is
    // held at 0.
    m_countdown->setString(formatMessage(message("MS_VIDEO_REMAINING"), left));
}
