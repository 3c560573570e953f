/*
 * Encodes small documents in memory, reads them back through LayoutReader and checks both the
 * resulting nodes and the order in which layout classes were called. Receiver, Fallback and Owner
 * write each call they get as a line into one shared event list, which tests compare as a whole,
 * so a call that is missing, extra or out of order fails. The fixture owns that list and a loader
 * library that knows Receiver. Tests about sub-layouts write their documents to a temporary
 * resource folder instead, because the reader has to find those files by name.
 */
#include "engine/layout/LayoutReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../EngineTestSupport.h"
#include "LayoutTestSupport.h"
#include "engine/base/Log.h"
#include "engine/layout/AnimationManager.h"
#include "engine/layout/CcbiEncoder.h"
#include "engine/layout/LayerLoader.h"
#include "engine/layout/LayoutValue.h"
#include "engine/layout/MemberVariableAssigner.h"
#include "engine/layout/NodeLoader.h"
#include "engine/layout/NodeLoaderLibrary.h"
#include "engine/layout/NodeLoaderListener.h"
#include "engine/scene/Layer.h"
#include "engine/storage/FileUtils.h"

using namespace engine;
using layout_test::node;
using layout_test::positionProperty;
using layout_test::property;

namespace {

// What the layout classes of these tests were told, in order.
std::vector<std::string>* g_events = nullptr;

// Does nothing while no list is set, so calls arriving outside a running test are dropped instead
// of reaching a list that is gone.
void record(const std::string& event) {
    if (g_events) {
        g_events->push_back(event);
    }
}

// A layout class: takes members and custom properties addressed to itself, and resolves menu,
// control and callback selectors into handlers that record their calls.
class Receiver : public Layer,
                 public MemberVariableAssigner,
                 public SelectorResolver,
                 public NodeLoaderListener {
public:
    static Receiver* create() { return autoreleased(new (std::nothrow) Receiver(), &Receiver::init); }

    // Returning true claims the member and ends the search; false hands it on to the reader's
    // fallback. The child count goes into the event because it shows when the call comes: 0 means
    // the member's own children have not been added yet.
    bool onAssignLayoutMember(Ref* target, const std::string& name, Node* member) override {
        record((target == this ? "member " : "member(other) ") + name +
               " children=" + std::to_string(member->getChildrenCount()));
        if (target == this && name == "kept") {
            kept = member;
            return true;
        }
        return false;
    }
    // The event carries the name of the receiving node, which shows that a custom property went to
    // the node it was written on and not to the root. Refusing only "unclaimed" lets a test watch
    // that one property move on to the fallback.
    bool onAssignLayoutCustomProperty(Ref* target, const std::string& name,
                                      const LayoutValue& value) override {
        record((target == this ? "custom " : "custom(other) ") + getName() + " " + name + "=" +
               value.stringValue());
        return name != "unclaimed";
    }
    CallFuncHandler onResolveCallFuncSelector(Ref*, const std::string& selector) override {
        if (selector == "unknown") {
            return {};
        }
        return [selector](Node*) { record("callback " + selector); };
    }
    // The child count recorded here shows that the call comes after the children have been
    // attached, in contrast to the member call above.
    void onNodeLoaded(Node* node, NodeLoader*) override {
        record("loaded " + node->getName() + " children=" + std::to_string(node->getChildrenCount()));
    }

    Node* kept = nullptr;

protected:
    Receiver() = default;
};

// The reader-wide fallbacks.
class Fallback : public MemberVariableAssigner, public SelectorResolver {
public:
    // The target is still the object that refused the member, not the fallback itself, so the
    // event notes whether it was a Receiver. Returning true ends the search here.
    bool onAssignLayoutMember(Ref* target, const std::string& name, Node*) override {
        record(std::string("fallback member ") + (dynamic_cast<Receiver*>(target) ? "receiver " : "other ") +
               name);
        return true;
    }
    bool onAssignLayoutCustomProperty(Ref*, const std::string& name, const LayoutValue&) override {
        record("fallback custom " + name);
        return true;
    }
};

// An owner that is a plain reference-counted object and takes members.
class Owner : public Ref, public MemberVariableAssigner {
public:
    Owner() = default;
    // A target other than the owner itself would add "(wrong target)" to the event and so break
    // the comparison with the expected list.
    bool onAssignLayoutMember(Ref* target, const std::string& name, Node*) override {
        record(std::string("owner member ") + (target == this ? "" : "(wrong target) ") + name);
        return true;
    }
};

// Makes Receivers, named after their "label" property so that the events tell nodes apart.
class NamingLoader : public LayerLoader {
public:
    static NamingLoader* create() { return autoreleased(new (std::nothrow) NamingLoader()); }
    Node* createNode(Node*, LayoutReader*) override { return Receiver::create(); }
    // Takes "label" only as a Text property and passes everything else to the layer loader, so
    // Receivers handle ordinary properties such as tag or anchorPoint like a normal layer.
    bool applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                       LayoutReader* reader) override {
        if (property.name == "label" && property.value.type == PropertyType::Text) {
            node->setName(property.value.strings[0]);
            return true;
        }
        return LayerLoader::applyProperty(node, parent, property, reader);
    }
};

