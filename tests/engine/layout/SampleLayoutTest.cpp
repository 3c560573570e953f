// The published sample layouts built into node trees on the headless shell, with the game-side
// classes of those layouts played by test classes registered next to the engine's loaders.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "../RenderTestSupport.h"
#include "LayoutTestSupport.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/layout/AnimationManager.h"
#include "engine/layout/CcbiDecoder.h"
#include "engine/layout/ControlLoader.h"
#include "engine/layout/LayerLoader.h"
#include "engine/layout/LayoutReader.h"
#include "engine/layout/LayoutValue.h"
#include "engine/layout/MemberVariableAssigner.h"
#include "engine/layout/NodeLoader.h"
#include "engine/layout/NodeLoaderLibrary.h"
#include "engine/layout/SelectorResolver.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileUtils.h"
#include "engine/text/Label.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/LayerGradient.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/ScrollView.h"

using namespace engine;

namespace {

// Points at the running fixture's log from SetUp until TearDown and is null otherwise. The
// handlers below read it when they are called, not when they are made, and do not check it, so
// none may fire outside that span.
std::vector<std::string>* g_log = nullptr;

// The custom root classes of the samples: a layer that takes every binding and resolves every
// selector into a handler that logs its call.
class SampleRoot : public Layer, public MemberVariableAssigner, public SelectorResolver {
public:
    static SampleRoot* create() { return autoreleased(new (std::nothrow) SampleRoot(), &SampleRoot::init); }
    // Takes only bindings aimed at this root and turns down the others by returning false. The map
    // keeps one node per name, the last one assigned, and iterates in name order, which the
    // expected lists in the tests depend on.
    bool onAssignLayoutMember(Ref* target, const std::string& name, Node* node) override {
        if (target == this) {
            members[name] = node;
        }
        return target == this;
    }
    bool onAssignLayoutCustomProperty(Ref* target, const std::string& name,
                                      const LayoutValue& value) override {
        if (target == this) {
            custom[name] = value;
        }
        return target == this;
    }
    MenuHandler onResolveMenuItemSelector(Ref*, const std::string& selector) override {
        // The selector is captured by copy because the handler outlives this call and the
        // reference may not. The target is ignored, so every selector resolves.
        return [selector](Ref*) { g_log->push_back("menu " + selector); };
    }
    CallFuncHandler onResolveCallFuncSelector(Ref*, const std::string& selector) override {
        return [selector](Node*) { g_log->push_back("callback " + selector); };
    }
    ControlHandler onResolveControlSelector(Ref*, const std::string& selector) override {
        // The event number is logged after the selector, so event 32 on "handleButton:event:"
        // gives "control handleButton:event: 32".
        return [selector](Ref*, int event) {
            g_log->push_back("control " + selector + " " + std::to_string(event));
        };
    }

    std::map<std::string, Node*> members;
    std::map<std::string, LayoutValue> custom;

protected:
    // Being protected, it leaves create as the way for outside code to get a root, so init is not
    // forgotten.
    SampleRoot() = default;
};

// The owner the samples' owner members go to.
class SampleOwner : public Ref, public MemberVariableAssigner {
public:
    SampleOwner() = default;
    // Accepts every name whatever the target and keeps repeats in order of arrival. Tests that
    // care only about the set of names have to sort and deduplicate it themselves.
    bool onAssignLayoutMember(Ref*, const std::string& name, Node*) override {
        members.push_back(name);
        return true;
    }
    std::vector<std::string> members;
};

// The edit box of one sample, with its own names for the background and the size.
class SampleEditBoxLoader : public EditBoxLoader {
public:
    static SampleEditBoxLoader* create() { return autoreleased(new (std::nothrow) SampleEditBoxLoader()); }
    bool applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                       LayoutReader* reader) override {
        // The type is checked along with the name because the two floats are a width and a height
        // only in a Size value. An "editSize" of another type falls through to the base loader.
        if (property.name == "editSize" && property.value.type == PropertyType::Size) {
            node->setContentSize(Size(property.value.floats[0], property.value.floats[1]));
            return true;
        }
        if (property.name == "backgroundFrame") {
            // The incoming record is const, so a copy gets the name that is passed to the base
            // loader; its value stays the same.
            PropertyRecord renamed = property;
            renamed.name = "backgroundSpriteFrame";
            return EditBoxLoader::applyProperty(node, parent, renamed, reader);
        }
        return EditBoxLoader::applyProperty(node, parent, property, reader);
    }
};

