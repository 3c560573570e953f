// The banner host on its own port: the banner query names the current picture, the picture is
// served under that address, and the control endpoint switches between the two banners.
#include "SignedRequest.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TempDirectory.h"

#include "engine/storage/Json.h"

#include <gtest/gtest.h>

#include <fstream>

using kestro_test::httpGet;
using kestro_test::httpPost;
using kestro_test::HttpResult;
using kestro_test::ServerProcess;

namespace {

// CRC-32 as PNG uses it, worked out bit by bit without a table. That is slow but enough for
// pictures of a few pixels.
uint32_t crc32Of(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int bit = 0; bit < 8; ++bit) {
            // 0 - (crc & 1) is all ones when the lowest bit is set and 0 otherwise, so the
            // polynomial is mixed in only for a set bit, without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// PNG stores its numbers with the highest byte first: 258 is written as 00 00 01 02.
void putBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// The length counts the data alone, while the checksum covers the four type letters and the data.
// Mixing the two up gives a file that decoders reject.
std::string chunk(const char* type, const std::string& data) {
    std::string body = std::string(type, 4) + data;
    std::string out;
    putBigEndian(out, static_cast<uint32_t>(data.size()));
    out += body;
    putBigEndian(out, crc32Of(body));
    return out;
}

// A small RGB PNG of one colour, its pixels in one stored (uncompressed) deflate block.
std::string png(int width, int height, unsigned char red, unsigned char green, unsigned char blue) {
    std::string header;
    putBigEndian(header, static_cast<uint32_t>(width));
    putBigEndian(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, no interlace
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0');  // no filter
        for (int x = 0; x < width; ++x) {
            raw += {static_cast<char>(red), static_cast<char>(green), static_cast<char>(blue)};
        }
    }
    // The Adler-32 checksum that ends a zlib stream, taken over the uncompressed bytes: a is 1
    // plus the sum of the bytes and b the sum of all values of a, both modulo 65521. They are
    // joined below with b in the upper half.
    uint32_t a = 1;
    uint32_t b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block has a 16-bit length, so the raw pixels must stay within 65,535 bytes. A
    // picture of 4 by 2 needs 2 * (1 + 4 * 3) = 26.
    const uint16_t length = static_cast<uint16_t>(raw.size());
    std::string deflate = "\x78\x01";
    // The byte 1 marks the last block and the stored type. The length follows with its low byte
    // first, and then its complement: 26 becomes 1A 00 E5 FF.
    deflate += {'\x01', static_cast<char>(length & 0xFF), static_cast<char>(length >> 8),
                static_cast<char>(~length & 0xFF), static_cast<char>((~length >> 8) & 0xFF)};
    deflate += raw;
    putBigEndian(deflate, (b << 16) | a);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", deflate) +
           chunk("IEND", "");
}

void write(const std::string& path, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the whole file is on disk
    // before the next request makes the server read it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The banner query as the game writes it.
std::string form(const std::string& packageName) {
    return "api=" + kestro_test::encode("{\"010001\":{\"package_name\":\"" + packageName +
                                        "\",\"os_type\":1,\"lang_id\":2}}");
}

// The defaults tell the outcomes apart: status -1 means that the answer was not JSON or had no
// status, and status 0 with empty texts means a proper answer without a banner.
struct Banner {
    int status = -1;
    std::string image;
    std::string filename;
    std::string url;
};

Banner query(const ServerProcess& server, const std::string& body) {
    Banner banner;
    engine::JsonPtr root(engine::Json::parse(httpPost(server.bannerUrl("/api"), body).body));
    if (!root) {
        return banner;
    }
    banner.status = root->getInt("status", -1);
    const engine::Json* list = root->getMember("responseList");
    const engine::Json* item = list ? list->getMember("010001") : nullptr;
    if (item) {
        banner.image = item->getString("image");
        banner.filename = item->getString("filename");
        banner.url = item->getString("url");
    }
    return banner;
}

bool switchTo(const ServerProcess& server, const std::string& banner) {
    return httpPost(server.url("/control/banner"), "{\"banner\":\"" + banner + "\"}").code == 200;
}

}  // namespace

TEST(BannerHost, AnswersTheCurrentBannerAndServesIt) {
    kestro_test::TempDirectory folder;
    // The two pictures have the same size but different colours, so their bytes show which one was
    // served.
    const std::string a = png(4, 2, 200, 40, 90);
    const std::string b = png(4, 2, 30, 120, 220);
    write(folder.path() + "banner_a.png", a);
    write(folder.path() + "banner_b.png", b);
    ServerProcess server(true, {"--banner-port", "0", "--set", "KESTRO_SERVER_BANNER_DIR=" + folder.path(),
                                "--set", "KESTRO_SERVER_BANNER_LINK=https://example.invalid/kestro/news"});
    ASSERT_TRUE(server.running());
    ASSERT_NE(server.bannerPort(), server.port());

    Banner first = query(server, form("org.kestro.novel"));
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.filename, "banner_a.png");
    EXPECT_EQ(first.url, "https://example.invalid/kestro/news");
    // rfind with position 0 tests whether the address starts with this text. What follows the file
    // name is left open, as the address also has to change with the picture's content.
    ASSERT_EQ(first.image.rfind(server.bannerUrl("/banner/banner_a.png"), 0), 0u) << first.image;
    HttpResult picture = httpGet(first.image);
    EXPECT_EQ(picture.code, 200);
    EXPECT_EQ(picture.body, a);
    EXPECT_EQ(query(server, form("org.kestro.novel")).image, first.image) << "unchanged, the same address";

    ASSERT_TRUE(switchTo(server, "b"));
    Banner second = query(server, form("org.kestro.novel"));
    EXPECT_EQ(second.filename, "banner_b.png");
    EXPECT_NE(second.image, first.image);
    EXPECT_EQ(httpGet(second.image).body, b);
    ASSERT_TRUE(switchTo(server, "a"));
    // Switching back brings the first address again, so it depends on the picture and not on how
    // often the banner was switched.
    EXPECT_EQ(query(server, form("org.kestro.novel")).image, first.image);

    // A new picture under the same name has a new address.
    write(folder.path() + "banner_a.png", png(2, 2, 0, 0, 0));
    EXPECT_NE(query(server, form("org.kestro.novel")).image, first.image);

    // Another application gets no banner; a query that cannot be read gets status 2.
    Banner foreign = query(server, form("org.example.other"));
    // No banner for this application is a normal answer with status 0 and empty fields, unlike the
    // unreadable queries below, which get status 2.
    EXPECT_EQ(foreign.status, 0);
    EXPECT_EQ(foreign.filename, "");
    // Decoded, "api=%7B" holds a lone opening brace and "api=%5B%5D" an empty array, so the list
    // covers missing, empty, broken and wrongly shaped queries.
    for (const char* bad : {"", "api=", "api=%7B", "other=1", "api=%5B%5D"}) {
        EXPECT_EQ(query(server, bad).status, 2) << bad;
    }
    // Only the two banners are served, and control takes only "a" or "b".
    for (const char* path :
         {"/banner/server.db", "/banner/..%2Fserver.db", "/banner/banner_c.png", "/banner/"}) {
        // %2F is an escaped slash, so the second path would lead out of the folder if it were
        // decoded and joined to it. The third has the right form but is neither of the two
        // banners.
        EXPECT_EQ(httpGet(server.bannerUrl(path)).code, 404) << path;
    }
    EXPECT_EQ(httpPost(server.url("/control/banner"), R"({"banner":"../a"})").code, 400);
}

TEST(BannerHost, WithoutPicturesAnswersNoBanner) {
    kestro_test::TempDirectory empty;
    // The folder exists but holds no pictures; the host must still start and answer with status 0,
    // so the game sees "no banner" and not a failure.
    ServerProcess server(true, {"--banner-port", "0", "--set", "KESTRO_SERVER_BANNER_DIR=" + empty.path()});
    ASSERT_TRUE(server.running());
    Banner none = query(server, form("org.kestro.novel"));
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.filename, "");
}
