// The game's rules on the reference server, driven over loopback with signed request lists:
// the free-ticket clock, the daily bonus, spends that fall short, grants that are repeated, and
// the chapters a save can move to.
#include "ApiFixture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>

using kestro_test::ApiAnswer;
using kestro_test::ApiTest;
using kestro_test::Balances;
using kestro_test::GameClient;

namespace {

std::string story(const char* code, int storyId) {
    return std::string("{\"") + code + "\":{\"story_id\":" + std::to_string(storyId) + "}}";
}

std::string open(int episode, int chapter, int point) {
    return "{\"030011\":{\"episode_id\":" + std::to_string(episode) +
           ",\"chapter_id\":" + std::to_string(chapter) + ",\"point\":" + std::to_string(point) +
           "},\"030014\":1,\"030001\":1}";
}

struct Save {
    int chapter = -1;
    int page = -1;
    int point = -1;
    int pages = -1;  // length of the page list
};

Save saveOf(const ApiAnswer& answer, int episode) {
    Save save;
    const engine::Json* list = answer.item("030014");
    for (const engine::Json* entry = list ? list->getChild() : nullptr; entry; entry = entry->getNext()) {
        // The save record form: numbers written as text.
        if (entry->getMember("episode_id") && entry->getMember("episode_id")->isString() &&
            entry->getString("episode_id") == std::to_string(episode)) {
            save.chapter = std::stoi(entry->getString("chapter_id"));
            save.page = std::stoi(entry->getString("page_id"));
            save.point = std::stoi(entry->getString("point"));
            save.pages = entry->getMember("page_list")->getSize();
        }
    }
    return save;
}

class RulesTest : public ApiTest {
protected:
    // Completes the stories of episode 2 from chapter 1 up to `lastChapter`, in reading order
    // (the first variant of each chapter).
    void completeRoute(int lastChapter) {
        for (int chapter = 1; chapter <= lastChapter; ++chapter) {
            ok(story("030006", 200 + chapter));
        }
    }
    std::string stored() {
        return kestro_test::httpGet(server().url("/control/account?id=device-0001")).body;
    }
};

}  // namespace

// While the player holds one ticket or none, one falls due 9000 seconds after the status
// timestamp by the server's clock; the clock stops at two and starts again when a spend leaves
// one or none.
TEST_F(RulesTest, FreeTicketsFallDueByTheServerClock) {
    struct Case {
        const char* what;
        int spend;       // story tickets spent right away (by opening chapters)
        long shift;      // then the server clock is shifted by this
        int tickets;     // tickets the status then shows
        long timestamp;  // its timestamp, relative to the account's creation
    };
    const Case cases[] = {
        // "Just before" keeps a margin of ten seconds: the real clock runs on between the account's
        // creation and the check, and on a loaded machine that can be more than a second.
        {"one ticket, just before it is due", 0, 8990, 1, 0},
        {"one ticket, when it is due", 0, 9000, 2, 9000},
        {"one ticket, long after", 0, 100000, 2, 9000},
        {"no ticket, the first due", 1, 9000, 1, 9000},
        {"no ticket, the second not yet", 1, 17990, 1, 9000},
        {"no ticket, both due", 1, 18000, 2, 18000},
    };
    int device = 0;
    for (const Case& c : cases) {
        shiftClock(0);
        GameClient player(server(), "clock-device-" + std::to_string(++device));
        ASSERT_TRUE(player.authenticate());
        Balances start = balances(player);
        ASSERT_EQ(start.tickets, 1);
        if (c.spend) {
            player.send(open(2, 1, 0));
            player.send(story("030006", 201));
            ASSERT_EQ(player.send(open(2, 2, 0)).status(), 0) << c.what;
        }
        ASSERT_TRUE(server().setClockOffset(c.shift));
        player.setClockOffset(c.shift);
        Balances now = balances(player);
        EXPECT_EQ(now.tickets, c.tickets) << c.what;
        EXPECT_NEAR(now.timestamp, start.timestamp + c.timestamp, 2) << c.what;
    }

    // Two tickets: a spend that leaves one starts the clock at the spend.
    GameClient player(server(), "clock-device-two");
    shiftClock(0);
    ASSERT_TRUE(player.authenticate());
    Balances start = balances(player);
    player.setClockOffset(9000);
    ASSERT_TRUE(server().setClockOffset(9000));
    ASSERT_EQ(balances(player).tickets, 2);
    player.send(open(2, 1, 0));
    player.send(story("030006", 201));
    ASSERT_EQ(player.send(open(2, 2, 0)).status(), 0);
    Balances spent = balances(player);
    EXPECT_EQ(spent.tickets, 1);
    EXPECT_NEAR(spent.timestamp, start.timestamp + 9000, 2);
    player.setClockOffset(9000 + 8990);
    ASSERT_TRUE(server().setClockOffset(9000 + 8990));
    EXPECT_EQ(balances(player).tickets, 1);
}

