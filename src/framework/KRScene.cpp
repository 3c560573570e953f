#include "framework/KRScene.h"

#include <utility>

namespace kestro {

void KRScene::setBeginFunc(std::function<void()> function) {
    beginFunc = std::move(function);
}

void KRScene::onEnter() {
    engine::Layer::onEnter();
    beginScene();
    if (beginFunc) {
        // The begin function may replace itself; run the one that was set on entering.
        const std::function<void()> function = beginFunc;
        function();
    }
}

void KRScene::onExit() {
    engine::Layer::onExit();
    endScene();
    beginFunc = nullptr;
}

void KRScene::update(float) {}

}  // namespace kestro
