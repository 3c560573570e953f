// LayoutSource::write: layout document -> layout source JSON, one property or keyframe per line.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "LayoutSource.h"
#include "LayoutSource_internal.h"

using namespace engine;

namespace ccbc {

namespace {

// Turns a layout document into JSON text by appending to one string, without building a JSON tree
// first. The free functions each return a fragment: quoted text, a number, an enum name or a whole
// property value. Writer places these fragments and handles the commas, line breaks and
// indentation. Control runs from LayoutSource::write to Writer::run, which writes the timelines
// and then descends from the root node through its children. The pieces are order-dependent, since
// each method relies on what its caller has already appended.
std::string quote(const std::string& text) {
    std::string out = "\"";
    // Reading the bytes as unsigned keeps those from 0x80 up, such as parts of UTF-8 sequences,
    // out of the control character test below, so they are copied unchanged.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out += buffer;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// The shortest decimal text that reads back as the same float.
std::string number(float value) {
    // JSON has no literal for NaN or the infinities, so they are written as quoted strings. A
    // reader of this output has to accept a string where it expects a number.
    if (std::isnan(value)) {
        return "\"nan\"";
    }
    if (std::isinf(value)) {
        return value > 0 ? "\"inf\"" : "\"-inf\"";
    }
    char buffer[48];
    // Whole numbers below 1e15 are printed in plain digits, because %g would switch to an
    // exponent: 100 at precision 1 comes out as 1e+02. The limit also keeps the text well within
    // the buffer.
    if (value == std::trunc(value) && std::fabs(value) < 1e15f) {
        std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(value));
        return buffer;
    }
    // Tries more significant digits until the text parses back to the same float. 0.1f stops at
    // precision 1 with 0.1 instead of showing the digits of its double value. Nine digits are
    // enough for every IEEE single-precision float, so the last pass leaves a usable result.
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(buffer, nullptr) == value) {
            break;
        }
    }
    return buffer;
}

std::string integer(int64_t value) {
    return std::to_string(value);
}

// Looks up an enum value in its name table and falls back to the bare number when the value is
// negative or past the end. With a table of 3 names, 2 gives a quoted name and 5 gives 5, so
// unknown values are kept rather than lost. The sign test must come first, because the cast would
// turn a negative value into a huge index.
std::string name(const char* const* names, size_t count, int64_t value) {
    return value >= 0 && static_cast<size_t>(value) < count ? quote(names[value]) : integer(value);
}

std::string target(TargetType value) {
    return name(kTargets, countOf(kTargets), static_cast<int64_t>(value));
}

// Writes two floats and, if wanted, the unit held in ints[0]. Unit 0 is left out, so a two-element
// array means unit 0: [10, 20] against [10, 20, unit]. With withUnit false, a nonzero unit is
// dropped as well.
std::string pair(const PropertyValue& value, bool withUnit, const char* const* units, size_t unitCount) {
    std::string out = "[" + number(value.floats[0]) + ", " + number(value.floats[1]);
    if (withUnit && value.ints[0] != 0) {
        out += ", " + name(units, unitCount, value.ints[0]);
    }
    return out + "]";
}

// The count is not checked against the array, so callers must pass no more than PropertyValue
// holds; the largest used here is 8, for Color4FVar.
std::string floats(const PropertyValue& value, int count) {
    std::string out = "[";
    for (int i = 0; i < count; ++i) {
        out += (i ? ", " : "") + number(value.floats[static_cast<size_t>(i)]);
    }
    return out + "]";
}

std::string integers(const PropertyValue& value, int count) {
    std::string out = "[";
    for (int i = 0; i < count; ++i) {
        out += (i ? ", " : "") + integer(value.ints[static_cast<size_t>(i)]);
    }
    return out + "]";
}

