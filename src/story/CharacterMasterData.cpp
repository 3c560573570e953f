/*
 * Holds one character's names, screen positions and images, and picks the name to show. The record
 * owns its position and image objects: create fills it through the two add methods, the lookups
 * lend out pointers that are valid no longer than the record, and _destroy frees them.
 */
#include "story/CharacterMasterData.h"

#include "data/UserDataManager.h"
#include "data/UserStatusData.h"
#include "story/CharacterImageData.h"
#include "story/CharacterPositionData.h"
#include "story/GameManager.h"

CharacterMasterData* CharacterMasterData::create(const Json* json) {
    CharacterMasterData* character = new CharacterMasterData();
    character->init();
    if (!json) {
        return character;
    }
    character->m_CharacterId = json_get_int(json, "character_id", 0);
    character->m_IsMyself = json_get_int(json, "myself", 0) >= 1;
    character->m_LastName = record::readString(json, "last_name");
    character->m_FirstName = record::readString(json, "first_name");
    character->m_Nickname = record::readString(json, "nick_name");
    record::forEachInList(json, "positions", [character](const Json* element) {
        character->addCharacterPositionData(json_get_int(element, "position_id", 0),
                                            CharacterPositionData::create(element));
    });
    record::forEachInList(json, "images", [character](const Json* element) {
        character->addCharacterImageData(CharacterImageData::create(element));
    });
    return character;
}

CharacterMasterData::CharacterMasterData() {
    _clear();
}

CharacterMasterData::~CharacterMasterData() {
    _destroy();
}

bool CharacterMasterData::init() {
    return true;
}

// Only forgets the pointers. A record that already holds positions or images has to go through
// _destroy first, which deletes them.
void CharacterMasterData::_clear() {
    m_CharacterId = 0;
    m_IsMyself = false;
    m_LastName.clear();
    m_FirstName.clear();
    m_Nickname.clear();
    m_EnNickname.clear();
    m_positionMap.clear();
    m_imageList.clear();
}

void CharacterMasterData::_destroy() {
    for ([[maybe_unused]] auto& [id, position] : m_positionMap) {
        delete position;
    }
    m_positionMap.clear();
    for (CharacterImageData* image : m_imageList) {
        delete image;
    }
    m_imageList.clear();
}

// Takes ownership. For a repeated id the later position wins and the earlier one is deleted, so
// pointers fetched for that id go stale, and the same object must not be added twice under one id.
void CharacterMasterData::addCharacterPositionData(int positionId, CharacterPositionData* position) {
    auto [it, inserted] = m_positionMap.emplace(positionId, position);
    if (!inserted) {
        delete it->second;
        it->second = position;
    }
}

void CharacterMasterData::addCharacterImageData(CharacterImageData* image) {
    m_imageList.push_back(image);
}

CharacterPositionData* CharacterMasterData::getCharacterPositionData(int positionId) const {
    auto it = m_positionMap.find(positionId);
    return it == m_positionMap.end() ? nullptr : it->second;
}

// The first match in list order wins, the opposite of a repeated position id, where the last one
// stays.
CharacterImageData* CharacterMasterData::getCharacterImageData(int styleId, int expressionId) const {
    for (CharacterImageData* image : m_imageList) {
        if (image->getExpressionId() == expressionId && image->getCharacterStyleId() == styleId) {
            return image;
        }
    }
    return nullptr;
}

std::string CharacterMasterData::getDisplayName() const {
    const UserDataManager* users = UserDataManager::getInstance();
    const UserStatusData* status = users ? users->getUserStatusData() : nullptr;
    // The player's own character returns here, before language choice and placeholder replacement;
    // "Heroine" stands in while there is no user status.
    if (m_IsMyself) {
        return status ? status->getNickname() : "Heroine";
    }
    std::string name = m_Nickname;
    const GameManager* game = GameManager::getInstance();
    if (game && game->isTransAvailable()) {
        // A language other than 1 or 2, such as 3, gives an empty name, which still passes through
        // the placeholder replacement.
        const int language = game->getTransLang();
        name = language == 1 ? m_Nickname : language == 2 ? m_EnNickname : std::string();
    }
    return GameManager::replaceNamePlaceholders(name);
}
