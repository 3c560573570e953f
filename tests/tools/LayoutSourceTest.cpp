/*
 * Checks that layout sources and compiled layouts describe the same documents, and that faulty
 * sources are reported at the right place. Samples are decoded into a document, written as JSON,
 * read back, encoded and decoded again, with a comparison after the reading and after the last
 * decoding. Hand-written sources take the shorter way from JSON to bytes and are compared with the
 * decoded samples. The error cases call only the reader and check file, line, column and part of
 * the message.
 */
#include "LayoutSource.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../engine/layout/LayoutTestSupport.h"
#include "engine/layout/CcbiDecoder.h"
#include "engine/layout/CcbiEncoder.h"

using namespace engine;

namespace {

// Binary mode keeps the bytes as they are. A missing file gives an empty string, which the reader
// then rejects as invalid JSON.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

LayoutDocument decodeSample(const std::string& relative) {
    std::vector<uint8_t> bytes = layout_test::readSample(relative);
    LayoutDocument document;
    LayoutError error;
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns a document. After a failure the caller still gets a document to compare, and the
    // test is already marked as failed.
    EXPECT_TRUE(CcbiDecoder::decode(bytes.data(), bytes.size(), &document, &error))
        << relative << ": " << error.describe();
    return document;
}

// Dump, read the dump back, compile it, decode the compiled bytes: the same document each time.
TEST(LayoutSource, EverySampleDumpsAndCompilesBackToTheSameTree) {
    for (const std::string& file : layout_test::version5Samples()) {
        // Adds the sample's name to failures in this round. An ASSERT that fails ends the whole
        // test, so later samples are then not tried.
        SCOPED_TRACE(file);
        LayoutDocument original = decodeSample(file);
        std::string text = ccbc::LayoutSource::write(original);
        LayoutDocument read;
        ccbc::SourceError error;
        ASSERT_TRUE(ccbc::LayoutSource::read(text, "dump.json", &read, &error)) << error.describe();
        // Comparing before encoding tells a fault of the writer or reader from one of the encoder
        // or decoder, which only the last comparison covers.
        EXPECT_EQ(read, original);
        std::vector<uint8_t> bytes;
        std::string encodeError;
        ASSERT_TRUE(CcbiEncoder::encode(read, &bytes, &encodeError)) << encodeError;
        LayoutDocument compiled;
        LayoutError decodeError;
        ASSERT_TRUE(CcbiDecoder::decode(bytes.data(), bytes.size(), &compiled, &decodeError));
        EXPECT_EQ(compiled, original);
    }
}

// Sources written by hand (names for timelines and units, unsorted keyframes and callbacks,
// defaults left out) compile to the tree of the published file.
TEST(LayoutSource, HandWrittenSourcesCompileToThePublishedTrees) {
    // Each source is paired with the compiled sample it has to match.
    const std::pair<const char*, const char*> pairs[] = {
        {"TestTimelineCallback.json", "js-tests-2013-03/ccb/ccb/TestTimelineCallback.ccbi"},
        {"TestAnimationsSub.json", "cocosbuilder-example/TestAnimationsSub.ccbi"},
        {"TestHeader.json", "cocosbuilder-example/TestHeader.ccbi"},
    };
    for (auto [source, sample] : pairs) {
        SCOPED_TRACE(source);
        std::string path = std::string(KESTRO_TEST_FIXTURES) + "/layouts/samples/" + source;
        LayoutDocument document;
        ccbc::SourceError error;
        ASSERT_TRUE(ccbc::LayoutSource::read(readText(path), path, &document, &error)) << error.describe();
        std::vector<uint8_t> bytes;
        std::string encodeError;
        ASSERT_TRUE(CcbiEncoder::encode(document, &bytes, &encodeError)) << encodeError;
        LayoutDocument compiled;
        LayoutError decodeError;
        ASSERT_TRUE(CcbiDecoder::decode(bytes.data(), bytes.size(), &compiled, &decodeError));
        // Compares documents and not bytes, so the encoder may lay out a file differently from the
        // sample as long as it decodes to the same tree.
        EXPECT_EQ(compiled, decodeSample(sample));
    }
}

TEST(LayoutSource, ErrorsNameTheFileLineAndColumn) {
    struct Case {
        const char* text;
        int line;
        int column;
        const char* message;
    };
    // Positions count from 1. An unknown member is reported at its name: "timeline" opens at
    // column 31 of its text. A wrong value is reported at the value: the 5 given for "class"
    // stands at column 20. In the syntax error the stray } is at column 30, and 31 is where cJSON
    // stopped, one byte further.
    const Case cases[] = {
        {"{\n  \"root\": {\"class\": \"CCNode\",}\n}", 2, 31, "not valid JSON"},
        {"{\"root\": {\"class\": \"CCNode\"}, \"timeline\": []}", 1, 31, "unknown member \"timeline\""},
        {"{}", 1, 1, "needs \"root\""},
        {"{\"root\": {\"class\": 5}}", 1, 20, "\"class\" must be a string"},
        {"{\"root\": {\"class\": \"A\",\n \"properties\": [\n  {\"name\": \"p\", \"type\": \"Positon\", "
         "\"value\": 1}]}}",
         3, 25, "unknown property type \"Positon\""},
        {"{\"root\": {\"class\": \"A\", \"properties\": [{\"name\": \"o\", \"type\": \"Byte\", \"value\": "
         "300}]}}",
         1, 79, "between 0 and 255"},
        {"{\"root\": {\"class\": \"A\", \"properties\": [{\"name\": \"p\", \"type\": \"Position\", "
         "\"value\": [1, 2, "
         "\"middle\"]}]}}",
         1, 90, "must be one of"},
        {"{\"root\": {\"class\": \"A\", \"custom\": [{\"name\": \"c\", \"type\": \"Color3\", \"value\": [1, "
         "2, 3]}]}}",
         1, 58, "custom properties are"},
        {"{\"timelines\": [{\"id\": 0, \"name\": \"A\", \"duration\": 1, \"chain\": \"B\"}], \"root\": "
         "{\"class\": \"A\"}}",
         1, 63, "no timeline is named \"B\""},
        {"{\"timelines\": [{\"id\": 0, \"name\": \"A\", \"duration\": 1}, {\"id\": 0, \"name\": \"B\", "
         "\"duration\": 1}], "
         "\"root\": {\"class\": \"A\"}}",
         1, 62, "timeline id 0 is used twice"},
        {"{\"root\": {\"class\": \"A\", \"animations\": [{\"timeline\": 0, \"properties\": [{\"name\": "
         "\"t\", \"type\": "
         "\"Integer\", \"keyframes\": []}]}]}}",
         1, 93, "cannot carry keyframes"},
        {"{\"root\": {\"class\": \"A\", \"animations\": [{\"timeline\": 0, \"properties\": [{\"name\": "
         "\"r\", \"type\": "
         "\"Degrees\", \"keyframes\": [{\"time\": 0, \"easing\": \"cubicIn\", \"value\": 1}]}]}]}}",
         1, 118, "needs \"option\""},
        {"{\"root\": {\"class\": \"A\", \"controller\": \"x\"}}", 1, 39,
         "only written in files with \"jsControlled\""},
        {"{\"root\": {\"class\": \"A\", \"class\": \"B\"}}", 1, 25, "duplicate member \"class\""},
    };
    for (const Case& c : cases) {
        LayoutDocument document;
        ccbc::SourceError error;
        // The first problem ends the read, so each text needs just one fault to reach its message.
        EXPECT_FALSE(ccbc::LayoutSource::read(c.text, "bad.json", &document, &error)) << c.text;
        EXPECT_EQ(error.file, "bad.json");
        // Searches for a part of the message, so its wording around that part can change without
        // breaking the case.
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.describe();
        EXPECT_EQ(error.position.line, c.line) << error.describe();
        EXPECT_EQ(error.position.column, c.column) << error.describe();
    }
}

}  // namespace
