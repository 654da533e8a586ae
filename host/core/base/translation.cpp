/*
 * Points gettext at a catalogue folder found at run time and forwards placeholder filling to the
 * shared helper.
 */
#include "core/base/translation.hpp"

#include "core/base/text_fill.hpp"

#include <clocale>
#include <filesystem>
#include <system_error>

#ifndef CALMORA_LOCALE_DIR
#define CALMORA_LOCALE_DIR "/usr/share/locale"
#endif

namespace calmora::translation {
namespace {

std::filesystem::path locale_directory() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path directory = executable.parent_path();
        // For /opt/app/bin/calmora these are /opt/app/bin/locale, then /opt/app/share/locale.
        for (const auto& candidate : {directory / "locale", directory.parent_path() / "share/locale"})
            if (std::filesystem::is_directory(candidate, error)) return candidate;
    }
    // Reached when the link cannot be read or neither folder exists.
    return CALMORA_LOCALE_DIR;
}

}  // namespace

void start() {
    std::setlocale(LC_ALL, "");
    // Must follow the LC_ALL call, which sets the number format too.
    std::setlocale(LC_NUMERIC, "C");
    bindtextdomain(GETTEXT_PACKAGE, locale_directory().c_str());
    bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
    textdomain(GETTEXT_PACKAGE);
}

std::string fill(std::string text, const std::string& name, const std::string& value) {
    return text::fill(std::move(text), name, value);
}

}  // namespace calmora::translation
