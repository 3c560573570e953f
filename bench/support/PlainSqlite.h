// The benchmarks' baseline: SQLite used directly, on a connection opened like KRSQLiteUtil's
// (read-only here, no connection mutex, the configured key), every column read as text.
#pragma once

#include "data/KRSQLiteUtil.h"
#include "engine/base/Config.h"

#include <sqlite3.h>

#include <string>

namespace bench {

// Opens `name` of the writable directory, with the key when `useKey`.
inline sqlite3* openPlain(const std::string& name, bool useKey) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(staticGetPath(name).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (useKey) {
        const std::string key = engine::Config::getInstance().get("KESTRO_DB_PASSPHRASE");
        sqlite3_key(db, key.data(), static_cast<int>(key.size()));
    }
    return db;
}

// Steps `sql` reading every column of every row as text; adds the bytes read to `bytes` and
// returns the number of rows.
inline size_t readAllAsText(sqlite3* db, const std::string& sql, size_t& bytes) {
    sqlite3_stmt* statement = nullptr;
    size_t rows = 0;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        const int columns = sqlite3_column_count(statement);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int i = 0; i < columns; ++i) {
                const unsigned char* text = sqlite3_column_text(statement, i);
                bytes += static_cast<size_t>(sqlite3_column_bytes(statement, i)) + (text ? 1 : 0);
            }
            ++rows;
        }
    }
    sqlite3_finalize(statement);
    return rows;
}

}  // namespace bench
