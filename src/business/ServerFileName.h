#pragma once
// File names chosen by the server, reduced before they name a local file.
#include <string>

namespace pwmt {

// The reduced local form of a file name chosen by the server: its last path
// component, nothing when that is "." or "..".
std::string ServerFileBaseName(const std::string& serverName);

}  // namespace pwmt
