// kestro-ccbc: compiles a layout source (JSON) into a ".ccbi" file, or dumps a ".ccbi" file as
// a layout source. Errors are diagnostics in the compilers' form, "file: error: what" or
// "file:line:column: error: what", with the file where the log's area stands; the usage text is
// plain output.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "LayoutSource.h"
#include "engine/base/Log.h"
#include "engine/layout/CcbiDecoder.h"
#include "engine/layout/CcbiEncoder.h"
#include "engine/storage/FileUtils.h"

namespace {

const char kUsage[] =
    "usage: kestro-ccbc SOURCE.json -o OUTPUT.ccbi   compile a layout source\n"
    "       kestro-ccbc --dump FILE.ccbi               print a .ccbi file as a layout source\n";

bool readWhole(const std::string& path, std::string* data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int dump(const std::string& path) {
    std::string data;
    if (!readWhole(path, &data)) {
        engine::logError(path.c_str(), "error: cannot read the file");
        return 1;
    }
    engine::LayoutDocument document;
    engine::LayoutError error;
    if (!engine::CcbiDecoder::decode(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &document,
                                     &error)) {
        engine::logError(path.c_str(), "error: malformed at %s", error.describe().c_str());
        return 1;
    }
    std::fputs(ccbc::LayoutSource::write(document).c_str(), stdout);
    return 0;
}

int compile(const std::string& source, const std::string& output) {
    std::string text;
    if (!readWhole(source, &text)) {
        engine::logError(source.c_str(), "error: cannot read the file");
        return 1;
    }
    engine::LayoutDocument document;
    ccbc::SourceError sourceError;
    if (!ccbc::LayoutSource::read(text, source, &document, &sourceError)) {
        engine::logMessage(engine::LogLevel::Error, sourceError.locus(), "error: " + sourceError.message);
        return 1;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!engine::CcbiEncoder::encode(document, &bytes, &error)) {
        engine::logError(source.c_str(), "error: %s", error.c_str());
        return 1;
    }
    size_t slash = output.find_last_of('/');
    if (slash != std::string::npos && slash > 0 &&
        !engine::FileUtils::createDirectories(output.substr(0, slash))) {
        engine::logError(output.c_str(), "error: cannot create the folder");
        return 1;
    }
    // Atomic replacement: a failed build never leaves half a layout behind.
    std::string data(bytes.begin(), bytes.end());
    return engine::FileUtils::getInstance()->writeDataToFile(data, output) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0) {
        return dump(argv[2]);
    }
    if (argc == 4 && std::strcmp(argv[2], "-o") == 0) {
        return compile(argv[1], argv[3]);
    }
    std::fputs(kUsage, stderr);
    return 2;
}
