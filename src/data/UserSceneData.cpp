/*
 * Fills a page record from one JSON item; a key that cannot be read leaves 0, and the point is not
 * taken from the item.
 */
#include "data/UserSceneData.h"

UserSceneData* UserSceneData::create(const Json* json) {
    UserSceneData* record = new UserSceneData();
    record->init();
    if (json) {
        record->m_StoryId = json_get_int(json, "story_id", 0);
        record->m_PageId = json_get_int(json, "page_id", 0);
        record->m_ChoicedPageId = json_get_int(json, "choiced_page_id", 0);
        record->m_AssetId = json_get_int(json, "asset_id", 0);
        record->m_AssetNum = json_get_int(json, "asset_num", 0);
        record->m_ClearFlg = json_get_int(json, "clear_flg", 0);
    }
    return record;
}

UserSceneData::UserSceneData() {
    // A virtual call in a constructor runs this class's own version, so a field added to the class
    // needs its reset in this _clear.
    _clear();
}

UserSceneData::~UserSceneData() {
    _destroy();
}

void UserSceneData::_clear() {
    m_StoryId = 0;
    m_PageId = 0;
    m_ChoicedPageId = 0;
    m_AssetId = 0;
    m_AssetNum = 0;
    m_Point = 0;
    m_ClearFlg = 0;
}
