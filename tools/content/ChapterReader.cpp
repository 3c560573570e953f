// One chapter file: its header, then pages of directives and a text, with questions, answers and
// branch ends. The scene (background, treatment, music, the cast on stage) carries from page to
// page; effects, transitions and sound effects belong to the one page that names them.
#include "Readers_internal.h"

#include <algorithm>
#include <set>

namespace content {

namespace {

// Everything needed to return to an earlier moment is held by value, so a plain copy saves and
// restores it; questions use this to start each answer from the same picture. A background of 0
// means none was set yet, and a music id of 0 means silence.
struct Scene {
    int backgroundId = 0;
    int shaderId = kShaderNormal;
    int bgmId = 0;
    std::vector<StageEntry> stage;  // in the order the characters came on
};

// Lives in `m_open` from its @question page to its @join. Questions can be nested, with the
// innermost at the back, and only that one can take answers or be joined.
struct OpenQuestion {
    std::string label;
    Location where;
    Scene scene;  // as the question page shows it: every answer and the branch end start here
    int answers = 0;
    size_t lastChoice = 0;  // page index of the latest answer
    Location lastAnswerWhere;
    // `before` holds the totals when the question is asked, `current` those along the answer being
    // read, and `result` the union over finished answers. From {0}, answers worth 2 and 0 give
    // current {2}, then result {2} with current {0}, and the join makes {0, 2}.
    std::vector<int> before, current, result;  // point totals, see `pointTotals`
};

// A directive waiting for the text line that ends its page.
struct Directive {
    // Points into the lines of the source file, which must stay where they are until the chapter
    // is read.
    const SourceLine* line;
    std::vector<Word> words;  // words[0] is "@name"
};

// The page being read: its directives and text lines until the next page starts.
struct PendingPage {
    // `textLine` is set whenever the page is open, and `enLine` whenever `hasEn` is; finishPage
    // dereferences both on that understanding. `appendingEn` tells which of the two texts an
    // indented line continues.
    std::vector<Directive> directives;
    const SourceLine* textLine = nullptr;
    std::string speakerKey;
    std::string context;
    std::string en;
    bool hasEn = false;
    const SourceLine* enLine = nullptr;
    bool appendingEn = false;
};

const char* const kDirectives =
    "@bg, @still, @show, @hide, @leave, @music, @se, @ticket, @question, @answer, @join";

// Adding one number to every total keeps the list ascending and free of repeats, as mergeInto
// requires of its inputs.
std::vector<int> shifted(const std::vector<int>& totals, int by) {
    std::vector<int> out;
    out.reserve(totals.size());
    for (int total : totals) {
        out.push_back(total + by);
    }
    return out;
}

// Both lists must be sorted and without repeats. A total reachable by two answers is then kept
// once: {1, 3} and {0, 1} give {0, 1, 3}. This keeps the list from growing with every combination
// of answers that ends at the same number.
void mergeInto(std::vector<int>& into, const std::vector<int>& from) {
    std::vector<int> merged;
    merged.reserve(into.size() + from.size());
    std::set_union(into.begin(), into.end(), from.begin(), from.end(), std::back_inserter(merged));
    into.swap(merged);
}

// Applied to each line before anything else, so blank lines and comments neither end a page nor
// become part of a text that runs over several lines.
bool isSkippedLine(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos || text[first] == '#';
}

// The key of a speech line "<key>: <text>" (or "<key>:"), empty when the line is not one.
std::string_view speechKey(std::string_view text) {
    // The key must start with a lower-case letter and run straight up to the colon, so "minato:
    // hi" gives "minato", while "12:30" and "Note: hi" give nothing. Whether such a character
    // exists is left to the caller.
    size_t i = 0;
    while (i < text.size() &&
           ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= '0' && text[i] <= '9') || text[i] == '_')) {
        ++i;
    }
    if (i == 0 || i >= text.size() || text[i] != ':' || text[0] < 'a' || text[0] > 'z') {
        return {};
    }
    return text.substr(0, i);
}

// The text after "<prefix>:", one space after the colon dropped.
std::string_view textAfterColon(std::string_view text, size_t colon) {
    // Only one space is taken, so a second one is kept as part of the text. `colon` is the index
    // of the colon itself: 0 for a narration, 2 for "en:", the key's length for a speech.
    std::string_view rest = text.substr(colon + 1);
    if (!rest.empty() && rest.front() == ' ') {
        rest.remove_prefix(1);
    }
    return rest;
}

// Reads the file line by line, gathering directives and text in `m_pending`. A page is complete
// only when the next page's first line or the end of the file shows that no more text follows;
// finishPage then applies its directives to `m_scene` and the open questions, and stores the page
// in the story. Errors are reported and reading goes on, so one run shows as many as possible. An
// instance serves one file.
class ChapterReader {
public:
    ChapterReader(const SourceFile& file, const Content& content, const Catalog& catalog, Story& story,
                  MissingList& missing, Diagnostics& diagnostics)
        : m_file(file),
          m_content(content),
          m_catalog(catalog),
          m_story(story),
          m_missing(missing),
          m_diagnostics(diagnostics) {}

