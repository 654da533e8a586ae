/*
 * Checks how request paths turn into assets: a fixture compresses small page files into a table,
 * get_asset resolves paths against it, and the answers are compared with the plain bytes the
 * fixture kept beside the compressed ones. Further tests read the debug log, damage the document
 * that other lookups fall back to, and check UTF-8 repair and percent-decoding. The last test
 * leaves the fixture and walks the table built into the binary, recomputing the script digests
 * independently.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <glib.h>

#include "core/base/log.hpp"
#include "ui/assets/asset_lookup.hpp"
#include "compressed.hpp"

namespace {

using calmora::ui::AssetEntry;
using calmora::ui::AssetTable;
using calmora::ui::get_asset;

// The explicit lengths 8 and 10 keep the zero bytes, at which a conversion from a plain C string
// would stop. The 0xff byte makes the content invalid UTF-8, so an exact match also shows that
// image bytes pass through unrepaired.
const std::string png_bytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\rIHDR\xff\x00", 10);

// A small page build: real Brotli bytes, plus two entries whose bytes were damaged after
// compression.
class AssetFixture {
public:
    AssetFixture() {
        add("/index.html", "<!doctype html><html lang=\"en\"><div id=\"root\"></div></html>");
        add("/about.html", "<p>about</p>");
        add("/docs/index.html", "<p>docs</p>");
        add("/Calmora.png", png_bytes);
        add("/picture.js", png_bytes);
        add("/vite.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
        add("/assets/index-abc.js", std::string(5000, 'x') + "export const a = 1;");
        add("/assets/chunk.mjs", "export default 2;");
        add("/assets/index-abc.css", "#root{color:red}");
        add("/data.json", "{\"a\":1}");
        add("/notes.txt", "plain");

        // Half of a compressed stream has no end, so decompression cannot finish. The second entry
        // is the opposite case: a complete stream with one byte left over, which must be refused
        // too.
        auto truncated = compress(std::string(20000, 'q') + "tail");
        truncated.resize(truncated.size() / 2);
        add_raw("/corrupt.js", "never served", truncated);
        auto trailing = compress("#root{}");
        trailing.push_back(0x00);
        add_raw("/trailing.css", "never served", trailing);
    }

    // Builds a new table from the current maps on each call, so a test makes its add and add_raw
    // changes first and asks for the table afterwards.
    AssetTable table() const {
        std::vector<AssetEntry> entries;
        for (const auto& [key, bytes] : m_compressed) entries.push_back({key, bytes});
        return AssetTable(entries);
    }
    // A key that was never added makes at() throw, so a mistyped expectation fails instead of
    // being compared with empty content.
    const std::string& original(const std::string& key) const { return m_original.at(key); }

    void add(const std::string& key, const std::string& content) { add_raw(key, content, compress(content)); }
    // Takes the plain content and the stored bytes separately, so a key can hold bytes that do not
    // decompress to its content. Adding an existing key replaces both, which is how a test damages
    // "/index.html".
    void add_raw(const std::string& key, const std::string& content, std::vector<std::uint8_t> bytes) {
        m_original[key] = content;
        m_compressed[key] = std::move(bytes);
    }

private:
    std::map<std::string, std::string> m_original;
    std::map<std::string, std::vector<std::uint8_t>> m_compressed;
};

struct LookupCase {
    const char* request;
    const char* key;
    const char* content_type;
};

TEST(AssetLookup, MapsRequestPathsToAssetsAndContentTypes) {
    const AssetFixture fixture;
    const AssetTable table = fixture.table();
    // The candidates are the decoded path, then the path with ".html", then its "index.html". So
    // "/about" is answered by "/about.html" and "/docs/" by "/docs/index.html", while "/settings"
    // matches none of them and gets the document.
    const LookupCase cases[] = {
        {"/", "/index.html", "text/html"},
        {"", "/index.html", "text/html"},
        // A request URI's query and fragment are not part of the asset path.
        {"/?window=tray", "/index.html", "text/html"},
        {"/?window=break&id=a/b#x", "/index.html", "text/html"},
        {"/assets/index-abc.js?v=2", "/assets/index-abc.js", "text/javascript"},
        // Paths of the page's views and other unknown names fall back to the document.
        {"/settings", "/index.html", "text/html"},
        {"/assets/", "/index.html", "text/html"},
        {"/%zz", "/index.html", "text/html"},
        {"/Calmora%2Epng", "/Calmora.png", "image/png"},
        {"/Calmora.png/", "/Calmora.png", "image/png"},
        {"/about", "/about.html", "text/html"},
        {"/docs/", "/docs/index.html", "text/html"},
        // Damaged compressed bytes count as missing.
        {"/corrupt.js", "/index.html", "text/html"},
        {"/trailing.css", "/index.html", "text/html"},
        // The signature wins over the extension; ".svg" wins over everything.
        {"/picture.js", "/picture.js", "image/png"},
        {"/vite.svg", "/vite.svg", "image/svg+xml"},
        {"/assets/chunk.mjs", "/assets/chunk.mjs", "text/javascript"},
        {"/assets/index-abc.css", "/assets/index-abc.css", "text/css"},
        {"/data.json", "/data.json", "application/json"},
        {"/notes.txt", "/notes.txt", "text/html"},
        {"/about.html", "/about.html", "text/html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("request \"") + c.request + "\"");
        auto asset = get_asset(table, c.request);
        // ASSERT leaves the test on failure, so the lines below never read a result that holds an
        // error.
        ASSERT_TRUE(asset.ok()) << asset.error();
        EXPECT_EQ(asset->key, c.key);
        EXPECT_EQ(asset->content_type, c.content_type);
        EXPECT_EQ(asset->bytes, fixture.original(c.key));
    }
}

TEST(AssetLookup, EachMissIsLoggedAtDebugLevel) {
    const AssetFixture fixture;
    std::vector<std::string> lines;
    calmora::log::set_sink([&](calmora::log::Level level, const std::string& text) {
        if (level == calmora::log::Level::debug) lines.push_back(text);
    });
    auto asset = get_asset(fixture.table(), "/settings");
    // The sink refers to the local vector, so it is removed before the first ASSERT, which could
    // return early and leave later log lines writing to a dead object.
    calmora::log::set_sink({});
    ASSERT_TRUE(asset.ok());
    // Three misses, then the fallback to "/index.html" succeeds and adds no line. Checking the
    // count first keeps the indexes below in range.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("/settings"), std::string::npos);
    EXPECT_NE(lines[1].find("/settings.html"), std::string::npos);
    EXPECT_NE(lines[2].find("/settings/index.html"), std::string::npos);
}

TEST(AssetLookup, FailsOnlyWithoutAUsableDocument) {
    AssetFixture corrupt_document;
    auto damaged = compress("<p>x</p>");
    // Without its last byte the stream is incomplete, so the document counts as missing. "/" asks
    // for it directly and the other requests reach it by fallback; both must end in an error.
    damaged.pop_back();
    corrupt_document.add_raw("/index.html", "", damaged);
    for (const char* request : {"/", "/settings", "/missing.js"}) {
        auto asset = get_asset(corrupt_document.table(), request);
        ASSERT_FALSE(asset.ok()) << request;
        EXPECT_NE(asset.error().find("not found"), std::string::npos);
    }
    // Named assets are still served.
    EXPECT_TRUE(get_asset(corrupt_document.table(), "/vite.svg").ok());
    EXPECT_FALSE(get_asset(AssetTable(), "/").ok());
}

TEST(AssetLookup, HtmlIsServedAsValidUtf8AndOtherBytesUntouched) {
    AssetFixture fixture;
    // The literals are split because "b" is a hex digit and would be read as part of the escape
    // before it. The final 0xc3 starts a two-byte character that never comes, so it is replaced
    // just as 0xff is.
    fixture.add("/broken.html",
                "a\xff"
                "b\xc3");
    fixture.add("/blob.bin",
                "a\xff"
                "b");
    EXPECT_EQ(get_asset(fixture.table(), "/broken").value().bytes,
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    EXPECT_EQ(get_asset(fixture.table(), "/blob.bin").value().bytes,
              "a\xff"
              "b");
}

TEST(AssetLookup, PercentDecodingReplacesWhatItCannotDecode) {
    // A "%" without two hex digits is replaced alone and the text after it stays: "%zz" keeps
    // "zz". Valid escapes become bytes first and are then checked as UTF-8, so "%E2%82", two
    // thirds of a euro sign, gives two replacement characters, one for each byte.
    const std::pair<const char*, const char*> cases[] = {
        {"/a%20b", "/a b"},
        {"%2e%2E", ".."},
        {"%E2%82%AC", "\xE2\x82\xAC"},
        {"%zz", "\xEF\xBF\xBDzz"},
        {"%4",
         "\xEF\xBF\xBD"
         "4"},
        {"x%", "x\xEF\xBF\xBD"},
        {"%FF", "\xEF\xBF\xBD"},
        {"%E2%82", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(calmora::ui::percent_decode(input), expected) << input;
}

// The table compiled into this build: every entry decompresses, and the digests are those of
// the scripts, in table-walk order.
TEST(EmbeddedAssets, EntriesDecompressAndDigestsMatchTheScripts) {
    const AssetTable& table = calmora::ui::embedded_assets();
    std::vector<std::string> expected_digests;
    for (const auto& entry : table.entries()) {
        auto bytes = calmora::ui::decompress_asset(entry.compressed);
        ASSERT_TRUE(bytes) << entry.key;
        if (!entry.key.ends_with(".js")) continue;
        GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
        // The digest covers the decompressed script, written in the quoted form that a
        // Content-Security-Policy uses for hashes.
        g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes->data()), static_cast<gssize>(bytes->size()));
        guint8 digest[32];
        // Goes in as the buffer's capacity and comes back as the number of bytes written, which
        // the Base64 call then uses.
        gsize size = sizeof digest;
        g_checksum_get_digest(checksum, digest, &size);
        g_checksum_free(checksum);
        gchar* base64 = g_base64_encode(digest, size);
        expected_digests.push_back("'sha256-" + std::string(base64) + "'");
        g_free(base64);
    }
    const auto digests = calmora::ui::script_digests();
    ASSERT_EQ(digests.size(), expected_digests.size());
    for (std::size_t i = 0; i < digests.size(); ++i) EXPECT_EQ(digests[i], expected_digests[i]);
    // A table without the document skips this check instead of failing.
    if (table.find("/index.html")) {
        EXPECT_EQ(get_asset(table, "/?window=tray").value().key, "/index.html");
    }
}

}  // namespace
