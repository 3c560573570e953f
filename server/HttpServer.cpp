/*
 * Routes HTTP requests to registered handlers on top of libmicrohttpd. The gate passes an accepted
 * socket to admit(), which hands it to the library. The library's thread then drives each request
 * through answer(): begin() checks the head and picks the route, receive() collects the body, and
 * dispatch() suspends the connection and posts the work. A worker runs the handler and calls
 * resume(), after which the library's thread sends the response. The phase of the Exchange carries
 * a request between the threads. Routes have to be registered before start(), because they are
 * read without a lock.
 */
#include "server/HttpServer.h"

#include "engine/base/Log.h"
#include "server/HttpGate_internal.h"
#include "server/PercentCodec_internal.h"
#include "server/RefusalLog.h"
#include "server/WorkerPool_internal.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

// Compares ASCII letters without regard to case and all other bytes exactly, independent of the
// locale: "Host" equals "hOST".
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) {
            return false;
        }
    }
    return true;
}

// Gives the numeric form of an IPv4 or IPv6 address, and an empty string for null or any other
// family.
std::string addressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address && address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof(text));
    } else if (address && address->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof(text));
    }
    return text;
}

// The port in host byte order; 0 for null or a family that is neither IPv4 nor IPv6.
int portOf(const sockaddr* address) {
    if (address && address->sa_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
    }
    if (address && address->sa_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
    }
    return 0;
}

// The general phrase a client gets as the body of an error. The precise cause goes to the log
// only.
const char* reasonText(int status) {
    switch (status) {
        case 400:
            return "bad request";
        case 404:
            return "not found";
        case 405:
            return "method not allowed";
        case 413:
            return "request body too large";
        case 500:
            return "internal error";
        case 503:
            return "the server is stopping";
        default:
            return "error";
    }
}

struct Route {
    std::string method;
    std::string path;  // without the "*" of a prefix route
    bool prefix;
    HttpServer::Handler handler;
};

// What the layer keeps of a connection beyond the library's view of it.
struct ConnectionInfo {
    // The request deadline in receive() runs from here, so time spent waiting for the head counts
    // too.
    Clock::time_point accepted;
    std::string localAddress;
    int localPort = 0;
};

// A body sent only up to `sent` bytes (of the length promised), after which the library closes
// the connection.
struct CutBody {
    std::string body;
    size_t sent;
};

// Hands out the body from `position` on, but never beyond `sent`. With a body of 10 bytes and
// `sent` at 4, the call at position 0 gives 4 bytes and the one at position 4 ends with an error,
// so the client has been promised 10 bytes and sees the connection break off.
ssize_t readCutBody(void* context, uint64_t position, char* buffer, size_t max) {
    const CutBody* cut = static_cast<const CutBody*>(context);
    if (position >= cut->sent) {
        return MHD_CONTENT_READER_END_WITH_ERROR;
    }
    size_t count = std::min(max, cut->sent - static_cast<size_t>(position));
    std::memcpy(buffer, cut->body.data() + position, count);
    return static_cast<ssize_t>(count);
}

// The library calls this when it lets go of the response, so the body outlives send().
void freeCutBody(void* context) {
    delete static_cast<CutBody*>(context);
}

// Paths and queries are decoded by the layer itself, which refuses what the library would keep
// as a shorter C string: the library is told to leave every escape as it came.
size_t keepEscapes(void*, MHD_Connection*, char* text) {
    return std::strlen(text);
}

// Decodes `text` into `out`; false when an escape is malformed or the result holds a zero byte, as
// "a%00b" does. `out` may have been written even when this returns false.
bool decodeClean(std::string_view text, bool plusIsSpace, std::string& out) {
    return percentDecode(text, plusIsSpace, out) && out.find('\0') == std::string::npos;
}

}  // namespace

struct HttpServer::Impl {
    // A request goes from Reading to Working in dispatch(), to Answering in resume() and to
    // Answered in answer(). refuseNow() goes straight to Answered, without a worker.
    enum class Phase { Reading, Working, Answering, Answered };

