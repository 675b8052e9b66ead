/*
 * Reads settings from ini files under the program's Sys folder and gives the single TInfoSystem
 * its server address.
 */
#include "foundation/UnitUtilIni.h"

#include "foundation/IniFile.h"
#include "foundation/ProgramFolder.h"
#include "foundation/Prompter.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitLog.h"

namespace pwmt {

std::string TUtilIni::GetIniSetting(const std::string& fileName, const std::string& section,
                                    const std::string& key, const std::string& defaultValue) {
    IniFile ini(ProgramPath("Sys/" + fileName));
    try {
        // A missing file gives an empty string, not defaultValue; defaultValue only reaches
        // ReadString when the file exists.
        if (!ini.Exists()) return "";
        return ini.ReadString(section, key, defaultValue);
    } catch (const std::exception& e) {
        try {
            // Any read failure is logged with the text of code 0011 and also ends in an empty
            // string; a failure of the log itself is swallowed.
            TASCUtilLog::LogException("TIniFile", "TIniFile", e, LookupErrorText("0011"),
                                      "UnitCommonFunc.GetIniSetting");
        } catch (const std::exception&) {
        }
        return "";
    }
}

std::string ReadBasicSetting(const std::string& key) {
    IniFile ini(ProgramPath("Sys/Setting.ini"));
    const std::string path = ini.Path().string();
    // Unlike GetIniSetting, both failures here are shown to the user as an error box before
    // returning empty.
    if (!ini.Exists()) {
        CurrentPrompter().Message(PromptIcon::Error, "错误信息",
                                  "文件\"" + path + "\"被删除,无法获取连接地址!");
        return "";
    }
    try {
        return ini.ReadString("BASIC", key, "");
    } catch (const std::exception&) {
        CurrentPrompter().Message(PromptIcon::Error, "错误信息", "读文件\"" + path + "\"时出错!");
        return "";
    }
}

TInfoSystem& TInfoSystem::Instance() {
    static TInfoSystem instance;
    return instance;
}

std::string TInfoSystem::GetServerUrl(int addressKind) const {
    switch (addressKind) {
        case 0:
        case 2: return ReadBasicSetting("HttpSvr");
        default: return "";
    }
}

}  // namespace pwmt
