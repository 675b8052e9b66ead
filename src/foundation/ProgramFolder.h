#pragma once
// Where the program keeps its files: the folder of the executable, or PWMT_HOME.
#include <filesystem>
#include <string>

namespace pwmt {

std::filesystem::path ProgramFolder();

// A path below the program folder. Components are matched without regard to
// letter case (files copied from an old installation spell "Sys" and "sys"
// freely), preferring the spelling under which the whole path exists; with
// several, the first in byte order, whatever the caller's spelling. A path
// that exists nowhere goes below the deepest existing folder, so a file
// written there is the one the next lookup finds. Backslashes separate
// components.
std::filesystem::path ProgramPath(const std::string& relative);

// Same rule below any base folder.
std::filesystem::path ResolveNoCase(const std::filesystem::path& base, const std::string& relative);

}  // namespace pwmt
