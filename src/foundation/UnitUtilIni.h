#pragma once
#include <string>

namespace pwmt {

class TUtilIni {
public:
    // A key of an INI file in the program's Sys folder: the default when the
    // key is missing, empty when the file does not exist. A read error is
    // logged and reads as empty.
    static std::string GetIniSetting(const std::string& fileName, const std::string& section,
                                     const std::string& key, const std::string& defaultValue);
};

// The server address and other keys of section BASIC of Sys/Setting.ini, read
// at every call. Missing or unreadable file: an error box, empty value.
std::string ReadBasicSetting(const std::string& key);

class TInfoSystem {
public:
    static TInfoSystem& Instance();
    // Address kinds 0 and 2 are the request endpoint HttpSvr.
    std::string GetServerUrl(int addressKind) const;

private:
    TInfoSystem() = default;
};

}  // namespace pwmt