    void read();

private:
    Location at(const SourceLine& line, size_t offset) const { return m_file.at(line, offset); }
    Location at(const Directive& directive, size_t word) const {
        return m_file.at(*directive.line, directive.words[word].offset);
    }
    void error(const Location& where, std::string message) { m_diagnostics.error(where, std::move(message)); }

    bool readHeaderLine(const SourceLine& line);
    void finishHeader(const SourceLine* line);
    void readPageLine(const SourceLine& line);
    void readTextLine(const SourceLine& line, std::string_view text, size_t offset);
    bool looksLikePageStart(std::string_view text) const;
    void finishPage();
    void finishFile();

    // Directives of the finished page, applied to `page` and the scene.
    void applyStructure(const std::vector<Directive>& directives, Page& page);
    void applyScene(const std::vector<Directive>& directives, Page& page);
    void applyBackground(const Directive& directive, bool still, Page& page);
    void applyShow(const Directive& directive);
    StageEntry* onStage(const std::string& key);
    const Character* stagedCharacter(const Directive& directive, size_t word);
    void checkText(const std::string& text, const SourceLine& line, bool label);

    // Points gained inside an answer belong to that answer, outside any question to the chapter.
    // What this returns changes when `m_open` grows or shrinks, so call it on the intended side of
    // a push or pop.
    std::vector<int>& currentTotals() { return m_open.empty() ? m_totals : m_open.back().current; }

    const SourceFile& m_file;
    const Content& m_content;
    const Catalog& m_catalog;
    Story& m_story;
    MissingList& m_missing;
    Diagnostics& m_diagnostics;

    bool m_inHeader = true;
    bool m_sawEpisode = false;
    bool m_sawChapter = false;
    bool m_sawVariant = false;
    PendingPage m_pending;
    bool m_pageOpen = false;  // a text line was read; its page ends at the next page's first line
    Scene m_scene;
    std::vector<OpenQuestion> m_open;
    std::map<std::string, int> m_labels;  // every question label of the file -> its line
    // Starts with the single total 0, not empty: shifting an empty list by an answer's points
    // would leave it empty.
    std::vector<int> m_totals{0};
    bool m_previousWasQuestion = false;
    std::string m_previousLabel;
};

void ChapterReader::read() {
    for (const SourceLine& line : m_file.lines()) {
        if (isSkippedLine(line.text)) {
            continue;
        }
        if (m_inHeader) {
            // The first line that is no header line closes the header and is itself part of the
            // first page, so it goes on to readPageLine.
            if (readHeaderLine(line)) {
                continue;
            }
            finishHeader(&line);
        }
        readPageLine(line);
    }
    // A file with only header lines, or with none at all, still has its header checked.
    if (m_inHeader) {
        finishHeader(nullptr);
    }
    finishFile();
}

// Returns false only for a line that does not begin with a header word. A faulty header line is
// reported and returns true, so one mistake does not turn the rest of the header into page lines.
bool ChapterReader::readHeaderLine(const SourceLine& line) {
    const std::vector<Word> words = splitWords(line.text);
    const std::string_view keyword = words.front().text;
    if (keyword != "episode" && keyword != "chapter" && keyword != "variant") {
        return false;
    }
    const Location where = at(line, words.front().offset);
    if (keyword == "episode" || keyword == "chapter") {
        // The two keywords share all their checks; only the flag and the expected number differ.
        // The expected one is already in the story when reading starts.
        bool& seen = keyword == "episode" ? m_sawEpisode : m_sawChapter;
        const int expected = keyword == "episode" ? m_story.episodeId : m_story.chapterId;
        if (seen) {
            error(where, std::string(keyword) + " is given twice");
            return true;
        }
        seen = true;
        const std::optional<long> value =
            words.size() == 2 ? parseInteger(words[1].text, 1, 999) : std::nullopt;
        if (!value) {
            error(where, "expected '" + std::string(keyword) + " <number>'");
        } else if (*value != expected) {
            error(at(line, words[1].offset), "the header says " + std::string(keyword) + " " +
                                                 std::to_string(*value) + " but the file's name says " +
                                                 std::to_string(expected));
        }
        return true;
    }
    if (m_sawVariant) {
        error(where, "variant is given twice");
        return true;
    }
    m_sawVariant = true;
    // variant lower <points> [name <name>], in either order.
    bool sawLower = false;
    // Fields come in pairs of name and value, hence the step of 2. In "variant lower -5 name sad"
    // the fields are at 1 and 3. A name at the end of the line without its value fails the first
    // test.
    for (size_t i = 1; i < words.size(); i += 2) {
        const std::string_view field = words[i].text;
        if (i + 1 >= words.size() || (field != "lower" && field != "name")) {
            error(at(line, words[i].offset), "expected 'variant lower <points> [name <name>]'");
            return true;
        }
        const Word& value = words[i + 1];
        if (field == "lower") {
            const std::optional<long> lower = parseInteger(value.text, -kMaxLower, kMaxLower);
            if (!lower) {
                error(at(line, value.offset), "lower bound '" + std::string(value.text) +
                                                  "' is not a whole number from -1000 to 1000");
                return true;
            }
            m_story.lower = static_cast<int>(*lower);
            sawLower = true;
        } else {
            if (!isName(value.text)) {
                error(at(line, value.offset),
                      "'" + std::string(value.text) +
                          "' is not a variant name (lower-case letters, digits, '_')");
                return true;
            }
            m_story.name = std::string(value.text);
        }
    }
    if (!sawLower) {
        error(where, "the variant line needs its lower bound: 'variant lower <points> [name <name>]'");
    }
    return true;
}

