// The SQLite backend of the game store: an update keeps all of its changes or none, the file is
// encrypted, and a damaged account is never replaced by a fresh one.
#include "engine/base/Log.h"
#include "server/storage/SqliteGameStore.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>

using server::Account;
using server::GameStore;
using server::Receipt;
using server::SqliteGameStore;

namespace {

// Runs the SQLite store against a real file in a temporary directory. The first test sends updates
// whose callbacks return false, return true or reuse a receipt key, then searches the closed
// file's raw bytes and opens it again with a wrong and with the right pass phrase. The second
// overwrites a stored state through another SQLite connection and expects both update and read to
// fail. Each update is handed the account built here as the start for a player not stored yet, and
// its 10 rubies are the baseline for the last balance check.
Account welcome() {
    Account account;
    account.rubies = 10;
    account.tickets = 1;
    return account;
}

}  // namespace

TEST(SqliteGameStore, KeepsAllOfAnUpdateOrNothing) {
    kestro_test::TempDirectory dir;
    const std::string path = dir.path() + "server.db";
    {
        // The store lives only in this block, so the file is closed before its bytes are searched
        // and it is opened again.
        SqliteGameStore store;
        ASSERT_TRUE(store.open(path, "store-pass-phrase"));
        // A refused update keeps neither the account nor its receipt.
        EXPECT_EQ(store.update("player-secret-name", welcome(),
                               [](GameStore::Transaction& t) {
                                   t.account().rubies += 100;
                                   // The next update adds the same key, which can only commit if
                                   // this receipt was really dropped.
                                   t.addReceipt({"android:token-1", t.account().id, "ruby.100", 1});
                                   return false;
                               }),
                  GameStore::Outcome::Discarded);
        EXPECT_EQ(store.accountCount(), 0);
        EXPECT_EQ(store.receiptCount(), 0);

        EXPECT_EQ(store.update("player-secret-name", welcome(),
                               [](GameStore::Transaction& t) {
                                   EXPECT_TRUE(t.isNewAccount());
                                   t.account().firstName = "Clear-Text-Marker";
                                   t.account().saves[2] = {2, 3, 15, 40, {11, 12, 15}};
                                   t.account().choices.insert({2, 3, "e2c3.premium"});
                                   t.addReceipt({"android:token-1", t.account().id, "ruby.100", 1});
                                   Receipt found;
                                   // A receipt is visible to lookups inside its own transaction,
                                   // before anything is committed.
                                   EXPECT_TRUE(t.findReceipt("android:token-1", found));
                                   return true;
                               }),
                  GameStore::Outcome::Committed);
        // A receipt key is kept once, whoever records it again.
        engine::LogCapture log;
        EXPECT_EQ(store.update("other", welcome(),
                               [](GameStore::Transaction& t) {
                                   Receipt found;
                                   EXPECT_TRUE(t.findReceipt("android:token-1", found));
                                   EXPECT_EQ(found.accountId, "player-secret-name");
                                   // The key already belongs to the first player, so the update
                                   // fails although the callback returns true, and the new account
                                   // "other" is dropped with it.
                                   t.addReceipt({"android:token-1", t.account().id, "ruby.100", 2});
                                   return true;
                               }),
                  GameStore::Outcome::Failed);
        EXPECT_EQ(store.accountCount(), 1);
        EXPECT_TRUE(log.contains("storage"));
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str().find("Clear-Text-Marker"), std::string::npos);
    EXPECT_EQ(bytes.str().find("player-secret-name"), std::string::npos);

    SqliteGameStore wrong;
    // The failed attempt must also leave the file usable, since the right phrase opens it next.
    EXPECT_FALSE(wrong.open(path, "another-pass-phrase"));
    SqliteGameStore reopened;
    ASSERT_TRUE(reopened.open(path, "store-pass-phrase"));
    Account account;
    ASSERT_TRUE(reopened.read("player-secret-name", account));
    EXPECT_EQ(account.firstName, "Clear-Text-Marker");
    EXPECT_EQ(account.saves.at(2).pageList, (std::vector<int>{11, 12, 15}));
    EXPECT_EQ(account.saves.at(2).point, 40);
    EXPECT_EQ(account.choices.size(), 1u);
    // 10 and not 110: the 100 rubies were added only in the discarded update.
    EXPECT_EQ(account.rubies, 10);
}

TEST(SqliteGameStore, ADamagedAccountIsLeftAsItIs) {
    kestro_test::TempDirectory dir;
    const std::string path = dir.path() + "server.db";
    SqliteGameStore store;
    ASSERT_TRUE(store.open(path, "pass"));
    ASSERT_EQ(store.update("player", welcome(), [](GameStore::Transaction&) { return true; }),
              GameStore::Outcome::Committed);
    engine::LogCapture log;
    for (const char* damage : {"not json", R"({"created":1})", R"({"created":1.5,"balances":[1,2,3,4,5]})"}) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // The key has to be set before the first statement touches the file; 4 is the length of
        // "pass" in bytes.
        sqlite3_key(db, "pass", 4);
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE accounts SET state = ? WHERE id = 'player'", -1, &statement,
                                     nullptr),
                  SQLITE_OK);
        sqlite3_bind_text(statement, 1, damage, -1, SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_DONE);
        // sqlite3_close refuses to close a connection that still has an unfinalized statement, so
        // this comes first.
        sqlite3_finalize(statement);
        sqlite3_close(db);

        bool ran = false;
        EXPECT_EQ(store.update("player", welcome(),
                               [&ran](GameStore::Transaction& t) {
                                   ran = true;
                                   t.account().rubies = 99999;
                                   return true;
                               }),
                  GameStore::Outcome::Failed)
            << damage;
        // Failing after the callback ran would not be enough: it must never see a substitute for
        // the damaged account.
        EXPECT_FALSE(ran) << damage;
        Account account;
        EXPECT_FALSE(store.read("player", account)) << damage;
    }
    EXPECT_EQ(store.accountCount(), 1);
    EXPECT_TRUE(log.contains("damaged"));
}
