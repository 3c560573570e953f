// Helpers shared by the layout tests: the published sample files where they stand, and small
// lookups into decoded documents.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/layout/LayoutDocument.h"

namespace layout_test {

// KESTRO_SHARED_DIR is a macro set outside this header, so every target that includes the header
// must define it. The relative path goes in without a leading slash, since one is already added
// here.
inline std::string samplePath(const std::string& relative) {
    return std::string(KESTRO_SHARED_DIR) + "/ccbi-samples/" + relative;
}

// Binary mode keeps the bytes free of newline translation. A file that cannot be opened gives an
// empty vector rather than an error, so callers that need the bytes have to check for that.
inline std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> readSample(const std::string& relative) {
    return readFile(samplePath(relative));
}

// Every version-5 sample, relative to the samples folder.
inline const std::vector<std::string>& version5Samples() {
    // Built on the first call and shared afterwards. The damaged-sample test draws its random bits
    // in the order of this list, so inserting or moving an entry changes the damage done to the
    // samples behind it.
    static const std::vector<std::string> files = {
        "cocosbuilder-example/HelloCocosBuilder.ccbi",
        "cocosbuilder-example/TestAnimations.ccbi",
        "cocosbuilder-example/TestAnimationsSub.ccbi",
        "cocosbuilder-example/TestButtons.ccbi",
        "cocosbuilder-example/TestHeader.ccbi",
        "cocosbuilder-example/TestLabels.ccbi",
        "cocosbuilder-example/TestMenus.ccbi",
        "cocosbuilder-example/TestScrollViews.ccbi",
        "cocosbuilder-example/TestScrollViewsContentA.ccbi",
        "cocosplayer/StatusLayer.ccbi",
        "js-tests-2013-03/ccb/HelloCocosBuilder.ccbi",
        "js-tests-2013-03/ccb/ccb/TestHeader.ccbi",
        "js-tests-2013-03/ccb/ccb/TestTimelineCallback.ccbi",
        "js-tests-jscontrolled/CrystalCraze/MainScene.ccbi",
        "js-tests-jscontrolled/ccb/ccb/TestTimelineCallback.ccbi",
        "ryancat/ccbi/button_scene.ccbi",
        "ryancat/ccbi/text_scene.ccbi",
    };
    return files;
}

// Depth-first visit of a record tree, parents before children.
template <typename Visit>
void forEachNode(const engine::NodeRecord& node, Visit&& visit) {
    visit(node);
    for (const engine::NodeRecord& child : node.children) {
        // The visitor is passed on as an lvalue, so one object sees the whole tree and can gather
        // state across it.
        forEachNode(child, visit);
    }
}

// Returns the first property of that name, or null when there is none. The pointer leads into the
// node's own vector, so the node must outlive it and its properties must not change meanwhile.
inline const engine::PropertyRecord* findProperty(const engine::NodeRecord& node, const std::string& name) {
    for (const engine::PropertyRecord& property : node.properties) {
        if (property.name == name) {
            return &property;
        }
    }
    return nullptr;
}

}  // namespace layout_test

// Builders for hand-made documents.
namespace layout_test {

// Each list fills its slots from index 0, and slots beyond a list keep the record's defaults. The
// lengths are not checked, so a list must fit the record.
inline engine::PropertyRecord property(const std::string& name, engine::PropertyType type,
                                       std::initializer_list<float> floats = {},
                                       std::initializer_list<int64_t> ints = {},
                                       std::initializer_list<std::string> strings = {}) {
    engine::PropertyRecord record;
    record.name = name;
    record.value.type = type;
    size_t i = 0;
    for (float f : floats) {
        record.value.floats[i++] = f;
    }
    // One index serves all three loops and has to restart for each list.
    i = 0;
    for (int64_t n : ints) {
        record.value.ints[i++] = n;
    }
    i = 0;
    for (const std::string& s : strings) {
        record.value.strings[i++] = s;
    }
    return record;
}

// For example, (10, 20) gives floats 10 and 20 and leaves 0 in the first integer slot.
inline engine::PropertyRecord positionProperty(float x, float y, int64_t type = 0) {
    return property("position", engine::PropertyType::Position, {x, y}, {type});
}

inline engine::Keyframe keyframe(float time, engine::PropertyType type, std::initializer_list<float> floats,
                                 std::initializer_list<int64_t> ints = {},
                                 engine::Easing easing = engine::Easing::Linear) {
    engine::Keyframe frame;
    frame.time = time;
    frame.easing = easing;
    // Only the value of a throwaway, nameless record is kept; string slots cannot be set this way.
    frame.value = property("", type, floats, ints).value;
    return frame;
}

// Calls nest to form a tree, as the children are themselves results of this function.
inline engine::NodeRecord node(const std::string& className,
                               std::vector<engine::PropertyRecord> properties = {},
                               std::vector<engine::NodeRecord> children = {}) {
    engine::NodeRecord record;
    record.className = className;
    record.properties = std::move(properties);
    record.children = std::move(children);
    return record;
}

}  // namespace layout_test
