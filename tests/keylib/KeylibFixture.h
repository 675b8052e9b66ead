#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keylib/Pki.h"

namespace qorn::test {

// The six exports of one loaded copy of the library.
struct Api {
    int (*OpenKey)(int) = nullptr;
    int (*CloseKey)() = nullptr;
    int (*GetErrorInfo)(char*) = nullptr;
    int (*GetUserCert)(const char*) = nullptr;
    int (*Encrypt)(const char*, const char*, const char*) = nullptr;
    int (*Decrypt)(const char*, const char*, const char*) = nullptr;
};

// The holder's and the server's keys and certificates, made once per process.
struct TestPki {
    PkeyPtr holderKey, serverKey;
    X509Ptr holderCert, serverCert;
    std::string holderCertDer, serverCertDer;
    static const TestPki& Get();
};

// Each test gets its own folder with a fresh copy of the library and its drivers (so its
// settings file and its process-wide session are its own), token folders, a scripted
// pinentry and the drivers' call log.
class KeylibTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies the library and the drivers (except those named in skip) into a folder of
    // their own with the given settings file, and loads the library from there.
    void InstallLibrary(const std::string& ini, const std::vector<std::string>& skip = {});
    void InstallLibrary() { InstallLibrary(DefaultIni()); }
    std::string DefaultIni() const;
    std::string LibraryFolder() const { return Path("lib"); }

    // A token folder for family 'A'..'F' holding the holder's key and certificate.
    std::string MakeToken(char family, const std::string& pin = "1234", int tries = 3);
    int Tries(char family) const;

    void Script(const std::vector<std::string>& answers) const;
    std::vector<std::string> PinentryLog() const;
    std::vector<std::string> DriverLog() const;
    void ClearLogs() const;

    std::string Error() const;
    std::string Path(const std::string& name) const { return root_ + "/" + name; }
    std::vector<std::string> FolderEntries(const std::string& folder) const;

    static std::string ReadFile(const std::string& path);
    static void WriteFile(const std::string& path, const std::string& data);
    static bool Exists(const std::string& path);

    Api api;

private:
    std::string root_;
    void* library_ = nullptr;
};

// The lines of the dialog as the library shows it.
std::vector<std::string> PinDialogLines();
std::vector<std::string> ErrorBoxLines(const std::string& text);

}  // namespace qorn::test
