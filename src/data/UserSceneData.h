#pragma once

#include "data/UserDataBase.h"

// The player's record of one page: the page, the answer chosen there, what it granted and
// whether the story was cleared. Kept in "user.db" (table user_scenes).
class UserSceneData : public UserDataBase {
public:
    // A new record read from `json` ("story_id", "page_id", "choiced_page_id", "asset_id",
    // "asset_num", "clear_flg"; the point is not read); zeros when null. Owned by the caller.
    static UserSceneData* create(const Json* json);

    UserSceneData();
    ~UserSceneData() override;
    void _clear() override;

    RECORD_PROPERTY(int, StoryId)
    RECORD_PROPERTY(int, PageId)
    RECORD_PROPERTY(int, ChoicedPageId)
    RECORD_PROPERTY(int, AssetId)
    RECORD_PROPERTY(int, AssetNum)
    RECORD_PROPERTY(int, Point)
    RECORD_PROPERTY(int, ClearFlg)
};
