// Malformed sources: each gives its file:line:column message, and the output folder stays as it
// was (old databases untouched, no temporary left behind).
#include "ContentTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using content_test::ContentCopy;

// What is done to one file of the fixture before the build: Write gives it whole new contents,
// Replace swaps a piece of it, Append adds lines at its end and Remove deletes it. Case::from is
// used by Replace alone.
enum class Edit { Write, Replace, Append, Remove };

// One broken source per row. The fields are filled by position in kCases, so their order here has
// to match the rows.
struct Case {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    const char* file;  // relative to the content folder
    Edit edit;
    // Has to match the fixture's text as it stands. BoundsLeaveAGap, for example, turns "lower
    // -1000" into "lower 0": the paths through chapter 1 end with 3+1, 3-2, +1 or -1 points, so a
    // reader holding -1 would find no variant.
    std::string from;     // Replace: the text replaced
    // A std::string and not a char pointer because the Nul case holds a zero byte, at which a C
    // string would end.
    std::string text;     // Write, Append: the text; Replace: the replacement
    // Lines and columns count from 1, and columns count characters, not bytes: in C1Control the
    // control character follows ": あ", five bytes but three characters, and is reported at column
    // 4. Errors about a whole file, such as a missing manifest, carry no position.
    const char* where;    // "stories/ep02/ch03.txt:4:1", or a file alone for a whole-file error
    const char* message;  // a fragment of the message
};

// A new chapter 3 of episode 2: body line n is line n + 2 of the file.
std::string chapter3(const std::string& body) {
    // The two header lines are correct and match the chapter number in the file's name, so they
    // add no error of their own to a case about the body. In UnknownSpeaker the bad line is the
    // second of the body, hence 4:1.
    return "episode 2\nchapter 3\n" + body;
}

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// The fixture's episode 2 ends with chapter 2, so a chapter 3 can be added without leaving a gap.
// A higher number would bring in the error of ChapterMissingBetween as well.
const char* const kCh03 = "stories/ep02/ch03.txt";

const std::string kQuestion = "@bg black\n: a\n@question q1\n: q\n";  // lines 3 to 6

