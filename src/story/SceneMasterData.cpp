/*
 * Holds one story page read from a JSON item: its ids, costs, text, effects and the characters on
 * screen. create() starts from the cleared defaults and lets fill() overwrite them, so a record
 * made without an item is still complete. The page stores image ids only; the texture getters
 * resolve them through the master data when asked.
 */
#include "story/SceneMasterData.h"

#include "data/MasterDataManager.h"
#include "engine/render/TextureCache.h"

namespace {

// Ids start at 1, so the default 0 means no image and gives null. Null also comes back without
// master data or when the id has no path, so callers must check the result.
engine::Texture2D* textureOfImage(int imageId) {
    const MasterDataManager* master = MasterDataManager::getInstance();
    if (imageId < 1 || !master) {
        return nullptr;
    }
    const std::string path = master->getImagePath(imageId);
    return path.empty() ? nullptr : engine::TextureCache::getInstance()->addImage(path);
}

}  // namespace

SceneMasterData* SceneMasterData::create(const Json* json) {
    SceneMasterData* page = new SceneMasterData();
    page->init();
    if (json) {
        page->fill(json);
    }
    return page;
}

SceneMasterData::SceneMasterData() {
    _clear();
}

SceneMasterData::~SceneMasterData() {
    _destroy();
}

bool SceneMasterData::init() {
    return true;
}

void SceneMasterData::_clear() {
    m_SceneTypeId = 0;
    m_StoryId = 0;
    m_PageId = 0;
    m_TicketNum = 0;
    m_Ruby = 0;
    m_BillingId.clear();
    m_SpeakerId = 0;
    m_Context.clear();
    m_En.clear();
    m_BackgroundId = 0;
    // The one number that does not start at 0. fill() uses the same fallback of 1, so an item
    // lacking this member reads like a cleared record.
    m_BackgroundShaderId = 1;
    m_BgmId = 0;
    m_SeId = 0;
    m_Point = 0;
    m_TransitionId = 0;
    m_OriginalBackgroundId = 0;
    m_EffectId = 0;
    m_Duration = 0.0f;
    m_characterList.clear();
}

void SceneMasterData::_destroy() {
    m_characterList.clear();
}

// The character list is not emptied here; create() calls this on a new record, whose list is still
// empty.
void SceneMasterData::fill(const Json* json) {
    m_SceneTypeId = json_get_int(json, "scene_type_id", 0);
    m_StoryId = json_get_int(json, "story_id", 0);
    m_PageId = json_get_int(json, "page_id", 0);
    m_TicketNum = json_get_int(json, "ticket_num", 0);
    m_Ruby = json_get_int(json, "ruby", 0);
    m_BillingId = record::readString(json, "billing_id");
    m_SpeakerId = json_get_int(json, "speaker_id", 0);
    m_Context = record::readString(json, "context");
    m_BackgroundId = json_get_int(json, "background_id", 0);
    m_BackgroundShaderId = json_get_int(json, "background_shader_id", 1);
    m_BgmId = json_get_int(json, "bgm_id", 0);
    m_SeId = json_get_int(json, "se_id", 0);
    m_Point = json_get_int(json, "point", 0);
    m_TransitionId = json_get_int(json, "transition_id", 0);
    m_OriginalBackgroundId = json_get_int(json, "original_background_id", 0);
    m_EffectId = json_get_int(json, "effect_id", 0);
    m_Duration = json_get_float(json, "duration", 0.0f);
    record::forEachInList(json, "character_list", [this](const Json* element) {
        // A fresh status for each element, so members absent from one character read as 0 and
        // never carry over from the one before.
        CharacterStatus status;
        status.characterId = json_get_int(element, "character_id", 0);
        status.expressionId = json_get_int(element, "expression_id", 0);
        status.shaderId = json_get_int(element, "shader_id", 0);
        status.characterStyleId = json_get_int(element, "character_style_id", 0);
        status.positionId = json_get_int(element, "position_id", 0);
        status.animationId = json_get_int(element, "animation_id", 0);
        status.duration = json_get_float(element, "duration", 0.0f);
        addCharacterData(status);
    });
}

engine::Texture2D* SceneMasterData::getBackgroundTexture() const {
    return textureOfImage(m_BackgroundId);
}

engine::Texture2D* SceneMasterData::getRuleFileTexture() const {
    // The transition id doubles as an image id here; a page with transition 0 has no rule texture.
    return textureOfImage(m_TransitionId);
}

engine::Texture2D* SceneMasterData::getRuleOriginalFileTexture() const {
    return textureOfImage(m_OriginalBackgroundId);
}
