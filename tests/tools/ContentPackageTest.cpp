// The content the build ships (build/resources/tmp/*.db, the pictures and sounds beside them),
// opened the way the launch opens it and read through the game's own MasterDataManager. Skips
// while the stories or the art and sound builds are not part of the tree.
#include "ContentTestSupport.h"
#include "story/CharacterImageData.h"
#include "story/CharacterMasterData.h"
#include "story/EpisodeMasterData.h"
#include "story/SceneMasterData.h"
#include "story/StoryMasterData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>

namespace {

namespace fs = std::filesystem;
using content_test::GameData;

// Both roots end in a slash because relative paths such as "tmp/main.db" are appended to them
// directly.
const std::string kPackage = KESTRO_BINARY_DIR "/resources/";
const std::string kSource = KESTRO_SOURCE_DIR "/";

// Unscoped, so the values compare directly with the int from getSceneTypeId(). The range check on
// page kinds relies on Plain being the lowest value and BranchEnd the highest, with no gaps
// between.
enum Kind { Plain = 1, Question = 2, Choice = 3, BranchEnd = 4 };

// An empty path counts as not packaged, so a lookup that yields no path fails the check just as a
// missing file does.
bool packaged(const std::string& path) {
    return !path.empty() && fs::is_regular_file(kPackage + path);
}

// Every "MS_..." literal of the game's code, read here on its own rather than through the
// compiler's scanner.
std::map<std::string, std::string> keysOfTheCode() {
    // Maps each key to the first file it was found in; emplace leaves that entry alone when the
    // key turns up again.
    std::map<std::string, std::string> keys;
    const auto isKeyCharacter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    for (const char* dir : {"src", "content/layouts"}) {
        // With an error code passed in, a folder that cannot be opened yields the end iterator, so
        // it adds no keys and throws nothing.
        std::error_code ignored;
        for (fs::recursive_directory_iterator it(kSource + dir, ignored), end; it != end;
             it.increment(ignored)) {
            const std::string extension = it->path().extension().string();
            if (!it->is_regular_file() ||
                (extension != ".cpp" && extension != ".h" && extension != ".json")) {
                continue;
            }
            const std::string text = content_test::readFile(it->path().string());
            // The search resumes one character past the last match, so a rejected literal does not
            // hide the ones after it.
            for (size_t at = text.find("\"MS_"); at != std::string::npos; at = text.find("\"MS_", at + 1)) {
                // Skips the four characters of the quote and "MS_". For "MS_OK" in quotes at
                // offset 0, close runs from 4 to the closing quote at 6, and substr(1, 5) gives
                // MS_OK.
                size_t close = at + 4;
                while (close < text.size() && isKeyCharacter(text[close])) {
                    ++close;
                }
                // At least one key character must follow the prefix, and the closing quote must
                // come right after the last one. The bare prefix, or a literal that goes on with a
                // lower case letter or a percent sign, is not taken as a key.
                if (close > at + 4 && close < text.size() && text[close] == '"') {
                    keys.emplace(text.substr(at + 1, close - at - 1), it->path().string());
                }
            }
        }
    }
    return keys;
}

// The page structure as the reader walks it: the answers of a question page (the choice pages at
// its depth up to its branch end) and where the walk goes from a page.
class Walk {
public:
    explicit Walk(const std::vector<SceneMasterData*>& pages) : m_pages(pages) {
        int depth = 0;
        for (const SceneMasterData* page : pages) {
            // A question already counts at its own deeper level, while a branch end is already
            // back at the outer one. Kinds 2 3 1 3 1 4 1 get depths 1 1 1 1 1 0 0, which is why a
            // branch end is matched by its depth plus one.
            depth += page->getSceneTypeId() == Question ? 1 : page->getSceneTypeId() == BranchEnd ? -1 : 0;
            m_depth.push_back(depth);
        }
    }
    // Pages are numbered from 1 and the vector from 0. There is no range check, so callers must
    // pass a page from 1 to count().
    int kind(int page) const { return m_pages[static_cast<size_t>(page - 1)]->getSceneTypeId(); }
    int depth(int page) const { return m_depth[static_cast<size_t>(page - 1)]; }
    int count() const { return static_cast<int>(m_pages.size()); }
    int point(int page) const { return m_pages[static_cast<size_t>(page - 1)]->getPoint(); }

