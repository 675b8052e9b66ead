#include "foundation/UnitCommonExp.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "foundation/ProgramFolder.h"
#include "foundation/TextUtil.h"

namespace pwmt {

std::string ExceptionClassName(const std::exception& e) {
    if (auto* asc = dynamic_cast<const EASCException*>(&e)) return asc->ClassName();
    if (auto* named = dynamic_cast<const ENamedError*>(&e)) return named->ClassName();
    return "Exception";
}

std::string LookupErrorText(const std::string& code) {
    const std::string unknown = "ASC-1001:未知错误";
    auto path = ProgramPath("Sys/ErrorCode.dat");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return unknown;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot open file \"" + path.string() + "\"");
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw std::runtime_error("Cannot read file \"" + path.string() + "\"");
    const std::string needle = "ASC-" + code;
    for (const std::string& line : SplitLines(LocalTextToUtf8(ss.str()))) {
        if (line.find(needle) != std::string::npos) return line;
    }
    if (Trim(code).empty()) return unknown;
    return code;
}

}  // namespace pwmt