class LayoutReaderTest : public enginetest::DirectorTest {
protected:
    // Each test gets its own library, so registering Receiver doesn't leak into others. The
    // resource root is process-wide and is remembered here for TearDown.
    void SetUp() override {
        DirectorTest::SetUp();
        g_events = &events;
        library.registerDefaultNodeLoaders();
        library.registerNodeLoader("Receiver", NamingLoader::create());
        m_savedRoot = FileUtils::getInstance()->getResourceRoot();
    }
    void TearDown() override {
        // Cleared first because the list is a member of the fixture: nodes destroyed later in the
        // teardown must not write to it.
        g_events = nullptr;
        FileUtils::getInstance()->setResourceRoot(m_savedRoot);
        // The folder name stays empty unless writeFiles ran, so tests that wrote nothing delete
        // nothing.
        if (!m_folder.empty()) {
            std::filesystem::remove_all(m_folder);
        }
        // The resolution scale is static and shared by all readers; without the reset, a test that
        // changes it would alter the positions and sizes seen by the next.
        LayoutReader::setResolutionScale(1.0f);
        DirectorTest::TearDown();
    }

    static std::vector<uint8_t> encode(const LayoutDocument& document) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(CcbiEncoder::encode(document, &bytes, &error)) << error;
        return bytes;
    }

    // Without a reader of its own the call uses a local one that is gone on return, so the node
    // graph has to live without it. Pass one in "with" when the test needs fallbacks. A failed
    // read gives null.
    Node* read(const LayoutDocument& document, Ref* owner = nullptr, const Size& parent = Size(640, 1136),
               LayoutReader* with = nullptr) {
        std::vector<uint8_t> bytes = encode(document);
        LayoutReader local(&library);
        LayoutReader& reader = with ? *with : local;
        return reader.readNodeGraphFromData(bytes.data(), bytes.size(), owner, parent, "test.ccbi");
    }

    // A resource folder of its own, holding the given documents.
    void writeFiles(const std::vector<std::pair<std::string, LayoutDocument>>& files) {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal. Call writeFiles once per test: TearDown removes just the folder
        // remembered last.
        char pattern[] = "/tmp/kestro-layout-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        for (const auto& [name, document] : files) {
            std::filesystem::path path = m_folder + "/" + name;
            std::filesystem::create_directories(path.parent_path());
            std::vector<uint8_t> bytes = encode(document);
            // The temporary stream closes at the end of the statement, so the file is complete
            // before anything reads it.
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        }
        FileUtils::getInstance()->setResourceRoot(m_folder);
    }

    // Puts the label in front of the other properties, since they are applied in order and the
    // events of later ones already include the node's name.
    static NodeRecord receiver(const std::string& label, std::vector<PropertyRecord> properties = {},
                               std::vector<NodeRecord> children = {}) {
        properties.insert(properties.begin(), property("label", PropertyType::Text, {}, {}, {label}));
        return node("Receiver", std::move(properties), std::move(children));
    }

    NodeLoaderLibrary library;
    std::vector<std::string> events;

