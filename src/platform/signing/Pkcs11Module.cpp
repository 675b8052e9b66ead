/*
 * Finds the PKCS#11 module path in KEY/Pkcs11Module of Sys/Setting.ini, trimmed. An unreadable
 * file or a blank value gives the default proxy path. CanLoadPkcs11Module opens the file, looks
 * for C_GetFunctionList, then closes it again.
 */
#include "platform/signing/Pkcs11Module.h"

#include <dlfcn.h>

#include "foundation/IniFile.h"
#include "foundation/ProgramFolder.h"
#include "foundation/TextUtil.h"

namespace pwmt {

const char* DefaultPkcs11ModulePath() { return "/usr/lib/x86_64-linux-gnu/p11-kit-proxy.so"; }

std::string ConfiguredPkcs11ModulePath() {
    std::string path;
    try {
        path = Trim(IniFile(ProgramPath("Sys/Setting.ini")).ReadString("KEY", "Pkcs11Module", ""));
    } catch (const EIniError&) {
        path.clear();
    }
    return path.empty() ? DefaultPkcs11ModulePath() : path;
}

bool CanLoadPkcs11Module(const std::string& path) {
    if (path.empty()) return false;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    const bool ok = ::dlsym(handle, "C_GetFunctionList") != nullptr;
    ::dlclose(handle);
    return ok;
}

}  // namespace pwmt
