/*
 * Checks the layout decoder against published sample files and small byte arrays made by hand.
 * Most tests pass a sample through decodeSample(), which returns the verdict, the document, the
 * error and the string table together, and then walk the node tree in search of values. Facts
 * about whole files stand in one table, while narrower tests pick out values that a misread field
 * would change. The last tests take the failing side: old versions, damaged data and extreme
 * nesting must be refused with a fitting message. The tests share no changing state, so their
 * order does not matter.
 */
#include "engine/layout/CcbiDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "LayoutTestSupport.h"

using namespace engine;
using layout_test::findProperty;
using layout_test::forEachNode;
using layout_test::readSample;

namespace {

// What one decode yields. `error` has a meaning when `ok` is false; `strings` is the file's string
// table, which the decoder fills through its last argument.
struct Decoded {
    bool ok = false;
    LayoutDocument document;
    LayoutError error;
    std::vector<std::string> strings;
};

Decoded decodeSample(const std::string& relative) {
    std::vector<uint8_t> bytes = readSample(relative);
    // A sample that cannot be read is recorded as a failure under its name, but the test goes on;
    // decoding the empty buffer then fails as well and leaves `ok` false.
    EXPECT_FALSE(bytes.empty()) << relative;
    Decoded result;
    result.ok =
        CcbiDecoder::decode(bytes.data(), bytes.size(), &result.document, &result.error, &result.strings);
    return result;
}

// Puts the timelines into one string so that a whole list is compared at once, including the space
// after each entry. Four significant digits are kept: a third of a second gives 0.3333 and three
// seconds give 3.
std::string describeTimelines(const LayoutDocument& document) {
    std::string text;
    for (const Timeline& timeline : document.timelines) {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "%lld:%s:%.4g:%lld ",
                      static_cast<long long>(timeline.sequenceId), timeline.name.c_str(), timeline.duration,
                      static_cast<long long>(timeline.chainedSequenceId));
        text += buffer;
    }
    return text;
}

// Lists the nodes that are assigned to a member, as "type:name" in the order of the tree walk. A
// node with a target but an empty name still counts and gives an entry such as "1:".
std::vector<std::string> members(const LayoutDocument& document) {
    std::vector<std::string> result;
    forEachNode(document.root, [&](const NodeRecord& node) {
        if (node.memberType != TargetType::None) {
            result.push_back(std::to_string(static_cast<int>(node.memberType)) + ":" + node.memberName);
        }
    });
    return result;
}

// A null `timelines` means that the row does not check them; `autoPlay` is then not looked at
// either, and its 0 says nothing about the file.
struct SampleFacts {
    const char* file;
    size_t strings;
    size_t nodes;
    const char* rootClass;
    bool jsControlled;
    const char* timelines;  // "id:name:duration:chain " for each
    int64_t autoPlay;
};

