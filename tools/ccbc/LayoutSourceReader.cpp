// LayoutSource::read: layout source JSON -> layout document.
#include <cjson/cJSON.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>

#include "LayoutSource.h"
#include "LayoutSource_internal.h"

using namespace engine;

namespace ccbc {

std::string SourceError::locus() const {
    return file + ":" + std::to_string(position.line) + ":" + std::to_string(position.column);
}

std::string SourceError::describe() const {
    return locus() + ": error: " + message;
}

namespace {

// Lets unique_ptr free the cJSON tree on each way out of run(), including the early returns on
// errors.
struct JsonDeleter {
    void operator()(cJSON* item) const { cJSON_Delete(item); }
};

// Reads one document by recursive descent over the cJSON tree. The read methods return false after
// fail() has recorded the problem, and callers pass that false straight up, so the first problem
// is the one kept. An instance serves one run, because the timeline names it gathers are not
// cleared.
class Parser {
public:
    // Keeps references to the text, which must outlive the parser. The error pointer must not be
    // null; the file name is stored at once, so later failures only add position and message.
    Parser(const std::string& text, const std::string& fileName, SourceError* error)
        : m_text(text), m_locator(text), m_error(error) {
        m_error->file = fileName;
    }

    // The document is reset only after the text has parsed. A syntax error therefore leaves it
    // untouched, while a later error leaves it partly filled.
    bool run(LayoutDocument* document) {
        const char* end = nullptr;
        // The length is passed along, and cJSON stores in end where it stopped, also on failure.
        // This is the one error whose place comes from cJSON and not from the path.
        std::unique_ptr<cJSON, JsonDeleter> json(
            cJSON_ParseWithLengthOpts(m_text.data(), m_text.size(), &end, 0));
        if (!json) {
            size_t offset = end ? static_cast<size_t>(end - m_text.data()) : 0;
            m_error->position = m_locator.positionOf(offset);
            m_error->message = "not valid JSON";
            return false;
        }
        *document = LayoutDocument();
        // The records copy strings and numbers out of the tree, so the tree can be freed when this
        // returns.
        return readDocument(json.get(), document);
    }

private:
    // Error reporting: every read happens under a path into the JSON value, pushed by Scope.
    class Scope {
    public:
        // Pushes one step for the lifetime of the object. Scopes have to end in reverse order,
        // which nested blocks give for free, so the path always matches where the reader is.
        Scope(Parser& parser, JsonPathStep step) : m_parser(parser) {
            m_parser.m_path.push_back(std::move(step));
        }
        ~Scope() { m_parser.m_path.pop_back(); }
        // A copy would remove a second step when destroyed, so copying is ruled out.
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Parser& m_parser;
    };

    // Always returns false, so a reader can write "return fail(...)". It has to be called while
    // the Scope of the faulty value still exists, because the position is looked up from the
    // current path.
    bool fail(const std::string& message, bool atKey = false) {
        m_error->position = m_locator.locate(m_path, atKey);
        m_error->message = message;
        return false;
    }

    // Names the innermost member and passes over indexes: for the path "properties", 0, "value", 2
    // it returns "value" in quotes. The position tells which element is meant.
    std::string where() const {
        for (auto it = m_path.rbegin(); it != m_path.rend(); ++it) {
            if (const std::string* name = std::get_if<std::string>(&*it)) {
                return "\"" + *name + "\"";
            }
        }
        return "the document";
    }

    // Checks the member names of an object before its values are read, so a misspelled optional
    // member is an error and not silently a default.
    bool expectObject(const cJSON* json, std::initializer_list<const char*> allowed) {
        if (!cJSON_IsObject(json)) {
            return fail(where() + " must be an object");
        }
        std::set<std::string> seen;
        size_t index = 0;
        for (const cJSON* item = json->child; item; item = item->next, ++index) {
            // Steps by index and not by name, because the locator takes the first member of a name
            // and would place a duplicate at the wrong one.
            Scope scope(*this, index);
            if (std::find_if(allowed.begin(), allowed.end(), [&](const char* name) {
                    return std::string(name) == item->string;
                }) == allowed.end()) {
                // Points at the member's name, since the name is what is wrong, not the value.
                return fail("unknown member \"" + std::string(item->string) + "\"", true);
            }
            // insert reports false when the name was already there. Without this check, lookups by
            // name would use the first member and drop the other.
            if (!seen.insert(item->string).second) {
                return fail("duplicate member \"" + std::string(item->string) + "\"", true);
            }
        }
        return true;
    }