private:
    std::string m_savedRoot;
    std::string m_folder;
};

TEST_F(LayoutReaderTest, MembersGoToTheirTargetAndCustomPropertiesToTheirNode) {
    LayoutDocument document;
    document.root = receiver("root");
    // A Check property stores its state as an integer; 0 arrives at the receiver as the text
    // "false".
    document.root.customProperties = {property("isOutSideTouchClose", PropertyType::Check, {}, {0})};
    NodeRecord child = receiver("child", {}, {node("CCNode")});
    child.memberType = TargetType::DocumentRoot;
    child.memberName = "kept";
    child.customProperties = {property("id", PropertyType::Integer, {}, {-1}),
                              property("sku", PropertyType::String, {}, {}, {"ruby_100"}),
                              property("unclaimed", PropertyType::Float, {2.5f})};
    // Has a target but no name, so it must lead to no event at all, yet still be added as a child.
    NodeRecord unnamed = node("CCNode");
    unnamed.memberType = TargetType::DocumentRoot;  // published files carry empty names
    NodeRecord toOwner = node("CCNode");
    toOwner.memberType = TargetType::Owner;
    toOwner.memberName = "title";
    // The root refuses this name, which sends the member to the fallback. The member for the owner
    // above never gets there, as the owner accepts it.
    NodeRecord unknown = node("CCNode");
    unknown.memberType = TargetType::DocumentRoot;
    unknown.memberName = "notAMember";
    document.root.children = {child, unnamed, toOwner, unknown};

    Owner* owner = new Owner();
    Fallback fallback;
    LayoutReader reader(&library, &fallback, &fallback);
    auto* root = dynamic_cast<Receiver*>(read(document, owner, Size(640, 1136), &reader));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->kept, root->getChildren()[0]);
    // The order is a depth-first walk: a node's custom properties come before its children, and
    // "loaded" comes after them. The root therefore has the first event and the last. The plain
    // CCNodes cause no "loaded" lines because they are not listeners.
    const std::vector<std::string> expected = {
        "custom root isOutSideTouchClose=false",
        // Assigned before its children exist; its own custom properties go to the child itself.
        "member kept children=0",
        "custom child id=-1",
        "custom child sku=ruby_100",
        "custom child unclaimed=2.5",
        "fallback custom unclaimed",
        "loaded child children=1",
        "owner member title",
        "member notAMember children=0",
        "fallback member receiver notAMember",
        "loaded root children=4",
    };
    EXPECT_EQ(events, expected);
    // The owner was made with new, so the test holds its reference and must give it back.
    owner->release();
}

// Four properties, three outcomes. "anchorPoint" and "tag" are known to the loader and are
// applied. "block" is unknown but an Integer, so it is offered as a custom property.
// "unknownPoint" is unknown and a Point, which custom properties don't cover, so it is dropped
// without failing the read.
TEST_F(LayoutReaderTest, UnknownPropertiesOfCustomTypesBecomeCustomProperties) {
    LayoutDocument document;
    document.root = receiver("root", {property("block", PropertyType::Integer, {}, {0}),
                                      property("anchorPoint", PropertyType::Point, {0.25f, 0.75f}),
                                      property("unknownPoint", PropertyType::Point, {1, 1}),
                                      property("tag", PropertyType::Integer, {}, {7})});
    Node* root = read(document);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getTag(), 7);
    EXPECT_EQ(root->getAnchorPoint(), Vec2(0.25f, 0.75f));
    EXPECT_EQ(events, (std::vector<std::string>{"custom root block=0", "loaded root children=0"}));
}

