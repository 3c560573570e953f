// The reference server's own storage: one SQLite file, page-encrypted with the server's pass
// phrase because it holds the token secrets that sign every API request. It keeps the devices
// with their current token pair and the nonces seen within the timestamp window.
//
// Thread-safe: the HTTP server answers on several threads; one connection is shared behind a
// mutex, which also makes "check the nonce, then remember it" atomic.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

struct sqlite3;

namespace server {

class ServerStore {
public:
    // What the authentication request tells about the device.
    struct Device {
        std::string uuid;
        std::string guid;
        std::string countryCode;
        std::string appVersion;
        std::string packageName;
        std::string deviceName;
        std::string osVersion;
        std::string osType;
    };

    ServerStore() = default;
    ~ServerStore();
    ServerStore(const ServerStore&) = delete;
    ServerStore& operator=(const ServerStore&) = delete;

    // Opens (creating when missing) the database at `path` with `passphrase` and creates the
    // tables. Returns false, with one line in the log, when the pass phrase is empty, or the file
    // cannot be opened, is not a database or was written with another pass phrase.
    bool open(const std::string& path, const std::string& passphrase);
    void close();

    // Remembers `nonce` (with the request's timestamp) unless it was seen already; returns
    // false for a replay. Forgets nonces whose timestamp is older than now - windowSeconds:
    // such a request is refused for its timestamp anyway.
    bool rememberNonce(const std::string& nonce, int64_t timestamp, int64_t now, int64_t windowSeconds);

    // Records the device and gives it a new token pair, replacing the previous one. Returns
    // false (nothing stored) when the database refuses the write.
    bool issueToken(const Device& device, int64_t now, std::string& tokenKey, std::string& tokenSecret);

    // The device and token secret of a token issued by issueToken (only the latest pair of a
    // device is known). False for an unknown token.
    bool findToken(const std::string& tokenKey, std::string& uuid, std::string& tokenSecret);

    // Rows of each table, for the control endpoint's state answer (tests check that refused
    // requests store nothing).
    int64_t deviceCount();
    int64_t nonceCount();

private:
    int64_t count(const char* sql);

    sqlite3* m_db = nullptr;
    std::mutex m_mutex;
    int64_t m_lastPurge = 0;
};

}  // namespace server
