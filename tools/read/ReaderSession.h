// tools/read: the scripted reader kestro-read. It runs the game headless over the shipped content
// (the databases the content compiler made, the compiled layouts, pictures and sounds of a
// resource folder), opens a chapter, reads it with taps through the touch dispatcher (answering
// questions by number) and writes a picture of every page. Tests use the same classes. Builds on
// the whole game (src/) and the engine's headless shell; the reference server answers it.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {
class HeadlessShell;
}

namespace storyread {

// The game as the desktop edition starts it, without a window: the headless GL context, the
// manager singletons in start-up order, the shipped databases copied into the writable folder
// and opened, the master data loaded, the null audio output, the embedded JVM of the platform
// plug-ins, and the story scene registered with GameManager. One session per process at a time;
// main thread only.
class ReaderSession {
public:
    struct Settings {
        // The package's resource folder ("" keeps the engine's default, the build's).
        std::string resources;
        // The device's writable folder (ends with "/").
        std::string writable;
        // The game server's base address ("http://127.0.0.1:PORT").
        std::string server;
    };

    ReaderSession();
    ~ReaderSession();
    ReaderSession(const ReaderSession&) = delete;
    ReaderSession& operator=(const ReaderSession&) = delete;

    // Starts everything; false, with the reason in `error`, when a piece cannot start (no GL
    // context, no shipped main.db, no JVM). Call once.
    bool start(const Settings& settings, std::string* error);

    // Authenticates with the server and logs in (the status, episodes, read pages, products and
    // bought answers come back), then gives the player the names `lastName` and `firstName`
    // (empty: the names the name setting suggests). False, with the reason, when the server
    // does not answer within `seconds` of wall time.
    bool logIn(const std::string& lastName, const std::string& firstName, std::string* error,
               int seconds = 20);

    // Frames of 1/60 s: the game's updates, the server's answers, the platform's queue and the
    // drawing.
    void step(int frames = 1);
    // Steps until `done` holds or `seconds` of wall time passed; true when it held. Each frame
    // sleeps a millisecond, leaving the CPU to the server and the transfers' worker.
    bool stepUntil(const std::function<bool()>& done, int seconds = 10);
    // Writes the last frame drawn as a PNG file.
    bool saveScreenshot(const std::string& path);
    engine::HeadlessShell& shell() { return *m_shell; }

private:
    void _stop();

    std::unique_ptr<engine::HeadlessShell> m_shell;
    bool m_started = false;
};

}  // namespace storyread