TEST_F(LayoutReaderTest, PositionsAndSizesAreRelativeToTheParent) {
    struct Case {
        // Types 0 to 3 measure from the bottom left, top left, top right and bottom right corner:
        // type 2 gives 640 - 10 = 630 and 400 - 30 = 370. Type 4 takes percentages, 10% of 640 =
        // 64 and 30% of 400 = 120. Type 5 multiplies by the resolution scale, giving 20 and 60.
        int64_t positionType;
        // Type 0 is the stored size and type 2 the parent's size less the stored one, 640 - 33 =
        // 607. Type 1 is a percentage on both axes, type 3 on the width alone and type 4 on the
        // height alone; 33% of 640 is 211.2 and comes out as the whole number 211. Type 5
        // multiplies by the resolution scale.
        int64_t sizeType;
        Vec2 position;
        Size size;
    };
    // Parent content 640 x 400; stored position (10, 30) and size (33, 25); resolution scale 2.
    const Case cases[] = {
        {0, 0, {10, 30}, {33, 25}},   {1, 1, {10, 370}, {211, 100}}, {2, 2, {630, 370}, {607, 375}},
        {3, 3, {630, 30}, {211, 25}}, {4, 4, {64, 120}, {33, 100}},  {5, 5, {20, 60}, {66, 50}},
    };
    LayoutReader::setResolutionScale(2.0f);
    for (const Case& c : cases) {
        LayoutDocument document;
        document.root =
            node("CCNode", {property("contentSize", PropertyType::Size, {640, 400}, {0})},
                 {node("CCNode", {positionProperty(10, 30, c.positionType),
                                  property("contentSize", PropertyType::Size, {33, 25}, {c.sizeType})})});
        Node* root = read(document);
        ASSERT_NE(root, nullptr);
        Node* child = root->getChildren()[0];
        EXPECT_EQ(child->getPosition(), c.position) << "position type " << c.positionType;
        EXPECT_EQ(child->getContentSize(), c.size) << "size type " << c.sizeType;
    }
    // The root's container is the parent size given to the reader; scales follow their type.
    LayoutDocument document;
    // The root has no parent node, so 50% and 100% are taken of the given 320 x 480, making 160 x
    // 480. Scale type 1 multiplies by the resolution scale, still 2 here: 1.5 becomes 3 and 0.5
    // becomes 1.
    document.root = node("CCNode", {property("contentSize", PropertyType::Size, {50, 100}, {1}),
                                    property("scale", PropertyType::ScaleLock, {1.5f, 0.5f}, {1})});
    Node* root = read(document, nullptr, Size(320, 480));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getContentSize(), Size(160, 480));
    EXPECT_FLOAT_EQ(root->getScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(root->getScaleY(), 1.0f);
}

TEST_F(LayoutReaderTest, MacOnlyPropertiesAreSkipped) {
    // Would hide the node if it were applied, so the node staying visible proves the skip. The iOS
    // property beside it shows that not every platform mark leads to skipping.
    PropertyRecord mac = property("visible", PropertyType::Check, {}, {0});
    mac.platform = Platform::Mac;
    PropertyRecord ios = property("tag", PropertyType::Integer, {}, {3});
    ios.platform = Platform::Ios;
    LayoutDocument document;
    document.root = node("CCNode", {mac, ios});
    Node* root = read(document);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->isVisible());
    EXPECT_EQ(root->getTag(), 3);
}