    bool expectArray(const cJSON* json) {
        if (!cJSON_IsArray(json)) {
            return fail(where() + " must be an array");
        }
        return true;
    }

    // Returns null for an absent member, which callers use as the test for optional ones. The
    // plain cJSON lookup ignores case, hence this variant.
    static const cJSON* member(const cJSON* object, const char* name) {
        return cJSON_GetObjectItemCaseSensitive(object, name);
    }

    // Looks up a member that must exist, and on success leaves it in item. It may be called before
    // or after a Scope for that member has been opened.
    bool required(const cJSON* object, const char* name, const cJSON** item) {
        *item = member(object, name);
        if (*item) {
            return true;
        }
        // Callers may have stepped into the missing member already: report at its object.
        JsonPath saved = m_path;
        // With the path "root", "class" and no such member, the last step is dropped and the
        // message reads: "root" needs "class". If the caller has not stepped in yet, the last step
        // is something else and stays.
        if (!m_path.empty() && std::holds_alternative<std::string>(m_path.back()) &&
            std::get<std::string>(m_path.back()) == name) {
            m_path.pop_back();
        }
        fail(where() + " needs \"" + name + "\"");
        // The caller's Scope will still remove its own step when it ends, so the path has to be
        // back at full length by then.
        m_path = std::move(saved);
        return false;
    }

    bool readFloat(const cJSON* json, float* value) {
        if (cJSON_IsNumber(json)) {
            *value = static_cast<float>(json->valuedouble);
            return true;
        }
        // JSON has no literals for these three values, so they are written as strings; another
        // string falls through to the error.
        if (cJSON_IsString(json)) {
            std::string text = json->valuestring;
            if (text == "nan" || text == "inf" || text == "-inf") {
                *value = text == "nan" ? NAN : (text == "inf" ? INFINITY : -INFINITY);
                return true;
            }
        }
        return fail(where() + " must be a number");
    }

    // Both bounds are inclusive. JSON numbers arrive as doubles, so 2.0 counts as an integer and
    // 2.5 does not.
    bool readInteger(const cJSON* json, int64_t min, int64_t max, int64_t* value) {
        if (!cJSON_IsNumber(json) || json->valuedouble != std::trunc(json->valuedouble)) {
            return fail(where() + " must be an integer");
        }
        // The range is checked on the double, before the conversion, because converting a value
        // that does not fit into int64_t is undefined.
        if (json->valuedouble < static_cast<double>(min) || json->valuedouble > static_cast<double>(max)) {
            return fail(where() + " must be between " + std::to_string(min) + " and " + std::to_string(max));
        }
        *value = static_cast<int64_t>(json->valuedouble);
        return true;
    }

    bool readString(const cJSON* json, std::string* value) {
        if (!cJSON_IsString(json)) {
            return fail(where() + " must be a string");
        }
        *value = json->valuestring;
        // The limit counts bytes, not characters: text in three-byte UTF-8 characters reaches it
        // after 21845 of them.
        if (value->size() > 0xFFFF) {
            return fail(where() + " is longer than 65535 bytes");
        }
        return true;
    }

    // Stores 0 or 1 in an integer because flag values share the ints of a property value. The
    // numbers 0 and 1 are not accepted as input.
    bool readBool(const cJSON* json, int64_t* value) {
        if (!cJSON_IsBool(json)) {
            return fail(where() + " must be true or false");
        }
        *value = cJSON_IsTrue(json) ? 1 : 0;
        return true;
    }

    // A name from `names` or its index as a number. Values inside properties may hold numbers
    // beyond the named ones (`anyNumber`), which the reader of the file ignores.
    bool readName(const cJSON* json, const char* const* names, size_t count, int64_t* value,
                  bool anyNumber = false) {
        // Without anyNumber only indexes into names pass: with three names, 0 to 2. This keeps
        // casts to an enumeration within the named values.
        if (cJSON_IsNumber(json)) {
            return readInteger(json, 0, anyNumber ? 0xFFFFFFFELL : static_cast<int64_t>(count) - 1, value);
        }
        if (cJSON_IsString(json)) {
            for (size_t i = 0; i < count; ++i) {
                if (std::string(json->valuestring) == names[i]) {
                    *value = static_cast<int64_t>(i);
                    return true;
                }
            }
        }
        // Reached by an unknown string as well as by a value of another kind; the message lists
        // the choices in quotes, separated by commas.
        std::string choices;
        for (size_t i = 0; i < count; ++i) {
            choices += (i ? ", \"" : "\"") + std::string(names[i]) + "\"";
        }
        return fail(where() + " must be one of " + choices);
    }

