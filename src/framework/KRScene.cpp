#include "framework/KRScene.h"

#include <utility>

namespace kestro {

void KRScene::setBeginFunc(std::function<void()> function) {
    m_beginFunc = std::move(function);
}

void KRScene::onEnter() {
    engine::Layer::onEnter();
    beginScene();
    if (m_beginFunc) {
        // The begin function may replace itself; run the one that was set on entering.
        const std::function<void()> function = m_beginFunc;
        function();
    }
}

void KRScene::onExit() {
    engine::Layer::onExit();
    endScene();
    m_beginFunc = nullptr;
}

void KRScene::update(float) {}

}  // namespace kestro