// `line` is the first page line, or null if the file ended within the header; the errors then
// point at the start of the file.
void ChapterReader::finishHeader(const SourceLine* line) {
    m_inHeader = false;
    const Location where = line ? at(*line, 0) : Location{m_file.name(), 1, 1};
    if (!m_sawEpisode || !m_sawChapter) {
        error(where, "a chapter file starts with its header: 'episode <n>' and 'chapter <n>' lines");
    }
    if (!m_story.variant.empty() && !m_sawVariant) {
        error(where, "the variant header is missing: a file named -" + m_story.variant +
                         " is a variant and needs 'variant lower <points> [name <name>]'");
    }
}

// Deliberately narrower than what readTextLine accepts, because ordinary prose must be able to
// continue a text. "note: ..." passes unless note is in the cast, and a leading colon counts only
// with a space after it.
bool ChapterReader::looksLikePageStart(std::string_view text) const {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return false;
    }
    text.remove_prefix(first);
    if (text.front() == '@' && text.size() > 1 && text[1] >= 'a' && text[1] <= 'z') {
        return true;
    }
    if (text.compare(0, 3, "en:") == 0 || text.compare(0, 2, ": ") == 0) {
        return true;
    }
    const std::string_view key = speechKey(text);
    return !key.empty() && m_catalog.characters.count(std::string(key)) > 0;
}

void ChapterReader::readPageLine(const SourceLine& line) {
    const std::string_view text = line.text;
    // Two leading spaces continue a text only while a page is open; before that, indentation is
    // ignored and the line is read as usual. Exactly two spaces are removed, so deeper indentation
    // stays in the text.
    if (m_pageOpen && text.compare(0, 2, "  ") == 0) {
        const std::string_view more = text.substr(2);
        if (looksLikePageStart(more)) {
            error(at(line, 2),
                  "this indented line continues the text above, yet it reads like a new page; "
                  "indent only the lines that continue a text");
            return;
        }
        std::string& target = m_pending.appendingEn ? m_pending.en : m_pending.context;
        target += '\n';
        target += more;
        return;
    }
    const size_t first = text.find_first_not_of(' ');
    const std::string_view rest = text.substr(first);
    // Tested before speech lines, as "en:" has the same shape as a character's key. It returns
    // before the open page is closed, since the translation still belongs to that page.
    if (rest.compare(0, 3, "en:") == 0) {
        if (!m_pageOpen) {
            error(at(line, first), "an en: line belongs right after the text line of its page");
            return;
        }
        if (m_pending.hasEn) {
            error(at(line, first), "a second en: line for one page (the first is at line " +
                                       std::to_string(m_pending.enLine->number) + ")");
            return;
        }
        m_pending.hasEn = true;
        m_pending.enLine = &line;
        m_pending.appendingEn = true;
        m_pending.en = std::string(textAfterColon(rest, 2));
        return;
    }
    // Continuations and the translation have returned by now, so this line starts a new page and
    // the open one is complete.
    if (m_pageOpen) {
        finishPage();
    }
    if (rest.front() == '@') {
        m_pending.directives.push_back({&line, splitWords(text)});
        return;
    }
    readTextLine(line, rest, first);
}

void ChapterReader::readTextLine(const SourceLine& line, std::string_view text, size_t offset) {
    // A line in error still ends its page, so that the lines after it read as they were meant.
    m_pending.textLine = &line;
    m_pageOpen = true;
    if (text.front() == ':') {
        m_pending.context = std::string(textAfterColon(text, 0));
        return;
    }
    const std::string_view key = speechKey(text);
    if (key.empty()) {
        error(at(line, offset),
              "expected a page line: a directive (@bg ...), a speech (minato: ...) or "
              "a narration (: ...)");
        return;
    }
    if (!m_catalog.characters.count(std::string(key))) {
        error(at(line, offset), "unknown character '" + std::string(key) + "' (not in cast.txt)");
        return;
    }
    m_pending.speakerKey = std::string(key);
    m_pending.context = std::string(textAfterColon(text, key.size()));
}

