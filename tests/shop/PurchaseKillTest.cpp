// Money survives the death of the game process. The game (tests/shop/purchase_child.cpp) buys
// rubies without end through the sandbox store and the reference server, and is killed with
// SIGKILL at a random moment of a chosen step: anywhere; after the store charged and before the
// store's answer reached the game; while the server holds the confirmation; after the server
// granted and before the store finished; after the purchase completed. It is started again
// each time on the same device and store. Every launch re-delivers what is pending, so in the
// end every purchase the store charged is granted exactly once and finished, on the ordinary
// and the Amazon build; the server's ledger is the judge.
//
// KESTRO_PURCHASE_KILLS sets the number of kills (default 200, 100 in the sanitizer build where
// every launch takes several times longer; a quarter of them on the Amazon build).
#include "engine/base/Config.h"
#include "engine/base/Log.h"
#include "engine/storage/Json.h"
#include "tests/support/BlockingHttp.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TempDirectory.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using kestro_test::ServerProcess;
using kestro_test::TempDirectory;

namespace {

using Clock = std::chrono::steady_clock;

// The game process, its output read line by line.
class GameProcess {
public:
    GameProcess(const std::vector<std::string>& arguments, const std::string& logFile) {
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        std::vector<std::string> words = arguments;
        words.insert(words.begin(), std::string(KESTRO_BINARY_DIR) + "/tests/purchase-child");
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], STDOUT_FILENO);
            int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (log >= 0) {
                dup2(log, STDERR_FILENO);
                close(log);
            }
            close(out[0]);
            close(out[1]);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        m_out = out[0];
    }
    ~GameProcess() {
        kill();
        if (m_out >= 0) {
            close(m_out);
        }
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Reads what the process wrote within `milliseconds`.
    void read(int milliseconds) {
        pollfd entry{m_out, POLLIN, 0};
        if (m_out < 0 || poll(&entry, 1, milliseconds) <= 0) {
            return;
        }
        char buffer[4096];
        ssize_t got = ::read(m_out, buffer, sizeof(buffer));
        if (got <= 0) {
            close(m_out);
            m_out = -1;
            return;
        }
        m_pending.append(buffer, static_cast<size_t>(got));
        for (size_t end = m_pending.find('\n'); end != std::string::npos; end = m_pending.find('\n')) {
            m_lines.push_back(m_pending.substr(0, end));
            m_pending.erase(0, end + 1);
        }
    }
    // The first line starting with `prefix`, read until `deadline`; "" when none came.
    std::string waitFor(const std::string& prefix, Clock::time_point deadline) {
        for (;;) {
            for (const std::string& line : m_lines) {
                if (line.rfind(prefix, 0) == 0) {
                    return line;
                }
            }
            if (Clock::now() > deadline || m_out < 0) {
                return "";
            }
            read(5);
        }
    }
    int count(const std::string& prefix) const {
        int found = 0;
        for (const std::string& line : m_lines) {
            found += line.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return found;
    }

    void kill() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    // Waits for a normal end; the exit status, or -1 after a timeout (then it is killed).
    int wait(int seconds) {
        auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            read(10);
        }
        kill();
        return -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_pending;
    std::vector<std::string> m_lines;
};

// One device with its sandbox store: a writable folder the game keeps across its launches.
struct Device {
    const char* platform;
    TempDirectory dir;
    std::string uuid;

    struct Records {
        int charged = 0;
        int finished = 0;
        long rubies = 0;  // of every purchase charged
    };
    Records records() const {
        Records records;
        std::ifstream in(dir.path() + "sandbox_store.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> fields;
            std::stringstream split(line);
            for (std::string field; std::getline(split, field, '\t');) {
                fields.push_back(field);
            }
            if (fields.size() == 5) {
                ++records.charged;
                records.finished += fields[4] == "1" ? 1 : 0;
                records.rubies += fields[1] == "ruby.60" ? 60 : 10;
            }
        }
        return records;
    }
    std::string log() const { return dir.path() + "game.log"; }
};

int receipts(const ServerProcess& server) {
    engine::JsonPtr state(engine::Json::parse(server.state()));
    return state ? state->getInt("receipts", -1) : -1;
}

long rubiesOf(const ServerProcess& server, const std::string& uuid) {
    kestro_test::HttpResult answer = kestro_test::httpGet(server.url("/control/account?id=" + uuid));
    engine::JsonPtr account(engine::Json::parse(answer.body));
    const engine::Json* balances = account ? account->getMember("balances") : nullptr;
    return balances && balances->getItem(0) ? static_cast<long>(balances->getItem(0)->getDouble()) : -1;
}

int killCount() {
    const char* text = std::getenv("KESTRO_PURCHASE_KILLS");
    const int count = text ? std::atoi(text) : KESTRO_PURCHASE_KILLS_DEFAULT;
    return count > 0 ? count : KESTRO_PURCHASE_KILLS_DEFAULT;
}

enum class Step { AnyMoment, StoreCharged, ServerHolding, ServerGranted, Completed, Count };

const char* stepName(Step step) {
    switch (step) {
        case Step::AnyMoment:
            return "any moment";
        case Step::StoreCharged:
            return "charged, the store's answer on its way";
        case Step::ServerHolding:
            return "charged, the server holding the confirmation";
        case Step::ServerGranted:
            return "granted, not finished";
        case Step::Completed:
            return "completed";
        case Step::Count:
            break;
    }
    return "";
}

}  // namespace

