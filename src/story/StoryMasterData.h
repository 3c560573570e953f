#pragma once

#include "story/MasterDataBase.h"

#include <map>
#include <string>
#include <vector>

class SceneMasterData;

// One story: one variant of one chapter of an episode, with its pages once they are loaded. The
// story owns its pages.
class StoryMasterData : public MasterDataBase {
public:
    // A new story filled from `json` (left at its defaults when null); owned by the caller.
    static StoryMasterData* create(const Json* json);

    StoryMasterData();
    ~StoryMasterData() override;
    bool init() override;
    void _clear() override;
    void _destroy() override;

    RECORD_PROPERTY(int, StoryId)
    RECORD_PROPERTY(int, EpisodeId)
    RECORD_PROPERTY(int, ChapterId)
    RECORD_PROPERTY(int, Lower)
    RECORD_PROPERTY(std::string, Name)

public:
    // Appends a page; the story takes ownership.
    void addSceneData(SceneMasterData* page);
    // Deletes every page and empties the list.
    void clearSceneList();
    // The pages in page order; pointers stay valid until the list is cleared or reloaded.
    const std::vector<SceneMasterData*>& getSceneList() const { return m_sceneList; }

    // The column names of the stories table: story_id, lower, episode_id, name, chapter_id.
    std::vector<std::string> getTitleList() const;
    // Those columns mapped to this story's values as text.
    std::map<std::string, std::string> getDataMap() const;

private:
    std::vector<SceneMasterData*> m_sceneList;
};