// The size limits are measured in cells, with a full-width character taking two and a Latin letter
// one. The window is 36 cells wide: 13 * 18 Japanese characters fill 13 lines, and 36 * 12 letters
// fill 12 before the continuation line makes it 13. 33 characters on a button give the 66 cells
// named in the message. The rows with raw bytes cover a broken, an overlong, a surrogate and a cut
// UTF-8 sequence, the last one at the very end of the file without a line break.
const Case kCases[] = {
    // Names that resolve to nothing.
    {"UnknownSpeaker", kCh03, Edit::Write, "", chapter3("@bg black\nnobody: 「やあ」\n"),
     "stories/ep02/ch03.txt:4:1", "unknown character 'nobody' (not in cast.txt)"},
    {"UnknownShownCharacter", kCh03, Edit::Write, "", chapter3("@bg black\n@show kai center smile\n: x\n"),
     "stories/ep02/ch03.txt:4:7", "unknown character 'kai'"},
    {"UnknownBackground", kCh03, Edit::Write, "", chapter3("@bg nowhere_day\n: x\n"),
     "stories/ep02/ch03.txt:3:5", "unknown background 'nowhere_day': the art build makes no bg/nowhere_day"},
    {"UnknownStill", kCh03, Edit::Write, "", chapter3("@still nothing\n: x\n"), "stories/ep02/ch03.txt:3:8",
     "unknown still 'nothing'"},
    {"StillOfAnotherEpisode", kCh03, Edit::Write, "", chapter3("@still prologue_arrival\n: x\n"),
     "stories/ep02/ch03.txt:3:8", "belongs to episode 1 and unlocks only there"},
    {"UnknownMusic", kCh03, Edit::Write, "", chapter3("@bg black\n@music silence\n: x\n"),
     "stories/ep02/ch03.txt:4:8", "unknown music 'silence'"},
    {"UnknownSoundEffect", kCh03, Edit::Write, "", chapter3("@bg black\n@se boom\n: x\n"),
     "stories/ep02/ch03.txt:4:5", "unknown sound effect 'boom'"},
    {"TicketWithACount", kCh03, Edit::Write, "", chapter3("@bg black\n@ticket 2\n: x\n"),
     "stories/ep02/ch03.txt:4:9", "expected '@ticket' alone"},
    {"TicketTwice", kCh03, Edit::Write, "", chapter3("@bg black\n@ticket\n@ticket\n: x\n"),
     "stories/ep02/ch03.txt:5:1", "a second @ticket on one page"},
    {"UnknownRuleMask", kCh03, Edit::Write, "", chapter3("@bg black rule star 1\n: x\n"),
     "stories/ep02/ch03.txt:3:16", "unknown rule mask 'star'"},
    {"EffectWithoutSeconds", kCh03, Edit::Write, "", chapter3("@bg black quake fast\n: x\n"),
     "stories/ep02/ch03.txt:3:17", "'fast' is not a length in seconds"},
    {"UnknownPosition", kCh03, Edit::Write, "", chapter3("@bg black\n@show minato middle smile\n: x\n"),
     "stories/ep02/ch03.txt:4:14", "unknown position 'middle'"},
    {"ExpressionWithoutSprite", kCh03, Edit::Write, "",
     chapter3("@bg black\n@show minato center angry\n: x\n"), "stories/ep02/ch03.txt:4:21",
     "the art build makes no chara/minato/casual_angry.png"},
    {"HeroineOnStage", kCh03, Edit::Write, "", chapter3("@bg black\n@show me center smile\n: x\n"),
     "stories/ep02/ch03.txt:4:7", "me is the heroine, who is never drawn"},
    {"HideWhoIsNotOnStage", kCh03, Edit::Write, "", chapter3("@bg black\n@hide minato\n: x\n"),
     "stories/ep02/ch03.txt:4:7", "minato is not on stage"},
    {"TwoCharactersOnePosition", kCh03, Edit::Write, "",
     chapter3("@bg black\n@show minato center smile\n@show miu center smile\n: x\n"),
     "stories/ep02/ch03.txt:6:1", "minato and miu would both stand at center"},
    {"UnknownDirective", kCh03, Edit::Write, "", chapter3("@bg black\n@fade 1\n: x\n"),
     "stories/ep02/ch03.txt:4:1", "unknown directive @fade"},
    {"TwoBackgroundsOnOnePage", kCh03, Edit::Write, "", chapter3("@bg black\n@still minato_lamp\n: x\n"),
     "stories/ep02/ch03.txt:4:1", "a second background on one page (the first is at line 3)"},
    {"NotAPageLine", kCh03, Edit::Write, "", chapter3("@bg black\nHello there\n"),
     "stories/ep02/ch03.txt:4:1", "expected a page line"},

    // Questions, answers and joins.
    {"JoinOfNoQuestion", kCh03, Edit::Write, "", chapter3("@bg black\n: a\n@join q9\n: b\n"),
     "stories/ep02/ch03.txt:5:7", "there is no question q9 to join"},
    {"JoinTwice", kCh03, Edit::Write, "",
     chapter3(kQuestion +
              "@answer +1\n: x\n: x1\n@answer\n: y\n: y1\n@join q1\n: after\n@join q1\n: again\n"),
     "stories/ep02/ch03.txt:15:7", "question q1 (line 5) is already joined"},
    {"JoinOverAnOpenInnerQuestion", kCh03, Edit::Write, "",
     chapter3(kQuestion + "@answer +1\n: x\n@question q2\n: inner\n@answer\n: i1\n: p\n@answer\n: i2\n: "
                          "p\n@join q1\n: after\n"),
     "stories/ep02/ch03.txt:17:7", "question q2 (line 9) inside q1 is still open: join q2 first"},
    {"QuestionWithoutAnswers", kCh03, Edit::Write, "", chapter3(kQuestion + "@join q1\n: after\n"),
     "stories/ep02/ch03.txt:5:1", "question q1 has no answers; a question has 2 or 3"},
    {"QuestionWithOneAnswer", kCh03, Edit::Write, "",
     chapter3(kQuestion + "@answer\n: x\n: p\n@join q1\n: end\n"), "stories/ep02/ch03.txt:5:1",
     "question q1 has only one answer"},
    {"FourAnswers", kCh03, Edit::Write, "",
     chapter3(kQuestion + repeated("@answer\n: n\n: p\n", 4) + "@join q1\n: end\n"),
     "stories/ep02/ch03.txt:16:1", "question q1 already has 3 answers (at most 3)"},
    {"AnswerOutsideAQuestion", kCh03, Edit::Write, "", chapter3("@bg black\n: a\n@answer +1\n: x\n"),
     "stories/ep02/ch03.txt:5:1", "an answer outside a question"},
    {"AnswerWithoutPages", kCh03, Edit::Write, "",
     chapter3(kQuestion + "@answer +1\n: first\n@answer -1\n: second\n: p\n@join q1\n: end\n"),
     "stories/ep02/ch03.txt:7:1", "answer 1 of question q1 has no page after its label"},
    {"QuestionNeverJoined", kCh03, Edit::Write, "", chapter3(kQuestion + "@answer\n: x\n: p\n"),
     "stories/ep02/ch03.txt:5:1", "question q1 is never joined (@join q1)"},
    {"PageBetweenQuestionAndFirstAnswer", kCh03, Edit::Write, "",
     chapter3(kQuestion + ": lost\n@answer\n: x\n: p\n@answer\n: y\n: p\n@join q1\n: end\n"),
     "stories/ep02/ch03.txt:7:1", "the page after question q1 must be its first @answer"},
    {"QuestionLabelTwice", kCh03, Edit::Write, "",
     chapter3(kQuestion + "@answer\n: x\n: p\n@answer\n: y\n: p\n@join q1\n: end\n@question q1\n: again\n"),
     "stories/ep02/ch03.txt:15:11", "question q1 is already used at line 5"},
    {"PointsOutOfRange", kCh03, Edit::Write, "", chapter3(kQuestion + "@answer +11\n: x\n"),
     "stories/ep02/ch03.txt:7:9", "points '+11' are not a whole number from -10 to +10"},
    {"FreePremiumAnswer", kCh03, Edit::Write, "", chapter3(kQuestion + "@answer +1 ruby 0\n: x\n"),
     "stories/ep02/ch03.txt:7:12", "expected '@answer <points> [ruby <price from 1 to 10000>]'"},
    {"ChapterOpensWithAQuestion", kCh03, Edit::Write, "",
     chapter3("@bg black\n@question q1\n: q\n@answer\n: a\n: p\n@answer\n: b\n: p\n@join q1\n: e\n"),
     "stories/ep02/ch03.txt:4:1", "a chapter cannot open with a question"},

    // Texts and page lines.
    {"TextOverTheWindow", kCh03, Edit::Write, "", chapter3("@bg black\n: " + repeated("あ", 13 * 18) + "\n"),
     "stories/ep02/ch03.txt:4:1", "the text is too long for the text window: it takes 13 lines"},
    {"EnglishOverTheWindow", kCh03, Edit::Write, "",
     chapter3("@bg black\n: a\nen: " + repeated("a", 36 * 12) + "\n  one more line\n"),
     "stories/ep02/ch03.txt:5:1", "it takes 13 lines"},
    {"LabelOverItsButton", kCh03, Edit::Write, "",
     chapter3(kQuestion + "@answer\n: " + repeated("い", 33) + "\n"), "stories/ep02/ch03.txt:8:1",
     "the answer's label is too long for its button: 66 cells"},
    {"EnglishWithoutText", kCh03, Edit::Write, "", chapter3("@bg black\nen: hello\n: a\n"),
     "stories/ep02/ch03.txt:4:1", "an en: line belongs right after the text line of its page"},
    {"SecondEnglish", kCh03, Edit::Write, "", chapter3("@bg black\n: a\nen: one\nen: two\n"),
     "stories/ep02/ch03.txt:6:1", "a second en: line for one page (the first is at line 5)"},
    {"IndentedNewPage", kCh03, Edit::Write, "", chapter3("@bg black\n: a\n  minato: 「続き？」\n"),
     "stories/ep02/ch03.txt:5:3", "reads like a new page"},
    {"DirectivesWithoutAPage", kCh03, Edit::Write, "", chapter3("@bg black\n: a\n@music daily\n"),
     "stories/ep02/ch03.txt:5:1", "directives without a page"},
    {"FirstPageWithoutBackground", kCh03, Edit::Write, "", chapter3(": a\n"), "stories/ep02/ch03.txt:3:1",
     "the first page has no background"},
    {"ChapterWithoutPages", kCh03, Edit::Write, "", chapter3("# nothing yet\n"), "stories/ep02/ch03.txt",
     "the chapter has no pages"},

    // Bytes that are not text.
    {"BrokenUtf8", kCh03, Edit::Write, "", chapter3("@bg black\n: ab\xC3\x28\n"), "stories/ep02/ch03.txt:4:5",
     "the text is not valid UTF-8 (byte 0xC3)"},
    {"OverlongUtf8", kCh03, Edit::Write, "", chapter3("@bg black\n: \xC0\xAF\n"), "stories/ep02/ch03.txt:4:3",
     "not valid UTF-8 (byte 0xC0)"},
    {"SurrogateInUtf8", kCh03, Edit::Write, "", chapter3("@bg black\n: \xED\xA0\x80\n"),
     "stories/ep02/ch03.txt:4:3", "not valid UTF-8"},
    {"CutUtf8AtTheEnd", kCh03, Edit::Write, "", chapter3("@bg black\n: \xE3\x81"),
     "stories/ep02/ch03.txt:4:3", "not valid UTF-8"},
    {"Tab", kCh03, Edit::Write, "", chapter3("@bg black\n:\ta\n"), "stories/ep02/ch03.txt:4:2",
     "control character U+0009 (tab; indent with spaces)"},
    {"Nul", kCh03, Edit::Write, "", chapter3(std::string("@bg black\n: a\0b\n", 17)),
     "stories/ep02/ch03.txt:4:4", "control character U+0000 (NUL)"},
    {"LoneCarriageReturn", kCh03, Edit::Write, "", chapter3("@bg black\n: a\rb\n"),
     "stories/ep02/ch03.txt:4:4", "control character U+000D"},
    {"C1Control", kCh03, Edit::Write, "", chapter3("@bg black\n: あ\xC2\x85\n"), "stories/ep02/ch03.txt:4:4",
     "control character U+0085"},

    // Headers, variants and chapters.
    {"HeaderDisagreesWithTheFileName", kCh03, Edit::Write, "", "episode 2\nchapter 4\n@bg black\n: a\n",
     "stories/ep02/ch03.txt:2:9", "the header says chapter 4 but the file's name says 3"},
    {"HeaderMissing", kCh03, Edit::Write, "", "@bg black\n: a\n", "stories/ep02/ch03.txt:1:1",
     "a chapter file starts with its header"},
    {"VariantHeaderMissing", "stories/ep02/ch03-x.txt", Edit::Write, "", chapter3("@bg black\n: a\n"),
     "stories/ep02/ch03-x.txt:3:1", "the variant header is missing"},
    {"VariantWithoutLowerBound", "stories/ep02/ch02-b.txt", Edit::Replace, "variant lower 3 name close",
     "variant name close", "stories/ep02/ch02-b.txt:3:1", "the variant line needs its lower bound"},
    {"LowerBoundOutOfRange", "stories/ep02/ch02-b.txt", Edit::Replace, "lower 3", "lower 1001",
     "stories/ep02/ch02-b.txt:3:15", "lower bound '1001' is not a whole number from -1000 to 1000"},
    {"SameLowerBoundTwice", "stories/ep02/ch02-b.txt", Edit::Replace, "lower 3", "lower -1000",
     "stories/ep02/ch02-b.txt:1:1", "the same lower bound (-1000) as ch02-a.txt"},
    {"SameVariantNameTwice", "stories/ep02/ch02-b.txt", Edit::Replace, "name close", "name apart",
     "stories/ep02/ch02-b.txt:1:1", "the same name (apart) as ch02-a.txt"},
    {"BoundsLeaveAGap", "stories/ep02/ch02-a.txt", Edit::Replace, "lower -1000", "lower 0",
     "stories/ep02/ch02-a.txt:1:1",
     "a reader can reach chapter 2 holding -1 points, below the lowest bound 0; give this variant lower -1 "
     "or less"},
    {"ChapterMissingBetween", "stories/ep02/ch04.txt", Edit::Write, "",
     "episode 2\nchapter 4\n@bg black\n: a\n", "stories/ep02/ch04.txt:1:1",
     "episode 2 has no chapter 3 before this one"},
    {"EndingWithoutAnEndingName", "stories/ep02/ch12-x.txt", Edit::Write, "",
     "episode 2\nchapter 12\nvariant lower 0 name best\n@bg black\n: a\n", "stories/ep02/ch12-x.txt:1:1",
     "chapter 12 is the ending chapter"},
    {"EpisodeNotDeclared", "stories/ep05/ch01.txt", Edit::Write, "", "episode 5\nchapter 1\n@bg black\n: a\n",
     "stories/ep05/ch01.txt", "episode 5 is not in episodes.txt"},
    {"NotAChapterFileName", "stories/ep02/chapter3.txt", Edit::Write, "", "episode 2\n",
     "stories/ep02/chapter3.txt", "a chapter file is named chNN.txt or chNN-<variant>.txt"},
    {"StraySource", "stories/notes.txt", Edit::Write, "", "ideas\n", "stories/notes.txt",
     "not a story source"},

    // Cast and episodes.
    {"CharacterIdTwice", "stories/cast.txt", Edit::Append, "", "character kai 2\n  plate 海 | Kai\n",
     "stories/cast.txt:13:15", "character id 2 is already used at line 4"},
    {"CharacterKeyTwice", "stories/cast.txt", Edit::Append, "", "character minato 9\n  plate 湊 | Minato\n",
     "stories/cast.txt:13:11", "character minato is already defined at line 4"},
    {"NameWithoutEnglish", "stories/cast.txt", Edit::Replace, "  plate 湊 | Minato", "  plate 湊",
     "stories/cast.txt:7:3", "plate needs both languages: 'Japanese | English'"},
    {"EpisodeTwice", "stories/episodes.txt", Edit::Append, "", "episode 2 -\n  name 二 | Two\n",
     "stories/episodes.txt:7:9", "episode 2 is already defined at line 4"},
    {"EpisodeWithoutChapters", "stories/episodes.txt", Edit::Append, "", "episode 3 -\n  name 三 | Three\n",
     "stories/episodes.txt:7:1", "episode 3 has no chapters"},
    {"StillListedTwice", "stories/episodes.txt", Edit::Replace, "  stills minato_lamp",
     "  stills minato_lamp prologue_arrival", "stories/episodes.txt:6:22",
     "still prologue_arrival is already listed at line 3"},
    {"UnknownHero", "stories/episodes.txt", Edit::Replace, "episode 2 minato", "episode 2 kai",
     "stories/episodes.txt:4:11", "unknown character 'kai'"},

    // Manifests.
    {"ArtManifestMissing", "art/manifest.txt", Edit::Remove, "", "", "art/manifest.txt",
     "the art manifest is missing"},
    {"SoundManifestMissing", "sound/manifest.txt", Edit::Remove, "", "", "sound/manifest.txt",
     "the sound manifest is missing"},
    {"PathLeavingThePackage", "art/manifest.txt", Edit::Append, "", "../secret.png\n",
     "art/manifest.txt:17:1", "'../secret.png' is not a resource path"},
    {"PathListedTwice", "art/manifest.txt", Edit::Append, "", "bg/black.png again\n", "art/manifest.txt:17:1",
     "bg/black.png is listed twice (first at line 2)"},
    {"SpriteWithoutExpression", "art/manifest.txt", Edit::Append, "", "chara/minato/smile.png\n",
     "art/manifest.txt:17:1", "sprite chara/minato/smile.png is not named <style>_<expression>"},

    // Messages.
    {"MessageKeyTwice", "messages/fixture.txt", Edit::Append, "",
     "MS_SAVE_COMPLETE\n  ja: もう一度\n  en: Again\n", "messages/fixture.txt:14:1",
     "MS_SAVE_COMPLETE is already defined at"},
    {"MessageWithoutEnglish", "messages/fixture.txt", Edit::Append, "", "MS_ONLY_JA\n  ja: 日本語だけ\n",
     "messages/fixture.txt:14:1", "MS_ONLY_JA needs both texts"},
    {"FormatLosesItsConversion", "messages/fixture.txt", Edit::Replace, "  en: %d rubies for you!",
     "  en: rubies for you!", "messages/fixture.txt:8:3",
     "the text must hold the conversions %d in that order"},
    {"FormatGainsAnotherConversion", "messages/fixture.txt", Edit::Replace, "  en: %d rubies for you!",
     "  en: %s rubies for %d!", "messages/fixture.txt:8:3", "the text must hold the conversions %d"},
    {"FormatWithABarePercent", "messages/fixture.txt", Edit::Replace, "  ja: ルビーを%d個獲得！",
     "  ja: ルビーを%d個 100% 獲得", "messages/fixture.txt:7:3", "a '%' that starts no conversion"},
    {"NotAMessageKey", "messages/fixture.txt", Edit::Append, "", "Welcome\n", "messages/fixture.txt:14:1",
     "expected a message key"},
};