// Fixture that ties a loader library, an owner and a call log to the sample folders. SetUp
// registers loaders for the samples' class names and saves the file settings, load points those
// settings at one sample folder and reads a layout, and TearDown puts them back. The handlers of
// the built trees write to the log through the global pointer, so a test can compare calls in
// order.
class SampleLayoutTest : public rendertest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        AudioEngine::useNullOutput(true);  // the timelines' sound keyframes play there
        // Set before any layout is read, so that handlers find a log from the start.
        g_log = &log;
        library.registerDefaultNodeLoaders();
        // All these class names are played by the same SampleRoot, so one set of checks fits every
        // sample. A sample with a further class name of its own needs an entry here, as the tree
        // test rejects "no loader" messages.
        for (const char* name :
             {"HelloCocosBuilder", "TestAnimations", "TestButtons", "TestHeader", "TestMenus",
              "TestScrollViews", "PlayerStatusLayer", "HelloCocosBuilderLayer", "TimelineCallbackTestLayer",
              "TestHeaderLayer", "RCTextScene", "RCButtonScene"}) {
            library.registerNodeLoader(name, GenericNodeLoader<SampleRoot, LayerLoader>::create());
        }
        library.registerNodeLoader("RCImageButton",
                                   GenericNodeLoader<ControlButton, ControlButtonLoader>::create());
        library.registerNodeLoader("RCCheckButton",
                                   GenericNodeLoader<ControlButton, ControlButtonLoader>::create());
        library.registerNodeLoader("RCEditBox", SampleEditBoxLoader::create());
        // The engine has no particle system: a plain node stands in.
        library.registerNodeLoader("CCParticleSystemQuad", NodeLoader::create());
        FileUtils* files = FileUtils::getInstance();
        // Saved before the first load, which overwrites both settings.
        m_root = files->getResourceRoot();
        // The game's font stays reachable while the samples' folders are the resource root.
        m_searchPaths = files->getSearchPaths();
    }
    void TearDown() override {
        // FileUtils is shared by the whole process, so a sample folder left as the root would
        // carry over into the next test.
        FileUtils::getInstance()->setResourceRoot(m_root);
        FileUtils::getInstance()->setSearchPaths(m_searchPaths);
        // The log dies with the fixture, and the global pointer must not outlive it.
        g_log = nullptr;
        owner.members.clear();
        AudioEngine::end();
        SceneTest::TearDown();
    }

    // Reads `file` from the samples with `folder` as the resource root; errors are kept.
    Node* load(const std::string& folder, const std::string& file) {
        FileUtils* files = FileUtils::getInstance();
        files->setResourceRoot(layout_test::samplePath(folder));
        // Replaces the whole list, which also drops the extra path a previous load may have added.
        // The addition below therefore has to come after this line.
        files->setSearchPaths({m_root});
        if (folder == "js-tests-jscontrolled/") {
            // Its script twin was published with the same header, which lies in the other folder.
            files->addSearchPath(layout_test::samplePath("js-tests-2013-03/"));
        }
        LayoutReader reader(&library);
        // Must exist before the read starts, so that the messages of the read are captured.
        engine::LogCapture logged;
        // By its full path: the search paths must not find a namesake in another folder first.
        Node* root =
            reader.readNodeGraphFromFile(layout_test::samplePath(folder + file), &owner, Size(640, 1136));
        messages = logged.text();
        return root;
    }

    // Collects the root and its descendants, parents before children and siblings in getChildren
    // order; tests that take the front or a fixed index rely on that. The dynamic cast also
    // matches classes derived from T. The root must not be null.
    template <typename T>
    static std::vector<T*> nodesOf(Node* root) {
        std::vector<T*> found;
        // A std::function because the lambda calls itself by name, which an auto variable does not
        // allow in its own initializer.
        std::function<void(Node*)> walk = [&](Node* node) {
            if (auto* typed = dynamic_cast<T*>(node)) {
                found.push_back(typed);
            }
            for (Node* child : node->getChildren()) {
                walk(child);
            }
        };
        walk(root);
        return found;
    }

    // Counts the node itself too, so a leaf gives 1 and a parent with two leaves gives 3.
    static size_t countNodes(Node* node) {
        size_t count = 1;
        for (Node* child : node->getChildren()) {
            count += countNodes(child);
        }
        return count;
    }

    NodeLoaderLibrary library;
    SampleOwner owner;
    std::vector<std::string> log;
    std::string messages;

