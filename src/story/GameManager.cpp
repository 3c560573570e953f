#include "story/GameManager.h"

#include "data/KRLocalDataManager.h"
#include "data/UserDataManager.h"
#include "data/UserStatusData.h"
#include "framework/KRSoundManager.h"

GameManager* GameManager::s_pInstance = nullptr;

namespace {

const char* const kTransLangKey = "TRANS_LANG_KEY";
const char* const kConfirmSound = "se/ket.m4a";
const char* const kCancelSound = "se/but.m4a";

void playMenuSound(const char* file) {
    if (kestro::KRSoundManager::s_pInstance != nullptr) {
        kestro::KRSoundManager::s_pInstance->sePlay(file, false);
    }
}

void replaceAll(std::string& text, const std::string& pattern, const std::string& replacement) {
    for (size_t at = text.find(pattern); at != std::string::npos;
         at = text.find(pattern, at + replacement.size())) {
        text.replace(at, pattern.size(), replacement);
    }
}

}  // namespace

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
    m_transLang = KRLocalDataManager::getInstance()->getIntegerForKey(kTransLangKey, 2);
    return true;
}

void GameManager::_clear() {
    m_transLang = 2;
    m_transAvailable = false;
}

void GameManager::_finalize() {}

void GameManager::_destroy() {
    _clear();
}

void GameManager::setTransLang(int language) {
    m_transLang = language;
    KRLocalDataManager::getInstance()->setIntegerForKey(kTransLangKey, language);
}

std::string GameManager::replaceNamePlaceholders(const std::string& text) {
    const UserDataManager* users = UserDataManager::getInstance();
    const UserStatusData* status = users ? users->getUserStatusData() : nullptr;
    const std::string firstName = status ? status->getFirstName() : std::string();
    const std::string lastName = status ? status->getLastName() : std::string();
    std::string result = text;
    replaceAll(result, "[namae]", firstName);
    replaceAll(result, "[myouji]", lastName);
    replaceAll(result, "[name]", firstName);
    return result;
}

void GameManager::playConfirmSE() {
    playMenuSound(kConfirmSound);
}

void GameManager::playCancelSE() {
    playMenuSound(kCancelSound);
}
