#pragma once
// Helpers of the build tools that write C++ sources: byte arrays and replacing the output file
// only once it is complete, so an interrupted build never leaves half a source behind.

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

namespace calmora::tools {

inline void write_byte_array(std::ostream& out, const std::string& name, std::string_view bytes) {
    out << "alignas(8) const std::uint8_t " << name << "[] = {";
    if (bytes.empty()) out << "0";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0) out << "\n   ";
        out << ' ' << static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << ',';
    }
    out << "\n};\n";
}

inline bool write_atomically(const std::filesystem::path& output, const std::string& text) {
    const std::filesystem::path temporary = output.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, output, error);
    return !error;
}

}  // namespace calmora::tools
