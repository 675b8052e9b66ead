#pragma once
// The password box in which the user types the USB key's PIN.
#include <optional>
#include <string>

namespace pwmt {

// Nothing when the user cancels.
std::optional<std::string> AskKeyPin(const std::string& tokenLabel);

}  // namespace pwmt