    bool readTarget(const cJSON* json, TargetType* target) {
        int64_t value = 0;
        // Leaves anyNumber off because the result is cast to TargetType. The cast relies on
        // kTargets listing its names in the order of that type's values.
        if (!readName(json, kTargets, countOf(kTargets), &value)) {
            return false;
        }
        *target = static_cast<TargetType>(value);
        return true;
    }

    // An array of exactly `count` items (or between `count` and `maxCount`).
    bool readArray(const cJSON* json, int count, int maxCount, int* actual) {
        if (!cJSON_IsArray(json)) {
            return fail(where() + " must be an array of " + std::to_string(count) + " items");
        }
        *actual = cJSON_GetArraySize(json);
        // The count is stored before the check, so callers may rely on it only after a true
        // result.
        if (*actual < count || *actual > maxCount) {
            // For a pair with an optional unit the message ends in "must have 2 or 3 items"; with
            // equal limits only one number is named.
            return fail(where() + " must have " + std::to_string(count) +
                        (maxCount > count ? " or " + std::to_string(maxCount) : "") + " items");
        }
        return true;
    }

    // Fills floats from index 0 in array order. The count has to fit that array; the callers here
    // ask for 2 or 8.
    bool readFloats(const cJSON* json, int count, PropertyValue* value) {
        int actual;
        if (!readArray(json, count, count, &actual)) {
            return false;
        }
        for (int i = 0; i < count; ++i) {
            // Adds the index, so an error points at the faulty element and not at the start of the
            // array.
            Scope scope(*this, static_cast<size_t>(i));
            if (!readFloat(cJSON_GetArrayItem(json, i), &value->floats[static_cast<size_t>(i)])) {
                return false;
            }
        }
        return true;
    }

    // [x, y] or [x, y, unit].
    bool readPair(const cJSON* json, bool withUnit, const char* const* units, size_t unitCount,
                  PropertyValue* value) {
        int actual;
        // With units refused the maximum is 2, so a third item fails here and the unit branch
        // below cannot run.
        if (!readArray(json, 2, withUnit ? 3 : 2, &actual)) {
            return false;
        }
        for (int i = 0; i < 2; ++i) {
            Scope scope(*this, static_cast<size_t>(i));
            if (!readFloat(cJSON_GetArrayItem(json, i), &value->floats[static_cast<size_t>(i)])) {
                return false;
            }
        }
        // When the unit is left out, ints[0] keeps the value that readValue's reset gave it.
        if (actual == 3) {
            Scope scope(*this, size_t{2});
            return readName(cJSON_GetArrayItem(json, 2), units, unitCount, &value->ints[0], true);
        }
        return true;
    }

    // The same limits hold for each element, such as 0 to 255 for the three parts of a colour.
    bool readIntegers(const cJSON* json, int count, int64_t min, int64_t max, PropertyValue* value) {
        int actual;
        if (!readArray(json, count, count, &actual)) {
            return false;
        }
        for (int i = 0; i < count; ++i) {
            Scope scope(*this, static_cast<size_t>(i));
            if (!readInteger(cJSON_GetArrayItem(json, i), min, max, &value->ints[static_cast<size_t>(i)])) {
                return false;
            }
        }
        return true;
    }

    bool readSelector(const cJSON* json, bool withEvents, PropertyValue* value) {
        // The member "events" is allowed only for the control variant, so in a plain Block it is
        // reported as unknown.
        if (withEvents ? !expectObject(json, {"selector", "target", "events"})
                       : !expectObject(json, {"selector", "target"})) {
            return false;
        }
        const cJSON* item;
        {
            // The block ends this step before the next member is read; otherwise "target" would be
            // looked up inside "selector".
            Scope scope(*this, std::string("selector"));
            if (!required(json, "selector", &item) || !readString(item, &value->strings[0])) {
                return false;
            }
        }
        // An absent target is not an error and leaves ints[0] as readValue set it.
        if ((item = member(json, "target"))) {
            Scope scope(*this, std::string("target"));
            if (!readName(item, kTargets, countOf(kTargets), &value->ints[0], true)) {
                return false;
            }
        }
        // The events go to ints[1], next to the target in ints[0].
        if (withEvents && (item = member(json, "events"))) {
            Scope scope(*this, std::string("events"));
            return readInteger(item, 0, 0xFFFFFFFELL, &value->ints[1]);
        }
        return true;
    }