    // One request on its way through the layer; owned by the library's request context, freed
    // when the library is done with the request.
    struct Exchange {
        MHD_Connection* connection = nullptr;
        // Points into `routes`, so that vector must not change while requests are alive.
        const Route* route = nullptr;
        HttpRequest request;
        Clock::time_point accepted;
        // Atomic because a worker sets it in resume() while the library's thread reads it in
        // answer().
        std::atomic<Phase> phase{Phase::Reading};
        // Written before the phase becomes Answering, and read by send() after that.
        HttpResponse response;
        // Body bytes received, kept or not; once past the body limit they are only counted.
        size_t received = 0;
        // Set from the declared length in begin() or from the bytes counted in receive(). Once it
        // is set, no more of the body is kept.
        bool tooLarge = false;
        // The share of bodiesInFlight this request holds (the bytes of its body kept).
        size_t held = 0;
    };

    Impl(std::string serverName, Limits serverLimits) : name(std::move(serverName)), limits(serverLimits) {}

    MHD_Result answer(MHD_Connection* connection, const char* url, const char* method, const char* upload,
                      size_t* uploadSize, void** context);
    MHD_Result begin(Exchange& exchange, const char* url, const char* method);
    MHD_Result receive(Exchange& exchange, const char* upload, size_t* uploadSize);
    MHD_Result dispatch(Exchange& exchange);
    MHD_Result refuseNow(Exchange& exchange, int status, const std::string& why);
    MHD_Result send(Exchange& exchange);
    void work(Exchange& exchange);
    HttpResponse call(const Handler& handler, const HttpRequest& request);
    void resume(Exchange& exchange, HttpResponse response);
    void admit(int socket, const sockaddr_storage& peer, socklen_t peerLength, Clock::time_point accepted);
    // Body bytes read and dropped, at most, before a body over the limit is answered 413; past
    // this the connection is closed.
    size_t discardLimit() const { return 16 * limits.maxBody; }

    // The library's callbacks; `server` is the Impl.
    static MHD_Result onRequest(void* server, MHD_Connection* connection, const char* url, const char* method,
                                const char* version, const char* upload, size_t* uploadSize, void** context);
    static void onCompleted(void* server, MHD_Connection* connection, void** context,
                            MHD_RequestTerminationCode code);
    static void onConnection(void* server, MHD_Connection* connection, void** socketContext,
                             MHD_ConnectionNotificationCode code);
    static void onLibraryMessage(void* server, const char* format, va_list arguments);

    const std::string name;
    const Limits limits;
    // Filled by get() and post(). The first registered route that fits both path and method wins.
    std::vector<Route> routes;
    // Null unless the server is running; stop() relies on this.
    MHD_Daemon* daemon = nullptr;
    // Kept after stop(), so port() still gives the last port.
    std::unique_ptr<HttpGate> gate;
    WorkerPool workers;
    // Connections the library has reported as started and not yet as closed. The gate reads it for
    // its connection limit.
    std::atomic<size_t> admitted{0};
    // The sum of `held` over all live exchanges, checked against maxBodiesInFlight.
    std::atomic<size_t> bodiesInFlight{0};
    // Connections handed to the library whose start it has not yet reported, by socket.
    std::mutex admittingMutex;
    // admit() puts a record in and onConnection() takes it out, which carries the accept time and
    // local address across the library.
    std::map<int, ConnectionInfo> admitting;
    // Keeps start() and stop() from running at the same time.
    std::mutex stopMutex;
};