// Once per calendar day of the configured time zone, doubled once by the login-bonus video.
TEST_F(RulesTest, DailyBonusOncePerDayOfTheTimeZone) {
    struct Zone {
        const char* setting;
        long offset;  // seconds east of UTC
    };
    for (const Zone& zone : {Zone{"UTC", 0}, Zone{"+09:00", 9 * 3600}}) {
        startServer({"--set", std::string("KESTRO_SERVER_TIME_ZONE=") + zone.setting});
        const long now = static_cast<long>(std::time(nullptr));
        const long local = now + zone.offset;
        // Ten seconds before the next local midnight.
        const long beforeMidnight = (local / 86400 + 1) * 86400 - zone.offset - 10 - now;
        shiftClock(beforeMidnight);
        const char* login = R"({"010001":1,"030001":1})";
        ApiAnswer first = ok(login);
        EXPECT_EQ(first.number("010001", "loginBonus"), 5) << zone.setting;
        EXPECT_EQ(first.item("030001")->getInt("video_available_flg"), 1);
        for (int repeat = 0; repeat < 2; ++repeat) {
            EXPECT_EQ(ok(login).number("010001", "loginBonus"), 0) << zone.setting;
            EXPECT_EQ(ok(R"({"010002":1})").number("010002", "loginBonus"), 0) << zone.setting;
        }
        // The video doubles it once, whatever the game repeats.
        EXPECT_EQ(ok(R"({"060003":1})").number("060003", "bonus"), 5);
        for (int repeat = 0; repeat < 2; ++repeat) {
            EXPECT_EQ(ok(R"({"060003":1})").number("060003", "bonus"), 0);
        }
        ApiAnswer doubled = ok(R"({"030001":1})");
        EXPECT_EQ(balancesOf(doubled).rubies, 10 + 5 + 5) << zone.setting;
        EXPECT_EQ(doubled.item("030001")->getInt("video_available_flg"), 0);

        shiftClock(beforeMidnight + 20);  // the next day
        EXPECT_EQ(ok(R"({"060003":1})").number("060003", "bonus"), 0) << "no bonus of the new day yet";
        EXPECT_EQ(ok(R"({"010002":1})").number("010002", "loginBonus"), 5) << zone.setting;
        EXPECT_EQ(ok(login).number("010001", "loginBonus"), 0) << zone.setting;
        EXPECT_EQ(balances().rubies, 25) << zone.setting;
    }
}

// Every spend that falls short is refused with status 2 and a message, and changes nothing,
// also the items of the list before it.
TEST_F(RulesTest, ShortSpendsAreRefusedAndChangeNothing) {
    // A player on chapter 1 of episode 2, chapter 1 read, no ticket left (spent on a page), and
    // fewer rubies than a paid ending costs.
    startServer({"--set", "KESTRO_SERVER_COMPLETION_RUBIES=0"});
    ok(open(2, 1, 0));
    completeRoute(1);
    ok(R"({"030003":{"story_id":201,"page_id":2}})");
    ASSERT_EQ(balances().tickets, 0);
    struct Case {
        const char* what;
        std::string list;
    };
    const Case cases[] = {
        {"next chapter without a ticket", open(2, 2, 0)},
        {"same chapter again without a ticket", R"({"030012":{"episode_id":2,"chapter_id":1},"030014":1})"},
        {"a page without a ticket", R"({"030003":{"story_id":201,"page_id":3}})"},
        {"an ending without an ending ticket", R"({"030010":{"episode_id":2},"030004":{"story_id":212}})"},
        {"a paid ending without the rubies",
         R"({"070001":{"episode_id":2,"chapter_id":12,"billing_id":"org.kestro.novel_EPISODE2_happy","ruby":30}})"},
        {"an exchange without the points", R"({"030009":{"asset_id":"1","asset_num":"1"}})"},
        {"an ending-ticket exchange without the points", R"({"030009":{"asset_id":"2","asset_num":"1"}})"},
        {"a login bonus in a list whose spend fails",
         R"({"010001":1,"030003":{"story_id":201,"page_id":3}})"},
    };
    completeRoute(11);  // the ending is reached: only the ending ticket is missing
    const std::string before = stored();
    for (const Case& c : cases) {
        ApiAnswer answer = client().send(c.list);
        EXPECT_EQ(answer.status(), 2) << c.what << ": " << answer.body;
        EXPECT_FALSE(answer.text("message").empty()) << c.what;
        EXPECT_EQ(answer.item("030001"), nullptr) << c.what;
        EXPECT_EQ(stored(), before) << c.what;
    }
    // The day's bonus was not used up by the refused list.
    EXPECT_EQ(ok(R"({"010001":1})").number("010001", "loginBonus"), 5);
}