    std::vector<int> answers(int question) const {
        std::vector<int> choices;
        for (int page = question + 1; page <= count(); ++page) {
            // Only the question's own branch end stops the scan. The end of a question nested
            // inside it has depth 1 when this one is at 1, and 1 + 1 does not match.
            if (kind(page) == BranchEnd && depth(page) + 1 == depth(question)) {
                break;
            }
            // The choices of a nested question lie one level deeper and are passed over. For kinds
            // 2 3 1 3 1 4 1, answers(1) gives pages 2 and 4.
            if (kind(page) == Choice && depth(page) == depth(question)) {
                choices.push_back(page);
            }
        }
        return choices;
    }
    // The page a tap leads to from a plain or branch end page; 0 at the end of the story.
    int next(int page) const {
        if (page >= count()) {
            return 0;
        }
        // A choice page directly ahead means that this answer's branch is over and the next answer
        // begins there; anything else is simply the next page.
        if (kind(page + 1) != Choice) {
            return page + 1;
        }
        // Jumps over the remaining answers to the branch end that closes the current level. With
        // kinds 2 3 1 3 1 4 1, page 3 is followed by choice page 4, so next(3) is 6.
        for (int end = page + 1; end <= count(); ++end) {
            if (kind(end) == BranchEnd && depth(end) + 1 == depth(page)) {
                return end;
            }
        }
        return 0;
    }

private:
    // Held by reference, so the story's scene list must outlive the Walk and stay unchanged while
    // it is used; m_depth is worked out once, in the constructor.
    const std::vector<SceneMasterData*>& m_pages;
    std::vector<int> m_depth;
};

class ContentPackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests never call master()
        // while m_data is still null.
        if (!fs::exists(kPackage + "tmp/main.db") || !fs::exists(kPackage + "tmp/en.db")) {
            GTEST_SKIP() << "no stories are built (content/stories is not in this tree)";
        }
        if (!fs::exists(kSource + "content/art/manifest.txt") ||
            !fs::exists(kSource + "content/sound/manifest.txt")) {
            GTEST_SKIP() << "the art and sound builds are not in this tree (content/art, content/sound)";
        }
        m_data = std::make_unique<GameData>(kPackage);
        // GameData loads the master data only when the databases were copied, so a failed copy has
        // to stop the test here, before its body reads any story.
        ASSERT_TRUE(m_data->copied());
        ASSERT_TRUE(m_data->translationAvailable());
    }
    MasterDataManager* master() const { return m_data->master(); }

    std::unique_ptr<GameData> m_data;
};

