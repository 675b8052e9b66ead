#pragma once
// The program folders of a fuzz run (PWMT_HOME), made once per process: the
// targets run thousands of inputs a second, so nothing here is redone per
// input but the one scratch file a reader that takes a path needs.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz {

namespace detail {
inline std::filesystem::path RunFolder() {
    // Under FUZZ_HOME when scripts/fuzz gives one (in memory, removed after the run), else in
    // the temporary folder.
    const char* given = std::getenv("FUZZ_HOME");
    const auto base =
        given && *given ? std::filesystem::path(given) : std::filesystem::temp_directory_path();
    return base / ("pwmt-fuzz-" + std::to_string(::getpid()));
}
}  // namespace detail

// A program folder whose log folder cannot be created, so a reader that logs a
// failure to the file does not fill the disk, with room for scratch files.
inline const std::filesystem::path& Home() {
    static const std::filesystem::path home = [] {
        auto dir = detail::RunFolder();
        std::filesystem::create_directories(dir / "Sys");
        std::ofstream(dir / "Sys" / "Setting.ini") << "[BASIC]\r\nLogPath=nolog/Log\r\n";
        std::ofstream(dir / "nolog") << "a file, so no log folder can be made here\n";
        ::setenv("PWMT_HOME", dir.c_str(), 1);
        return dir;
    }();
    return home;
}

// A program folder that does not exist, for readers that need none: looking a
// file up there (the error texts, the settings) fails at once, without
// listing folders or opening files per input. Pair it with the memory log.
inline void NoHome() { ::setenv("PWMT_HOME", (detail::RunFolder() / "none").c_str(), 1); }

// Writes the bytes to a file of the run and gives its path.
inline std::filesystem::path Scratch(std::string_view bytes, const char* name = "input") {
    const auto path = Home() / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return path;
}

}  // namespace fuzz