void ChapterReader::finishPage() {
    m_pageOpen = false;
    // The pending page is replaced by a fresh one before the work starts, so directives and flags
    // such as `appendingEn` cannot leak into the next page.
    PendingPage pending = std::move(m_pending);
    m_pending = PendingPage();
    if (m_story.pages.size() >= 100000) {
        if (m_story.pages.size() == 100000) {
            error(at(*pending.textLine, 0), "a chapter holds at most 100000 pages");
        }
        return;
    }
    Page page;
    page.where = at(*pending.textLine, 0);
    page.context = std::move(pending.context);
    page.en = std::move(pending.en);
    page.hasEn = pending.hasEn;
    if (!pending.speakerKey.empty()) {
        // at() finds the key because readTextLine stores a speaker only after looking it up in the
        // same catalog. An unknown speaker leaves the page without one.
        page.speakerId = m_content.characters[m_catalog.characters.at(pending.speakerKey)].id;
    }
    // Structure goes first: @answer and @join put back the scene of the question page, and the
    // page's own @bg, @show and so on must apply on top of it. The other way round they would be
    // lost.
    applyStructure(pending.directives, page);
    applyScene(pending.directives, page);

    const bool label = page.type == PageType::Choice;
    checkText(page.context, *pending.textLine, label);
    if (page.hasEn) {
        checkText(page.en, *pending.enLine, label);
    }
    // `m_previousWasQuestion` still describes the page before this one; it is updated just below.
    // A faulty @answer leaves the page type unchanged and so brings this error as well.
    if (m_previousWasQuestion && page.type != PageType::Choice) {
        error(page.where, "the page after question " + m_previousLabel + " must be its first @answer");
    }
    m_previousWasQuestion = page.type == PageType::Question;
    // Taken after applyScene, so the saved scene includes what the question page itself changed.
    // applyStructure opened the question too early to know that.
    if (page.type == PageType::Question && !m_open.empty()) {
        m_open.back().scene = m_scene;
    }
    m_story.pages.push_back(std::move(page));
}

// The first structural directive of the page decides; further ones are reported and ignored. Scene
// directives are left to applyScene, which in turn skips these three.
void ChapterReader::applyStructure(const std::vector<Directive>& directives, Page& page) {
    const Directive* structural = nullptr;
    for (const Directive& directive : directives) {
        const std::string_view name = directive.words.front().text;
        if (name != "@question" && name != "@answer" && name != "@join") {
            continue;
        }
        if (structural) {
            error(at(directive, 0), "a page is one question, answer or branch end; this one already has " +
                                        std::string(structural->words.front().text) + " at line " +
                                        std::to_string(structural->line->number));
            continue;
        }
        structural = &directive;
    }
    if (!structural) {
        return;
    }
    const Directive& directive = *structural;
    const std::string_view name = directive.words.front().text;
    // The page is not stored yet, so the present count is the index it will get.
    const size_t pageIndex = m_story.pages.size();
    if (name == "@question") {
        if (directive.words.size() != 2 || !isLabel(directive.words[1].text)) {
            error(at(directive, 0), "expected '@question <label>' (a label of letters, digits and '_')");
            return;
        }
        const std::string label(directive.words[1].text);
        if (auto seen = m_labels.find(label); seen != m_labels.end()) {
            error(at(directive, 1),
                  "question " + label + " is already used at line " + std::to_string(seen->second));
            return;
        }
        // Reported without returning: the question is still opened, so its answers and its join do
        // not produce errors of their own.
        if (pageIndex == 0) {
            error(at(directive, 0), "a chapter cannot open with a question: put a page before it");
        }
        m_labels.emplace(label, directive.line->number);
        page.type = PageType::Question;
        OpenQuestion question;
        question.label = label;
        question.where = at(directive, 0);
        // Has to be read before the push below, after which currentTotals() would mean the new
        // question's own empty list.
        question.before = currentTotals();
        m_open.push_back(std::move(question));
        m_previousLabel = label;
        return;
    }
    if (name == "@answer") {
        if (m_open.empty()) {
            error(at(directive, 0), "an answer outside a question: @answer belongs after a @question page");
            return;
        }
        OpenQuestion& question = m_open.back();
        if (question.answers == kMaxAnswers) {
            error(at(directive, 0), "question " + question.label + " already has 3 answers (at most 3)");
            return;
        }
        // @answer [points] [ruby <n>]
        int points = 0;
        int ruby = 0;
        size_t i = 1;
        // Points may be left out: "@answer ruby 50" costs 50 and is worth 0 points. In "@answer 2
        // ruby 50" the points move i to 2, and the price part must then be exactly the last two
        // words.
        if (i < directive.words.size() && directive.words[i].text != "ruby") {
            const std::optional<long> value =
                parseInteger(directive.words[i].text, -kMaxAnswerPoints, kMaxAnswerPoints);
            if (!value) {
                error(at(directive, i), "points '" + std::string(directive.words[i].text) +
                                            "' are not a whole number from -10 to +10");
                return;
            }
            points = static_cast<int>(*value);
            ++i;
        }
        if (i < directive.words.size()) {
            const std::optional<long> value =
                directive.words[i].text == "ruby" && i + 2 == directive.words.size()
                    ? parseInteger(directive.words[i + 1].text, 1, kMaxRuby)
                    : std::nullopt;
            if (!value) {
                error(at(directive, i), "expected '@answer <points> [ruby <price from 1 to 10000>]'");
                return;
            }
            ruby = static_cast<int>(*value);
        }
        // Two answer labels on neighbouring pages mean the first has nothing to show: with the
        // label at page 5 and the next answer at page 6, 5 + 1 equals 6. The error names the line
        // of the earlier answer, where the page is wanted.
        if (question.answers > 0 && question.lastChoice + 1 == pageIndex) {
            error(question.lastAnswerWhere,
                  "answer " + std::to_string(question.answers) + " of question " + question.label +
                      " has no page after its label: the reader would be stuck there; "
                      "write at least one page for it");
        }
        // The previous answer ends where this one starts, so its totals are put away now. The
        // first answer has no predecessor, and the last one is merged by @join.
        if (question.answers > 0) {
            mergeInto(question.result, question.current);
        }
        ++question.answers;
        // Counted from `before`, not from the previous answer, because the reader takes only one
        // of them. Questions joined inside this answer later replace `current` with their own
        // result.
        question.current = shifted(question.before, points);
        question.lastChoice = pageIndex;
        question.lastAnswerWhere = at(directive, 0);
        // Drops whatever the previous answer did to background, music and stage.
        m_scene = question.scene;
        page.type = PageType::Choice;
        page.point = points;
        page.ruby = ruby;
        // For story 12, the second answer of question gift gives "choice_12_gift_2". The answer's
        // number is its place in the question, so putting an answer before a paid one or swapping
        // them changes the id. Free answers get none.
        if (ruby > 0) {
            // Bought answers are kept by episode, chapter and this id, so it is made from names
            // that survive edits of the pages around it: the story, the question and the answer.
            page.billingId = "choice_" + std::to_string(m_story.id) + "_" + question.label + "_" +
                             std::to_string(question.answers);
        }
        return;
    }
    // @join <label>
    if (directive.words.size() != 2) {
        error(at(directive, 0), "expected '@join <question label>'");
        return;
    }
    const std::string label(directive.words[1].text);
    const Location where = at(directive, 1);
    auto open =
        std::find_if(m_open.begin(), m_open.end(), [&](const OpenQuestion& q) { return q.label == label; });
    // Labels stay in `m_labels` after the join, which keeps them unique in the file and lets this
    // tell a question joined earlier from one that never existed.
    if (open == m_open.end()) {
        if (auto seen = m_labels.find(label); seen != m_labels.end()) {
            error(where,
                  "question " + label + " (line " + std::to_string(seen->second) + ") is already joined");
        } else {
            error(where, "there is no question " + label + " to join");
        }
        return;
    }
    // Only the innermost question may be joined. Closing an outer one first would leave the inner
    // one with no place to hand its totals to.
    if (open + 1 != m_open.end()) {
        const OpenQuestion& inner = m_open.back();
        error(where, "question " + inner.label + " (line " + std::to_string(inner.where.line) + ") inside " +
                         label + " is still open: join " + inner.label + " first");
        return;
    }
    // The question is taken off the stack before its totals are passed on, so that currentTotals()
    // below means the enclosing answer, or the chapter if no question is left open.
    OpenQuestion question = std::move(m_open.back());
    m_open.pop_back();
    if (question.answers < 2) {
        error(question.where,
              "question " + label + " has " +
                  (question.answers == 0 ? std::string("no answers") : std::string("only one answer")) +
                  "; a question has 2 or 3 (@answer)");
    }
    // Brings in the last answer, which no later @answer has put away. The union replaces the outer
    // totals rather than adding to them, as `before` already contained them.
    mergeInto(question.result, question.current);
    currentTotals() = std::move(question.result);
    // The answers may end in different scenes, so the page after the branch goes back to the
    // question's scene and has to name any change it wants.
    m_scene = question.scene;
    page.type = PageType::BranchEnd;
}

