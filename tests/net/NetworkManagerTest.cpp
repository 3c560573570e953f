/*
 * Drives the network manager against loopback servers and checks the bytes it sends and what its
 * callbacks hear. A test scripts an answer at a raw recorder or queues a fault at the reference
 * server, sends a request, then runs frames until the callbacks have filled a local record. Header
 * and post parameters are state of the manager shared by successive requests, so they have to be
 * set before the send that should carry them. Callbacks capture locals by reference, so a test
 * waits for the answer before those locals go out of scope. Where nothing should be called, the
 * tests run frames for a fixed time instead and then check the counters.
 */
#include "tests/support/NetFixture.h"

#include "engine/net/HttpClient.h"
#include "engine/net/HttpResponse.h"
#include "engine/render/Image.h"
#include "tests/support/RawHttpServer.h"
#include "tests/support/ServerProcess.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

using engine::HttpRequest;
using engine::HttpResponse;
using kestro_test::RawHttpServer;
using kestro_test::ServerProcess;

namespace {

class NetworkManagerTest : public NetFixture {};

// What the callbacks of one request heard. Successes and errors are counted apart, so a test can
// wait until their sum is 1 and then check which side was called.
struct Outcome {
    int successes = 0;
    int errors = 0;
    std::string tag;
    std::string body;
    bool bodyWasNull = false;
    int code = 0;
};

// Builds one side of a callback pair; a request gets two of them, both writing to the same record.
// The record is captured by reference and must outlive the request. Tag and body are copied into
// strings because the body pointer must not be used after the callback returns.
kestro::KRNetworkManager::ResponseCallback recordInto(Outcome& outcome, bool success) {
    return [&outcome, success](const char* tag, const char* body, int code) {
        (success ? outcome.successes : outcome.errors) += 1;
        outcome.tag = tag;
        // Null is noted before it is replaced by an empty string: building a std::string from null
        // is undefined, and the flag keeps a null body distinguishable from an empty one.
        outcome.bodyWasNull = body == nullptr;
        outcome.body = body ? body : "";
        outcome.code = code;
    };
}

// A loopback port where nothing listens.
int closedPort() {
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The port is still zero here, which makes the system choose a free one; getsockname then
    // reads back which it was.
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    // The socket was bound but never put into listening state, so once it is closed a connection
    // to that port is refused.
    close(probe);
    return ntohs(address.sin_port);
}

// The request line and headers, including the line break after the last header. That break lets a
// search for "\r\nName:value\r\n" match the last header like the others. The request must contain
// the blank line that ends its headers.
std::string headersOf(const std::string& request) {
    return request.substr(0, request.find("\r\n\r\n") + 2);
}

// What follows the blank line, whose four characters are skipped. A request without a body yields
// an empty string, since substr may start exactly at the end.
std::string bodyOf(const std::string& request) {
    return request.substr(request.find("\r\n\r\n") + 4);
}

// Reads in binary mode so that comparisons are byte for byte. A missing file reads as an empty
// string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST_F(NetworkManagerTest, HeadersAndFieldsGoOutInByteOrder) {
    RawHttpServer recorder;
    recorder.answer("200 OK", "{}");
    network()->setHeaderParam("X-uuid", "device-1");
    network()->setHeaderParam("Authorization", "OAuth a=b,oauth_signature=c");
    network()->setHeaderParam("X-appVersion", "old");
    // A second value under the same name replaces the first, so 1.0.0 is the value expected on the
    // wire.
    network()->setHeaderParam("X-appVersion", "1.0.0");
    network()->setPostParam("zeta", "last");
    // The value mixes characters that would break a form body (space, ampersand, equals sign) with
    // a tilde, which stays as it is, and a three-byte UTF-8 character, which is escaped byte by
    // byte.
    network()->setPostParam("requestList", "a b&c=d~\xe6\x97\xa5");
    network()->setPostParam("dropped", "x");
    network()->releasePostParam("dropped");
    // Releasing a name that was never set must be harmless and leave the other parameters alone.
    network()->releasePostParam("never-set");
    network()->releaseHeaderParam("never-set");
    Outcome outcome;
    network()->sendRequest(recorder.url("/api").c_str(), "TAG", HttpRequest::Type::Post,
                           recordInto(outcome, true), recordInto(outcome, false));
    ASSERT_TRUE(runFramesUntil([&] { return outcome.successes + outcome.errors == 1; }));
    ASSERT_EQ(recorder.requests().size(), 1u);
    const std::string request = recorder.requests()[0];
    std::string headers = headersOf(request);
    EXPECT_EQ(headers.rfind("POST /api HTTP/1.1\r\n", 0), 0u);
    // Searching with the line breaks on both sides matches a whole header line, so the value has
    // to be complete and follow the colon without a space.
    size_t authorization = headers.find("\r\nAuthorization:OAuth a=b,oauth_signature=c\r\n");
    size_t version = headers.find("\r\nX-appVersion:1.0.0\r\n");
    size_t uuid = headers.find("\r\nX-uuid:device-1\r\n");
    ASSERT_NE(authorization, std::string::npos) << headers;
    ASSERT_NE(version, std::string::npos) << headers;
    ASSERT_NE(uuid, std::string::npos) << headers;
    // Upper-case letters sort before lower-case ones: "X-appVersion" < "X-uuid".
    EXPECT_LT(authorization, version);
    EXPECT_LT(version, uuid);
    // requestList comes first although zeta was set before it, and the released field has left
    // neither a name nor a stray separator.
    EXPECT_EQ(bodyOf(request), "requestList=a%20b%26c%3Dd~%E6%97%A5&zeta=last");
    EXPECT_EQ(outcome.tag, "TAG");
    EXPECT_EQ(outcome.body, "{}");
}

