// The region server's configuration on any bytes: read without a crash, the
// request address trimmed, every portal key present once in its order, and
// each value the one a lookup of that key alone gives (checked for the version,
// the request address and one portal key per input, so that an input costs a
// few reads of the file, not eighteen). The values come from lines of their
// own, so together they are at most three times the file's bytes (GBK grows in
// UTF-8, a byte that is no character by three).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "FuzzHome.h"
#include "foundation/IniFile.h"
#include "foundation/TextUtil.h"
#include "shell/RegionConfig.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Home();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path =
        fuzz::Scratch(std::string_view(reinterpret_cast<const char*>(data), size), "netupdate.ini");
    try {
        const pwmt::RegionConfig config = pwmt::ReadRegionConfig(path);
        if (config.HttpSvr != pwmt::Trim(config.HttpSvr)) std::abort();
        if (config.Values.size() != 16 || config.Values.front().first != "InfoURL" ||
            config.Values.back().first != "URL1")
            std::abort();
        size_t text = config.ProduceVersion.size() + config.HttpSvr.size();
        for (const auto& [key, value] : config.Values) text += value.size();
        if (text > 3 * size) __builtin_trap();
        const pwmt::IniFile ini(path);
        if (config.ProduceVersion != ini.ReadString("Download", "produceVersion", "") ||
            config.HttpSvr != pwmt::Trim(ini.ReadString("Download", "HttpSvr", "")))
            std::abort();
        const auto& [key, value] = config.Values[size % config.Values.size()];
        if (value != ini.ReadString("Download", key, "")) std::abort();
    } catch (const pwmt::EIniError&) {
    }
    return 0;
}
