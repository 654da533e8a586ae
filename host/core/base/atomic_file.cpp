#include "core/base/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/base/os_error.hpp"

namespace calmora {

Status write_file_atomically(const std::filesystem::path& path, const std::string& bytes, mode_t new_file_mode) {
    const std::filesystem::path directory = path.parent_path();
    // The temporary file is created with the new file's mode, so that the process's
    // file-creation mask narrows it as for a file created in place; an existing file's mode is
    // given to it before a byte is written, so the contents are never more open than before.
    int descriptor = -1;
    std::filesystem::path temporary;
    for (int attempt = 0; descriptor < 0; ++attempt) {
        temporary = directory / ("." + path.filename().string() + ".tmp-" + std::to_string(getpid()) + "-" +
                                 std::to_string(attempt));
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode);
        if (descriptor < 0 && (errno != EEXIST || attempt >= 100))
            return Error{os_error("could not create", temporary, errno)};
    }
    auto fail = [&](const char* what) -> Status {
        const int error_number = errno;
        if (descriptor >= 0) ::close(descriptor);
        ::unlink(temporary.c_str());
        return Error{os_error(what, temporary, error_number)};
    };

    // lstat: a symlink put in the file's place is replaced, never read for a mode, so the new
    // file does not take the mode of whatever the link points at.
    struct stat existing = {};
    if (::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(descriptor, existing.st_mode & 07777);

    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            return fail("could not write");
        }
        written += static_cast<std::size_t>(count);
    }
    if (::fsync(descriptor) != 0) return fail("could not flush");
    const int closed = ::close(descriptor);
    descriptor = -1;
    if (closed != 0) return fail("could not write");
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error_number = errno;
        ::unlink(temporary.c_str());
        return Error{os_error("could not replace", path, error_number)};
    }
    if (const int directory_descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        directory_descriptor >= 0) {
        ::fsync(directory_descriptor);
        ::close(directory_descriptor);
    }
    return ok_status();
}

}  // namespace calmora
