/*
 * Builds the request item that reports the player's names and tutorial progress. The values are
 * read once, at creation, so later changes in the data managers do not reach an item already
 * built.
 */
#include "net/ApiUserStatusUpdate.h"

#include "data/KRSQLiteUtil.h"
#include "data/TutorialManager.h"
#include "data/UserDataManager.h"
#include "data/UserStatusData.h"

#include <new>

ApiUserStatusUpdate* ApiUserStatusUpdate::create() {
    ApiUserStatusUpdate* item = new (std::nothrow) ApiUserStatusUpdate();
    if (!item) {
        return nullptr;
    }
    item->init();
    std::string firstName;
    std::string lastName;
    if (UserDataManager* user = UserDataManager::getInstance()) {
        firstName = user->getUserStatusData()->getFirstName();
        lastName = user->getUserStatusData()->getLastName();
    }
    const int flags = TutorialManager::getInstance() ? TutorialManager::getInstance()->getFlags() : 0;
    item->m_apiCode = kApiCode;
    // The flags are sent as quoted decimal text: 5 ends the object with "tutorial_flg":"5".
    item->m_param = "{\"first_name\":\"" + escapeJsonString(firstName) + "\",\"last_name\":\"" +
                    escapeJsonString(lastName) + "\",\"tutorial_flg\":\"" + std::to_string(flags) + "\"}";
    return item;
}