namespace {

// Called once per header line. Repeated names stay as separate entries, which headerCount()
// depends on; returning MHD_YES asks for the next one.
MHD_Result collectHeader(void* request, MHD_ValueKind, const char* name, size_t nameSize, const char* value,
                         size_t valueSize) {
    static_cast<HttpRequest*>(request)->headers.emplace_back(std::string(name, nameSize),
                                                             value ? std::string(value, valueSize) : "");
    return MHD_YES;
}

// Query parameters arrive still escaped (keepEscapes); they are decoded in begin().
MHD_Result collectParameter(void* request, MHD_ValueKind, const char* name, size_t nameSize,
                            const char* value, size_t valueSize) {
    static_cast<HttpRequest*>(request)->query.emplace_back(std::string(name, nameSize),
                                                           value ? std::string(value, valueSize) : "");
    return MHD_YES;
}

}  // namespace

MHD_Result HttpServer::Impl::onRequest(void* server, MHD_Connection* connection, const char* url,
                                       const char* method, const char*, const char* upload,
                                       size_t* uploadSize, void** context) {
    return static_cast<Impl*>(server)->answer(connection, url, method, upload, uploadSize, context);
}

// Runs however the request ended, including when receive() returned MHD_NO, so this is the one
// place where the remaining share of bodiesInFlight is given back. The context is null when no
// exchange was created.
void HttpServer::Impl::onCompleted(void* server, MHD_Connection*, void** context,
                                   MHD_RequestTerminationCode) {
    Exchange* exchange = static_cast<Exchange*>(*context);
    if (exchange) {
        static_cast<Impl*>(server)->bodiesInFlight -= exchange->held;
        delete exchange;
    }
    *context = nullptr;
}

// Counts connections in and out and ties a ConnectionInfo to each one. The info is allocated at
// the start notice and freed at the close notice, so it outlives the request that reads it in
// begin().
void HttpServer::Impl::onConnection(void* server, MHD_Connection* connection, void** socketContext,
                                    MHD_ConnectionNotificationCode code) {
    Impl* impl = static_cast<Impl*>(server);
    if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
        delete static_cast<ConnectionInfo*>(*socketContext);
        *socketContext = nullptr;
        --impl->admitted;
        return;
    }
    ++impl->admitted;
    ConnectionInfo* info = new ConnectionInfo();
    // Stands in as the accept time when no record from admit() is found.
    info->accepted = Clock::now();
    const MHD_ConnectionInfo* fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (fd) {
        std::lock_guard<std::mutex> lock(impl->admittingMutex);
        auto found = impl->admitting.find(fd->connect_fd);
        if (found != impl->admitting.end()) {
            *info = std::move(found->second);
            impl->admitting.erase(found);
        }
    }
    *socketContext = info;
}

// Passes the library's own messages to the refusal log. Messages longer than 255 characters are
// cut, and trailing line ends are removed.
void HttpServer::Impl::onLibraryMessage(void* server, const char* format, va_list arguments) {
    char text[256];
    std::vsnprintf(text, sizeof(text), format, arguments);
    size_t length = std::strlen(text);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) {
        text[--length] = '\0';
    }
    refusalLog().refused("%s: %s", static_cast<Impl*>(server)->name.c_str(), text);
}

// The library calls this several times per request: first with only the head and a null context,
// then once per piece of body, then with an upload size of 0 when the body is complete, and again
// after resume(). The phase decides what each call means. Returning MHD_YES without a queued
// response lets the request go on; MHD_NO closes the connection.
MHD_Result HttpServer::Impl::answer(MHD_Connection* connection, const char* url, const char* method,
                                    const char* upload, size_t* uploadSize, void** context) {
    Exchange* exchange = static_cast<Exchange*>(*context);
    if (!exchange) {
        exchange = new Exchange();
        exchange->connection = connection;
        *context = exchange;
        return begin(*exchange, url, method);
    }
    switch (exchange->phase.load()) {
        case Phase::Reading:
            if (*uploadSize > 0) {
                return receive(*exchange, upload, uploadSize);
            }
            return dispatch(*exchange);
        case Phase::Working:
            return MHD_YES;
        case Phase::Answering:
            // Changed before sending, so that a later call cannot queue a second response.
            exchange->phase = Phase::Answered;
            return send(*exchange);
        case Phase::Answered:
            // A refusal was queued before the body was read: what still arrives is dropped.
            *uploadSize = 0;
            return MHD_YES;
    }
    return MHD_NO;
}

