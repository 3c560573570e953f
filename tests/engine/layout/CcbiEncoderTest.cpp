/*
 * Checks the encoder from three sides: documents decoded from sample files must survive being
 * encoded and decoded again, single values must produce exact bytes, and values outside the
 * format's ranges must be refused with a telling message. The byte tests wrap one value in a
 * document with a bare root, encode the whole document and look only at its end, so they don't
 * depend on the header layout. The decoder serves as the counterpart in the round trip, which
 * means an error mirrored in both would show only in the byte tests.
 */
#include "engine/layout/CcbiEncoder.h"

#include <gtest/gtest.h>

#include <functional>

#include "LayoutTestSupport.h"
#include "engine/layout/CcbiDecoder.h"

using namespace engine;

namespace {

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed decode
// the test therefore carries on with whatever the document holds by then.
LayoutDocument decodeOrFail(const std::vector<uint8_t>& bytes) {
    LayoutDocument document;
    LayoutError error;
    EXPECT_TRUE(CcbiDecoder::decode(bytes.data(), bytes.size(), &document, &error)) << error.describe();
    return document;
}

std::vector<uint8_t> encodeOrFail(const LayoutDocument& document) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(CcbiEncoder::encode(document, &bytes, &error)) << error;
    return bytes;
}

TEST(CcbiEncoder, EverySampleSurvivesARoundTrip) {
    for (const std::string& file : layout_test::version5Samples()) {
        SCOPED_TRACE(file);
        LayoutDocument original = decodeOrFail(layout_test::readSample(file));
        std::vector<uint8_t> bytes = encodeOrFail(original);
        LayoutDocument again = decodeOrFail(bytes);
        // Compares decoded documents, not the bytes of the sample file, so the encoder is free to
        // write the same content differently from the tool that made the sample.
        EXPECT_EQ(again, original);
        // Encoding is deterministic.
        EXPECT_EQ(encodeOrFail(again), bytes);
    }
}

// A document whose root carries one property: the value's bytes come right before the final
// child count (0x01) of the root.
std::vector<uint8_t> encodedValue(const PropertyValue& value) {
    LayoutDocument document;
    document.root.properties.push_back({"p", Platform::All, value});
    std::vector<uint8_t> bytes = encodeOrFail(document);
    return bytes;
}

// Returns the count bytes just before the last one, which is the root's child count. For bytes A B
// C 01 and count 2 the result is B C. The input must hold at least count + 1 bytes.
std::vector<uint8_t> tail(const std::vector<uint8_t>& bytes, size_t count) {
    return std::vector<uint8_t>(bytes.end() - static_cast<long>(count) - 1, bytes.end() - 1);
}

TEST(CcbiEncoder, PrimitiveEncodingsMatchThePublishedBytes) {
    struct IntCase {
        int64_t value;
        std::vector<uint8_t> bytes;
    };
    // An unsigned n is stored as n + 1 in binary, preceded by one zero bit fewer than it has
    // digits, filling each byte from its lowest bit. For 4, n + 1 is 101, so the bits are 0 0 1 0
    // 1 and the byte is 0x14. 30 needs nine bits and spills into a second byte.
    const IntCase unsignedCases[] = {{0, {0x01}},
                                     {1, {0x02}},
                                     {2, {0x06}},
                                     {4, {0x14}},
                                     {5, {0x0C}},
                                     {6, {0x1C}},
                                     {7, {0x08}},
                                     {8, {0x48}},
                                     {30, {0xF0, 0x01}},
                                     {57, {0xE0, 0x02}},
                                     {255, {0x00, 0x01, 0x00}}};
    for (const IntCase& c : unsignedCases) {
        PropertyValue value;
        value.type = PropertyType::Blendmode;  // two unsigned fields; the second is 0 (0x01)
        value.ints[0] = c.value;
        std::vector<uint8_t> expected = c.bytes;
        expected.push_back(0x01);
        EXPECT_EQ(tail(encodedValue(value), expected.size()), expected) << c.value;
    }
    // Signed values use the same bit code after a mapping: zero and positive n become 2n + 1,
    // negative n becomes -2n. So 100 is coded as 201 and -150 as 300.
    const IntCase signedCases[] = {{0, {0x01}},
                                   {-1, {0x02}},
                                   {1, {0x06}},
                                   {-2, {0x04}},
                                   {2, {0x14}},
                                   {100, {0x80, 0x49}},
                                   {-150, {0x00, 0x69, 0x00}}};
    for (const IntCase& c : signedCases) {
        PropertyValue value;
        value.type = PropertyType::Integer;
        value.ints[0] = c.value;
        EXPECT_EQ(tail(encodedValue(value), c.bytes.size()), c.bytes) << c.value;
    }
    struct FloatCase {
        float value;
        std::vector<uint8_t> bytes;
    };
    // A leading byte picks the form. 0, 1, -1 and 0.5 need nothing more, and negative zero loses
    // its sign. 0x04 is followed by a whole number in the signed code, here 100 again as 80 49,
    // and 0x05 by the four raw bytes of the float, lowest first.
    const FloatCase floatCases[] = {{0.0f, {0x00}},
                                    {-0.0f, {0x00}},
                                    {1.0f, {0x01}},
                                    {-1.0f, {0x02}},
                                    {0.5f, {0x03}},
                                    {100.0f, {0x04, 0x80, 0x49}},
                                    {123.44f, {0x05, 0x48, 0xE1, 0xF6, 0x42}}};
    for (const FloatCase& c : floatCases) {
        PropertyValue value;
        value.type = PropertyType::Float;
        value.floats[0] = c.value;
        EXPECT_EQ(tail(encodedValue(value), c.bytes.size()), c.bytes) << c.value;
    }
}

TEST(CcbiEncoder, ValuesTheFormatCannotHoldAreRefused) {
    struct Case {
        // Doubles as the text the error message must contain, so a case can't pass by being
        // refused for some other reason.
        const char* what;
        std::function<void(LayoutDocument&)> change;
    };
    auto property = [](PropertyType type, int64_t integer) {
        PropertyValue value;
        value.type = type;
        value.ints[0] = integer;
        return PropertyRecord{"p", Platform::All, value};
    };
    const Case cases[] = {
        {"version", [](LayoutDocument& d) { d.version = 4; }},
        {"65535", [](LayoutDocument& d) { d.root.className = std::string(70000, 'x'); }},
        {"0..255",
         [&](LayoutDocument& d) { d.root.properties.push_back(property(PropertyType::Byte, 256)); }},
        {"0..255",
         [&](LayoutDocument& d) { d.root.properties.push_back(property(PropertyType::Color3, -1)); }},
        {"32-bit",
         [&](LayoutDocument& d) { d.root.properties.push_back(property(PropertyType::Integer, 1LL << 40)); }},
        {"range 0..",
         [&](LayoutDocument& d) { d.root.properties.push_back(property(PropertyType::Blendmode, -3)); }},
        {"member type", [](LayoutDocument& d) { d.root.memberType = static_cast<TargetType>(3); }},
        {"cannot carry keyframes",
         [](LayoutDocument& d) {
             // The keyframe list is empty on purpose: the property's type alone is enough for the
             // refusal.
             d.root.timelines.push_back({0, {{"tag", PropertyType::Integer, {}}}});
         }},
    };
    for (const Case& c : cases) {
        LayoutDocument document;
        c.change(document);
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(CcbiEncoder::encode(document, &bytes, &error)) << c.what;
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
    }
}

}  // namespace
