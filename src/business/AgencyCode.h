#pragma once
// The agency code every new declaration of a unit carries (AAB034).
#include <string>

namespace pwmt {

// "857" and the unit number's first three characters (fewer when it is
// shorter; a character is never cut).
std::string NewAgencyCode(const std::string& unitNo);

}  // namespace pwmt