// Returns null after reporting an unknown key, so callers just stop. The character need not be on
// stage; onStage answers that.
const Character* ChapterReader::stagedCharacter(const Directive& directive, size_t word) {
    const std::string key(directive.words[word].text);
    const auto found = m_catalog.characters.find(key);
    if (found == m_catalog.characters.end()) {
        error(at(directive, word), "unknown character '" + key + "' (not in cast.txt)");
        return nullptr;
    }
    return &m_content.characters[found->second];
}

// The pointer goes into the stage vector and is good only until an entry is added or removed. Null
// means the character is not on stage or not in the cast, and nothing is reported.
StageEntry* ChapterReader::onStage(const std::string& key) {
    const auto found = m_catalog.characters.find(key);
    if (found == m_catalog.characters.end()) {
        return nullptr;
    }
    const int id = m_content.characters[found->second].id;
    for (StageEntry& entry : m_scene.stage) {
        if (entry.characterId == id) {
            return &entry;
        }
    }
    return nullptr;
}

// Directives act on the carried scene in the order written, and the page then receives a copy of
// the outcome. Sound effects, tickets and transitions are written to the page alone, so they end
// with it.
void ChapterReader::applyScene(const std::vector<Directive>& directives, Page& page) {
    const Directive* background = nullptr;
    const Directive* music = nullptr;
    const Directive* effect = nullptr;
    const Directive* ticket = nullptr;
    std::set<int> leaving;
    // Characters that left on the previous page are gone.
    m_scene.stage.erase(std::remove_if(m_scene.stage.begin(), m_scene.stage.end(),
                                       [](const StageEntry& entry) { return entry.animationId != 0; }),
                        m_scene.stage.end());
    // Read before the directives run but after applyStructure, so on an answer page it is the
    // question's background, not the one the previous answer ended with.
    const int previousBackground = m_scene.backgroundId;
    for (const Directive& directive : directives) {
        const std::string_view name = directive.words.front().text;
        // Fills the slot even if the directive later proves faulty, so a second one on the page is
        // reported in that case too. The error names the line of the first.
        const auto once = [&](const Directive*& slot, const char* what) {
            if (slot) {
                error(at(directive, 0), std::string("a second ") + what +
                                            " on one page (the first is at line " +
                                            std::to_string(slot->line->number) + ")");
                return false;
            }
            slot = &directive;
            return true;
        };
        if (name == "@question" || name == "@answer" || name == "@join") {
            continue;
        }
        if (name == "@bg" || name == "@still") {
            if (once(background, "background")) {
                applyBackground(directive, name == "@still", page);
            }
        } else if (name == "@show") {
            applyShow(directive);
        } else if (name == "@hide" || name == "@leave") {
            if (directive.words.size() != 2) {
                error(at(directive, 0), "expected '" + std::string(name) + " <character>'" +
                                            (name == "@hide" ? " or '@hide all'" : ""));
                continue;
            }
            if (name == "@hide" && directive.words[1].text == "all") {
                // Removes everyone at once, including a character that an earlier @leave on this
                // page had sent off.
                m_scene.stage.clear();
                continue;
            }
            const Character* character = stagedCharacter(directive, 1);
            if (!character) {
                continue;
            }
            StageEntry* entry = onStage(character->key);
            if (!entry) {
                error(at(directive, 1), character->key + " is not on stage");
                continue;
            }
            if (name == "@hide") {
                // Turns the pointer from onStage into an index for erase; `entry` is not valid
                // after this.
                m_scene.stage.erase(m_scene.stage.begin() + (entry - m_scene.stage.data()));
            } else {
                // A leaving character stays on this page to play the animation and is removed when
                // the next page's scene is applied. Until then it still occupies its position, so
                // nobody else can be put there on the same page.
                entry->animationId = kAnimationBurstOut;
                leaving.insert(entry->characterId);
            }
        } else if (name == "@music") {
            if (!once(music, "@music")) {
                continue;
            }
            if (directive.words.size() != 2) {
                error(at(directive, 0), "expected '@music <piece>' or '@music stop'");
                continue;
            }
            const std::string piece(directive.words[1].text);
            if (piece == "stop") {
                m_scene.bgmId = 0;
                continue;
            }
            const auto found = m_catalog.music.find(piece);
            if (found == m_catalog.music.end()) {
                // The file is noted as missing in any case, while the error needs a known list of
                // sounds. If the piece is not found, the music that was playing carries on.
                m_missing.add("bgm/" + piece + ".m4a", at(directive, 1));
                if (m_catalog.soundKnown) {
                    error(at(directive, 1),
                          "unknown music '" + piece + "': the sound build makes no bgm/" + piece);
                }
                continue;
            }
            m_scene.bgmId = found->second;
        } else if (name == "@se") {
            if (!once(effect, "@se")) {
                continue;
            }
            if (directive.words.size() != 2) {
                error(at(directive, 0), "expected '@se <effect>'");
                continue;
            }
            const std::string sound(directive.words[1].text);
            const auto found = m_catalog.effects.find(sound);
            if (found == m_catalog.effects.end()) {
                m_missing.add("se/" + sound + ".m4a", at(directive, 1));
                if (m_catalog.soundKnown) {
                    error(at(directive, 1),
                          "unknown sound effect '" + sound + "': the sound build makes no se/" + sound);
                }
                continue;
            }
            page.seId = found->second;
        } else if (name == "@ticket") {
            if (!once(ticket, "@ticket")) {
                continue;
            }
            if (directive.words.size() != 1) {
                error(at(directive, 1), "expected '@ticket' alone: a page costs one story ticket");
                continue;
            }
            page.ticketNum = 1;
        } else {
            error(at(directive, 0),
                  "unknown directive " + std::string(name) + " (known: " + kDirectives + ")");
        }
    }
    // Positions are checked once the page's directives are all applied, so that two characters
    // can trade places on one page.
    std::map<int, const StageEntry*> taken;
    for (const StageEntry& entry : m_scene.stage) {
        // Suppose a stands left and b right, and the page says a right, then b left. After the
        // first directive both are right, but by now they are apart and no error arises. Checking
        // inside applyShow would refuse the swap.
        auto [slot, added] = taken.emplace(entry.positionId, &entry);
        if (!added) {
            std::string first, second, position;
            for (const Character& character : m_content.characters) {
                first = character.id == slot->second->characterId ? character.key : first;
                second = character.id == entry.characterId ? character.key : second;
            }
            for (const PositionInfo& info : kPositions) {
                position = info.id == entry.positionId ? info.name : position;
            }
            error(page.where, first + " and " + second + " would both stand at " + position +
                                  " on this page; move or @hide one of them");
        }
    }
    // Only a page with a transition or a quake records the picture it starts from;
    // `previousBackground` is the one shown before this page's @bg or @still.
    if (page.effectId != 0) {
        page.originalBackgroundId = previousBackground;
    }
    page.backgroundId = m_scene.backgroundId;
    page.backgroundShaderId = m_scene.shaderId;
    page.bgmId = m_scene.bgmId;
    page.characters = m_scene.stage;
    for (StageEntry& entry : page.characters) {
        if (!leaving.count(entry.characterId)) {
            entry.animationId = 0;
        }
    }
}

