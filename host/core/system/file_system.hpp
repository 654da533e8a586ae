#pragma once
// The operating system's file and process facts that the core needs beyond the standard
// library, in one place so another system needs only a source of its own for this header
// (file_system_linux.cpp here).

#include <filesystem>

namespace calmora::system {

// Renames `from` to `to` unless `to` exists, never replacing it. Gives 0, or the system's error
// number: EEXIST when `to` is taken, ENOENT when `from` is gone.
int rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Creates the directory `path` (not its parents) that only this user may enter. Gives 0, or the
// system's error number: EEXIST when something of that name exists.
int create_private_directory(const std::filesystem::path& path);

// The canonical path of this program's executable; empty where the system cannot tell.
std::filesystem::path own_executable_path();

// This process's id; 0 where the system cannot tell.
long own_process_id();

// Whether the process `pid` may still run: only a certain "no such process" says no, so a
// process of another user, or any process where the system cannot tell, counts as running.
bool process_may_run(long pid);

}  // namespace calmora::system
