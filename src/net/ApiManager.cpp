/*
 * Sends the game's API calls as tagged lists of coded items and hands the answers to the user,
 * master and save data. A request function creates its items and gives them to sendItems, which
 * queues them, records callbacks and codes under the tag and posts the list through
 * KRRequestManager. apiResponse checks an answer against those codes, then runs the tag's update
 * handler and after it the success callback. Failures pass through apiErrorResponse, which decides
 * whether a popup comes before the failed callback. Authentication has its own retry path, and the
 * banner request goes directly through KRNetworkManager.
 */
#include "net/ApiManager.h"

#include "data/KRLocalDataManager.h"
#include "data/KRSQLiteUtil.h"
#include "data/MasterDataManager.h"
#include "data/RecordSupport.h"
#include "data/SaveManager.h"
#include "data/UserDataManager.h"
#include "data/UserSaveData.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/Sequence.h"
#include "engine/base/Config.h"
#include "engine/base/Log.h"
#include "engine/net/HttpResponse.h"
#include "engine/scene/Layer.h"
#include "framework/KRNode.h"
#include "framework/KRSceneManager.h"
#include "framework/KRUIManager.h"
#include "framework/SceneManager.h"
#include "net/ApiBase.h"
#include "net/ApiLogin.h"
#include "net/ApiResponseCheck.h"
#include "net/ApiUserStatus.h"
#include "net/ApiUserStatusUpdate.h"
#include "net/KRNetworkManager.h"
#include "net/KROAuthObject.h"
#include "platform/KRDeviceInfo.h"
#include "platform/KRWebUtil.h"

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <ctime>

using kestro::KRRequestManager;

// The retry and popup callbacks of the authentication look the manager up here when they run,
// instead of capturing it, because they can fire much later than they were made.
ApiManager* ApiManager::s_pInstance = nullptr;

