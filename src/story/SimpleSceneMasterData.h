#pragma once

#include "story/MasterDataBase.h"

// The light page record kept for every story at once: which page of which story, and its point.
class SimpleSceneMasterData : public MasterDataBase {
public:
    // A new record filled from `json` (left at its defaults when null); owned by the caller.
    static SimpleSceneMasterData* create(const Json* json);

    SimpleSceneMasterData();
    ~SimpleSceneMasterData() override;
    void _clear() override;

    RECORD_PROPERTY(int, StoryId)
    RECORD_PROPERTY(int, PageId)
    RECORD_PROPERTY(int, Point)
};
