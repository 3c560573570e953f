#pragma once

#include "story/MasterDataBase.h"

#include <string>
#include <vector>

namespace engine {
class Texture2D;
}

// One page of a story, filled from a row of the scenes table (or a server item with the same
// keys). The page owns its list of characters on screen.
class SceneMasterData : public MasterDataBase {
public:
    // Page kinds (`SceneTypeId`). The choice pages after a question page, at its depth, are its
    // answers; a branch end page closes the question, and every answer branch goes on there.
    static constexpr int kSceneTypePlain = 1;
    static constexpr int kSceneTypeQuestion = 2;
    static constexpr int kSceneTypeChoice = 3;
    static constexpr int kSceneTypeBranchEnd = 4;

    // One character on screen, in the order the player creates the sprites.
    struct CharacterStatus {
        int characterId = 0;
        int expressionId = 0;
        int shaderId = 0;
        int characterStyleId = 0;
        int positionId = 0;
        int animationId = 0;
        float duration = 0.0f;
    };

    // A new page filled from `json` (left at its defaults when null); owned by the caller.
    static SceneMasterData* create(const Json* json);

    SceneMasterData();
    ~SceneMasterData() override;
    bool init() override;
    void _clear() override;
    void _destroy() override;

    RECORD_PROPERTY(int, SceneTypeId)
    RECORD_PROPERTY(int, StoryId)
    RECORD_PROPERTY(int, PageId)
    RECORD_PROPERTY(int, TicketNum)
    RECORD_PROPERTY(int, Ruby)
    RECORD_PROPERTY(std::string, BillingId)
    RECORD_PROPERTY(int, SpeakerId)
    RECORD_PROPERTY(std::string, Context)
    RECORD_PROPERTY(std::string, En)
    RECORD_PROPERTY(int, BackgroundId)
    RECORD_PROPERTY(int, BackgroundShaderId)
    RECORD_PROPERTY(int, BgmId)
    RECORD_PROPERTY(int, SeId)
    RECORD_PROPERTY(int, Point)
    RECORD_PROPERTY(int, TransitionId)
    RECORD_PROPERTY(int, OriginalBackgroundId)
    RECORD_PROPERTY(int, EffectId)
    RECORD_PROPERTY(float, Duration)

public:
    // A copy of the characters on screen.
    std::vector<CharacterStatus> getCharacterData() const { return m_characterList; }
    void addCharacterData(const CharacterStatus& status) { m_characterList.push_back(status); }

    // The textures of the background, of the rule (mask) image and of the background shown
    // before the effect: nullptr when the id is below 1 or has no image path, else the texture
    // the engine's texture cache holds (or loads) for the path; not retained for the caller.
    // Need the GL context.
    engine::Texture2D* getBackgroundTexture() const;
    engine::Texture2D* getRuleFileTexture() const;
    engine::Texture2D* getRuleOriginalFileTexture() const;

private:
    void fill(const Json* json);

    std::vector<CharacterStatus> m_characterList;
};
