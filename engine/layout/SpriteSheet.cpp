/*
 * Turns the XML text of a sheet into cached sprite frames in stages. PlistParser moves a cursor
 * through the text and builds a tree of PlistValue nodes; readFrame and its helpers turn one
 * frame's entry into a rectangle, offset and original size; SpriteSheet::load drives both, loads
 * the picture and registers the frames. A problem with the XML, the format number or the picture
 * fails the load before any frame is registered, while a problem within one frame skips only that
 * frame.
 */
#include "engine/layout/SpriteSheet.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/storage/FileUtils.h"

namespace engine {

namespace {

// A property-list value: only what sheets use.
struct PlistValue {
    // Other covers data, date and stray key elements, which are parsed so that they can be stepped
    // over but are not interpreted.
    enum class Kind { String, Number, Bool, Dict, Array, Other } kind = Kind::Other;
    // Numbers stay as written and are converted where they are used; a Bool holds its tag name,
    // "true" or "false". Dictionaries and arrays leave this empty.
    std::string text;
    // A dictionary's keys and values, in file order (a vector of pairs would need the type
    // complete here).
    std::vector<std::string> keys;
    // For a dictionary, values[i] belongs to keys[i] and both grow together. An array fills only
    // this vector, so find() on an array gives null.
    std::vector<PlistValue> values;

    // A linear search in which the first of several equal keys wins. The pointer leads into this
    // value's own vector, so it holds only while the tree is alive and unchanged.
    const PlistValue* find(const std::string& key) const {
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == key) {
                return &values[i];
            }
        }
        return nullptr;
    }
};

// Reads the XML of a property list. Every access is checked against the end of the text; nesting
// is limited; anything unexpected makes the whole parse fail.
class PlistParser {
public:
    explicit PlistParser(const std::string& text) : m_text(text) {}

    // Expects exactly one value between the plist tags; whatever follows the closing tag is not
    // looked at. On failure the root may be partly filled and must not be used.
    bool parse(PlistValue* root) {
        skipMarkup();
        if (!openTag("plist")) {
            return false;
        }
        return value(root, 0) && closeTag("plist");
    }

private:
    // The root value has depth 0, so values at depths 0 to 32 are accepted. The limit bounds the
    // recursion of value(), which would otherwise go as deep as the input asks.
    static constexpr int kMaxDepth = 32;

