/*
 * Runs SQL statements on one SQLite connection that open() sets and close() clears. The methods
 * lock m_mutex, directly or through count() or close(), and check m_db under that lock, so a query
 * on a closed store answers false or zero instead of reaching SQLite. issueToken writes the pair
 * that findToken later looks up by its key. rememberNonce works on a table of its own and also
 * trims it.
 */
#include "server/ServerStore.h"

#include "engine/base/Log.h"
#include "server/ServerCrypto_internal.h"
#include "server/storage/SqliteStatement.h"

#include <sqlite3.h>

namespace server {

namespace {

// Token texts: long enough that guessing one is hopeless, letters and digits only so that
// they survive every header and JSON text unchanged.
const size_t kTokenLength = 40;

}  // namespace

ServerStore::~ServerStore() {
    close();
}

bool ServerStore::open(const std::string& path, const std::string& passphrase) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // IF NOT EXISTS lets the same script run on a new file and on one that already has its tables.
    m_db = openServerDatabase(
        path, passphrase,
        "CREATE TABLE IF NOT EXISTS devices ("
        " uuid TEXT PRIMARY KEY, guid TEXT NOT NULL, country_code TEXT NOT NULL,"
        " app_version TEXT NOT NULL, package_name TEXT NOT NULL, device_name TEXT NOT NULL,"
        " os_version TEXT NOT NULL, os_type TEXT NOT NULL,"
        " token_key TEXT NOT NULL UNIQUE, token_secret TEXT NOT NULL,"
        " first_auth INTEGER NOT NULL, last_auth INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS nonces ("
        " nonce TEXT PRIMARY KEY, timestamp INTEGER NOT NULL);"
        "CREATE INDEX IF NOT EXISTS nonces_by_time ON nonces(timestamp)");
    return m_db != nullptr;
}

void ServerStore::close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

bool ServerStore::rememberNonce(const std::string& nonce, int64_t timestamp, int64_t now,
                                int64_t windowSeconds) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db) {
        return false;
    }
    // Purging once a second keeps the table at one window's worth of requests.
    if (now != m_lastPurge) {
        // A nonce exactly windowSeconds old stays: with now at 1000 and a window of 300, rows
        // below 700 go and 700 is kept.
        SqliteStatement purge(m_db, "DELETE FROM nonces WHERE timestamp < ?");
        if (purge.valid()) {
            purge.bind(1, now - windowSeconds);
            purge.step();
        }
        m_lastPurge = now;
    }
    SqliteStatement insert(m_db, "INSERT OR IGNORE INTO nonces(nonce, timestamp) VALUES(?, ?)");
    if (!insert.valid()) {
        return false;
    }
    insert.bind(1, nonce);
    insert.bind(2, timestamp);
    if (insert.step() != SQLITE_DONE) {
        return false;
    }
    // INSERT OR IGNORE also ends with SQLITE_DONE when the nonce is already there, so only the
    // change count tells: 1 for a new row, 0 for a repeat. The count belongs to the shared
    // connection and must be read before the lock is released.
    return sqlite3_changes(m_db) == 1;
}

bool ServerStore::issueToken(const Device& device, int64_t now, std::string& tokenKey,
                             std::string& tokenSecret) {
    // Drawing the texts before taking the lock keeps other threads from waiting on the random
    // generator. The caller's strings are overwritten even when the call then returns false.
    tokenKey = randomAlphanumeric(kTokenLength);
    tokenSecret = randomAlphanumeric(kTokenLength);
    if (tokenKey.empty() || tokenSecret.empty()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db) {
        return false;
    }
    // ?11 fills both times for a new device; for a known uuid the update leaves first_auth alone
    // and moves last_auth. Overwriting token_key is what makes the former pair unknown to
    // findToken.
    SqliteStatement upsert(
        m_db,
        "INSERT INTO devices(uuid, guid, country_code, app_version, package_name, device_name,"
        " os_version, os_type, token_key, token_secret, first_auth, last_auth)"
        " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?11)"
        " ON CONFLICT(uuid) DO UPDATE SET guid = ?2, country_code = ?3, app_version = ?4,"
        " package_name = ?5, device_name = ?6, os_version = ?7, os_type = ?8,"
        " token_key = ?9, token_secret = ?10, last_auth = ?11");
    if (!upsert.valid()) {
        return false;
    }
    upsert.bind(1, device.uuid);
    upsert.bind(2, device.guid);
    upsert.bind(3, device.countryCode);
    upsert.bind(4, device.appVersion);
    upsert.bind(5, device.packageName);
    upsert.bind(6, device.deviceName);
    upsert.bind(7, device.osVersion);
    upsert.bind(8, device.osType);
    upsert.bind(9, tokenKey);
    upsert.bind(10, tokenSecret);
    upsert.bind(11, now);
    if (upsert.step() != SQLITE_DONE) {
        engine::logError("kestro-server", "storage: %s", sqlite3_errmsg(m_db));
        return false;
    }
    return true;
}

bool ServerStore::findToken(const std::string& tokenKey, std::string& uuid, std::string& tokenSecret) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db || tokenKey.empty()) {
        return false;
    }
    SqliteStatement query(m_db, "SELECT uuid, token_secret FROM devices WHERE token_key = ?");
    if (!query.valid()) {
        return false;
    }
    query.bind(1, tokenKey);
    if (query.step() != SQLITE_ROW) {
        return false;
    }
    uuid = query.text(0);
    tokenSecret = query.text(1);
    return true;
}

int64_t ServerStore::count(const char* sql) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db) {
        return 0;
    }
    SqliteStatement query(m_db, sql);
    return query.valid() && query.step() == SQLITE_ROW ? query.integer(0) : 0;
}

// count() takes the mutex, which a thread cannot lock twice, so this method must not hold it
// already.
int64_t ServerStore::deviceCount() {
    return count("SELECT COUNT(*) FROM devices");
}

int64_t ServerStore::nonceCount() {
    return count("SELECT COUNT(*) FROM nonces");
}

}  // namespace server
