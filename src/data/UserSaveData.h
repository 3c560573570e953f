#pragma once

#include "data/UserDataBase.h"

#include <string>
#include <vector>

// One save slot: where the player stands in one episode (chapter, page, the pages read on the
// way and the points collected, which choose the story variant on resume).
class UserSaveData : public UserDataBase {
public:
    // A new save read from `json`: "page_id", "episode_id", "chapter_id" and "point" as numbers
    // or numeric text; each "page_list" element read as a number (text elements give 0). Zeros
    // and an empty list when null. Owned by the caller.
    static UserSaveData* create(const Json* json);

    UserSaveData();
    ~UserSaveData() override;
    void _clear() override;

    RECORD_PROPERTY(int, EpisodeId)
    RECORD_PROPERTY(int, ChapterId)
    RECORD_PROPERTY(int, PageId)
    RECORD_PROPERTY(int, Point)

public:
    std::vector<int> getPageList() const { return m_pageList; }
    void setPageList(const std::vector<int>& pages) { m_pageList = pages; }

    // {"page_id":"<n>","chapter_id":"<n>","episode_id":"<n>","point":"<n>","page_list":[..]}:
    // the four numbers as text, the pages as bare numbers, no spaces.
    std::string toJson() const;

private:
    std::vector<int> m_pageList;
};