// Picks the JSON form from the type stored in the value, which also decides which of floats, ints
// and strings are read. The keyframe flag matters only for Position and ScaleLock, whose unit is
// omitted in keyframes; Size and FloatScale write a nonzero unit in both cases.
std::string value(const PropertyValue& v, bool keyframe) {
    switch (v.type) {
        case PropertyType::Position:
            return pair(v, !keyframe, kPositionUnits, countOf(kPositionUnits));
        case PropertyType::Size:
            return pair(v, true, kSizeUnits, countOf(kSizeUnits));
        case PropertyType::ScaleLock:
            return pair(v, !keyframe, kScaleUnits, countOf(kScaleUnits));
        case PropertyType::Point:
        case PropertyType::PointLock:
        case PropertyType::FloatXY:
        case PropertyType::FloatVar:
            return floats(v, 2);
        case PropertyType::Color4FVar:
            return floats(v, 8);
        case PropertyType::Degrees:
        case PropertyType::Float:
            return number(v.floats[0]);
        case PropertyType::FloatScale:
            // A scale with unit 0 is a plain number, and another unit turns it into a two-element
            // array, so a reader must handle both shapes.
            if (v.ints[0] != 0) {
                return "[" + number(v.floats[0]) + ", " + name(kScaleUnits, countOf(kScaleUnits), v.ints[0]) +
                       "]";
            }
            return number(v.floats[0]);
        case PropertyType::Integer:
        case PropertyType::IntegerLabeled:
        case PropertyType::Byte:
            return integer(v.ints[0]);
        case PropertyType::Check:
            return v.ints[0] ? "true" : "false";
        case PropertyType::Color3:
            return integers(v, 3);
        case PropertyType::Blendmode:
            return integers(v, 2);
        case PropertyType::Flip:
            return std::string("[") + (v.ints[0] ? "true" : "false") + ", " + (v.ints[1] ? "true" : "false") +
                   "]";
        case PropertyType::SpriteFrame:
            // Without a sheet name the frame is written as a plain string; otherwise both go into
            // an object.
            if (v.strings[0].empty()) {
                return quote(v.strings[1]);
            }
            return "{\"sheet\": " + quote(v.strings[0]) + ", \"frame\": " + quote(v.strings[1]) + "}";
        case PropertyType::Animation:
            return "{\"file\": " + quote(v.strings[0]) + ", \"name\": " + quote(v.strings[1]) + "}";
        case PropertyType::Block:
            return "{\"selector\": " + quote(v.strings[0]) +
                   ", \"target\": " + name(kTargets, countOf(kTargets), v.ints[0]) + "}";
        case PropertyType::BlockCCControl:
            return "{\"selector\": " + quote(v.strings[0]) +
                   ", \"target\": " + name(kTargets, countOf(kTargets), v.ints[0]) +
                   ", \"events\": " + integer(v.ints[1]) + "}";
        case PropertyType::Texture:
        case PropertyType::FntFile:
        case PropertyType::Text:
        case PropertyType::FontTTF:
        case PropertyType::CCBFile:
        case PropertyType::String:
            return quote(v.strings[0]);
    }
    // Reached only when the type matches no case; null keeps the surrounding JSON well formed.
    return "null";
}

// Builds the text in m_out. Nested writers leave the cursor right after their closing bracket, and
// the caller adds the comma or line break that follows.
class Writer {
public:
    std::string run(const LayoutDocument& document) {
        m_out = "{\n";
        // The optional entries can end in a comma because autoPlay and root are always written
        // after them.
        if (document.jsControlled) {
            m_out += "  \"jsControlled\": true,\n";
        }
        if (!document.timelines.empty()) {
            m_out += "  \"timelines\": [\n";
            for (size_t i = 0; i < document.timelines.size(); ++i) {
                timeline(document.timelines[i]);
                m_out += i + 1 < document.timelines.size() ? ",\n" : "\n";
            }
            m_out += "  ],\n";
        }
        m_out += "  \"autoPlay\": " + integer(document.autoPlaySequenceId) + ",\n";
        m_out += "  \"root\": ";
        node(document.root, 1, document.jsControlled);
        m_out += "\n}\n";
        // A member is not moved implicitly on return, so the explicit move avoids copying the
        // whole text. m_out is then unspecified, which is harmless because run assigns it afresh
        // at the start.
        return std::move(m_out);
    }

private:
    // Two spaces per level. The level must not be negative, since the cast would make it an
    // enormous count.
    void indent(int level) { m_out.append(static_cast<size_t>(level) * 2, ' '); }

    void timeline(const Timeline& t) {
        m_out += "    {\"id\": " + integer(t.sequenceId) + ", \"name\": " + quote(t.name) +
                 ", \"duration\": " + number(t.duration) + ", \"chain\": " + integer(t.chainedSequenceId);
        if (!t.callbacks.empty()) {
            m_out += ",\n     \"callbacks\": [";
            for (size_t i = 0; i < t.callbacks.size(); ++i) {
                const CallbackKeyframe& c = t.callbacks[i];
                // The separator is wrapped in std::string because two character pointers cannot be
                // added. Its spaces line up later callbacks under the first one, so they need
                // adjusting if the key text changes.
                m_out += std::string(i ? ",\n                   " : "") + "{\"time\": " + number(c.time) +
                         ", \"name\": " + quote(c.name) + ", \"target\": " + target(c.target) + "}";
            }
            m_out += "]";
        }
        if (!t.sounds.empty()) {
            m_out += ",\n     \"sounds\": [";
            for (size_t i = 0; i < t.sounds.size(); ++i) {
                const SoundKeyframe& s = t.sounds[i];
                m_out += std::string(i ? ",\n                " : "") + "{\"time\": " + number(s.time) +
                         ", \"file\": " + quote(s.file) + ", \"pitch\": " + number(s.pitch) +
                         ", \"pan\": " + number(s.pan) + ", \"gain\": " + number(s.gain) + "}";
            }
            m_out += "]";
        }
        m_out += "}";
    }