// Adds nothing to TestWithParam: it names the suite and fixes its parameter type.
class ContentErrorsTest : public ::testing::TestWithParam<Case> {};

TEST_P(ContentErrorsTest, NamesThePlaceAndWritesNothing) {
    const Case& c = GetParam();
    ContentCopy content;
    // Databases of an earlier build stand in the output folder and must survive the failure.
    content_test::writeFile(content.outputDir() + "/main.db", "earlier main");
    content_test::writeFile(content.outputDir() + "/en.db", "earlier en");
    content_test::writeFile(content.outputDir() + "/i18n.db", "earlier messages");
    // Taken after the earlier files are written and before the build, so it is the state the
    // failed build has to leave.
    const auto before = content_test::snapshot(content.outputDir());
    switch (c.edit) {
        case Edit::Write:
            content.write(c.file, c.text);
            break;
        case Edit::Append:
            content.write(c.file, content.read(c.file) + c.text);
            break;
        case Edit::Replace:
            content.replace(c.file, c.from, c.text);
            break;
        case Edit::Remove:
            std::filesystem::remove(content.path(c.file));
            break;
    }

    content::BuildResult result;
    // EXPECT and not ASSERT: if the build succeeds by mistake, the test goes on and still reports
    // the messages and the state of the folder.
    EXPECT_FALSE(content::build(content.options(), result));
    // The exact start of the line wanted. Because ": error: " follows directly, 4:1 does not match
    // a message at 4:14, and a case that names only a file does not match a message that has a
    // line number.
    const std::string where = content.root() + "/" + c.where + ": error: ";
    std::string all;
    // One matching message is enough. A single fault may bring others with it:
    // EndingWithoutAnEndingName also leaves episode 2 without chapters 3 to 11.
    bool found = false;
    for (const content::Diagnostic& diagnostic : result.diagnostics.list()) {
        const std::string line = diagnostic.describe();
        all += line + "\n";
        // The place must stand at the very start, and the fragment may follow anywhere. A line
        // shorter than the prefix simply compares as different. Once found is true it stays so,
        // but the loop goes on so that the failure text lists each message.
        found =
            found || (line.compare(0, where.size(), where) == 0 && line.find(c.message) != std::string::npos);
    }
    EXPECT_TRUE(found) << "expected " << c.where << ": error: ..." << c.message << "\ngot:\n" << all;
    // Compares names and contents together, so a changed database, a missing one and an extra file
    // left over each fail here.
    EXPECT_EQ(content_test::snapshot(content.outputDir()), before);
}

