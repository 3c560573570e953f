// bench-request-list: the login list (its eight items) to the reference server on loopback, one
// after the other, through the whole client: ApiManager queues the items and builds the list,
// KRRequestManager adds the headers and the OAuth signature (the digest through the embedded
// JVM), the transport and the HTTP client send it, and the answer comes back on the main thread
// by stepping frames, is classified, checked and routed to the caller's callback. Against
// libcurl alone posting the same kind of signed lists, prepared beforehand (each with its own
// nonce). The two run in alternating rounds so that a busy machine weighs on both alike; the
// ratio is that of the requests per second over all rounds (the median of the rounds' ratios
// and the ratio of the median latencies are printed as well: on a shared machine a few
// requests of either side take milliseconds, which moves the mean more than the client does). Each answer is
// checked, so refused requests cannot make either side look fast.
//
// A second figure adds the login handlers that store the answer (the status, user.db, the
// master data), for information: the storing is not part of the request path.
//
// usage: bench-request-list [lists per round] [rounds]   (default 200 and 10)
#include "data/KRLocalDataManager.h"
#include "data/KRSQLiteUtil.h"
#include "data/KRTempMemoryManager.h"
#include "data/MasterDataManager.h"
#include "data/SaveManager.h"
#include "data/TutorialManager.h"
#include "data/UserDataManager.h"
#include "engine/base/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "net/ApiBase.h"
#include "net/ApiLogin.h"
#include "net/ApiManager.h"
#include "net/ApiUserStatus.h"
#include "net/KRNetworkManager.h"
#include "net/KROAuthObject.h"
#include "net/KRRequestManager.h"
#include "platform/DesktopPlatform.h"
#include "platform/KRDeviceInfo.h"
#include "story/GameManager.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TempDirectory.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;
using kestro::KRNetworkManager;
using kestro::KROAuthObject;
using kestro::KRRequestManager;

