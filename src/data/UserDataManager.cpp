/*
 * Holds the player's records in memory and keeps them in step with local storage and the server's
 * answers. The response methods take parsed answers, replace the matching records and write them
 * to the key-value store or "user.db"; loadUserData reads the status, episodes and page records
 * back. The queries answer from these lists, the master data and the save slots. A clock driven by
 * update counts down to the next ticket and asks for a login when the wait is over. The status,
 * page records and purchased choices are owned here through raw pointers.
 */
#include "data/UserDataManager.h"

#include "data/KRLocalDataManager.h"
#include "data/KRSQLiteUtil.h"
#include "data/MasterDataManager.h"
#include "data/SaveManager.h"
#include "data/TutorialManager.h"
#include "data/UserSaveData.h"
#include "data/UserSceneData.h"
#include "data/UserStatusData.h"
#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "framework/KRSceneManager.h"
#include "net/ApiManager.h"
#include "platform/KRPushNotification.h"
#include "story/PurchasedChoice.h"
#include "story/StoryMasterData.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

UserDataManager* UserDataManager::s_pInstance = nullptr;

namespace {

using engine::JsonPtr;

const char* const kStatusKey = "USER_STATUS_DATA";
const char* const kUserDatabase = "user.db";

// True only for a list with at least one element; null is accepted, so the result of a select can
// be passed in unchecked.
bool hasRows(const Json* list) {
    return list && list->isArray() && list->getChild();
}

// Rewrites a table of "user.db" from a list of rows: dropped, then created and filled from the
// rows when there are any.
// One transaction from the drop to the last row, so that a crash part way leaves the previous
// table on disk rather than an empty one.
void rewriteTable(const std::string& table, const Json* rows) {
    KRSQLiteUtil::beginTransaction();
    KRSQLiteUtil::dropTable(table);
    // With an empty list the table stays dropped, so rows of an earlier answer cannot come back at
    // the next load.
    if (hasRows(rows)) {
        KRSQLiteUtil::createTable(table, rows);
        KRSQLiteUtil::insert(table, rows);
    }
    KRSQLiteUtil::commitTransaction();
}

}  // namespace

bool UserDataManager::create() {
    return SingletonLifecycle<UserDataManager>::create(s_pInstance);
}

void UserDataManager::destroy() {
    SingletonLifecycle<UserDataManager>::destroy(s_pInstance);
}

UserDataManager::UserDataManager() {
    _clear();
}

UserDataManager::~UserDataManager() {
    _destroy();
}

// The empty status made here lets the response methods use m_status without a check before
// anything is loaded. The scene manager has to exist by now, otherwise the object is not
// registered for updates.
bool UserDataManager::_init() {
    m_status = new UserStatusData();
    if (kestro::KRSceneManager::s_pInstance) {
        kestro::KRSceneManager::s_pInstance->registerUpdateListener(this);
    }
    return true;
}

// Forgets the pointers without deleting them, because the constructor calls this while m_status
// still has no value. Owned objects must be deleted before the call, as _destroy does.
void UserDataManager::_clear() {
    m_status = nullptr;
    m_sceneList.clear();
    m_ownEpisodes.clear();
    m_purchasedChoices.clear();
    m_clockEnabled = false;
    m_clockCountdown = kClockCheckInterval;
    m_remainingTime = 0;
    m_loginInFlight = false;
    m_now = nullptr;
}

// Runs before the delete, so that the scene manager no longer holds a pointer to this object when
// it goes away.
void UserDataManager::_finalize() {
    if (kestro::KRSceneManager::s_pInstance) {
        kestro::KRSceneManager::s_pInstance->unRegisterUpdateListener(this);
    }
}

void UserDataManager::_destroy() {
    delete m_status;
    clearSceneList();
    clearPurchasedChoices();
    _clear();
}

void UserDataManager::clearSceneList() {
    for (UserSceneData* record : m_sceneList) {
        delete record;
    }
    m_sceneList.clear();
}

void UserDataManager::clearPurchasedChoices() {
    for (PurchasedChoice* choice : m_purchasedChoices) {
        delete choice;
    }
    m_purchasedChoices.clear();
}

// Takes ownership of the record and deletes the previous one. Passing the current record again
// changes nothing; without that check it would be deleted and then kept.
void UserDataManager::setUserStatusData(UserStatusData* status) {
    if (status == m_status) {
        return;
    }
    delete m_status;
    m_status = status;
}

