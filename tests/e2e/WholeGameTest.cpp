// The whole game as a player meets it, in runs of the desktop edition's headless script mode
// against the reference server the edition starts itself: the first launch with its logo and
// title, a name given, the prologue read to its end, the first hero chosen, chapter 1 read with its question
// answered, the next chapter opened at the story's end (one ticket spent, as the server's own
// database shows), back to the main menu, rubies bought in the shop from the sandbox store, a
// premium answer bought, and a second start that lands where the reader left off. Each step's
// screen is compared with its reference image.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Config.h"
#include "engine/render/Image.h"
#include "server/storage/Account.h"
#include "server/storage/AccountCodec.h"
#include "tests/engine/RenderTestSupport.h"
#include "tests/support/EditionRun.h"
#include "tests/support/TempDirectory.h"

namespace {

using Outcome = kestro_test::EditionOutcome;

// Runs build/bin/kestro headless with `script` and the data folder under `home`.
Outcome play(const std::string& home, const std::string& script, const std::string& shots) {
    const std::string path = home + "script.txt";
    std::ofstream(path) << script;
    return kestro_test::runEdition("--headless --script '" + path + "' --shots '" + shots + "'", home);
}

// The one account of the edition's server, read from its database once the server has stopped.
class ServerAccounts {
public:
    explicit ServerAccounts(const std::string& path) {
        const std::string key = engine::Config::getInstance().get("KESTRO_SERVER_DB_PASSPHRASE");
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
            sqlite3_key(m_db, key.data(), static_cast<int>(key.size())) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    ~ServerAccounts() { sqlite3_close(m_db); }
    ServerAccounts(const ServerAccounts&) = delete;
    ServerAccounts& operator=(const ServerAccounts&) = delete;

    // False when there is not exactly one account.
    bool read(server::Account& account) {
        sqlite3_stmt* rows = nullptr;
        int found = 0;
        if (m_db != nullptr &&
            sqlite3_prepare_v2(m_db, "SELECT id, state FROM accounts", -1, &rows, nullptr) == SQLITE_OK) {
            while (sqlite3_step(rows) == SQLITE_ROW) {
                ++found;
                server::decodeAccount(reinterpret_cast<const char*>(sqlite3_column_text(rows, 1)), account);
                account.id = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
            }
        }
        sqlite3_finalize(rows);
        return found == 1;
    }
    int64_t receiptCount() {
        sqlite3_stmt* rows = nullptr;
        int64_t count = -1;
        if (m_db != nullptr &&
            sqlite3_prepare_v2(m_db, "SELECT COUNT(*) FROM receipts", -1, &rows, nullptr) == SQLITE_OK &&
            sqlite3_step(rows) == SQLITE_ROW) {
            count = sqlite3_column_int64(rows, 0);
        }
        sqlite3_finalize(rows);
        return count;
    }

private:
    sqlite3* m_db = nullptr;
};

void keepShots(const std::string& shots) {
    const char* keep = std::getenv("KESTRO_E2E_SHOTS");
    if (keep != nullptr && *keep != '\0') {
        std::filesystem::create_directories(keep);
        for (const auto& entry : std::filesystem::directory_iterator(shots)) {
            std::filesystem::copy_file(entry.path(),
                                       std::string(keep) + "/" + entry.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
}

// Compares each named screenshot with its reference image tests/fixtures/render/e2e_<name>.png.
void expectScreens(const std::string& shots, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        engine::Image shot;
        ASSERT_TRUE(rendertest::loadPng(shots + name + ".png", shot));
        // The main menu shows the countdown to the next free ticket, whose seconds move on.
        const double outliers = name == "08_main_menu" ? 0.004 : 0.002;
        EXPECT_TRUE(rendertest::matchesGolden(shot, "e2e_" + name, 12, outliers));
    }
}

TEST(WholeGame, FromTheFirstLaunchToTheSecondStart) {
    kestro_test::TempDirectory home;
    const std::string shots = home.path() + "shots/";
    const std::string data = home.path() + "kestro/";

    // The first launch: the logo, the title with the announcement and the first login's bonus,
    // the name entry (its proposed names replaced by the player's), then the prologue.
    Outcome run = play(home.path(),
                       "wait 3\n"
                       "shot 01_first_launch\n"
                       "tap 320 358   # the login bonus: Close\n"
                       "wait 1\n"
                       "tap 320 150   # beside the announcement: it closes\n"
                       "wait 1\n"
                       "tap 320 300   # the title\n"
                       "wait 2\n"
                       "tap 320 576   # the first name's field\n"
                       "key backspace\n"
                       "key backspace\n"
                       "key backspace\n"
                       "type Mio\n"
                       "tap 320 711   # the last name's field\n"
                       "key backspace\n"
                       "key backspace\n"
                       "type Aoki\n"
                       "wait 1\n"
                       "shot 02_name_entry\n"
                       "tap button=2  # start\n"

                       "read 1\n"
                       "wait 1\n"
                       "tap 320 428   # how questions work: OK\n"
                       "wait 1\n"
                       "read 1\n"
                       "wait 1\n"
                       "shot 03_prologue_end\n"
                       "tap button=1  # the rubies' notice: OK\n"
                       "wait 2\n"
                       "tap 450 428   # a review? Cancel\n"
                       "wait 1\n"
                       "tap 320 428   # the prologue ends here: OK\n"
                       "wait 2\n"
                       "shot 04_heroes\n"
                       "tap button=2  # the first hero\n"
                       "wait 1\n"
                       "tap button=4  # read his route\n"
                       "read 1\n"
                       "wait 1\n"
                       "tap button=1  # the rubies' notice: OK\n"
                       "wait 2\n"
                       "shot 05_chapter_end\n"
                       "tap button=3  # the next chapter: one ticket\n"
                       "read\n"
                       "wait 1\n"
                       "shot 06_next_chapter\n"
                       "key escape    # the settings\n"
                       "wait 1\n"
                       "tap button=6  # quit\n"
                       "wait 1\n"
                       "tap 190 428   # back to the menus? OK\n"
                       "wait 2\n"
                       "shot 07_quit\n"
                       "tap button=1  # from the hero's page back to the heroes\n"
                       "wait 1\n"
                       "tap button=1  # and back to the main menu\n"
                       "wait 2\n"
                       "shot 08_main_menu\n"
                       "tap button=12 # the shop\n"
                       "wait 2\n"
                       "tap 425 731   # three tickets\n"
                       "wait 2\n"
                       "tap 320 428   # thank you: OK\n"
                       "wait 1\n"
                       "tap 130 844   # the rubies' tab\n"
                       "wait 1\n"
                       "tap 425 731   # ten rubies\n"
                       "wait 2\n"
                       "shot 09_rubies_bought\n"
                       "tap 320 428   # thank you: OK\n"
                       "wait 1\n"
                       "tap 575 1058  # close the shop\n"
                       "wait 2\n"
                       "tap button=4  # the heroes\n"
                       "wait 1\n"
                       "tap button=2\n"
                       "wait 1\n"
                       "tap button=4  # read on from the save\n"
                       "read 1,1\n"
                       "wait 1\n"
                       "tap button=1  # the rubies' notice: OK\n"
                       "wait 2\n"
                       "tap button=3  # the next chapter\n"
                       "read 1\n"
                       "wait 1\n"
                       "tap button=1  # the rubies' notice: OK\n"
                       "wait 2\n"
                       "tap button=3  # the next chapter\n"
                       "read 1\n"
                       "wait 1\n"
                       "tap 320 428   # answers marked with a ruby: OK\n"
                       "wait 1\n"
                       "shot 10_premium_question\n"
                       "tap 320 640   # the answer bought with rubies\n"
                       "wait 2\n"
                       "shot 11_premium_answer\n"
                       "tap 320 700\n"
                       "wait 1\n"
                       "tap 320 700\n"
                       "wait 2\n"
                       "shot 12_left_off\n",
                       shots);
    keepShots(shots);
    ASSERT_EQ(run.status, 0) << run.output;

    // Started again: the route goes on at the page the reader left.
    run = play(home.path(),
               "wait 3\n"
               "tap 320 150   # beside the announcement: it closes\n"
               "wait 1\n"
               "tap 320 300   # the title\n"
               "wait 2\n"
               "tap button=4  # the heroes\n"
               "wait 1\n"
               "tap button=2\n"
               "wait 1\n"
               "tap button=4  # read on\n"
               "wait 6\n"
               "shot 13_resumed\n",
               shots);
    keepShots(shots);
    ASSERT_EQ(run.status, 0) << run.output;
    expectScreens(shots, {"01_first_launch", "02_name_entry", "03_prologue_end", "04_heroes",
                          "05_chapter_end", "06_next_chapter", "07_quit", "08_main_menu", "09_rubies_bought",
                          "10_premium_question", "11_premium_answer", "12_left_off"});
    engine::Image resumed;
    ASSERT_TRUE(rendertest::loadPng(shots + "13_resumed.png", resumed));
    EXPECT_TRUE(rendertest::matchesGolden(resumed, "e2e_12_left_off"));

    // What the server keeps: the welcome ticket and the three bought, one spent on each of
    // chapters 2, 3 and 4; both purchases granted once; the premium answer bought once; the
    // route's save at chapter 4 with the points of the answers before it.
    ServerAccounts accounts(data + "server-game.db");
    server::Account account;
    ASSERT_TRUE(accounts.read(account));
    EXPECT_EQ(account.tickets, 1 + 3 - 3);
    EXPECT_EQ(account.choices.size(), 1u);
    EXPECT_EQ(accounts.receiptCount(), 2);
    ASSERT_EQ(account.saves.count(2), 1u);
    // The points the chapter opened with: chapter 1's answer (3), chapter 2's (2 and 3) and
    // chapter 3's (3).
    EXPECT_EQ(account.saves.at(2).point, 3 + 2 + 3 + 3);
    EXPECT_EQ(account.saves.at(2).chapterId, 4);
}

}  // namespace
