#include "business/ServerFileName.h"

#include "foundation/FileNames.h"

namespace pwmt {

std::string ServerFileBaseName(const std::string& serverName) {
    // Characters go first: a format character between two dots must not
    // leave a ".." behind, nor hide a separator.
    const std::string clean = WithoutControlAndFormat(serverName);
    const size_t slash = clean.find_last_of("/\\");
    std::string base = slash == std::string::npos ? clean : clean.substr(slash + 1);
    if (base == "." || base == "..") return {};
    return base;
}

std::string LocalNameForServerFile(const std::string& prefix, const std::string& serverName) {
    return FitFileName(WithoutControlAndFormat(prefix) + ServerFileBaseName(serverName));
}

}  // namespace pwmt
