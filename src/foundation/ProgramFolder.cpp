#include "foundation/ProgramFolder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <vector>

#include "foundation/TextUtil.h"

namespace pwmt {

namespace fs = std::filesystem;

fs::path ProgramFolder() {
    if (const char* home = std::getenv("PWMT_HOME"); home && *home) return fs::path(home);
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path();
    return exe.parent_path();
}

namespace {

// The existing spellings of one component in a folder, in byte order, so
// that every caller, however it spells the name, walks them in the same order.
std::vector<std::string> Spellings(const fs::path& folder, const std::string& part) {
    std::vector<std::string> names;
    std::error_code ec;
    if (part != "..") {
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (SameTextAscii(name, part)) names.push_back(std::move(name));
        }
    }
    // A folder that cannot be listed may still hold the exact spelling.
    if (names.empty() && fs::exists(folder / part, ec)) names.push_back(part);
    std::sort(names.begin(), names.end());
    return names;
}

struct Fallback {
    fs::path path;
    size_t depth = 0;
    bool found = false;
};

// Depth first through the spellings; the first complete existing path wins.
std::optional<fs::path> Walk(const fs::path& current, const std::vector<std::string>& parts,
                             size_t i, Fallback& fallback) {
    if (i == parts.size()) return current;
    for (const std::string& name : Spellings(current, parts[i]))
        if (auto found = Walk(current / name, parts, i + 1, fallback)) return found;
    // Nothing exists below here: remember the deepest existing folder reached
    // (the first one at equal depth) with the rest spelled as asked.
    if (!fallback.found || i > fallback.depth) {
        fs::path p = current;
        for (size_t k = i; k < parts.size(); ++k) p /= parts[k];
        fallback = {p, i, true};
    }
    return std::nullopt;
}

}  // namespace

fs::path ResolveNoCase(const fs::path& base, const std::string& relative) {
    std::string rel = relative;
    for (char& c : rel)
        if (c == '\\') c = '/';
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= rel.size()) {
        size_t slash = rel.find('/', start);
        std::string part =
            rel.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        start = slash == std::string::npos ? rel.size() + 1 : slash + 1;
        if (part.empty() || part == ".") continue;
        parts.push_back(std::move(part));
    }
    Fallback fallback;
    if (auto found = Walk(base, parts, 0, fallback)) return *found;
    return fallback.path;
}

fs::path ProgramPath(const std::string& relative) {
    return ResolveNoCase(ProgramFolder(), relative);
}

}  // namespace pwmt