    // Both members are optional, and a missing one leaves its string as it was. The first name
    // fills strings[0], the second strings[1].
    bool readStringPair(const cJSON* json, const char* first, const char* second, PropertyValue* value) {
        if (!expectObject(json, {first, second})) {
            return false;
        }
        const char* names[] = {first, second};
        for (size_t i = 0; i < 2; ++i) {
            if (const cJSON* item = member(json, names[i])) {
                Scope scope(*this, std::string(names[i]));
                if (!readString(item, &value->strings[i])) {
                    return false;
                }
            }
        }
        return true;
    }

    // Resets the value first, so parts that the source leaves out have their defaults and nothing
    // stays from earlier use. Each type then uses its own slots of floats, ints and strings.
    bool readValue(const cJSON* json, PropertyType type, bool keyframe, PropertyValue* value) {
        *value = PropertyValue();
        value->type = type;
        switch (type) {
            case PropertyType::Position:
                // Keyframes of this type hold only [x, y], so a unit is accepted just outside
                // keyframes; ScaleLock below follows the same rule.
                return readPair(json, !keyframe, kPositionUnits, countOf(kPositionUnits), value);
            case PropertyType::Size:
                return readPair(json, true, kSizeUnits, countOf(kSizeUnits), value);
            case PropertyType::ScaleLock:
                return readPair(json, !keyframe, kScaleUnits, countOf(kScaleUnits), value);
            case PropertyType::Point:
            case PropertyType::PointLock:
            case PropertyType::FloatXY:
            case PropertyType::FloatVar:
                return readFloats(json, 2, value);
            case PropertyType::Color4FVar:
                return readFloats(json, 8, value);
            case PropertyType::Degrees:
            case PropertyType::Float:
                return readFloat(json, &value->floats[0]);
            case PropertyType::FloatScale:
                // A bare number is the short form and leaves the unit at its default; the array
                // form has to give both items.
                if (cJSON_IsArray(json)) {
                    int actual;
                    if (!readArray(json, 2, 2, &actual)) {
                        return false;
                    }
                    Scope first(*this, size_t{0});
                    if (!readFloat(cJSON_GetArrayItem(json, 0), &value->floats[0])) {
                        return false;
                    }
                    Scope second(*this, size_t{1});
                    return readName(cJSON_GetArrayItem(json, 1), kScaleUnits, countOf(kScaleUnits),
                                    &value->ints[0], true);
                }
                return readFloat(json, &value->floats[0]);
            case PropertyType::Integer:
            case PropertyType::IntegerLabeled:
                return readInteger(json, INT32_MIN, INT32_MAX, &value->ints[0]);
            case PropertyType::Byte:
                return readInteger(json, 0, 255, &value->ints[0]);
            case PropertyType::Check:
                return readBool(json, &value->ints[0]);
            case PropertyType::Color3:
                // Three integers from 0 to 255 go to ints[0], ints[1] and ints[2].
                return readIntegers(json, 3, 0, 255, value);
            case PropertyType::Blendmode:
                return readIntegers(json, 2, 0, 0xFFFFFFFELL, value);
            case PropertyType::Flip: {
                int actual;
                if (!readArray(json, 2, 2, &actual)) {
                    return false;
                }
                for (size_t i = 0; i < 2; ++i) {
                    // Each element gets its own step, so a wrong second item of [true, 5] is
                    // reported at the 5.
                    Scope scope(*this, i);
                    if (!readBool(cJSON_GetArrayItem(json, static_cast<int>(i)), &value->ints[i])) {
                        return false;
                    }
                }
                return true;
            }
            case PropertyType::SpriteFrame:
                // The short form names only a frame, which belongs in strings[1]. strings[0] is
                // the sheet and stays empty, so "a.png" reads the same as {"frame": "a.png"}.
                if (cJSON_IsString(json)) {
                    return readString(json, &value->strings[1]);
                }
                return readStringPair(json, "sheet", "frame", value);
            case PropertyType::Animation:
                return readStringPair(json, "file", "name", value);
            case PropertyType::Block:
                return readSelector(json, false, value);
            case PropertyType::BlockCCControl:
                return readSelector(json, true, value);
            case PropertyType::Texture:
            case PropertyType::FntFile:
            case PropertyType::Text:
            case PropertyType::FontTTF:
            case PropertyType::CCBFile:
            case PropertyType::String:
                return readString(json, &value->strings[0]);
        }
        // Reached only by a type that no case above handles, so a new property type fails here
        // until it gets its own case.
        return fail("unknown property type");
    }

