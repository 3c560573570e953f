/*
 * Holds the lookup tables and searches behind the layout data model. Type and easing ids index the
 * name and shape tables directly, and the reverse lookups scan the same tables, so table order and
 * enum values must stay in step. The shape functions tell a reader or writer which fields a value
 * has and in what order. The rest walks a loaded document to count nodes or find a timeline.
 */
#include "engine/layout/LayoutDocument.h"

namespace engine {

namespace {

using F = FieldKind;

// Entry i names the type with id i. When a type is appended, add its name and raise
// kPropertyTypeCount together: a missing entry would be a null pointer, which propertyTypeFromName
// must not compare with a string.
const char* const kTypeNames[kPropertyTypeCount] = {
    "Position",   "Size",      "Point",     "PointLock",   "ScaleLock",      "Degrees",    "Integer",
    "Float",      "FloatVar",  "Check",     "SpriteFrame", "Texture",        "Byte",       "Color3",
    "Color4FVar", "Flip",      "Blendmode", "FntFile",     "Text",           "FontTTF",    "IntegerLabeled",
    "Block",      "Animation", "CCBFile",   "String",      "BlockCCControl", "FloatScale", "FloatXY",
};

// Indexed by type id like the names. Readers must stop at count, since unused fields are zero and
// look like Float. A row may use at most 8 floats, 3 integers and 2 strings, the room in
// PropertyValue. BlockCCControl, for example, fills strings[0], ints[0] and ints[1].
const ValueShape kPropertyShapes[kPropertyTypeCount] = {
    {{F::Float, F::Float, F::Unsigned}, 3},                                                 // Position
    {{F::Float, F::Float, F::Unsigned}, 3},                                                 // Size
    {{F::Float, F::Float}, 2},                                                              // Point
    {{F::Float, F::Float}, 2},                                                              // PointLock
    {{F::Float, F::Float, F::Unsigned}, 3},                                                 // ScaleLock
    {{F::Float}, 1},                                                                        // Degrees
    {{F::Signed}, 1},                                                                       // Integer
    {{F::Float}, 1},                                                                        // Float
    {{F::Float, F::Float}, 2},                                                              // FloatVar
    {{F::Bool}, 1},                                                                         // Check
    {{F::CachedString, F::CachedString}, 2},                                                // SpriteFrame
    {{F::CachedString}, 1},                                                                 // Texture
    {{F::Byte}, 1},                                                                         // Byte
    {{F::Byte, F::Byte, F::Byte}, 3},                                                       // Color3
    {{F::Float, F::Float, F::Float, F::Float, F::Float, F::Float, F::Float, F::Float}, 8},  // Color4FVar
    {{F::Bool, F::Bool}, 2},                                                                // Flip
    {{F::Unsigned, F::Unsigned}, 2},                                                        // Blendmode
    {{F::CachedString}, 1},                                                                 // FntFile
    {{F::CachedString}, 1},                                                                 // Text
    {{F::CachedString}, 1},                                                                 // FontTTF
    {{F::Signed}, 1},                                                                       // IntegerLabeled
    {{F::CachedString, F::Unsigned}, 2},                                                    // Block
    {{F::CachedString, F::CachedString}, 2},                                                // Animation
    {{F::CachedString}, 1},                                                                 // CCBFile
    {{F::CachedString}, 1},                                                                 // String
    {{F::CachedString, F::Unsigned, F::Unsigned}, 3},                                       // BlockCCControl
    {{F::Float, F::Unsigned}, 2},                                                           // FloatScale
    {{F::Float, F::Float}, 2},                                                              // FloatXY
};

// Position and ScaleLock keyframes carry only x and y.
const ValueShape kPointShape = {{F::Float, F::Float}, 2};

// In the order of the Easing values, under the same rule as the type names: one entry for each id
// up to kEasingCount.
const char* const kEasingNames[kEasingCount] = {
    "instant",      "linear",   "cubicIn",   "cubicOut",    "cubicInOut", "elasticIn", "elasticOut",
    "elasticInOut", "bounceIn", "bounceOut", "bounceInOut", "backIn",     "backOut",   "backInOut",
};

// Guards the table lookups, since a type cast from a number may hold an id outside the enum.
bool validType(PropertyType type) {
    return static_cast<int>(type) >= 0 && static_cast<int>(type) < kPropertyTypeCount;
}

}  // namespace

const char* propertyTypeName(PropertyType type) {
    return validType(type) ? kTypeNames[static_cast<int>(type)] : "";
}

bool propertyTypeFromName(const std::string& name, PropertyType* type) {
    // Compares exactly, including case. When nothing matches, *type is left untouched, so callers
    // must check the result.
    for (int i = 0; i < kPropertyTypeCount; ++i) {
        if (name == kTypeNames[i]) {
            *type = static_cast<PropertyType>(i);
            return true;
        }
    }
    return false;
}

bool isAnimatablePropertyType(PropertyType type) {
    switch (type) {
        case PropertyType::Check:
        case PropertyType::Byte:
        case PropertyType::Color3:
        case PropertyType::Degrees:
        case PropertyType::ScaleLock:
        case PropertyType::SpriteFrame:
        case PropertyType::Position:
        case PropertyType::FloatXY:
            return true;
        default:
            return false;
    }
}

const ValueShape& propertyShape(PropertyType type) {
    // An id out of range gets the shape of id 0, Position, so the reference is valid for any input
    // but does not show that the type was bad. It refers to a static table and need not be copied.
    return kPropertyShapes[validType(type) ? static_cast<int>(type) : 0];
}

const ValueShape& keyframeShape(PropertyType type) {
    // Position and ScaleLock have three fields as properties but two as keyframes. The other types
    // use their property shape, with no check that they can be animated.
    if (type == PropertyType::Position || type == PropertyType::ScaleLock) {
        return kPointShape;
    }
    return propertyShape(type);
}

bool easingHasOption(Easing easing) {
    // Relies on the enum order: CubicIn to ElasticInOut are the ids 2 to 7, so BounceIn, 8, has no
    // option. A new easing placed inside that range would be counted as having one.
    return easing >= Easing::CubicIn && easing <= Easing::ElasticInOut;
}

const char* easingName(Easing easing) {
    int index = static_cast<int>(easing);
    return index >= 0 && index < kEasingCount ? kEasingNames[index] : "";
}

bool easingFromName(const std::string& name, Easing* easing) {
    for (int i = 0; i < kEasingCount; ++i) {
        if (name == kEasingNames[i]) {
            *easing = static_cast<Easing>(i);
            return true;
        }
    }
    return false;
}

size_t NodeRecord::countNodes() const {
    // Starts at 1 for the node itself, so a leaf gives 1. A root with two children, one of which
    // has a child, gives 1 + 1 + 2 = 4. The recursion goes as deep as the tree.
    size_t count = 1;
    for (const NodeRecord& child : children) {
        count += child.countNodes();
    }
    return count;
}

const Timeline* LayoutDocument::findTimeline(int64_t sequenceId) const {
    // Scans in stored order, so the first timeline wins if an id occurs twice. The pointer refers
    // into the timelines vector and is valid only while that vector is unchanged.
    for (const Timeline& timeline : timelines) {
        if (timeline.sequenceId == sequenceId) {
            return &timeline;
        }
    }
    return nullptr;
}

const Timeline* LayoutDocument::findTimeline(const std::string& name) const {
    for (const Timeline& timeline : timelines) {
        // Needs the exact name. With duplicate names the first is returned, under the same pointer
        // lifetime as the search by id.
        if (timeline.name == name) {
            return &timeline;
        }
    }
    return nullptr;
}

}  // namespace engine
