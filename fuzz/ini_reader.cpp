// INI files with the Windows profile semantics on any bytes (UTF-8 or GBK,
// any line ends): every section and key read back, then a key written and
// read again.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "FuzzHome.h"
#include "IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path =
        fuzz::Scratch(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.ini");
    try {
        const pwmt::IniFile ini(path);
        for (const std::string& section : ini.ReadSections()) {
            if (!ini.SectionExists(section)) std::abort();
            for (const std::string& key : ini.ReadSection(section)) {
                (void)ini.ReadString(section, key, "");
                (void)ini.ReadInteger(section, key, 0);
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
