#include "ProgramFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "TextUtil.h"

namespace pwmt {

namespace fs = std::filesystem;

fs::path ProgramFolder() {
    if (const char* home = std::getenv("PWMT_HOME"); home && *home) return fs::path(home);
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path();
    return exe.parent_path();
}

fs::path ResolveNoCase(const fs::path& base, const std::string& relative) {
    std::string rel = relative;
    for (char& c : rel)
        if (c == '\\') c = '/';
    fs::path current = base;
    size_t start = 0;
    while (start <= rel.size()) {
        size_t slash = rel.find('/', start);
        std::string part = rel.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        start = slash == std::string::npos ? rel.size() + 1 : slash + 1;
        if (part.empty() || part == ".") continue;
        fs::path exact = current / part;
        std::error_code ec;
        if (!fs::exists(exact, ec) && fs::is_directory(current, ec)) {
            for (const auto& entry : fs::directory_iterator(current, ec)) {
                if (SameTextAscii(entry.path().filename().string(), part)) {
                    exact = entry.path();
                    break;
                }
            }
        }
        current = exact;
    }
    return current;
}

fs::path ProgramPath(const std::string& relative) { return ResolveNoCase(ProgramFolder(), relative); }

}  // namespace pwmt
