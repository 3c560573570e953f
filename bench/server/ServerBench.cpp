// bench-server: the reference server answering the game's login list (8 items, signed with each
// device's token pair) on loopback, with 1, 8 and 64 clients at once, each with its own device.
// The server closes every connection after its answer, so each list is a new connection. Each level stops
// after a bounded number of lists or seconds, whichever comes first. The baseline is the same server
// answering bare HTTP round trips (a path it does not serve) with 1 and 8 clients: the ratio, at one client,
// tells how much of what the HTTP layer can carry the game's work leaves. Every answer is checked, so refused
// lists cannot make the server look fast. Also reports the server's peak resident memory.
//
// usage: bench-server [lists per level]   (default 3000; at most 10 s per level)
#include "tests/server/SignedRequest.h"
#include "tests/support/ServerProcess.h"

#include "engine/base/Log.h"
#include "engine/storage/Json.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

const char* const kLoginList =
    R"({"010001":1,"030001":1,"030005":1,"030007":1,"040003":{"os_type":1},"010003":1,"070002":1,"030015":1})";
const double kMaxSecondsPerLevel = 10.0;

size_t collect(char* bytes, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(bytes, size * count);
    return size * count;
}

// One client: a device with its token pair and a libcurl handle (a new connection per request).
class Client {
public:
    Client(const kestro_test::ServerProcess& server, std::string uuid)
        : m_server(server), m_uuid(std::move(uuid)) {
        m_easy = curl_easy_init();
        curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_easy, CURLOPT_TIMEOUT, 30L);
        curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, &m_body);
    }
    ~Client() { curl_easy_cleanup(m_easy); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool authenticate() {
        kestro_test::SignedRequest request(m_server.url("/auth"));
        request.device["X-uuid"] = m_uuid;
        if (!post(request) || m_code != 200) {
            return false;
        }
        engine::JsonPtr root(engine::Json::parse(m_body));
        m_token = root ? root->getString("token_key") : "";
        m_secret = root ? root->getString("token_secret") : "";
        return !m_token.empty();
    }

    // One login list, signed now; true when it was answered with status 0 and a response list.
    bool login() {
        kestro_test::SignedRequest request(m_server.url("/api"));
        request.device = {{"X-versionCheck", "1"}, {"X-appVersion", "1.0.0"}, {"X-osType", "1"}};
        request.protocol["oauth_token"] = m_token;
        request.tokenSecret = m_secret;
        request.form["requestList"] = kLoginList;
        static const std::string kAnswered = "{\"status\":0,\"responseList\":{\"010001\":";
        return post(request) && m_code == 200 && m_body.compare(0, kAnswered.size(), kAnswered) == 0;
    }

    // A bare round trip: a GET the server answers with 404 without any work of its own.
    bool bare() {
        curl_easy_setopt(m_easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, nullptr);
        return perform(m_server.url("/nothing")) && m_code == 404;
    }

private:
    bool post(const kestro_test::SignedRequest& request) {
        curl_slist* headers = nullptr;
        for (const std::string& line : request.headers()) {
            headers = curl_slist_append(headers, line.c_str());
        }
        headers = curl_slist_append(headers, "Expect:");
        const std::string body = request.body();
        curl_easy_setopt(m_easy, CURLOPT_POST, 1L);
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, headers);
        bool done = perform(request.url);
        curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(headers);
        return done;
    }

    bool perform(const std::string& url) {
        m_body.clear();
        m_code = 0;
        curl_easy_setopt(m_easy, CURLOPT_URL, url.c_str());
        if (curl_easy_perform(m_easy) != CURLE_OK) {
            return false;
        }
        curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &m_code);
        return true;
    }

    const kestro_test::ServerProcess& m_server;
    std::string m_uuid;
    std::string m_token;
    std::string m_secret;
    CURL* m_easy = nullptr;
    std::string m_body;
    long m_code = 0;
};

