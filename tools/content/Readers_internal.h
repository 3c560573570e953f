// Helpers shared by the source readers: words of a line with their places, strict numbers,
// names, and the "Japanese | English" pairs.
#pragma once

#include "ContentModel.h"
#include "Diagnostics.h"
#include "Manifest.h"
#include "SourceFile.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace content {

// One word of a line and where it starts in the line.
struct Word {
    std::string_view text;
    size_t offset = 0;
};

// The words of `text` split at spaces. A word starting with '#' and everything after it is a
// comment and left out.
std::vector<Word> splitWords(std::string_view text, size_t baseOffset = 0);

// A whole decimal integer with an optional sign, within [minimum, maximum].
std::optional<long> parseInteger(std::string_view text, long minimum, long maximum);
// A decimal number of seconds like "1.5" (digits with at most one point, no sign), at most
// `maximum`; the text is kept as written.
bool isSeconds(std::string_view text, double maximum);
// A name of lower-case ASCII letters, digits and '_', starting with a letter.
bool isName(std::string_view text);
// A label of ASCII letters, digits and '_' (question labels).
bool isLabel(std::string_view text);

// Splits "Japanese | English" at its first '|', trimming the spaces around both halves. False
// when there is no '|'.
bool splitBilingual(std::string_view text, Bilingual* out, size_t* barOffset);

// Lookups the chapter reader needs, built from the manifests, the cast and the episodes.
struct Catalog {
    std::map<std::string, int> backgrounds;             // "harbor_day" -> image id
    std::map<std::string, int> rules;                   // "circle" -> image id
    std::map<std::string, std::pair<int, int>> stills;  // "minato_lamp" -> (image id, episode id)
    std::map<std::string, int> music;                   // "daily" -> sound id
    std::map<std::string, int> effects;                 // "door" -> sound id
    std::map<std::string, int> styles;                  // "casual" -> style id
    std::map<std::string, int> expressions;             // "smile" -> expression id
    std::map<std::string, size_t> characters;           // key -> index in Content::characters
    std::map<int, size_t> episodes;                     // id -> index in Content::episodes
    bool artKnown = false;    // the art manifest was read: unknown pictures are errors
    bool soundKnown = false;  // the same for sounds
};

// A resource a source names that the manifests do not make, with the first place naming it.
struct MissingResource {
    std::string path;
    Location where;
};

// Where readers put what they find missing, for the checker's list.
class MissingList {
public:
    void add(const std::string& path, const Location& where) { m_paths.emplace(path, where); }
    std::vector<MissingResource> list() const;

private:
    std::map<std::string, Location> m_paths;
};

// The cast (cast.txt) into `content.characters`, sprites and positions included, and the
// style and expression ids into the catalogue.
void readCast(const SourceFile& file, const Manifest& art, Content& content, Catalog& catalog,
              Diagnostics& diagnostics);
// The episodes (episodes.txt), with the ids of their stills.
void readEpisodes(const SourceFile& file, const Manifest& art, Content& content, Catalog& catalog,
                  MissingList& missing, Diagnostics& diagnostics);
// One chapter file into `story` (whose episode, chapter, variant and file are set by the caller
// from the file's name).
void readChapter(const SourceFile& file, const Content& content, const Catalog& catalog, Story& story,
                 MissingList& missing, Diagnostics& diagnostics);
// The message sources.
void readMessages(const SourceFile& file, std::vector<Message>& messages, Diagnostics& diagnostics);

// Checks across files once every chapter is read: episodes and their chapters without gaps,
// variants whose bounds and names do not collide and cover every total of points a reader can
// bring to the chapter, the named endings of chapter 12, stills that are never shown.
void checkStories(const Content& content, Diagnostics& diagnostics);

}  // namespace content