// Checks every word before touching the scene, so a faulty directive keeps the old background and
// treatment and sets no effect on the page.
void ChapterReader::applyBackground(const Directive& directive, bool still, Page& page) {
    const std::vector<Word>& words = directive.words;
    const char* const usage =
        still ? "expected '@still <name> [normal|grey|sepia] [rule <mask> <seconds> | quake "
                "<seconds>]'"
              : "expected '@bg <place_time> [normal|grey|sepia] [rule <mask> <seconds> | "
                "quake <seconds>]'";
    if (words.size() < 2) {
        error(at(directive, 0), usage);
        return;
    }
    const std::string name(words[1].text);
    int imageId = 0;
    if (still) {
        const auto found = m_catalog.stills.find(name);
        if (found == m_catalog.stills.end()) {
            error(at(directive, 1), "unknown still '" + name + "': list it under 'stills' of its episode");
            return;
        }
        // The catalog pairs each still with its id and the episode that lists it; the second value
        // is compared here.
        if (found->second.second != m_story.episodeId) {
            error(at(directive, 1), "still " + name + " belongs to episode " +
                                        std::to_string(found->second.second) + " and unlocks only there");
            return;
        }
        imageId = found->second.first;
    } else {
        const auto found = m_catalog.backgrounds.find(name);
        if (found == m_catalog.backgrounds.end()) {
            m_missing.add("bg/" + name + ".png", at(directive, 1));
            if (m_catalog.artKnown) {
                error(at(directive, 1),
                      "unknown background '" + name + "': the art build makes no bg/" + name);
            }
            return;
        }
        imageId = found->second;
    }
    // The treatment is not inherited from the previous background: "@bg" with no treatment returns
    // to normal even after a grey one.
    int shader = kShaderNormal;
    size_t i = 2;
    if (i < words.size()) {
        if (words[i].text == "normal" || words[i].text == "grey" || words[i].text == "sepia") {
            shader = words[i].text == "grey"    ? kShaderGrey
                     : words[i].text == "sepia" ? kShaderSepia
                                                : kShaderNormal;
            ++i;
        }
    }
    if (i < words.size()) {
        const std::string_view kind = words[i].text;
        // The counts must come out exactly, so extra words are errors. In "@bg park_day grey rule
        // mask 1.5" there are 6 words, the treatment moves i to 3, and 3 + 3 equals 6. For quake
        // one word follows instead of two.
        if (kind == "rule" && i + 3 == words.size()) {
            const std::string mask(words[i + 1].text);
            const auto found = m_catalog.rules.find(mask);
            if (found == m_catalog.rules.end()) {
                m_missing.add("rule/" + mask + ".png", at(directive, i + 1));
                if (m_catalog.artKnown) {
                    error(at(directive, i + 1),
                          "unknown rule mask '" + mask + "': the art build makes no rule/" + mask);
                }
                return;
            }
            if (!isSeconds(words[i + 2].text, 10.0)) {
                error(at(directive, i + 2),
                      "'" + std::string(words[i + 2].text) +
                          "' is not a length in seconds (more than 0, at most 10, like 1.5)");
                return;
            }
            page.effectId = kEffectRule;
            page.transitionId = found->second;
            page.duration = std::string(words[i + 2].text);
        } else if (kind == "quake" && i + 2 == words.size()) {
            if (!isSeconds(words[i + 1].text, 10.0)) {
                error(at(directive, i + 1),
                      "'" + std::string(words[i + 1].text) +
                          "' is not a length in seconds (more than 0, at most 10, like 0.8)");
                return;
            }
            page.effectId = kEffectQuake;
            page.duration = std::string(words[i + 1].text);
        } else {
            error(at(directive, i), usage);
            return;
        }
    }
    m_scene.backgroundId = imageId;
    m_scene.shaderId = shader;
}

