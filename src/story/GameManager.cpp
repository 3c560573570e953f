#include "story/GameManager.h"

GameManager* GameManager::s_pInstance = nullptr;

bool GameManager::create() {
    return SingletonLifecycle<GameManager>::create(s_pInstance);
}

void GameManager::destroy() {
    SingletonLifecycle<GameManager>::destroy(s_pInstance);
}

GameManager::GameManager() {
    _clear();
}

GameManager::~GameManager() {
    _destroy();
}

bool GameManager::_init() {
    return true;
}

void GameManager::_clear() {
    m_transAvailable = false;
}

void GameManager::_finalize() {}

void GameManager::_destroy() {
    _clear();
}