// Fills in the request from the head, then checks path, query, route and body length in that
// order; the first failure is answered at once. The method and the peer's address are set before
// any check because refuseNow() logs them.
MHD_Result HttpServer::Impl::begin(Exchange& exchange, const char* url, const char* method) {
    HttpRequest& request = exchange.request;
    MHD_Connection* connection = exchange.connection;
    request.method = method;
    MHD_get_connection_values_n(connection, MHD_HEADER_KIND, collectHeader, &request);
    request.host = request.header("Host");
    const MHD_ConnectionInfo* client =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    request.remoteAddress = addressText(client ? client->client_addr : nullptr);
    const MHD_ConnectionInfo* socket =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    const ConnectionInfo* info =
        socket ? static_cast<const ConnectionInfo*>(socket->socket_context) : nullptr;
    exchange.accepted = info ? info->accepted : Clock::now();
    if (info) {
        request.localAddress = info->localAddress;
        request.localPort = info->localPort;
    }

    if (!decodeClean(url, false, request.path)) {
        return refuseNow(exchange, 400, "malformed path");
    }
    MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, collectParameter, &request);
    // Decoding comes after the library has split the query, so an escaped separator stays part of
    // its value: "a=1%262" gives `a` the value "1&2".
    for (auto& [key, value] : request.query) {
        std::string decodedKey;
        std::string decodedValue;
        if (!decodeClean(key, true, decodedKey) || !decodeClean(value, true, decodedValue)) {
            return refuseNow(exchange, 400, "malformed query");
        }
        key = std::move(decodedKey);
        value = std::move(decodedValue);
    }

    bool pathKnown = false;
    for (const Route& route : routes) {
        // A prefix route needs at least one character after its prefix: "/files/" matches
        // "/files/a", with the tail "a", but not "/files/" itself.
        bool matches = route.prefix ? request.path.size() > route.path.size() &&
                                          request.path.compare(0, route.path.size(), route.path) == 0
                                    : request.path == route.path;
        if (!matches) {
            continue;
        }
        // Noted even when the method differs, to tell 405 from 404. The search goes on, since a
        // later route may have the same path with the right method.
        pathKnown = true;
        if (route.method == request.method) {
            exchange.route = &route;
            break;
        }
    }
    if (!exchange.route) {
        return refuseNow(exchange, pathKnown ? 405 : 404, pathKnown ? "method not allowed" : "no such path");
    }
    if (exchange.route->prefix) {
        request.tail = request.path.substr(exchange.route->path.size());
    }

    // A length and a chunked form at once could be read two ways by two parsers.
    size_t lengths = request.headerCount("Content-Length");
    // Two Content-Length headers are refused even when their values agree.
    if (lengths > 1 || (lengths == 1 && request.hasHeader("Transfer-Encoding"))) {
        return refuseNow(exchange, 400, "ambiguous body length");
    }
    if (lengths == 1) {
        const std::string length = request.header("Content-Length");
        size_t declared = 0;
        // Nineteen digits always fit a 64-bit size_t, while twenty may not, so the sum below
        // cannot overflow.
        bool digits = !length.empty() && length.size() <= 19;
        for (char c : length) {
            // Once a character fails, `digits` stays false: "12a" gives 1, then 12, then a
            // refusal. Signs, spaces and commas fail in the same way.
            digits = digits && c >= '0' && c <= '9';
            declared = digits ? declared * 10 + static_cast<size_t>(c - '0') : 0;
        }
        if (!digits) {
            return refuseNow(exchange, 400, "malformed Content-Length");
        }
        // A body that is only somewhat too long is read and dropped before the refusal, so that
        // closing the connection does not reset it under a client still sending; a longer one
        // is refused at once.
        if (declared > discardLimit()) {
            return refuseNow(exchange, 413, "declared body of " + std::to_string(declared) + " bytes");
        }
        // With maxBody at 1000, a declared 1001 to 16000 bytes are read and dropped before the
        // 413, and 16001 is refused above. A chunked body declares nothing and is judged in
        // receive() alone.
        exchange.tooLarge = declared > limits.maxBody;
    }
    return MHD_YES;
}

