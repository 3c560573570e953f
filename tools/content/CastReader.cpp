// cast.txt and episodes.txt: the characters with their names, sprites and positions, and the
// episodes with their titles and stills.
#include "Readers_internal.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>

namespace content {

// The node of a character sprite stands at the sprite's bottom centre: y 0 puts the feet on the
// bottom edge of the screen, behind the text window.
const PositionInfo kPositions[5] = {
    {"left", 1, 0.27f, 0.0f, 1.0f},     {"center", 2, 0.5f, 0.0f, 1.0f},     {"right", 3, 0.73f, 0.0f, 1.0f},
    {"left_far", 4, 0.12f, 0.0f, 1.0f}, {"right_far", 5, 0.88f, 0.0f, 1.0f},
};

namespace {

// Styles and expressions the story bible names keep fixed ids; others found among the sprites
// follow in byte order of their names.
const char* const kStyles[] = {"casual", "work", "suit"};
// The place in the list decides the id: assignIds gives normal 1 and shy 6. Inserting or
// reordering names renumbers those after them, and a longer list also moves the first id left for
// names found among the sprites, now 7.
const char* const kExpressions[] = {"normal", "smile", "sad", "surprised", "angry", "shy"};

// One leading space is enough to make a line a field of the record above it; a line starting in
// the first column opens a new record.
bool isIndented(const SourceLine& line) {
    return !line.text.empty() && line.text.front() == ' ';
}

// Callers take words.front() without a check after this test, so a line of nothing but spaces has
// to be dropped here. A '#' counts as a comment only as the first character after the indent, so a
// value may contain one.
bool isSkipped(const SourceLine& line) {
    const size_t first = line.text.find_first_not_of(' ');
    return first == std::string_view::npos || line.text[first] == '#';
}

// The text of a field line after its name: everything past the first space after the name.
std::string_view fieldValue(const SourceLine& line, const Word& name) {
    // The offset of a word counts from the start of its line, so `name` must come from this same
    // line. For "  plate A B | C" the name is at 2 and 5 long, the rest starts at 7, and the value
    // is "A B | C". Spaces inside the value survive, which joining the split words again would not
    // ensure.
    const size_t start = name.offset + name.text.size();
    const std::string_view rest = line.text.substr(start);
    const size_t first = rest.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : rest.substr(first);
}

// Fixed names get their ids whether or not a sprite uses them. The set then yields the other names
// in byte order: with casual, gym and pajama found beside the three fixed styles, gym becomes 4
// and pajama 5. Without gym, pajama would be 4, so ids past the fixed ones depend on which sprites
// exist.
void assignIds(const char* const* fixed, size_t fixedCount, const std::set<std::string>& found,
               std::map<std::string, int>& ids) {
    for (size_t i = 0; i < fixedCount; ++i) {
        ids[fixed[i]] = static_cast<int>(i) + 1;
    }
    int next = static_cast<int>(fixedCount) + 1;
    for (const std::string& name : found) {
        // For a fixed name emplace changes nothing and reports false, so its id stays and no
        // number is used up.
        if (ids.emplace(name, next).second) {
            ++next;
        }
    }
}

// Both faults are reported here and the caller simply reads on. When only one half is empty the
// other stays in `out`, so the later checks for a missing plate or episode name, which want both
// halves empty, do not report the same line again.
void readBilingualField(const SourceFile& file, const SourceLine& line, const Word& name, Bilingual* out,
                        Diagnostics& diagnostics) {
    const std::string_view value = fieldValue(line, name);
    size_t bar = 0;
    if (!splitBilingual(value, out, &bar)) {
        diagnostics.error(file.at(line, name.offset),
                          std::string(name.text) + " needs both languages: 'Japanese | English'");
        return;
    }
    if (out->ja.empty() || out->en.empty()) {
        diagnostics.error(
            file.at(line, name.offset),
            std::string(name.text) + " has an empty " + (out->ja.empty() ? "Japanese" : "English") + " half");
    }
}

}  // namespace

// Reads the characters first and matches the art manifest's sprites to them afterwards. The steps
// after the line loop depend on their order: ids need the complete sets of names, sprites need the
// ids, and sorting has to wait until no pointer to a character is used any more.
void readCast(const SourceFile& file, const Manifest& art, Content& content, Catalog& catalog,
              Diagnostics& diagnostics) {
    // Both maps keep where a key or id was first defined, so that an error about a duplicate can
    // name that line.
    std::map<std::string, Location> keys;
    std::map<int, Location> ids;
    Character* current = nullptr;
    std::set<std::string> fields;
    for (const SourceLine& line : file.lines()) {
        if (isSkipped(line)) {
            continue;
        }
        const std::vector<Word> words = splitWords(line.text);
        const Location where = file.at(line, words.front().offset);
        if (!isIndented(line)) {
            // Cleared before the header is checked, so the fields under a rejected header are
            // reported as standing outside a character and do not overwrite the previous one.
            current = nullptr;
            if (words.front().text != "character") {
                diagnostics.error(where, "expected 'character <key> <id> [myself]'");
                continue;
            }
            if (words.size() < 3 || words.size() > 4 || (words.size() == 4 && words[3].text != "myself")) {
                diagnostics.error(where, "expected 'character <key> <id> [myself]'");
                continue;
            }
            const std::string key(words[1].text);
            const Location keyWhere = file.at(line, words[1].offset);
            // Both words have a meaning in chapter files: "en:" starts the English text of a page,
            // and "@hide all" empties the stage. A character with such a key could not be
            // addressed there.
            if (!isName(key) || key == "en" || key == "all") {
                diagnostics.error(keyWhere,
                                  "'" + key +
                                      "' cannot be a character key (lower-case letters, digits and '_'; "
                                      "'en' and 'all' are taken)");
                continue;
            }
            const std::optional<long> id = parseInteger(words[2].text, 1, 999999);
            if (!id) {
                diagnostics.error(
                    file.at(line, words[2].offset),
                    "character id '" + std::string(words[2].text) + "' is not a number from 1 to 999999");
                continue;
            }
            if (auto found = keys.find(key); found != keys.end()) {
                diagnostics.error(keyWhere, "character " + key + " is already defined at line " +
                                                std::to_string(found->second.line));
                continue;
            }
            if (auto found = ids.find(static_cast<int>(*id)); found != ids.end()) {
                diagnostics.error(file.at(line, words[2].offset), "character id " + std::to_string(*id) +
                                                                      " is already used at line " +
                                                                      std::to_string(found->second.line));
                continue;
            }
            keys.emplace(key, where);
            ids.emplace(static_cast<int>(*id), where);
            Character character;
            character.key = key;
            character.id = static_cast<int>(*id);
            character.myself = words.size() == 4;
            character.where = where;
            content.characters.push_back(std::move(character));
            // This pointer holds only until the vector grows. Growth happens at the next accepted
            // header, which sets `current` anew, so nothing else may be added to the vector while
            // fields are being read.
            current = &content.characters.back();
            fields.clear();
            continue;
        }
        if (!current) {
            diagnostics.error(where, "a field outside a character: start with 'character <key> <id>'");
            continue;
        }
        const std::string field(words.front().text);
        // A character may have several position lines, one for each place. If the same place is
        // given twice the later line wins, because it is stored by position id.
        if (field != "position" && !fields.insert(field).second) {
            diagnostics.error(where, field + " is given twice for " + current->key);
            continue;
        }
        if (field == "last") {
            readBilingualField(file, line, words.front(), &current->last, diagnostics);
        } else if (field == "first") {
            readBilingualField(file, line, words.front(), &current->first, diagnostics);
        } else if (field == "plate") {
            readBilingualField(file, line, words.front(), &current->plate, diagnostics);
        } else if (field == "position") {
            // position <name> <x> <y> [scale]: this character's own place for a position.
            const PositionInfo* known = nullptr;
            for (const PositionInfo& position : kPositions) {
                if (words.size() > 1 && words[1].text == position.name) {
                    known = &position;
                }
            }
            if (!known || words.size() < 4 || words.size() > 5) {
                diagnostics.error(
                    where, "expected 'position <left|center|right|left_far|right_far> <x> <y> [scale]'");
                continue;
            }
            // Starting from a copy of the standard place keeps the id and name, and the scale when
            // it is left out: "position left 0.3 0.1" changes x and y and leaves scale at 1.
            PositionInfo override = *known;
            // Word i fills slot i - 2 in the order x, y, scale. The limit of five words above
            // keeps the index at 2 or below.
            float* values[] = {&override.x, &override.y, &override.scale};
            bool valid = true;
            for (size_t i = 2; i < words.size(); ++i) {
                char* end = nullptr;
                const std::string number(words[i].text);
                const double value = std::strtod(number.c_str(), &end);
                // strtod also reads "nan", and every comparison with it is false; asking for the
                // range and negating the answer therefore rejects it too. The test on `end`
                // refuses trailing characters, as in "0.5x". The same range applies to the scale.
                if (number.empty() || *end != '\0' || !(value >= -1.0 && value <= 2.0)) {
                    diagnostics.error(file.at(line, words[i].offset),
                                      "'" + number + "' is not a fraction of the screen from -1 to 2");
                    valid = false;
                    break;
                }
                *values[i - 2] = static_cast<float>(value);
            }
            if (valid) {
                current->positions[override.id] = override;
            }
        } else {
            diagnostics.error(where,
                              "unknown field '" + field + "' (a character has last, first, plate, position)");
        }
    }
    for (const Character& character : content.characters) {
        if (character.plate.ja.empty() && character.plate.en.empty()) {
            diagnostics.error(character.where,
                              "character " + character.key + " has no plate (its name plate text)");
        }
    }

    // Sprites: chara/<key>/<style>_<expression>.<ext> of the art manifest.
    std::map<std::string, Character*> byKey;
    for (Character& character : content.characters) {
        byKey[character.key] = &character;
    }
    struct Found {
        Character* character;
        std::string style, expression, path;
    };
    std::vector<Found> found;
    std::set<std::string> styles, expressions;
    for (const Manifest::Entry& entry : art.entries()) {
        if (entry.path.compare(0, 6, "chara/") != 0) {
            continue;
        }
        // The 6 is the length of "chara/". In chara/minato/casual_smile.png the slash is found at
        // 12, so the key is the 6 characters from 6 on. Files directly under chara/ and folders
        // without a character in the cast are passed over without an error.
        const size_t slash = entry.path.find('/', 6);
        if (slash == std::string::npos) {
            continue;
        }
        auto character = byKey.find(entry.path.substr(6, slash - 6));
        if (character == byKey.end()) {
            continue;
        }
        const std::string fileName = entry.path.substr(slash + 1);
        const size_t dot = fileName.rfind('.');
        const std::string stem = fileName.substr(0, dot);
        // The first underscore divides the name, so work_very_sad.png is style work with
        // expression very_sad. An expression may contain underscores; a style cannot.
        const size_t underscore = stem.find('_');
        if (fileName.find('/') != std::string::npos || underscore == std::string::npos || underscore == 0 ||
            underscore + 1 == stem.size()) {
            diagnostics.error(entry.where, "sprite " + entry.path + " is not named <style>_<expression>");
            continue;
        }
        Found sprite{character->second, stem.substr(0, underscore), stem.substr(underscore + 1), entry.path};
        styles.insert(sprite.style);
        expressions.insert(sprite.expression);
        found.push_back(std::move(sprite));
    }
    assignIds(kStyles, std::size(kStyles), styles, catalog.styles);
    assignIds(kExpressions, std::size(kExpressions), expressions, catalog.expressions);
    // A second pass is needed because an id is known only after every sprite's style and
    // expression has been collected.
    for (const Found& sprite : found) {
        sprite.character->sprites.push_back(
            {catalog.styles[sprite.style], catalog.expressions[sprite.expression], sprite.path});
    }
    for (Character& character : content.characters) {
        if (character.sprites.empty()) {
            continue;
        }
        // emplace does not replace an entry, so places set by the character's own position lines
        // stay and only the others get the standard values. Characters without sprites are left
        // with what their lines gave.
        for (const PositionInfo& position : kPositions) {
            character.positions.emplace(position.id, position);
        }
    }
    // `byKey` and `found` point at elements of this vector, so they must not be used once it is
    // sorted. The catalog stores indexes into the sorted order; adding, removing or moving
    // characters later would make them refer to the wrong ones.
    std::sort(content.characters.begin(), content.characters.end(),
              [](const Character& a, const Character& b) { return a.id < b.id; });
    for (size_t i = 0; i < content.characters.size(); ++i) {
        catalog.characters[content.characters[i].key] = i;
    }
}

// Runs after readCast, since hero keys are looked up in catalog.characters and its indexes into
// content.characters. Still ids are handed out only after all lines are read.
void readEpisodes(const SourceFile& file, const Manifest& art, Content& content, Catalog& catalog,
                  MissingList& missing, Diagnostics& diagnostics) {
    std::map<int, Location> ids;
    std::map<std::string, Location> stillsSeen;
    Episode* current = nullptr;
    std::set<std::string> fields;
    for (const SourceLine& line : file.lines()) {
        if (isSkipped(line)) {
            continue;
        }
        const std::vector<Word> words = splitWords(line.text);
        const Location where = file.at(line, words.front().offset);
        if (!isIndented(line)) {
            current = nullptr;
            if (words.front().text != "episode" || words.size() != 3) {
                diagnostics.error(where, "expected 'episode <id> <hero key or ->'");
                continue;
            }
            const std::optional<long> id = parseInteger(words[1].text, 1, 999);
            if (!id) {
                diagnostics.error(
                    file.at(line, words[1].offset),
                    "episode id '" + std::string(words[1].text) + "' is not a number from 1 to 999");
                continue;
            }
            if (auto seen = ids.find(static_cast<int>(*id)); seen != ids.end()) {
                diagnostics.error(file.at(line, words[1].offset), "episode " + std::to_string(*id) +
                                                                      " is already defined at line " +
                                                                      std::to_string(seen->second.line));
                continue;
            }
            // An episode with a wrong hero is still kept, without a hero id set, so that its name
            // and stills are checked under it instead of being reported as stray fields.
            Episode episode;
            episode.id = static_cast<int>(*id);
            episode.heroKey = std::string(words[2].text);
            episode.where = where;
            if (episode.heroKey != "-") {
                auto hero = catalog.characters.find(episode.heroKey);
                if (hero == catalog.characters.end()) {
                    diagnostics.error(file.at(line, words[2].offset),
                                      "unknown character '" + episode.heroKey + "' (not in cast.txt)");
                } else if (content.characters[hero->second].myself) {
                    diagnostics.error(file.at(line, words[2].offset),
                                      "the heroine cannot be the hero of an episode; use '-' for none");
                } else {
                    episode.heroId = content.characters[hero->second].id;
                }
            }
            ids.emplace(episode.id, where);
            content.episodes.push_back(std::move(episode));
            current = &content.episodes.back();
            fields.clear();
            continue;
        }
        if (!current) {
            diagnostics.error(where, "a field outside an episode: start with 'episode <id> <hero key or ->'");
            continue;
        }
        const std::string field(words.front().text);
        if (field == "name") {
            if (!fields.insert(field).second) {
                diagnostics.error(where, "name is given twice for episode " + std::to_string(current->id));
                continue;
            }
            readBilingualField(file, line, words.front(), &current->name, diagnostics);
        } else if (field == "stills") {
            for (size_t i = 1; i < words.size(); ++i) {
                const std::string still(words[i].text);
                const Location stillWhere = file.at(line, words[i].offset);
                if (!isName(still)) {
                    diagnostics.error(stillWhere, "'" + still + "' is not a still name");
                    continue;
                }
                if (auto seen = stillsSeen.find(still); seen != stillsSeen.end()) {
                    diagnostics.error(stillWhere, "still " + still + " is already listed at line " +
                                                      std::to_string(seen->second.line));
                    continue;
                }
                // Recorded before the limit and the art are checked, so a repeat of this still
                // anywhere in the file is reported even if the still itself was not accepted.
                stillsSeen.emplace(still, stillWhere);
                // The place in the list takes the last two digits of the still's id. Episode 1
                // owns 101 to 199; a hundredth still would get 200 and leave the range.
                if (current->stills.size() == 99) {
                    diagnostics.error(stillWhere, "an episode holds at most 99 stills");
                    continue;
                }
                // The file goes on the missing list in any case, but is an error only when there
                // is a loaded manifest to judge by. The still keeps its place either way, so the
                // ids of the stills after it do not depend on which art has been built.
                if (!art.find("still", still)) {
                    missing.add("still/" + still + ".png", stillWhere);
                    if (art.isLoaded()) {
                        diagnostics.error(
                            stillWhere,
                            "unknown still '" + still + "': the art build makes no still/" + still + ".png");
                    }
                }
                current->stills.push_back(still);
            }
        } else {
            diagnostics.error(where, "unknown field '" + field + "' (an episode has name and stills)");
        }
    }
    for (const Episode& episode : content.episodes) {
        if (episode.name.ja.empty() && episode.name.en.empty()) {
            diagnostics.error(episode.where, "episode " + std::to_string(episode.id) + " has no name");
        }
    }
    // Catalog indexes refer to this sorted order, so the sort comes before the loop that records
    // them.
    std::sort(content.episodes.begin(), content.episodes.end(),
              [](const Episode& a, const Episode& b) { return a.id < b.id; });
    for (size_t i = 0; i < content.episodes.size(); ++i) {
        Episode& episode = content.episodes[i];
        catalog.episodes[episode.id] = i;
        // A still's id is its episode's id times 100 plus its place in the list: the player's
        // unlocked stills are kept by id, so the ids must not move when pictures are added.
        for (size_t n = 0; n < episode.stills.size(); ++n) {
            // The second still of episode 3 has n 1 and gets 3 * 100 + 1 + 1 = 302. New stills
            // therefore belong at the end of the list: one put in the middle shifts the ids of
            // those behind it.
            const int id = episode.id * 100 + static_cast<int>(n) + 1;
            episode.stillIds.push_back(id);
            catalog.stills[episode.stills[n]] = {id, episode.id};
        }
    }
}

}  // namespace content