// Takes the item as the full status: a member missing from it resets its field to 0 or empty text
// instead of keeping the old value. A null item changes nothing.
void UserDataManager::responseUserStatus(const Json* item) {
    if (!item) {
        return;
    }
    m_status->setRubyNum(record::readInt(item, "ruby_num", 0));
    m_status->setTapjoyPoint(record::readInt(item, "tapjoy_point", 0));
    m_status->setTicketNum(record::readInt(item, "ticket_num", 0));
    m_status->setEndingTicketNum(record::readInt(item, "ending_ticket_num", 0));
    m_status->setVideoAvailable(record::readInt(item, "video_available_flg", 0));
    m_status->setTimestamp(record::readInt(item, "timestamp", 0));
    m_status->setFirstName(record::readString(item, "first_name"));
    m_status->setLastName(record::readString(item, "last_name"));
    // Set before the save below, since the status record carries the tutorial flags as well.
    if (TutorialManager* tutorial = TutorialManager::getInstance()) {
        tutorial->setFlags(record::readInt(item, "tutorial_flg", 0));
    }
    saveUserStatusLocal();
    updateTicketNotification();
}

// Plans the notification for the moment the ticket wait ends. With two or more tickets there is no
// wait to announce, so a planned one is withdrawn.
void UserDataManager::updateTicketNotification() {
    if (m_status->getTicketNum() > 1) {
        KRPushNotification::cancel(kTicketNotificationId);
        return;
    }
    // Seconds left of the interval that began at the status timestamp; negative once the wait is
    // over, in which case nothing is planned.
    const long long remaining = kTicketInterval - (now() - m_status->getTimestamp());
    // A wait of ten seconds or less is left to the clock's own login; an earlier notification
    // stays as it was.
    if (remaining > 10) {
        const std::string key = "MS_TICKET_GET_NOTIFICATION";
        const std::string message =
            MasterDataManager::getInstance() ? MasterDataManager::getInstance()->i18n(key) : key;
        // Withdraws the earlier notification with this id first, as its delay was worked out from
        // an older status.
        KRPushNotification::cancel(kTicketNotificationId);
        KRPushNotification::show(message, static_cast<int>(std::min<long long>(remaining, INT_MAX)),
                                 kTicketNotificationId);
    }
}

// Unlike responseUserStatus, touches only the names and the tutorial flags. Tickets and timestamp
// stay the same, so the notification needs no new plan.
void UserDataManager::responseUserStatusUpdate(const Json* item) {
    if (!item) {
        return;
    }
    m_status->setFirstName(record::readString(item, "first_name"));
    m_status->setLastName(record::readString(item, "last_name"));
    if (TutorialManager* tutorial = TutorialManager::getInstance()) {
        tutorial->setFlags(record::readInt(item, "tutorial_flg", 0));
    }
    saveUserStatusLocal();
}

// An empty list is a valid answer and clears both the ids in memory and the table; an answer
// without a list leaves both as they were.
void UserDataManager::responseUserEpisodeStatus(const Json* item) {
    const Json* list = item ? item->getMember("episode_list") : nullptr;
    if (!list || !list->isArray()) {
        return;
    }
    KRSQLiteUtil::useDatabase(kUserDatabase, true, [this, list] {
        m_ownEpisodes.clear();
        for (const Json* element = list->getChild(); element; element = element->getNext()) {
            m_ownEpisodes.push_back(record::readInt(element, "episode_id", 0));
        }
        rewriteTable("user_episodes", list);
    });
}

void UserDataManager::responseUserSceneData(const Json* list) {
    if (!list || !list->isArray()) {
        return;
    }
    KRSQLiteUtil::useDatabase(kUserDatabase, true, [this, list] {
        replaceSceneList(list);
        rewriteTable("user_scenes", list);
    });
}

// Deletes the old records, so pointers handed out earlier by getUserSceneData are invalid
// afterwards. The rows must not be null; both callers check that.
void UserDataManager::replaceSceneList(const Json* rows) {
    clearSceneList();
    for (const Json* row = rows->getChild(); row; row = row->getNext()) {
        m_sceneList.push_back(UserSceneData::create(row));
    }
}

// Overwrites only the slots of the episodes in the list; other slots stay. A null list gives no
// pass through the loop.
void UserDataManager::responseUserSaveData(const Json* list) {
    // Makes sure getInstance below does not return null; does nothing when the manager exists.
    SaveManager::create();
    for (const Json* element = list ? list->getChild() : nullptr; element; element = element->getNext()) {
        std::unique_ptr<UserSaveData> save(UserSaveData::create(element));
        SaveManager::getInstance()->saveUserSaveData(save.get());
    }
}

// Null keeps the current choices, while a list without elements removes them all. The choices are
// held in memory only and are not written to disk here.
void UserDataManager::responsePurchasedChoice(const Json* list) {
    if (!list) {
        return;
    }
    clearPurchasedChoices();
    for (const Json* element = list->getChild(); element; element = element->getNext()) {
        m_purchasedChoices.push_back(PurchasedChoice::create(element));
    }
}

