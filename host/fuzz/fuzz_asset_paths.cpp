// A request path of the page scheme, as a page (or anything it loads) may ask for it. The answer
// is always an entry of the table, served whole; a path that names an entry exactly gets that
// entry; decoded names are valid UTF-8.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <brotli/encode.h>
#include <glib.h>

#include "core/base/log.hpp"
#include "fuzz/fuzz_check.hpp"
#include "ui/assets/asset_lookup.hpp"

namespace {

using calmora::ui::AssetEntry;
using calmora::ui::AssetTable;

// A page build in small: the document, nested documents, scripts, styles, an image, a name
// beyond ASCII and one with a space in it.
class Site {
public:
    Site() {
        add("/index.html", "<!doctype html><div id=\"root\"></div>");
        add("/about.html", "<p>about</p>");
        add("/docs/index.html", "<p>docs</p>");
        add("/assets/index-abc.js", "export const a = 1;");
        add("/assets/index-abc.css", "#root{color:red}");
        add("/Calmora.png", std::string("\x89PNG\r\n\x1a\n", 8));
        add("/vite.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
        add("/caf\xC3\xA9.json", "{}");
        add("/with space.txt", "plain");
        std::vector<AssetEntry> entries;
        for (const auto& [key, compressed] : m_compressed) entries.push_back({key, compressed});
        m_table = AssetTable(std::move(entries));
    }

    const AssetTable& table() const { return m_table; }
    const std::map<std::string, std::string>& originals() const { return m_originals; }

private:
    void add(const std::string& key, const std::string& bytes) {
        std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16);
        std::size_t size = out.size();
        const bool compressed =
            BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                                  reinterpret_cast<const std::uint8_t*>(bytes.data()), &size, out.data());
        FUZZ_CHECK(compressed);
        out.resize(size);
        m_originals[key] = bytes;
        m_compressed[key] = std::move(out);
    }

    std::map<std::string, std::string> m_originals;
    std::map<std::string, std::vector<std::uint8_t>> m_compressed;
    AssetTable m_table;
};

const Site& site() {
    static const Site instance = [] {
        calmora::log::set_sink([](calmora::log::Level, const std::string&) {});
        return Site();
    }();
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view path(reinterpret_cast<const char*>(data), size);

    const std::string decoded = calmora::ui::percent_decode(path);
    FUZZ_CHECK(g_utf8_validate(decoded.data(), static_cast<gssize>(decoded.size()), nullptr));

    auto asset = calmora::ui::get_asset(site().table(), path);
    // The table has "/index.html", so every path is answered.
    FUZZ_CHECK(asset.ok());
    auto original = site().originals().find(asset->key);
    FUZZ_CHECK(original != site().originals().end());
    FUZZ_CHECK(asset->bytes == original->second);
    FUZZ_CHECK(!asset->content_type.empty());

    // A path that spells a key exactly (before any query or fragment) is served that key.
    const std::string_view bare = path.substr(0, std::min(path.find('?'), path.find('#')));
    if (site().originals().count(std::string(bare))) FUZZ_CHECK(asset->key == bare);
    return 0;
}