TEST_F(LayoutReaderTest, FailuresGiveNoNodeAndOneLineNamingTheFile) {
    LayoutDocument unknownClass;
    // The unknown class sits below a valid root: one bad child is enough to make the whole read
    // return null, not a partial tree.
    unknownClass.root = node("CCNode", {}, {node("NoSuchClass")});
    engine::LogCapture logged;
    EXPECT_EQ(read(unknownClass), nullptr);
    EXPECT_EQ(logged.text(), "layout test.ccbi: no loader is registered for the class \"NoSuchClass\"\n");

    std::vector<uint8_t> bytes = layout_test::readSample("js-tests-2012-11-v4/HelloCocosBuilder.ccbi");
    LayoutReader reader(&library);
    logged.clear();
    EXPECT_EQ(reader.readNodeGraphFromData(bytes.data(), bytes.size(), nullptr, Size(640, 1136), "v4.ccbi"),
              nullptr);
    EXPECT_EQ(logged.text(),
              "layout v4.ccbi: offset 4: layout format version 4 is not supported (only version 5 is)\n");
    // A reader whose read failed offers no animation manager either.
    EXPECT_EQ(reader.getAnimationManager(), nullptr);

    // A string index out of range, and an empty buffer.
    bytes = {'i', 'b', 'c', 'c', 0x0C, 0x00, 0x02, 0x00, 0x00, 0x01, 0x02, 0x0C};
    logged.clear();
    EXPECT_EQ(reader.readNodeGraphFromData(bytes.data(), bytes.size(), nullptr, Size(640, 1136), "bad.ccbi"),
              nullptr);
    // The byte at offset 11 is 0x0C, the unsigned code for 5, used as an index into a table with
    // fewer strings. The error names the offset where that number begins.
    EXPECT_TRUE(logged.contains("bad.ccbi: offset 11: string index 5 out of range")) << logged.text();
    logged.clear();
    // A null pointer with length 0 has to be reported as ordinary truncated data at offset 0.
    EXPECT_EQ(reader.readNodeGraphFromData(nullptr, 0, nullptr, Size(640, 1136), "empty.ccbi"), nullptr);
    EXPECT_EQ(logged.text(), "layout empty.ccbi: offset 0: unexpected end of data\n");
}

// Builds a 300 x 200 root with one placeholder pointing at the given file. The name is written
// with the extension "ccb", while the files on disk end in "ccbi"; the reader makes the change.
LayoutDocument subLayoutUser(const std::string& file, float x, float y) {
    LayoutDocument document;
    NodeRecord placeholder =
        node("CCBFile", {positionProperty(x, y), property("scale", PropertyType::ScaleLock, {2, 3}, {0}),
                         property("tag", PropertyType::Integer, {}, {9}),
                         property("ccbFile", PropertyType::CCBFile, {}, {}, {file})});
    // Two custom properties, so that a test can tell the one the sub-layout also declares from the
    // one it doesn't.
    placeholder.customProperties = {property("declared", PropertyType::Integer, {}, {5}),
                                    property("undeclared", PropertyType::Integer, {}, {6})};
    document.root =
        node("CCNode", {property("contentSize", PropertyType::Size, {300, 200}, {0})}, {placeholder});
    return document;
}