namespace {

// Shared by requestLogin and requestVideoLogin, and the one tag for which _sendRequestList asks
// for a version check. Requests with the same tag share one callback record and one status.
const char* const kLoginTag = KRRequestManager::kLoginTag;
const char* const kSimpleLoginTag = "REQUEST_SIMPLE_LOGIN_TAG";
// Used by both requestUserStatus and requestUserStatusOnly, so the callbacks of the later call
// replace those of the earlier one.
const char* const kUserStatusTag = "REQUEST_USER_STATUS_TAG";
const char* const kUserStatusUpdateTag = "REQUEST_USER_STATUS_UPDATE_TAG";
const char* const kUserSaveDataTag = "REQUEST_USER_SAVE_DATA";
const char* const kStoryCompleteTag = "REQUEST_STORY_COMPLETE";
const char* const kEpisodeCompleteTag = "REQUEST_EPISODE_COMPLETE";
const char* const kQuestionChoiceTag = "REQUEST_STORY_CHOICE_QUESTION";
const char* const kTicketConsumptionTag = "REQUEST_TICKET_CONSUMPTION_TAG";
const char* const kEndingTicketConsumptionTag = "REQUEST_ENDING_TICKET_CONSUMPTION_TAG";
const char* const kChapterOpenTag = "REQUEST_CHAPTER_OPEN";
const char* const kChapterRestartTag = "REQUEST_CHAPTER_RESTART";
const char* const kChapterResetTag = "REQUEST_CHAPTER_RESET";
const char* const kExchangePointTag = "REQUEST_US_EXCHANGE_POINT";
const char* const kProductListTag = "REQUEST_PRODUCT_LIST";
const char* const kPurchaseTag = "REQUEST_PURCHASE";
const char* const kRetryTag = "REQUEST_RETRY";
const char* const kRestoreTag = "REQUEST_RESTORE";
const char* const kVideoCompleteTag = "REQUEST_TJ_VIDEO_COMPLETE";
const char* const kVideoLoginBonusTag = "060003";
const char* const kPointGetTag = "REQUEST_TJ_POINT_GET";
const char* const kBannerTag = "REQUEST_BANNER";

const char* const kDefaultErrorKey = "MS_API_DEFAULT_ERROR";
const char* const kForceUpdateKey = "MS_FORCE_UPDATE_MESSAGE";

std::string i18n(const char* key) {
    MasterDataManager* master = MasterDataManager::getInstance();
    // Without master data the key stands in for its text, so a popup still has something to show.
    return master ? master->i18n(key) : key;
}

Json* itemOf(Json* list, const char* code) {
    // A null list gives a null item, so the handlers can look up a code without testing the list
    // first.
    return list ? list->getMember(code) : nullptr;
}

std::string quoted(const std::string& text) {
    // Adds the outer quotes as well as the escapes: the result is a complete JSON string value,
    // and call sites must not put quotes around it.
    return "\"" + escapeJsonString(text) + "\"";
}

std::string text(const char* value) {
    // Building a std::string from a null pointer is undefined, so C strings that may be null go
    // through here first.
    return value ? value : "";
}

// The platform code as a JSON number: the plug-in answers decimal digits, but its text is not
// written into the list unchecked.
std::string platformNumber() {
    const std::string code = KRDeviceInfo::getPlatform();
    // At most nine digits, so the largest value, 999999999, fits an int and std::stoi cannot
    // throw. The way through int also drops leading zeros, which JSON does not allow in a number:
    // "007" becomes 7. Empty, longer or non-digit text gives 0.
    const bool digits = !code.empty() && code.size() <= 9 &&
                        std::all_of(code.begin(), code.end(),
                                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    return digits ? std::to_string(std::stoi(code)) : "0";
}

// Each element of the pending-purchase list as an object with the members in `names`, in that
// order, as strings ("" for a missing member); text that is not a JSON array gives "[]".
std::string receiptList(const char* pendingList, std::initializer_list<const char*> names) {
    // Copies only the named members, so nothing else in the pending list reaches the server. With
    // the names sku and signature, [{"sku":"a","x":1}] becomes [{"sku":"a","signature":""}].
    engine::JsonPtr pending(Json::parse(text(pendingList)));
    std::string out = "[";
    if (pending && pending->isArray()) {
        bool firstElement = true;
        for (const Json* element = pending->getChild(); element; element = element->getNext()) {
            // The two flags place the commas: none before the first object or the first member,
            // one before each later one.
            out += firstElement ? "{" : ",{";
            firstElement = false;
            bool firstMember = true;
            for (const char* name : names) {
                out += (firstMember ? "\"" : ",\"") + std::string(name) +
                       "\":" + quoted(record::readString(element, name));
                firstMember = false;
            }
            out += "}";
        }
    }
    return out + "]";
}

// A page address the game may hand to the browser: web pages only.
bool isWebPage(const std::string& url) {
    auto startsWith = [&url](const char* prefix) {
        const size_t length = std::char_traits<char>::length(prefix);
        return url.size() > length && strncasecmp(url.c_str(), prefix, length) == 0;
    };
    // Control characters such as line breaks rule an address out. The cast matters where char is
    // signed: bytes of 0x80 and above would be negative there and count as below 0x20.
    return (startsWith("http://") || startsWith("https://")) &&
           std::none_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Compares calendar days in the device's time zone, not a span of 24 hours: 23:59 and 00:01 are
// two minutes apart and yet different days. A time that cannot be converted counts as another day.
bool sameLocalDay(std::time_t a, std::time_t b) {
    std::tm first{};
    std::tm second{};
    if (!localtime_r(&a, &first) || !localtime_r(&b, &second)) {
        return false;
    }
    return first.tm_year == second.tm_year && first.tm_mon == second.tm_mon &&
           first.tm_mday == second.tm_mday;
}

}  // namespace

bool ApiManager::create() {
    return SingletonLifecycle<ApiManager>::create(s_pInstance);
}

void ApiManager::destroy() {
    SingletonLifecycle<ApiManager>::destroy(s_pInstance);
}

ApiManager::ApiManager() {
    _clear();
}

ApiManager::~ApiManager() {
    _destroy();
}

bool ApiManager::_init() {
    // Must come first: the lines below and _oauthInit use KRRequestManager::s_pInstance without
    // testing it.
    if (!KRRequestManager::create()) {
        return false;
    }
    KRRequestManager::s_pInstance->setListener(this);
    _oauthInit();
    // When one of these requests gets an HTTP code other than 200, the player sees no popup and
    // only the failed callback runs. Messages sent by the server with code 200 are still shown for
    // them.
    m_silentTags = {kUserStatusUpdateTag, kQuestionChoiceTag, kStoryCompleteTag};
    const engine::Config& settings = engine::Config::getInstance();
    m_serverHost = settings.get("KESTRO_SERVER_HOST");
    m_bannerHost = settings.get("KESTRO_BANNER_HOST");
    m_updateUrl = settings.get("KESTRO_UPDATE_URL");
    return true;
}

void ApiManager::_clear() {
    m_callbacks.clear();
    m_bAuthAnswered = false;
    // Drops the item pointers without deleting them; releasing queued items is the task of
    // _clearRequestList.
    m_requestList.clear();
    m_sentCodes.clear();
}

void ApiManager::_finalize() {}

void ApiManager::_destroy() {
    // Frees items that were queued but not sent, since the queue owns them.
    _clearRequestList();
    // The request manager holds plain pointers to this object and to m_oauth, so both are taken
    // back before it is destroyed and before m_oauth is released. It can be null here when _init
    // failed at its first step.
    if (KRRequestManager::s_pInstance) {
        KRRequestManager::s_pInstance->setListener(nullptr);
        KRRequestManager::s_pInstance->setOauthObject(nullptr);
    }
    KRRequestManager::destroy();
    m_oauth.reset();
}

void ApiManager::_oauthInit() {
    m_oauth = std::make_unique<kestro::KROAuthObject>();
    m_oauth->setConsumerFromSettings();
    // An OAuth signature covers the HTTP method, so the signing object has to know it.
    m_oauth->setHttpMethod("POST");
    // The request manager gets a plain pointer; ownership stays with m_oauth until _destroy.
    KRRequestManager::s_pInstance->setOauthObject(m_oauth.get());
}

// ---------------------------------------------------------------------------------------------
// Status and authentication

void ApiManager::oauthRequest() {
    KRRequestManager::s_pInstance->oauthRequest(m_serverHost + "/auth");
}

bool ApiManager::isAuthSuccess() const {
    return KRRequestManager::s_pInstance->isOauthSuccess();
}

bool ApiManager::isRequesting(const std::string& tag) const {
    return KRRequestManager::s_pInstance->getRequstStatus(tag) == KRRequestManager::kStatusRequesting;
}

bool ApiManager::isSuccess(const std::string& tag) const {
    return KRRequestManager::s_pInstance->getRequstStatus(tag) == KRRequestManager::kStatusSuccess;
}

bool ApiManager::isFailed(const std::string& tag) const {
    return KRRequestManager::s_pInstance->getRequstStatus(tag) == KRRequestManager::kStatusFailed;
}

// True once the request has ended, whichever way; while it is under way the tag has neither of the
// two states.
bool ApiManager::isReceived(const std::string& tag) const {
    return isSuccess(tag) || isFailed(tag);
}

bool ApiManager::isLoginToday() const {
    // The stored time is the last login that brought a bonus, as loginHandler and
    // videoLoginHandler store it only then. Before the first one the default 0 stands for a day
    // around the start of 1970, so the answer is false.
    const std::time_t last = KRLocalDataManager::getInstance()->getIntegerForKey(kLastLoginTimeKey, 0);
    return sameLocalDay(last, std::time(nullptr));
}

void ApiManager::storeLoginTime() {
    KRLocalDataManager::getInstance()->setIntegerForKey(kLastLoginTimeKey,
                                                        static_cast<int>(std::time(nullptr)));
}

void ApiManager::oauthResponse(const char* body, int) {
    engine::JsonPtr parsed;
    // The request manager may already hold this body in parsed form. Only when it returns null is
    // the text parsed here; parsed then owns the tree to the end of the function, while answer
    // merely points to it.
    Json* answer = KRRequestManager::s_pInstance->getParsedAnswer(body);
    if (!answer) {
        parsed.reset(Json::parse(text(body)));
        answer = parsed.get();
    }
    // An unreadable body leaves both token texts empty rather than keeping older ones.
    m_oauth->setToken(answer ? answer->getString("token_key") : "");
    m_oauth->setTokenSecret(answer ? answer->getString("token_secret") : "");
    // Says that an attempt has ended, not that it succeeded; oauthErrorResponse sets it too when
    // it schedules a retry. isAuthSuccess is the test for success.
    m_bAuthAnswered = true;
}

void ApiManager::oauthErrorResponse(const char*, const char* body, int code) {
    engine::JsonPtr answer(code == 200 ? Json::parse(text(body)) : nullptr);
    // A body that parses but carries no status counts as 2, so the server's title and message are
    // still shown. No body, or another HTTP code, gives 0 and leads to the timed retry.
    const int status = answer ? record::readInt(answer.get(), "status", 2) : 0;
    // The next attempt waits for the player to read the server's message. Without a screen to
    // show it on it is repeated like a silent failure, not at once (which would ask the server
    // again and again without a pause).
    if (answer && answer->isObject() && (status == 2 || status == 100) &&
        showPopup(answer->getString("title"), answer->getString("message"), [] {
            if (s_pInstance) {
                s_pInstance->oauthRequest();
            }
        })) {
        // The popup's callback sends the next request, so no timer is started, and m_bAuthAnswered
        // is left as it was.
        return;
    }
    // Reached for every failure without a popup. The wait of kAuthRetryDelay keeps a server that
    // is down from being asked in a tight loop.
    scheduleOauthRetry();
    m_bAuthAnswered = true;
}

void ApiManager::scheduleOauthRetry() {
    kestro::KRSceneManager* stage = kestro::KRSceneManager::s_pInstance;
    if (!stage) {
        engine::logWarning("net", "authentication failed and no scene manager runs the retry");
        return;
    }
    // The wait is an action run by the scene manager, whose life is not tied to this object; hence
    // the lookup of s_pInstance when it fires.
    stage->runAction(
        engine::Sequence::create({engine::DelayTime::create(kAuthRetryDelay), engine::CallFunc::create([] {
                                      if (s_pInstance) {
                                          s_pInstance->oauthRequest();
                                      }
                                  })}));
}

// ---------------------------------------------------------------------------------------------
// Batching

void ApiManager::_addRequest(ApiBase* item) {
    // An item's create() returns null when memory is exhausted. Such an item is skipped, and the
    // list goes out with the remaining ones.
    if (item) {
        m_requestList.push_back(item);
    }
}

void ApiManager::_clearRequestList() {
    for (ApiBase* item : m_requestList) {
        // The queue owns its items from _addRequest on, so no one else may delete them or keep
        // pointers to them past this point.
        delete item;
    }
    m_requestList.clear();
}

std::string ApiManager::_buildRequestList() const {
    // Parameters are written as they are, so each must already be a JSON value. Two plain items
    // with the codes 030005 and 030007 and the parameter "1" give {"030005":1,"030007":1}; an
    // empty queue gives {}. A code becomes a member name and should therefore occur once per list.
    std::string list = "{";
    for (size_t i = 0; i < m_requestList.size(); ++i) {
        if (i > 0) {
            list += ',';
        }
        list += '"';
        list += m_requestList[i]->getApiCode();
        list += "\":";
        list += m_requestList[i]->getParam();
    }
    list += '}';
    return list;
}

ApiManager::CB_API* ApiManager::findRecord(const std::string& tag) {
    // There is one record per tag. The pointer leads into m_callbacks, so it must not be kept
    // across anything that may send a request and change the records; callers copy the callbacks
    // before running one.
    for (CB_API& record : m_callbacks) {
        if (record.tag == tag) {
            return &record;
        }
    }
    return nullptr;
}

void ApiManager::_sendRequestList(const std::string& tag, Callback success, Callback failed,
                                  Callback update) {
    // A later request with the same tag takes over the record, and the earlier caller's callbacks
    // are gone.
    if (CB_API* record = findRecord(tag)) {
        record->success = std::move(success);
        record->failed = std::move(failed);
        record->update = std::move(update);
    } else {
        m_callbacks.push_back(CB_API{std::move(success), std::move(failed), std::move(update), tag});
    }
    const std::string listText = _buildRequestList();
    // apiResponse compares an answer with these codes. While a request of this tag is under way
    // they must go on describing the list already sent, so they are rewritten only when none is.
    if (!isRequesting(tag)) {
        std::vector<std::string>& codes = m_sentCodes[tag];
        codes.clear();
        for (const ApiBase* item : m_requestList) {
            codes.push_back(item->getApiCode());
        }
    }
    apiRequest(tag, listText, tag == kLoginTag);
    // The text and the codes are copies, so the items can go now. The queue has to be empty
    // afterwards, or the next list would carry them again.
    _clearRequestList();
}

void ApiManager::apiRequest(const std::string& tag, const std::string& listText, bool versionCheck) {
    KRRequestManager::s_pInstance->apiRequest(m_serverHost + "/api", tag, listText, versionCheck);
}

void ApiManager::sendItems(const std::string& tag, std::initializer_list<ApiBase*> items, Callback success,
                           Callback failed, Callback update) {
    // Takes ownership of the items, which the request functions create right in the argument list.
    // They are deleted before this call returns, so a caller must not hold on to them.
    for (ApiBase* item : items) {
        _addRequest(item);
    }
    _sendRequestList(tag, std::move(success), std::move(failed), std::move(update));
}

void ApiManager::_callFailedFunc(const std::string& tag, Json* item) {
    Callback failed = failedFuncOf(tag);
    if (failed) {
        failed(item);
    }
}

// Returns a copy, so the callback can send a new request with the same tag without replacing the
// function that is being run. An unknown tag gives an empty function, which callers test before
// use.
ApiManager::Callback ApiManager::failedFuncOf(const std::string& tag) {
    CB_API* record = findRecord(tag);
    return record ? record->failed : Callback();
}

// ---------------------------------------------------------------------------------------------
// Routing and the error policy

void ApiManager::apiResponse(const char* tag, const char* body, int) {
    engine::JsonPtr parsed;
    // Reuses a tree the request manager may have parsed already, as in oauthResponse. The
    // callbacks below receive pointers into that tree, which may be gone after this call, so they
    // must copy what they want to keep.
    Json* answer = KRRequestManager::s_pInstance->getParsedAnswer(body);
    if (!answer) {
        parsed.reset(Json::parse(text(body)));
        answer = parsed.get();
    }
    Json* list = answer ? answer->getMember("responseList") : nullptr;
    std::string reason;
    // The list is checked as a whole before any handler runs, so an unusable answer cannot leave
    // the stored data half updated.
    if (!ApiResponseCheck::check(list, m_sentCodes[tag], &reason)) {
        engine::logError("net", "answer to %s not used: %s; nothing stored", tag, reason.c_str());
        // Set before the failure is reported, so that isFailed and isReceived already give the
        // right answer when the failed callback runs.
        KRRequestManager::s_pInstance->setRequestStatus(tag, KRRequestManager::kStatusFailed);
        failUnusableAnswer(tag);
        return;
    }
    // Copies: a callback may send the next list of the same tag, which replaces the record.
    CB_API* record = findRecord(tag);
    if (!record) {
        return;
    }
    Callback update = record->update;
    Callback success = record->success;
    // The update handler goes first, so the success callback finds the user, master and save data
    // already refreshed. Both get the same list.
    if (update) {
        update(list);
    }
    if (success) {
        success(list);
    }
}

void ApiManager::apiErrorResponse(const char* tag, const char* body, int code) {
    const std::string name = text(tag);
    // Copied now because a popup may run it much later, when another request may have replaced the
    // record of this tag.
    Callback failed = failedFuncOf(name);
    auto fail = [failed] {
        if (failed) {
            failed(nullptr);
        }
    };
    // The request itself went wrong, so there is no server message to show: silent tags report to
    // the caller only, the others show the default text first.
    if (code != 200) {
        if (isSilentTag(name)) {
            fail();
        } else {
            showFailurePopup("", i18n(kDefaultErrorKey), fail);
        }
        return;
    }
    engine::JsonPtr answer(Json::parse(text(body)));
    // A body that is no JSON object has no message to show either; the caller is told without a
    // popup.
    if (!answer || !answer->isObject()) {
        fail();
        return;
    }
    // Without a status the answer counts as 2. {"message":"Closed"} therefore opens a popup with
    // that text, while {} goes straight to the failed callback. Status 100 opens the popup even
    // when the message is empty.
    const int status = record::readInt(answer.get(), "status", 2);
    if (status == 3) {
        std::string url = answer->getString("url");
        // The address comes out of the answer and goes to the browser, so anything that is not a
        // web page is replaced by the configured update address.
        if (!isWebPage(url)) {
            url = m_updateUrl;
        }
        showFailurePopup("", i18n(kForceUpdateKey), [url, fail] {
            // Runs from the popup, or at once when no popup can be shown, as showFailurePopup then
            // calls this function itself. The browser is opened in both cases, and only then does
            // the caller hear of the failure.
            KRWebUtil::openUrl(url);
            fail();
        });
    } else if (status == 100 || (status == 2 && !answer->getString("message").empty())) {
        showFailurePopup(answer->getString("title"), answer->getString("message"), fail);
    } else {
        fail();
    }
}

void ApiManager::failUnusableAnswer(const std::string& tag) {
    // Sends an answer that arrived but cannot be used through the same policy as a request that
    // got none, so callers need to handle only one kind of failure.
    apiErrorResponse(tag.c_str(), "", engine::HttpResponse::kNoAnswer);
}

bool ApiManager::showPopup(const std::string& title, const std::string& message,
                           const std::function<void()>& first) {
    // False means that nothing is on screen and that first will not be called; each caller then
    // needs another way to go on.
    if (!SceneManager::s_pInstance || !kestro::KRUIManager::s_pInstance) {
        return false;
    }
    // A popup whose layout could not be built shows nothing and would never call back.
    const engine::Layer* dialogs = kestro::KRUIManager::s_pInstance->getDialogLayer();
    // The opening call's result is not used here, so the growth of the dialog layer is the proof:
    // 0 children before and 1 after means shown, 0 and 0 means the layout failed.
    const size_t before = dialogs->getChildrenCount();
    SceneManager::s_pInstance->openOneButtonPopup(title.c_str(), message.c_str(), first, [] {});
    return dialogs->getChildrenCount() > before;
}

// The failure policy's popups: without one (no screen, or no popup layout) the caller hears of
// the failure at once rather than never.
void ApiManager::showFailurePopup(const std::string& title, const std::string& message,
                                  const std::function<void()>& fail) {
    // Exactly one of the two paths gets the callback, the popup or this function, so it is not run
    // twice.
    if (!showPopup(title, message, fail)) {
        fail();
    }
}

bool ApiManager::isSilentTag(const std::string& tag) const {
    return std::find(m_silentTags.begin(), m_silentTags.end(), tag) != m_silentTags.end();
}

// ---------------------------------------------------------------------------------------------
// Request functions

void ApiManager::requestLogin(Callback success, Callback failed) {
    // Everything needed at the start travels in one request. loginHandler picks each result by its
    // code, so an item added here has no effect until it is read there.
    sendItems(
        kLoginTag,
        {ApiLogin::create(), ApiUserStatus::create(), ApiBase::create("030005", "1"),
         ApiBase::create("030007", "1"), ApiBase::create("040003", "{\"os_type\":" + platformNumber() + "}"),
         ApiBase::create("010003", "1"), ApiBase::create("070002", "1"), ApiBase::create("030015", "1")},
        std::move(success), std::move(failed), [this](Json* list) { loginHandler(list); });
}

void ApiManager::requestSimpleLogin(Callback success, Callback failed) {
    // Has a tag of its own, so it goes out without the version check of the full login and leaves
    // that login's callbacks alone.
    sendItems(kSimpleLoginTag, {ApiLogin::create(), ApiUserStatus::create()}, std::move(success),
              std::move(failed), [this](Json* list) { simpleLoginHandler(list); });
}

void ApiManager::requestVideoLogin(Callback success, Callback failed) {
    // Sends 010002 in place of the daily login item and leaves out 070002 and 030015. It shares
    // the tag of the full login, and with it the version check and the callback record.
    sendItems(
        kLoginTag,
        {ApiBase::create("010002", "1"), ApiUserStatus::create(), ApiBase::create("030005", "1"),
         ApiBase::create("030007", "1"), ApiBase::create("040003", "{\"os_type\":" + platformNumber() + "}"),
         ApiBase::create("010003", "1")},
        std::move(success), std::move(failed), [this](Json* list) { videoLoginHandler(list); });
}

void ApiManager::requestUserStatus(Callback success, Callback failed) {
    sendItems(kUserStatusTag,
              {ApiUserStatus::create(), ApiBase::create("030005", "1"), ApiBase::create("030007", "1")},
              std::move(success), std::move(failed), [this](Json* list) { userStatusHandler(list); });
}

void ApiManager::requestUserStatusOnly(Callback success, Callback failed) {
    sendItems(kUserStatusTag, {ApiUserStatus::create()}, std::move(success), std::move(failed),
              [this](Json* list) { userStatusOnlyHandler(list); });
}

void ApiManager::requestUserStatusUpdate(Callback success, Callback failed) {
    // The local copy is written first, so the status is kept on the device even if the request
    // fails, which for this tag can happen without a popup.
    if (UserDataManager* user = UserDataManager::getInstance()) {
        user->saveUserStatusLocal();
    }
    sendItems(kUserStatusUpdateTag, {ApiUserStatusUpdate::create()}, std::move(success), std::move(failed),
              [this](Json* list) { userStatusUpdateHandler(list); });
}

void ApiManager::requestUserSaveData(Callback success, Callback failed) {
    // There is no update handler: the records of 030014 are not stored here, and the success
    // callback has to take them from the list.
    sendItems(kUserSaveDataTag, {ApiBase::create("030014", "1")}, std::move(success), std::move(failed),
              nullptr);
}

void ApiManager::requestStoryComplete(int storyId, Callback success, Callback failed) {
    sendItems(kStoryCompleteTag,
              {ApiBase::create("030006", "{\"story_id\":" + std::to_string(storyId) + "}")},
              std::move(success), std::move(failed), nullptr);
}

void ApiManager::requestEpisodeComplete(int episodeId, Callback success, Callback failed) {
    // The id is captured because episodeHandler works from it and not from the answer.
    sendItems(kEpisodeCompleteTag,
              {ApiBase::create("030010", "{\"episode_id\":" + std::to_string(episodeId) + "}")},
              std::move(success), std::move(failed),
              [this, episodeId](Json* list) { episodeHandler(episodeId, list); });
}

void ApiManager::requestQuestionChoice(int storyId, int pageId, int choicedPageId, Callback success,
                                       Callback failed) {
    sendItems(kQuestionChoiceTag,
              {ApiBase::create("030008", "{\"story_id\":" + std::to_string(storyId) +
                                             ",\"page_id\":" + std::to_string(pageId) +
                                             ",\"choiced_page_id\":" + std::to_string(choicedPageId) + "}")},
              std::move(success), std::move(failed), nullptr);
}

void ApiManager::requestTicketConsumption(int storyId, int pageId, Callback success, Callback failed) {
    sendItems(kTicketConsumptionTag,
              {ApiBase::create("030003", "{\"story_id\":" + std::to_string(storyId) +
                                             ",\"page_id\":" + std::to_string(pageId) + "}")},
              std::move(success), std::move(failed), nullptr);
}

void ApiManager::requestEndingTicketConsumption(int storyId, Callback success, Callback failed) {
    sendItems(kEndingTicketConsumptionTag,
              {ApiBase::create("030004", "{\"story_id\":" + std::to_string(storyId) + "}")},
              std::move(success), std::move(failed), nullptr);
}

void ApiManager::requestChapterOpen(int episodeId, int chapterId, int point, Callback success,
                                    Callback failed) {
    // The save records (030014) and the user status are asked for together with the opening, so
    // chapterOpenHandler gets the state after it without a second request.
    sendItems(kChapterOpenTag,
              {ApiBase::create("030011", "{\"episode_id\":" + std::to_string(episodeId) +
                                             ",\"chapter_id\":" + std::to_string(chapterId) +
                                             ",\"point\":" + std::to_string(point) + "}"),
               ApiBase::create("030014", "1"), ApiUserStatus::create()},
              std::move(success), std::move(failed), [this](Json* list) { chapterOpenHandler(list); });
}

void ApiManager::requestChapterRestart(int episodeId, int chapterId, Callback success, Callback failed) {
    sendItems(kChapterRestartTag,
              {ApiBase::create("030012", "{\"episode_id\":" + std::to_string(episodeId) +
                                             ",\"chapter_id\":" + std::to_string(chapterId) + "}"),
               ApiBase::create("030014", "1"), ApiUserStatus::create()},
              std::move(success), std::move(failed), [this](Json* list) { chapterRestartHandler(list); });
}

void ApiManager::requestChapterReset(int episodeId, Callback success, Callback failed) {
    sendItems(kChapterResetTag,
              {ApiBase::create("030013", "{\"episode_id\":" + std::to_string(episodeId) + "}"),
               ApiBase::create("030014", "1"), ApiUserStatus::create()},
              std::move(success), std::move(failed), [this](Json* list) { resetHandler(list); });
}

// Resets with a chapter id under the separate code 030016; the overload above names only the
// episode. Both share one tag and one handler, so the later call replaces the callbacks of the
// other.
void ApiManager::requestChapterReset(int episodeId, int chapterId, Callback success, Callback failed) {
    sendItems(kChapterResetTag,
              {ApiBase::create("030016", "{\"episode_id\":" + std::to_string(episodeId) +
                                             ",\"chapter_id\":" + std::to_string(chapterId) + "}"),
               ApiBase::create("030014", "1"), ApiUserStatus::create()},
              std::move(success), std::move(failed), [this](Json* list) { resetHandler(list); });
}

void ApiManager::requestPremiumPurchase(int episodeId, int chapterId, int ruby, const std::string& billingId,
                                        Callback success, Callback failed) {
    sendItems(kChapterResetTag,
              {ApiBase::create("070001", "{\"episode_id\":" + std::to_string(episodeId) + ",\"chapter_id\":" +
                                             std::to_string(chapterId) + ",\"billing_id\":" +
                                             quoted(billingId) + ",\"ruby\":" + std::to_string(ruby) + "}"),
               ApiBase::create("070002", "1"), ApiUserStatus::create()},
              std::move(success), std::move(failed), [this](Json* list) { premiumHandler(list); });
}

void ApiManager::requestExchangeAsset(int assetId, int assetNum, Callback success, Callback failed) {
    // Both numbers are sent as JSON strings, unlike the ids of the story requests: asset 3 and
    // amount 10 give {"asset_id":"3","asset_num":"10"}.
    sendItems(kExchangePointTag,
              {ApiBase::create("030009", "{\"asset_id\":\"" + std::to_string(assetId) +
                                             "\",\"asset_num\":\"" + std::to_string(assetNum) + "\"}")},
              std::move(success), std::move(failed), nullptr);
}

void ApiManager::requestShopProducts(Callback success, Callback failed) {
    sendItems(kProductListTag, {ApiBase::create("040003", "{\"os_type\":" + platformNumber() + "}")},
              std::move(success), std::move(failed), [this](Json* list) { shopProductsHandler(list); });
}

void ApiManager::requestPurchaseAndroid(const char*, const char* purchaseData, const char* signature,
                                        Callback success, Callback failed) {
    // A text that parses as one JSON object is a complete value: written verbatim it can neither
    // end the list early nor add codes to it.
    const std::string data = text(purchaseData);
    engine::JsonPtr parsed(Json::parse(data));
    // {"a":1} goes into the list as an object, while abc, or an array, is sent as one quoted
    // string. Null data becomes an empty string.
    const std::string receipt = parsed && parsed->isObject() ? data : quoted(data);
    sendItems(kPurchaseTag,
              {ApiBase::create(
                  "040005", "{\"receipt\":" + receipt + ",\"signature\":" + quoted(text(signature)) + "}")},
              std::move(success), std::move(failed), nullptr);
}

void ApiManager::requestPurchaseAmazon(const char*, const char* receipt, const char* userId, Callback success,
                                       Callback failed) {
    sendItems(kPurchaseTag,
              {ApiBase::create("040008", "{\"user_id\":" + quoted(text(userId)) +
                                             ",\"receipt\":" + quoted(text(receipt)) + "}")},
              std::move(success), std::move(failed), nullptr);
}

void ApiManager::requestPurchaseIOS(const char* receipt, Callback success, Callback failed) {
    sendItems(kPurchaseTag, {ApiBase::create("040004", "{\"receipt\":" + quoted(text(receipt)) + "}")},
              std::move(success), std::move(failed), nullptr);
}

void ApiManager::requestPurchaseRetryAndroid(const char* pendingList, Callback success, Callback failed) {
    // Uses another tag than a new purchase, so a retry does not replace the callbacks of a
    // purchase under way. receiptList rebuilds the pending list from the named members instead of
    // passing the text on.
    sendItems(
        kRetryTag,
        {ApiBase::create("040007",
                         "{\"packageName\":" + quoted(KRDeviceInfo::getPackageName()) + ",\"receiptList\":" +
                             receiptList(pendingList, {"sku", "purchaseToken", "signature"}) + "}")},
        std::move(success), std::move(failed), nullptr);
}

void ApiManager::requestPurchaseRetryAmazon(const char* pendingList, Callback success, Callback failed) {
    sendItems(kRetryTag,
              {ApiBase::create("040009", "{\"receiptList\":" +
                                             receiptList(pendingList, {"user_id", "sku", "receipt"}) + "}")},
              std::move(success), std::move(failed), nullptr);
}

void ApiManager::requestRestore(const char* receipt, Callback success, Callback failed) {
    sendItems(kRestoreTag, {ApiBase::create("040006", "{\"receipt\":" + quoted(text(receipt)) + "}")},
              std::move(success), std::move(failed), nullptr);
}

void ApiManager::requestTJVideoComplete(Callback success, Callback failed) {
    sendItems(kVideoCompleteTag, {ApiBase::create("060001", "1")}, std::move(success), std::move(failed),
              nullptr);
}

void ApiManager::requestTJVideoLoginBonusComplete(Callback success, Callback failed) {
    sendItems(kVideoLoginBonusTag, {ApiBase::create("060003", "1")}, std::move(success), std::move(failed),
              nullptr);
}

void ApiManager::requestTJGetPoint(int point, Callback success, Callback failed) {
    // A null claim id makes the longer overload leave the member out.
    requestTJGetPoint(point, nullptr, std::move(success), std::move(failed));
}

void ApiManager::requestTJGetPoint(int point, const char* claimId, Callback success, Callback failed) {
    std::string params = "{\"point\":\"" + std::to_string(point) + "\"";
    // Null and empty are treated alike. With 5 points and the claim c1 the text becomes
    // {"point":"5","claim_id":"c1"}; without a claim it is {"point":"5"}. The closing brace is
    // added in the call below.
    if (claimId != nullptr && claimId[0] != '\0') {
        params += ",\"claim_id\":" + quoted(claimId);
    }
    sendItems(kPointGetTag, {ApiBase::create("060002", params + "}")}, std::move(success), std::move(failed),
              nullptr);
}

void ApiManager::requestBannerUrl(Callback success, Callback failed) {
    kestro::KRNetworkManager* network = kestro::KRNetworkManager::getInstance();
    // The network manager is shared, so headers and fields left from another request are removed
    // before this one is filled.
    network->clearHeaderParams();
    network->clearPostParams();
    const std::string query = "{\"010001\":{\"package_name\":" + quoted(KRDeviceInfo::getPackageName()) +
                              ",\"os_type\":" + platformNumber() +
                              ",\"lang_id\":" + std::to_string(UserDataManager::getLangId()) + "}}";
    network->setPostParam("api", query.c_str());
    // This request makes no callback record and does not pass through apiErrorResponse: a failure
    // shows no popup and goes straight to failed. The callbacks are captured by value because they
    // run after this function has returned.
    network->sendRequest((m_bannerHost + "/api").c_str(), kBannerTag, engine::HttpRequest::Type::Post,
                         [success, failed](const char*, const char* body, int) {
                             engine::JsonPtr answer(Json::parse(text(body)));
                             const Json* list = answer ? answer->getMember("responseList") : nullptr;
                             // On the banner host the code 010001 means the banner item, not the
                             // daily login.
                             Json* banner = list ? list->getMember("010001") : nullptr;
                             // Unlike the other requests, success receives the single item and not
                             // the whole list. It belongs to answer and is valid only during the
                             // callback.
                             if (banner && banner->isObject()) {
                                 if (success) {
                                     success(banner);
                                 }
                             } else if (failed) {
                                 failed(nullptr);
                             }
                         },
                         [failed](const char*, const char*, int) {
                             if (failed) {
                                 failed(nullptr);
                             }
                         });
}

// ---------------------------------------------------------------------------------------------
// Update handlers

void ApiManager::loginHandler(Json* list) {
    // responseSuccess also opens the bonus popup. The time is stored only for a bonus above 0, so
    // after a login without one isLoginToday does not change.
    if (ApiLogin::responseSuccess(itemOf(list, "010001")) > 0) {
        storeLoginTime();
    }
    UserDataManager* user = UserDataManager::getInstance();
    MasterDataManager* master = MasterDataManager::getInstance();
    // The user and master data are tested separately, so one of them can take its part of the
    // answer without the other.
    if (user) {
        user->responseUserStatus(itemOf(list, "030001"));
        user->responseUserEpisodeStatus(itemOf(list, "030005"));
        user->responseUserSceneData(itemOf(list, "030007"));
    }
    if (master) {
        master->responseConstantData(itemOf(list, "010003"));
        master->responseShopData(itemOf(list, "040003"));
        master->responseExchangeShopData(itemOf(list, "030015"));
    }
    if (user) {
        user->responsePurchasedChoice(itemOf(list, "070002"));
    }
}

void ApiManager::simpleLoginHandler(Json* list) {
    ApiLogin::responseSuccess(itemOf(list, "010001"));
    if (UserDataManager* user = UserDataManager::getInstance()) {
        user->responseUserStatus(itemOf(list, "030001"));
    }
}

void ApiManager::videoLoginHandler(Json* list) {
    UserDataManager* user = UserDataManager::getInstance();
    if (user) {
        user->responseUserStatus(itemOf(list, "030001"));
    }
    // This bonus comes from 010002 and is shown in a dialog of its own, so
    // ApiLogin::responseSuccess and its popup are not used here.
    const int bonus = record::readInt(itemOf(list, "010002"), "loginBonus", 0);
    if (bonus > 0) {
        storeLoginTime();
        if (kestro::KRUIManager::s_pInstance) {
            kestro::KRNode* dialog = kestro::KRUIManager::s_pInstance->beginDialog("login_bonus.ccbi", [] {});
            // The cast gives null both when no dialog was built and when the layout's root is of
            // another class; the amount is then not shown, but the rest of the answer is still
            // stored.
            if (auto* loginBonus = dynamic_cast<LoginBonusDialog*>(dialog)) {
                loginBonus->setLoginBonus(bonus);
            }
        }
    }
    if (user) {
        user->responseUserEpisodeStatus(itemOf(list, "030005"));
        user->responseUserSceneData(itemOf(list, "030007"));
    }
    if (MasterDataManager* master = MasterDataManager::getInstance()) {
        master->responseConstantData(itemOf(list, "010003"));
        master->responseShopData(itemOf(list, "040003"));
    }
}

void ApiManager::userStatusHandler(Json* list) {
    if (UserDataManager* user = UserDataManager::getInstance()) {
        user->responseUserStatus(itemOf(list, "030001"));
        user->responseUserEpisodeStatus(itemOf(list, "030005"));
        user->responseUserSceneData(itemOf(list, "030007"));
    }
}

void ApiManager::userStatusOnlyHandler(Json* list) {
    if (UserDataManager* user = UserDataManager::getInstance()) {
        user->responseUserStatus(itemOf(list, "030001"));
    }
}

void ApiManager::userStatusUpdateHandler(Json* list) {
    if (UserDataManager* user = UserDataManager::getInstance()) {
        user->responseUserStatusUpdate(itemOf(list, "030002"));
    }
}

void ApiManager::episodeHandler(int episodeId, Json*) {
    // Only finishing episode 1 changes a local save, and the answer's content plays no part in it;
    // for other episodes the handler does nothing.
    if (episodeId != 1 || !SaveManager::getInstance()) {
        return;
    }
    std::unique_ptr<UserSaveData> save(SaveManager::getInstance()->getUserSaveData(1));
    if (save) {
        // Puts the stored save of episode 1 back to page 1 with no visited pages in its list. If
        // there is no save yet, none is created.
        save->setPageId(1);
        save->setPageList({});
        SaveManager::getInstance()->saveUserSaveData(save.get());
    }
}

void ApiManager::chapterOpenHandler(Json* list) {
    if (UserDataManager* user = UserDataManager::getInstance()) {
        user->responseUserStatus(itemOf(list, "030001"));
    }
    SaveManager* saves = SaveManager::getInstance();
    const Json* records = itemOf(list, "030014");
    // Null records or a null save manager turn into a null first element, so the loop simply does
    // not run.
    for (const Json* element = records && saves ? records->getChild() : nullptr; element;
         element = element->getNext()) {
        std::unique_ptr<UserSaveData> fresh(UserSaveData::create(element));
        std::unique_ptr<UserSaveData> stored(saves->getUserSaveData(fresh->getEpisodeId()));
        // An existing save takes over only the chapter and the page and keeps the rest, its page
        // list included. An episode without a save gets the server's record as it is.
        if (stored) {
            stored->setChapterId(fresh->getChapterId());
            stored->setPageId(fresh->getPageId());
            saves->saveUserSaveData(stored.get());
        } else {
            saves->saveUserSaveData(fresh.get());
        }
    }
}

void ApiManager::chapterRestartHandler(Json* list) {
    if (UserDataManager* user = UserDataManager::getInstance()) {
        user->responseUserStatus(itemOf(list, "030001"));
    }
    SaveManager* saves = SaveManager::getInstance();
    const Json* records = itemOf(list, "030014");
    for (const Json* element = records && saves ? records->getChild() : nullptr; element;
         element = element->getNext()) {
        std::unique_ptr<UserSaveData> fresh(UserSaveData::create(element));
        std::unique_ptr<UserSaveData> stored(saves->getUserSaveData(fresh->getEpisodeId()));
        // Restarting the chapter the save is in moves it to the server's page and empties its page
        // list: a save in chapter 3 and a record for chapter 3, page 40 give page 40 and an empty
        // list. If the save is in another chapter, or there is none, the server's record is stored
        // whole.
        if (stored && stored->getChapterId() == fresh->getChapterId()) {
            stored->setPageId(fresh->getPageId());
            stored->setPageList({});
            saves->saveUserSaveData(stored.get());
        } else {
            saves->saveUserSaveData(fresh.get());
        }
    }
}

void ApiManager::resetHandler(Json* list) {
    if (UserDataManager* user = UserDataManager::getInstance()) {
        user->responseUserStatus(itemOf(list, "030001"));
        // The save records go to the user data as one item, instead of being merged one by one as
        // after opening or restarting a chapter.
        user->responseUserSaveData(itemOf(list, "030014"));
    }
}

void ApiManager::premiumHandler(Json* list) {
    if (UserDataManager* user = UserDataManager::getInstance()) {
        // The result of 070001 itself is not read; what changed is taken from the status and the
        // purchased choices sent along with it.
        user->responseUserStatus(itemOf(list, "030001"));
        user->responsePurchasedChoice(itemOf(list, "070002"));
    }
}

void ApiManager::shopProductsHandler(Json* list) {
    if (MasterDataManager* master = MasterDataManager::getInstance()) {
        // The same item as in the login answer, so the shop can be refreshed without logging in
        // again.
        master->responseShopData(itemOf(list, "040003"));
    }
}
