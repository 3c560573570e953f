// bench-request: signed authentication requests to the reference server on loopback, one after
// the other. The game's way (device headers and the OAuth signature through the embedded JVM,
// the transport, the HTTP worker, delivery on the main thread by stepping frames) against
// libcurl alone posting the same kind of signed bytes, prepared beforehand. Each answer is
// checked, so refused requests cannot make either side look fast.
//
// usage: bench-request [requests]   (default 500)
#include "data/KRTempMemoryManager.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "net/KRNetworkManager.h"
#include "net/KROAuthObject.h"
#include "platform/DesktopPlatform.h"
#include "tests/support/AuthenticationRequest.h"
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

namespace {

// Result of one measured run, filled the same way for both sides so that the printed lines and the
// final ratio compare like with like. Latencies are in milliseconds. A refused request still
// counts in the rate and the percentiles, which is why `refused` travels with them.
struct Figures {
    double requestsPerSecond = 0;
    double p50 = 0;
    double p99 = 0;
    int refused = 0;
};

// Takes the latencies by value because it sorts them. There must be at least one: an empty vector
// has no element to index. With 500 samples p50 is element 250 and p99 element 495; with 50, p99
// is element 49, the slowest.
Figures summarize(std::vector<double> latenciesMs, double seconds, int refused) {
    std::sort(latenciesMs.begin(), latenciesMs.end());
    Figures figures;
    figures.requestsPerSecond = static_cast<double>(latenciesMs.size()) / seconds;
    figures.p50 = latenciesMs[latenciesMs.size() / 2];
    figures.p99 = latenciesMs[std::min(latenciesMs.size() - 1, latenciesMs.size() * 99 / 100)];
    figures.refused = refused;
    return figures;
}

void prepare(KROAuthObject& oauth, const std::string& url) {
    kestro_test::prepareAuthenticationRequest(oauth, url);
}

// One request is in flight at a time, and the next starts only after the answer. Signing happens
// inside the timed span here, whereas runCurl signs before its clock starts.
Figures runTransport(KROAuthObject& oauth, const std::string& url, int count) {
    std::vector<double> latencies;
    int refused = 0;
    Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
        Clock::time_point begin = Clock::now();
        prepare(oauth, url);
        bool done = false;
        // Captures this pass's `done` and the run's `refused` by reference, which holds because
        // the pass does not end until the callback has run. It serves as both callbacks, so either
        // outcome ends the wait.
        auto answer = [&](const char*, const char* body, int code) {
            done = true;
            if (code != 200 || std::string(body).find("token_key") == std::string::npos) {
                ++refused;
            }
        };
        KRNetworkManager::getInstance()->sendRequest(url.c_str(), "oauth_request",
                                                     engine::HttpRequest::Type::Post, answer, answer);
        // The answer arrives while frames are stepped, so a latency runs to the end of the frame
        // that delivered it.
        while (!done) {
            engine::Director::getInstance()->stepFrame(1.0f / 60.0f);
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    }
    return summarize(latencies, std::chrono::duration<double>(Clock::now() - start).count(), refused);
}

// libcurl may hand over one answer in several pieces, so each is appended. Returning anything but
// the full byte count would make libcurl abort the transfer.
size_t collect(char* bytes, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(bytes, size * count);
    return size * count;
}

// Signing leaves its headers in the network manager, so each pass copies them out before the next
// request is prepared.
Figures runCurl(KROAuthObject& oauth, const std::string& url, int count) {
    // The same requests, signed beforehand (each with its own nonce).
    std::vector<std::vector<std::string>> prepared;
    for (int i = 0; i < count; ++i) {
        prepare(oauth, url);
        std::vector<std::string> lines;
        for (const auto& [name, value] : KRNetworkManager::getInstance()->getHeaderParams()) {
            // libcurl reads "Name:" as an order to drop the header; "Name;" sends it with an empty
            // value, so the server still gets every header that was signed.
            lines.push_back(value.empty() ? name + ";" : name + ":" + value);
        }
        // Here the dropping form is wanted: it keeps libcurl from sending "Expect: 100-continue"
        // and waiting for a reply to it.
        lines.push_back("Expect:");
        prepared.push_back(lines);
    }
    // One handle serves all requests, so libcurl can reuse a connection that the server leaves
    // open.
    CURL* easy = curl_easy_init();
    std::string body;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    std::vector<double> latencies;
    int refused = 0;
    Clock::time_point start = Clock::now();
    for (const std::vector<std::string>& lines : prepared) {
        Clock::time_point begin = Clock::now();
        curl_slist* headers = nullptr;
        for (const std::string& line : lines) {
            headers = curl_slist_append(headers, line.c_str());
        }
        // libcurl keeps the pointer and does not copy the list, so the list is freed only after
        // the transfer and replaced before the next one.
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        body.clear();
        // Stays 0 when the transfer itself fails, so that case is counted as refused too.
        long code = 0;
        if (curl_easy_perform(easy) == CURLE_OK) {
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        }
        if (code != 200 || body.find("token_key") == std::string::npos) {
            ++refused;
        }
        curl_slist_free_all(headers);
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    }
    Figures figures =
        summarize(latencies, std::chrono::duration<double>(Clock::now() - start).count(), refused);
    curl_easy_cleanup(easy);
    return figures;
}

void print(const char* what, const Figures& figures) {
    std::printf("%-52s %8.0f requests/s   latency p50 %.3f ms   p99 %.3f ms   refused %d\n", what,
                figures.requestsPerSecond, figures.p50, figures.p99, figures.refused);
}

}  // namespace

