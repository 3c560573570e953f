/*
 * Fills a page record in two steps: the constructor zeroes the three numbers through _clear(),
 * then create() overwrites them from the JSON object, with 0 as the fallback it passes for each
 * key.
 */
#include "story/SimpleSceneMasterData.h"

SimpleSceneMasterData* SimpleSceneMasterData::create(const Json* json) {
    SimpleSceneMasterData* record = new SimpleSceneMasterData();
    record->init();
    if (json) {
        record->m_StoryId = json_get_int(json, "story_id", 0);
        record->m_PageId = json_get_int(json, "page_id", 0);
        record->m_Point = json_get_int(json, "point", 0);
    }
    return record;
}

SimpleSceneMasterData::SimpleSceneMasterData() {
    _clear();
}

SimpleSceneMasterData::~SimpleSceneMasterData() {
    _destroy();
}

void SimpleSceneMasterData::_clear() {
    m_StoryId = 0;
    m_PageId = 0;
    m_Point = 0;
}
