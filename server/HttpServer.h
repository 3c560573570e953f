// The server's HTTP layer: one listener on one port, answering the routes registered on it. The
// endpoints see only HttpRequest and HttpResponse; the HTTP library (libmicrohttpd, event-driven)
// stays inside HttpServer.cpp.
//
// How a connection is served, and what bounds it:
//  - An accepting thread holds each new connection until its request head (request line and
//    header lines) has arrived whole, reading it without taking it off the socket. Idle and slow
//    connections wait there at the cost of a socket; no thread waits on them. A head that does
//    not arrive whole within the request deadline is answered 408; one with a NUL (which the
//    library would keep as a shorter text), a lone CR or a folded header line is answered 400;
//    one longer than the head limit or with more header lines than allowed is answered 431.
//    Clean heads go to the HTTP library.
//  - The library reads the body as it arrives and the layer counts every byte, whatever the
//    transfer form (declared length or chunked). Bytes past the body limit are not kept: such a
//    request is answered 413 once its body has ended, or at once when it declares more than 16
//    times the limit; a body that runs past 16 times the limit has its connection closed, and
//    so has one that would take the bodies held at once past their shared budget. The whole
//    request must have arrived within the request deadline of its connection's start, and a
//    connection silent for the idle timeout is closed.
//  - Complete requests are answered by a small pool of workers; an answer held back on purpose
//    (HttpResponse::delayMs) waits on a timer, not on a worker.
//  - Every answer closes its connection, so that each request's head passes the checks above.
//  - Connections beyond the connection limit are closed as soon as they are accepted.
// Refusals are written to the log through refusalLog() (RefusalLog.h), so a flood of them cannot
// flood the log. Depends on libmicrohttpd and the engine's log.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

// One request as it arrived, complete.
struct HttpRequest {
    std::string method;  // "GET", "POST", ...
    // The path, percent-decoded, without the query. A request whose path or query holds a
    // malformed escape or an escaped NUL is refused (400) before any handler runs.
    std::string path;
    // For a route registered as "/prefix/*": the part of the path after "/prefix/".
    std::string tail;
    // Query parameters, percent-decoded ("+" as a blank), in the order sent.
    std::vector<std::pair<std::string, std::string>> query;
    // Header lines in the order sent, names as sent.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string remoteAddress;  // "127.0.0.1", "::1", ...
    std::string localAddress;   // the address the client connected to
    int localPort = 0;
    std::string host;  // the Host header, "" when absent

    // Header lookups ignore the case of the name.
    size_t headerCount(std::string_view name) const;
    bool hasHeader(std::string_view name) const { return headerCount(name) > 0; }
    // The first value of header `name`, "" when absent.
    std::string header(std::string_view name) const;
    // The first query parameter `name`, "" when absent.
    std::string param(std::string_view name) const;
    // The body read as an application/x-www-form-urlencoded form (parseFormBody's rules: false
    // for a malformed escape, a field without a name or a name given twice).
    bool formFields(std::map<std::string, std::string>& fields) const;
};

// What a handler answers.
struct HttpResponse {
    // Sentinel of cutAfter: the whole body is sent.
    static constexpr size_t kWholeBody = static_cast<size_t>(-1);

    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    // Further header lines (Content-Length, Date and Connection are the layer's).
    std::vector<std::pair<std::string, std::string>> headers;

    // Directives for the test control's failures:
    // Send the headers (promising the whole body) and only this many bytes of the body, then
    // close the connection.
    size_t cutAfter = kWholeBody;
    // Answer only after this many milliseconds; the connection waits on a timer meanwhile.
    int delayMs = 0;
    // When set together with delayMs: the answer is what this returns, called with the same
    // request once the delay is over (so the answer reflects the state of that moment).
    std::function<HttpResponse(const HttpRequest&)> afterDelay;

    static HttpResponse text(int status, std::string text);
    // HTTP 200 with a JSON text.
    static HttpResponse json(std::string json);
    // HTTP 200 with the bytes of a file or picture.
    static HttpResponse bytes(std::string contentType, std::string bytes);
};

class HttpServer {
public:
    struct Limits {
        // Longest request body, in bytes, whatever its transfer form.
        size_t maxBody = 1024 * 1024;
        // Bytes of all the bodies being received or waiting for their answer, together; a body
        // that would go past this has its connection closed.
        size_t maxBodiesInFlight = 256 * 1024 * 1024;
        // Longest request head (request line and header lines), in bytes, and most header lines.
        size_t maxHead = 16 * 1024;
        size_t maxHeaderLines = 64;
        // Open connections, waiting or being answered; more are closed on accept.
        size_t maxConnections = 2000;
        // A connection's request must have arrived whole within this many seconds of the
        // connection's start.
        unsigned requestDeadlineSeconds = 10;
        // A connection silent this long while its body is read or its answer sent is closed.
        unsigned idleTimeoutSeconds = 10;
        // Threads that run handlers.
        unsigned workers = 4;
    };

    // Handlers run on the worker threads, several at once: they must be thread-safe. An
    // exception thrown by a handler is answered 500 (and logged).
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    // `name` tells this listener's lines apart in the log ("game", "banner").
    explicit HttpServer(std::string name);
    HttpServer(std::string name, Limits limits);
    ~HttpServer();  // stops
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Routes, registered before start(). A path ending in "/*" matches every path below it
    // (HttpRequest::tail holds the rest); any other path matches itself only. A path that matches
    // no route is answered 404, a route asked with another method 405.
    void get(const std::string& path, Handler handler);
    void post(const std::string& path, Handler handler);

    // Binds `host`:`port` (0 picks a free port) and answers from then on, on threads of its own.
    // Returns false, with one line in the log, when it cannot listen.
    bool start(const std::string& host, int port);
    // The bound port, after a successful start.
    int port() const;
    // Stops accepting, answers what is already being answered, closes every connection. A held
    // back answer is sent at once. Thread-safe; safe to call twice and without start().
    void stop();

    const Limits& limits() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace server
