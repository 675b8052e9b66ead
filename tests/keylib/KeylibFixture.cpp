/*
 * Gives each test a private temporary folder and points the token, pinentry and driver environment
 * variables into it. It then loads a copy of the built library from that folder and binds its six
 * entry points. Tests set up tokens and pinentry answers, call through api, and read back the
 * error text and logs. TearDown closes the library, clears the variables and deletes the folder.
 */
#include "keylib/KeylibFixture.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace qorn::test {
namespace {

// Splits on '\n'. A last line without a newline is kept, and a final newline adds no empty entry.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The library plus the driver libraries copied next to it. InstallLibrary's skip list can leave
// any of them out.
const char* const kFiles[] = {"libqornszxfapi.so", "libMwUsbD.so",  "libKeyDrvA.so",
                              "libKeyDrvB.so",     "libKeyDrvC.so", "libKeyDrvD.so",
                              "libKeyDrvE.so",     "libKeyDrvF.so"};

}  // namespace

// Built on the first call as a function-local static, so the 2048-bit keys are generated only once
// for all tests.
const TestPki& TestPki::Get() {
    static const TestPki pki = [] {
        TestPki p;
        p.holderKey = MakeRsaKey(2048);
        p.serverKey = MakeRsaKey(2048);
        p.holderCert = MakeCertificate(p.holderKey.get(), p.holderKey.get(), "holder");
        p.serverCert = MakeCertificate(p.serverKey.get(), p.serverKey.get(), "server");
        p.holderCertDer = CertDer(p.holderCert.get());
        p.serverCertDer = CertDer(p.serverCert.get());
        return p;
    }();
    return pki;
}

void KeylibTest::SetUp() {
    std::string pattern = (fs::temp_directory_path() / "qorn-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place and creates the folder, so pattern then holds its path.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // Token variables for families A to F are cleared so no token from an earlier test stays
    // visible.
    for (char f = 'A'; f <= 'F'; ++f) ::unsetenv((std::string("QORN_TOKEN_") + f).c_str());
    ::setenv("QORN_PINENTRY_SCRIPT", Path("pinentry-script").c_str(), 1);
    ::setenv("QORN_PINENTRY_LOG", Path("pinentry-log").c_str(), 1);
    ::setenv("QORN_DRIVER_LOG", Path("driver-log").c_str(), 1);
}

void KeylibTest::TearDown() {
    if (library_ != nullptr) dlclose(library_);
    library_ = nullptr;
    for (char f = 'A'; f <= 'F'; ++f) ::unsetenv((std::string("QORN_TOKEN_") + f).c_str());
    ::unsetenv("QORN_PINENTRY_SCRIPT");
    ::unsetenv("QORN_PINENTRY_LOG");
    ::unsetenv("QORN_DRIVER_LOG");
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
}

std::string KeylibTest::DefaultIni() const {
    return std::string("[Pinentry]\nProgram=") + QORN_SCRIPTED_PINENTRY + "\n";
}

void KeylibTest::InstallLibrary(const std::string& ini, const std::vector<std::string>& skip) {
    ASSERT_EQ(library_, nullptr);
    fs::create_directories(LibraryFolder());
    for (const char* file : kFiles) {
        if (std::find(skip.begin(), skip.end(), file) != skip.end()) continue;
        fs::copy_file(fs::path(QORN_KEYLIB_DIR) / file, fs::path(LibraryFolder()) / file);
    }
    WriteFile(LibraryFolder() + "/qornszxfapi.ini", ini);
    // RTLD_NOW resolves every symbol at load time, so an unresolved one fails here rather than at
    // a later call.
    library_ = dlopen((LibraryFolder() + "/libqornszxfapi.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    // Casts dlsym's result to the type of the api member it fills, and stops the test on a name
    // the library does not export.
    const auto bind = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(library_, name));
        ASSERT_NE(fn, nullptr) << name;
    };
    bind(api.OpenKey, "QORNOpenKey");
    bind(api.CloseKey, "QORNCloseKey");
    bind(api.GetErrorInfo, "QORNGetErrorInfo");
    bind(api.GetUserCert, "QORNGetUserCert");
    bind(api.Encrypt, "QORNEncrypt");
    bind(api.Decrypt, "QORNDecrypt");
}

// Writes the holder certificate, PEM key, PIN and try count into token-<family>, then points
// QORN_TOKEN_<family> at that folder.
std::string KeylibTest::MakeToken(char family, const std::string& pin, int tries) {
    const TestPki& pki = TestPki::Get();
    const std::string folder = Path(std::string("token-") + family);
    fs::create_directories(folder);
    WriteFile(folder + "/cert.der", pki.holderCertDer);
    WriteFile(folder + "/key.pem", KeyPem(pki.holderKey.get()));
    WriteFile(folder + "/pin", pin + "\n");
    WriteFile(folder + "/tries", std::to_string(tries) + "\n");
    ::setenv((std::string("QORN_TOKEN_") + family).c_str(), folder.c_str(), 1);
    return folder;
}

int KeylibTest::Tries(char family) const {
    return std::stoi(ReadFile(Path(std::string("token-") + family) + "/tries"));
}

void KeylibTest::Script(const std::vector<std::string>& answers) const {
    std::string text;
    for (const auto& a : answers) text += a + "\n";
    WriteFile(Path("pinentry-script"), text);
}

std::vector<std::string> KeylibTest::PinentryLog() const {
    return Exists(Path("pinentry-log")) ? Lines(ReadFile(Path("pinentry-log")))
                                        : std::vector<std::string>{};
}

std::vector<std::string> KeylibTest::DriverLog() const {
    return Exists(Path("driver-log")) ? Lines(ReadFile(Path("driver-log")))
                                      : std::vector<std::string>{};
}

void KeylibTest::ClearLogs() const {
    std::error_code ec;
    fs::remove(Path("pinentry-log"), ec);
    fs::remove(Path("driver-log"), ec);
}

std::string KeylibTest::Error() const {
    char buffer[1024];
    // Prefilled with 'x' so an empty result proves the library wrote a zero byte at the start. The
    // text is read up to the first zero byte.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(api.GetErrorInfo(buffer), 0);
    return buffer;
}

std::vector<std::string> KeylibTest::FolderEntries(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Binary mode returns CR LF and zero bytes as written. A missing file yields an empty string.
std::string KeylibTest::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void KeylibTest::WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

bool KeylibTest::Exists(const std::string& path) { return fs::exists(path); }

// The pinentry commands expected in the log for the PIN dialog: title, description, prompt and
// both button labels.
std::vector<std::string> PinDialogLines() {
    return {"SETTITLE 核对数字证书口令", "SETDESC 数字证书口令有效长度为2到6个字符",
            "SETPROMPT 请输入数字证书口令:", "SETOK 确认", "SETCANCEL 取消"};
}

std::vector<std::string> ErrorBoxLines(const std::string& text) {
    return {"SETTITLE 数字证书", "SETDESC " + text, "MESSAGE"};
}

}  // namespace qorn::test
