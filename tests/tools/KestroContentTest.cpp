// The kestro-content program as the build and writers run it.
#include "ContentTestSupport.h"
#include "engine/base/Config.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>

#include <cstdio>

namespace {

using content_test::ContentCopy;

struct ProgramRun {
    // Stays at -1 when the program could not be started or did not exit normally; otherwise it is
    // the exit code.
    int status;
    std::string output;  // standard output and standard error together
};

// Joins standard error to standard output, so one search covers both. The shell splits the
// arguments, which rules out paths with spaces.
ProgramRun runContent(const std::string& arguments) {
    const std::string command = std::string(KESTRO_CONTENT_PROGRAM) + " " + arguments + " 2>&1";
    ProgramRun run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return run;
    }
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.output.append(buffer, count);
    }
    const int status = pclose(pipe);
    // The wait status packs more than the exit code, so it is unpacked here, and an end by a
    // signal becomes -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The number of tables of an encrypted database opened with `key`, or -1 when it does not open.
int tablesWithKey(const std::string& path, const std::string& key) {
    sqlite3* db = nullptr;
    int tables = -1;
    // Opening read-only keeps SQLite from creating a missing file, so a database that was never
    // written counts as -1 and not as one with 0 tables.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // Setting the key does not test it. A wrong key shows at the first read of the schema, so
        // the prepare or step below fails and the result stays -1.
        sqlite3_key(db, key.data(), static_cast<int>(key.size()));
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'", -1, &query,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(query) == SQLITE_ROW) {
            tables = sqlite3_column_int(query, 0);
        }
        // Finalizing a null statement does nothing, so this also serves the path where the prepare
        // failed.
        sqlite3_finalize(query);
    }
    // SQLite can hand out a handle even when opening fails, so the close stands outside the
    // success branch.
    sqlite3_close_v2(db);
    return tables;
}

TEST(KestroContent, BuildsTheThreeDatabasesWithTheConfiguredPassPhrase) {
    ContentCopy content;
    const std::string key = "Zx8Wv7Ut6Sr5Qp4On3Ml2Kj1Ih0Gf9Ed";
    content_test::writeFile(content.path("settings.conf"),
                            "# test settings\nKESTRO_DB_PASSPHRASE=" + key + "\n");
    ProgramRun run = runContent("--content " + content.root() + " --config " + content.path("settings.conf") +
                                " --out " + content.outputDir());
    // ASSERT stops here on failure, because the checks below would only report missing databases.
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(
        run.output.find("kestro-content: wrote 3 databases: 2 episodes, 4 stories, 22 pages, 3 messages"),
        std::string::npos)
        << run.output;
    // The pass phrase must not leak into the build's output, so finding it there fails the test.
    EXPECT_EQ(run.output.find(key), std::string::npos);
    // A table count, unlike a bare open, proves that the file can be decrypted with this key.
    EXPECT_EQ(tablesWithKey(content.outputDir() + "/main.db", key), 7);
    EXPECT_EQ(tablesWithKey(content.outputDir() + "/en.db", key), 3);
    // The build's own pass phrase does not open files made with another.
    EXPECT_EQ(tablesWithKey(content.outputDir() + "/main.db",
                            engine::Config::getInstance().get("KESTRO_DB_PASSPHRASE")),
              -1);
    EXPECT_EQ(tablesWithKey(content.outputDir() + "/i18n.db", ""), 1);
    // Three entries are main.db, en.db and i18n.db, each opened above.
    EXPECT_EQ(content_test::snapshot(content.outputDir()).size(), 3u);  // no temporary left over
}

TEST(KestroContent, AnEmptyPassPhraseWritesNothing) {
    ContentCopy content;
    content_test::writeFile(content.path("settings.conf"), "KESTRO_DB_PASSPHRASE=\n");
    ProgramRun run = runContent("--content " + content.root() + " --config " + content.path("settings.conf") +
                                " --out " + content.outputDir());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("error: the setting KESTRO_DB_PASSPHRASE is empty"), std::string::npos)
        << run.output;
    EXPECT_TRUE(content_test::snapshot(content.outputDir()).empty());
}

TEST(KestroContent, ReportsErrorsWithTheirPlaceAndWritesNothing) {
    ContentCopy content;
    content.replace("stories/ep02/ch01.txt", "minato: 「来たのか」", "minatoo: 「来たのか」");
    ProgramRun run = runContent("--content " + content.root() + " --out " + content.outputDir());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("kestro-content: " + content.path("stories/ep02/ch01.txt") +
                              ":7:1: error: unknown character 'minatoo'"),
              std::string::npos)
        << run.output;
    // The closing summary counts the errors, so this also shows that the one misspelling is
    // reported once.
    EXPECT_NE(run.output.find("kestro-content: nothing written: 1 error\n"), std::string::npos) << run.output;
    // Even the output folder must not appear, so a failed build cannot be taken for an empty one.
    EXPECT_FALSE(std::filesystem::exists(content.outputDir()));
}

TEST(KestroContent, CheckListsMissingMessagesAndResourcesAndWritesNothing) {
    ContentCopy content;
    // Drops the manifest line of an image that a story still names, so the name in the story has
    // nothing that makes it.
    content.replace("art/manifest.txt", "bg/harbor_day.png bg/harbor.svg day\n", "");
    // Passes an output folder on purpose, to show that a check leaves it uncreated even then.
    ProgramRun run = runContent("--check --content " + content.root() + " --code " + content.path("code") +
                                " --out " + content.outputDir());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(
        run.output.find(content.path("code/Screen.cpp") + ":5:12: error: MS_NOT_WRITTEN_YET has no message"),
        std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(
                  content.path("stories/ep02/ch01.txt") +
                  ":4:5: error: bg/harbor_day.png is named here but not made by the art or sound build"),
              std::string::npos)
        << run.output;
    // The last two searches guard against false alarms: a key that has its message, and the bare
    // prefix MS_ standing alone in the code.
    EXPECT_EQ(run.output.find("MS_SAVE_COMPLETE has no message"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("MS_ has no message"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(content.outputDir()));

    // Once every key has its message and every name its file, the check passes.
    content.write("art/manifest.txt",
                  content_test::readFile(content_test::fixtureContent() + "/art/manifest.txt"));
    // Adds one message to the fixture's three, hence the 4 messages in the summary below.
    content.write("messages/later.txt", "MS_NOT_WRITTEN_YET\n  ja: 後で\n  en: Later\n");
    run = runContent("--check --content " + content.root() + " --code " + content.path("code"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("check passed: 4 stories, 22 pages, 4 messages"), std::string::npos)
        << run.output;
}

TEST(KestroContent, MessagesAloneBuildOnlyTheirDatabase) {
    ContentCopy content;
    // Runs without a content folder or a config file, so messages can be built on their own.
    ProgramRun run = runContent("--messages " + content.path("messages") + " --out " + content.outputDir());
    ASSERT_EQ(run.status, 0) << run.output;
    // Exactly one entry means that neither main.db nor en.db was made along the way.
    EXPECT_EQ(content_test::snapshot(content.outputDir()).size(), 1u);
    EXPECT_EQ(tablesWithKey(content.outputDir() + "/i18n.db", ""), 1);
}

TEST(KestroContent, WrongArgumentsShowTheUsage) {
    // Each string is a whole command line, starting with an empty one; the usage must come with
    // exit code 2, apart from the 1 used for content errors.
    for (const char* arguments : {"", "--out", "--stories x", "--bogus 1 --out y"}) {
        ProgramRun run = runContent(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_NE(run.output.find("usage: kestro-content"), std::string::npos) << arguments;
    }
}

}  // namespace