struct Figures {
    int clients = 0;
    long completed = 0;
    long refused = 0;
    double seconds = 0;
    double p50 = 0;
    double p99 = 0;
    double perSecond() const { return seconds > 0 ? static_cast<double>(completed) / seconds : 0; }
};

// `clients` threads sharing a budget of `total` requests, for at most kMaxSecondsPerLevel.
Figures run(const kestro_test::ServerProcess& server, int clients, long total, bool bare, int& devices) {
    std::vector<std::unique_ptr<Client>> pool;
    for (int i = 0; i < clients; ++i) {
        pool.push_back(std::make_unique<Client>(server, "bench-device-" + std::to_string(++devices)));
        if (!bare && !pool.back()->authenticate()) {
            engine::logError("bench-server", "a device could not authenticate");
            return {};
        }
    }
    std::atomic<long> budget{total};
    std::atomic<long> refused{0};
    std::vector<std::vector<double>> latencies(clients);
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(kMaxSecondsPerLevel));
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            while (budget.fetch_sub(1) > 0 && Clock::now() < deadline) {
                Clock::time_point begin = Clock::now();
                bool good = bare ? pool[i]->bare() : pool[i]->login();
                latencies[i].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
                if (!good) {
                    refused.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    Figures figures;
    figures.clients = clients;
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const std::vector<double>& one : latencies) {
        all.insert(all.end(), one.begin(), one.end());
    }
    std::sort(all.begin(), all.end());
    figures.refused = refused.load();
    figures.completed = static_cast<long>(all.size()) - figures.refused;
    if (!all.empty()) {
        figures.p50 = all[all.size() / 2];
        figures.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return figures;
}

// The server process's peak resident memory in KiB (VmHWM), 0 when unknown.
long peakKilobytesOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return 0;
}

void print(const char* what, const Figures& figures) {
    std::printf("%-22s %3d clients  %8.0f /s   p50 %7.3f ms   p99 %7.3f ms   %6ld answered   %ld refused\n",
                what, figures.clients, figures.perSecond(), figures.p50, figures.p99, figures.completed,
                figures.refused);
}

}  // namespace

int main(int argc, char** argv) {
    const long total = argc > 1 ? std::max(100L, std::atol(argv[1])) : 3000;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    kestro_test::ServerProcess server(false);
    if (!server.running()) {
        engine::logError("bench-server", "the server did not start");
        return 1;
    }
    int devices = 0;
    run(server, 8, 400, false, devices);  // warm-up: connections, database pages
    std::vector<Figures> levels;
    for (int clients : {1, 8, 64}) {
        levels.push_back(run(server, clients, total, false, devices));
    }
    std::vector<Figures> bare;
    for (int clients : {1, 8}) {
        bare.push_back(run(server, clients, total, true, devices));
    }

    std::printf(
        "bench-server: the login list (8 items, signed) to kestro-server on loopback, one connection "
        "per list, %ld lists or %.0f s per level\n",
        total, kMaxSecondsPerLevel);
    for (const Figures& figures : levels) {
        print("login lists", figures);
    }
    for (const Figures& figures : bare) {
        print("bare round trips", figures);
    }
    std::printf("server peak memory: %.1f MiB (%d devices)\n",
                static_cast<double>(peakKilobytesOf(server.pid())) / 1024.0, devices);
    bool refused = false;
    for (const std::vector<Figures>* list : {&levels, &bare}) {
        for (const Figures& figures : *list) {
            refused = refused || figures.refused > 0 || figures.completed == 0;
        }
    }
    if (refused) {
        engine::logError("bench-server", "the server refused requests; figures are not comparable");
        return 1;
    }
    // One client: the HTTP layer's stalls under many connections (listen backlog, connections
    // closed every few requests) make the figures of 8 and 64 clients vary from run to run.
    std::printf(
        "server: ratio %.3f (baseline bare HTTP round trips of the same server, 1 client, per second; "
        "login lists at 1 client)\n",
        levels[0].perSecond() / bare[0].perSecond());
    curl_global_cleanup();
    return 0;
}