// Each grant is made once, whatever the game repeats: three sends, one grant.
TEST_F(RulesTest, GrantsRepeatedThreeTimesAreMadeOnce) {
    ok(open(2, 1, 0));
    completeRoute(11);
    Balances base = balances();
    ASSERT_EQ(base.rubies, 10 + 11 * 3);
    struct Case {
        const char* what;
        std::string list;
        std::function<void(Balances&)> once;  // the change of one grant or spend
    };
    const Case cases[] = {
        {"first completion of a story", story("030006", 211), [](Balances&) {}},  // already completed
        {"first completion of an ending", story("030006", 222), [](Balances& b) { b.rubies += 3; }},
        {"the day's login bonus", R"({"010001":1})", [](Balances& b) { b.rubies += 5; }},
        {"the login-bonus video", R"({"060003":1})", [](Balances& b) { b.rubies += 5; }},
        {"a premium answer",
         R"({"070001":{"episode_id":2,"chapter_id":3,"billing_id":"e2c3.premium","ruby":5}})",
         [](Balances& b) { b.rubies -= 5; }},
        {"a paid ending",
         R"({"070001":{"episode_id":2,"chapter_id":12,"billing_id":"org.kestro.novel_EPISODE2_twins","ruby":30}})",
         [](Balances& b) { b.rubies -= 30; }},
        {"a ticket on a page", R"({"030003":{"story_id":203,"page_id":1}})",
         [](Balances& b) { b.tickets -= 1; }},
        {"offer-wall points under a claim id", R"({"060002":{"point":"40","claim_id":"c0ffee-01_a"}})",
         [](Balances& b) { b.points += 40; }},
    };
    Balances expected = base;
    for (const Case& c : cases) {
        c.once(expected);
        for (int repeat = 0; repeat < 3; ++repeat) {
            ApiAnswer answer = client().send(c.list);
            EXPECT_EQ(answer.status(), 0) << c.what << " #" << repeat << ": " << answer.body;
        }
        EXPECT_EQ(balances(), expected) << c.what;
    }
    // The bought choices are listed once each, in the record form.
    ApiAnswer bought = ok(R"({"070002":1})");
    ASSERT_EQ(bought.item("070002")->getSize(), 2);
    const engine::Json* choice = bought.item("070002")->getItem(0);
    EXPECT_EQ(choice->getString("billing_id"), "e2c3.premium");
    EXPECT_TRUE(choice->getMember("chapter_id")->isString());
    EXPECT_TRUE(choice->getMember("episode_id")->isNumber());
}

