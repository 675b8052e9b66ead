/*
 * Writes bytes so that the target is either fully replaced or left untouched. A new file with a
 * random hidden name is created beside the target and filled, then given the target's mode,
 * synced, closed and renamed over the target, in that order. SideFile deletes that partial file on
 * every exit before the rename. Any failure raises EFileWriteError, whose earlierKept flag is true
 * only when a file already existed at the path.
 */
#include "foundation/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "foundation/FileNames.h"

namespace pwmt {

namespace fs = std::filesystem;

// When earlierKept is set, the sentence adds that the original file is unchanged.
std::string FileNotSavedText(const std::string& path, const std::string& reason, bool earlierKept) {
    return "文件“" + ShownFileName(path) + "”没有保存：" + reason +
           (earlierKept ? "，原来的文件保持不变。" : "。");
}

std::string WriteFailureText(const std::string& path, int errnum, bool earlierKept) {
    return FileNotSavedText(path, SystemErrorText(errnum), earlierKept);
}

EFileWriteError::EFileWriteError(const std::string& path, int errnum, bool earlierKept)
    : ENamedError("Cannot write \"" + path + "\": " + std::strerror(errnum),
                  WriteFailureText(path, errnum, earlierKept)),
      errno_(errnum),
      earlierKept_(earlierKept) {}

namespace {

// Removes the file beside the target unless it was renamed into place.
struct SideFile {
    // An empty path means there is nothing to delete.
    std::string path;
    int fd = -1;
    ~SideFile() {
        if (fd >= 0) ::close(fd);
        if (!path.empty()) ::unlink(path.c_str());
    }
};

// The mode a new file gets: 0666 less the process's umask, read without
// changing it (umask() would, for a moment, for every thread).
mode_t NewFileMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind at position 0 is a prefix test.
        if (line.rfind("Umask:", 0) != 0) continue;
        try {
            // The value is octal; for example, Umask: 0022 gives 0666 & ~022 = 0644.
            return static_cast<mode_t>(0666 & ~std::stoul(line.substr(6), nullptr, 8));
        } catch (const std::exception&) {
            break;
        }
    }
    return 0644;
}

}  // namespace

void WriteWholeFile(const std::string& path, std::string_view bytes) {
    const fs::path target(path);
    struct stat st {};
    const bool earlier = ::stat(path.c_str(), &st) == 0;
    // An existing file's permission bits, including setuid, setgid and sticky, are carried over.
    const mode_t mode = earlier ? (st.st_mode & 07777) : NewFileMode();
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The name beside the target starts with a dot and fits the file system
    // whatever the target's length.
    const std::string head = "." + FitFileName(target.filename().string(), 200) + ".";
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    // sizeof counts the terminating null, so -2 picks among the 62 letters only.
    std::uniform_int_distribution<size_t> pick(0, sizeof letters - 2);
    SideFile side;
    int error = 0;
    // Only a name collision (EEXIST) is retried; any other error stops at once. After 100
    // collisions the error reported is EEXIST.
    for (int attempt = 0; attempt < 100 && side.fd < 0; ++attempt) {
        std::string name = head;
        for (int i = 0; i < 6; ++i) name += letters[pick(random)];
        name += ".part";
        const std::string candidate = (folder / name).string();
        side.fd =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (side.fd >= 0) {
            side.path = candidate;
        } else {
            error = errno;
            if (error != EEXIST) break;
        }
    }
    if (side.fd < 0) throw EFileWriteError(path, error, earlier);

    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(side.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            const int e = errno;
            // A short write loops from done; an interrupted one is retried.
            if (e == EINTR) continue;
            throw EFileWriteError(path, e, earlier);
        }
        done += static_cast<size_t>(n);
    }
    // On the disk before it replaces anything (some file systems tell a full
    // disk only here).
    if (::fchmod(side.fd, mode) != 0 || ::fsync(side.fd) != 0) {
        const int e = errno;
        throw EFileWriteError(path, e, earlier);
    }
    const int fd = side.fd;
    // Cleared before close so the destructor never closes twice; path stays, so a failed close
    // still deletes the file.
    side.fd = -1;
    if (::close(fd) != 0) {
        const int e = errno;
        throw EFileWriteError(path, e, earlier);
    }
    if (::rename(side.path.c_str(), path.c_str()) != 0) {
        const int e = errno;
        throw EFileWriteError(path, e, earlier);
    }
    // The renamed file is now the target, so the destructor must not delete it.
    side.path.clear();
}

}  // namespace pwmt