TEST_F(ContentPackageTest, EveryPageOfEveryStoryLoadsWithWhatItNames) {
    ASSERT_FALSE(master()->getStoryList().empty());
    // Each problem once, with the first place it shows and how often.
    std::map<std::string, std::pair<std::string, int>> failures;
    std::string at;
    // Captures `at` by reference, so the place must be set before the checks it belongs to. The
    // emplace stores the place only the first time a problem text is seen, and the count rises
    // every time: one fault on 40 pages becomes one entry with a count of 40.
    const auto expect = [&](bool condition, const std::string& problem) {
        if (!condition) {
            auto& failure = failures.emplace(problem, std::make_pair(at, 0)).first->second;
            ++failure.second;
        }
    };
    for (const StoryMasterData* story : master()->getStoryList()) {
        const std::string name = "story " + std::to_string(story->getStoryId());
        at = name;
        master()->loadSceneMasterData(story->getStoryId());
        const auto& pages = story->getSceneList();
        expect(!pages.empty(), "a story has no pages");
        expect(master()->getEpisodeData(story->getEpisodeId()) != nullptr, "a story has no episode");
        for (size_t i = 0; i < pages.size(); ++i) {
            const SceneMasterData& page = *pages[i];
            at = name + " page " + std::to_string(i + 1);
            // Ids must run 1, 2, 3 without gaps, because Walk takes a page's number from its
            // position in the list.
            expect(page.getPageId() == static_cast<int>(i) + 1, "pages out of order");
            expect(page.getSceneTypeId() >= Plain && page.getSceneTypeId() <= BranchEnd, "a page of no kind");
            expect(page.getContext().empty() || !page.getEn().empty(), "a page without English text");
            expect(page.getBackgroundId() > 0, "a page without background");
            for (int image :
                 {page.getBackgroundId(), page.getTransitionId(), page.getOriginalBackgroundId()}) {
                // An id of zero or less means that the page names no image, and passes.
                expect(image <= 0 || packaged(master()->getImagePath(image)),
                       "image " + std::to_string(image) + " (" + master()->getImagePath(image) +
                           ") is not in the package");
            }
            for (int sound : {page.getBgmId(), page.getSeId()}) {
                expect(sound <= 0 || packaged(master()->getSoundPath(sound)),
                       "sound " + std::to_string(sound) + " (" + master()->getSoundPath(sound) +
                           ") is not in the package");
            }
            if (page.getSpeakerId() > 0) {
                expect(master()->getCharacterMasterData(page.getSpeakerId()) != nullptr,
                       "speaker " + std::to_string(page.getSpeakerId()) + " is unknown");
            }
            for (const SceneMasterData::CharacterStatus& status : page.getCharacterData()) {
                const CharacterImageData* image = master()->getCharacterImageData(
                    status.characterId, status.characterStyleId, status.expressionId);
                // The image may be null when no sprite matches the character, style and
                // expression, so it is tested before its path is read, here and in the message.
                expect(image && packaged(image->getImagePath()),
                       "a sprite of character " + std::to_string(status.characterId) + " (" +
                           (image ? image->getImagePath() : std::string("no image")) +
                           ") is not in the package");
                expect(master()->getCharacterPositionData(status.characterId, status.positionId) != nullptr,
                       "character " + std::to_string(status.characterId) + " has no position " +
                           std::to_string(status.positionId));
            }
            // Price and billing id must come together or not at all: a price of 0 with an id fails
            // just as a price of 5 without one does.
            expect((page.getRuby() > 0) == !page.getBillingId().empty(), "a price without a billing id");
        }
    }
    for (const EpisodeMasterData* episode : master()->getEpisodeList()) {
        at = "episode " + std::to_string(episode->getEpisodeId());
        for (int still : episode->getStillList()) {
            expect(packaged(master()->getImagePath(still)), "still " + std::to_string(still) + " (" +
                                                                master()->getImagePath(still) +
                                                                ") is not in the package");
        }
    }
    at = "the menus";
    for (const char* effect : {"se/ket.m4a", "se/but.m4a"}) {
        expect(packaged(effect), std::string(effect) + " is not in the package");
    }
    // Reporting waits until everything has been checked, so one run shows every distinct problem.
    for (const auto& [problem, place] : failures) {
        ADD_FAILURE() << problem << " (" << place.second << " times, first at " << place.first << ")";
    }
}

TEST_F(ContentPackageTest, EveryQuestionsAnswersLeadToPagesOfTheirStoryAndTheEndIsReached) {
    for (const StoryMasterData* story : master()->getStoryList()) {
        const std::string name = "story " + std::to_string(story->getStoryId());
        master()->loadSceneMasterData(story->getStoryId());
        const Walk walk(story->getSceneList());
        ASSERT_GT(walk.count(), 0) << name;
        // Every page the reader can stand on, from page 1 through every answer.
        std::set<int> seen{1};
        // Pages still to be visited, taken from the front, so the story is searched breadth first.
        std::deque<int> open{1};
        while (!open.empty()) {
            const int page = open.front();
            open.pop_front();
            std::vector<int> targets;
            if (walk.kind(page) == Question) {
                const std::vector<int> answers = walk.answers(page);
                EXPECT_GE(answers.size(), 2u) << name << " page " << page;
                EXPECT_LE(answers.size(), 3u) << name << " page " << page;
                for (int choice : answers) {
                    EXPECT_LT(choice, walk.count()) << name << " answer page " << choice;
                    // An answer on the last page has nothing behind it. Leaving it out keeps every
                    // target within count(), which kind() needs.
                    if (choice < walk.count()) {
                        // The reader never stands on the choice page itself; picking it leads to
                        // the page after it.
                        targets.push_back(choice + 1);
                    }
                }
            } else {
                // Reached when one answer page directly follows another: the first answer's target
                // is then itself a choice.
                EXPECT_NE(walk.kind(page), Choice) << name << ": the reader is stuck at answer page " << page;
                // next() returns 0 when there is nowhere to go, which is accepted only on the last
                // page.
                if (const int next = walk.next(page)) {
                    targets.push_back(next);
                } else {
                    EXPECT_EQ(page, walk.count()) << name << ": the walk ends early at page " << page;
                }
            }
            for (int target : targets) {
                // Marking a page when it is queued means it is handled once, even where several
                // branches join, and the loop is sure to end.
                if (seen.insert(target).second) {
                    open.push_back(target);
                }
            }
        }
        EXPECT_TRUE(seen.count(walk.count())) << name << ": the last page is never reached";
    }
}

