// The server's HTTP layer in this process, with small limits so that each bound can be reached
// cheaply: routes, the checks of the request head, the body limit in both transfer forms, the
// request deadline, held-back and cut answers, and refusals in the log.
#include "RawConnection.h"
#include "engine/base/Log.h"
#include "server/HttpServer.h"
#include "server/RefusalLog.h"
#include "tests/support/BlockingHttp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using kestro_test::chunked;
using kestro_test::httpGet;
using kestro_test::httpPost;
using kestro_test::HttpResult;
using kestro_test::RawConnection;
using kestro_test::statusOf;
using server::HttpRequest;
using server::HttpResponse;
using server::HttpServer;
using namespace std::string_literals;

namespace {

// Runs HttpServer inside the test process and checks what clients get back over loopback. Tests
// register handlers, start on port 0 so that the system picks a free port, and read the real one
// from port(). Ordinary requests use the blocking HTTP client; malformed, partial or endless ones
// go byte for byte through a raw socket. Counters and flags shared with handlers are atomic
// because handlers run on the server's threads. The limits set here return as numbers in the
// cases: 1000 body bytes pass and 1001 do not, eight header lines pass and nine do not.
HttpServer::Limits smallLimits() {
    HttpServer::Limits limits;
    limits.maxBody = 1000;
    limits.maxHead = 1024;
    limits.maxHeaderLines = 8;
    limits.requestDeadlineSeconds = 2;
    limits.idleTimeoutSeconds = 10;
    limits.workers = 1;
    return limits;
}

// The port is known only once start() has succeeded, so call this afterwards. Nothing is put
// between port and path, so the path must bring its own slash.
std::string url(const HttpServer& http, const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(http.port()) + path;
}

// The body starts four bytes after the start of the first blank line. An answer without one gives
// an empty string, the same as an answer with an empty body, and chunked framing would not be
// decoded.
std::string bodyOf(const std::string& answer) {
    size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? "" : answer.substr(end + 4);
}

// Sends `bytes` on a connection of its own and returns everything the server answers.
std::string roundTrip(const HttpServer& http, const std::string& bytes) {
    RawConnection connection(http.port());
    // The result is not checked because the server may refuse and close before it has taken every
    // byte; the answer read next is what counts.
    connection.send(bytes);
    return connection.readAll();
}

}  // namespace