TEST_F(NetworkManagerTest, OneFieldOrNoneMakeTheExpectedBody) {
    RawHttpServer recorder;
    recorder.answer("200 OK", "{}");
    network()->setPostParam("requestList", "{\"010001\":1,\"030001\":1}");
    Outcome first;
    network()->sendRequest(recorder.url("/api").c_str(), "ONE", HttpRequest::Type::Post,
                           recordInto(first, true), recordInto(first, false));
    // The maps were copied into the request: emptying them now does not change what is sent.
    network()->clearPostParams();
    Outcome second;
    network()->sendRequest(recorder.url("/api").c_str(), "NONE", HttpRequest::Type::Post,
                           recordInto(second, true), recordInto(second, false));
    ASSERT_TRUE(runFramesUntil([&] { return first.successes == 1 && second.successes == 1; }));
    std::vector<std::string> requests = recorder.requests();
    ASSERT_EQ(requests.size(), 2u);
    // Both requests were under way together, so their order at the recorder is not fixed. Sorting
    // puts the empty body first whichever arrived first.
    std::vector<std::string> bodies = {bodyOf(requests[0]), bodyOf(requests[1])};
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies[0], "");
    EXPECT_EQ(bodies[1], "requestList=%7B%22010001%22%3A1%2C%22030001%22%3A1%7D");
    EXPECT_EQ(bodies[1].find('&'), std::string::npos);
    for (const std::string& request : requests) {
        if (bodyOf(request).empty()) {
            // A post without fields still has to declare its length, here zero.
            EXPECT_NE(headersOf(request).find("Content-Length: 0\r\n"), std::string::npos);
        }
    }
}