const SampleFacts kSamples[] = {
    {"cocosbuilder-example/HelloCocosBuilder.ccbi", 83, 15, "HelloCocosBuilder", false,
     "0:Default Timeline:3:1 1:Wiggly buttons:10:1 ", 0},
    {"cocosbuilder-example/TestAnimations.ccbi", 64, 17, "TestAnimations", false,
     "0:Intro:2:1 1:Idle:10:1 2:Wave:3:1 3:Jump:2:1 4:Funky:5:1 ", 0},
    {"cocosbuilder-example/TestAnimationsSub.ccbi", 18, 2, "CCLayer", false, "0:Intro:10:1 1:Loop:10:1 ", 0},
    {"cocosbuilder-example/TestButtons.ccbi", 57, 8, "TestButtons", false, nullptr, 0},
    {"cocosbuilder-example/TestHeader.ccbi", 37, 5, "TestHeader", false, nullptr, 0},
    {"cocosbuilder-example/TestLabels.ccbi", 37, 8, "CCLayer", false, nullptr, 0},
    {"cocosbuilder-example/TestMenus.ccbi", 46, 11, "TestMenus", false, nullptr, 0},
    {"cocosbuilder-example/TestScrollViews.ccbi", 25, 5, "TestScrollViews", false, nullptr, 0},
    {"cocosbuilder-example/TestScrollViewsContentA.ccbi", 11, 2, "CCNode", false, nullptr, 0},
    {"cocosplayer/StatusLayer.ccbi", 60, 10, "PlayerStatusLayer", false, nullptr, 0},
    {"js-tests-2013-03/ccb/HelloCocosBuilder.ccbi", 90, 16, "HelloCocosBuilderLayer", false,
     "0:Default Timeline:3:1 1:Wiggly buttons:10:1 ", 0},
    {"js-tests-2013-03/ccb/ccb/TestHeader.ccbi", 38, 5, "TestHeaderLayer", false, nullptr, 0},
    {"js-tests-2013-03/ccb/ccb/TestTimelineCallback.ccbi", 39, 6, "TimelineCallbackTestLayer", false,
     "0:Default Timeline:4:0 ", 0},
    {"js-tests-jscontrolled/CrystalCraze/MainScene.ccbi", 52, 10, "CCLayer", true,
     "0:Intro:1:-1 1:Outro:0.3333:-1 ", 0},
    {"js-tests-jscontrolled/ccb/ccb/TestTimelineCallback.ccbi", 38, 6, "CCLayer", true,
     "0:Default Timeline:4:0 ", 0},
    {"ryancat/ccbi/button_scene.ccbi", 100, 16, "RCButtonScene", false,
     "0:Default Timeline:10:-1 1:showAlertSelectedCheckbox:0.3333:-1 "
     "2:showAlertUnselectedCheckbox:0.3333:-1 ",
     -1},
    {"ryancat/ccbi/text_scene.ccbi", 64, 12, "RCTextScene", false, nullptr, 0},
};

// Success alone shows that a file was read to its end, since the decoder refuses bytes left over
// after the root node. The counts then catch strings or nodes that were skipped or read twice.
TEST(CcbiDecoder, EveryVersion5SampleDecodesToItsLastByteWithItsCounts) {
    for (const SampleFacts& facts : kSamples) {
        SCOPED_TRACE(facts.file);
        Decoded decoded = decodeSample(facts.file);
        ASSERT_TRUE(decoded.ok) << decoded.error.describe();
        EXPECT_EQ(decoded.strings.size(), facts.strings);
        EXPECT_EQ(decoded.document.root.countNodes(), facts.nodes);
        EXPECT_EQ(decoded.document.root.className, facts.rootClass);
        EXPECT_EQ(decoded.document.jsControlled, facts.jsControlled);
        if (facts.timelines) {
            EXPECT_EQ(describeTimelines(decoded.document), facts.timelines);
            EXPECT_EQ(decoded.document.autoPlaySequenceId, facts.autoPlay);
        }
    }
}

TEST(CcbiDecoder, MemberAssignmentsComeOutAsPublished) {
    const std::map<std::string, std::vector<std::string>> expected = {
        {"cocosplayer/StatusLayer.ccbi",
         {"1:btnRun", "1:btnPair", "1:btnReset", "1:lblPair", "1:lblStatus", "1:lblInstructions"}},
        {"cocosbuilder-example/TestHeader.ccbi", {"2:lblTestTitle"}},
        {"js-tests-2013-03/ccb/ccb/TestHeader.ccbi", {"2:mTestTitleLabelTTF"}},
        {"js-tests-jscontrolled/CrystalCraze/MainScene.ccbi",
         {"1:starNode", "1:fallingGemsLayer", "1:menu", "1:lblLastScore"}},
        {"ryancat/ccbi/button_scene.ccbi", {"1:", "1:unselecedLabel", "1:selecedLabel", "1:checkButton"}},
    };
    for (const auto& [file, names] : expected) {
        SCOPED_TRACE(file);
        Decoded decoded = decodeSample(file);
        ASSERT_TRUE(decoded.ok) << decoded.error.describe();
        // Both lists are sorted before the comparison, so the order in the tree does not matter,
        // but a missing, extra or repeated member does.
        std::vector<std::string> found = members(decoded.document);
        std::sort(found.begin(), found.end());
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(found, sorted);
    }
    Decoded callback = decodeSample("js-tests-2013-03/ccb/ccb/TestTimelineCallback.ccbi");
    // For this sample and the next, single entries are looked for, so further members do not fail
    // the test.
    std::vector<std::string> found = members(callback.document);
    EXPECT_NE(std::find(found.begin(), found.end(), "1:helloLabel"), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), "1:"), found.end());
    Decoded text = decodeSample("ryancat/ccbi/text_scene.ccbi");
    // The document root can carry a member assignment itself, here one with an empty name.
    EXPECT_EQ(text.document.root.memberType, TargetType::DocumentRoot);
    EXPECT_EQ(text.document.root.memberName, "");
    found = members(text.document);
    EXPECT_NE(std::find(found.begin(), found.end(), "1:customFontLabel"), found.end());
}

