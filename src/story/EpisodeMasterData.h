#pragma once

#include "story/MasterDataBase.h"

#include <string>
#include <vector>

// One episode: the hero whose route it is, its name and the image ids of its stills.
class EpisodeMasterData : public MasterDataBase {
public:
    // A new episode filled from `json` (left at its defaults when null); owned by the caller.
    static EpisodeMasterData* create(const Json* json);

    EpisodeMasterData();
    ~EpisodeMasterData() override;
    bool init() override;
    void _clear() override;
    void _destroy() override;

    RECORD_PROPERTY(int, CharacterId)
    RECORD_PROPERTY(int, EpisodeId)
    RECORD_PROPERTY(std::string, Name)

public:
    void addStill(int stillId) { m_stillList.push_back(stillId); }
    // The still ids in the order of the "still_list" column.
    const std::vector<int>& getStillList() const { return m_stillList; }

private:
    std::vector<int> m_stillList;
};
