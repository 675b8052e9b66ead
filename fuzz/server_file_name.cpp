// The reduction of a server-chosen file name to a base name, on any bytes:
// the result is a tail of the name with no separator ('/' or '\'), never "."
// or "..", so joined to the download folder it names a file directly inside
// that folder. Names come from reply text, which never holds a zero byte
// (XML has no such character): names with one are not tried.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "business/ServerFileName.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    if (name.find('\0') != std::string::npos) return 0;
    const std::string base = pwmt::ServerFileBaseName(name);
    if (base.size() > name.size() ||
        name.compare(name.size() - base.size(), base.size(), base) != 0)
        std::abort();
    if (base.find_first_of("/\\") != std::string::npos) std::abort();
    if (base == "." || base == "..") std::abort();
    if (!base.empty()) {
        const std::filesystem::path folder("/downloads");
        if ((folder / base).lexically_normal().parent_path() != folder) std::abort();
    }
    // Only a name that ends in a separator, ".", or ".." reduces to nothing.
    if (base.empty() && !name.empty()) {
        const size_t slash = name.find_last_of("/\\");
        const std::string tail = slash == std::string::npos ? name : name.substr(slash + 1);
        if (!tail.empty() && tail != "." && tail != "..") std::abort();
    }
    return 0;
}