// The route start of the character screen (chapter 9, point 0) and the other ways a save moves.
TEST_F(RulesTest, ChaptersOpenRestartAndResetKeepTheSave) {
    struct Step {
        const char* what;
        std::string list;
        int status;
        int episode;
        Save save;    // the save answered for the episode (chapter, page, point, page-list length)
        int tickets;  // story tickets afterwards
    };
    const Step steps[] = {
        {"a route without a save starts at chapter 1, page 1", open(2, 9, 0), 0, 2, {1, 1, 0, 0}, 1},
        {"the current chapter answers the save", open(2, 1, 0), 0, 2, {1, 1, 0, 0}, 1},
        {"the next chapter waits for the current one", open(2, 2, 0), 2, 2, {-1, -1, -1, -1}, 1},
        {"a chapter further on is refused", open(2, 5, 0), 2, 2, {-1, -1, -1, -1}, 1},
        {"an episode that does not exist", open(7, 1, 0), 2, 7, {-1, -1, -1, -1}, 1},
        {"story 201 completed", story("030006", 201), 0, 2, {-1, -1, -1, -1}, 1},
        {"then the next chapter costs a ticket and keeps the point", open(2, 2, 40), 0, 2, {2, 1, 40, 0}, 0},
        {"the route start again answers the save as it is", open(2, 9, 0), 0, 2, {2, 1, 40, 0}, 0},
        {"reading the chapter again needs a ticket",
         R"({"030012":{"episode_id":2,"chapter_id":2},"030014":1,"030001":1})",
         2,
         2,
         {-1, -1, -1, -1},
         0},
        {"the prologue starts on its own", open(1, 1, 0), 0, 1, {1, 1, 0, 0}, 0},
        {"a reset naming chapter 9 starts the route over",
         R"({"030016":{"episode_id":2,"chapter_id":9},"030014":1,"030001":1})",
         0,
         2,
         {1, 1, 0, 0},
         0},
        {"a reset of a chapter not reached",
         R"({"030016":{"episode_id":2,"chapter_id":4},"030014":1})",
         2,
         2,
         {-1, -1, -1, -1},
         0},
        {"an episode reset", R"({"030013":{"episode_id":1},"030014":1,"030001":1})", 0, 1, {1, 1, 0, 0}, 0},
    };
    for (const Step& step : steps) {
        ApiAnswer answer = client().send(step.list);
        EXPECT_EQ(answer.status(), step.status) << step.what << ": " << answer.body;
        if (step.save.chapter >= 0) {
            Save save = saveOf(answer, step.episode);
            EXPECT_EQ(save.chapter, step.save.chapter) << step.what;
            EXPECT_EQ(save.page, step.save.page) << step.what;
            EXPECT_EQ(save.point, step.save.point) << step.what;
            EXPECT_EQ(save.pages, step.save.pages) << step.what;
            // Only the saves the list moved are answered, so that the game does not move others.
            EXPECT_EQ(answer.item("030014")->getSize(), 1) << step.what;
        }
        EXPECT_EQ(balances().tickets, step.tickets) << step.what;
    }
    // Alone, 030014 answers every save.
    EXPECT_EQ(ok(R"({"030014":1})").item("030014")->getSize(), 2);
}

TEST_F(RulesTest, NextChapterNamingNineIsAnOrdinaryOpenAfterEight) {
    startServer({"--set", "KESTRO_SERVER_WELCOME_TICKETS=20"});
    ok(open(2, 1, 0));
    for (int chapter = 1; chapter <= 8; ++chapter) {
        ok(story("030006", 200 + chapter));
        if (chapter < 8) {
            ok(open(2, chapter + 1, 0));
        }
    }
    ApiAnswer ninth = ok(open(2, 9, 0));
    EXPECT_EQ(saveOf(ninth, 2).chapter, 9);
    EXPECT_EQ(balancesOf(ninth).tickets, 20 - 8);
}

// Completed stories are what the episode status and the page records are made of.
TEST_F(RulesTest, CompletionsShowInPageRecordsAndOwnedEpisodes) {
    ok(open(1, 1, 0));
    EXPECT_EQ(client().send(story("030006", 102)).status(), 2) << "chapter 2 before chapter 1";
    ApiAnswer first = ok(story("030006", 101));
    EXPECT_EQ(first.number("030006", "ruby"), 3);
    ok(story("030006", 102));
    ok(R"({"030008":{"story_id":101,"page_id":1,"choiced_page_id":3}})");
    ApiAnswer status = ok(R"({"030005":1,"030007":1})");
    const engine::Json* owned = status.item("030005")->getMember("episode_list");
    ASSERT_EQ(owned->getSize(), 1);
    EXPECT_EQ(owned->getItem(0)->getInt("episode_id"), 1);
    std::map<std::pair<int, int>, std::pair<int, int>> records;  // (story, page) -> (chosen, clear)
    for (const engine::Json* entry = status.item("030007")->getChild(); entry; entry = entry->getNext()) {
        records[{entry->getInt("story_id"), entry->getInt("page_id")}] = {entry->getInt("choiced_page_id"),
                                                                          entry->getInt("clear_flg")};
    }
    EXPECT_EQ(records, (std::map<std::pair<int, int>, std::pair<int, int>>{
                           {{101, 1}, {3, 0}}, {{101, 3}, {0, 1}}, {{102, 3}, {0, 1}}}));
}

