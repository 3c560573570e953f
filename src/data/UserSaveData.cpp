/*
 * Converts one save slot between JSON and memory. create makes the object, runs init and then
 * overwrites its fields from the item, while toJson writes the same five keys, so its text can be
 * parsed and passed to create again.
 */
#include "data/UserSaveData.h"

UserSaveData* UserSaveData::create(const Json* json) {
    UserSaveData* save = new UserSaveData();
    save->init();
    if (!json) {
        return save;
    }
    save->m_PageId = json_get_int(json, "page_id", 0);
    save->m_EpisodeId = json_get_int(json, "episode_id", 0);
    save->m_ChapterId = json_get_int(json, "chapter_id", 0);
    save->m_Point = json_get_int(json, "point", 0);
    if (const Json* pages = json->getMember("page_list"); pages && pages->isArray()) {
        for (const Json* page = pages->getChild(); page; page = page->getNext()) {
            // A text element still takes its place as 0, so length and order are kept:
            // [12,"13",14] becomes 12, 0, 14. toJson therefore writes the pages without quotes.
            save->m_pageList.push_back(page->isNumber() ? page->getInt() : 0);
        }
    }
    return save;
}

UserSaveData::UserSaveData() {
    _clear();
}

UserSaveData::~UserSaveData() {
    _destroy();
}

void UserSaveData::_clear() {
    m_EpisodeId = 0;
    m_ChapterId = 0;
    m_PageId = 0;
    m_Point = 0;
    m_pageList.clear();
}

std::string UserSaveData::toJson() const {
    std::string text = "{\"page_id\":\"" + std::to_string(m_PageId) + "\",\"chapter_id\":\"" +
                       std::to_string(m_ChapterId) + "\",\"episode_id\":\"" + std::to_string(m_EpisodeId) +
                       "\",\"point\":\"" + std::to_string(m_Point) + "\",\"page_list\":[";
    for (size_t i = 0; i < m_pageList.size(); ++i) {
        text += (i > 0 ? "," : "") + std::to_string(m_pageList[i]);
    }
    return text + "]}";
}