int main(int argc, char** argv) {
    // At least 10 requests: "3" gives 10, and so does text that is not a number, which atoi turns
    // into 0.
    int count = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;
    kestro_test::TempDirectory dir;
    engine::FileUtils::getInstance()->setWritablePath(dir.path());
    engine::KeyValueStore::getInstance()->reload();
    kestro_test::ServerProcess server(false);
    // Evaluated left to right, so each part starts only if the ones before it did.
    if (!server.running() || !DesktopPlatform::start() || !KRTempMemoryManager::create() ||
        !KRNetworkManager::create()) {
        engine::logError("bench-request", "the server, the JVM or the transport did not start");
        return 1;
    }
    DesktopPlatform::setWritablePath(dir.path());
    KROAuthObject oauth;
    oauth.setConsumerFromSettings();
    const std::string url = server.url("/auth");

    // Both sides are warmed up, and the figures of these runs are dropped, refusals included.
    runTransport(oauth, url, 50);  // warm-up: JIT, connections, database pages
    runCurl(oauth, url, 50);
    Figures transport = runTransport(oauth, url, count);
    Figures curl = runCurl(oauth, url, count);
    // The share of the signing itself (device headers and HMAC through JNI), without sending.
    Clock::time_point signStart = Clock::now();
    for (int i = 0; i < count; ++i) {
        prepare(oauth, url);
    }
    // Mean per request: 500 signings in 250 ms give 0.500 ms.
    double signMs = std::chrono::duration<double, std::milli>(Clock::now() - signStart).count() / count;
    std::printf("%d sequential signed authentication requests to kestro-server on loopback\n", count);
    print("transport (sign via JNI + send + main-thread answer)", transport);
    print("libcurl alone (same signed requests, prepared)", curl);
    std::printf("signing alone (device headers and HMAC through JNI): %.3f ms a request\n", signMs);
    KRNetworkManager::destroy();
    KRTempMemoryManager::destroy();
    // A single refusal on either side ends the run with 1 before the ratio line is printed; the
    // separate figures are already out by then.
    if (transport.refused || curl.refused) {
        engine::logError("bench-request", "the server refused requests; figures are not comparable");
        return 1;
    }
    // Below 1 the transport is slower: 4000 against 5000 requests/s prints 0.800. The signing
    // weighs on the transport's side only.
    std::printf("request: ratio %.3f (baseline libcurl alone posting the same signed requests, requests/s)\n",
                transport.requestsPerSecond / curl.requestsPerSecond);
    return 0;
}
