// INI files with the Windows profile semantics on any bytes (UTF-8 or GBK,
// any line ends): the first sections read back, then a key written and read
// again. The file lives in the run's folder (in memory when the machine has
// /dev/shm); every read opens it anew, as the program does, so the read-backs
// are bounded: a lookup per key would cost a thousand reads of a file of a
// thousand keys. What is read is in proportion to the file: no more sections
// and keys than its bytes, and their text at most three times them (a GBK byte
// that is no character becomes a three-byte replacement).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzHome.h"
#include "foundation/IniFile.h"

namespace {
constexpr size_t kMaxGrowth = 3;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path =
        fuzz::Scratch(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.ini");
    try {
        const pwmt::IniFile ini(path);
        // The first section: its keys and values read in one go agree with the key list and
        // with a lookup of the first key alone; the second is read in one go.
        const std::vector<std::string> sections = ini.ReadSections();
        size_t names = 0;
        for (const std::string& section : sections) names += section.size();
        if (sections.size() > size || names > kMaxGrowth * size) __builtin_trap();
        if (!sections.empty()) {
            if (!ini.SectionExists(sections[0])) std::abort();
            const auto values = ini.ReadSectionValues(sections[0]);
            const std::vector<std::string> keys = ini.ReadSection(sections[0]);
            if (keys.size() != values.size()) std::abort();
            size_t text = 0;
            for (const auto& [key, value] : values) text += key.size() + value.size();
            if (sections.size() + values.size() > size || text > kMaxGrowth * size)
                __builtin_trap();
            for (size_t k = 0; k < keys.size(); ++k)
                if (keys[k] != values[k].first) std::abort();
            if (!values.empty()) {
                if (ini.Read(sections[0], values[0].first) != values[0].second) std::abort();
                (void)ini.ReadInteger(sections[0], values[0].first, 0);
            }
        }
        if (sections.size() > 1) (void)ini.ReadSectionValues(sections[1]);
        ini.WriteString("Download", "URL", "http://127.0.0.1/x");
        if (ini.ReadString("Download", "URL", "") != "http://127.0.0.1/x") std::abort();
        ini.EraseSection("Download");
        if (ini.SectionExists("Download")) std::abort();
    } catch (const pwmt::EIniError&) {
    }
    return 0;
}