TEST(CcbiDecoder, CustomPropertiesOfAllFourKinds) {
    Decoded decoded = decodeSample("js-tests-2013-03/ccb/HelloCocosBuilder.ccbi");
    ASSERT_TRUE(decoded.ok) << decoded.error.describe();
    const std::vector<PropertyRecord>& custom = decoded.document.root.customProperties;
    // Ends the test before the fixed indices below could reach past a shorter list.
    ASSERT_EQ(custom.size(), 4u);
    EXPECT_EQ(custom[0].name, "mCustomPropertyInt");
    // The type decides which array holds the value: `ints` for integers and booleans, `floats` for
    // floats and `strings` for text.
    EXPECT_EQ(custom[0].value.type, PropertyType::Integer);
    EXPECT_EQ(custom[0].value.ints[0], 123);
    EXPECT_EQ(custom[1].name, "mCustomPropertyFloat");
    EXPECT_EQ(custom[1].value.type, PropertyType::Float);
    EXPECT_FLOAT_EQ(custom[1].value.floats[0], 123.44f);
    EXPECT_EQ(custom[2].name, "mCustomPropertyBoolean");
    EXPECT_EQ(custom[2].value.type, PropertyType::Check);
    EXPECT_EQ(custom[2].value.ints[0], 1);
    EXPECT_EQ(custom[3].name, "mCustomPropertyString");
    EXPECT_EQ(custom[3].value.type, PropertyType::String);
    EXPECT_EQ(custom[3].value.strings[0], "Hello Custom Property.");
    std::vector<std::string> found = members(decoded.document);
    EXPECT_NE(std::find(found.begin(), found.end(), "1:mBurstSprite"), found.end());
}