// Takes one piece of the body: kept while the body is within maxBody, only counted after that.
// With maxBody at 1000 and two pieces of 600 bytes, the first is kept; the second brings the count
// to 1200, so the first is freed, its 600 bytes are given back and the second is dropped.
MHD_Result HttpServer::Impl::receive(Exchange& exchange, const char* upload, size_t* uploadSize) {
    // Closing the connection is the only answer possible while a body is being read.
    if (Clock::now() - exchange.accepted > std::chrono::seconds(limits.requestDeadlineSeconds)) {
        refusalLog().refused("%s: closed a connection from %s: its request did not arrive in time",
                             name.c_str(), exchange.request.remoteAddress.c_str());
        return MHD_NO;
    }
    exchange.received += *uploadSize;
    if (exchange.received > discardLimit()) {
        refusalLog().refused("%s: closed a connection from %s: its body grew past %zu bytes", name.c_str(),
                             exchange.request.remoteAddress.c_str(), discardLimit());
        return MHD_NO;
    }
    if (exchange.received > limits.maxBody && !exchange.tooLarge) {
        exchange.tooLarge = true;
        // Swapping with an empty string frees the memory, which clear() would be allowed to keep.
        std::string().swap(exchange.request.body);
        bodiesInFlight -= exchange.held;
        exchange.held = 0;
    }
    if (!exchange.tooLarge) {
        // Reserves first and tests after. fetch_add() returns the old total, so the piece is added
        // once more for the test: at a limit of 1000 with 900 in use, a piece of 200 gives 1100
        // and is refused.
        if (bodiesInFlight.fetch_add(*uploadSize) + *uploadSize > limits.maxBodiesInFlight) {
            // This piece is not in `held` yet, so onCompleted() will return only the earlier ones;
            // it has to be given back here.
            bodiesInFlight -= *uploadSize;
            refusalLog().refused(
                "%s: closed a connection from %s: the bodies being received reached %zu bytes", name.c_str(),
                exchange.request.remoteAddress.c_str(), limits.maxBodiesInFlight);
            return MHD_NO;
        }
        exchange.held += *uploadSize;
        exchange.request.body.append(upload, *uploadSize);
    }
    *uploadSize = 0;
    return MHD_YES;
}

// Runs once the body is complete. From the post on, the exchange belongs to a worker until
// resume() is called.
MHD_Result HttpServer::Impl::dispatch(Exchange& exchange) {
    if (exchange.tooLarge) {
        return refuseNow(exchange, 413, "body of " + std::to_string(exchange.received) + " bytes");
    }
    // Has to be set before the post. Set later, it could overwrite the Answering of a fast worker,
    // and the response would never be sent.
    exchange.phase = Phase::Working;
    // Suspended first: a worker may finish and resume before this call returns.
    MHD_suspend_connection(exchange.connection);
    Exchange* pointer = &exchange;
    // When the pool takes no more work, the 503 still goes through resume(), because the
    // connection is already suspended.
    if (!workers.post([this, pointer] { work(*pointer); })) {
        resume(exchange, HttpResponse::text(503, std::string(reasonText(503)) + "\n"));
    }
    return MHD_YES;
}

// Logs `why` and answers with the general text for the status. Called on the library's thread
// while the phase is Reading; moving to Answered makes answer() drop whatever body still arrives.
MHD_Result HttpServer::Impl::refuseNow(Exchange& exchange, int status, const std::string& why) {
    refusalLog().refused("%s: refused %s %s from %s (%d): %s", name.c_str(),
                         forLog(exchange.request.method).c_str(), forLog(exchange.request.path).c_str(),
                         exchange.request.remoteAddress.c_str(), status, why.c_str());
    exchange.response = HttpResponse::text(status, std::string(reasonText(status)) + "\n");
    exchange.phase = Phase::Answered;
    return send(exchange);
}

