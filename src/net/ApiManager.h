#pragma once

#include "data/SingletonLifecycle.h"
#include "engine/storage/Json.h"
#include "net/KRRequestManager.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using engine::Json;

class ApiBase;

namespace kestro {
class KROAuthObject;
}

// The game's single entry to its server. It owns the OAuth object and runs the authentication,
// offers one request function per server operation, stores the results that belong to the data
// managers before the caller hears of them, and applies one error policy to every failed list.
//
// Batching: a request function queues its items (_addRequest) and sends them at once as one
// request list under its tag (_sendRequestList). While a list of a tag is in flight, a second
// list of the same tag is not sent: its callbacks replace the registered ones and answer the
// list already on its way. An answer goes first to the catalogue's update handler (which feeds
// MasterDataManager, UserDataManager and SaveManager), then to the caller's success callback,
// both with the response list; the tree is deleted when they return, so neither keeps pointers
// into it.
//
// Failures reach the caller's failure callback with nullptr, always after the player has seen
// what went wrong: the server's message (status 2 with a message, 100), the forced update
// (status 3, which then opens the update page), or "MS_API_DEFAULT_ERROR" for a network or HTTP
// failure; silently and at once for the silent tags, status 2 without message, other statuses
// and bodies that are not JSON. The failure goes to the callbacks registered when it arrived.
//
// Answers are checked before anything is stored: a response list that is not an object, holds a
// code twice, lacks a code of the list that was sent, or has an item of the wrong kind or with a
// number outside its range fails as a whole, like a broken transfer; nothing of it is stored.
//
// Singleton; main thread only. Every callback runs on the main thread.
class ApiManager final : public kestro::KRRequestManager::KRRequestListener {
public:
    // Success and failure callbacks: the response list (an object) on success, nullptr on
    // failure. The item is valid during the call only.
    using Callback = std::function<void(Json*)>;

    // One record per tag, kept for the life of the manager; the callbacks are replaced by every
    // list sent under the tag.
    struct CB_API {
        Callback success;
        Callback failed;
        Callback update;
        std::string tag;
    };

    // The dialog "login_bonus.ccbi" shows the bonus of a login-bonus video through this.
    class LoginBonusDialog {
    public:
        virtual void setLoginBonus(int bonus) = 0;

    protected:
        ~LoginBonusDialog() = default;
    };

    // Seconds between two authentication attempts that failed without a server message.
    static constexpr float kAuthRetryDelay = 2.0f;
    // Key of the local settings holding the time (seconds since 1970) of the last login that
    // granted a bonus.
    static constexpr const char* kLastLoginTimeKey = "LAST_LOGIN_TIME";

    static ApiManager* s_pInstance;

    // Creates the instance with the request manager and the OAuth object (consumer credentials
    // and hosts from the settings of the build). Nothing happens when it exists.
    static bool create();
    static void destroy();
    static ApiManager* getInstance() { return s_pInstance; }

    // Base addresses ("http://host:port") of the game server and the banner service; the
    // settings KESTRO_SERVER_HOST and KESTRO_BANNER_HOST unless set here (tests, tools).
    void setServerHost(const std::string& base) { m_serverHost = base; }
    void setBannerHost(const std::string& base) { m_bannerHost = base; }
    const std::string& getServerHost() const { return m_serverHost; }

    // Authentication. Set on the first success and on the first failure that is retried
    // silently; it stays set. With isAuthSuccess false it tells a failed authentication from
    // one still under way.
    bool m_bAuthAnswered;
    void oauthRequest();
    bool isAuthSuccess() const;

    // Status of a tag: in flight, last answer succeeded, last answer failed, either of the two.
    bool isRequesting(const std::string& tag) const;
    bool isSuccess(const std::string& tag) const;
    bool isFailed(const std::string& tag) const;
    bool isReceived(const std::string& tag) const;

    // True when the stored "LAST_LOGIN_TIME" falls on today's local calendar day (false on a
    // fresh install).
    bool isLoginToday() const;

