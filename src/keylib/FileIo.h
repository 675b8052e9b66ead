#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qorn {

enum class ReadStatus { Ok, OpenFailed, ReadFailed, TooLarge, Empty, NoMemory };

// Reads a whole file of fewer than limit bytes.
ReadStatus ReadSmallFile(const char* path, std::size_t limit, std::string& contents);

// Opens a file for reading; the caller reads it whole with ReadWhole.
class InputFile {
public:
    ~InputFile();
    bool Open(const char* path);
    // Size from the file system; negative when unknown.
    long long Size() const;
    // Reads exactly size bytes into out.
    bool ReadExactly(std::uint8_t* out, std::size_t size);

private:
    int fd_ = -1;
};

// A file written under a temporary name beside its target and renamed into place on
// Commit, so a failure never leaves a partial or truncated file behind.
class AtomicFile {
public:
    ~AtomicFile();
    bool Create(const char* path);
    bool Write(std::string_view data);
    bool Write(const std::uint8_t* data, std::size_t size) {
        return Write(std::string_view(reinterpret_cast<const char*>(data), size));
    }
    bool Commit();
    // Starts writing what was written so far to the disk, without waiting: a hint only.
    void StartWriteback();

private:
    void Discard();
    int fd_ = -1;
    std::string target_, temp_;
};

}  // namespace qorn