// Places a character or changes one already on stage. Each call builds the whole entry again, so
// style, expression and treatment left out fall back or fail; nothing is taken over from how the
// character looked before.
void ChapterReader::applyShow(const Directive& directive) {
    const std::vector<Word>& words = directive.words;
    if (words.size() < 4 || words.size() > 6) {
        error(at(directive, 0), "expected '@show <character> <position> <expression> [style] [grey|sepia]'");
        return;
    }
    const Character* character = stagedCharacter(directive, 1);
    if (!character) {
        return;
    }
    if (character->myself) {
        error(at(directive, 1), character->key + " is the heroine, who is never drawn");
        return;
    }
    const PositionInfo* position = nullptr;
    for (const PositionInfo& info : kPositions) {
        position = words[2].text == info.name ? &info : position;
    }
    if (!position) {
        error(at(directive, 2), "unknown position '" + std::string(words[2].text) +
                                    "' (left, center, right, left_far, right_far)");
        return;
    }
    std::string style = "casual";
    int shader = kShaderNormal;
    bool sawStyle = false, sawShader = false;
    for (size_t i = 4; i < words.size(); ++i) {
        const std::string_view word = words[i].text;
        if (word == "grey" || word == "sepia" || word == "normal") {
            if (sawShader) {
                error(at(directive, i), "a second colour treatment");
                return;
            }
            sawShader = true;
            shader = word == "grey" ? kShaderGrey : word == "sepia" ? kShaderSepia : kShaderNormal;
        } else {
            // The style must come before the treatment, and each at most once. "suit sepia" is
            // accepted, "sepia suit" is not, because a plain word after a treatment ends up here.
            if (sawStyle || sawShader) {
                error(at(directive, i),
                      "expected '@show <character> <position> <expression> [style] [grey|sepia]'");
                return;
            }
            sawStyle = true;
            style = std::string(word);
        }
    }
    const std::string expression(words[3].text);
    const std::string path = "chara/" + character->key + "/" + style + "_" + expression + ".png";
    const auto styleId = m_catalog.styles.find(style);
    const auto expressionId = m_catalog.expressions.find(expression);
    const Sprite* sprite = nullptr;
    // A style and an expression can both be known from other characters while this one has no such
    // combination, so the character's own sprites must be searched as well.
    if (styleId != m_catalog.styles.end() && expressionId != m_catalog.expressions.end()) {
        for (const Sprite& candidate : character->sprites) {
            if (candidate.styleId == styleId->second && candidate.expressionId == expressionId->second) {
                sprite = &candidate;
            }
        }
    }
    if (!sprite) {
        m_missing.add(path, at(directive, 3));
        if (m_catalog.artKnown) {
            error(at(directive, 3), "no sprite for " + character->key + " in style " + style +
                                        " with expression " + expression + ": the art build makes no " +
                                        path);
        }
        return;
    }
    StageEntry entry;
    entry.characterId = character->id;
    entry.expressionId = sprite->expressionId;
    entry.styleId = sprite->styleId;
    entry.shaderId = shader;
    entry.positionId = position->id;
    // A character already on stage is replaced in place, which keeps the order in which the cast
    // came on; a newcomer goes to the end. One that has been told to leave on this page is
    // refused, since the new entry would wipe out its animation.
    if (StageEntry* existing = onStage(character->key)) {
        if (existing->animationId != 0) {
            error(at(directive, 1), character->key + " leaves on this page and cannot be shown on it too");
            return;
        }
        *existing = entry;
    } else {
        m_scene.stage.push_back(entry);
    }
}

