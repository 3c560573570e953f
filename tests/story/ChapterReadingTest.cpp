// Whole chapters of the shipped content read by the scripted reader, with the reference server on
// loopback: the prologue from its first page through the end-of-story sequence, its question
// answered, and kestro-read's command line.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "PlayerTestSupport.h"
#include "data/MasterDataManager.h"
#include "data/SaveManager.h"
#include "data/UserDataManager.h"
#include "data/UserSaveData.h"
#include "data/UserStatusData.h"
#include "story/StoryMasterData.h"

namespace player_test {
namespace {

// The chapters are read from the game's own tables here, so the test derives the pages it expects
// from the master data instead of writing them down.
class ChapterReadingTest : public PlayerTest {
protected:
    ChapterReadingTest() : PlayerTest(true) {}
};

TEST_F(ChapterReadingTest, ThePrologueReadFromItsFirstPageToTheEndOfTheStory) {
    // Taken before the run, since the grant is checked further down as a difference of three
    // rubies.
    const int rubies = UserDataManager::getInstance()->getUserStatusData()->getRubyNum();
    storyread::StoryReader reader(m_session);
    storyread::ReadOptions options;
    options.episode = 1;
    options.chapter = 1;
    options.answers = {2};
    options.shots = m_dir.path() + "shots";
    std::filesystem::create_directories(options.shots);
    const storyread::ReadResult result = reader.read(options);
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.end, storyread::ReadResult::End::MainMenu);
    EXPECT_EQ(result.mainMenuLayout, "charactersentaku.ccbi");

    StoryMasterData* prologue = MasterDataManager::getInstance()->getStoryData(1, 1, 0);
    ASSERT_NE(prologue, nullptr);
    const std::vector<SceneMasterData*>& pages = prologue->getSceneList();
    // Every page in order but the answers' labels and the branch of the answer not taken: the
    // question's second answer, whose label page lies right before its branch.
    std::vector<int> expected;
    // question holds the id of the open question's page, or 0 outside one, and branches counts the
    // label pages met. The first label makes branches 1, so the pages after it are dropped; the
    // second makes it 2 and its pages are kept; the branch end puts question back to 0 and is
    // itself kept. branches is not reset, so the walk fits a chapter with one question.
    int question = 0;
    int branches = 0;
    for (const SceneMasterData* page : pages) {
        const int kind = page->getSceneTypeId();
        if (kind == SceneMasterData::kSceneTypeQuestion) {
            question = page->getPageId();
        } else if (kind == SceneMasterData::kSceneTypeChoice) {
            ++branches;
            continue;
        } else if (kind == SceneMasterData::kSceneTypeBranchEnd) {
            question = 0;
        }
        if (question == 0 || kind == SceneMasterData::kSceneTypeQuestion || branches == 2) {
            expected.push_back(page->getPageId());
        }
    }
    ASSERT_NE(question + branches, 0);
    std::vector<int> read;
    for (const storyread::PageShown& page : result.pages) {
        read.push_back(page.pageId);
        EXPECT_TRUE(std::filesystem::exists(page.shot)) << page.shot;
        EXPECT_EQ(page.text.find("[namae]"), std::string::npos) << page.pageId;
        // Page ids count from 1 in list order, so page n is found at index n - 1.
        EXPECT_EQ(page.text,
                  GameManager::getInstance()->getText(pages[static_cast<size_t>(page.pageId - 1)]));
    }
    EXPECT_EQ(read, expected);
    EXPECT_EQ(result.answers, (std::vector<int>{2}));
    EXPECT_EQ(result.dialogs.front(), "EpisodeTitle");
    EXPECT_EQ(result.popups.back(), GameManager::getInstance()->getMessage("MS_PROLOGUE_END"));

    // The server heard of the completion and granted its rubies once; the answer's point stays
    // in the episode's save, which starts the prologue again at its first page.
    EXPECT_EQ(UserDataManager::getInstance()->getUserStatusData()->getRubyNum(), rubies + 3);
    EXPECT_TRUE(UserDataManager::getInstance()->isCompleted(prologue->getStoryId()));
    std::unique_ptr<UserSaveData> save(SaveManager::getInstance()->getUserSaveData(1));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->getPoint(), 1);
    EXPECT_EQ(save->getPageId(), 1);
}

// status stays -1 when the pipe could not be opened or the command did not exit normally; out
// holds standard output alone.
struct ReaderRun {
    int status = -1;
    std::string out;
};

// Runs kestro-read through the shell and waits for it. The arguments go into the command unquoted,
// so the shell splits them at spaces and a directory passed in must not have one in its name.
ReaderRun runReader(const std::string& arguments) {
    const std::string command =
        std::string(KESTRO_BINARY_DIR) + "/bin/kestro-read " + arguments + " 2>/dev/null";
    ReaderRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    size_t got = 0;
    // Reads to the end of the output before pclose, so the child cannot block on a full pipe.
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        run.out.append(buffer, got);
    }
    const int status = pclose(pipe);
    // pclose returns a wait status, not an exit code, so the code has to be unpacked; an end by a
    // signal becomes -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(KestroReadCommandLine, ReadsAChapterWithItsOwnServerAndWritesAPicturePerPage) {
    kestro_test::TempDirectory shots;
    const ReaderRun run = runReader("--episode 1 --chapter 1 --answers 1 --shots " + shots.path());
    ASSERT_EQ(run.status, 0) << run.out;
    size_t pageLines = 0;
    // The first page line may have no line break before it, hence the different first search: in
    // "page 1\npage 2\n" the finds are at offsets 0 and 6, which counts 2.
    for (size_t at = run.out.find("page "); at != std::string::npos; at = run.out.find("\npage ", at + 1)) {
        ++pageLines;
    }
    std::set<std::string> pictures;
    for (const auto& entry : std::filesystem::directory_iterator(shots.path())) {
        pictures.insert(entry.path().filename().string());
    }
    // Keeps the next comparison from passing on an empty run, where both counts would be 0.
    EXPECT_GT(pageLines, 40u);
    EXPECT_EQ(pictures.size(), pageLines);
    EXPECT_EQ(pictures.count("page-0001.png"), 1u);
    EXPECT_NE(run.out.find("the story ended; the game went to the main menu"), std::string::npos) << run.out;
}

TEST(KestroReadCommandLine, RefusesWrongCommandLinesAndExplainsItself) {
    const ReaderRun help = runReader("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--episode", "--chapter", "--answers", "--shots", "--variant", "--lang",
                               "--server", "--data", "--resume", "--seconds"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    // One mistake apiece: no options, no chapter, a word for a number, an answer out of range, an
    // empty list entry, an unknown language, an unknown option, an option without its value.
    // Status 2 marks a refused command line, against 1 for a run that fails.
    for (const char* arguments :
         {"", "--episode 1", "--episode one --chapter 1", "--episode 1 --chapter 1 --answers 4",
          "--episode 1 --chapter 1 --answers 1,,2", "--episode 1 --chapter 1 --lang fr",
          "--episode 1 --chapter 1 --frobnicate 1", "--episode 1 --chapter"}) {
        EXPECT_EQ(runReader(arguments).status, 2) << arguments;
    }
    // A chapter the content does not have.
    EXPECT_EQ(runReader("--episode 1 --chapter 7 --seconds 30").status, 1);
}

}  // namespace
}  // namespace player_test
