#include "data/KRSQLiteUtil.h"

#include "engine/base/Config.h"
#include "engine/base/Log.h"
#include "engine/base/Strings.h"
#include "engine/storage/FileUtils.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <cstdio>

sqlite3* KRSQLiteUtil::database = nullptr;
sqlite3_stmt* KRSQLiteUtil::statement = nullptr;
std::string KRSQLiteUtil::currentName;
bool KRSQLiteUtil::currentKeyed = false;

namespace {

std::function<void(const std::string&)>& statementObserver() {
    static std::function<void(const std::string&)> observer;
    return observer;
}

void observe(const std::string& sql) {
    if (statementObserver()) {
        statementObserver()(sql);
    }
}

// A quoted SQL identifier: the name inside double quotes, an embedded quote doubled.
std::string quoteIdentifier(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

std::string textOfMember(const Json* member) {
    switch (member->getKind()) {
        case Json::Kind::False:
            return "0";
        case Json::Kind::True:
            return "1";
        case Json::Kind::Number:
            return std::to_string(member->getInt());
        case Json::Kind::String:
            return member->getString();
        default:
            return std::string();
    }
}

// The first column of the first row of a one-value statement, or -1 when it does not run.
long long queryNumber(sqlite3* database, const char* sql) {
    sqlite3_stmt* query = nullptr;
    long long value = -1;
    if (sqlite3_prepare_v2(database, sql, -1, &query, nullptr) == SQLITE_OK &&
        sqlite3_step(query) == SQLITE_ROW) {
        value = sqlite3_column_int64(query, 0);
    }
    sqlite3_finalize(query);
    return value;
}

// A file cut short (a whole number of pages missing or a page cut in two) still opens, and the
// engine would write new pages over what remains of it. Such a file is only read.
bool isCutShort(sqlite3* database, const std::string& path, long long& size, long long& expected) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || info.st_size == 0) {
        return false;
    }
    const long long pages = queryNumber(database, "PRAGMA page_count");
    const long long pageSize = queryNumber(database, "PRAGMA page_size");
    if (pages <= 0 || pageSize <= 0) {
        return false;  // not readable as a database at all: every statement fails, nothing is written
    }
    size = info.st_size;
    expected = pages * pageSize;
    return size % pageSize != 0 || size < expected;
}

}  // namespace

std::string staticGetPath(const std::string& name) {
    return engine::FileUtils::getInstance()->getWritablePath() + name;
}

std::string escapeJsonString(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
                out += "\\\"";
                break;
            case '/':
                out += "\\/";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}

namespace {

sqlite3* openConnection(const std::string& path, bool useKey, int flags) {
    sqlite3* opened = nullptr;
    if (sqlite3_open_v2(path.c_str(), &opened, flags, nullptr) != SQLITE_OK) {
        engine::logError("data", "cannot open database %s: %s", path.c_str(),
                         opened ? sqlite3_errmsg(opened) : "out of memory");
        sqlite3_close(opened);
        return nullptr;
    }
    if (useKey) {
        const std::string key = engine::Config::getInstance().get("KESTRO_DB_PASSPHRASE");
        // A wrong key or a file that is not a database shows only when a statement runs.
        sqlite3_key(opened, key.data(), static_cast<int>(key.size()));
    }
    return opened;
}

}  // namespace

bool KRSQLiteUtil::init(const std::string& name, bool useKey, OpenMode mode) {
    destroy();
    const std::string path = staticGetPath(name);
    // The layer is used from the main thread only, so the connection needs no mutex of its own.
    const int create = mode == OpenMode::CreateIfMissing ? SQLITE_OPEN_CREATE : 0;
    database = openConnection(path, useKey, SQLITE_OPEN_READWRITE | create | SQLITE_OPEN_NOMUTEX);
    long long size = 0;
    long long expected = 0;
    if (database && isCutShort(database, path, size, expected)) {
        engine::logWarning("data", "database %s is cut short (%lld bytes of %lld); opened read-only",
                           path.c_str(), size, expected);
        sqlite3_close_v2(database);
        database = openConnection(path, useKey, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    }
    if (database) {
        currentName = name;
        currentKeyed = useKey;
    }
    return database != nullptr;
}

bool KRSQLiteUtil::useMainDatabase() {
    if (database && currentName == "main.db" && currentKeyed) {
        return true;
    }
    return init("main.db", true, OpenMode::ExistingOnly);
}

void KRSQLiteUtil::destroy() {
    if (statement) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
    if (database) {
        sqlite3_close_v2(database);
        database = nullptr;
    }
    currentName.clear();
    currentKeyed = false;
}

void KRSQLiteUtil::useDatabase(const std::string& name, bool useKey, OpenMode mode,
                               const std::function<void()>& work) {
    init(name, useKey, mode);
    work();
    init("main.db", true, OpenMode::ExistingOnly);
}

void KRSQLiteUtil::setStatementObserver(std::function<void(const std::string&)> observer) {
    statementObserver() = std::move(observer);
}

void KRSQLiteUtil::execute(const std::string& sql) {
    if (database) {
        observe(sql);
        sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr);
    }
}