// An answer's text goes on a button and is measured in cells; other texts are measured by the
// lines they take once wrapped. Both languages of a page go through here separately, and an error
// points at the line where that text begins.
void ChapterReader::checkText(const std::string& text, const SourceLine& line, bool label) {
    const Location where = at(line, 0);
    if (label) {
        const size_t cells = text::countCells(text);
        if (cells > kLabelMaxCells) {
            error(where, "the answer's label is too long for its button: " + std::to_string(cells) +
                             " cells, at most 64 (32 Japanese characters)");
        }
    } else {
        const size_t lines = text::countWrappedLines(text, kTextCellsPerLine);
        if (lines > kTextMaxLines) {
            error(where, "the text is too long for the text window: it takes " + std::to_string(lines) +
                             " lines of 18 Japanese (36 narrow) characters, at most 12; split the page");
        }
    }
    // A bracketed lower-case word that is not a name placeholder is most likely a misspelt one.
    for (size_t open = text.find('['); open != std::string::npos; open = text.find('[', open + 1)) {
        // With no closing bracket after this point, no later opening one can have a partner
        // either, so the search ends. Only words shaped like a name are suspected; "[Sigh]" or
        // "[two words]" passes without a warning.
        const size_t close = text.find(']', open);
        if (close == std::string::npos) {
            break;
        }
        const std::string word = text.substr(open + 1, close - open - 1);
        if (isName(word) && word != "namae" && word != "myouji" && word != "name") {
            m_diagnostics.warning(where,
                                  "[" + word + "] is not a name placeholder ([namae], [myouji], [name])");
        }
    }
}

// The last page has no following line to close it, so it is finished first. Directives still
// pending after that have no text line at all, and questions still open were never joined.
void ChapterReader::finishFile() {
    if (m_pageOpen) {
        finishPage();
    }
    if (!m_pending.directives.empty()) {
        error(at(m_pending.directives.front(), 0),
              "directives without a page: a page ends with its text line");
    }
    for (const OpenQuestion& question : m_open) {
        error(question.where,
              "question " + question.label + " is never joined (@join " + question.label + ")");
    }
    if (m_story.pages.empty()) {
        error(m_file.whole(), "the chapter has no pages");
        return;
    }
    const Page& first = m_story.pages.front();
    if (first.backgroundId == 0) {
        error(first.where,
              "the first page has no background: begin the chapter with @bg or @still "
              "(@bg black for none)");
    }
    // Copied once all pages are in. A question left open has not handed its answers' points to
    // `m_totals`, so the list is complete only for a file without that error.
    m_story.pointTotals = m_totals;
}

}  // namespace

// The caller fills in the story's id, episode, chapter and variant beforehand. The cast and
// episodes must have been read as well, because characters and stills are looked up through the
// catalog and its indexes into `content`.
void readChapter(const SourceFile& file, const Content& content, const Catalog& catalog, Story& story,
                 MissingList& missing, Diagnostics& diagnostics) {
    ChapterReader(file, content, catalog, story, missing, diagnostics).read();
}

}  // namespace content
