// The desktop edition as a player or a tester starts it: its options, and a headless script run
// against the real game and the reference server it starts itself, compared with a reference
// image of the title.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/Image.h"
#include "tests/engine/RenderTestSupport.h"
#include "tests/support/TempDirectory.h"

namespace {

struct Outcome {
    int status = -1;
    std::string output;  // standard output and standard error
};

// Runs build/bin/kestro with `arguments` (already quoted for the shell) and a data folder of its
// own under `home`.
Outcome runEdition(const std::string& arguments, const std::string& home) {
    const std::string command = "XDG_DATA_HOME='" + home + "' '" + std::string(KESTRO_BINARY_DIR) +
                                "/bin/kestro' " + arguments + " 2>&1";
    Outcome run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 4096> buffer{};
    size_t got = 0;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        run.output.append(buffer.data(), got);
    }
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(DesktopEditionTest, OptionsAnswerOrRefuseWithoutStartingTheGame) {
    kestro_test::TempDirectory home;
    struct Case {
        const char* arguments;
        int status;
        const char* says;
    };
    for (const Case& c : {Case{"--help", 0, "--headless"}, Case{"--version", 0, "kestro 0."},
                          Case{"--bogus", 2, "unknown option --bogus"}, Case{"--lang fr", 2, "ja or en"},
                          Case{"--server", 2, "needs a value"}, Case{"--server ftp://x", 2, "http://"},
                          Case{"--script x.txt", 2, "--headless"}}) {
        SCOPED_TRACE(c.arguments);
        Outcome run = runEdition(c.arguments, home.path());
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
    // Nothing was started: no data folder was made.
    EXPECT_FALSE(std::filesystem::exists(home.path() + "kestro"));
}

TEST(DesktopEditionTest, AHeadlessScriptShowsTheTitleAgainstItsOwnServer) {
    kestro_test::TempDirectory home;
    const std::string script = home.path() + "title.txt";
    // The day's bonus is shown in its dialog once the server answered; its button closes it.
    std::ofstream(script) << "# first launch\n"
                             "wait 3\n"
                             "tap 320 358   # the login-bonus dialog's close\n"
                             "wait 1\n"
                             "key escape    # closes the announcement over the title\n"
                             "wait 1\n"
                             "key escape    # nothing on the title answers it\n"
                             "wait 1\n"
                             "shot title\n";
    Outcome run =
        runEdition("--headless --script '" + script + "' --shots '" + home.path() + "shots'", home.path());
    ASSERT_EQ(run.status, 0) << run.output;
    engine::Image shot;
    ASSERT_TRUE(rendertest::loadPng(home.path() + "shots/title.png", shot)) << run.output;
    EXPECT_TRUE(rendertest::matchesGolden(shot, "app_title"));
    // The player's progress and the server's database are in the data folder.
    for (const char* file : {"kestro/main.db", "kestro/user.db", "kestro/server.db", "kestro/settings.kv"}) {
        EXPECT_TRUE(std::filesystem::exists(home.path() + file)) << file;
    }

    // A script with a mistake names its line and stops with a failure.
    struct Mistake {
        const char* line;
        const char* says;
    };
    for (const Mistake& m :
         {Mistake{"jump 3", "unknown command"}, Mistake{"read 4", "read takes the answers"},
          Mistake{"read 1,,2", "read takes the answers"}, Mistake{"type", "type takes the text"},
          Mistake{"type Mio", "no text field has the focus"},
          Mistake{"key backspace", "no text field has the focus"}}) {
        SCOPED_TRACE(m.line);
        std::ofstream(script) << "wait 0.1\n" << m.line << "\n";
        run = runEdition("--headless --script '" + script + "' --shots '" + home.path() + "shots'",
                         home.path());
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.output.find(std::string("title.txt:2: ") + m.says), std::string::npos) << run.output;
    }
}

}  // namespace
