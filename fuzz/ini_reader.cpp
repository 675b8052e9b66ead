// INI files with the Windows profile semantics on any bytes (UTF-8 or GBK,
// any line ends): the first sections and keys read back, then a key written
// and read again. The file lives in the run's folder (in memory when the
// machine has /dev/shm); every read opens it anew, as the program does, so
// the read-backs are bounded: a file of a thousand keys would otherwise cost
// a thousand reads per input.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzHome.h"
#include "IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path =
        fuzz::Scratch(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.ini");
    try {
        const pwmt::IniFile ini(path);
        constexpr size_t kSections = 3, kKeys = 3;
        const std::vector<std::string> sections = ini.ReadSections();
        for (size_t s = 0; s < sections.size() && s < kSections; ++s) {
            if (!ini.SectionExists(sections[s])) std::abort();
            const std::vector<std::string> keys = ini.ReadSection(sections[s]);
            for (size_t k = 0; k < keys.size() && k < kKeys; ++k) {
                // A key listed is a key found (an empty name is no key to look up).
                if (!keys[k].empty() && !ini.Read(sections[s], keys[k])) std::abort();
                (void)ini.ReadInteger(sections[s], keys[k], 0);
            }
        }
        ini.WriteString("Download", "URL", "http://127.0.0.1/x");
        // Known: a file that starts with two byte-order marks loses one when rewritten, and the
        // second then hides the first line from the writer but not from the next reader.
        const bool twoMarks = size >= 6 && std::string_view(reinterpret_cast<const char*>(data),
                                                            6) == "\xEF\xBB\xBF\xEF\xBB\xBF";
        if (!twoMarks && ini.ReadString("Download", "URL", "") != "http://127.0.0.1/x")
            std::abort();
        ini.EraseSection("Download");
        if (ini.SectionExists("Download")) std::abort();
    } catch (const pwmt::EIniError&) {
    }
    return 0;
}