    // Request functions. Each queues its items and sends them under its tag.
    void requestLogin(Callback success, Callback failed);
    void requestSimpleLogin(Callback success, Callback failed);
    void requestVideoLogin(Callback success, Callback failed);
    void requestUserStatus(Callback success, Callback failed);
    void requestUserStatusOnly(Callback success, Callback failed);
    // Saves the status locally first, then sends the names and tutorial flags.
    void requestUserStatusUpdate(Callback success, Callback failed);
    void requestUserSaveData(Callback success, Callback failed);
    void requestStoryComplete(int storyId, Callback success, Callback failed);
    void requestEpisodeComplete(int episodeId, Callback success, Callback failed);
    void requestQuestionChoice(int storyId, int pageId, int choicedPageId, Callback success, Callback failed);
    void requestTicketConsumption(int storyId, int pageId, Callback success, Callback failed);
    void requestEndingTicketConsumption(int storyId, Callback success, Callback failed);
    void requestChapterOpen(int episodeId, int chapterId, int point, Callback success, Callback failed);
    void requestChapterRestart(int episodeId, int chapterId, Callback success, Callback failed);
    void requestChapterReset(int episodeId, Callback success, Callback failed);
    void requestChapterReset(int episodeId, int chapterId, Callback success, Callback failed);
    void requestPremiumPurchase(int episodeId, int chapterId, int ruby, const std::string& billingId,
                                Callback success, Callback failed);
    void requestExchangeAsset(int assetId, int assetNum, Callback success, Callback failed);
    void requestShopProducts(Callback success, Callback failed);
    // The purchase data is the store's JSON object, sent as it came (the store's signature
    // covers its bytes); data that is not one JSON object is sent as a string, which the server
    // refuses. The product id is not sent.
    void requestPurchaseAndroid(const char* productId, const char* purchaseData, const char* signature,
                                Callback success, Callback failed);
    void requestPurchaseAmazon(const char* productId, const char* receipt, const char* userId,
                               Callback success, Callback failed);
    void requestPurchaseIOS(const char* receipt, Callback success, Callback failed);
    // The pending purchases as the store plug-in lists them (a JSON array text); text that does
    // not parse sends an empty list.
    void requestPurchaseRetryAndroid(const char* pendingList, Callback success, Callback failed);
    void requestPurchaseRetryAmazon(const char* pendingList, Callback success, Callback failed);
    void requestRestore(const char* receipt, Callback success, Callback failed);
    void requestTJVideoComplete(Callback success, Callback failed);
    void requestTJVideoLoginBonusComplete(Callback success, Callback failed);
    void requestTJGetPoint(int point, Callback success, Callback failed);
    // The same claim under the id the game chose for it (`claim_id`, sent when not empty): the
    // server answers an id once, so a claim sent again after its answer was lost grants nothing
    // more.
    void requestTJGetPoint(int point, const char* claimId, Callback success, Callback failed);

    // The banner query, unsigned and untracked, to the banner service. Success receives the
    // answer's item {"image", "filename", "url"}; any other outcome (an HTTP error, no answer, an
    // answer without that item) calls the failure callback with nullptr.
    void requestBannerUrl(Callback success, Callback failed);

    // Batching. _addRequest takes ownership of the item (nullptr is ignored); _sendRequestList
    // sends the queue as one list and empties it whether or not the list went out.
    void _addRequest(ApiBase* item);
    void _sendRequestList(const std::string& tag, Callback success, Callback failed, Callback update);
    void _clearRequestList();
    void _callFailedFunc(const std::string& tag, Json* item);
    // The list text of the queue: {"<code>":<parameters>,...} in queue order, no blanks.
    std::string _buildRequestList() const;

    // Listener entries (routing and error policy).
    void apiResponse(const char* tag, const char* body, int code) override;
    void oauthResponse(const char* body, int code) override;
    void apiErrorResponse(const char* tag, const char* body, int code) override;
    void oauthErrorResponse(const char* tag, const char* body, int code) override;

    const std::vector<std::string>& getSilentTags() const { return m_silentTags; }

    ApiManager(const ApiManager&) = delete;
    ApiManager& operator=(const ApiManager&) = delete;

private:
    friend class SingletonLifecycle<ApiManager>;

    ApiManager();
    ~ApiManager();
    bool _init();
    void _clear();
    void _finalize();
    void _destroy();
    void _oauthInit();

    void apiRequest(const std::string& tag, const std::string& listText, bool versionCheck);
    bool isSilentTag(const std::string& tag) const;
    CB_API* findRecord(const std::string& tag);
    // The failure callback registered for the tag now, to be run later.
    Callback failedFuncOf(const std::string& tag);
    // An answer that cannot be used: the network-failure branch of the error policy.
    void failUnusableAnswer(const std::string& tag);
    // A one-button popup with an empty second callback; false when none could be shown.
    bool showPopup(const std::string& title, const std::string& message, const std::function<void()>& first);
    void showFailurePopup(const std::string& title, const std::string& message,
                          const std::function<void()>& fail);
    void scheduleOauthRetry();

    // Queues items and sends them as one list.
    void sendItems(const std::string& tag, std::initializer_list<ApiBase*> items, Callback success,
                   Callback failed, Callback update);

    // Update handlers.
    void loginHandler(Json* list);
    void simpleLoginHandler(Json* list);
    void videoLoginHandler(Json* list);
    void userStatusHandler(Json* list);
    void userStatusOnlyHandler(Json* list);
    void userStatusUpdateHandler(Json* list);
    void episodeHandler(int episodeId, Json* list);
    void chapterOpenHandler(Json* list);
    void chapterRestartHandler(Json* list);
    void resetHandler(Json* list);
    void premiumHandler(Json* list);
    void shopProductsHandler(Json* list);
    void storeLoginTime();

    std::unique_ptr<kestro::KROAuthObject> m_oauth;
    std::vector<ApiBase*> m_requestList;
    std::vector<CB_API> m_callbacks;
    std::vector<std::string> m_silentTags;
    // The codes of the list in flight (or last sent) per tag: what its answer must hold.
    std::map<std::string, std::vector<std::string>> m_sentCodes;
    std::string m_serverHost;
    std::string m_bannerHost;
    std::string m_updateUrl;
};
