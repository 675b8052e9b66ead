#include "business/ServerFileName.h"

namespace pwmt {

std::string ServerFileBaseName(const std::string& serverName) {
    const size_t slash = serverName.find_last_of("/\\");
    std::string base = slash == std::string::npos ? serverName : serverName.substr(slash + 1);
    if (base == "." || base == "..") return {};
    return base;
}

}  // namespace pwmt