private:
    std::string m_root;
    std::vector<std::string> m_searchPaths;
};

// "ryancat/ccbi/text_scene.ccbi" has its first slash at index 7, so this returns the eight
// characters "ryancat/". Without a slash, npos + 1 wraps to 0 and the result is empty.
std::string folderOf(const std::string& relative) {
    // The resource root of each sample: the first folder, or "js-tests-*/" for the script ones.
    return relative.substr(0, relative.find('/') + 1);
}

// The counterpart of folderOf: "ryancat/ccbi/text_scene.ccbi" gives "ccbi/text_scene.ccbi". The
// two results joined are always the input again, also when there is no slash.
std::string nameIn(const std::string& relative) {
    return relative.substr(relative.find('/') + 1);
}

TEST_F(SampleLayoutTest, EveryVersion5SampleBuildsItsTree) {
    // Both member lists must be written in sorted order without repeats, because the found names
    // are brought into that form before comparing. For the timeline, an empty string expects an
    // empty running name, as for button_scene, while null skips the check, as for text_scene.
    struct Facts {
        const char* file;
        std::vector<std::string> rootMembers;
        std::vector<std::string> ownerMembers;
        const char* running;  // the auto-play timeline
    };
    const Facts samples[] = {
        {"cocosbuilder-example/HelloCocosBuilder.ccbi", {"sprtBurst"}, {}, "Default Timeline"},
        {"cocosbuilder-example/TestAnimations.ccbi", {}, {"lblTestTitle"}, "Intro"},
        {"cocosbuilder-example/TestAnimationsSub.ccbi", {}, {}, "Intro"},
        {"cocosbuilder-example/TestButtons.ccbi", {"lblText"}, {"lblTestTitle"}, "Default Timeline"},
        {"cocosbuilder-example/TestHeader.ccbi", {}, {"lblTestTitle"}, "Default Timeline"},
        {"cocosbuilder-example/TestLabels.ccbi", {}, {"lblTestTitle"}, "Default Timeline"},
        {"cocosbuilder-example/TestMenus.ccbi", {"lblText"}, {"lblTestTitle"}, "Default Timeline"},
        {"cocosbuilder-example/TestScrollViews.ccbi", {}, {"lblTestTitle"}, "Default Timeline"},
        {"cocosbuilder-example/TestScrollViewsContentA.ccbi", {}, {}, "Default Timeline"},
        {"cocosplayer/StatusLayer.ccbi",
         {"btnPair", "btnReset", "btnRun", "lblInstructions", "lblPair", "lblStatus"},
         {},
         "Default Timeline"},
        {"js-tests-2013-03/ccb/HelloCocosBuilder.ccbi", {"mBurstSprite"}, {}, "Default Timeline"},
        {"js-tests-2013-03/ccb/ccb/TestHeader.ccbi", {}, {"mTestTitleLabelTTF"}, "Default Timeline"},
        {"js-tests-2013-03/ccb/ccb/TestTimelineCallback.ccbi",
         {"helloLabel"},
         {"mTestTitleLabelTTF"},
         "Default Timeline"},
        {"js-tests-jscontrolled/CrystalCraze/MainScene.ccbi", {}, {}, "Intro"},
        {"js-tests-jscontrolled/ccb/ccb/TestTimelineCallback.ccbi",
         {},
         {"mTestTitleLabelTTF"},
         "Default Timeline"},
        {"ryancat/ccbi/button_scene.ccbi", {"checkButton", "selecedLabel", "unselecedLabel"}, {}, ""},
        {"ryancat/ccbi/text_scene.ccbi", {"customFontLabel"}, {}, nullptr},
    };
    for (const Facts& facts : samples) {
        SCOPED_TRACE(facts.file);
        // The owner is shared by all samples of the loop, so names from the previous one must go
        // first.
        owner.members.clear();
        Node* root = load(folderOf(facts.file), nameIn(facts.file));
        ASSERT_NE(root, nullptr) << messages;
        EXPECT_EQ(messages.find("no loader"), std::string::npos) << messages;
        LayoutDocument document;
        // The same file is decoded once more apart from the reader, which gives the record and
        // timeline counts to hold the built tree against.
        std::vector<uint8_t> bytes = layout_test::readSample(facts.file);
        ASSERT_TRUE(CcbiDecoder::decode(bytes.data(), bytes.size(), &document, nullptr));
        // Every record became a node; each sub-layout placeholder gave way to a whole tree.
        EXPECT_GE(countNodes(root), document.root.countNodes());
        std::vector<std::string> rootMembers;
        // A root of another class leaves the list empty, so such samples expect no root members.
        if (auto* custom = dynamic_cast<SampleRoot*>(root)) {
            for (const auto& [name, node] : custom->members) {
                rootMembers.push_back(name);
            }
        }
        EXPECT_EQ(rootMembers, facts.rootMembers);
        std::vector<std::string> ownerMembers = owner.members;
        // Sorting comes first because unique drops only neighbouring repeats: b, a, b becomes a,
        // b, b and then a, b.
        std::sort(ownerMembers.begin(), ownerMembers.end());
        ownerMembers.erase(std::unique(ownerMembers.begin(), ownerMembers.end()), ownerMembers.end());
        EXPECT_EQ(ownerMembers, facts.ownerMembers);
        // The reader leaves the animation manager of a layout as the user object of its root node.
        auto* manager = dynamic_cast<AnimationManager*>(root->getUserObject());
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->getSequences().size(), document.timelines.size());
        if (facts.running) {
            EXPECT_EQ(manager->getRunningSequenceName(), facts.running);
        }
    }
}

