#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Property type ids as stored in the file. Ids are stable: each new type was appended.
enum class PropertyType : int {
    Position = 0,
    Size = 1,
    Point = 2,
    PointLock = 3,
    ScaleLock = 4,
    Degrees = 5,
    Integer = 6,
    Float = 7,
    FloatVar = 8,
    Check = 9,
    SpriteFrame = 10,
    Texture = 11,
    Byte = 12,
    Color3 = 13,
    Color4FVar = 14,
    Flip = 15,
    Blendmode = 16,
    FntFile = 17,
    Text = 18,
    FontTTF = 19,
    IntegerLabeled = 20,
    Block = 21,
    Animation = 22,
    CCBFile = 23,
    String = 24,
    BlockCCControl = 25,
    FloatScale = 26,
    FloatXY = 27,
};
constexpr int kPropertyTypeCount = 28;

// The readable name of a type ("Position", "BlockCCControl", ...); "" for an id out of range.
const char* propertyTypeName(PropertyType type);
// The type named `name` (exact spelling); false when no type has that name.
bool propertyTypeFromName(const std::string& name, PropertyType* type);
// True for the types that may carry keyframes.
bool isAnimatablePropertyType(PropertyType type);

// How a value is laid out on disk: the fields in file order. The decoder, the encoder and the
// compiler all walk these shapes, so a type's layout is written down exactly once.
enum class FieldKind : uint8_t {
    Float,         // encoded float -> PropertyValue::floats
    Unsigned,      // unsigned gamma integer -> ints
    Signed,        // signed gamma integer -> ints
    Byte,          // one byte -> ints
    Bool,          // one byte, non-zero = true -> ints (0 or 1)
    CachedString,  // string-table index -> strings
};
struct ValueShape {
    std::array<FieldKind, 8> fields;
    int count;
};
// The shape of a property value of `type`, and of a keyframe value (Position and ScaleLock
// keyframes leave out the unit, which comes from the base value).
const ValueShape& propertyShape(PropertyType type);
const ValueShape& keyframeShape(PropertyType type);

// One typed value. Fields are filled in file order of the type's shape: the n-th Float field goes
// to floats[n], the n-th integer-like field to ints[n], the n-th string to strings[n]:
//   Position x, y, positionType     Size w, h, sizeType        ScaleLock x, y, scaleType
//   Point / PointLock / FloatXY x, y                            Degrees / Float value
//   FloatVar value, variance        Color4FVar r, g, b, a, rVar, gVar, bVar, aVar
//   Integer / IntegerLabeled / Byte / Check value               Color3 r, g, b
//   Flip x, y                       Blendmode src, dst          FloatScale value, scaleType
//   SpriteFrame sheet, frame        Animation file, name        Block selector, target
//   BlockCCControl selector, target, events                     other string types: the string
struct PropertyValue {
    PropertyType type = PropertyType::Integer;
    std::array<float, 8> floats{};
    std::array<int64_t, 3> ints{};
    std::array<std::string, 2> strings;

    bool operator==(const PropertyValue&) const = default;
};

// Where a property applies. Mobile builds apply All and Ios and skip Mac.
enum class Platform : int { All = 0, Ios = 1, Mac = 2 };

struct PropertyRecord {
    std::string name;
    Platform platform = Platform::All;
    PropertyValue value;

    bool operator==(const PropertyRecord&) const = default;
};

// Easing of the segment that starts at a keyframe.
enum class Easing : int {
    Instant = 0,
    Linear = 1,
    CubicIn = 2,
    CubicOut = 3,
    CubicInOut = 4,
    ElasticIn = 5,
    ElasticOut = 6,
    ElasticInOut = 7,
    BounceIn = 8,
    BounceOut = 9,
    BounceInOut = 10,
    BackIn = 11,
    BackOut = 12,
    BackInOut = 13,
};
constexpr int kEasingCount = 14;
// Cubic and elastic easings carry an option (rate or period).
bool easingHasOption(Easing easing);
const char* easingName(Easing easing);
bool easingFromName(const std::string& name, Easing* easing);

struct Keyframe {
    float time = 0;  // seconds from the start of the timeline
    Easing easing = Easing::Linear;
    float easingOption = 0;  // only meaningful when easingHasOption(easing)
    PropertyValue value;     // laid out by keyframeShape(value.type)

    bool operator==(const Keyframe&) const = default;
};

struct AnimatedProperty {
    std::string name;
    PropertyType type = PropertyType::Position;
    std::vector<Keyframe> keyframes;

    bool operator==(const AnimatedProperty&) const = default;
};

// The keyframes one node has in one timeline.
struct NodeTimeline {
    int64_t sequenceId = 0;
    std::vector<AnimatedProperty> properties;

    bool operator==(const NodeTimeline&) const = default;
};

// Whom a member assignment, a callback or a selector addresses.
enum class TargetType : int { None = 0, DocumentRoot = 1, Owner = 2 };

struct NodeRecord {
    std::string className;
    std::string jsController;  // only in script-controlled files
    TargetType memberType = TargetType::None;
    std::string memberName;  // only when memberType != None; may be empty (no assignment)
    std::vector<NodeTimeline> timelines;
    std::vector<PropertyRecord> properties;
    std::vector<PropertyRecord> customProperties;
    std::vector<NodeRecord> children;

    bool operator==(const NodeRecord&) const = default;
    // This node and all its descendants.
    size_t countNodes() const;
};

struct CallbackKeyframe {
    float time = 0;
    std::string name;
    TargetType target = TargetType::None;

    bool operator==(const CallbackKeyframe&) const = default;
};

struct SoundKeyframe {
    float time = 0;
    std::string file;
    float pitch = 1;
    float pan = 0;
    float gain = 1;

    bool operator==(const SoundKeyframe&) const = default;
};

struct Timeline {
    float duration = 0;  // seconds
    std::string name;
    int64_t sequenceId = 0;
    int64_t chainedSequenceId = -1;  // -1: nothing follows; may equal sequenceId (a loop)
    std::vector<CallbackKeyframe> callbacks;
    std::vector<SoundKeyframe> sounds;

    bool operator==(const Timeline&) const = default;
};

// Everything one layout file holds. Two documents compare equal when they describe the same tree;
// the order of the string table is not part of that (it is rebuilt by the encoder).
struct LayoutDocument {
    int version = 5;
    bool jsControlled = false;
    std::vector<Timeline> timelines;
    int64_t autoPlaySequenceId = -1;
    NodeRecord root;

    bool operator==(const LayoutDocument&) const = default;

    // The timeline with this id or name, or nullptr.
    const Timeline* findTimeline(int64_t sequenceId) const;
    const Timeline* findTimeline(const std::string& name) const;
};

}  // namespace engine