    void skipSpace() {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\n' ||
                                         m_text[m_pos] == '\r' || m_text[m_pos] == '\t')) {
            ++m_pos;
        }
    }

    // Skips the XML declaration, the document type and comments.
    void skipMarkup() {
        for (;;) {
            skipSpace();
            if (m_text.compare(m_pos, 2, "<?") == 0 || m_text.compare(m_pos, 2, "<!") == 0) {
                // A comment runs to its full end mark, so a '>' inside it does not cut it short.
                // An unterminated piece moves the cursor to the end of the text, where the next
                // tag read fails.
                const char* end = m_text.compare(m_pos, 4, "<!--") == 0 ? "-->" : ">";
                size_t found = m_text.find(end, m_pos);
                m_pos = found == std::string::npos ? m_text.size() : found + std::string(end).size();
            } else {
                return;
            }
        }
    }

    // "<name>" or "<name ...>"; "<name/>" sets m_selfClosed.
    bool openTag(const char* name) {
        skipMarkup();
        std::string tag;
        if (!readTag(&tag) || tag.empty() || tag[0] == '/') {
            return false;
        }
        return tag == name;
    }

    bool closeTag(const char* name) {
        skipMarkup();
        std::string tag;
        return readTag(&tag) && tag == std::string("/") + name;
    }

    // Reads "<...>" and gives its name ("/dict" for a closing tag); sets m_selfClosed.
    bool readTag(std::string* name) {
        if (m_pos >= m_text.size() || m_text[m_pos] != '<') {
            return false;
        }
        size_t end = m_text.find('>', m_pos);
        if (end == std::string::npos) {
            return false;
        }
        std::string inside = m_text.substr(m_pos + 1, end - m_pos - 1);
        m_pos = end + 1;
        // This must be noted before the name is cut at the first blank, since the slash comes
        // last. For a tag written as true, blank, slash, the slash is removed first and the cut
        // then leaves "true". Attributes are dropped in the same cut.
        m_selfClosed = !inside.empty() && inside.back() == '/';
        if (m_selfClosed) {
            inside.pop_back();
        }
        *name = inside.substr(0, inside.find_first_of(" \t\r\n"));
        return true;
    }

    // The text up to "</name>", with the five XML entities decoded.
    bool text(const char* name, std::string* out) {
        std::string closing = std::string("</") + name + ">";
        // The search takes the first matching closing tag, so any other tags in between become
        // part of the text.
        size_t end = m_text.find(closing, m_pos);
        if (end == std::string::npos) {
            return false;
        }
        std::string raw = m_text.substr(m_pos, end - m_pos);
        m_pos = end + closing.size();
        static const std::pair<const char*, char> kEntities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        // Decoding is a single pass over the raw text, and decoded characters are not examined
        // again: an escaped ampersand followed by "lt;" comes out as an ampersand and "lt;", not
        // as a less-than sign.
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '&') {
                bool known = false;
                for (auto [entity, c] : kEntities) {
                    if (raw.compare(i, std::string(entity).size(), entity) == 0) {
                        out->push_back(c);
                        // One less than the entity's length, because the loop's own increment
                        // steps over the last character.
                        i += std::string(entity).size() - 1;
                        known = true;
                        break;
                    }
                }
                // An ampersand that starts none of the five entities is kept as it is, and the
                // characters after it are copied in turn.
                if (!known) {
                    out->push_back('&');
                }
            } else {
                out->push_back(raw[i]);
            }
        }
        return true;
    }

    // Reads one complete value, from its opening tag through its closing tag, and calls itself for
    // the members of dictionaries and arrays. False travels up through all levels and ends the
    // parse; an unknown tag also gives false.
    bool value(PlistValue* out, int depth) {
        if (depth > kMaxDepth) {
            return false;
        }
        skipMarkup();
        std::string tag;
        if (!readTag(&tag)) {
            return false;
        }
        if (tag == "true" || tag == "false") {
            out->kind = PlistValue::Kind::Bool;
            out->text = tag;
            return m_selfClosed || closeTag(tag.c_str());
        }
        if (tag == "string" || tag == "integer" || tag == "real" || tag == "key" || tag == "data" ||
            tag == "date") {
            out->kind = tag == "string" ? PlistValue::Kind::String
                                        : (tag == "integer" || tag == "real" ? PlistValue::Kind::Number
                                                                             : PlistValue::Kind::Other);
            return m_selfClosed || text(tag.c_str(), &out->text);
        }
        if (tag == "dict") {
            out->kind = PlistValue::Kind::Dict;
            if (m_selfClosed) {
                return true;
            }
            for (;;) {
                skipMarkup();
                size_t mark = m_pos;
                std::string next;
                if (!readTag(&next)) {
                    return false;
                }
                if (next == "/dict") {
                    return true;
                }
                std::string key;
                // An empty key element has no text to read, so the key stays an empty string.
                if (next != "key" || (!m_selfClosed && !text("key", &key))) {
                    m_pos = mark;
                    return false;
                }
                out->keys.push_back(key);
                // The new element is filled in place. The nested call appends only to that
                // element's own vectors, so the pointer into this vector stays valid while it
                // runs.
                if (!value(&out->values.emplace_back(), depth + 1)) {
                    return false;
                }
            }
        }
        if (tag == "array") {
            out->kind = PlistValue::Kind::Array;
            if (m_selfClosed) {
                return true;
            }
            for (;;) {
                skipMarkup();
                // The end tag is tested before an element is added, so the array does not gain a
                // blank entry at its end.
                if (m_text.compare(m_pos, 8, "</array>") == 0) {
                    m_pos += 8;
                    return true;
                }
                if (!value(&out->values.emplace_back(), depth + 1)) {
                    return false;
                }
            }
        }
        return false;
    }

    // Held by reference: the string passed to the constructor must outlive the parser.
    const std::string& m_text;
    // Never moves past the size of the text. The compare() calls depend on this, since std::string
    // throws when the start position lies beyond the end.
    size_t m_pos = 0;
    // Describes the tag read last, so it has to be checked before another tag is read.
    bool m_selfClosed = false;
};

// "{1,2}" or "{{1,2},{3,4}}": the numbers in order; false unless exactly `count` of them.
bool numbers(const std::string& text, size_t count, float* out) {
    size_t found = 0;
    const char* p = text.c_str();
    while (*p) {
        // Braces, commas and spaces are all skipped alike, so nesting is not checked:
        // "{{1,2},{3,4}}" and "1 2 3 4" both give 1, 2, 3, 4.
        if (*p == '{' || *p == '}' || *p == ',' || *p == ' ') {
            ++p;
            continue;
        }
        char* end = nullptr;
        float value = std::strtof(p, &end);
        // Stops at text that is not a number, and at one number too many before it could be
        // written past the end of `out`.
        if (end == p || found == count) {
            return false;
        }
        out[found++] = value;
        p = end;
    }
    return found == count;
}

// Clears `ok` when the key is absent or not a number, but never sets it. The caller can therefore
// run many reads against one flag and test it once at the end.
float number(const PlistValue& frame, const char* key, bool* ok) {
    const PlistValue* value = frame.find(key);
    if (!value || value->kind != PlistValue::Kind::Number) {
        *ok = false;
        return 0;
    }
    return std::strtof(value->text.c_str(), nullptr);
}

// A missing key counts as false, so sheets that do not mention rotation are read as unrotated.
bool flag(const PlistValue& frame, const char* key) {
    const PlistValue* value = frame.find(key);
    return value && value->kind == PlistValue::Kind::Bool && value->text == "true";
}