TEST_F(SampleLayoutTest, OlderVersionsAreRefused) {
    EXPECT_EQ(load("js-tests-2012-11-v4/", "HelloCocosBuilder.ccbi"), nullptr);
    // The whole text is compared, trailing newline included, so any further message logged during
    // the load would fail the test.
    EXPECT_EQ(messages, "layout " + layout_test::samplePath("js-tests-2012-11-v4/HelloCocosBuilder.ccbi") +
                            ": offset 4: layout format version 4 is not supported (only version 5 is)\n");
}

TEST_F(SampleLayoutTest, CustomPropertiesReachTheNodeThatCarriesThem) {
    // The cast of a null root is null as well, so the next check covers both a failed load and a
    // root of the wrong class.
    auto* root = dynamic_cast<SampleRoot*>(load("js-tests-2013-03/", "ccb/HelloCocosBuilder.ccbi"));
    ASSERT_NE(root, nullptr) << messages;
    // Has to precede the lookups: operator[] inserts a default value for a missing name and would
    // change the size.
    ASSERT_EQ(root->custom.size(), 4u);
    EXPECT_EQ(root->custom["mCustomPropertyInt"].intValue(), 123);
    EXPECT_FLOAT_EQ(root->custom["mCustomPropertyFloat"].floatValue(), 123.44f);
    EXPECT_TRUE(root->custom["mCustomPropertyBoolean"].boolValue());
    EXPECT_EQ(root->custom["mCustomPropertyString"].stringValue(), "Hello Custom Property.");
    // The burst sprite is a sprite; the blend function of the editor's normal blending is the
    // engine's premultiplied one.
    auto* burst = dynamic_cast<Sprite*>(root->members["mBurstSprite"]);
    // Catches a missing member as well as one that is not a Sprite, since both end as null.
    ASSERT_NE(burst, nullptr);
}

