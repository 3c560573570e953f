// bench-scene-manager: one frame of the permanent scene manager with a screen of 50 layout
// nodes (half of them buttons), two dialogs with the touch guard and the game's five update
// listeners, against the same tree built from plain engine nodes, which has no per-frame work of
// the framework. Every node shows a small picture. The ratio compares whole frames drawn in the
// headless shell; the frame without drawing is printed too, as the framework's own cost.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/platform/HeadlessShell.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"
#include "framework/KRScene.h"
#include "framework/KRSceneManager.h"
#include "framework/KRUIManager.h"
#include "framework/KRUpdateListener.h"

namespace {

using engine::Director;

constexpr int kNodes = 50;
constexpr int kFrames = 3000;
constexpr int kRounds = 3;
constexpr float kDelta = 1.0f / 60.0f;

class BenchScene : public kestro::KRScene {
public:
    static BenchScene* create() {
        auto* scene = new BenchScene();
        scene->init();
        scene->autorelease();
        return scene;
    }
    void beginScene() override {}
    void endScene() override {}
};

// Stands for a manager singleton's per-frame update (game, user data, purchase, sound, offer wall).
class CountingListener : public kestro::KRUpdateListener {
public:
    void update(float dt) override { elapsed += dt; }
    float elapsed = 0.0f;
};

engine::Texture2D* g_picture = nullptr;

engine::Texture2D* makePicture() {
    std::vector<uint8_t> pixels(32 * 32 * 4, 200);
    auto* texture = new engine::Texture2D();
    texture->initWithData(pixels.data(), 32, 32);
    return texture;
}

void fillScreen(engine::Node* screen, bool framework) {
    for (int i = 0; i < kNodes; ++i) {
        engine::Node* node = nullptr;
        if (!framework) {
            node = engine::Node::create();
        } else if (i % 2 == 0) {
            kestro::KRButton* button = kestro::KRButton::create();
            button->setButtonId(i);
            node = button;
        } else {
            node = kestro::KRNode::create();
        }
        node->setContentSize(engine::Size(100, 60));
        node->addChild(engine::Sprite::createWithTexture(g_picture));
        node->setPosition(60.0f + static_cast<float>(i % 5) * 120.0f,
                          100.0f + static_cast<float>(i / 5) * 90.0f);
        screen->addChild(node);
    }
}

engine::Node* makeDialog(bool framework) {
    engine::Node* dialog =
        framework ? static_cast<engine::Node*>(kestro::KRNode::create()) : engine::Node::create();
    dialog->setContentSize(engine::Size(560, 400));
    dialog->setPosition(320, 568);
    return dialog;
}

struct Timing {
    double logic = 0;  // seconds of one frame stepped without drawing
    double frame = 0;  // seconds of one frame drawn
    unsigned drawCalls = 0;
};

double bestOfRounds(engine::Renderer* renderer) {
    Director::getInstance()->setRenderer(renderer);
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < kFrames; ++frame) {
            if (renderer != nullptr) {
                renderer->beginFrame(engine::Color4F(0, 0, 0, 1));
            }
            Director::getInstance()->stepFrame(kDelta);
            if (renderer != nullptr) {
                renderer->endFrame();
            }
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / kFrames);
    }
    return best;
}

engine::Renderer* g_renderer = nullptr;

Timing measure() {
    Timing timing;
    timing.logic = bestOfRounds(nullptr);
    timing.frame = bestOfRounds(g_renderer);
    timing.drawCalls = g_renderer->getLastFrameDrawCalls();
    return timing;
}

Timing measureBaseline() {
    engine::Scene* scene = engine::Scene::create();
    engine::Node* root = engine::Node::create();
    engine::Layer* game = engine::Layer::create();
    engine::Layer* dialogs = engine::Layer::create();
    scene->addChild(root, 1);
    root->addChild(game, 1);
    root->addChild(dialogs, 3);
    engine::Node* screen = engine::Node::create();
    game->addChild(screen);
    fillScreen(screen, false);
    engine::Layer* guard = engine::Layer::create();
    guard->addChild(engine::LayerColor::create(engine::Color4B(0, 0, 0, 150), 640, 1136));
    dialogs->addChild(makeDialog(false), 2);
    dialogs->addChild(guard, 3);
    dialogs->addChild(makeDialog(false), 4);
    Director::getInstance()->runWithScene(scene);
    const Timing seconds = measure();
    Director::destroyInstance();
    return seconds;
}

Timing measureFramework() {
    kestro::KRSceneManager::create();
    kestro::KRSceneManager* manager = kestro::KRSceneManager::s_pInstance;
    manager->startWithScene(BenchScene::create());
    CountingListener listeners[5];
    for (CountingListener& listener : listeners) {
        manager->registerUpdateListener(&listener);
    }
    kestro::KRUIManager* ui = kestro::KRUIManager::s_pInstance;
    kestro::KRNode* screen = kestro::KRNode::create();
    ui->getGameLayer()->addChild(screen);
    fillScreen(screen, true);
    ui->beginDialog(static_cast<kestro::KRNode*>(makeDialog(true)));
    ui->beginDialog(static_cast<kestro::KRNode*>(makeDialog(true)));
    // Let the open animations finish: the steady state of a screen with two dialogs.
    for (int frame = 0; frame < 60; ++frame) {
        Director::getInstance()->stepFrame(kDelta);
    }
    const Timing seconds = measure();
    for (CountingListener& listener : listeners) {
        manager->unRegisterUpdateListener(&listener);
    }
    kestro::KRSceneManager::destroy();
    Director::destroyInstance();
    return seconds;
}

}  // namespace

int main() {
    // The grey look and the dimming layer need GL programs, so a context must exist.
    engine::HeadlessShell shell;
    if (!shell.init(640, 1136)) {
        engine::logError("bench-scene-manager", "no headless GL context");
        return 1;
    }
    g_renderer = shell.getRenderer();
    g_picture = makePicture();
    // Alternate the two trees and keep the best of each, so that neither profits from going first.
    Timing baseline{1e9, 1e9, 0};
    Timing framework{1e9, 1e9, 0};
    auto keepBest = [](Timing& best, const Timing& next) {
        best.logic = std::min(best.logic, next.logic);
        best.frame = std::min(best.frame, next.frame);
        best.drawCalls = next.drawCalls;
    };
    for (int pass = 0; pass < 2; ++pass) {
        keepBest(framework, measureFramework());
        keepBest(baseline, measureBaseline());
    }
    std::printf("plain engine tree: %7.2f us CPU per frame (%u draw calls), %6.2f us without drawing\n",
                baseline.frame * 1e6, baseline.drawCalls, baseline.logic * 1e6);
    std::printf("framework:         %7.2f us CPU per frame (%u draw calls), %6.2f us without drawing\n",
                framework.frame * 1e6, framework.drawCalls, framework.logic * 1e6);
    std::printf("framework per-frame work: %.2f us\n", (framework.logic - baseline.logic) * 1e6);
    std::printf(
        "scene-manager: ratio %.2f (baseline the same 50 pictured nodes, two dialogs and dimmed guard as "
        "plain "
        "engine nodes without framework per-frame work, whole frames drawn headless)\n",
        framework.frame / baseline.frame);
    g_picture->release();
    engine::AutoreleasePool::getInstance()->drain();
    return 0;
}
