#pragma once
// What a window does with a failed request: one error-log line naming the
// window class and the action with the error text of the code, then the same
// message and code raised again for the application to show.
#include <string>

#include "foundation/UnitCommonExp.h"

namespace pwmt {

[[noreturn]] void LogAndRaise(const std::string& windowClass, const std::string& action,
                              const EASCException& e);

}  // namespace pwmt
