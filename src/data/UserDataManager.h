#pragma once

#include "data/SingletonLifecycle.h"
#include "engine/storage/Json.h"
#include "framework/KRUpdateListener.h"

#include <functional>
#include <string>
#include <vector>

using engine::Json;

class PurchasedChoice;
class UserSceneData;
class UserStatusData;

// The player's own state on the device: the status (names, currencies, ticket clock, stills),
// the owned episodes and page records (kept in the encrypted "user.db") and the purchased
// premium choices. The server is authoritative: its answers go through the response handlers,
// which keep the state in memory and persist it (the status as text under "USER_STATUS_DATA").
// Every operation that opens "user.db" makes "main.db" current again before it returns.
//
// The manager also runs the story-ticket clock (`update`): every 0.3 s it computes the seconds
// until the next free ticket (9000 s after the status timestamp while the player holds one
// ticket or none) and, once the wait is over, asks the server for a simple login
// (ApiManager::requestSimpleLogin), one at a time. Every status from the server also keeps local
// notification 1 ("MS_TICKET_GET_NOTIFICATION", through KRPushNotification) in step with the
// wait: cancelled while the player holds two tickets or more, scheduled anew for the end of a
// wait longer than 10 s.
//
// A handler given no item (a member missing from the answer) changes nothing. Singleton; main
// thread only.
class UserDataManager final : public kestro::KRUpdateListener {
public:
    // Seconds between two free story tickets.
    static constexpr int kTicketInterval = 9000;
    // Seconds between two checks of the ticket clock.
    static constexpr float kClockCheckInterval = 0.3f;
    // The local notification that announces the next free ticket.
    static constexpr int kTicketNotificationId = 1;

    // Creates the instance with an empty status and registers it for per-frame updates with the
    // scene manager when that exists (nothing happens when the instance exists). Always succeeds.
    static bool create();
    static void destroy();
    // The instance, or nullptr before `create`.
    static UserDataManager* getInstance() { return s_pInstance; }

    // Server items: status (030001), status update (030002), owned episodes (030005, reads its
    // "episode_list"), page records (030007), saves (030014) and purchased choices (070002).
    void responseUserStatus(const Json* item);
    void responseUserStatusUpdate(const Json* item);
    void responseUserEpisodeStatus(const Json* item);
    void responseUserSceneData(const Json* list);
    void responseUserSaveData(const Json* list);
    void responsePurchasedChoice(const Json* list);

    // Restores the status (a stored text that does not parse keeps the current status), the
    // owned episodes and the page records from storage. A "user.db" that cannot be read is set
    // aside first (setAsideUnreadableDatabase).
    void loadUserData();
    // Moves a "user.db" that is not a database, or was written with another key, to
    // "user.db.unreadable" (".unreadable.1" and so on when that exists), with a warning, so that
    // the next write starts a new file; nothing is deleted. Returns the new name, or empty when
    // the file is readable, missing or cannot be moved (an error line says so).
    static std::string setAsideUnreadableDatabase();
    void loadUserEpisodeStatus();
    void loadUserSceneData();
    // Writes the status text under "USER_STATUS_DATA".
    void saveUserStatusLocal();

    // The status; never null after `create`. Valid until replaced.
    UserStatusData* getUserStatusData() const { return m_status; }
    // Replaces the status (taking ownership) and deletes the previous one.
    void setUserStatusData(UserStatusData* status);

    // The page records with both ids; pointers valid until the records are replaced.
    std::vector<UserSceneData*> getUserSceneData(int storyId, int pageId) const;
    const std::vector<UserSceneData*>& getUserSceneList() const { return m_sceneList; }
    const std::vector<int>& getOwnEpisodeList() const { return m_ownEpisodes; }
    const std::vector<PurchasedChoice*>& getPurchasedChoiceList() const { return m_purchasedChoices; }

    // True when a page record of the story has a clear flag above 0.
    bool isCompleted(int storyId) const;
    // True when the episode is in the owned list, or when every chapter of it has been read to
    // the end (for episode 1 its first chapter).
    bool isOwnEpisode(int episodeId) const;
    bool isPurchasedChoice(int episodeId, int chapterId, const std::string& billingId) const;
    // The point of the episode's save slot, 0 without one.
    int getEpisodePoint(int episodeId) const;
    // The language of the player's name order: always 2 (first name first).
    static int getLangId() { return 2; }

    // Ticket clock. `update` is the per-frame step (dt in seconds); it does nothing until the
    // clock is enabled (the main menu enables it).
    void update(float dt) override;
    void setTicketClockEnabled(bool enabled) { m_clockEnabled = enabled; }
    bool isTicketClockEnabled() const { return m_clockEnabled; }
    // Seconds until the next free ticket, as of the last check while the player held one
    // ticket or none.
    int getRemainingTime() const { return m_remainingTime; }
    // That time as "HH:MM:SS".
    std::string getRemainingTimeText() const;
    // True from the check that found the wait over until the simple login was answered
    // (`endSimpleLogin`, called by its callbacks); while true no other login is asked for.
    // Without an ApiManager nothing is sent and the mark stays until `endSimpleLogin`.
    bool isSimpleLoginInFlight() const { return m_loginInFlight; }
    void endSimpleLogin() { m_loginInFlight = false; }
    // The clock in seconds since 1970; tests set their own. An empty function restores the
    // system clock.
    void setTimeSource(std::function<long long()> now);

private:
    friend class SingletonLifecycle<UserDataManager>;

    UserDataManager();
    ~UserDataManager();
    UserDataManager(const UserDataManager&) = delete;
    UserDataManager& operator=(const UserDataManager&) = delete;

    bool _init();
    void _clear();
    void _finalize();
    void _destroy();

    void clearSceneList();
    void clearPurchasedChoices();
    void replaceSceneList(const Json* rows);
    void updateTicketNotification();
    static void endSimpleLoginOfInstance();
    long long now() const;

    static UserDataManager* s_pInstance;

    UserStatusData* m_status;
    std::vector<UserSceneData*> m_sceneList;
    std::vector<int> m_ownEpisodes;
    std::vector<PurchasedChoice*> m_purchasedChoices;
    bool m_clockEnabled;
    float m_clockCountdown;
    int m_remainingTime;
    bool m_loginInFlight;
    std::function<long long()> m_now;
};
