/*
 * Reads the player's status from JSON, answers questions about it and writes it back as text. The
 * tutorial flags travel in the same JSON but are not kept in the object: create hands them to the
 * TutorialManager, and toJson asks it for their current value.
 */
#include "data/UserStatusData.h"

#include "data/KRSQLiteUtil.h"
#include "data/TutorialManager.h"
#include "data/UserDataManager.h"

#include <algorithm>

UserStatusData* UserStatusData::create(const Json* json) {
    UserStatusData* status = new UserStatusData();
    status->init();
    if (!json) {
        return status;
    }
    status->m_VideoAvailable = json_get_int(json, "video_available_flg", 0);
    status->m_TapjoyPoint = json_get_int(json, "tapjoy_point", 0);
    status->m_TicketNum = json_get_int(json, "ticket_num", 0);
    status->m_RubyNum = json_get_int(json, "ruby_num", 0);
    status->m_EndingTicketNum = json_get_int(json, "ending_ticket_num", 0);
    status->m_Timestamp = json_get_int(json, "timestamp", 0);
    status->m_FirstName = record::readString(json, "first_name");
    status->m_LastName = record::readString(json, "last_name");
    if (TutorialManager* tutorial = TutorialManager::getInstance()) {
        // Creating a status thus has an effect outside the new object, even if the caller then
        // discards it. A missing "tutorial_flg" sets the flags to 0, as a negative one does.
        tutorial->setFlags(std::max(0, json_get_int(json, "tutorial_flg", 0)));
    }
    // Stills are appended in list order and duplicates stay, which hasStill does not mind because
    // it stops at the first match.
    record::forEachInList(json, "still_list",
                          [status](const Json* still) { status->addStillList(still->getInt()); });
    return status;
}

UserStatusData::UserStatusData() {
    _clear();
}

UserStatusData::~UserStatusData() {
    _destroy();
}

void UserStatusData::_clear() {
    m_VideoAvailable = 0;
    m_TapjoyPoint = 0;
    m_TicketNum = 0;
    m_RubyNum = 0;
    m_EndingTicketNum = 0;
    m_Timestamp = 0;
    m_FirstName.clear();
    m_LastName.clear();
    m_stillList.clear();
}

bool UserStatusData::hasStill(int stillId) const {
    return std::find(m_stillList.begin(), m_stillList.end(), stillId) != m_stillList.end();
}

std::string UserStatusData::toJson() const {
    const TutorialManager* tutorial = TutorialManager::getInstance();
    // The names are free text, so they are escaped: a bare quote or backslash in one would break
    // the JSON that create has to read later. The other values are integers and need no escaping.
    std::string text = "{\"first_name\":\"" + escapeJsonString(m_FirstName) + "\",\"last_name\":\"" +
                       escapeJsonString(m_LastName) + "\"";
    text += ",\"tapjoy_point\":" + std::to_string(m_TapjoyPoint);
    text += ",\"timestamp\":" + std::to_string(m_Timestamp);
    text += ",\"ticket_num\":" + std::to_string(m_TicketNum);
    text += ",\"ruby_num\":" + std::to_string(m_RubyNum);
    text += ",\"ending_ticket_num\":" + std::to_string(m_EndingTicketNum);
    text += ",\"tutorial_flg\":" + std::to_string(tutorial ? tutorial->getFlags() : 0);
    text += ",\"video_available_flg\":" + std::to_string(m_VideoAvailable);
    text += ",\"still_list\":[";
    for (size_t i = 0; i < m_stillList.size(); ++i) {
        text += (i > 0 ? "," : "") + std::to_string(m_stillList[i]);
    }
    return text + "]}";
}

std::string UserStatusData::getNickname() const {
    if (UserDataManager::getLangId() == 1) {
        return m_LastName + " " + m_FirstName;
    }
    return m_FirstName + " " + m_LastName;
}
