// The desktop edition as a player or a tester starts it: its options, and a headless script run
// against the real game and the reference server it starts itself, compared with a reference
// image of the title.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/Image.h"
#include "tests/engine/RenderTestSupport.h"
#include "tests/support/EditionRun.h"
#include "tests/support/TempDirectory.h"

namespace {

using Outcome = kestro_test::EditionOutcome;
using kestro_test::runEdition;

// Writes `text` as the script "title.txt" in `home` and runs it headless, its shots in
// home/shots.
Outcome runScript(const kestro_test::TempDirectory& home, const std::string& text) {
    const std::string script = home.path() + "title.txt";
    std::ofstream(script) << text;
    return runEdition("--headless --script '" + script + "' --shots '" + home.path() + "shots'", home.path());
}

// The first launch's way past the login bonus and the announcement over the title.
const char* const kPastTheTitleMessages =
    "wait 3\n"
    "tap 320 358   # the login-bonus dialog's close\n"
    "wait 1\n"
    "key escape    # closes the announcement over the title\n"
    "wait 1\n";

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
    // The day's bonus is shown in its dialog once the server answered; its button closes it.
    Outcome run = runScript(home, std::string("# first launch\n") + kPastTheTitleMessages +
                                      "key escape    # nothing on the title answers it\n"
                                      "wait 1\n"
                                      "shot title\n");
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
        const char* script;
        const char* message;
    };
    for (const Mistake& mistake :
         {Mistake{"wait 0.1\njump 3\n", "title.txt:2: unknown command"},
          Mistake{"type Mio\n", "title.txt:1: no text field takes typing"},
          Mistake{"wait 0\nkey backspace\n", "title.txt:2: no text field takes typing"},
          Mistake{"type\n", "title.txt:1: type takes the text"},
          Mistake{"wait 0\nread 4\n", "title.txt:2: read takes the answers"},
          Mistake{"wait 0\nread 1,,2\n", "title.txt:2: read takes the answers"}}) {
        run = runScript(home, mistake.script);
        EXPECT_EQ(run.status, 2) << mistake.script;
        EXPECT_NE(run.output.find(mistake.message), std::string::npos) << run.output;
    }
}

TEST(DesktopEditionTest, AHeadlessScriptTypesTheHeroinesNameOnTheFirstStart) {
    kestro_test::TempDirectory home;
    // The proposed first name has three characters; the player types another.
    const Outcome run = runScript(home, std::string(kPastTheTitleMessages) +
                                            "tap 320 300   # the title\n"
                                            "wait 3\n"
                                            "tap 320 575   # the first-name field\n"
                                            "key backspace\nkey backspace\nkey backspace\n"
                                            "type \xE3\x83\x9F\xE3\x82\xAA\n"
                                            "tap button=2  # start\n"
                                            "wait 3\n");
    ASSERT_EQ(run.status, 0) << run.output;
    // The name went into the player's status, kept in the data folder.
    std::ifstream stored(home.path() + "kestro/settings.kv", std::ios::binary);
    const std::string settings((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
    EXPECT_NE(settings.find("\xE3\x83\x9F\xE3\x82\xAA"), std::string::npos);
}

}  // namespace
