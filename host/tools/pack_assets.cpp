// calmora-pack-assets: turns the page build's output folder into a C++ source file that holds
// every file Brotli-compressed, the script digests, and optionally the window icon.
//
//   calmora-pack-assets --dist DIR --output FILE [--window-icon PNG]
//
// The walk is sorted by path so that two builds of the same folder give the same source. A
// missing folder gives an empty table: the window server then refuses to start and says why.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <brotli/encode.h>
#include <glib.h>

#include "generated_source.hpp"

namespace {

namespace fs = std::filesystem;
using calmora::tools::write_atomically;
using calmora::tools::write_byte_array;

struct Arguments {
    fs::path dist;
    fs::path output;
    std::optional<fs::path> window_icon;
};

struct PackedFile {
    std::string key;
    std::string compressed;
    std::optional<std::string> script_digest;
};

std::optional<Arguments> parse_arguments(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (i + 1 >= argc) return std::nullopt;
        const char* value = argv[++i];
        if (name == "--dist")
            arguments.dist = value;
        else if (name == "--output")
            arguments.output = value;
        else if (name == "--window-icon")
            arguments.window_icon = value;
        else
            return std::nullopt;
    }
    if (arguments.dist.empty() || arguments.output.empty()) return std::nullopt;
    return arguments;
}

std::optional<std::string> read_file(const fs::path& path) {
    std::ifstream input(path, std::ios::binary);
    if (!input) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    if (input.bad()) return std::nullopt;
    return bytes;
}

std::optional<std::string> brotli_compress(const std::string& bytes) {
    std::string compressed(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
    std::size_t compressed_size = compressed.size();
    // A zero bound means the input is too large for a one-shot call.
    if (compressed_size == 0) return std::nullopt;
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                               reinterpret_cast<const std::uint8_t*>(bytes.data()), &compressed_size,
                               reinterpret_cast<std::uint8_t*>(compressed.data())))
        return std::nullopt;
    compressed.resize(compressed_size);
    return compressed;
}

std::string script_digest(const std::string& bytes) {
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data()), static_cast<gssize>(bytes.size()));
    guint8 digest[32];
    gsize digest_size = sizeof digest;
    g_checksum_get_digest(checksum, digest, &digest_size);
    g_checksum_free(checksum);
    gchar* encoded = g_base64_encode(digest, digest_size);
    std::string text = "'sha256-" + std::string(encoded) + "'";
    g_free(encoded);
    return text;
}

// Keys are written with forward slashes whatever the platform's separator.
std::string key_of(const fs::path& relative) { return "/" + relative.generic_string(); }

bool is_script(const fs::path& path) { return path.extension() == ".js"; }

std::optional<std::vector<PackedFile>> pack_folder(const fs::path& dist) {
    std::vector<PackedFile> packed;
    std::error_code error;
    if (!fs::is_directory(dist, error)) return packed;

    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(dist, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->is_regular_file(error)) files.push_back(fs::relative(it->path(), dist, error));
    }
    if (error) {
        std::fprintf(stderr, "calmora-pack-assets: cannot walk %s: %s\n", dist.c_str(), error.message().c_str());
        return std::nullopt;
    }
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.generic_string() < b.generic_string(); });

    for (const auto& relative : files) {
        auto bytes = read_file(dist / relative);
        if (!bytes) {
            std::fprintf(stderr, "calmora-pack-assets: cannot read %s\n", (dist / relative).c_str());
            return std::nullopt;
        }
        auto compressed = brotli_compress(*bytes);
        if (!compressed) {
            std::fprintf(stderr, "calmora-pack-assets: cannot compress %s\n", (dist / relative).c_str());
            return std::nullopt;
        }
        PackedFile file{key_of(relative), std::move(*compressed), std::nullopt};
        if (is_script(relative)) file.script_digest = script_digest(*bytes);
        packed.push_back(std::move(file));
    }
    return packed;
}

// Byte arrays rather than string literals: compilers limit the length of a literal, not of an
// initializer list.
// Keys come from file names; escape everything that is not plain printable ASCII so that any
// name gives a valid literal.
std::string cpp_string_literal(std::string_view text) {
    std::string literal = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            literal += '\\';
            literal += c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
            literal += escaped;
        } else {
            literal += c;
        }
    }
    return literal + "\"";
}

std::string generate_source(const std::vector<PackedFile>& files, const std::optional<std::string>& window_icon) {
    std::ostringstream out;
    out << "// Generated by calmora-pack-assets. Do not edit.\n"
           "#include <cstdint>\n"
           "#include <span>\n"
           "#include <vector>\n\n"
           "#include \"ui/assets/asset_table.hpp\"\n\n"
           "namespace calmora::ui {\nnamespace {\n\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        out << "// " << cpp_string_literal(files[i].key) << "\n";
        write_byte_array(out, "asset_" + std::to_string(i), files[i].compressed);
    }
    if (window_icon) write_byte_array(out, "window_icon", *window_icon);

    std::vector<std::string> digests;
    for (const auto& file : files)
        if (file.script_digest) digests.push_back(*file.script_digest);
    if (!digests.empty()) {
        out << "\nconst char* const digests[] = {\n";
        for (const auto& digest : digests) out << "    " << cpp_string_literal(digest) << ",\n";
        out << "};\n";
    }

    out << "\n}  // namespace\n\n"
           "const AssetTable& embedded_assets() {\n"
           "    static const AssetTable table(std::vector<AssetEntry>{\n";
    for (std::size_t i = 0; i < files.size(); ++i)
        out << "        {" << cpp_string_literal(files[i].key) << ", {asset_" << i << ", " << files[i].compressed.size()
            << "}},\n";
    out << "    });\n    return table;\n}\n\n";

    out << "std::span<const char* const> script_digests() { return " << (digests.empty() ? "{}" : "digests")
        << "; }\n\n";
    out << "std::span<const std::uint8_t> window_icon_png() { return "
        << (window_icon ? "{window_icon, " + std::to_string(window_icon->size()) + "}" : std::string("{}"))
        << "; }\n\n}  // namespace calmora::ui\n";
    return out.str();
}

// The text is written beside the output and renamed into place, so an interrupted run never
// leaves a half-written source for the next build to compile.
}  // namespace

int main(int argc, char** argv) {
    auto arguments = parse_arguments(argc, argv);
    if (!arguments) {
        std::fprintf(stderr, "usage: calmora-pack-assets --dist DIR --output FILE [--window-icon PNG]\n");
        return 2;
    }
    auto files = pack_folder(arguments->dist);
    if (!files) return 1;

    std::optional<std::string> window_icon;
    if (arguments->window_icon) {
        window_icon = read_file(*arguments->window_icon);
        if (!window_icon) {
            std::fprintf(stderr, "calmora-pack-assets: cannot read %s\n", arguments->window_icon->c_str());
            return 1;
        }
    }

    if (!write_atomically(arguments->output, generate_source(*files, window_icon))) {
        std::fprintf(stderr, "calmora-pack-assets: cannot write %s\n", arguments->output.c_str());
        return 1;
    }
    return 0;
}