TEST(PurchaseKillTest, EveryChargedPurchaseIsGrantedOnceWhereverTheGameDies) {
    ServerProcess server;
    ASSERT_TRUE(server.running());
    Device devices[] = {{"1", {}, ""}, {"3", {}, ""}};
    const int kills = killCount();
    std::mt19937 random(20240611u ^ static_cast<unsigned>(kills));
    auto uniform = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::map<Step, int> killsAt;
    int launchesWithoutReady = 0;

    for (int kill = 0; kill < kills; ++kill) {
        Device& device = devices[kill % 4 == 3 ? 1 : 0];
        const Step step = static_cast<Step>(uniform(0, static_cast<int>(Step::Count) - 1));
        SCOPED_TRACE(std::string("kill ") + std::to_string(kill) + " " + stepName(step));
        // How long the store takes to answer, and to finish, this time.
        int storeDelay = uniform(0, 30);
        int finishDelay = uniform(0, 30);
        if (step == Step::StoreCharged) {
            storeDelay = 150;
        } else if (step == Step::ServerGranted) {
            finishDelay = 250;
        }
        const Device::Records before = device.records();
        const int receiptsBefore = receipts(server);
        GameProcess game({"buy", device.dir.path(), server.url(""), device.platform,
                          std::to_string(storeDelay), std::to_string(finishDelay)},
                         device.log());
        const Clock::time_point started = Clock::now();
        const Clock::time_point deadline = started + std::chrono::seconds(20);
        if (step == Step::AnyMoment) {
            std::this_thread::sleep_for(std::chrono::milliseconds(uniform(0, 700)));
        } else {
            const std::string uuid = game.waitFor("uuid ", deadline);
            if (!uuid.empty() && device.uuid.empty()) {
                device.uuid = uuid.substr(5);
            }
            if (game.waitFor("ready", deadline).empty()) {
                ++launchesWithoutReady;
                ADD_FAILURE() << "the game did not get ready; see " << device.log();
                continue;
            }
            if (step == Step::ServerHolding) {
                // The next request is the confirmation of the purchase the game starts now.
                ASSERT_TRUE(server.queueFault(R"({"fault":"delay","delay_ms":300})"));
            }
            bool reached = false;
            while (!reached && Clock::now() < deadline) {
                switch (step) {
                    case Step::StoreCharged:
                    case Step::ServerHolding:
                        reached = device.records().charged > before.charged;
                        break;
                    case Step::ServerGranted:
                        reached = receipts(server) > receiptsBefore;
                        break;
                    default:
                        reached = game.count("granted ") > 0;
                        break;
                }
                game.read(2);
            }
            ASSERT_TRUE(reached);
            const int window = step == Step::StoreCharged    ? 120
                               : step == Step::ServerHolding ? 250
                               : step == Step::ServerGranted ? 200
                                                             : 30;
            std::this_thread::sleep_for(std::chrono::milliseconds(uniform(0, window)));
        }
        game.kill();
        ++killsAt[step];

        // Nothing is ever finished before the server granted it, nor granted without a charge.
        int finished = 0;
        int charged = 0;
        for (const Device& each : devices) {
            finished += each.records().finished;
        }
        const int granted = receipts(server);
        for (const Device& each : devices) {
            charged += each.records().charged;
        }
        EXPECT_LE(finished, granted);
        EXPECT_LE(granted, charged);
        if (HasFailure()) {
            break;
        }
    }

    // A confirmation the server still holds lands before the last launches look.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    int charged = 0;
    // The rubies each account should hold: the device identifier may be the machine's, so both
    // devices can be one player.
    std::map<std::string, long> expected;
    const long welcome =
        std::atol(engine::Config::getInstance().get("KESTRO_SERVER_WELCOME_RUBIES", "0").c_str());
    for (Device& device : devices) {
        SCOPED_TRACE(std::string("settling the build ") + device.platform);
        GameProcess game({"settle", device.dir.path(), server.url(""), device.platform, "0", "0"},
                         device.log());
        EXPECT_EQ(game.wait(60), 0) << "see " << device.log();
        if (device.uuid.empty()) {
            const std::string uuid = game.waitFor("uuid ", Clock::now());
            device.uuid = uuid.empty() ? "" : uuid.substr(5);
        }
        const Device::Records records = device.records();
        charged += records.charged;
        EXPECT_GT(records.charged, 0);
        EXPECT_EQ(records.finished, records.charged) << "purchases left open";
        ASSERT_FALSE(device.uuid.empty());
        expected.emplace(device.uuid, welcome).first->second += records.rubies;
    }
    for (const auto& [uuid, rubies] : expected) {
        EXPECT_EQ(rubiesOf(server, uuid), rubies) << "rubies granted to " << uuid;
    }
    EXPECT_EQ(receipts(server), charged) << "receipts of the ledger";
    EXPECT_EQ(launchesWithoutReady, 0);
    engine::logInfo("shop",
                    "%d kills (any moment %d, charged %d, server holding %d, granted %d, completed %d): %d "
                    "purchases charged, %d granted once, %d finished",
                    kills, killsAt[Step::AnyMoment], killsAt[Step::StoreCharged],
                    killsAt[Step::ServerHolding], killsAt[Step::ServerGranted], killsAt[Step::Completed],
                    charged, receipts(server), charged);
}