TEST(HttpServer, RoutesAnswerByPathAndMethod) {
    HttpServer http("test", smallLimits());
    http.get("/echo", [](const HttpRequest& r) {
        return HttpResponse::text(
            200, r.method + " " + r.path + " q=" + r.param("q") + " h=" + r.header("x-probe"));
    });
    http.post("/echo",
              [](const HttpRequest& r) { return HttpResponse::json(std::to_string(r.body.size())); });
    http.get("/files/*",
             [](const HttpRequest& r) { return HttpResponse::bytes("image/png", "png:" + r.tail); });
    // The return type is spelled out because a lambda that only throws would otherwise be deduced
    // to return void.
    http.get("/boom", [](const HttpRequest&) -> HttpResponse { throw std::runtime_error("handler failed"); });
    ASSERT_TRUE(http.start("127.0.0.1", 0));

    struct Case {
        const char* method;
        const char* path;
        long code;
        const char* body;  // nullptr: not checked
    };
    // Both %20 and + become a space in a query value, and %6F in a path becomes o before routing,
    // so /ech%6F reaches /echo. The star needs at least one character, so /files/ is 404, while a
    // known path with the wrong method is 405. An encoded NUL and a broken percent escape are both
    // 400.
    const Case cases[] = {
        {"GET", "/echo?q=a%20b+c&z=1", 200, "GET /echo q=a b c h=probe"},
        {"POST", "/echo", 200, "5"},
        {"GET", "/files/banner_a.png", 200, "png:banner_a.png"},
        {"GET", "/files/", 404, nullptr},
        {"GET", "/nowhere", 404, nullptr},
        {"POST", "/files/x", 405, nullptr},
        {"GET", "/echo?q=%00", 400, nullptr},
        {"GET", "/ec%zzho", 400, nullptr},
        {"GET", "/ech%6F", 200, "GET /echo q= h=probe"},
        {"GET", "/boom", 500, nullptr},
    };
    engine::LogCapture log;
    for (const Case& c : cases) {
        HttpResult answer =
            kestro_test::httpRequest(c.method, url(http, c.path), "hello", {"X-Probe: probe"});
        EXPECT_EQ(answer.code, c.code) << c.method << " " << c.path << " " << answer.error;
        if (c.body) {
            EXPECT_EQ(answer.body, c.body) << c.method << " " << c.path;
        }
    }
    EXPECT_TRUE(log.contains("internal error answering /boom: handler failed"));
    // Bytes go out with their content type, and every answer closes its connection.
    std::string picture = roundTrip(http, "GET /files/b.png HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(picture.find("Content-Type: image/png\r\n"), std::string::npos) << picture;
    EXPECT_NE(picture.find("Connection: close\r\n"), std::string::npos) << picture;
}

// Heads the HTTP library would read as something else than what was sent are refused before any
// handler sees them; everything else reaches the handler byte for byte.
TEST(HttpServer, RequestHeadsAreCheckedBeforeAnyHandler) {
    std::atomic<int> calls{0};
    HttpServer http("test", smallLimits());
    http.get("/h", [&calls](const HttpRequest& r) {
        ++calls;
        return HttpResponse::text(200, r.header("X-Probe"));
    });
    ASSERT_TRUE(http.start("127.0.0.1", 0));
    // Host and X-Probe come on top of these lines: headerLines(6) makes a head of eight, just at
    // the limit, and headerLines(7) makes one of nine.
    auto headerLines = [](int count) {
        std::string lines;
        for (int i = 0; i < count; ++i) {
            lines += "X-Line" + std::to_string(i) + ": v\r\n";
        }
        return lines;
    };
    struct Case {
        const char* what;
        std::string head;
        int status;
        const char* body;  // for the heads that pass
    };
    // The s suffix keeps the bytes after an embedded NUL; as a plain literal the string would end
    // there. Two heads never reach their blank line, so their 400 and 431 must come from the bytes
    // received so far, without waiting for the rest.
    const Case cases[] = {
        {"NUL in a value", "GET /h HTTP/1.1\r\nHost: x\r\nX-Probe: ab\0cd\r\n\r\n"s, 400, nullptr},
        {"NUL in the path", "GET /h\0x HTTP/1.1\r\nHost: x\r\n\r\n"s, 400, nullptr},
        {"NUL before the head is whole", "GET /h HTTP/1.1\r\nX-Probe: \0"s, 400, nullptr},
        {"CR without LF", "GET /h HTTP/1.1\r\nHost: x\rX-Probe: a\r\n\r\n", 400, nullptr},
        {"folded header line", "GET /h HTTP/1.1\r\nHost: x\r\nX-Probe: a\r\n b\r\n\r\n", 400, nullptr},
        {"nine header lines", "GET /h HTTP/1.1\r\nHost: x\r\n" + headerLines(7) + "X-Probe: 9\r\n\r\n", 431,
         nullptr},
        {"head over the limit", "GET /h HTTP/1.1\r\nX-Probe: " + std::string(1100, 'a') + "\r\n\r\n", 431,
         nullptr},
        {"head without end", "GET /h HTTP/1.1\r\nX-Probe: " + std::string(4000, 'a'), 431, nullptr},
        {"eight header lines", "GET /h HTTP/1.1\r\nHost: x\r\n" + headerLines(6) + "X-Probe: 8\r\n\r\n", 200,
         "8"},
        {"bytes above ASCII and other control bytes",
         "GET /h HTTP/1.1\r\nHost: x\r\nX-Probe: caf\xc3\xa9 \x01\x7f\r\n\r\n", 200, "caf\xc3\xa9 \x01\x7f"},
        {"empty line first, bare LF line ends", "\r\nGET /h HTTP/1.1\nHost: x\nX-Probe: lf\n\n", 200, "lf"},
    };
    int passing = 0;
    engine::LogCapture log;
    for (const Case& c : cases) {
        std::string answer = roundTrip(http, c.head);
        EXPECT_EQ(statusOf(answer), c.status) << c.what << ": " << answer;
        if (c.body) {
            EXPECT_EQ(bodyOf(answer), c.body) << c.what;
            ++passing;
        }
    }
    // Only the cases that expect a body were counted, so equality shows that no refused head
    // reached the handler.
    EXPECT_EQ(calls.load(), passing);
    EXPECT_TRUE(log.contains("a NUL in the request head"));
}

TEST(HttpServer, BodiesAreBoundedInEveryTransferForm) {
    std::atomic<int> calls{0};
    HttpServer http("test", smallLimits());
    http.post("/b", [&calls](const HttpRequest& r) {
        ++calls;
        return HttpResponse::text(200, std::to_string(r.body.size()));
    });
    ASSERT_TRUE(http.start("127.0.0.1", 0));
    const std::string head = "POST /b HTTP/1.1\r\nHost: x\r\n";
    auto withLength = [&head](size_t size) {
        return head + "Content-Length: " + std::to_string(size) + "\r\n\r\n" + std::string(size, 'b');
    };
    // Chunks of 300 split 1000 bytes into 300, 300, 300 and 100. No single chunk comes near the
    // limit, so the server has to add them up.
    auto inChunks = [&head](size_t size) {
        return head + "Transfer-Encoding: chunked\r\n\r\n" + chunked(std::string(size, 'b'), 300);
    };
    struct Case {
        const char* what;
        std::string request;
        int status;
        const char* body;
    };
    // The body declared as 1000000 bytes is never sent, so its 413 has to come from the header
    // alone. Two equal lengths are refused even though they agree, and so is a length next to
    // chunked encoding.
    const Case cases[] = {
        {"length at the limit", withLength(1000), 200, "1000"},
        {"length one over", withLength(1001), 413, nullptr},
        {"chunked at the limit", inChunks(1000), 200, "1000"},
        {"chunked one over", inChunks(1001), 413, nullptr},
        {"chunked far over", inChunks(12000), 413, nullptr},
        {"declared far beyond, body never sent", head + "Content-Length: 1000000\r\n\r\n", 413, nullptr},
        {"two lengths", head + "Content-Length: 1\r\nContent-Length: 1\r\n\r\nb", 400, nullptr},
        {"length and chunks", head + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400,
         nullptr},
    };
    engine::LogCapture log;
    for (const Case& c : cases) {
        std::string answer = roundTrip(http, c.request);
        EXPECT_EQ(statusOf(answer), c.status) << c.what << ": " << answer.substr(0, 200);
        if (c.body) {
            EXPECT_EQ(bodyOf(answer), c.body) << c.what;
        }
    }
    EXPECT_EQ(calls.load(), 2);

    // An endless chunked body: once far past the limit the connection is closed, unanswered.
    RawConnection flood(http.port());
    ASSERT_TRUE(flood.send(head + "Transfer-Encoding: chunked\r\n\r\n"));
    // 400 is hexadecimal for the 1024 bytes that follow.
    const std::string piece = "400\r\n" + std::string(1024, 'f') + "\r\n";
    size_t sent = 0;
    // The 64 MiB cap ends the loop should the server keep reading. Otherwise send() fails once the
    // connection is closed, which may be a few pieces late because the system buffers them.
    while (sent < 64 * 1024 * 1024 && flood.send(piece)) {
        sent += piece.size();
    }
    EXPECT_LT(sent, 64u * 1024 * 1024);
    // 0 means that no status line arrived, unlike the 413 given to the chunked body of 12000 bytes
    // above.
    EXPECT_EQ(statusOf(flood.readAll()), 0);
    EXPECT_EQ(calls.load(), 2);
}

// All bodies being received share one budget: a body that would overdraw it has its connection
// closed, and the bytes of finished requests are given back.
TEST(HttpServer, BodiesShareOneBudget) {
    HttpServer::Limits limits = smallLimits();
    // Room for one body of 1000 bytes but not for two.
    limits.maxBodiesInFlight = 1500;
    HttpServer http("test", limits);
    http.post("/b",
              [](const HttpRequest& r) { return HttpResponse::text(200, std::to_string(r.body.size())); });
    ASSERT_TRUE(http.start("127.0.0.1", 0));
    const std::string head = "POST /b HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n";
    engine::LogCapture log;
    RawConnection first(http.port());
    ASSERT_TRUE(first.send(head + std::string(800, 'a')));
    // The short wait gives the server time to take in the 800 bytes, and the empty result shows
    // that it is still waiting for the other 200.
    EXPECT_EQ(first.readAll(std::chrono::milliseconds(300)), "");
    RawConnection second(http.port());
    // 800 bytes held plus these 1000 would make 1800, over the budget of 1500.
    second.send(head + std::string(1000, 'b'));
    EXPECT_EQ(statusOf(second.readAll()), 0);
    // The first request must be unharmed by the second one's refusal, and still has to finish
    // within its two-second deadline.
    ASSERT_TRUE(first.send(std::string(200, 'a')));
    EXPECT_EQ(bodyOf(first.readAll()), "1000");
    // Together these bodies are 3000 bytes, twice the budget, so they pass only if each finished
    // request returns its share.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bodyOf(roundTrip(http, head + std::string(1000, 'c'))), "1000") << i;
    }
}