// Turns the stored response into one of the library's and queues it. A `cutAfter` below the body's
// size sends a cut body; otherwise the body goes out whole.
MHD_Result HttpServer::Impl::send(Exchange& exchange) {
    HttpResponse& response = exchange.response;
    MHD_Response* answer = nullptr;
    if (response.cutAfter < response.body.size()) {
        CutBody* cut = new CutBody{std::move(response.body), response.cutAfter};
        // Announces the full size as the length, although readCutBody() stops earlier.
        answer = MHD_create_response_from_callback(cut->body.size(), 4096, readCutBody, cut, freeCutBody);
        if (!answer) {
            // Without a response the library never calls freeCutBody(), so the body is freed here.
            delete cut;
        }
    } else {
        answer = MHD_create_response_from_buffer(response.body.size(), response.body.data(),
                                                 MHD_RESPMEM_MUST_COPY);
    }
    if (!answer) {
        return MHD_NO;
    }
    MHD_add_response_header(answer, "Content-Type", response.contentType.c_str());
    for (const auto& [field, value] : response.headers) {
        MHD_add_response_header(answer, field.c_str(), value.c_str());
    }
    // Each connection carries one request, so that every request head passes the gate.
    MHD_add_response_header(answer, "Connection", "close");
    MHD_Result queued =
        MHD_queue_response(exchange.connection, static_cast<unsigned>(response.status), answer);
    // Drops this function's own reference. A queued response is held by the connection until it
    // has been sent, and one that could not be queued is freed here.
    MHD_destroy_response(answer);
    return queued;
}

// Runs the handler on a worker. A delayed response is posted again for its due time instead of
// being slept through, which leaves the worker free. Every path has to end in exactly one
// resume(), and the exchange must not be touched after it, since the library may already have
// freed it.
void HttpServer::Impl::work(Exchange& exchange) {
    HttpResponse response = call(exchange.route->handler, exchange.request);
    if (response.delayMs <= 0) {
        resume(exchange, std::move(response));
        return;
    }
    Clock::time_point due = Clock::now() + std::chrono::milliseconds(response.delayMs);
    Exchange* pointer = &exchange;
    bool posted;
    // With `afterDelay` the first response serves only to set the delay: the function is called at
    // the due time and its result is sent. A delay in that second response is ignored, because it
    // goes straight to resume().
    if (response.afterDelay) {
        posted = workers.post(
            [this, pointer, then = std::move(response.afterDelay)] {
                resume(*pointer, call(then, pointer->request));
            },
            due);
    } else {
        response.delayMs = 0;
        posted = workers.post(
            [this, pointer, held = std::move(response)]() mutable { resume(*pointer, std::move(held)); },
            due);
    }
    // Without this the connection would stay suspended, with nothing left to wake it.
    if (!posted) {
        resume(exchange, HttpResponse::text(503, std::string(reasonText(503)) + "\n"));
    }
}

// Turns anything a handler throws into a 500, with the details in the log only. An exception that
// got past this point would skip resume() and leave the connection suspended.
HttpResponse HttpServer::Impl::call(const Handler& handler, const HttpRequest& request) {
    try {
        return handler(request);
    } catch (const std::exception& error) {
        engine::logError("kestro-server", "%s: internal error answering %s: %s", name.c_str(),
                         forLog(request.path).c_str(), error.what());
    } catch (...) {
        engine::logError("kestro-server", "%s: internal error answering %s", name.c_str(),
                         forLog(request.path).c_str());
    }
    return HttpResponse::text(500, std::string(reasonText(500)) + "\n");
}

// Hands the finished response to the library's thread. The order matters: the response first, then
// the phase, then the wake-up, since answer() may run and the exchange be freed before this
// function returns.
void HttpServer::Impl::resume(Exchange& exchange, HttpResponse response) {
    exchange.response = std::move(response);
    exchange.phase = Phase::Answering;
    MHD_resume_connection(exchange.connection);
}