    // Called from the object that holds "type", for plain and animated properties alike. The step
    // into "type" ends on return, so callers must step in again to report something about it.
    bool readType(const cJSON* object, PropertyType* type) {
        const cJSON* item;
        if (!required(object, "type", &item)) {
            return false;
        }
        Scope scope(*this, std::string("type"));
        std::string name;
        if (!readString(item, &name)) {
            return false;
        }
        if (!propertyTypeFromName(name, type)) {
            return fail("unknown property type \"" + name + "\"");
        }
        return true;
    }

    bool readProperty(const cJSON* json, bool custom, PropertyRecord* property) {
        // Property objects in "properties" and "custom" share these members; custom ones are
        // limited further down by type only.
        if (!expectObject(json, {"name", "type", "value", "platform"})) {
            return false;
        }
        const cJSON* item;
        {
            Scope scope(*this, std::string("name"));
            if (!required(json, "name", &item) || !readString(item, &property->name)) {
                return false;
            }
        }
        PropertyType type;
        // The type is read before the value wherever they stand in the source, because the type
        // decides which shape the value must have.
        if (!readType(json, &type)) {
            return false;
        }
        if (custom && type != PropertyType::Integer && type != PropertyType::Float &&
            type != PropertyType::Check && type != PropertyType::String) {
            // Opens the step again so that the error points at the type and not at the whole
            // property.
            Scope scope(*this, std::string("type"));
            return fail("custom properties are Integer, Float, Check or String");
        }
        if ((item = member(json, "platform"))) {
            Scope scope(*this, std::string("platform"));
            int64_t platform;
            // Only named platforms or their indexes pass, since the number is cast to Platform
            // right after. Without the member the record keeps its default platform.
            if (!readName(item, kPlatforms, countOf(kPlatforms), &platform)) {
                return false;
            }
            property->platform = static_cast<Platform>(platform);
        }
        // Called before stepping into "value", so a missing value is reported at the property
        // object.
        if (!required(json, "value", &item)) {
            return false;
        }
        Scope scope(*this, std::string("value"));
        return readValue(item, type, false, &property->value);
    }

    bool readProperties(const cJSON* json, bool custom, std::vector<PropertyRecord>* properties) {
        if (!expectArray(json)) {
            return false;
        }
        size_t index = 0;
        // An empty array has no child, so the loop does not run and the list stays empty.
        for (const cJSON* item = json->child; item; item = item->next, ++index) {
            Scope scope(*this, index);
            // The pointer into the vector stays valid for this call, because the next record is
            // added only after it returns.
            if (!readProperty(item, custom, &properties->emplace_back())) {
                return false;
            }
        }
        return true;
    }

    // A timeline given by id or by name; names must exist, ids may be any non-negative number.
    bool readTimelineReference(const cJSON* json, bool allowNone, int64_t* id) {
        if (cJSON_IsString(json)) {
            // Works only after readDocument has filled the map, which is why timelines are read
            // before the members that refer to them.
            auto it = m_timelineIds.find(json->valuestring);
            if (it == m_timelineIds.end()) {
                return fail("no timeline is named \"" + std::string(json->valuestring) + "\"");
            }
            *id = it->second;
            return true;
        }
        // With allowNone, -1 is accepted for "no timeline". A number is checked only for its range
        // and not against the timelines in the source.
        return readInteger(json, allowNone ? -1 : 0, allowNone ? INT32_MAX : 0xFFFFFFFELL, id);
    }

    bool readKeyframe(const cJSON* json, PropertyType type, Keyframe* keyframe) {
        if (!expectObject(json, {"time", "easing", "option", "value"})) {
            return false;
        }
        const cJSON* item;
        {
            Scope scope(*this, std::string("time"));
            if (!required(json, "time", &item) || !readFloat(item, &keyframe->time)) {
                return false;
            }
        }
        // Without "easing" the keyframe keeps its default easing, and the test for an option below
        // then uses that one.
        if ((item = member(json, "easing"))) {
            Scope scope(*this, std::string("easing"));
            std::string name;
            if (!readString(item, &name)) {
                return false;
            }
            if (!easingFromName(name, &keyframe->easing)) {
                return fail("unknown easing \"" + name + "\"");
            }
        }
        // Whether "option" is needed depends on the easing, so this has to come after the easing
        // is read. For an easing without one, the member is not read.
        if (easingHasOption(keyframe->easing)) {
            if (!required(json, "option", &item)) {
                return false;
            }
            Scope scope(*this, std::string("option"));
            if (!readFloat(item, &keyframe->easingOption)) {
                return false;
            }
        }
        if (!required(json, "value", &item)) {
            return false;
        }
        Scope scope(*this, std::string("value"));
        // Passing true for keyframe drops the unit from positions and locked scales.
        return readValue(item, type, true, &keyframe->value);
    }