// Every total of points a reader can collect through a story, walking its answers.
std::set<int> pointTotals(const Walk& walk) {
    // For each page, the point sums a reader can arrive with; page 1 starts with 0.
    std::map<int, std::set<int>> at{{1, {0}}};
    std::set<int> totals;
    for (int page = 1; page <= walk.count(); ++page) {
        const auto here = at.find(page);
        if (here == at.end()) {
            continue;  // pages are only reached forward, so every way into a page is known here
        }
        const std::set<int> sums = here->second;
        if (walk.kind(page) == Question) {
            for (int choice : walk.answers(page)) {
                for (int sum : sums) {
                    // The points belong to the choice page but are credited on the page after it.
                    // Arriving with 0 at a question whose answers at pages 2 and 4 give 10 and 20
                    // puts 10 at page 3 and 20 at page 5.
                    at[choice + 1].insert(sum + walk.point(choice));
                }
            }
        } else if (const int next = walk.next(page)) {
            // Where branches join, their sums merge in one set and equal sums collapse, so the
            // work grows with distinct totals and not with the number of paths.
            at[next].insert(sums.begin(), sums.end());
        } else {
            totals.insert(sums.begin(), sums.end());
        }
    }
    return totals;
}

TEST_F(ContentPackageTest, VariantBoundsCoverEveryPointTotalAReaderCanBring) {
    // Episode, then chapter, then that chapter's variants; the maps keep episodes and chapters in
    // ascending order, which the chapter count below relies on.
    std::map<int, std::map<int, std::vector<const StoryMasterData*>>> chapters;
    std::map<int, std::set<int>> totals;
    for (const StoryMasterData* story : master()->getStoryList()) {
        chapters[story->getEpisodeId()][story->getChapterId()].push_back(story);
        master()->loadSceneMasterData(story->getStoryId());
        // Worked out while the story's scenes are freshly loaded and kept by story id, so the
        // episode loop below needs no pages.
        totals[story->getStoryId()] = pointTotals(Walk(story->getSceneList()));
        EXPECT_GE(story->getLower(), -1000) << story->getStoryId();
        EXPECT_LE(story->getLower(), 1000) << story->getStoryId();
    }
    for (const auto& [episode, byChapter] : chapters) {
        // The point totals a reader can hold on entering the current chapter. Everyone starts an
        // episode with 0, and the set is replaced after each chapter.
        std::set<int> reachable{0};
        int expected = 1;
        for (const auto& [chapter, variants] : byChapter) {
            EXPECT_EQ(chapter, expected++) << "episode " << episode << " skips a chapter";
            int lowest = variants.front()->getLower();
            for (const StoryMasterData* story : variants) {
                lowest = std::min(lowest, story->getLower());
            }
            // A chapter's only story is opened whatever the points; variants must cover them all.
            if (variants.size() > 1) {
                // The set is sorted, so its first element is the fewest points a reader can hold.
                // With -10, 0 and 20 reachable, a lowest bound of -5 would fail.
                EXPECT_LE(lowest, *reachable.begin())
                    << "episode " << episode << " chapter " << chapter << ": a reader can hold "
                    << *reachable.begin() << " points, below the lowest bound " << lowest;
            }
            std::set<int> next;
            for (int points : reachable) {
                // The variant is picked by the game's own lookup, so the totals follow the story
                // that would really open for these points. A null result ends the test, since the
                // story's id is read next.
                const StoryMasterData* story = master()->getStoryData(episode, chapter, points);
                ASSERT_NE(story, nullptr);
                for (int total : totals[story->getStoryId()]) {
                    // If 0 points open a story with total 5, and 10 points open one with totals 0
                    // and 20, the next chapter can be entered with 5, 10 or 30.
                    next.insert(points + total);
                }
            }
            reachable.swap(next);
        }
        // Endings are looked up by name in chapter 12, so an episode with fewer than 12 chapters
        // is not asked for them.
        if (byChapter.size() >= 12) {
            for (const char* ending : {"happy", "good", "twins", "non_twins"}) {
                EXPECT_NE(master()->getStoryDataByName(episode, 12, ending), nullptr)
                    << "episode " << episode << " lacks the ending " << ending;
            }
        }
    }
}

