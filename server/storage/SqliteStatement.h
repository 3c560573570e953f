// SQLite helpers of the server's stores: opening the server's database file, and a prepared
// statement that is finalized on every path, with the few binders and readers the stores use.
// Outside text only ever reaches SQL through bind().
#pragma once

#include "engine/base/Log.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

// Opens (creating when missing) a database of the server at `path`, keyed with `passphrase`, in
// WAL mode with a busy timeout (another process or tool may hold the file for a moment), and
// runs `schema`. Returns nullptr, with one line in the log, when the file cannot be opened, is
// not a database, or was written with another pass phrase, and when `passphrase` is empty (the
// file would not be encrypted).
sqlite3* openServerDatabase(const std::string& path, const std::string& passphrase, const char* schema);

// Runs statements without results; false, with one line in the log, when SQLite refuses one.
bool executeSql(sqlite3* db, const char* sql);

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
            engine::logError("kestro-server", "storage: %s", sqlite3_errmsg(db));
            m_statement = nullptr;
        }
    }
    ~SqliteStatement() { sqlite3_finalize(m_statement); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool valid() const { return m_statement != nullptr; }
    void bind(int index, std::string_view text) {
        sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, int64_t value) { sqlite3_bind_int64(m_statement, index, value); }
    int step() { return sqlite3_step(m_statement); }
    int64_t integer(int column) { return sqlite3_column_int64(m_statement, column); }
    std::string text(int column) {
        const unsigned char* bytes = sqlite3_column_text(m_statement, column);
        return bytes ? std::string(reinterpret_cast<const char*>(bytes),
                                   static_cast<size_t>(sqlite3_column_bytes(m_statement, column)))
                     : std::string();
    }

private:
    sqlite3_stmt* m_statement = nullptr;
};

}  // namespace server
