// What the readers make of the sources: characters, episodes, stories with their pages, message
// texts, and the picture and sound ids, all numbered and ready to be written as rows.
#pragma once

#include "Diagnostics.h"

#include <map>
#include <string>
#include <vector>

namespace content {

// Page kinds, colour treatments, effects and animations as the game reads them.
enum class PageType { Plain = 1, Question = 2, Choice = 3, BranchEnd = 4 };
constexpr int kShaderNormal = 1;
constexpr int kShaderGrey = 2;
constexpr int kShaderSepia = 3;
constexpr int kEffectQuake = 1;
constexpr int kEffectRule = 2;
constexpr int kAnimationBurstOut = 1;

// What a page's text may hold. The text window writes at size 30 in a box about 540 points wide:
// 18 Japanese characters (36 cells, see text::countCells) make a line, and the window pages a
// longer text in parts of a few lines. A page may take at most 12 such lines (about four parts),
// which no page written to be read comes near. An answer's label is fitted into a 330 x 100
// button, so it may take at most 64 cells (32 Japanese characters).
constexpr size_t kTextCellsPerLine = 36;
constexpr size_t kTextMaxLines = 12;
constexpr size_t kLabelMaxCells = 64;
// Points an answer may add or take, and the range of a variant's lower bound.
constexpr int kMaxAnswerPoints = 10;
constexpr int kMaxLower = 1000;
constexpr int kMaxRuby = 10000;
constexpr int kMaxAnswers = 3;

// lang_id of the message rows: the game's lookup returns the Japanese ones.
constexpr int kLangJapanese = 2;
constexpr int kLangEnglish = 1;

// Screen positions a character can take, with their ids.
struct PositionInfo {
    const char* name;
    int id;
    float x, y, scale;  // fractions of the 640 x 1136 design, from the bottom left; sprite scale
};
extern const PositionInfo kPositions[5];

struct Bilingual {
    std::string ja;
    std::string en;
};

struct Sprite {
    int styleId = 0;
    int expressionId = 0;
    std::string path;  // "chara/minato/casual_smile.png"
};

struct Character {
    std::string key;  // "minato"
    int id = 0;
    bool myself = false;
    Bilingual last, first, plate;
    // position id -> (x, y, scale); every character that has sprites gets the five positions.
    std::map<int, PositionInfo> positions;
    std::vector<Sprite> sprites;  // in path order
    Location where;
};

struct Episode {
    int id = 0;
    std::string heroKey;  // "-" for none
    int heroId = 0;
    Bilingual name;
    std::vector<std::string> stills;  // still names in the order listed
    std::vector<int> stillIds;
    Location where;
};

struct StageEntry {
    int characterId = 0;
    int expressionId = 0;
    int shaderId = kShaderNormal;
    int styleId = 0;
    int positionId = 0;
    int animationId = 0;
};

struct Page {
    PageType type = PageType::Plain;
    int speakerId = 0;
    std::string context;  // the Japanese text, exactly as written
    std::string en;       // the English text
    bool hasEn = false;
    int ruby = 0;
    std::string billingId;
    // Story tickets that open the page (@ticket): the reader spends one to read on.
    int ticketNum = 0;
    int backgroundId = 0;
    int backgroundShaderId = kShaderNormal;
    int bgmId = 0;
    int seId = 0;
    int point = 0;
    int transitionId = 0;
    int originalBackgroundId = 0;
    int effectId = 0;
    std::string duration = "0";  // seconds, as written in the source
    std::vector<StageEntry> characters;
    Location where;
};

struct Story {
    int id = 0;
    int episodeId = 0;
    int chapterId = 0;
    int lower = 0;
    std::string name;
    std::string variant;  // the file name's suffix, "" for the chapter's plain file
    std::string file;     // as named in diagnostics
    std::vector<Page> pages;
    // Every total of points a reader can collect through the story, sorted.
    std::vector<int> pointTotals;
    Location where;  // the header
};

struct Message {
    std::string key;
    Bilingual text;
    std::string format;  // the printf conversions the code passes, "" or e.g. "%d"
    Location where;
};

struct PathRow {
    int id = 0;
    std::string path;
};

struct Content {
    std::vector<Character> characters;  // in id order
    std::vector<Episode> episodes;      // in id order
    std::vector<Story> stories;         // in id order
    std::vector<PathRow> images;        // in id order
    std::vector<PathRow> sounds;        // in id order
    std::vector<Message> messages;      // in source order
    size_t pageCount() const;
};

}  // namespace content