// Makes one test for each row. The function passes on the row's name, so a failure reads
// NamesThePlaceAndWritesNothing/Tab instead of ending in a bare index.
INSTANTIATE_TEST_SUITE_P(Sources, ContentErrorsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& test) {
                             return std::string(test.param.name);
                         });

// Random damage to every source: the compiler never crashes or reads out of bounds (the sanitizer
// build watches), and whenever it reports an error the output folder is left as it was.
TEST(ContentDamage, RandomDamageGivesErrorsAndLeavesTheOutputAlone) {
    // One copy serves the 120 rounds, so each round has to put its file back at the end.
    ContentCopy content;
    // Taken in turn by round number: 120 rounds over 8 files give each file 15.
    const std::vector<std::string> files{
        "stories/cast.txt",        "stories/episodes.txt", "stories/ep01/ch01.txt", "stories/ep02/ch01.txt",
        "stories/ep02/ch02-b.txt", "messages/fixture.txt", "art/manifest.txt",      "sound/manifest.txt"};
    std::map<std::string, std::string> originals;
    for (const std::string& file : files) {
        originals[file] = content.read(file);
    }
    // A fixed seed with mt19937, whose output the standard prescribes, repeats the same damage in
    // each run, so the round named in a failure can be reproduced. Reducing the values with %
    // keeps that true, whereas the standard distributions may differ between libraries.
    std::mt19937 random(20240611);
    int failures = 0;
    for (int round = 0; round < 120; ++round) {
        const std::string& file = files[round % files.size()];
        std::string text = originals[file];
        const int damage = 1 + static_cast<int>(random() % 4);
        // A cut at position 0 leaves nothing, and the remainder by a zero size below would be
        // undefined, so the loop ends there.
        for (int i = 0; i < damage && !text.empty(); ++i) {
            const size_t at = random() % text.size();
            switch (random() % 4) {
                case 0:
                    // Any byte value may come up, including NUL, line breaks and bytes that break
                    // a UTF-8 character.
                    text[at] = static_cast<char>(random() % 256);
                    break;
                case 1:
                    text.insert(at, 1, static_cast<char>(random() % 256));
                    break;
                case 2:
                    // Removes one to eight bytes; near the end erase() stops at the last byte, so
                    // position 9 of 10 loses one.
                    text.erase(at, 1 + random() % 8);
                    break;
                default:
                    // Cuts the file off at this position, possibly in the middle of a line or a
                    // character.
                    text.resize(at);
            }
        }
        content.write(file, text);
        // Taken anew each round: a round whose damage still compiles may write new databases, and
        // these are then the state to keep.
        const auto before = content_test::snapshot(content.outputDir());
        content::BuildResult result;
        // A successful build is accepted too, since a change inside a text can leave a valid
        // source; then nothing more is checked in this round.
        if (!content::build(content.options(), result)) {
            ++failures;
            // A failure has to come with an error message; returning false alone would leave the
            // user without a reason.
            EXPECT_TRUE(result.diagnostics.hasErrors()) << file << " round " << round;
            EXPECT_EQ(content_test::snapshot(content.outputDir()), before) << file << " round " << round;
        }
        // Without this, damage would pile up over the rounds and a failure could stem from a file
        // other than the one reported.
        content.write(file, originals[file]);
    }
    // Keeps the test from passing emptily: at least 31 of the 120 rounds must reach the failure
    // checks above.
    EXPECT_GT(failures, 30);
}

}  // namespace