// Restores what the last session stored. When the status text is empty or is not a JSON object,
// the current status stays. The database check comes before the two loaders, so they do not start
// from a file that cannot be read.
void UserDataManager::loadUserData() {
    const std::string text = KRLocalDataManager::getInstance()->getStringForKey(kStatusKey);
    if (!text.empty()) {
        JsonPtr json(Json::parse(text));
        if (json && json->isObject()) {
            setUserStatusData(UserStatusData::create(json.get()));
        } else {
            engine::logWarning("data", "stored %s does not parse; the current status is kept", kStatusKey);
        }
    }
    setAsideUnreadableDatabase();
    loadUserEpisodeStatus();
    loadUserSceneData();
}

// Tests whether "user.db" can be read and, if not, renames it. Returns the new path, or empty text
// when there is no file, when it is readable or when the rename failed.
std::string UserDataManager::setAsideUnreadableDatabase() {
    const std::string path = engine::FileUtils::getInstance()->getWritablePath() + kUserDatabase;
    // Passing an error code makes the filesystem calls report failures through it instead of
    // throwing.
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return "";
    }
    // Stays false both when the select gives null and when the callback is not run, so either case
    // counts as unreadable.
    bool readable = false;
    KRSQLiteUtil::useDatabase(kUserDatabase, true, KRSQLiteUtil::OpenMode::ExistingOnly, [&readable] {
        // The first statement is what finds a file that is not a database or has another key.
        JsonPtr tables(KRSQLiteUtil::select("sqlite_master", "LIMIT 1", "name"));
        readable = tables != nullptr;
    });
    if (readable) {
        return "";
    }
    // Every write to it would fail while it stays; kept under a name of its own (an older one
    // is never replaced), the next write starts a new file that the server's records fill.
    std::string aside = path + ".unreadable";
    // With ".unreadable" and ".unreadable.1" already present, the loop stops at ".unreadable.2".
    // The bound on n keeps it from running without end.
    for (int n = 1; std::filesystem::exists(aside, error) && n < 1000; ++n) {
        aside = path + ".unreadable." + std::to_string(n);
    }
    KRSQLiteUtil::destroy();
    std::filesystem::rename(path, aside, error);
    KRSQLiteUtil::useMainDatabase();
    // Holds the result of the rename alone, which resets the code on success, so an error left by
    // the exists calls does not matter.
    if (error) {
        engine::logError("data",
                         "%s cannot be read and cannot be moved aside (%s); the page records stay "
                         "on the server only",
                         kUserDatabase, error.message().c_str());
        return "";
    }
    engine::logWarning("data",
                       "%s cannot be read (damaged, or written with another key); kept as %s, the records "
                       "come again from the server",
                       kUserDatabase, aside.c_str());
    return aside;
}

void UserDataManager::loadUserEpisodeStatus() {
    KRSQLiteUtil::useDatabase(kUserDatabase, true, [this] {
        JsonPtr rows(KRSQLiteUtil::select("user_episodes", "", "*"));
        // No stored rows leave the ids in memory untouched instead of clearing them.
        if (!hasRows(rows.get())) {
            return;
        }
        m_ownEpisodes.clear();
        for (const Json* row = rows->getChild(); row; row = row->getNext()) {
            m_ownEpisodes.push_back(record::readInt(row, "episode_id", 0));
        }
    });
}

void UserDataManager::loadUserSceneData() {
    KRSQLiteUtil::useDatabase(kUserDatabase, true, [this] {
        JsonPtr rows(KRSQLiteUtil::select("user_scenes", "", "*"));
        if (hasRows(rows.get())) {
            replaceSceneList(rows.get());
        }
    });
}

void UserDataManager::saveUserStatusLocal() {
    KRLocalDataManager::getInstance()->setStringForKey(kStatusKey, m_status->toJson());
}

// The returned pointers still belong to the manager and are valid until the page records are next
// replaced or cleared. No match gives an empty vector.
std::vector<UserSceneData*> UserDataManager::getUserSceneData(int storyId, int pageId) const {
    std::vector<UserSceneData*> found;
    for (UserSceneData* record : m_sceneList) {
        if (record->getStoryId() == storyId && record->getPageId() == pageId) {
            found.push_back(record);
        }
    }
    return found;
}

// One page record of the story with a positive clear flag is enough, whichever page it is.
bool UserDataManager::isCompleted(int storyId) const {
    return std::any_of(m_sceneList.begin(), m_sceneList.end(), [storyId](const UserSceneData* record) {
        return record->getStoryId() == storyId && record->getClearFlg() > 0;
    });
}

