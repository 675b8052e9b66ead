#pragma once
// The program folder a start-up test runs in: the region server is the fake
// agency, default settings, and the p11-kit proxy as the key's module.
#include "foundation/IniFile.h"
#include "support/FakeAgency.h"
#include "support/TempProgramFolder.h"

namespace pwmt::test {

inline void PrepareStartUpFolder(TempProgramFolder& home, const FakeAgency& agency) {
    home.Write("sys/update.ini", "[Download]\r\nURL=" + agency.BaseUrl() + "\r\n");
    home.WriteSettings("");
    IniFile(home.File("Sys/Setting.ini"))
        .WriteString("KEY", "Pkcs11Module", "/usr/lib/x86_64-linux-gnu/p11-kit-proxy.so");
}

}  // namespace pwmt::test