// Takes over a socket from the gate. If getsockname() fails, the connection goes on with an empty
// local address and port 0.
void HttpServer::Impl::admit(int socket, const sockaddr_storage& peer, socklen_t peerLength,
                             Clock::time_point accepted) {
    ConnectionInfo info;
    info.accepted = accepted;
    sockaddr_storage local{};
    socklen_t localLength = sizeof(local);
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localLength) == 0) {
        info.localAddress = addressText(reinterpret_cast<const sockaddr*>(&local));
        info.localPort = portOf(reinterpret_cast<const sockaddr*>(&local));
    }
    {
        std::lock_guard<std::mutex> lock(admittingMutex);
        // Stored before the library gets the socket, because onConnection() looks it up. The lock
        // is released before MHD_add_connection(), so that callback can take it on whichever
        // thread it runs.
        admitting[socket] = std::move(info);
    }
    if (MHD_add_connection(daemon, socket, reinterpret_cast<const sockaddr*>(&peer), peerLength) != MHD_YES) {
        // The library has closed the socket.
        std::lock_guard<std::mutex> lock(admittingMutex);
        // Does nothing if onConnection() has already taken the record.
        admitting.erase(socket);
        refusalLog().refused("%s: the HTTP library did not take a connection", name.c_str());
    }
}

size_t HttpRequest::headerCount(std::string_view name) const {
    size_t count = 0;
    for (const auto& header : headers) {
        count += sameName(header.first, name) ? 1 : 0;
    }
    return count;
}

// The first header of that name, in any case. An absent header and an empty one both give "";
// headerCount() tells them apart.
std::string HttpRequest::header(std::string_view name) const {
    for (const auto& header : headers) {
        if (sameName(header.first, name)) {
            return header.second;
        }
    }
    return "";
}

// The first decoded parameter of that name, or "" when there is none. Unlike header names,
// parameter names are compared with case.
std::string HttpRequest::param(std::string_view name) const {
    for (const auto& parameter : query) {
        if (parameter.first == name) {
            return parameter.second;
        }
    }
    return "";
}

// Reads the fields from the body, not from the query.
bool HttpRequest::formFields(std::map<std::string, std::string>& fields) const {
    return parseFormBody(body, fields);
}

HttpResponse HttpResponse::text(int status, std::string text) {
    HttpResponse response;
    response.status = status;
    response.body = std::move(text);
    return response;
}

// Takes text that is already JSON; nothing is checked or escaped here.
HttpResponse HttpResponse::json(std::string json) {
    HttpResponse response;
    response.contentType = "application/json; charset=utf-8";
    response.body = std::move(json);
    return response;
}

HttpResponse HttpResponse::bytes(std::string contentType, std::string bytes) {
    HttpResponse response;
    response.contentType = std::move(contentType);
    response.body = std::move(bytes);
    return response;
}

HttpServer::HttpServer(std::string name) : HttpServer(std::move(name), Limits()) {}

// Opens no socket and starts no thread; that is left to start().
HttpServer::HttpServer(std::string name, Limits limits)
    : m_impl(std::make_unique<Impl>(std::move(name), limits)) {}

// The gate, the workers and the library all hold pointers into Impl, so they have to end before it
// is destroyed.
HttpServer::~HttpServer() {
    stop();
}

void HttpServer::get(const std::string& path, Handler handler) {
    bool prefix = path.size() >= 2 && path.compare(path.size() - 2, 2, "/*") == 0;
    m_impl->routes.push_back(
        Route{"GET", prefix ? path.substr(0, path.size() - 1) : path, prefix, std::move(handler)});
}

// Treats the path just as get() does.
void HttpServer::post(const std::string& path, Handler handler) {
    bool prefix = path.size() >= 2 && path.compare(path.size() - 2, 2, "/*") == 0;
    m_impl->routes.push_back(
        Route{"POST", prefix ? path.substr(0, path.size() - 1) : path, prefix, std::move(handler)});
}

