// The kestro-ccbc program as the build and developers run it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/layout/CcbiDecoder.h"

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    // The exit code, or -1 when popen failed or the shell did not exit normally, so a run that
    // never started cannot pass for one of the expected codes.
    int status;
    std::string output;  // standard output and standard error together
};

// The shell splits the arguments at spaces, so a path put into them must hold no spaces or shell
// characters.
ProgramRun runCompiler(const std::string& arguments) {
    std::string command = std::string(KESTRO_CCBC_PROGRAM) + " " + arguments + " 2>&1";
    ProgramRun run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return run;
    }
    char buffer[4096];
    size_t count;
    // Reads up to the end of the output before pclose, because closing earlier would leave a
    // program that is still writing with a broken pipe.
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.output.append(buffer, count);
    }
    int status = pclose(pipe);
    // pclose returns a wait status, not the exit code: on Linux exit code 1 arrives as 256, and
    // WEXITSTATUS turns it back into 1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class KestroCcbc : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/kestro-ccbc-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string write(const std::string& name, const std::string& text) {
        std::string path = m_dir + "/" + name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a program run reads it.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string m_dir;
};

TEST_F(KestroCcbc, CompilesIntoNewSubFoldersAndDumpsBack) {
    std::string source = write(
        "menu.json",
        "{\"timelines\": [{\"id\": 0, \"name\": \"Open\", \"duration\": 0.5}], \"autoPlay\": \"Open\",\n"
        " \"root\": {\"class\": \"MainMenuUI\", \"custom\": [{\"name\": \"id\", \"type\": \"Integer\", "
        "\"value\": -1}]}}\n");
    // Neither ccbi_files nor menu exists in the fresh folder, so the compile passes only if the
    // program creates both.
    std::string output = m_dir + "/ccbi_files/menu/main.ccbi";
    ProgramRun compile = runCompiler(source + " -o " + output);
    ASSERT_EQ(compile.status, 0) << compile.output;
    std::ifstream in(output, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    engine::LayoutDocument document;
    engine::LayoutError error;
    ASSERT_TRUE(engine::CcbiDecoder::decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                            &document, &error));
    EXPECT_EQ(document.root.className, "MainMenuUI");
    // The source gives the timeline by name; the compiled file has to hold its id, which is 0 for
    // "Open".
    EXPECT_EQ(document.autoPlaySequenceId, 0);

    ProgramRun dump = runCompiler("--dump " + output);
    ASSERT_EQ(dump.status, 0) << dump.output;
    EXPECT_NE(dump.output.find("\"class\": \"MainMenuUI\""), std::string::npos) << dump.output;
    EXPECT_NE(dump.output.find("{\"name\": \"id\", \"type\": \"Integer\", \"value\": -1}"),
              std::string::npos);
}

TEST_F(KestroCcbc, ReportsSourceErrorsWithFileAndPositionAndWritesNothing) {
    std::string source =
        write("broken.json", "{\"root\": {\"class\": \"A\",\n  \"children\": [{\"klass\": \"B\"}]}}\n");
    std::string output = m_dir + "/out.ccbi";
    ProgramRun run = runCompiler(source + " -o " + output);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, source + ":2:17: error: unknown member \"klass\"\n");
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(KestroCcbc, DumpSaysWhereAFileIsMalformed) {
    ProgramRun v4 = runCompiler("--dump " + std::string(KESTRO_SHARED_DIR) +
                                "/ccbi-samples/js-tests-2012-11-v4/HelloCocosBuilder.ccbi");
    EXPECT_EQ(v4.status, 1);
    EXPECT_NE(v4.output.find("offset 4: layout format version 4 is not supported"), std::string::npos)
        << v4.output;

    std::ifstream in(std::string(KESTRO_SHARED_DIR) + "/ccbi-samples/cocosbuilder-example/TestMenus.ccbi",
                     std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string cut = write("cut.ccbi", bytes.substr(0, 700));
    ProgramRun truncated = runCompiler("--dump " + cut);
    EXPECT_EQ(truncated.status, 1);
    EXPECT_NE(truncated.output.find("malformed at offset"), std::string::npos) << truncated.output;

    ProgramRun usage = runCompiler("");
    // Exit code 2 marks a wrong call, apart from the 1 expected above for files that cannot be
    // processed.
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.output.find("usage:"), std::string::npos);
}

}  // namespace
