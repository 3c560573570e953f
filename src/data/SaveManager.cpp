/*
 * Keeps save records as JSON text in the key-value store, with no copy in memory, so each read
 * parses the stored text again. Reading and writing build their key with the same slotKey: a
 * record whose episode id is 12 is written to and read from "USER_SAVE_DATA_12".
 */
#include "data/SaveManager.h"

#include "data/KRLocalDataManager.h"
#include "data/UserSaveData.h"

#include <memory>
#include <string>

SaveManager* SaveManager::s_pInstance = nullptr;

namespace {

std::string slotKey(int episodeId) {
    return "USER_SAVE_DATA_" + std::to_string(episodeId);
}

}  // namespace

bool SaveManager::create() {
    return SingletonLifecycle<SaveManager>::create(s_pInstance);
}

void SaveManager::destroy() {
    SingletonLifecycle<SaveManager>::destroy(s_pInstance);
}

SaveManager::SaveManager() {
    _clear();
}

SaveManager::~SaveManager() {
    _destroy();
}

bool SaveManager::_init() {
    return true;
}

// The slots live in the key-value store: there are no members to reset or release.
void SaveManager::_clear() {}

void SaveManager::_finalize() {}

void SaveManager::_destroy() {}

UserSaveData* SaveManager::getUserSaveData(int episodeId) const {
    engine::JsonPtr json(Json::parse(KRLocalDataManager::getInstance()->getStringForKey(slotKey(episodeId))));
    if (!json || !json->isObject()) {
        return nullptr;
    }
    return UserSaveData::create(json.get());
}

bool SaveManager::hasUserSaveData(int episodeId) const {
    // Builds the whole record and lets the unique_ptr delete it at once, so the answer agrees with
    // what getUserSaveData would give.
    return std::unique_ptr<UserSaveData>(getUserSaveData(episodeId)) != nullptr;
}

void SaveManager::saveUserSaveData(const UserSaveData* save) {
    if (save) {
        KRLocalDataManager::getInstance()->setStringForKey(slotKey(save->getEpisodeId()), save->toJson());
    }
}