    // Starts with a comma, so it may only be called once an earlier entry of the same node has
    // been written. The value is written with its unit, unlike in keyframes.
    void properties(const char* key, const std::vector<PropertyRecord>& list, int level) {
        m_out += ",\n";
        indent(level + 1);
        m_out += "\"" + std::string(key) + "\": [\n";
        for (size_t i = 0; i < list.size(); ++i) {
            const PropertyRecord& p = list[i];
            indent(level + 2);
            m_out += "{\"name\": " + quote(p.name) + ", \"type\": \"" + propertyTypeName(p.value.type) +
                     "\", \"value\": " + value(p.value, false);
            // The platform appears only when it restricts the property, so a missing key stands
            // for Platform::All.
            if (p.platform != Platform::All) {
                m_out += ", \"platform\": " +
                         name(kPlatforms, countOf(kPlatforms), static_cast<int64_t>(p.platform));
            }
            m_out += i + 1 < list.size() ? "},\n" : "}\n";
        }
        indent(level + 1);
        m_out += "]";
    }

    // Nests three lists: timelines, their animated properties, and the keyframes of each. Like
    // properties(), it begins with a comma and needs a preceding entry.
    void animations(const std::vector<NodeTimeline>& timelines, int level) {
        m_out += ",\n";
        indent(level + 1);
        m_out += "\"animations\": [\n";
        for (size_t t = 0; t < timelines.size(); ++t) {
            const NodeTimeline& timeline = timelines[t];
            indent(level + 2);
            m_out += "{\"timeline\": " + integer(timeline.sequenceId) + ", \"properties\": [";
            for (size_t p = 0; p < timeline.properties.size(); ++p) {
                const AnimatedProperty& animated = timeline.properties[p];
                m_out += p ? ",\n" : "\n";
                indent(level + 3);
                // The type name comes from the animated property, while value() chooses its form
                // from the type inside each keyframe's value.
                m_out += "{\"name\": " + quote(animated.name) + ", \"type\": \"" +
                         propertyTypeName(animated.type) + "\", \"keyframes\": [\n";
                for (size_t k = 0; k < animated.keyframes.size(); ++k) {
                    const Keyframe& keyframe = animated.keyframes[k];
                    indent(level + 4);
                    m_out += "{\"time\": " + number(keyframe.time) + ", \"easing\": \"" +
                             easingName(keyframe.easing) + "\"";
                    // The option is written only for easings that use one, so a stored option on
                    // another easing does not reach the output.
                    if (easingHasOption(keyframe.easing)) {
                        m_out += ", \"option\": " + number(keyframe.easingOption);
                    }
                    m_out += ", \"value\": " + value(keyframe.value, true) + "}";
                    m_out += k + 1 < animated.keyframes.size() ? ",\n" : "\n";
                }
                indent(level + 3);
                m_out += "]}";
            }
            // An empty property list closes on the same line as "properties": []}, while a filled
            // one gets a line break and its closing bracket on an indented line.
            m_out += timeline.properties.empty() ? "]}" : "\n";
            if (!timeline.properties.empty()) {
                indent(level + 2);
                m_out += "]}";
            }
            m_out += t + 1 < timelines.size() ? ",\n" : "\n";
        }
        indent(level + 1);
        m_out += "]";
    }

    // Writes one node and recurses into its children. The caller has already placed the cursor, so
    // the opening brace is not indented. The class entry is always first, which lets each later
    // entry start with its own comma and be skipped freely when empty.
    void node(const NodeRecord& record, int level, bool jsControlled) {
        m_out += "{\n";
        indent(level + 1);
        m_out += "\"class\": " + quote(record.className);
        // The flag comes from the document and is passed down unchanged, so every node in a
        // JS-controlled layout has a controller entry, even if its name is empty.
        if (jsControlled) {
            m_out += ",\n";
            indent(level + 1);
            m_out += "\"controller\": " + quote(record.jsController);
        }
        if (record.memberType != TargetType::None) {
            m_out += ",\n";
            indent(level + 1);
            m_out += "\"member\": {\"target\": " + target(record.memberType) +
                     ", \"name\": " + quote(record.memberName) + "}";
        }
        if (!record.timelines.empty()) {
            animations(record.timelines, level);
        }
        if (!record.properties.empty()) {
            properties("properties", record.properties, level);
        }
        if (!record.customProperties.empty()) {
            properties("custom", record.customProperties, level);
        }
        if (!record.children.empty()) {
            m_out += ",\n";
            indent(level + 1);
            m_out += "\"children\": [\n";
            for (size_t i = 0; i < record.children.size(); ++i) {
                indent(level + 2);
                // Children sit two levels deeper, one for the array and one for its elements: the
                // root at level 1 has its children at level 3, indented by six spaces.
                node(record.children[i], level + 2, jsControlled);
                m_out += i + 1 < record.children.size() ? ",\n" : "\n";
            }
            indent(level + 1);
            m_out += "]";
        }
        m_out += "\n";
        indent(level);
        m_out += "}";
    }

    std::string m_out;
};

}  // namespace

std::string LayoutSource::write(const LayoutDocument& document) {
    return Writer().run(document);
}

}  // namespace ccbc
