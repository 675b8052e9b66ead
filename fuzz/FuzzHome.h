#pragma once
// A program folder of the fuzz run's own (PWMT_HOME) whose log folder cannot
// be created, so readers that log a failure do not fill the disk, and a
// scratch file for readers that take a path.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz {

inline const std::filesystem::path& Home() {
    static const std::filesystem::path home = [] {
        // Under FUZZ_HOME when scripts/fuzz gives one (in memory, removed after the run), else in
        // the temporary folder: the readers take paths and run thousands of times a second.
        const char* given = std::getenv("FUZZ_HOME");
        const auto base =
            given && *given ? std::filesystem::path(given) : std::filesystem::temp_directory_path();
        auto dir = base / ("pwmt-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "Sys");
        std::ofstream(dir / "Sys" / "Setting.ini") << "[BASIC]\r\nLogPath=nolog/Log\r\n";
        std::ofstream(dir / "nolog") << "a file, so no log folder can be made here\n";
        ::setenv("PWMT_HOME", dir.c_str(), 1);
        return dir;
    }();
    return home;
}

// Writes the bytes to a file of the run and gives its path.
inline std::filesystem::path Scratch(std::string_view bytes, const char* name = "input") {
    const auto path = Home() / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace fuzz
