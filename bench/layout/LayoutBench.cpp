// Building a 200-node layout from bytes already in memory, against a pass that only decodes the
// same bytes into the document model without creating nodes. The layout is shaped like a game
// screen: groups of a colour layer, a sprite, a TrueType label and plain nodes, percent and
// corner positions, a timeline with keyframes, custom properties on the root. Sprites, labels
// and layers need the GL context of the headless shell; textures and glyphs are cached after the
// first build, as they are when the game builds a screen again.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "../support/BenchSupport.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/layout/CcbiDecoder.h"
#include "engine/layout/CcbiEncoder.h"
#include "engine/layout/LayoutReader.h"
#include "engine/platform/HeadlessShell.h"
#include "engine/render/Image.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

using namespace engine;

namespace {

// Fills the leading slots of the value and leaves the others at their defaults. The copies do not
// resize or check anything, so a list must not be longer than the array it goes into. Which of the
// three lists matter depends on the type.
PropertyRecord property(const std::string& name, PropertyType type, std::initializer_list<float> floats,
                        std::initializer_list<int64_t> ints = {},
                        std::initializer_list<std::string> strings = {}) {
    PropertyRecord record;
    record.name = name;
    record.value.type = type;
    std::copy(floats.begin(), floats.end(), record.value.floats.begin());
    std::copy(ints.begin(), ints.end(), record.value.ints.begin());
    std::copy(strings.begin(), strings.end(), record.value.strings.begin());
    return record;
}

// Takes the properties by value and moves them in. Children, timelines and the member name stay
// empty for the caller to set.
NodeRecord node(const std::string& className, std::vector<PropertyRecord> properties) {
    NodeRecord record;
    record.className = className;
    record.properties = std::move(properties);
    return record;
}

// 1 root + 19 groups of 10 nodes + 9 more = 200 nodes.
LayoutDocument screen() {
    LayoutDocument document;
    // autoPlaySequenceId and the leading 0 in sprite.timelines below use the same number as this
    // timeline, so they have to change together.
    document.timelines = {{1.0f, "Open", 0, -1, {}, {}}};
    document.autoPlaySequenceId = 0;
    document.root = node("CCLayer", {property("contentSize", PropertyType::Size, {100, 100}, {1})});
    document.root.customProperties = {property("isOutSideTouchClose", PropertyType::Check, {}, {0})};
    for (int group = 0; group < 19; ++group) {
        // Each group makes ten nodes: this layer, a sprite, a label, a holder and the holder's six
        // children. The vertical position rises by 5 a group, from 0 to 90.
        NodeRecord layer =
            node("CCLayerColor", {property("position", PropertyType::Position, {5, 5.0f * group}, {4}),
                                  property("contentSize", PropertyType::Size, {90, 5}, {1}),
                                  property("color", PropertyType::Color3, {}, {40, 40, 80}),
                                  property("opacity", PropertyType::Byte, {}, {200})});
        // "bench.png" is not a file on disk but the name under which main registers an in-memory
        // picture, so both places must keep the same spelling.
        NodeRecord sprite = node(
            "CCSprite", {property("position", PropertyType::Position, {20, 20}, {1}),
                         property("anchorPoint", PropertyType::Point, {0.5f, 0.5f}),
                         property("scale", PropertyType::ScaleLock, {1, 1}, {0}),
                         property("displayFrame", PropertyType::SpriteFrame, {}, {}, {"", "bench.png"})});
        sprite.memberType = TargetType::DocumentRoot;
        // The group number keeps the member names distinct, from sprite0 to sprite18.
        sprite.memberName = "sprite" + std::to_string(group);
        NodeRecord label =
            node("CCLabelTTF",
                 {property("position", PropertyType::Position, {50, 50}, {4}),
                  property("fontName", PropertyType::FontTTF, {}, {}, {"fonts/Migu-1C-Bold.ttf"}),
                  property("fontSize", PropertyType::FloatScale, {28}, {0}),
                  property("string", PropertyType::Text, {}, {}, {"第" + std::to_string(group) + "話"}),
                  property("color", PropertyType::Color3, {}, {255, 255, 255})});
        NodeRecord holder = node("CCNode", {property("position", PropertyType::Position, {10, 10}, {3})});
        for (int i = 0; i < 6; ++i) {
            holder.children.push_back(
                node("CCNode", {property("position", PropertyType::Position, {1.0f * i, 2}, {0}),
                                property("tag", PropertyType::Integer, {}, {i})}));
        }
        // Groups 0, 4, 8, 12 and 16 are animated, five of the 19. The sprite moves from x = 0 to x
        // = 40 at a constant y of 20. The property helper is used here just for its value, so the
        // name is left empty.
        if (group % 4 == 0) {
            Keyframe from{0, Easing::Linear, 0, property("", PropertyType::Position, {0, 20}).value};
            Keyframe to{1, Easing::Linear, 0, property("", PropertyType::Position, {40, 20}).value};
            sprite.timelines = {{0, {{"position", PropertyType::Position, {from, to}}}}};
        }
        // The list copies the three records, so everything set on the sprite, its timelines
        // included, has to be in place before this line.
        layer.children = {sprite, label, holder};
        document.root.children.push_back(layer);
    }
    for (int i = 0; i < 9; ++i) {
        document.root.children.push_back(
            node("CCNode", {property("position", PropertyType::Position, {1, 1}, {2})}));
    }
    return document;
}

}  // namespace

