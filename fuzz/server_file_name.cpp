// The reduction of a server-chosen file name to a local name, on any bytes:
// the base is a tail of the name cleaned of control and format characters,
// with no separator ('/' or '\'), never "." or "..", so joined to the
// download folder it names a file directly inside that folder; the proposed
// local name is well-formed UTF-8 without such characters and fits the file
// system. Names come from reply text, which never holds a zero byte (XML has
// no such character): names with one are not tried.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "business/ServerFileName.h"
#include "foundation/FileNames.h"

namespace {
bool WellFormedUtf8(const std::string& s) { return pwmt::WithoutControlAndFormat(s) == s; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    if (name.find('\0') != std::string::npos) return 0;
    const std::string clean = pwmt::WithoutControlAndFormat(name);
    const std::string base = pwmt::ServerFileBaseName(name);
    if (base.size() > clean.size() ||
        clean.compare(clean.size() - base.size(), base.size(), base) != 0)
        std::abort();
    if (base.find_first_of("/\\") != std::string::npos) std::abort();
    if (base == "." || base == "..") std::abort();
    if (!WellFormedUtf8(base)) std::abort();
    if (!base.empty()) {
        const std::filesystem::path folder("/downloads");
        if ((folder / base).lexically_normal().parent_path() != folder) std::abort();
    }
    // Only a name whose clean form ends in a separator, ".", or ".." reduces
    // to nothing.
    if (base.empty() && !clean.empty()) {
        const size_t slash = clean.find_last_of("/\\");
        const std::string tail = slash == std::string::npos ? clean : clean.substr(slash + 1);
        if (!tail.empty() && tail != "." && tail != "..") std::abort();
    }
    const std::string local = pwmt::LocalNameForServerFile("增员信息表_", name);
    if (local.size() > pwmt::kMaxFileNameBytes || !WellFormedUtf8(local)) std::abort();
    if (local.find_first_of("/\\") != std::string::npos) std::abort();
    // A name that fits keeps every character; a cut one keeps its extension.
    const std::string whole = "增员信息表_" + base;
    if (whole.size() <= pwmt::kMaxFileNameBytes && local != whole) std::abort();
    const size_t dot = whole.rfind('.');
    if (whole.size() > pwmt::kMaxFileNameBytes && dot != std::string::npos &&
        whole.size() - dot <= 16 &&
        local.compare(local.size() - (whole.size() - dot), whole.size() - dot, whole, dot) != 0)
        std::abort();
    return 0;
}