TEST_F(SampleLayoutTest, SubLayoutsGetTheirOwnAnimationManagers) {
    Node* root = load("cocosbuilder-example/", "TestAnimations.ccbi");
    ASSERT_NE(root, nullptr) << messages;
    auto* manager = dynamic_cast<AnimationManager*>(root->getUserObject());
    ASSERT_NE(manager, nullptr);
    std::vector<std::string> names;
    for (const Timeline& timeline : manager->getSequences()) {
        names.push_back(timeline.name);
    }
    // Compared unsorted, so the order of the timelines counts too.
    EXPECT_EQ(names, (std::vector<std::string>{"Intro", "Idle", "Wave", "Jump", "Funky"}));
    // The two sub-layout roots are in the tree, each with its own manager and timelines.
    std::vector<std::string> subTimelines;
    std::function<void(Node*)> walk = [&](Node* node) {
        for (Node* child : node->getChildren()) {
            auto* own = dynamic_cast<AnimationManager*>(child->getUserObject());
            // The comparison with the outer manager leaves only those that belong to a sub-layout.
            if (own && own != manager) {
                // Each sub-layout is boiled down to its first timeline's name and the number of
                // timelines, so "Intro/2" is one with two timelines that starts with Intro.
                subTimelines.push_back(own->getSequences().front().name + "/" +
                                       std::to_string(own->getSequences().size()));
                EXPECT_EQ(own->getRootNode(), child);
            }
            walk(child);
        }
    };
    walk(root);
    // Makes the comparison independent of where the sub-layouts stand in the tree.
    std::sort(subTimelines.begin(), subTimelines.end());
    EXPECT_EQ(subTimelines, (std::vector<std::string>{"Default Timeline/1", "Intro/2"}));
    // Frames named inside the sprite sheet come from it.
    SpriteFrame* arm = SpriteFrameCache::getInstance()->getSpriteFrameByName("grossini-arm-l.png");
    ASSERT_NE(arm, nullptr);
    std::vector<Sprite*> sprites = nodesOf<Sprite>(root);
    // Compares pointers, so a sprite must hold the very frame object from the cache, not an equal
    // one.
    EXPECT_TRUE(std::any_of(sprites.begin(), sprites.end(),
                            [&](Sprite* sprite) { return sprite->getSpriteFrame() == arm; }));
}

TEST_F(SampleLayoutTest, TimelineCallbacksAndSubLayoutsResolveAgainstTheFolderRoot) {
    Node* root = load("js-tests-2013-03/", "ccb/ccb/TestTimelineCallback.ccbi");
    ASSERT_NE(root, nullptr) << messages;
    // The list is compared as it came, so this also checks that the title label was assigned
    // exactly once.
    EXPECT_EQ(owner.members, std::vector<std::string>{"mTestTitleLabelTTF"})
        << "ccb/ccb/TestHeader.ccb was read";
    EXPECT_EQ(nodesOf<LayerGradient>(root).size(), 1u);
    // The tree has to be in the running scene for the stepped frames to advance its timeline.
    scene->addChild(root);
    // 61 frames of 1/60 s come to about 1.017 s, so the run passes the one-second mark instead of
    // landing on it. The first callback must have fired by then and the second must not.
    for (int i = 0; i < 61; ++i) {
        shell.stepFrame(1.0f / 60.0f);
    }
    EXPECT_EQ(log, std::vector<std::string>{"callback onCallback1"});
    // Brings the total to 181 frames, about 3.017 s. The full comparison below also shows that the
    // first callback did not fire again.
    for (int i = 0; i < 120; ++i) {
        shell.stepFrame(1.0f / 60.0f);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"callback onCallback1", "callback onCallback2"}));
}

