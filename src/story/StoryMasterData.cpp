/*
 * Builds a story from a JSON object and manages the pages added to it later. Pages are held as raw
 * pointers that the story must delete, which happens in clearSceneList(), reached from the
 * destructor through _destroy(). create() reads the story's own columns only, so a new story has
 * no pages.
 */
#include "story/StoryMasterData.h"

#include "story/SceneMasterData.h"

StoryMasterData* StoryMasterData::create(const Json* json) {
    StoryMasterData* story = new StoryMasterData();
    story->init();
    if (json) {
        story->m_StoryId = json_get_int(json, "story_id", 0);
        story->m_EpisodeId = json_get_int(json, "episode_id", 0);
        story->m_ChapterId = json_get_int(json, "chapter_id", 0);
        story->m_Lower = json_get_int(json, "lower", 0);
        story->m_Name = record::readString(json, "name");
    }
    return story;
}

StoryMasterData::StoryMasterData() {
    _clear();
}

StoryMasterData::~StoryMasterData() {
    _destroy();
}

bool StoryMasterData::init() {
    return true;
}

void StoryMasterData::_clear() {
    m_StoryId = 0;
    m_EpisodeId = 0;
    m_ChapterId = 0;
    m_Lower = 0;
    m_Name.clear();
    // Drops the pointers without deleting the pages, so a story that holds pages needs
    // clearSceneList() first.
    m_sceneList.clear();
}

void StoryMasterData::_destroy() {
    clearSceneList();
}

void StoryMasterData::addSceneData(SceneMasterData* page) {
    m_sceneList.push_back(page);
}

void StoryMasterData::clearSceneList() {
    for (SceneMasterData* page : m_sceneList) {
        delete page;
    }
    // Leaves no dangling pointers behind, so a repeated call deletes nothing twice.
    m_sceneList.clear();
}

std::vector<std::string> StoryMasterData::getTitleList() const {
    return {"story_id", "lower", "episode_id", "name", "chapter_id"};
}

// The keys match getTitleList(), but the map iterates alphabetically, chapter_id first; take the
// column order from that list.
std::map<std::string, std::string> StoryMasterData::getDataMap() const {
    return {
        {"story_id", std::to_string(m_StoryId)},     {"lower", std::to_string(m_Lower)},
        {"episode_id", std::to_string(m_EpisodeId)}, {"name", m_Name},
        {"chapter_id", std::to_string(m_ChapterId)},
    };
}
