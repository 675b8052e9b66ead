#pragma once
// File names chosen by the server, reduced before they name a local file.
#include <string>

namespace pwmt {

// The reduced local form of a file name chosen by the server: its last path
// component without control and format characters (bidi overrides,
// zero-width characters), nothing when that is "." or "..".
std::string ServerFileBaseName(const std::string& serverName);

// The local name proposed for a server's file: prefix + its reduced form,
// shortened to what the file system takes, keeping its extension.
std::string LocalNameForServerFile(const std::string& prefix, const std::string& serverName);

}  // namespace pwmt
