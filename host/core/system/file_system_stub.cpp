// A system Calmora has no file-system backend for: what GLib offers everywhere. Renaming without
// replacing checks and renames in two steps, not in one, and the executable and other processes
// are not known.

#include <cerrno>

#include <gio/gio.h>
#include <glib/gstdio.h>

#include "core/system/file_system.hpp"

namespace calmora::system {

int rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    GFile* source = g_file_new_for_path(from.c_str());
    GFile* target = g_file_new_for_path(to.c_str());
    GError* error = nullptr;
    // Without G_FILE_COPY_OVERWRITE a taken target fails with G_IO_ERROR_EXISTS.
    const bool moved = g_file_move(source, target, G_FILE_COPY_NOFOLLOW_SYMLINKS, nullptr, nullptr, nullptr, &error);
    g_object_unref(source);
    g_object_unref(target);
    if (moved) return 0;
    int code = EIO;
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_EXISTS))
        code = EEXIST;
    else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND))
        code = ENOENT;
    g_error_free(error);
    return code;
}

int create_private_directory(const std::filesystem::path& path) { return g_mkdir(path.c_str(), 0700) == 0 ? 0 : errno; }

std::filesystem::path own_executable_path() { return {}; }

long own_process_id() { return 0; }

bool process_may_run(long) { return true; }

}  // namespace calmora::system