// The screen is encoded once, and then the same bytes are timed twice: built into nodes, and
// decoded only. The shell comes first because the texture and the nodes need its GL context.
int main() {
    HeadlessShell shell;
    if (!shell.init(64, 64)) {
        engine::logError("bench-layout", "no headless GL context");
        return 1;
    }
    Image picture;
    // 32 x 32 pixels of four bytes make 4096 bytes, each set to 200.
    picture.initWithRgbaData(std::vector<uint8_t>(32 * 32 * 4, 200), 32, 32, true);
    Texture2D* texture = TextureCache::getInstance()->addImage(picture, "bench.png");
    // The frame covers the whole picture. It must be registered before the first build, which
    // looks it up by this name.
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::createWithTexture(texture, Rect(0, 0, 32, 32)), "bench.png");

    LayoutDocument document = screen();
    std::vector<uint8_t> bytes;
    std::string error;
    if (!CcbiEncoder::encode(document, &bytes, &error)) {
        engine::logError("bench-layout", "%s", error.c_str());
        return 1;
    }
    const size_t nodes = document.root.countNodes();

    LayoutReader reader;
    auto build = [&] {
        Node* root =
            reader.readNodeGraphFromData(bytes.data(), bytes.size(), nullptr, Size(640, 1136), "bench");
        if (!root) {
            // A failed build stops the program at once, as it would otherwise count as a very
            // quick round.
            std::abort();
        }
        // Freeing the nodes is therefore part of the measured time. Without the drain, the warm-up
        // and 300 rounds would leave 301 trees, or 60,200 nodes, alive.
        AutoreleasePool::getInstance()->drain();  // the tree goes, as a closed screen's does
    };
    build();  // warm: textures, glyphs
    const int rounds = 300;
    double built = bench::medianSeconds(rounds, build);
    double decoded = bench::medianSeconds(rounds, [&] {
        // A fresh document each round, so its construction and destruction are measured along with
        // the decoding.
        LayoutDocument copy;
        LayoutError decodeError;
        if (!CcbiDecoder::decode(bytes.data(), bytes.size(), &copy, &decodeError)) {
            std::abort();
        }
    });

    // The times are in seconds: a build of 0.002 s prints as 2 ms in all and, over 200 nodes, 10
    // us per node.
    std::printf("layout: %zu nodes, %zu bytes\n", nodes, bytes.size());
    std::printf("layout: build %.3f ms in all, %.2f us per node\n", built * 1e3,
                built * 1e6 / static_cast<double>(nodes));
    std::printf("layout: decode only %.3f ms in all, %.2f us per node\n", decoded * 1e3,
                decoded * 1e6 / static_cast<double>(nodes));
    std::printf("layout: ratio %.2f (baseline decoding the same %zu-node layout without creating nodes)\n",
                built / decoded, nodes);
    // Runs while the shell, and with it the GL context, still exists; the shell goes only when
    // main returns.
    Director::destroyInstance();
    return 0;
}
