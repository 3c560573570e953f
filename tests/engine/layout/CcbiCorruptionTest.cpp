// Damaged copies of the published samples go through the decoder: it must refuse or accept them
// without reading outside the buffer (the sanitizer build runs this test too).
#include <gtest/gtest.h>

#include <random>

#include "LayoutTestSupport.h"
#include "engine/layout/CcbiDecoder.h"
#include "engine/layout/CcbiEncoder.h"

using namespace engine;

namespace {

// The decoder gets an exactly sized heap copy, so that a read past the end is caught by the
// address sanitizer rather than landing in the rest of the sample.
bool decodeCopy(const std::vector<uint8_t>& bytes, size_t size, LayoutDocument* document,
                LayoutError* error) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size == 0 ? 1 : size]);
    std::copy(bytes.begin(), bytes.begin() + static_cast<long>(size), copy.get());
    return CcbiDecoder::decode(copy.get(), size, document, error);
}

TEST(CcbiCorruption, EveryTruncationOfEverySampleIsRefused) {
    for (const std::string& file : layout_test::version5Samples()) {
        SCOPED_TRACE(file);
        std::vector<uint8_t> bytes = layout_test::readSample(file);
        ASSERT_FALSE(bytes.empty());
        for (size_t size = 0; size < bytes.size(); ++size) {
            LayoutDocument document;
            LayoutError error;
            ASSERT_FALSE(decodeCopy(bytes, size, &document, &error)) << "cut at " << size;
            ASSERT_LE(error.offset, size) << error.message;
            ASSERT_FALSE(error.message.empty());
        }
    }
}

// A flipped bit either gives an error within the data or a document that the encoder writes
// back and the decoder reads again to the same tree.
TEST(CcbiCorruption, FlippedBitsGiveAnErrorOrAConsistentDocument) {
    std::mt19937 random(20130220);
    for (const std::string& file : layout_test::version5Samples()) {
        SCOPED_TRACE(file);
        const std::vector<uint8_t> original = layout_test::readSample(file);
        size_t accepted = 0;
        for (size_t offset = 0; offset < original.size(); ++offset) {
            std::vector<uint8_t> bytes = original;
            bytes[offset] ^= static_cast<uint8_t>(1u << (random() % 8));
            if (offset % 3 == 0) {
                // A second, distant flip: damage that spans more than one field.
                bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
            }
            LayoutDocument document;
            LayoutError error;
            if (!decodeCopy(bytes, bytes.size(), &document, &error)) {
                ASSERT_LE(error.offset, bytes.size());
                continue;
            }
            // Writing back every fourth accepted document is enough to catch an inconsistency.
            if (accepted++ % 4 != 0) {
                continue;
            }
            std::vector<uint8_t> encoded;
            std::string encodeError;
            if (!CcbiEncoder::encode(document, &encoded, &encodeError)) {
                // A flip can yield an integer wider than the encoder writes; that is all.
                ASSERT_NE(encodeError.find("range"), std::string::npos) << encodeError;
                continue;
            }
            LayoutDocument again;
            ASSERT_TRUE(CcbiDecoder::decode(encoded.data(), encoded.size(), &again, &error))
                << error.describe();
            // NaN floats from flipped exponent bits compare unequal to themselves; compare bytes.
            std::vector<uint8_t> reencoded;
            ASSERT_TRUE(CcbiEncoder::encode(again, &reencoded, &encodeError));
            ASSERT_EQ(reencoded, encoded) << "flip at " << offset;
        }
        // Most flips land in values (string bytes, floats), which still decode.
        EXPECT_GT(accepted, 0u);
    }
}

}  // namespace