TEST_F(RulesTest, PremiumAnswersAreTakenOnlyOnceBought) {
    const char* answer = R"({"030008":{"story_id":203,"page_id":1,"choiced_page_id":2}})";
    EXPECT_EQ(client().send(answer).status(), 2);
    ok(R"({"070001":{"episode_id":2,"chapter_id":3,"billing_id":"e2c3.premium","ruby":5},"070002":1,"030001":1})");
    EXPECT_EQ(ok(answer).status(), 0);
    // A price other than the chapter's, or a choice that is not for sale, is refused.
    for (
        const char* list :
        {R"({"070001":{"episode_id":2,"chapter_id":4,"billing_id":"e2c3.premium","ruby":5}})",
         R"({"070001":{"episode_id":2,"chapter_id":12,"billing_id":"org.kestro.novel_EPISODE2_happy","ruby":1}})",
         R"({"070001":{"episode_id":2,"chapter_id":12,"billing_id":"org.kestro.novel_EPISODE2_other","ruby":30}})",
         R"({"070001":{"episode_id":2,"chapter_id":11,"billing_id":"org.kestro.novel_EPISODE2_happy","ruby":30}})"}) {
        EXPECT_EQ(client().send(list).status(), 2) << list;
    }
    EXPECT_EQ(balances().rubies, 5);
}

// Rewards the game only claims: video points and offer-wall points are capped per request and
// per day. A video over the limit is accepted with nothing credited (the game repeats it until
// accepted); offer-wall points over a cap are refused, so that they stay on the offer wall.
TEST_F(RulesTest, RewardClaimsAreCappedPerRequestAndPerDay) {
    shiftClock(0);
    for (int video : {10, 10, 10, 0, 0}) {
        EXPECT_EQ(ok(R"({"060001":1})").number("060001", "point"), video);
    }
    struct Claim {
        int points;
        int status;
    };
    for (Claim claim : {Claim{1001, 2}, Claim{800, 0}, Claim{800, 2}, Claim{700, 0}, Claim{1, 2}}) {
        ApiAnswer answer = client().send("{\"060002\":{\"point\":\"" + std::to_string(claim.points) + "\"}}");
        EXPECT_EQ(answer.status(), claim.status) << claim.points << ": " << answer.body;
    }
    EXPECT_EQ(balances().points, 30 + 1500);
    shiftClock(86400);
    EXPECT_EQ(ok(R"({"060001":1,"060002":{"point":"800"}})").number("060001", "point"), 10);
    EXPECT_EQ(balances().points, 30 + 1500 + 10 + 800);

    // Points buy tickets at the constants' prices.
    Balances before = balances();
    ok(R"({"030009":{"asset_id":"1","asset_num":"1"}})");
    ok(R"({"030009":{"asset_id":2,"asset_num":1}})");
    Balances after = balances();
    EXPECT_EQ(after.points, before.points - 100 - 300);
    EXPECT_EQ(after.tickets, before.tickets + 1);
    EXPECT_EQ(after.endingTickets, before.endingTickets + 1);
    EXPECT_EQ(client().send(R"({"030009":{"asset_id":"1","asset_num":"7"}})").status(), 2) << "not offered";
}

// A claim id answers as its first answer did, whatever the repeat carries; a refused claim keeps
// nothing, so its id is free to be credited later; an account remembers its last 32 ids.
TEST_F(RulesTest, OfferWallClaimIdsAreCreditedOnce) {
    auto claim = [this](int points, const std::string& id) {
        return client().send("{\"060002\":{\"point\":\"" + std::to_string(points) + "\",\"claim_id\":\"" +
                             id + "\"}}");
    };
    const int64_t base = balances().points;
    EXPECT_EQ(claim(300, "first").number("060002", "point"), 300);
    ApiAnswer repeat = claim(900, "first");
    EXPECT_EQ(repeat.status(), 0) << repeat.body;
    EXPECT_EQ(repeat.number("060002", "point"), 300);
    EXPECT_EQ(balances().points, base + 300);

    EXPECT_EQ(claim(1001, "too-big").status(), 2);
    EXPECT_EQ(claim(500, "too-big").number("060002", "point"), 500);
    EXPECT_EQ(balances().points, base + 800);

    for (int i = 0; i < 32; ++i) {
        ASSERT_EQ(claim(1, "later-" + std::to_string(i)).status(), 0);
    }
    // "first" is forgotten by now: sent again, it is a new claim (the game never waits this long).
    EXPECT_EQ(claim(2, "first").number("060002", "point"), 2);
    EXPECT_EQ(claim(2, "later-31").number("060002", "point"), 1);
    EXPECT_EQ(balances().points, base + 800 + 32 + 2);
    EXPECT_NE(stored().find("offerwall_claims"), std::string::npos);
}
