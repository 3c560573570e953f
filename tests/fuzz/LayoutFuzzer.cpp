// libFuzzer target over the layout decoder: any bytes either fail with an offset inside the
// data or give a document that encodes and decodes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/layout/CcbiDecoder.h"
#include "engine/layout/CcbiEncoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::LayoutDocument document;
    engine::LayoutError error;
    if (!engine::CcbiDecoder::decode(data, size, &document, &error)) {
        if (error.offset > size || error.message.empty()) {
            std::abort();
        }
        return 0;
    }
    std::vector<uint8_t> encoded;
    std::string encodeError;
    if (!engine::CcbiEncoder::encode(document, &encoded, &encodeError)) {
        return 0;  // integers wider than the encoder writes
    }
    engine::LayoutDocument again;
    if (!engine::CcbiDecoder::decode(encoded.data(), encoded.size(), &again, &error)) {
        std::abort();
    }
    std::vector<uint8_t> reencoded;
    if (!engine::CcbiEncoder::encode(again, &reencoded, &encodeError) || reencoded != encoded) {
        std::abort();
    }
    return 0;
}