namespace {

struct Run {
    std::vector<double> latenciesMs;
    double seconds = 0;
    int refused = 0;
};

struct Figures {
    double requestsPerSecond = 0;
    double p50 = 0;
    double p99 = 0;
    int refused = 0;
};

Figures summarize(const Run& run) {
    std::vector<double> sorted = run.latenciesMs;
    std::sort(sorted.begin(), sorted.end());
    Figures figures;
    figures.requestsPerSecond = static_cast<double>(sorted.size()) / run.seconds;
    figures.p50 = sorted[sorted.size() / 2];
    figures.p99 = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    figures.refused = run.refused;
    return figures;
}

void add(Run& total, const Run& part) {
    total.latenciesMs.insert(total.latenciesMs.end(), part.latenciesMs.begin(), part.latenciesMs.end());
    total.seconds += part.seconds;
    total.refused += part.refused;
}

// The items of the login list, queued the way requestLogin queues them.
void queueLoginList(ApiManager* api, const std::string& osType) {
    api->_addRequest(ApiLogin::create());
    api->_addRequest(ApiUserStatus::create());
    api->_addRequest(ApiBase::create("030005", "1"));
    api->_addRequest(ApiBase::create("030007", "1"));
    api->_addRequest(ApiBase::create("040003", "{\"os_type\":" + osType + "}"));
    api->_addRequest(ApiBase::create("010003", "1"));
    api->_addRequest(ApiBase::create("070002", "1"));
    api->_addRequest(ApiBase::create("030015", "1"));
}

bool isGoodAnswer(Json* list) {
    return list && list->hasMember("030001") && list->hasMember("030015");
}

// `count` login lists through the client. With `handlers` the login handlers store each answer
// (requestLogin itself); without, the same list goes out under the same tag with only the
// caller's callback.
Run runClient(ApiManager* api, int count, bool handlers) {
    Run run;
    const std::string osType = KRDeviceInfo::getPlatform();
    Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
        Clock::time_point begin = Clock::now();
        bool done = false;
        auto success = [&](Json* list) {
            done = true;
            run.refused += isGoodAnswer(list) ? 0 : 1;
        };
        auto failure = [&](Json*) {
            done = true;
            ++run.refused;
        };
        if (handlers) {
            api->requestLogin(success, failure);
        } else {
            queueLoginList(api, osType);
            api->_sendRequestList(KRRequestManager::kLoginTag, success, failure, nullptr);
        }
        while (!done) {
            engine::Director::getInstance()->stepFrame(1.0f / 60.0f);
        }
        run.latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

size_t collect(char* bytes, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(bytes, size * count);
    return size * count;
}

struct Prepared {
    std::vector<std::string> headers;
    std::string body;
};

// Signed login lists as the request manager builds them, made before the clock starts.
std::vector<Prepared> prepareLists(ApiManager* api, const std::string& url, int count) {
    KROAuthObject* oauth = KRRequestManager::s_pInstance->getOauthObject();
    KRNetworkManager* network = KRNetworkManager::getInstance();
    std::vector<Prepared> lists;
    for (int i = 0; i < count; ++i) {
        queueLoginList(api, KRDeviceInfo::getPlatform());
        const std::string text = api->_buildRequestList();
        api->_clearRequestList();
        oauth->setUrl(url);
        network->clearHeaderParams();
        network->clearPostParams();
        network->setHeaderParam("X-versionCheck", "1");
        network->setHeaderParam("X-appVersion", KRDeviceInfo::getAppVersion().c_str());
        network->setHeaderParam("X-osType", KRDeviceInfo::getPlatform().c_str());
        network->setPostParam("requestList", text.c_str());
        const std::string authorization = oauth->generateAuthorizationText(
            oauth->generateOAuthParam(), network->getHeaderParams(), network->getPostParams());
        network->setHeaderParam("Authorization", authorization.c_str());
        Prepared prepared;
        for (const auto& [name, value] : network->getHeaderParams()) {
            prepared.headers.push_back(name + ":" + value);
        }
        prepared.headers.push_back("Expect:");
        prepared.body = kestro::joinParams(network->getPostParams());
        lists.push_back(std::move(prepared));
    }
    return lists;
}

Run runCurl(CURL* easy, const std::string& url, const std::vector<Prepared>& lists) {
    std::string body;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    Run run;
    Clock::time_point start = Clock::now();
    for (const Prepared& prepared : lists) {
        Clock::time_point begin = Clock::now();
        curl_slist* headers = nullptr;
        for (const std::string& line : prepared.headers) {
            headers = curl_slist_append(headers, line.c_str());
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(prepared.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, prepared.body.c_str());
        body.clear();
        long code = 0;
        if (curl_easy_perform(easy) == CURLE_OK) {
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        }
        if (code != 200 || body.find("\"030015\"") == std::string::npos ||
            body.find("\"status\":0") == std::string::npos) {
            ++run.refused;
        }
        curl_slist_free_all(headers);
        run.latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

void print(const char* what, const Figures& figures) {
    std::printf("%-56s %7.0f lists/s   latency p50 %.3f ms   p99 %.3f ms   refused %d\n", what,
                figures.requestsPerSecond, figures.p50, figures.p99, figures.refused);
}

}  // namespace

int main(int argc, char** argv) {
    const int perRound = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    kestro_test::TempDirectory dir;
    engine::FileUtils::getInstance()->setWritablePath(dir.path());
    engine::KeyValueStore::getInstance()->reload();
    kestro_test::ServerProcess server(false);
    if (!server.running() || !DesktopPlatform::start() || !KRTempMemoryManager::create()) {
        engine::logError("bench-request-list", "the server or the JVM did not start");
        return 1;
    }
    DesktopPlatform::setWritablePath(dir.path());
    TutorialManager::create();
    GameManager::create();
    MasterDataManager::create();
    SaveManager::create();
    ApiManager::create();
    UserDataManager::create();
    KRSQLiteUtil::init("main.db", true);
    ApiManager* api = ApiManager::getInstance();
    api->setServerHost(server.url(""));
    api->oauthRequest();
    while (!api->m_bAuthAnswered) {
        engine::Director::getInstance()->stepFrame(1.0f / 60.0f);
    }
    if (!api->isAuthSuccess()) {
        engine::logError("bench-request-list", "the authentication failed");
        return 1;
    }
    const std::string url = server.url("/api");
    CURL* easy = curl_easy_init();

    // Warm-up: JIT, connections, the server's database pages.
    runClient(api, 50, false);
    runCurl(easy, url, prepareLists(api, url, 50));
    Run client;
    Run curl;
    std::vector<double> roundRatios;
    for (int round = 0; round < rounds; ++round) {
        Run clientRound = runClient(api, perRound, false);
        Run curlRound = runCurl(easy, url, prepareLists(api, url, perRound));
        roundRatios.push_back(curlRound.seconds / clientRound.seconds);
        add(client, clientRound);
        add(curl, curlRound);
    }
    std::sort(roundRatios.begin(), roundRatios.end());
    Run stored = runClient(api, perRound, true);
    curl_easy_cleanup(easy);
    const std::string sampleList = [api] {
        queueLoginList(api, KRDeviceInfo::getPlatform());
        std::string text = api->_buildRequestList();
        api->_clearRequestList();
        return text;
    }();

    const Figures clientFigures = summarize(client);
    const Figures curlFigures = summarize(curl);
    std::printf(
        "%d rounds of %d sequential signed login lists (%zu bytes of list text, 8 items) to kestro-server on "
        "loopback\n",
        rounds, perRound, sampleList.size());
    print("client (ApiManager to the caller's callback)", clientFigures);
    print("libcurl alone (same signed lists, prepared)", curlFigures);
    print("client with the login handlers storing each answer", summarize(stored));
    std::printf("per round: median ratio %.3f (lowest %.3f, highest %.3f); ratio of the p50 latencies %.3f\n",
                roundRatios[roundRatios.size() / 2], roundRatios.front(), roundRatios.back(),
                curlFigures.p50 / clientFigures.p50);

    UserDataManager::destroy();
    ApiManager::destroy();
    engine::HttpClient::destroyInstance();
    SaveManager::destroy();
    MasterDataManager::destroy();
    GameManager::destroy();
    TutorialManager::destroy();
    KRTempMemoryManager::destroy();
    KRSQLiteUtil::destroy();
    if (clientFigures.refused || curlFigures.refused || stored.refused) {
        engine::logError("bench-request-list", "the server refused lists; figures are not comparable");
        return 1;
    }
    std::printf(
        "request-list: ratio %.3f (baseline libcurl alone posting the same signed login lists, lists/s)\n",
        clientFigures.requestsPerSecond / curlFigures.requestsPerSecond);
    return 0;
}
