#include "server/storage/SqliteStatement.h"

namespace server {

namespace {

// How long a write waits for another connection to the file before it fails.
const int kBusyTimeoutMs = 5000;

}  // namespace

bool executeSql(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        engine::logError("kestro-server", "storage: %s", error ? error : "error");
        sqlite3_free(error);
        return false;
    }
    return true;
}

sqlite3* openServerDatabase(const std::string& path, const std::string& passphrase, const char* schema) {
    // Without a pass phrase SQLite3 Multiple Ciphers writes plain pages: token secrets and the
    // players' state would lie on disk in the clear.
    if (passphrase.empty()) {
        engine::logError("kestro-server", "cannot open database %s: the pass phrase is empty", path.c_str());
        return nullptr;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        engine::logError("kestro-server", "cannot open database %s: %s", path.c_str(),
                         db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    if (sqlite3_key(db, passphrase.data(), static_cast<int>(passphrase.size())) != SQLITE_OK) {
        engine::logError("kestro-server", "cannot key database %s", path.c_str());
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // The first statement that reads a page tells a wrong pass phrase or a foreign file.
    if (!executeSql(db, "PRAGMA journal_mode=WAL") || !executeSql(db, "PRAGMA synchronous=NORMAL") ||
        !executeSql(db, schema)) {
        engine::logError("kestro-server", "%s is not a server database for this pass phrase", path.c_str());
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

}  // namespace server
