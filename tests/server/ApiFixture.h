// Test support: the reference server on loopback with the content fixture, the rules' settings
// fixed for the tests (UTC days, known bonuses and caps), and helpers to read a device's status.
#pragma once

#include "ContentFixture.h"
#include "GameClient.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kestro_test {

// Each field starts at -1, a value the helpers below also use for "not in the answer", so a test
// can tell a missing number from a true balance of 0. Two Balances that were never filled compare
// equal.
struct Balances {
    int rubies = -1;
    int points = -1;
    int tickets = -1;
    int endingTickets = -1;
    int timestamp = -1;

    bool operator==(const Balances& other) const {
        return rubies == other.rubies && points == other.points && tickets == other.tickets &&
               endingTickets == other.endingTickets && timestamp == other.timestamp;
    }
};

// GoogleTest finds this operator through the argument's namespace and prints the five numbers when
// a comparison of Balances fails, instead of the raw bytes of the struct.
inline std::ostream& operator<<(std::ostream& out, const Balances& b) {
    return out << "{rubies " << b.rubies << ", points " << b.points << ", tickets " << b.tickets
               << ", ending " << b.endingTickets << ", timestamp " << b.timestamp << "}";
}

// Settings every server test starts from; a test adds its own after them (later ones win).
inline std::vector<std::string> testSettings(const std::string& contentPath) {
    // Each setting takes two arguments, the flag and then NAME=value, so entries must be added or
    // removed in pairs. Tests compare against these numbers directly, for example the login bonus
    // of 5, so changing one here means changing the expectations too.
    return {"--set", "KESTRO_SERVER_CONTENT_DB=" + contentPath,
            "--set", "KESTRO_SERVER_TIME_ZONE=UTC",
            "--set", "KESTRO_SERVER_WELCOME_TICKETS=1",
            "--set", "KESTRO_SERVER_WELCOME_RUBIES=10",
            "--set", "KESTRO_SERVER_WELCOME_ENDING_TICKETS=0",
            "--set", "KESTRO_SERVER_WELCOME_POINTS=0",
            "--set", "KESTRO_SERVER_LOGIN_BONUS=5",
            "--set", "KESTRO_SERVER_COMPLETION_RUBIES=3",
            "--set", "KESTRO_SERVER_VIDEO_POINTS=10",
            "--set", "KESTRO_SERVER_VIDEO_DAILY_LIMIT=3",
            "--set", "KESTRO_SERVER_OFFERWALL_REQUEST_LIMIT=1000",
            "--set", "KESTRO_SERVER_OFFERWALL_DAILY_LIMIT=1500",
            "--set", "KESTRO_SERVER_TICKET_EXCHANGE_POINT=100",
            "--set", "KESTRO_SERVER_ENDING_TICKET_EXCHANGE_POINT=300",
            "--set", "KESTRO_SERVER_LAST_EPISODE_RUBY_NUM=30",
            "--set", "KESTRO_SERVER_MIN_APP_VERSION=",
            "--set", "KESTRO_SERVER_MAINTENANCE=0"};
}

class ApiTest : public ::testing::Test {
protected:
    void SetUp() override { startServer({}); }

    // (Re)starts the server with the test settings and `extra` arguments after them.
    void startServer(const std::vector<std::string>& extra) {
        // The old server object goes before its successor is built, so the two never exist
        // together. The client is replaced further down, because it is built from one particular
        // server and must authenticate again with the new one.
        m_server.reset();
        std::string content = m_dir.path() + "main.db";
        // The content database is written once per test; a restart within the test reuses the same
        // file in m_dir.
        if (!m_contentWritten) {
            ASSERT_TRUE(writeContentFixture(content));
            m_contentWritten = true;
        }
        std::vector<std::string> arguments = testSettings(content);
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        m_server = std::make_unique<ServerProcess>(true, arguments);
        ASSERT_TRUE(m_server->running());
        m_client = std::make_unique<GameClient>(*m_server);
        ASSERT_TRUE(m_client->authenticate());
    }

    ServerProcess& server() { return *m_server; }
    GameClient& client() { return *m_client; }

    // Shifts the server's clock and signs with it.
    void shiftClock(long seconds) {
        // Both clocks must move together, since a request signed with a time more than ten minutes
        // from the server's is refused. If the server does not take the offset, the assertion
        // returns here and the client keeps its old clock.
        ASSERT_TRUE(m_server->setClockOffset(seconds));
        m_client->setClockOffset(seconds);
    }

    static Balances balancesOf(const ApiAnswer& answer) {
        Balances b;
        // An answer without a "030001" item, such as a refusal, leaves every field at -1.
        const engine::Json* status = answer.item("030001");
        if (status) {
            b.rubies = status->getInt("ruby_num", -1);
            b.points = status->getInt("tapjoy_point", -1);
            b.tickets = status->getInt("ticket_num", -1);
            b.endingTickets = status->getInt("ending_ticket_num", -1);
            b.timestamp = status->getInt("timestamp", -1);
        }
        return b;
    }

    Balances balances(GameClient& who) { return balancesOf(who.send(R"({"030001":1})")); }
    Balances balances() { return balances(client()); }

    // Sends a list that must succeed; its answer.
    ApiAnswer ok(const std::string& list) {
        // A failed expectation is only recorded and the answer still returned: the ASSERT macros
        // work by a plain return, which a function with a result cannot use.
        ApiAnswer answer = client().send(list);
        EXPECT_EQ(answer.status(), 0) << list << " -> " << answer.body;
        return answer;
    }

    int stateCount(const char* name) {
        // Gives -1 both when the state text does not parse and when it has no such number, so an
        // expected count of 0 cannot be met by a missing one.
        engine::JsonPtr root(engine::Json::parse(m_server->state()));
        return root ? root->getInt(name, -1) : -1;
    }

    // Members are destroyed in reverse order: the client first, then the server it was built from,
    // and last the folder that holds the server's content database. Keep this order when adding
    // members.
    TempDirectory m_dir;
    bool m_contentWritten = false;
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<GameClient> m_client;
};

}  // namespace kestro_test