// Only HTTP 200 is a success; every other answer, and no answer, goes to the error callback
// with a C string body that is never null.
TEST_F(NetworkManagerTest, TheStatusCodeAloneDecides) {
    ServerProcess server;
    ASSERT_TRUE(server.running());
    struct Case {
        const char* fault;  // nullptr: the real answer
        bool success;
        int code;
        const char* body;  // nullptr: do not compare
    };
    // 201 and 204 count as errors although HTTP calls them successful, and a 200 whose body is not
    // JSON counts as a success: the content is not judged at this level. A dropped or truncated
    // answer reports kNoAnswer in place of a status.
    const Case cases[] = {
        {R"({"fault":"http","code":200,"body":""})", true, 200, ""},
        {R"({"fault":"http","code":201,"body":"created"})", false, 201, "created"},
        {R"({"fault":"http","code":204,"body":""})", false, 204, ""},
        {R"({"fault":"http","code":500,"body":"oops"})", false, 500, "oops"},
        {R"({"fault":"non_json"})", true, 200, nullptr},
        {R"({"fault":"drop"})", false, HttpResponse::kNoAnswer, ""},
        {R"({"fault":"truncate"})", false, HttpResponse::kNoAnswer, nullptr},
    };
    for (const Case& c : cases) {
        // One fault is queued for each request, and the answer is awaited before the next round,
        // so a fault cannot hit the wrong case.
        ASSERT_TRUE(server.queueFault(c.fault));
        Outcome outcome;
        network()->sendRequest(server.url("/auth").c_str(), "oauth_request", HttpRequest::Type::Post,
                               recordInto(outcome, true), recordInto(outcome, false));
        ASSERT_TRUE(runFramesUntil([&] { return outcome.successes + outcome.errors == 1; })) << c.fault;
        EXPECT_EQ(outcome.successes, c.success ? 1 : 0) << c.fault;
        EXPECT_EQ(outcome.code, c.code) << c.fault;
        EXPECT_FALSE(outcome.bodyWasNull) << c.fault;
        EXPECT_EQ(outcome.tag, "oauth_request") << c.fault;
        if (c.body) {
            EXPECT_EQ(outcome.body, c.body) << c.fault;
        }
    }

    Outcome refused;
    std::string nowhere = "http://127.0.0.1:" + std::to_string(closedPort()) + "/auth";
    network()->sendRequest(nowhere.c_str(), "T", HttpRequest::Type::Post, recordInto(refused, true),
                           recordInto(refused, false));
    ASSERT_TRUE(runFramesUntil([&] { return refused.errors == 1; }));
    // A refused connection looks to the caller just like a dropped one: the same code and an
    // empty, non-null body.
    EXPECT_EQ(refused.code, HttpResponse::kNoAnswer);
    EXPECT_FALSE(refused.bodyWasNull);
    EXPECT_EQ(refused.body, "");
}

// The body lives in scratch memory during the callback and is released when it returns, after
// a failure as after a success, so that failures of any size never pile up.
TEST_F(NetworkManagerTest, ScratchMemoryIsReleasedAfterEveryAnswer) {
    RawHttpServer recorder;
    KRTempMemoryManager* scratch = KRTempMemoryManager::getInstance();
    struct Case {
        std::string status;
        std::string body;
    };
    const Case cases[] = {
        {"200 OK", "{\"status\":0}"},
        {"404 Not Found", "missing"},
        // Larger than the arena: served from a separate block, released as well.
        {"500 Internal Server Error", std::string(KRTempMemoryManager::kBufferSize + 100, 'x')},
    };
    for (const Case& c : cases) {
        recorder.answer(c.status, c.body);
        bool done = false;
        bool held = false;
        size_t size = 0;
        // Serves as both success and error callback, because the release must not depend on which
        // one runs. The counters are sampled inside it, while the body is still in use.
        auto record = [&](const char*, const char* body, int) {
            // Either counter may show the body: one that fits the arena adds to the total, a
            // larger one is counted as overflow.
            held = scratch->getTotal() > 0 || scratch->getOverflowCount() > 0;
            // The length shows that the body arrived whole and terminated; none of the bodies
            // contains a zero byte that would end it early.
            size = std::strlen(body);
            done = true;
        };
        network()->sendRequest(recorder.url("/").c_str(), "T", HttpRequest::Type::Post, record, record);
        ASSERT_TRUE(runFramesUntil([&] { return done; })) << c.status;
        EXPECT_TRUE(held) << c.status;
        EXPECT_EQ(size, c.body.size()) << c.status;
        // By now the callback has returned, so both counters must be back at zero before the next
        // round starts.
        EXPECT_EQ(scratch->getTotal(), 0u) << c.status;
        EXPECT_EQ(scratch->getOverflowCount(), 0u) << c.status;
    }
}

TEST_F(NetworkManagerTest, RequestsInFlightKeepTheirOwnTags) {
    ServerProcess server;
    ASSERT_TRUE(server.running());
    ASSERT_TRUE(server.queueFault(R"({"fault":"delay","delay_ms":400})"));
    std::vector<std::string> order;
    auto record = [&](const char* tag, const char*, int) { order.push_back(tag); };
    network()->sendRequest(server.url("/auth").c_str(), "SLOW", HttpRequest::Type::Post, record, record);
    // Gives the first request time to reach the server and use up the delay fault. Without the
    // pause the second request could take it, and the expected order would be reversed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    network()->sendRequest(server.url("/auth").c_str(), "FAST", HttpRequest::Type::Post, record, record);
    ASSERT_TRUE(runFramesUntil([&] { return order.size() == 2; }));
    // SLOW is held for 400 ms while FAST leaves about 50 ms after it, so FAST is answered first. A
    // manager that kept one current tag, or sent one request at a time, would fail here.
    EXPECT_EQ(order, (std::vector<std::string>{"FAST", "SLOW"}));
}