// With one worker and a two-second deadline: idle and slow connections wait without holding the
// worker, and are answered 408 once their deadline has passed; a body that trickles in is cut
// off at the deadline too.
TEST(HttpServer, SlowAndIdleConnectionsWaitWithoutHoldingAWorker) {
    HttpServer http("test", smallLimits());
    http.get("/ping", [](const HttpRequest&) { return HttpResponse::text(200, "pong"); });
    http.post("/ping", [](const HttpRequest&) { return HttpResponse::text(200, "pong"); });
    ASSERT_TRUE(http.start("127.0.0.1", 0));
    engine::LogCapture log;
    RawConnection trickle(http.port());
    ASSERT_TRUE(trickle.send("POST /ping HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n"));
    // Held by pointer because a RawConnection can be neither copied nor moved.
    std::vector<std::unique_ptr<RawConnection>> idle;
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 50; ++i) {
        idle.push_back(std::make_unique<RawConnection>(http.port()));
        slow.push_back(std::make_unique<RawConnection>(http.port()));
        ASSERT_TRUE(slow.back()->send("GET /ping HTTP/1.1\r\nHost: x\r\n"));
    }
    // A further header line, still without the blank line that ends the head: progress alone must
    // not tie up the worker.
    for (auto& connection : slow) {
        ASSERT_TRUE(connection->send("X-Slow: 1\r\n"));
    }
    // 101 unfinished connections are open now, yet the single worker must be free to answer this
    // one.
    HttpResult answer = httpGet(url(http, "/ping"));
    EXPECT_EQ(answer.code, 200) << answer.error;
    EXPECT_EQ(answer.body, "pong");
    // stillOpen() turns false as soon as a 408 arrives, so this has to run before the two-second
    // deadline of the oldest connection.
    for (size_t i = 0; i < idle.size(); ++i) {
        EXPECT_TRUE(idle[i]->stillOpen()) << i;
        EXPECT_TRUE(slow[i]->stillOpen()) << i;
    }

    // The body of 100 bytes, one byte every 200 ms: cut off long before its end.
    int sent = 0;
    while (sent < 100 && trickle.send("t")) {
        ++sent;
        // Reading doubles as the 200 ms pause. Either an answer or a bare close ends the loop; all
        // 100 bytes would take about 20 seconds, ten times the deadline.
        if (!trickle.readAll(std::chrono::milliseconds(200)).empty() || !trickle.stillOpen()) {
            break;
        }
    }
    EXPECT_LT(sent, 100);
    EXPECT_EQ(statusOf(slow.front()->readAll(std::chrono::seconds(10))), 408);
    // A connection that never sent a byte gets the same 408 as one with half a head.
    EXPECT_EQ(statusOf(idle.back()->readAll(std::chrono::seconds(10))), 408);
    EXPECT_TRUE(log.contains("did not arrive in time"));
}

