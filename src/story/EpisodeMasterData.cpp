/*
 * Fills an episode record from a JSON row on top of the cleared defaults. The stills are plain
 * ids, so emptying the list is all the cleanup they need.
 */
#include "story/EpisodeMasterData.h"

EpisodeMasterData* EpisodeMasterData::create(const Json* json) {
    EpisodeMasterData* episode = new EpisodeMasterData();
    episode->init();
    if (json) {
        episode->m_CharacterId = json_get_int(json, "character_id", 0);
        episode->m_EpisodeId = json_get_int(json, "episode_id", 0);
        episode->m_Name = record::readString(json, "name");
        // Ids are appended in list order and without a duplicate check, so a repeated id appears
        // twice.
        record::forEachInList(json, "still_list",
                              [episode](const Json* still) { episode->addStill(still->getInt()); });
    }
    return episode;
}

EpisodeMasterData::EpisodeMasterData() {
    _clear();
}

EpisodeMasterData::~EpisodeMasterData() {
    _destroy();
}

bool EpisodeMasterData::init() {
    return true;
}

void EpisodeMasterData::_clear() {
    m_CharacterId = 0;
    m_EpisodeId = 0;
    m_Name.clear();
    m_stillList.clear();
}

void EpisodeMasterData::_destroy() {
    m_stillList.clear();
}