TEST(CcbiDecoder, ValuesThatCatchEncodingMistakes) {
    // Event mask 511 is a three-byte gamma integer.
    Decoded buttons = decodeSample("cocosbuilder-example/TestButtons.ccbi");
    ASSERT_TRUE(buttons.ok);
    // Points into buttons.document, so it is good only while `buttons` lives. If several nodes had
    // the property, the last one visited would win.
    const PropertyRecord* control = nullptr;
    forEachNode(buttons.document.root, [&](const NodeRecord& node) {
        if (const PropertyRecord* found = findProperty(node, "ccControl")) {
            control = found;
        }
    });
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->value.type, PropertyType::BlockCCControl);
    EXPECT_EQ(control->value.strings[0], "handleButton:event:");
    EXPECT_EQ(control->value.ints[0], 1);
    // 511 has nine binary digits, and gamma code puts eight zeros in front of them. That makes at
    // least 17 bits, one more than two bytes hold, so a reader that stops after two bytes gets
    // this value wrong.
    EXPECT_EQ(control->value.ints[1], 511);
    EXPECT_EQ(members(buttons.document), std::vector<std::string>{"1:lblText"});

    // CJK text: 27 bytes for 13 characters; a TTF font path.
    Decoded text = decodeSample("ryancat/ccbi/text_scene.ccbi");
    ASSERT_TRUE(text.ok);
    bool sawCjk = false;
    bool sawFont = false;
    forEachNode(text.document.root, [&](const NodeRecord& node) {
        for (const PropertyRecord& property : node.properties) {
            // strings[0] is read for properties of each type, so a value must have that slot even
            // when it holds numbers. The |= keeps a match found on an earlier property.
            sawCjk |= property.value.strings[0] == "中华人民共和国BMFONT";
            sawFont |= property.value.type == PropertyType::FontTTF &&
                       property.value.strings[0] == "font/Fangzheng_GBK.ttf";
        }
    });
    EXPECT_TRUE(sawCjk);
    EXPECT_TRUE(sawFont);
    // Seven characters of three UTF-8 bytes each and six ASCII letters: 7 x 3 + 6 = 27. A length
    // taken as a count of characters would cut the text short.
    EXPECT_EQ(std::string("中华人民共和国BMFONT").size(), 27u);

    // Scroll views: container is a CCBFile-typed property; scale is a Float there.
    Decoded scroll = decodeSample("cocosbuilder-example/TestScrollViews.ccbi");
    ASSERT_TRUE(scroll.ok);
    int scrollViews = 0;
    forEachNode(scroll.document.root, [&](const NodeRecord& node) {
        if (node.className != "CCScrollView") {
            return;
        }
        // Counted before the assertions, because a failed ASSERT leaves only this lambda and the
        // walk goes on. The total checked afterwards shows that the checks ran for two nodes and
        // were not skipped altogether.
        ++scrollViews;
        const PropertyRecord* container = findProperty(node, "container");
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->value.type, PropertyType::CCBFile);
        EXPECT_EQ(container->value.strings[0], "TestScrollViewsContentA.ccb");
        const PropertyRecord* direction = findProperty(node, "direction");
        ASSERT_NE(direction, nullptr);
        EXPECT_EQ(direction->value.ints[0], 2);
        const PropertyRecord* scale = findProperty(node, "scale");
        ASSERT_NE(scale, nullptr);
        EXPECT_EQ(scale->value.type, PropertyType::Float);
        EXPECT_EQ(scale->value.floats[0], 1.0f);
    });
    EXPECT_EQ(scrollViews, 2);

    // Header: owner member and a horizontal-percent root size.
    Decoded header = decodeSample("cocosbuilder-example/TestHeader.ccbi");
    ASSERT_TRUE(header.ok);
    const PropertyRecord* size = findProperty(header.document.root, "contentSize");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->value.floats[0], 100.0f);
    EXPECT_EQ(size->value.floats[1], 40.0f);
    // Size type 3 applies the percentage to the width alone: 100 percent of the parent's width,
    // with a plain height of 40.
    EXPECT_EQ(size->value.ints[0], 3);

    // Labels: the bitmap font file.
    Decoded labels = decodeSample("cocosbuilder-example/TestLabels.ccbi");
    ASSERT_TRUE(labels.ok);
    bool sawFnt = false;
    forEachNode(labels.document.root, [&](const NodeRecord& node) {
        if (const PropertyRecord* fnt = findProperty(node, "fntFile")) {
            sawFnt |= fnt->value.strings[0] == "markerfelt24shadow.fnt";
        }
    });
    EXPECT_TRUE(sawFnt);

    // Menus: three Block selectors on the document root and texts ending in a newline.
    Decoded menus = decodeSample("cocosbuilder-example/TestMenus.ccbi");
    ASSERT_TRUE(menus.ok);
    // The selectors are compared as a whole list, so their order in the tree counts and a fourth
    // one would fail. The texts are only searched, which leaves room for other labels.
    std::vector<std::string> blocks;
    std::vector<std::string> texts;
    forEachNode(menus.document.root, [&](const NodeRecord& node) {
        for (const PropertyRecord& property : node.properties) {
            if (property.value.type == PropertyType::Block) {
                EXPECT_EQ(property.value.ints[0], 1);
                blocks.push_back(property.value.strings[0]);
            } else if (property.value.type == PropertyType::Text) {
                texts.push_back(property.value.strings[0]);
            }
        }
    });
    EXPECT_EQ(blocks, (std::vector<std::string>{"pressedA:", "pressedB:", "pressedC:"}));
    for (const char* label : {"A\n", "B\n", "C\n"}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end()) << label;
    }
}