// Reads one frame of sheet format 0 to 3 into rectangle, offset and original size.
bool readFrame(const PlistValue& frame, int format, Rect* rect, Vec2* offset, Size* original, bool* rotated) {
    *rotated = false;
    // Format 0 stores each number under its own key and has no rotation entry; the later formats
    // pack them into brace strings.
    if (format == 0) {
        bool ok = true;
        *rect = Rect(number(frame, "x", &ok), number(frame, "y", &ok), number(frame, "width", &ok),
                     number(frame, "height", &ok));
        *offset = Vec2(number(frame, "offsetX", &ok), number(frame, "offsetY", &ok));
        *original = Size(number(frame, "originalWidth", &ok), number(frame, "originalHeight", &ok));
        return ok;
    }
    const char* rectKey = format == 3 ? "textureRect" : "frame";
    const char* offsetKey = format == 3 ? "spriteOffset" : "offset";
    const char* sizeKey = format == 3 ? "spriteSourceSize" : "sourceSize";
    const PlistValue* r = frame.find(rectKey);
    const PlistValue* o = frame.find(offsetKey);
    const PlistValue* s = frame.find(sizeKey);
    float values[4];
    float pair[2];
    float sizes[2];
    // The kinds are not checked because numbers() settles it: a dictionary or array has empty
    // text, which yields no numbers and so fails the count.
    if (!r || !o || !s || !numbers(r->text, 4, values) || !numbers(o->text, 2, pair) ||
        !numbers(s->text, 2, sizes)) {
        return false;
    }
    *rect = Rect(values[0], values[1], values[2], values[3]);
    *offset = Vec2(pair[0], pair[1]);
    *original = Size(sizes[0], sizes[1]);
    *rotated = flag(frame, format == 3 ? "textureRotated" : "rotated");
    return true;
}

}  // namespace

bool SpriteSheet::load(const std::string& path) {
    std::string text = FileUtils::getInstance()->getDataFromFile(path);
    PlistValue root;
    if (text.empty() || !PlistParser(text).parse(&root) || root.kind != PlistValue::Kind::Dict) {
        logError("engine", "sprite sheet %s is missing or not a property list", path.c_str());
        return false;
    }
    const PlistValue* frames = root.find("frames");
    const PlistValue* metadata = root.find("metadata");
    if (!frames || frames->kind != PlistValue::Kind::Dict) {
        logError("engine", "sprite sheet %s has no frames", path.c_str());
        return false;
    }
    // Stays 0 when the sheet has no metadata or no format entry, so such a sheet is read with the
    // separate keys of format 0.
    int format = 0;
    std::string picture;
    if (metadata && metadata->kind == PlistValue::Kind::Dict) {
        if (const PlistValue* value = metadata->find("format")) {
            format = std::atoi(value->text.c_str());
        }
        if (const PlistValue* value = metadata->find("textureFileName")) {
            picture = value->text;
        }
    }
    if (format < 0 || format > 3) {
        logError("engine", "sprite sheet %s has the unknown format %d", path.c_str(), format);
        return false;
    }
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    // A picture name that is empty, contains ".." or starts with '/' is not used, and the name is
    // derived from the sheet instead: "ui/hero.plist" gives "ui/hero.png". Any other name is
    // joined to the sheet's folder, so "hero.png" in the same sheet also gives "ui/hero.png".
    if (picture.empty() || picture.find("..") != std::string::npos || picture[0] == '/') {
        picture =
            path.substr(0, path.size() - (path.size() >= 6 && path.ends_with(".plist") ? 6 : 0)) + ".png";
    } else {
        picture = folder + picture;
    }
    Texture2D* texture = TextureCache::getInstance()->addImage(picture);  // names the file when it fails
    if (!texture) {
        return false;
    }
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    for (size_t index = 0; index < frames->keys.size(); ++index) {
        const std::string& name = frames->keys[index];
        const PlistValue& frame = frames->values[index];
        Rect rect;
        Vec2 offset;
        Size original;
        bool rotated = false;
        // From here on a bad frame is logged and skipped, and load() still returns true, even if
        // no frame is left.
        if (frame.kind != PlistValue::Kind::Dict ||
            !readFrame(frame, format, &rect, &offset, &original, &rotated)) {
            logWarning("engine", "sprite sheet %s: frame \"%s\" is malformed", path.c_str(), name.c_str());
            continue;
        }
        if (rotated) {
            logWarning("engine", "sprite sheet %s: frame \"%s\" is stored rotated, which is not supported",
                       path.c_str(), name.c_str());
            continue;
        }
        Size picturePixels = texture->getContentSize();
        // Written as a negated list of conditions so that NaN is refused too: strtof accepts
        // "nan", and every comparison with it is false. Edges that touch the picture's border are
        // allowed.
        if (!(rect.origin.x >= 0 && rect.origin.y >= 0 && rect.size.width >= 0 && rect.size.height >= 0 &&
              rect.getMaxX() <= picturePixels.width && rect.getMaxY() <= picturePixels.height)) {
            logWarning("engine", "sprite sheet %s: frame \"%s\" lies outside its picture", path.c_str(),
                       name.c_str());
            continue;
        }
        cache->addSpriteFrame(SpriteFrame::createWithTexture(texture, rect, offset, original), name);
    }
    return true;
}

}  // namespace engine
