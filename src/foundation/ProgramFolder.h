#pragma once
// Where the program keeps its files: the folder of the executable, or PWMT_HOME.
#include <filesystem>
#include <string>

namespace pwmt {

std::filesystem::path ProgramFolder();

// A path below the program folder. Components are matched without regard to
// letter case when the exact spelling does not exist (files copied from an old
// installation spell "Sys" and "sys" freely); backslashes separate components.
std::filesystem::path ProgramPath(const std::string& relative);

// Same rule below any base folder.
std::filesystem::path ResolveNoCase(const std::filesystem::path& base, const std::string& relative);

}  // namespace pwmt