    bool readAnimatedProperty(const cJSON* json, AnimatedProperty* animated) {
        if (!expectObject(json, {"name", "type", "keyframes"})) {
            return false;
        }
        const cJSON* item;
        {
            Scope scope(*this, std::string("name"));
            if (!required(json, "name", &item) || !readString(item, &animated->name)) {
                return false;
            }
        }
        if (!readType(json, &animated->type)) {
            return false;
        }
        // Checked before the keyframes are read, so an Integer property is refused for its type
        // even when its keyframe list is empty.
        if (!isAnimatablePropertyType(animated->type)) {
            Scope scope(*this, std::string("type"));
            return fail(std::string("property type ") + propertyTypeName(animated->type) +
                        " cannot carry keyframes");
        }
        if (!required(json, "keyframes", &item)) {
            return false;
        }
        Scope scope(*this, std::string("keyframes"));
        if (!expectArray(item)) {
            return false;
        }
        size_t index = 0;
        for (const cJSON* keyframe = item->child; keyframe; keyframe = keyframe->next, ++index) {
            Scope inner(*this, index);
            // Each keyframe value is read with the type of the whole property, since a keyframe
            // has no type of its own.
            if (!readKeyframe(keyframe, animated->type, &animated->keyframes.emplace_back())) {
                return false;
            }
        }
        // Sorting waits until the whole list is read, because the indexes in error paths must
        // match the order in the source. The stable sort keeps keyframes of equal time in the
        // order they were written.
        std::stable_sort(animated->keyframes.begin(), animated->keyframes.end(),
                         [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
        return true;
    }

    // Reads what one node does during one timeline; the timeline itself is only referred to, by id
    // or name.
    bool readNodeTimeline(const cJSON* json, NodeTimeline* timeline) {
        if (!expectObject(json, {"timeline", "properties"})) {
            return false;
        }
        const cJSON* item;
        {
            Scope scope(*this, std::string("timeline"));
            // Passes false, so -1 is refused here: an animation has to belong to a timeline.
            if (!required(json, "timeline", &item) ||
                !readTimelineReference(item, false, &timeline->sequenceId)) {
                return false;
            }
        }
        // An entry without properties is valid and gives an empty list.
        if (!(item = member(json, "properties"))) {
            return true;
        }
        Scope scope(*this, std::string("properties"));
        if (!expectArray(item)) {
            return false;
        }
        size_t index = 0;
        for (const cJSON* property = item->child; property; property = property->next, ++index) {
            Scope inner(*this, index);
            if (!readAnimatedProperty(property, &timeline->properties.emplace_back())) {
                return false;
            }
        }
        return true;
    }

    // Calls itself for each child. The class is the one member a node must have; the others keep
    // their defaults when absent.
    bool readNode(const cJSON* json, NodeRecord* node, int depth) {
        // Bounds the recursion: the root counts as 1, so 200 levels pass and the 201st is
        // reported.
        if (depth > 200) {
            return fail("nodes nested deeper than 200");
        }
        if (!expectObject(
                json, {"class", "controller", "member", "animations", "properties", "custom", "children"})) {
            return false;
        }
        const cJSON* item;
        {
            Scope scope(*this, std::string("class"));
            if (!required(json, "class", &item) || !readString(item, &node->className)) {
                return false;
            }
        }
        if ((item = member(json, "controller"))) {
            Scope scope(*this, std::string("controller"));
            // Relies on readDocument having read the flag first. The error is reported at the
            // value of "controller".
            if (!m_jsControlled) {
                return fail("\"controller\" is only written in files with \"jsControlled\": true");
            }
            if (!readString(item, &node->jsController)) {
                return false;
            }
        }
        if ((item = member(json, "member"))) {
            Scope scope(*this, std::string("member"));
            // The object itself is optional, but once written it has to give a target; its name
            // may be left out.
            if (!expectObject(item, {"target", "name"})) {
                return false;
            }
            const cJSON* field;
            {
                Scope inner(*this, std::string("target"));
                if (!required(item, "target", &field) || !readTarget(field, &node->memberType)) {
                    return false;
                }
            }
            if ((field = member(item, "name"))) {
                Scope inner(*this, std::string("name"));
                if (!readString(field, &node->memberName)) {
                    return false;
                }
            }
        }
        if ((item = member(json, "animations"))) {
            Scope scope(*this, std::string("animations"));
            if (!expectArray(item)) {
                return false;
            }
            size_t index = 0;
            for (const cJSON* timeline = item->child; timeline; timeline = timeline->next, ++index) {
                Scope inner(*this, index);
                if (!readNodeTimeline(timeline, &node->timelines.emplace_back())) {
                    return false;
                }
            }
        }
        if ((item = member(json, "properties"))) {
            Scope scope(*this, std::string("properties"));
            // The second argument is false here and true for "custom" below, which limits custom
            // properties to four types.
            if (!readProperties(item, false, &node->properties)) {
                return false;
            }
        }
        if ((item = member(json, "custom"))) {
            Scope scope(*this, std::string("custom"));
            if (!readProperties(item, true, &node->customProperties)) {
                return false;
            }
        }
        if ((item = member(json, "children"))) {
            Scope scope(*this, std::string("children"));
            if (!expectArray(item)) {
                return false;
            }
            size_t index = 0;
            for (const cJSON* child = item->child; child; child = child->next, ++index) {
                Scope inner(*this, index);
                // The child is filled in place. Deeper calls add to the child's own list and not
                // to this one, so the pointer stays valid until the call returns.
                if (!readNode(child, &node->children.emplace_back(), depth + 1)) {
                    return false;
                }
            }
        }
        return true;
    }

    // Unlike a sound, which may leave out pitch, pan and gain, a callback needs each of its three
    // members.
    bool readCallback(const cJSON* json, CallbackKeyframe* callback) {
        if (!expectObject(json, {"time", "name", "target"})) {
            return false;
        }
        const cJSON* item;
        {
            Scope scope(*this, std::string("time"));
            if (!required(json, "time", &item) || !readFloat(item, &callback->time)) {
                return false;
            }
        }
        {
            Scope scope(*this, std::string("name"));
            if (!required(json, "name", &item) || !readString(item, &callback->name)) {
                return false;
            }
        }
        Scope scope(*this, std::string("target"));
        // If "target" is missing, required() reports at the callback object although the step into
        // it is already open.
        return required(json, "target", &item) && readTarget(item, &callback->target);
    }

    // Only "file" and "time" have to be given.
    bool readSound(const cJSON* json, SoundKeyframe* sound) {
        if (!expectObject(json, {"time", "file", "pitch", "pan", "gain"})) {
            return false;
        }
        const cJSON* item;
        {
            Scope scope(*this, std::string("file"));
            if (!required(json, "file", &item) || !readString(item, &sound->file)) {
                return false;
            }
        }
        // Pairs each member name with the field it fills, so one loop can read the four numbers.
        const std::pair<const char*, float*> numbers[] = {
            {"time", &sound->time}, {"pitch", &sound->pitch}, {"pan", &sound->pan}, {"gain", &sound->gain}};
        for (auto [name, value] : numbers) {
            if ((item = member(json, name))) {
                Scope scope(*this, std::string(name));
                if (!readFloat(item, value)) {
                    return false;
                }
            } else if (value == &sound->time) {
                // Comparing the address singles out the time. For the other three numbers an
                // absent member just keeps the field's default.
                return fail(where() + " needs \"time\"");
            }
        }
        return true;
    }

    bool readTimeline(const cJSON* json, Timeline* timeline) {
        // The name "chain" is accepted here but not read, because it may refer to a timeline that
        // comes later; readDocument reads it in a second pass.
        if (!expectObject(json, {"id", "name", "duration", "chain", "callbacks", "sounds"})) {
            return false;
        }
        const cJSON* item;
        {
            Scope scope(*this, std::string("id"));
            // Ids have to be zero or more, which leaves -1 free to mean "none" in chains and
            // autoPlay.
            if (!required(json, "id", &item) || !readInteger(item, 0, INT32_MAX, &timeline->sequenceId)) {
                return false;
            }
        }
        {
            Scope scope(*this, std::string("name"));
            if (!required(json, "name", &item) || !readString(item, &timeline->name)) {
                return false;
            }
        }
        {
            Scope scope(*this, std::string("duration"));
            if (!required(json, "duration", &item) || !readFloat(item, &timeline->duration)) {
                return false;
            }
        }
        if ((item = member(json, "callbacks"))) {
            Scope scope(*this, std::string("callbacks"));
            if (!expectArray(item)) {
                return false;
            }
            size_t index = 0;
            for (const cJSON* callback = item->child; callback; callback = callback->next, ++index) {
                Scope inner(*this, index);
                if (!readCallback(callback, &timeline->callbacks.emplace_back())) {
                    return false;
                }
            }
            // Sorted after the loop, for the same reason as keyframes: error paths count in source
            // order. Callbacks at the same time keep their written order.
            std::stable_sort(
                timeline->callbacks.begin(), timeline->callbacks.end(),
                [](const CallbackKeyframe& a, const CallbackKeyframe& b) { return a.time < b.time; });
        }
        if ((item = member(json, "sounds"))) {
            Scope scope(*this, std::string("sounds"));
            if (!expectArray(item)) {
                return false;
            }
            size_t index = 0;
            for (const cJSON* sound = item->child; sound; sound = sound->next, ++index) {
                Scope inner(*this, index);
                if (!readSound(sound, &timeline->sounds.emplace_back())) {
                    return false;
                }
            }
            // Runs only when the whole list was read, and equal times again stay in source order.
            std::stable_sort(timeline->sounds.begin(), timeline->sounds.end(),
                             [](const SoundKeyframe& a, const SoundKeyframe& b) { return a.time < b.time; });
        }
        return true;
    }

    // Reads members in a fixed order, whatever their order in the source: the controller flag and
    // the timelines come before the root, because nodes depend on both.
    bool readDocument(const cJSON* json, LayoutDocument* document) {
        if (!expectObject(json, {"jsControlled", "timelines", "autoPlay", "root"})) {
            return false;
        }
        const cJSON* item;
        if ((item = member(json, "jsControlled"))) {
            Scope scope(*this, std::string("jsControlled"));
            int64_t flag;
            if (!readBool(item, &flag)) {
                return false;
            }
            document->jsControlled = flag != 0;
            // Kept in the parser as well, so that readNode can check it without being handed the
            // document.
            m_jsControlled = document->jsControlled;
        }
        if ((item = member(json, "timelines"))) {
            Scope scope(*this, std::string("timelines"));
            if (!expectArray(item)) {
                return false;
            }
            // Ids and names first, so that chains may name timelines further down the list.
            std::set<int64_t> ids;
            size_t index = 0;
            for (const cJSON* timeline = item->child; timeline; timeline = timeline->next, ++index) {
                Scope inner(*this, index);
                // The reference is used only within this round, since adding the next timeline may
                // move the earlier ones.
                Timeline& entry = document->timelines.emplace_back();
                if (!readTimeline(timeline, &entry)) {
                    return false;
                }
                // With ids 0 and 0 the second insert fails, and the added step into "id" puts the
                // error at the second 0.
                if (!ids.insert(entry.sequenceId).second) {
                    Scope field(*this, std::string("id"));
                    return fail("timeline id " + std::to_string(entry.sequenceId) + " is used twice");
                }
                // References by name are resolved through this map, so two timelines of one name
                // would make them ambiguous.
                if (!m_timelineIds.emplace(entry.name, entry.sequenceId).second) {
                    Scope field(*this, std::string("name"));
                    return fail("timeline name \"" + entry.name + "\" is used twice");
                }
            }
            index = 0;
            for (const cJSON* timeline = item->child; timeline; timeline = timeline->next, ++index) {
                Scope inner(*this, index);
                if (const cJSON* chain = member(timeline, "chain")) {
                    Scope field(*this, std::string("chain"));
                    // The timelines were added in array order and are not sorted, so the same
                    // index finds the record that belongs to this JSON item.
                    if (!readTimelineReference(chain, true, &document->timelines[index].chainedSequenceId)) {
                        return false;
                    }
                }
            }
        }
        if ((item = member(json, "autoPlay"))) {
            Scope scope(*this, std::string("autoPlay"));
            // Runs after the map is complete, so "Open" can be turned into its id; left out, the
            // document keeps its default.
            if (!readTimelineReference(item, true, &document->autoPlaySequenceId)) {
                return false;
            }
        }
        if (!required(json, "root", &item)) {
            return false;
        }
        Scope scope(*this, std::string("root"));
        // The depth starts at 1 because the root itself counts as a level.
        return readNode(item, &document->root, 1);
    }

    const std::string& m_text;
    JsonLocator m_locator;
    SourceError* m_error;
    // The steps from the document to the value being read, changed by Scope objects and, for the
    // length of one message, by required().
    JsonPath m_path;
    // False until the document says otherwise, so a source without the member refuses
    // "controller".
    bool m_jsControlled = false;
    // Timeline names and their ids, complete before a reference by name is looked up.
    std::map<std::string, int64_t> m_timelineIds;
};

}  // namespace

bool LayoutSource::read(const std::string& text, const std::string& fileName, LayoutDocument* document,
                        SourceError* error) {
    // The parser writes to its error without testing for null, so a caller that passes none gets
    // this one, which is dropped on return.
    SourceError ignored;
    return Parser(text, fileName, error ? error : &ignored).run(document);
}

}  // namespace ccbc