// An episode counts as owned when the server listed it or when the page records show it was read
// through. Episode 1 needs only its first chapter completed; others need all of chapters 1 to 12,
// and the first one that is missing or unfinished gives false.
bool UserDataManager::isOwnEpisode(int episodeId) const {
    if (std::find(m_ownEpisodes.begin(), m_ownEpisodes.end(), episodeId) != m_ownEpisodes.end()) {
        return true;
    }
    const MasterDataManager* master = MasterDataManager::getInstance();
    if (!master) {
        return false;
    }
    if (episodeId == 1) {
        const StoryMasterData* story = master->getStoryData(1, 1, 0);
        return story && isCompleted(story->getStoryId());
    }
    for (int chapter = 1; chapter <= 12; ++chapter) {
        const StoryMasterData* story = master->getStoryData(episodeId, chapter, 0);
        if (!story) {
            return false;
        }
        if (!master->isLastStory(story)) {
            if (!isCompleted(story->getStoryId())) {
                return false;
            }
            continue;
        }
        // The last chapter ends in one of several variants: reading either end to its close counts.
        const StoryMasterData* lowest = master->getStoryDataLower(episodeId, chapter);
        const StoryMasterData* highest = master->getStoryDataUpper(episodeId, chapter);
        // When the master data lacks either variant, the chapter counts as passed.
        const bool passes =
            !lowest || !highest || isCompleted(lowest->getStoryId()) || isCompleted(highest->getStoryId());
        if (!passes) {
            return false;
        }
    }
    return true;
}

bool UserDataManager::isPurchasedChoice(int episodeId, int chapterId, const std::string& billingId) const {
    return std::any_of(m_purchasedChoices.begin(), m_purchasedChoices.end(),
                       [&](const PurchasedChoice* choice) {
                           return choice->getEpisodeId() == episodeId &&
                                  choice->getChapterId() == chapterId && choice->getBillingId() == billingId;
                       });
}

// Reads and parses the save slot on each call, so the value is as fresh as the last save; without
// a readable slot it is 0.
int UserDataManager::getEpisodePoint(int episodeId) const {
    SaveManager::create();
    std::unique_ptr<UserSaveData> save(SaveManager::getInstance()->getUserSaveData(episodeId));
    return save ? save->getPoint() : 0;
}

// Adds up frame times and does the real check only once per kClockCheckInterval. The remaining
// time is refreshed only while the player has at most one ticket; otherwise it keeps its last
// value.
void UserDataManager::update(float dt) {
    if (!m_clockEnabled) {
        return;
    }
    m_clockCountdown -= dt;
    if (m_clockCountdown >= 0.0f) {
        return;
    }
    if (m_status && m_status->getTicketNum() <= 1) {
        const long long remaining = kTicketInterval - (now() - m_status->getTimestamp());
        // Clamped so that an overdue wait shows as zero: 5 seconds past the end gives -5, stored
        // as 0, which also triggers the login below.
        m_remainingTime = static_cast<int>(std::clamp<long long>(remaining, 0, INT_MAX));
        if (m_remainingTime == 0 && !m_loginInFlight) {
            // Set before the request, so that an answer delivered during the call clears it and is
            // not overwritten afterwards.
            m_loginInFlight = true;
            if (ApiManager* api = ApiManager::getInstance()) {
                // The handlers of the answer refresh the status; either outcome allows the next
                // login, which the clock asks for while the wait is still over.
                api->requestSimpleLogin([](Json*) { endSimpleLoginOfInstance(); },
                                        [](Json*) { endSimpleLoginOfInstance(); });
            }
        }
    }
    m_clockCountdown = kClockCheckInterval;
}

// The answer may arrive after destroy, so the handlers capture no pointer and look the instance up
// here.
void UserDataManager::endSimpleLoginOfInstance() {
    if (s_pInstance) {
        s_pInstance->endSimpleLogin();
    }
}

// 3725 seconds give "01:02:05". Hours are not wrapped at 24, and even INT_MAX gives only
// "596523:14:07", which fits the buffer.
std::string UserDataManager::getRemainingTimeText() const {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", m_remainingTime / 3600, m_remainingTime % 3600 / 60,
                  m_remainingTime % 60);
    return text;
}

void UserDataManager::setTimeSource(std::function<long long()> now) {
    m_now = std::move(now);
}

long long UserDataManager::now() const {
    // An empty m_now means the system clock. A replacement must also count seconds from the same
    // epoch as the status timestamp, because the two are subtracted.
    return m_now ? m_now() : static_cast<long long>(std::time(nullptr));
}