TEST_F(NetworkManagerTest, SlowAndSilentServers) {
    RawHttpServer recorder;
    // Twelve characters, delivered as 5 and then 7 with a 600 ms pause before each part, so the
    // whole body takes about 1.2 s.
    const std::string body = "{\"status\":0}";
    // Slow but steady: waited for.
    recorder.answer({{0, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"},
                     {600, body.substr(0, 5)},
                     {600, body.substr(5)}});
    Outcome slow;
    network()->sendRequest(recorder.url("/").c_str(), "T", HttpRequest::Type::Post, recordInto(slow, true),
                           recordInto(slow, false));
    ASSERT_TRUE(runFramesUntil([&] { return slow.successes + slow.errors == 1; }));
    EXPECT_EQ(slow.successes, 1);
    EXPECT_EQ(slow.body, body);

    // Silent past the read time-out: an error, not a hang.
    engine::HttpClient* client = engine::HttpClient::getInstance();
    // The client is a shared instance, so its time-out is kept here and put back once the silent
    // server has been tried.
    int readTimeout = client->getTimeoutForRead();
    client->setTimeoutForRead(1);
    // Promises 100 bytes, sends one, then stays quiet for 3 s, well past the time-out of 1 s.
    recorder.answer({{0, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{"}, {3000, ""}});
    Outcome silent;
    network()->sendRequest(recorder.url("/").c_str(), "T", HttpRequest::Type::Post, recordInto(silent, true),
                           recordInto(silent, false));
    ASSERT_TRUE(runFramesUntil([&] { return silent.successes + silent.errors == 1; }));
    EXPECT_EQ(silent.errors, 1);
    EXPECT_EQ(silent.code, HttpResponse::kNoAnswer);
    client->setTimeoutForRead(readTimeout);

    // A status line that is not HTTP.
    recorder.answer({{0, "garbage\r\n\r\n\xff\xfe"}});
    Outcome garbage;
    network()->sendRequest(recorder.url("/").c_str(), "T", HttpRequest::Type::Post, recordInto(garbage, true),
                           recordInto(garbage, false));
    ASSERT_TRUE(runFramesUntil([&] { return garbage.successes + garbage.errors == 1; }));
    EXPECT_EQ(garbage.errors, 1);
}

TEST_F(NetworkManagerTest, FileDownloadsReplaceTheFileOnlyOnSuccess) {
    RawHttpServer recorder;
    const std::string path = m_dir.path() + "banner.png";
    // The eight signature bytes of a PNG, with their line-break characters, would show any text
    // conversion on the way to disk. The rest is no real picture: this form of the download stores
    // the bytes without decoding them.
    recorder.answer("200 OK", std::string("\x89PNG\r\n\x1a\n", 8) + "image bytes");
    int completions = 0;
    network()->downloadImage(recorder.url("/banner.png").c_str(), "banner.png", [&] { ++completions; });
    ASSERT_TRUE(runFramesUntil([&] { return completions == 1; }));
    EXPECT_EQ(readFile(path), std::string("\x89PNG\r\n\x1a\n", 8) + "image bytes");
    EXPECT_NE(recorder.requests()[0].find("GET /banner.png HTTP/1.1"), std::string::npos);

    // A failed answer, or no answer, leaves the existing file untouched and calls nothing.
    recorder.answer("404 Not Found", "not here");
    network()->downloadImage(recorder.url("/banner.png").c_str(), "banner.png", [&] { ++completions; });
    recorder.answer({{0, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\ncut short"}});
    // Whichever of the two scripted answers this request and the one before it receive, both are
    // failures, so the expectations below hold either way.
    network()->downloadImage(recorder.url("/banner.png").c_str(), "banner.png", [&] { ++completions; });
    std::string refused = "http://127.0.0.1:" + std::to_string(closedPort()) + "/banner.png";
    network()->downloadImage(refused.c_str(), "banner.png", [&] { ++completions; });
    // The condition never holds, so frames run for the full limit; a callback that should not come
    // can only be given time to appear.
    runFramesUntil([] { return false; }, 1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(readFile(path), std::string("\x89PNG\r\n\x1a\n", 8) + "image bytes");

    // Names that would leave the writable folder are refused before anything is fetched.
    size_t asked = recorder.requests().size();
    for (const char* name : {"../escape.png", "sub/dir.png", "..", ".", ""}) {
        network()->downloadImage(recorder.url("/x").c_str(), name, [&] { ++completions; });
    }
    runFramesUntil([] { return false; }, 1);
    // An unchanged request count shows that the names were turned down before any connection was
    // made, not merely when the file was to be written.
    EXPECT_EQ(recorder.requests().size(), asked);
    EXPECT_EQ(completions, 1);
}

TEST_F(NetworkManagerTest, AHeaderWithAnEmptyValueIsStillSent) {
    RawHttpServer recorder;
    recorder.answer("200 OK", "{}");
    network()->setHeaderParam("X-countryCode", "");
    network()->setHeaderParam("X-uuid", "u");
    bool done = false;
    // No error callback is passed, since a 200 is scripted and only the success side is expected.
    network()->sendRequest(
        recorder.url("/auth").c_str(), "T", HttpRequest::Type::Post,
        [&](const char*, const char*, int) { done = true; }, nullptr);
    ASSERT_TRUE(runFramesUntil([&] { return done; }));
    std::string headers = headersOf(recorder.requests()[0]);
    // The line break directly after the colon shows an empty value being sent as such; setting a
    // header to empty is not the same as releasing it.
    EXPECT_NE(headers.find("\r\nX-countryCode:\r\n"), std::string::npos) << headers;
    EXPECT_LT(headers.find("X-countryCode:"), headers.find("X-uuid:u"));
}

TEST_F(NetworkManagerTest, ImageDownloadsDecodeIntoANewImage) {
    engine::Image picture;
    // Four bytes for each of the 3 x 2 pixels. Unequal sides let the checks below notice swapped
    // dimensions.
    picture.initWithRgbaData(std::vector<uint8_t>(4 * 3 * 2, 200), 3, 2, false);
    ASSERT_TRUE(picture.saveToPngFile(m_dir.path() + "source.png"));
    RawHttpServer recorder;
    recorder.answer("200 OK", readFile(m_dir.path() + "source.png"));
    std::unique_ptr<engine::Image> received;
    // This form of the download hands the callback a decoded image that the callback then owns,
    // hence the unique_ptr.
    network()->downloadImage(recorder.url("/banner.png").c_str(),
                             [&](engine::Image* image) { received.reset(image); });
    ASSERT_TRUE(runFramesUntil([&] { return received != nullptr; }));
    EXPECT_EQ(received->getWidth(), 3);
    EXPECT_EQ(received->getHeight(), 2);

    int calls = 0;
    recorder.answer("200 OK", "not a picture");
    // Neither an undecodable body nor an error status may reach the callback. Should one do so,
    // the image is deleted and the count gives it away.
    network()->downloadImage(recorder.url("/x").c_str(), [&](engine::Image* image) {
        ++calls;
        delete image;
    });
    recorder.answer("500 Internal Server Error", "");
    network()->downloadImage(recorder.url("/x").c_str(), [&](engine::Image* image) {
        ++calls;
        delete image;
    });
    runFramesUntil([] { return false; }, 1);
    EXPECT_EQ(calls, 0);
}

// An answer cut before its header block ended is no answer, whatever its status line said.
TEST_F(NetworkManagerTest, AnAnswerCutInsideItsHeadersIsAFailure) {
    RawHttpServer recorder;
    // Cut after the status line, after a complete header, inside a header value and inside the
    // status line itself. None reaches the blank line, yet each already shows status 200, so
    // judging by the status alone would report a success.
    const std::vector<std::string> cuts = {
        "HTTP/1.1 200 OK\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n",
        "HTTP/1.1 200 OK\r\nContent-Type: application/js",
        "HTTP/1.1 200",
    };
    for (const std::string& cut : cuts) {
        recorder.answer({{0, cut}});
        Outcome outcome;
        network()->sendRequest(recorder.url("/api").c_str(), "T", HttpRequest::Type::Post,
                               recordInto(outcome, true), recordInto(outcome, false));
        ASSERT_TRUE(runFramesUntil([&] { return outcome.successes + outcome.errors == 1; }));
        EXPECT_EQ(outcome.errors, 1) << cut;
        EXPECT_EQ(outcome.code, HttpResponse::kNoAnswer) << cut;
    }
}