// Messages are checked whenever i18n.db is built, stories or not: the master data reads it from
// a writable folder of the test's own.
TEST(ContentMessages, EveryKeyOfTheCodeHasItsMessageInBothLanguages) {
    if (!fs::exists(kPackage + "tmp/i18n.db")) {
        GTEST_SKIP() << "no messages are built";
    }
    kestro_test::TempDirectory writable;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // FileUtils is shared by the whole process, so the old writable path is kept here and put back
    // at the end of the test.
    const std::string savedWritable = files->getWritablePath();
    files->setWritablePath(writable.path());
    // The copy has to be in place before loadI18nData() reads it.
    content_test::writeFile(writable.path() + "i18n.db", content_test::readFile(kPackage + "tmp/i18n.db"));
    MasterDataManager::create();
    MasterDataManager* master = MasterDataManager::getInstance();
    master->loadI18nData();

    std::map<std::string, std::map<int, std::string>> texts;
    for (const MasterDataManager::I18n& message : master->getI18nList()) {
        texts[message.key][message.langId] = message.text;
    }
    for (const auto& [key, file] : keysOfTheCode()) {
        // A result equal to the key itself is taken to mean that no message was found.
        EXPECT_NE(master->i18n(key), key) << key << " (" << file << ") has no message";
        // Indexing creates an empty text for an absent key or language, so a missing translation
        // fails this check instead of throwing.
        EXPECT_FALSE(texts[key][1].empty()) << key << " has no English text";
    }
    // The game formats these with one integer each.
    for (const char* key : {"MS_LOGIN_BONUS_GET", "MS_POINT_GET_COMPLETE", "MS_EXCHANGE_STORYTICKET",
                            "MS_EXCHANGE_ENDINGTICKET"}) {
        for (int language : {1, 2}) {
            const std::string& text = texts[key][language];
            std::string withoutLiteralPercents = text;
            // Removes each escaped percent sign, searching on from the same spot because the text
            // has closed up there. "100%% of %d" becomes "100 of %d", which leaves just the real
            // format marks.
            for (size_t at = withoutLiteralPercents.find("%%"); at != std::string::npos;
                 at = withoutLiteralPercents.find("%%", at)) {
                withoutLiteralPercents.erase(at, 2);
            }
            // Exactly one percent sign may remain, and the next check requires it to be part of
            // "%d"; together they rule out a second argument or one of another type.
            EXPECT_EQ(std::count(withoutLiteralPercents.begin(), withoutLiteralPercents.end(), '%'), 1)
                << key;
            EXPECT_NE(withoutLiteralPercents.find("%d"), std::string::npos) << key << " " << language;
        }
    }
    EXPECT_FALSE(texts.empty());
    // The checks above are all EXPECTs, so a failed one does not leave the test early and this
    // teardown still runs.
    MasterDataManager::destroy();
    KRSQLiteUtil::destroy();
    files->setWritablePath(savedWritable);
}

}  // namespace