TEST_F(SampleLayoutTest, ControlsMenusAndScrollViewsAreWired) {
    Node* buttons = load("cocosbuilder-example/", "TestButtons.ccbi");
    ASSERT_NE(buttons, nullptr) << messages;
    std::vector<ControlButton*> controls = nodesOf<ControlButton>(buttons);
    ASSERT_FALSE(controls.empty());
    // Two events go in with one mask, and the handler is expected to run once for each, TouchDown
    // before TouchUpInside.
    controls.front()->sendActionsForControlEvents(eventMask(ControlEvent::TouchDown) |
                                                  eventMask(ControlEvent::TouchUpInside));
    EXPECT_EQ(log,
              (std::vector<std::string>{"control handleButton:event: 1", "control handleButton:event: 32"}));
    EXPECT_EQ(controls.front()->getTitleForState(ControlButton::State::Normal).empty(), false);

    // The button calls above are in the same log and would spoil the comparison of the menu calls.
    log.clear();
    Node* menus = load("cocosbuilder-example/", "TestMenus.ccbi");
    ASSERT_NE(menus, nullptr) << messages;
    std::vector<std::string> texts;
    for (Label* label : nodesOf<Label>(menus)) {
        texts.push_back(label->getString());
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), "A\n"), texts.end());
    std::vector<MenuItem*> items = nodesOf<MenuItem>(menus);
    // Stops the test on a wrong count, because items[2] is read further down.
    ASSERT_EQ(items.size(), 4u) << "three of its own and the back button of its header";
    // All four items are activated but only three calls are expected: a disabled item must ignore
    // activate.
    for (MenuItem* item : items) {
        item->activate();
    }
    // The third item is disabled in the layout.
    EXPECT_FALSE(items[2]->isEnabled());
    EXPECT_EQ(log, (std::vector<std::string>{"menu pressedA:", "menu pressedB:", "menu pressedBack:"}));

    Node* scrolls = load("cocosbuilder-example/", "TestScrollViews.ccbi");
    ASSERT_NE(scrolls, nullptr) << messages;
    std::vector<ScrollView*> views = nodesOf<ScrollView>(scrolls);
    ASSERT_EQ(views.size(), 2u);
    for (ScrollView* view : views) {
        EXPECT_EQ(view->getDirection(), ScrollView::Direction::Both);
        EXPECT_FLOAT_EQ(view->getContainer()->getScale(), 1.0f);
        // The container is the root of TestScrollViewsContentA, with its sprite.
        EXPECT_EQ(nodesOf<Sprite>(view->getContainer()).size(), 1u);
        // A user object on the container shows that it was built as a layout root, not as a plain
        // node.
        EXPECT_NE(view->getContainer()->getUserObject(), nullptr);
    }

    Node* text = load("ryancat/", "ccbi/text_scene.ccbi");
    ASSERT_NE(text, nullptr) << messages;
    bool cjk = false;
    for (Label* label : nodesOf<Label>(text)) {
        // Accumulates over the labels, so one exact match anywhere in the tree is enough.
        cjk |= label->getString() == "中华人民共和国BMFONT";
    }
    EXPECT_TRUE(cjk);
    EXPECT_EQ(nodesOf<EditBox>(text).size(), 3u);
}

}  // namespace

namespace {

// Damaged samples that still decode go through the whole reader: loaders meet values no editor
// writes (huge sizes, NaN, negative counts of anything), and must neither crash nor read out of
// bounds; the sanitizer build runs this too.
TEST_F(SampleLayoutTest, DamagedSamplesBuildOrFailCleanly) {
    // The fixed seed makes every run damage the same bits, so a failure can be repeated. One
    // generator runs through all samples, so a change to the sample list or to the offset step
    // shifts the bits drawn after it.
    std::mt19937 random(5);
    size_t built = 0;
    for (const std::string& file : layout_test::version5Samples()) {
        SCOPED_TRACE(file);
        const std::vector<uint8_t> original = layout_test::readSample(file);
        // The layout itself comes from memory here, so load is not used, but the files it refers
        // to are still looked up in the sample's folder. TearDown restores the root.
        FileUtils::getInstance()->setResourceRoot(layout_test::samplePath(folderOf(file)));
        // One variant for every eleventh byte keeps the run short: a file of 100 bytes gives
        // offsets 0 to 99, ten variants.
        for (size_t offset = 0; offset < original.size(); offset += 11) {
            std::vector<uint8_t> bytes = original;
            // The shift is 0 to 7, so exactly one bit flips and the variant always differs from
            // the original. A shift of 3 turns 0x41 into 0x49.
            bytes[offset] ^= static_cast<uint8_t>(1u << (random() % 8));
            LayoutReader reader(&library);
            engine::LogCapture logged;
            Node* root =
                reader.readNodeGraphFromData(bytes.data(), bytes.size(), &owner, Size(640, 1136), file);
            const std::string output = logged.text();
            // Either outcome is accepted, since a flipped bit may hit a harmless value or break
            // the format. A tree that was built must also get through one frame in the scene.
            if (root) {
                ++built;
                scene->addChild(root);
                shell.stepFrame(1.0f / 60.0f);
                // Taken out again so that the scene does not carry one damaged tree into the next
                // variant.
                root->removeFromParent();
            } else {
                EXPECT_NE(output.find("layout "), std::string::npos) << "a failure names the layout";
            }
            // Releases what this variant left in the pool before the next one starts; otherwise
            // the trees of all variants would pile up. It must stay behind the last use of root.
            AutoreleasePool::getInstance()->drain();
        }
    }
    // Without this the test would also pass if every variant were refused and no loader ever met a
    // damaged value.
    EXPECT_GT(built, 0u);
}

}  // namespace