// Brings the parts up in the order they need each other: the gate listens first, so that a port
// that cannot be bound ends the start early, then come the library, the workers and last the
// gate's thread. After a failure the gate is gone and port() gives 0.
bool HttpServer::start(const std::string& host, int port) {
    Impl& impl = *m_impl;
    std::lock_guard<std::mutex> lock(impl.stopMutex);
    HttpGate::Settings settings;
    settings.name = impl.name;
    settings.maxHead = impl.limits.maxHead;
    settings.maxHeaderLines = impl.limits.maxHeaderLines;
    settings.maxConnections = impl.limits.maxConnections;
    // The same limit is used again in receive(), counted from the same moment, so head and body
    // share one deadline.
    settings.headDeadline = std::chrono::seconds(impl.limits.requestDeadlineSeconds);
    impl.gate = std::make_unique<HttpGate>(
        settings,
        [&impl](int socket, const sockaddr_storage& peer, socklen_t peerLength, Clock::time_point accepted) {
            impl.admit(socket, peer, peerLength, accepted);
        },
        [&impl] { return impl.admitted.load(); });
    if (!impl.gate->listen(host, port)) {
        impl.gate.reset();
        return false;
    }
    // The library's pool per connection holds the head and the read buffer; the gate has bounded
    // the head already.
    size_t connectionMemory = std::max<size_t>(64 * 1024, 4 * impl.limits.maxHead);
    // The library opens no listening socket, as the gate supplies the connections, and dispatch()
    // needs the suspend flag. The options are variadic: each must be followed by arguments of
    // exactly the type it expects, hence the cast to unsigned.
    impl.daemon = MHD_start_daemon(
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_NO_LISTEN_SOCKET | MHD_ALLOW_SUSPEND_RESUME |
            MHD_USE_ERROR_LOG,
        0, nullptr, nullptr, Impl::onRequest, &impl, MHD_OPTION_EXTERNAL_LOGGER, Impl::onLibraryMessage,
        &impl, MHD_OPTION_CONNECTION_MEMORY_LIMIT, connectionMemory, MHD_OPTION_CONNECTION_LIMIT,
        static_cast<unsigned>(impl.limits.maxConnections), MHD_OPTION_CONNECTION_TIMEOUT,
        impl.limits.idleTimeoutSeconds, MHD_OPTION_NOTIFY_COMPLETED, Impl::onCompleted, &impl,
        MHD_OPTION_NOTIFY_CONNECTION, Impl::onConnection, &impl, MHD_OPTION_UNESCAPE_CALLBACK, keepEscapes,
        nullptr, MHD_OPTION_END);
    if (!impl.daemon) {
        engine::logError("kestro-server", "%s: the HTTP library did not start", impl.name.c_str());
        impl.gate.reset();
        return false;
    }
    // With no worker at all, posted requests would never be answered.
    impl.workers.start(std::max(1u, impl.limits.workers));
    // Last, because admit() uses the daemon as soon as the first head has passed.
    impl.gate->start();
    return true;
}

// The port actually bound, which matters when start() was given 0; 0 before the first successful
// start.
int HttpServer::port() const {
    return m_impl->gate ? m_impl->gate->port() : 0;
}

// Does nothing when the server is not running, so it can be called twice, and the destructor may
// call it after an explicit stop.
void HttpServer::stop() {
    Impl& impl = *m_impl;
    std::lock_guard<std::mutex> lock(impl.stopMutex);
    if (!impl.daemon) {
        return;
    }
    // No new connection; answers being worked on (and those held back) go out; then every
    // connection is closed.
    impl.gate->stop();
    // Has to come before MHD_stop_daemon(), which must not find suspended connections. A request
    // whose body completes after this gets the 503 from dispatch().
    impl.workers.stop();
    MHD_stop_daemon(impl.daemon);
    impl.daemon = nullptr;
}

const HttpServer::Limits& HttpServer::limits() const {
    return m_impl->limits;
}

}  // namespace server
