/*
 * Keeps each account as one row of encoded text and each receipt as a row of its own in a single
 * SQLite database. An update locks the mutex, opens a write transaction, decodes the account, lets
 * the caller's function change that copy, then writes the account and the new receipts before one
 * commit; each failure after the transaction has begun rolls it back. The mutex guards the one
 * connection, so updates of different accounts also wait for each other. It is not recursive and
 * is held while the function runs, so that function must not call the store again or it would
 * deadlock.
 */
#include "server/storage/SqliteGameStore.h"

#include "engine/base/Log.h"
#include "server/storage/AccountCodec.h"
#include "server/storage/SqliteStatement.h"

#include <sqlite3.h>

#include <ctime>
#include <vector>

namespace server {

// Lives only inside one update. It refers to that update's local account copy and gathers new
// receipts in memory, so nothing the rules do reaches the database before their function has
// returned true.
class SqliteGameStore::SqliteTransaction : public GameStore::Transaction {
public:
    SqliteTransaction(sqlite3* db, Account& account, bool isNew)
        : m_db(db), m_account(account), m_isNew(isNew) {}

    Account& account() override { return m_account; }
    bool isNewAccount() const override { return m_isNew; }

    bool findReceipt(const std::string& key, Receipt& receipt) override {
        // Receipts added earlier in this update are not in the table yet; without this pass a
        // second lookup of the same key would call the purchase new.
        for (const Receipt& added : m_added) {
            if (added.key == key) {
                receipt = added;
                return true;
            }
        }
        SqliteStatement query(m_db, "SELECT account, product, granted_at FROM receipts WHERE key = ?");
        if (!query.valid()) {
            // The caller sees false both for "no such receipt" and for a failed query. The flag
            // lets update() tell them apart, so a grant made on a failed lookup is not kept.
            m_failed = true;
            return false;
        }
        query.bind(1, key);
        int result = query.step();
        if (result == SQLITE_ROW) {
            receipt.key = key;
            receipt.accountId = query.text(0);
            receipt.productId = query.text(1);
            receipt.grantedAt = query.integer(2);
            return true;
        }
        if (result != SQLITE_DONE) {
            m_failed = true;
        }
        return false;
    }

    void addReceipt(const Receipt& receipt) override { m_added.push_back(receipt); }

    // Writes the added receipts; false when the storage refused one.
    bool writeReceipts() {
        for (const Receipt& receipt : m_added) {
            SqliteStatement insert(
                m_db, "INSERT INTO receipts(key, account, product, granted_at) VALUES(?, ?, ?, ?)");
            if (!insert.valid()) {
                return false;
            }
            insert.bind(1, receipt.key);
            insert.bind(2, receipt.accountId);
            insert.bind(3, receipt.productId);
            insert.bind(4, receipt.grantedAt);
            // The key is the table's primary key, so an already recorded one is refused here and
            // update() rolls back the account's changes with it.
            if (insert.step() != SQLITE_DONE) {
                engine::logError("kestro-server", "storage: %s", sqlite3_errmsg(m_db));
                return false;
            }
        }
        return true;
    }

    bool failed() const { return m_failed; }

private:
    sqlite3* m_db;
    Account& m_account;
    bool m_isNew;
    bool m_failed = false;
    std::vector<Receipt> m_added;
};

SqliteGameStore::~SqliteGameStore() {
    close();
}

bool SqliteGameStore::open(const std::string& path, const std::string& passphrase) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // When opening fails, m_db stays null and the store still answers: update() with Failed,
    // read() with false, the counts with 0.
    m_db = openServerDatabase(path, passphrase,
                              "CREATE TABLE IF NOT EXISTS accounts ("
                              " id TEXT PRIMARY KEY, state TEXT NOT NULL, updated INTEGER NOT NULL);"
                              "CREATE TABLE IF NOT EXISTS receipts ("
                              " key TEXT PRIMARY KEY, account TEXT NOT NULL, product TEXT NOT NULL,"
                              " granted_at INTEGER NOT NULL)");
    return m_db != nullptr;
}

