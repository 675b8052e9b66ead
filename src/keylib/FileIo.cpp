/*
 * Reads small files whole, and writes files through a temporary sibling that replaces the target
 * only on Commit. InputFile and AtomicFile each own one descriptor, which their destructors close.
 * ReadAll and WriteAll loop over partial transfers for both. AtomicFile expects Create, then any
 * number of Writes, then Commit; destroying it without Commit removes the temporary file.
 */
#include "keylib/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <new>

namespace qorn {
namespace {

bool ReadAll(int fd, std::uint8_t* out, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, out, size);
        // An interrupted call is retried. A transfer of zero bytes counts as failure, so a file
        // shorter than requested fails the read.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

ReadStatus ReadSmallFile(const char* path, std::size_t limit, std::string& contents) {
    InputFile file;
    if (!file.Open(path)) return ReadStatus::OpenFailed;
    const long long size = file.Size();
    if (size < 0) return ReadStatus::ReadFailed;
    // The size must be strictly below limit: with limit 5120 a 5120-byte file is TooLarge, while
    // an empty file gives Ok with empty contents.
    if (static_cast<unsigned long long>(size) >= limit) return ReadStatus::TooLarge;
    contents.assign(static_cast<std::size_t>(size), '\0');
    if (!file.ReadExactly(reinterpret_cast<std::uint8_t*>(contents.data()), contents.size()))
        return ReadStatus::ReadFailed;
    return ReadStatus::Ok;
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool InputFile::Open(const char* path) {
    if (path == nullptr || *path == '\0') return false;
    fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
    return fd_ >= 0;
}

long long InputFile::Size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

bool InputFile::ReadExactly(std::uint8_t* out, std::size_t size) {
    return fd_ >= 0 && ReadAll(fd_, out, size);
}

AtomicFile::~AtomicFile() { Discard(); }

void AtomicFile::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

bool AtomicFile::Create(const char* path) {
    // Removes any earlier uncommitted temporary file before starting a new one.
    Discard();
    if (path == nullptr || *path == '\0') return false;
    target_ = path;
    if (target_.back() == '/') return false;
    // The counter is shared by every AtomicFile in the process, so together with the pid it makes
    // each suffix differ. O_EXCL with up to 16 tries skips names already taken, and any error
    // other than EEXIST stops the attempt at once.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".qorn-%ld-%u.tmp", static_cast<long>(::getpid()),
                      counter.fetch_add(1));
        std::string temp = target_ + suffix;
        // 0666 so the final file gets the caller's umask, like a plainly created file.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temp_ = std::move(temp);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool AtomicFile::Write(std::string_view data) {
    return fd_ >= 0 && WriteAll(fd_, data.data(), data.size());
}

void AtomicFile::StartWriteback() {
    if (fd_ >= 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool AtomicFile::Commit() {
    if (fd_ < 0) return false;
    // Close errors are checked before renaming, so a failed close never replaces the target.
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0 || ::rename(temp_.c_str(), target_.c_str()) != 0) {
        Discard();
        return false;
    }
    // Cleared so that the destructor's Discard does not unlink that name once the file has been
    // renamed.
    temp_.clear();
    return true;
}

}  // namespace qorn
