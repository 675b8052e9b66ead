#pragma once
// The update manifest a region server hands out (Update.ini, kept as tmp.ini):
// one section per module with its Name and Date, against the Date the
// program's history.ini records for each module installed.
#include "foundation/IniFile.h"

namespace pwmt {

// Whether a section's Date sorts (as text) after the Date history records under
// its Name (dots as '_'; "null" for a blank name; "2000-01-01" when none is
// recorded). Each file is read once; the cost is linear in their sizes.
// Throws EIniError when a file exists but cannot be read or is past the INI
// bounds (kIniMaxBytes, kIniMaxSections, kIniMaxKeys).
bool ManifestNamesNewer(const IniFile& manifest, const IniFile& history);
bool ManifestNamesNewer(const IniText& manifest, const IniText& history);

}  // namespace pwmt