// An answer held back waits on a timer, not on the one worker: a request that comes later is
// answered first. An answer cut short promises its whole length and stops halfway.
TEST(HttpServer, HeldBackAndCutAnswers) {
    std::atomic<bool> slowTaken{false};
    std::atomic<bool> slowAnswered{false};
    HttpServer http("test", smallLimits());
    http.get("/slow", [&slowTaken](const HttpRequest&) {
        HttpResponse held;
        held.delayMs = 1500;
        // Runs only after the delay and still receives the request, which the path in its answer
        // proves.
        held.afterDelay = [](const HttpRequest& r) { return HttpResponse::text(200, "late " + r.path); };
        slowTaken = true;
        return held;
    });
    http.get("/fast", [](const HttpRequest&) { return HttpResponse::text(200, "fast"); });
    http.get("/cut", [](const HttpRequest&) {
        HttpResponse cut = HttpResponse::text(200, "0123456789");
        // The body has ten bytes and four are sent, so the client sees a Content-Length of 10
        // followed by 0123 and the close.
        cut.cutAfter = 4;
        return cut;
    });
    ASSERT_TRUE(http.start("127.0.0.1", 0));
    HttpResult slow;
    // The thread writes slow without a lock, so it may be read only after join(). slowAnswered is
    // atomic because it is checked before that.
    std::thread slowClient([&] {
        slow = httpGet(url(http, "/slow"));
        slowAnswered = true;
    });
    // Waiting until the handler has run makes sure that /fast really is the later request.
    while (!slowTaken) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    HttpResult fast = httpGet(url(http, "/fast"));
    EXPECT_EQ(fast.body, "fast");
    // Holds as long as /fast is answered well within the 1500 ms for which /slow is held back.
    EXPECT_FALSE(slowAnswered.load());
    slowClient.join();
    EXPECT_EQ(slow.body, "late /slow");

    std::string cut = roundTrip(http, "GET /cut HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(cut.find("Content-Length: 10\r\n"), std::string::npos) << cut;
    EXPECT_EQ(bodyOf(cut), "0123");
}

TEST(HttpServer, TwoListenersKeepTheirOwnRoutes) {
    HttpServer game("game", smallLimits());
    HttpServer banner("banner", smallLimits());
    game.post("/api", [](const HttpRequest&) { return HttpResponse::json("{\"status\":0}"); });
    banner.get("/banner/*", [](const HttpRequest& r) { return HttpResponse::bytes("image/png", r.tail); });
    ASSERT_TRUE(game.start("127.0.0.1", 0));
    ASSERT_TRUE(banner.start("127.0.0.1", 0));
    EXPECT_NE(game.port(), banner.port());
    EXPECT_EQ(httpPost(url(game, "/api"), "").body, "{\"status\":0}");
    EXPECT_EQ(httpGet(url(banner, "/banner/banner_a.png")).body, "banner_a.png");
    // Each path exists on the other listener, so a 404 here and below shows that routes are not
    // shared.
    EXPECT_EQ(httpGet(url(game, "/banner/banner_a.png")).code, 404);
    EXPECT_EQ(httpPost(url(banner, "/api"), "").code, 404);
    // A port in use is refused with a line in the log.
    engine::LogCapture log;
    HttpServer second("second", smallLimits());
    // Asks for the very port that game is still listening on.
    EXPECT_FALSE(second.start("127.0.0.1", game.port()));
    EXPECT_TRUE(log.contains("second: cannot listen"));
    banner.stop();
    // Relies on port() still giving the old number after stop(); connecting there must now fail.
    EXPECT_FALSE(RawConnection(banner.port()).connected());
    // Neither the failed start on its port nor the stop of the other listener may disturb game.
    EXPECT_EQ(httpPost(url(game, "/api"), "").code, 200);
}

// A flood of refused requests writes a bounded number of lines, then one count of the rest.
TEST(HttpServer, RefusalsAreLoggedAtABoundedRate) {
    HttpServer http("test", smallLimits());
    ASSERT_TRUE(http.start("127.0.0.1", 0));
    engine::LogCapture log;
    const int requests = 200;
    for (int i = 0; i < requests; ++i) {
        EXPECT_EQ(statusOf(roundTrip(http, "GET /missing HTTP/1.1\r\nHost: x\r\n\r\n")), 404);
    }
    // The count of held-back lines is written only once the current second is over, so flush() has
    // to wait a little longer than that.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    server::refusalLog().flush();
    size_t refusalLines = 0;
    for (const auto& line : log.lines()) {
        // The closing count contains the word "refused" too, so it is included in this total.
        refusalLines += line.message.find("refused") != std::string::npos ? 1 : 0;
    }
    // The bound is loose, 100 lines for 200 requests, because the number of lines allowed grows
    // with the seconds the loop takes.
    EXPECT_LT(refusalLines, static_cast<size_t>(requests) / 2);
    EXPECT_TRUE(log.contains("more refused"));
}
