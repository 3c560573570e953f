// libFuzzer target over the layout compiler's source reader: any text is either refused with a
// position or read into a document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "LayoutSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    engine::LayoutDocument document;
    ccbc::SourceError error;
    if (!ccbc::LayoutSource::read(text, "fuzz.json", &document, &error)) {
        if (error.position.line < 1 || error.position.column < 1 || error.message.empty()) {
            std::abort();
        }
        return 0;
    }
    engine::LayoutDocument again;
    if (!ccbc::LayoutSource::read(ccbc::LayoutSource::write(document), "again.json", &again, &error)) {
        std::abort();
    }
    return 0;
}