TEST(CcbiDecoder, PlatformBytesAndPositionTypes) {
    Decoded hello = decodeSample("cocosbuilder-example/HelloCocosBuilder.ccbi");
    ASSERT_TRUE(hello.ok);
    // One counter for each platform value, used as the index, so the values must lie between 0 and
    // 2. The expected counts add up to 188 + 4 + 4 = 196 properties in the whole tree.
    int platforms[3] = {};
    bool bottomRight = false;
    forEachNode(hello.document.root, [&](const NodeRecord& node) {
        for (const PropertyRecord& property : node.properties) {
            ++platforms[static_cast<int>(property.platform)];
            bottomRight |= property.value.type == PropertyType::Position && property.value.ints[0] == 3;
        }
    });
    EXPECT_EQ(platforms[0], 188);
    EXPECT_EQ(platforms[1], 4);
    EXPECT_EQ(platforms[2], 4);
    EXPECT_TRUE(bottomRight);
    // The root lists timelines 0 and 1, each with zero properties.
    ASSERT_EQ(hello.document.root.timelines.size(), 2u);
    // A timeline without properties has to stay in the list as an empty entry; dropping it would
    // make the root's list shorter than two.
    EXPECT_TRUE(hello.document.root.timelines[0].properties.empty());
    EXPECT_TRUE(hello.document.root.timelines[1].properties.empty());

    Decoded crystal = decodeSample("js-tests-jscontrolled/CrystalCraze/MainScene.ccbi");
    ASSERT_TRUE(crystal.ok);
    // Each flag turns true when at least one node matches and then stays true; where in the tree
    // the match lies is not checked.
    bool scaledPosition = false;
    bool scaledSize = false;
    bool cubicIn = false;
    bool visibleToggle = false;
    forEachNode(crystal.document.root, [&](const NodeRecord& node) {
        for (const PropertyRecord& property : node.properties) {
            scaledPosition |= property.value.type == PropertyType::Position && property.value.ints[0] == 5;
            scaledSize |= property.name == "contentSize" && property.value.ints[0] == 5 &&
                          property.value.floats[0] == 320 && property.value.floats[1] == 320;
        }
        for (const NodeTimeline& timeline : node.timelines) {
            for (const AnimatedProperty& animated : timeline.properties) {
                for (const Keyframe& keyframe : animated.keyframes) {
                    cubicIn |= keyframe.easing == Easing::CubicIn && keyframe.easingOption == 2.0f;
                }
                // The size is tested first, since both keyframes are read by index below.
                if (animated.name == "visible" && animated.keyframes.size() == 2) {
                    const Keyframe& first = animated.keyframes[0];
                    const Keyframe& second = animated.keyframes[1];
                    // The property goes from 0 at the very start to 1 at a sixth of a second. The
                    // second time is compared with a tolerance because 0.1667 is a rounded figure.
                    visibleToggle |= first.time == 0 && first.value.ints[0] == 0 &&
                                     second.value.ints[0] == 1 && std::abs(second.time - 0.1667f) < 0.001f;
                }
            }
        }
    });
    EXPECT_TRUE(scaledPosition);
    EXPECT_TRUE(scaledSize);
    EXPECT_TRUE(cubicIn);
    EXPECT_TRUE(visibleToggle);
}