void SqliteGameStore::close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

bool SqliteGameStore::execute(const char* sql) {
    return executeSql(m_db, sql);
}

// The caller must hold m_mutex. The return value says whether the storage worked and `found`
// whether the account exists, so a missing account gives true with found false.
bool SqliteGameStore::readLocked(const std::string& accountId, Account& account, bool& found) {
    found = false;
    SqliteStatement query(m_db, "SELECT state FROM accounts WHERE id = ?");
    if (!query.valid()) {
        return false;
    }
    query.bind(1, accountId);
    int result = query.step();
    if (result == SQLITE_DONE) {
        return true;
    }
    if (result != SQLITE_ROW) {
        engine::logError("kestro-server", "storage: %s", sqlite3_errmsg(m_db));
        return false;
    }
    // decodeAccount adds to the maps and sets it is given, so it has to start from an empty
    // account.
    account = Account();
    if (!decodeAccount(query.text(0), account)) {
        // Never replaced by a fresh account: the player's state stays as it is on disk.
        engine::logError("kestro-server", "storage: the stored state of an account is damaged");
        return false;
    }
    account.id = accountId;
    found = true;
    return true;
}

GameStore::Outcome SqliteGameStore::update(const std::string& accountId, const Account& welcome,
                                           const std::function<bool(Transaction&)>& change) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db) {
        return Outcome::Failed;
    }
    // IMMEDIATE takes the write lock at once, so the read below cannot go stale.
    if (!execute("BEGIN IMMEDIATE")) {
        return Outcome::Failed;
    }
    Account account;
    bool found = false;
    if (!readLocked(accountId, account, found)) {
        execute("ROLLBACK");
        return Outcome::Failed;
    }
    if (!found) {
        // The new account exists only in memory so far; if the function returns false, no row is
        // made for it.
        account = welcome;
        account.id = accountId;
    }
    SqliteTransaction transaction(m_db, account, !found);
    bool keep = change(transaction);
    // Checked before `keep`, because a result based on a failed lookup means nothing, whether it
    // was true or false.
    if (transaction.failed()) {
        execute("ROLLBACK");
        return Outcome::Failed;
    }
    if (!keep) {
        execute("ROLLBACK");
        return Outcome::Discarded;
    }
    SqliteStatement write(m_db,
                          "INSERT INTO accounts(id, state, updated) VALUES(?1, ?2, ?3)"
                          " ON CONFLICT(id) DO UPDATE SET state = ?2, updated = ?3");
    bool written = write.valid();
    if (written) {
        write.bind(1, accountId);
        write.bind(2, encodeAccount(account));
        write.bind(3, static_cast<int64_t>(std::time(nullptr)));
        written = write.step() == SQLITE_DONE;
        if (!written) {
            engine::logError("kestro-server", "storage: %s", sqlite3_errmsg(m_db));
        }
    }
    // The order matters: receipts are tried only after the account row is written, and the commit
    // only after both. A failed COMMIT can leave the transaction open, and without the rollback
    // the next BEGIN would be refused.
    if (!written || !transaction.writeReceipts() || !execute("COMMIT")) {
        execute("ROLLBACK");
        return Outcome::Failed;
    }
    return Outcome::Committed;
}

bool SqliteGameStore::read(const std::string& accountId, Account& account) {
    std::lock_guard<std::mutex> lock(m_mutex);
    bool found = false;
    return m_db && readLocked(accountId, account, found) && found;
}

int64_t SqliteGameStore::count(const char* sql) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db) {
        return 0;
    }
    SqliteStatement query(m_db, sql);
    // A failed query also gives 0, so a zero does not prove that the table is empty.
    return query.valid() && query.step() == SQLITE_ROW ? query.integer(0) : 0;
}

int64_t SqliteGameStore::accountCount() {
    return count("SELECT COUNT(*) FROM accounts");
}

int64_t SqliteGameStore::receiptCount() {
    return count("SELECT COUNT(*) FROM receipts");
}

}  // namespace server