TEST_F(LayoutReaderTest, SubLayoutsReplaceTheirPlaceholders) {
    LayoutDocument sub;
    sub.timelines = {{1.0f, "Sub", 0, -1, {}, {}}};
    sub.autoPlaySequenceId = 0;
    // Percent size and hidden state are chosen so that the result shows which side wins: the
    // sub-layout is hidden, its placeholder is not.
    sub.root = receiver("sub", {property("contentSize", PropertyType::Size, {50, 50}, {1}),
                                property("anchorPoint", PropertyType::Point, {0.5f, 0.5f}),
                                property("visible", PropertyType::Check, {}, {0})});
    sub.root.customProperties = {property("declared", PropertyType::Integer, {}, {1})};
    NodeRecord owned = node("CCNode");
    owned.memberType = TargetType::Owner;
    owned.memberName = "fromSub";
    sub.root.children = {owned};
    // Main refers to "Sub.ccb" without a folder although both files lie in "parts", so the name
    // has to be resolved relative to the including file.
    writeFiles({{"parts/Sub.ccbi", sub}, {"parts/Main.ccbi", subLayoutUser("Sub.ccb", 10, 20)}});

    Owner* owner = new Owner();
    LayoutReader reader(&library);
    Node* root = reader.readNodeGraphFromFile("parts/Main.ccbi", owner, Size(640, 1136));
    ASSERT_NE(root, nullptr);
    // One child and not two levels: the sub-layout's root takes the placeholder's position in the
    // tree instead of being added below it.
    ASSERT_EQ(root->getChildrenCount(), 1u);
    auto* subRoot = dynamic_cast<Receiver*>(root->getChildren()[0]);
    ASSERT_NE(subRoot, nullptr);
    EXPECT_EQ(subRoot->getName(), "sub");
    // The placeholder's place, scale and tag; visible; the sub-layout's own anchor point; its
    // percent size taken from the placeholder's parent.
    EXPECT_EQ(subRoot->getPosition(), Vec2(10, 20));
    EXPECT_FLOAT_EQ(subRoot->getScaleX(), 2);
    EXPECT_FLOAT_EQ(subRoot->getScaleY(), 3);
    EXPECT_EQ(subRoot->getTag(), 9);
    EXPECT_TRUE(subRoot->isVisible());
    EXPECT_EQ(subRoot->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // Half of the 300 x 200 node that contains the placeholder, so 150 x 100. Taking half of the
    // size given to the reader would have made 320 x 568.
    EXPECT_EQ(subRoot->getContentSize(), Size(150, 100));
    // Each document has its own animation manager; the sub-layout's auto-play runs.
    auto* subManager = dynamic_cast<AnimationManager*>(subRoot->getUserObject());
    ASSERT_NE(subManager, nullptr);
    EXPECT_NE(subManager, root->getUserObject());
    EXPECT_EQ(subManager->getRunningSequenceName(), "Sub");
    // Reading the nested document must not leave its manager in the reader, which still has to
    // report the one of the outer document.
    EXPECT_EQ(reader.getAnimationManager(), root->getUserObject());
    // The sub-layout finishes loading with its own value 1 before the placeholder's 5 arrives, so
    // the placeholder has the last word. "undeclared" leaves no line because the sub-layout has no
    // such property. The owner is passed down, as "fromSub" reaches it.
    const std::vector<std::string> expected = {
        "custom sub declared=1", "owner member fromSub", "loaded sub children=1",
        "custom sub declared=5",  // passed on from the placeholder: the sub-layout declared it
    };
    EXPECT_EQ(events, expected);
    owner->release();
}

TEST_F(LayoutReaderTest, BrokenSubLayoutsFailTheWholeRead) {
    struct Case {
        const char* file;
        const char* message;
    };
    // The loop through two files is checked by the end of the message alone, which leaves open
    // which of the two gets named. The two paths leading out of the folder must be refused for
    // where they point, with a message different from that for a missing file.
    const Case cases[] = {
        {"Self.ccbi", "sub-layout \"Self.ccb\" includes itself"},
        {"Loop.ccbi", "includes itself"},
        {"Missing.ccbi", "the sub-layout \"Nowhere.ccb\" is missing"},
        {"Escape.ccbi", "the sub-layout \"../Escape.ccb\" lies outside the resource folder"},
        {"Absolute.ccbi", "the sub-layout \"/etc/passwd\" lies outside the resource folder"},
        {"Bad.ccbi", "sub-layout Broken.ccbi: no loader is registered for the class \"Nope\""},
    };
    LayoutDocument broken;
    broken.root = node("Nope");
    writeFiles({{"Self.ccbi", subLayoutUser("Self.ccb", 0, 0)},
                {"Loop.ccbi", subLayoutUser("LoopB.ccb", 0, 0)},
                {"LoopB.ccbi", subLayoutUser("Loop.ccb", 0, 0)},
                {"Missing.ccbi", subLayoutUser("Nowhere.ccb", 0, 0)},
                {"Escape.ccbi", subLayoutUser("../Escape.ccb", 0, 0)},
                {"Absolute.ccbi", subLayoutUser("/etc/passwd", 0, 0)},
                {"Bad.ccbi", subLayoutUser("Broken.ccb", 0, 0)},
                {"Broken.ccbi", broken}});
    for (const Case& c : cases) {
        // A new reader and a new log capture for each case keep the files and messages of one
        // failure out of the next.
        LayoutReader reader(&library);
        engine::LogCapture logged;
        EXPECT_EQ(reader.readNodeGraphFromFile(c.file, nullptr, Size(640, 1136)), nullptr) << c.file;
        EXPECT_TRUE(logged.contains(c.message)) << logged.text();
        // Exactly one line, even when the error arises inside a nested document: the levels above
        // pass the failure on without logging it again.
        EXPECT_EQ(logged.count(), 1u) << logged.text();
    }
}

}  // namespace