// Prepares `sql` as the current statement; false (and no statement) when it does not compile.
bool KRSQLiteUtil::prepare(const std::string& sql) {
    observe(sql);
    if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK && statement) {
        return true;
    }
    sqlite3_finalize(statement);
    statement = nullptr;
    return false;
}

void KRSQLiteUtil::beginTransaction() {
    execute("BEGIN TRANSACTION");
}

void KRSQLiteUtil::commitTransaction() {
    execute("COMMIT TRANSACTION");
}

void KRSQLiteUtil::dropTable(const std::string& table) {
    execute("DROP TABLE IF EXISTS " + table + ";");
}

void KRSQLiteUtil::createTable(const std::string& table, const std::vector<std::string>& columns) {
    std::string sql = "CREATE TABLE IF NOT EXISTS " + table + " ( ";
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            sql += ",";
        }
        sql += quoteIdentifier(columns[i]) + " text";
    }
    execute(sql + " );");
}

void KRSQLiteUtil::createTable(const std::string& table, const Json* list) {
    const Json* first = list ? list->getChild() : nullptr;
    if (!first) {
        return;
    }
    // SQL column names ignore case; a repeated member would make the whole statement fail.
    std::vector<std::string> columns;
    for (const Json* member = first->getChild(); member; member = member->getNext()) {
        bool seen = false;
        for (const std::string& column : columns) {
            seen = seen || engine::equalsIgnoringCase(column, member->getName());
        }
        if (!seen) {
            columns.push_back(member->getName());
        }
    }
    createTable(table, columns);
}

void KRSQLiteUtil::insert(const std::string& table, const std::vector<Row>& rows) {
    if (rows.empty() || !database) {
        return;
    }
    // Inside a transaction the caller began, the rows become part of it (SQLite does not nest).
    const bool ownTransaction = sqlite3_get_autocommit(database) != 0;
    if (ownTransaction) {
        beginTransaction();
    }
    std::vector<std::string> columns;
    std::string sql = "INSERT INTO " + table + " ( ";
    std::string values = "VALUES(";
    for ([[maybe_unused]] const auto& [column, value] : rows.front()) {
        if (!columns.empty()) {
            sql += ",";
            values += ",";
        }
        columns.push_back(column);
        sql += quoteIdentifier(column);
        values += "?";
    }
    sql += " ) " + values + ");";
    // Every row has the same statement text, so it is prepared once and reset between rows; a
    // statement that does not prepare skips every row.
    if (prepare(sql)) {
        for (const Row& row : rows) {
            for (size_t i = 0; i < columns.size(); ++i) {
                auto found = row.find(columns[i]);
                const std::string& text = found == row.end() ? std::string() : found->second;
                sqlite3_bind_text(statement, static_cast<int>(i + 1), text.data(),
                                  static_cast<int>(text.size()), SQLITE_TRANSIENT);
            }
            sqlite3_step(statement);
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    }
    sqlite3_finalize(statement);
    statement = nullptr;
    if (ownTransaction) {
        commitTransaction();
    }
}

void KRSQLiteUtil::insert(const std::string& table, const Json* list) {
    std::vector<Row> rows;
    for (const Json* child = list ? list->getChild() : nullptr; child; child = child->getNext()) {
        Row row;
        for (const Json* member = child->getChild(); member; member = member->getNext()) {
            row[member->getName()] = textOfMember(member);
        }
        rows.push_back(std::move(row));
    }
    insert(table, rows);
}

Json* KRSQLiteUtil::select(const std::string& table, const std::string& condition,
                           const std::string& columns) {
    if (!database) {
        return nullptr;
    }
    std::string sql = "SELECT  " + columns + "  FROM " + table + " " + condition + ";";
    if (!prepare(sql)) {
        return nullptr;
    }
    // The rows are built as items directly rather than through JSON text: the same tree, without
    // a second pass over every value, and column names need no escaping. A result can hold a
    // million values, so the tree keeps them in shared blocks and every row shares one copy of
    // each column name.
    Json* list = Json::createBulkArray();
    const int columnCount = sqlite3_column_count(statement);
    std::vector<const std::string*> names;
    for (int i = 0; i < columnCount; ++i) {
        const char* name = sqlite3_column_name(statement, i);
        names.push_back(list->internName(name ? name : ""));
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        Json* row = list->appendObject(nullptr);
        for (int i = 0; i < columnCount; ++i) {
            const std::string* name = names[static_cast<size_t>(i)];
            switch (sqlite3_column_type(statement, i)) {
                case SQLITE_INTEGER:
                    row->appendNumber(name, sqlite3_column_int(statement, i));
                    break;
                case SQLITE_FLOAT: {
                    char buffer[32];
                    std::snprintf(buffer, sizeof buffer, "%g", sqlite3_column_double(statement, i));
                    row->appendString(name, buffer);
                    break;
                }
                case SQLITE_TEXT: {
                    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                    const int size = sqlite3_column_bytes(statement, i);
                    row->appendString(
                        name, text ? std::string_view(text, static_cast<size_t>(size)) : std::string_view());
                    break;
                }
                default:
                    row->appendNull(name);
            }
        }
    }
    sqlite3_finalize(statement);
    statement = nullptr;
    return list;
}
