// The kestro-server program refuses to start with an empty database pass phrase: its database
// would be written without encryption, token secrets in the clear.
#include "engine/base/Config.h"
#include "tests/support/TempDirectory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// Runs kestro-server with `settings` as its settings file; its exit status, -1 when it is still
// running after ten seconds (it is then killed).
int runServer(const kestro_test::TempDirectory& dir, const std::string& settings) {
    const std::string config = dir.path() + "kestro.conf";
    std::ofstream(config) << settings;
    const std::string binary = std::string(KESTRO_BINARY_DIR) + "/bin/kestro-server";
    const std::string database = dir.path() + "server.db";
    pid_t pid = fork();
    if (pid == 0) {
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execl(binary.c_str(), binary.c_str(), "--config", config.c_str(), "--db", database.c_str(), "--port",
              "0", static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 1000; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

}  // namespace

TEST(ServerProgram, RefusesToStartWithAnEmptyPassPhrase) {
    const engine::Config& shared = engine::Config::getInstance();
    const std::string credentials =
        "KESTRO_OAUTH_CONSUMER_KEY=" + shared.get("KESTRO_OAUTH_CONSUMER_KEY") +
        "\nKESTRO_OAUTH_CONSUMER_SECRET=" + shared.get("KESTRO_OAUTH_CONSUMER_SECRET") + "\n";
    for (const char* phrase : {"KESTRO_SERVER_DB_PASSPHRASE=\n", ""}) {
        kestro_test::TempDirectory dir;
        EXPECT_EQ(runServer(dir, credentials + phrase), 1) << phrase;
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "server.db")) << phrase;
    }
}