TEST(CcbiDecoder, CallbackAndSoundChannels) {
    Decoded decoded = decodeSample("js-tests-2013-03/ccb/ccb/TestTimelineCallback.ccbi");
    ASSERT_TRUE(decoded.ok) << decoded.error.describe();
    ASSERT_EQ(decoded.document.timelines.size(), 1u);
    const Timeline& timeline = decoded.document.timelines[0];
    // Callbacks and sounds are separate lists of the same timeline. Each is compared whole, so the
    // number of keyframes, their order and each field count.
    EXPECT_EQ(timeline.callbacks,
              (std::vector<CallbackKeyframe>{{1.0f, "onCallback1", TargetType::DocumentRoot},
                                             {3.0f, "onCallback2", TargetType::DocumentRoot}}));
    EXPECT_EQ(timeline.sounds, (std::vector<SoundKeyframe>{{1.0f, "ccb/gem-0.wav", 1, 0, 1},
                                                           {3.0f, "ccb/gem-1.wav", 1, 0, 1}}));
    // The sprite's position keyframes at 0, 1, 2, 3 and 4 seconds, and a sub-layout name.
    std::vector<float> times;
    bool subLayout = false;
    forEachNode(decoded.document.root, [&](const NodeRecord& node) {
        for (const NodeTimeline& nodeTimeline : node.timelines) {
            for (const AnimatedProperty& animated : nodeTimeline.properties) {
                if (animated.name == "position") {
                    for (const Keyframe& keyframe : animated.keyframes) {
                        times.push_back(keyframe.time);
                    }
                }
            }
        }
        if (const PropertyRecord* file = findProperty(node, "ccbFile")) {
            subLayout |= file->value.strings[0] == "ccb/ccb/TestHeader.ccb";
        }
    });
    EXPECT_EQ(times, (std::vector<float>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(subLayout);
}

TEST(CcbiDecoder, ButtonSceneEventMasksAndEmptyTimelines) {
    Decoded decoded = decodeSample("ryancat/ccbi/button_scene.ccbi");
    ASSERT_TRUE(decoded.ok);
    std::vector<int64_t> masks;
    std::vector<std::string> classes;
    bool emptyTimeline = false;
    forEachNode(decoded.document.root, [&](const NodeRecord& node) {
        classes.push_back(node.className);
        for (const PropertyRecord& property : node.properties) {
            if (property.value.type == PropertyType::BlockCCControl) {
                masks.push_back(property.value.ints[1]);
            }
        }
        for (const NodeTimeline& timeline : node.timelines) {
            // The root's class is left out, so the empty timeline must be found on a node of
            // another class.
            emptyTimeline |= node.className != "RCButtonScene" && timeline.properties.empty();
        }
    });
    // Each of these masks must occur at least once; other masks may be present. Zero is included,
    // so a control with no event bits set must still be decoded.
    for (int64_t mask : {32, 64, 0}) {
        EXPECT_NE(std::find(masks.begin(), masks.end(), mask), masks.end()) << mask;
    }
    EXPECT_NE(std::find(classes.begin(), classes.end(), "RCImageButton"), classes.end());
    EXPECT_NE(std::find(classes.begin(), classes.end(), "RCCheckButton"), classes.end());
    EXPECT_TRUE(emptyTimeline);
}

// The script-mode twin differs only in the root class, the controller strings and the layer flags
// that script mode leaves out.
TEST(CcbiDecoder, ScriptModeTwinDecodesToTheSameTree) {
    Decoded plain = decodeSample("js-tests-2013-03/ccb/ccb/TestTimelineCallback.ccbi");
    Decoded script = decodeSample("js-tests-jscontrolled/ccb/ccb/TestTimelineCallback.ccbi");
    ASSERT_TRUE(plain.ok);
    ASSERT_TRUE(script.ok);
    EXPECT_EQ(script.document.root.jsController, "TestTimelineLayer");
    // The walk starts at the first child, because the root is the node that does carry a
    // controller name.
    forEachNode(script.document.root.children[0],
                [](const NodeRecord& node) { EXPECT_EQ(node.jsController, ""); });

    // Takes the document by value, so the decoded originals stay unchanged. It clears just the
    // differences that are expected; whatever else differs still makes the comparison fail.
    auto normalise = [](LayoutDocument document) {
        document.jsControlled = false;
        document.root.className = "";
        // A std::function, because the lambda has to call itself for the children.
        std::function<void(NodeRecord&)> strip = [&](NodeRecord& node) {
            node.jsController.clear();
            // Both documents go through this, and removing a property from a node that lacks it
            // changes nothing.
            std::erase_if(node.properties, [](const PropertyRecord& property) {
                return property.name == "accelerometerEnabled" || property.name == "keyboardEnabled";
            });
            for (NodeRecord& child : node.children) {
                strip(child);
            }
        };
        strip(document.root);
        return document;
    };
    EXPECT_EQ(normalise(plain.document), normalise(script.document));
}

TEST(CcbiDecoder, OlderVersionsAreRefusedNamingTheVersion) {
    Decoded v4 = decodeSample("js-tests-2012-11-v4/HelloCocosBuilder.ccbi");
    EXPECT_FALSE(v4.ok);
    // Offset 4 is the first byte after the four-byte magic, where the version stands.
    EXPECT_EQ(v4.error.offset, 4u);
    EXPECT_NE(v4.error.message.find("version 4"), std::string::npos) << v4.error.message;
    // The refusal comes before a node is stored, so the tree is still empty.
    EXPECT_TRUE(v4.document.root.children.empty());

    // The versions recognisable from the byte after the magic.
    const std::pair<uint8_t, int> versions[] = {{0x06, 2}, {0x04, 3}, {0x1C, 6},
                                                {0x08, 7}, {0x48, 8}, {0x68, 10}};
    // The headers differ in the version byte alone, and the message must name that version, so it
    // has to be judged before the rest of the file is missed.
    for (auto [byte, version] : versions) {
        const uint8_t header[] = {'i', 'b', 'c', 'c', byte, 0x00, 0x01};
        LayoutDocument document;
        LayoutError error;
        EXPECT_FALSE(CcbiDecoder::decode(header, sizeof header, &document, &error));
        EXPECT_NE(error.message.find("version " + std::to_string(version)), std::string::npos)
            << error.message;
    }
}

TEST(CcbiDecoder, MalformedInputsNameTheirOffset) {
    // `offset` is where the faulty field starts, counted from the first byte of the magic, and
    // `message` is a part of the expected text, so the wording around it is free.
    struct Case {
        std::vector<uint8_t> bytes;
        size_t offset;
        const char* message;
    };
    // Two offsets worked out: with the stray byte the layout itself fills bytes 0 to 16, so the
    // surplus starts at 17. With the run of zeros the answer is 4, where the integer begins, not
    // the later byte where the limit is passed.
    const Case cases[] = {
        {{}, 0, "unexpected end"},
        {{'c', 'c', 'b', 'i', 0x0C, 0x00}, 0, "big-endian"},
        {{'x', 'b', 'c', 'c', 0x0C, 0x00}, 0, "bad magic"},
        // One string, then no timelines, autoplay -1, a root whose class index is 5.
        {{'i', 'b', 'c', 'c', 0x0C, 0x00, 0x02, 0x00, 0x00, 0x01, 0x02, 0x0C},
         11,
         "string index 5 out of range"},
        // A string whose length runs past the end.
        {{'i', 'b', 'c', 'c', 0x0C, 0x00, 0x02, 0x00, 0x09, 'a'}, 7, "exceeds"},
        // A string count larger than the file.
        {{'i', 'b', 'c', 'c', 0x0C, 0x00, 0xF0, 0x01}, 6, "string count 30"},
        // 33 zero bits in a row.
        {{'i', 'b', 'c', 'c', 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, 4, "longer than 32 bits"},
        // A timeline duration with float type byte 6.
        {{'i', 'b', 'c', 'c', 0x0C, 0x00, 0x02, 0x00, 0x00, 0x02, 0x06}, 10, "float type byte 6"},
        // A complete empty root node followed by a stray byte.
        {{'i', 'b', 'c', 'c', 0x0C, 0x00, 0x02, 0x00, 0x00, 0x01, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
          0xAA},
         17,
         "1 bytes after the root node"},
    };
    for (const Case& c : cases) {
        LayoutDocument document;
        LayoutError error;
        // The first case passes a size of 0, and data() of an empty vector may be null, so the
        // decoder has to look at the size before it reads.
        EXPECT_FALSE(CcbiDecoder::decode(c.bytes.data(), c.bytes.size(), &document, &error)) << c.message;
        EXPECT_EQ(error.offset, c.offset) << error.message;
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    }
    // Without the stray byte the same file is a valid empty layout.
    const uint8_t empty[] = {'i',  'b',  'c',  'c',  0x0C, 0x00, 0x02, 0x00, 0x00,
                             0x01, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    LayoutDocument document;
    LayoutError error;
    // These are the 17 bytes of the last case without its final one, so the refusal there is due
    // to the extra byte alone.
    EXPECT_TRUE(CcbiDecoder::decode(empty, sizeof empty, &document, &error)) << error.describe();
    EXPECT_EQ(document.root.className, "");
}

TEST(CcbiDecoder, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    // Root plus 10000 nested nodes of class "" with one child each.
    std::vector<uint8_t> bytes = {'i', 'b', 'c', 'c', 0x0C, 0x00, 0x02, 0x00, 0x00, 0x01, 0x02};
    // Each round adds six bytes for one node that announces one child. The array ends up at 11 +
    // 60000 = 60011 bytes with a child still due.
    for (int i = 0; i < 10000; ++i) {
        bytes.insert(bytes.end(), {0x01, 0x01, 0x01, 0x01, 0x01, 0x02});
    }
    LayoutDocument document;
    LayoutError error;
    EXPECT_FALSE(CcbiDecoder::decode(bytes.data(), bytes.size(), &document, &error));
    // The message matters as much as the refusal. The data also ends too early, so a decoder
    // without a depth limit would fail as well, but only after going down thousands of levels of
    // recursion.
    EXPECT_NE(error.message.find("nested deeper"), std::string::npos) << error.message;
}

}  // namespace
