#pragma once

#include "data/UserDataBase.h"

#include <string>
#include <vector>

// The player's status: currencies, the ticket clock's timestamp, names and unlocked stills. The
// server is authoritative; UserDataManager owns the one instance and keeps its text under
// "USER_STATUS_DATA".
class UserStatusData : public UserDataBase {
public:
    // A new status read from `json` (empty names and zeros when null). Reading a status also
    // replaces the tutorial flags with its "tutorial_flg" (0 for a negative value) when the
    // TutorialManager exists. Owned by the caller.
    static UserStatusData* create(const Json* json);

    UserStatusData();
    ~UserStatusData() override;
    void _clear() override;

    RECORD_PROPERTY(int, VideoAvailable)
    RECORD_PROPERTY(int, TapjoyPoint)
    RECORD_PROPERTY(int, TicketNum)
    RECORD_PROPERTY(int, RubyNum)
    RECORD_PROPERTY(int, EndingTicketNum)
    RECORD_PROPERTY(int, Timestamp)
    RECORD_PROPERTY(std::string, FirstName)
    RECORD_PROPERTY(std::string, LastName)

public:
    void clearStillList() { m_stillList.clear(); }
    void addStillList(int stillId) { m_stillList.push_back(stillId); }
    std::vector<int> getStillList() const { return m_stillList; }
    bool hasStill(int stillId) const;

    // The stored text: {"first_name":"..","last_name":"..","tapjoy_point":n,"timestamp":n,
    // "ticket_num":n,"ruby_num":n,"ending_ticket_num":n,"tutorial_flg":n,"video_available_flg":n,
    // "still_list":[..]} without spaces; the names go through the JSON string escaping.
    std::string toJson() const;

    // The player's full name: first name, a space, last name.
    std::string getNickname() const;

private:
    std::vector<int> m_stillList;
};
