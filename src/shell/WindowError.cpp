#include "shell/WindowError.h"

#include "foundation/UnitLog.h"
#include "foundation/UnitUtilSystem.h"

namespace pwmt {

void LogAndRaise(const std::string& windowClass, const std::string& action,
                 const EASCException& e) {
    try {
        TASCUtilLog::LogError(windowClass, windowClass, TUtilSystem::GetErrorMessage(e.Code()),
                              action);
    } catch (const std::exception&) {
        // A log that cannot be written must not hide the request's failure.
    }
    throw EASCException(e.Message(), e.Code());
}

}  // namespace pwmt
