#pragma once
// The card client here is a PKCS#11 module: the file named by Pkcs11Module in
// section KEY of Sys/Setting.ini, by default the p11-kit proxy module.
#include <string>

namespace pwmt {

const char* DefaultPkcs11ModulePath();
std::string ConfiguredPkcs11ModulePath();
// True when the module can be loaded and offers C_GetFunctionList.
bool CanLoadPkcs11Module(const std::string& path);

}  // namespace pwmt
