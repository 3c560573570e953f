#pragma once

#include "story/MasterDataBase.h"

#include <map>
#include <string>
#include <vector>

class CharacterImageData;
class CharacterPositionData;

// One character that can speak or appear: names, whether it stands for the player (the
// heroine), its screen positions and its sprite images. The record owns its position and image
// records; MasterDataManager owns the character records.
class CharacterMasterData : public MasterDataBase {
public:
    // A new character filled from a row of the characters table ("positions" and "images" hold
    // JSON text of lists); an empty record when null. Owned by the caller.
    static CharacterMasterData* create(const Json* json);

    CharacterMasterData();
    ~CharacterMasterData() override;
    bool init() override;
    void _clear() override;
    void _destroy() override;

    RECORD_PROPERTY(int, CharacterId)
    RECORD_PROPERTY(bool, IsMyself)
    RECORD_PROPERTY(std::string, LastName)
    RECORD_PROPERTY(std::string, FirstName)
    RECORD_PROPERTY(std::string, Nickname)
    RECORD_PROPERTY(std::string, EnNickname)

public:
    // Stores `position` under `positionId`, deleting a record already stored there; takes
    // ownership.
    void addCharacterPositionData(int positionId, CharacterPositionData* position);
    // Appends an image record; takes ownership.
    void addCharacterImageData(CharacterImageData* image);
    // The position stored under the id, or nullptr.
    CharacterPositionData* getCharacterPositionData(int positionId) const;
    // The first image, in list order, with that style and expression, or nullptr.
    CharacterImageData* getCharacterImageData(int styleId, int expressionId) const;
    const std::vector<CharacterImageData*>& getImageList() const { return m_imageList; }

    // The name plate text: for the heroine the player's full name (or "Heroine" before the
    // player's status exists); otherwise the nickname in the reader's language with the name
    // placeholders replaced by the player's names.
    std::string getDisplayName() const;

private:
    std::map<int, CharacterPositionData*> m_positionMap;
    std::vector<CharacterImageData*> m_imageList;
};
