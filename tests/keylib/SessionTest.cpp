// The exports end to end: session states, loading of the drivers, the certificate and the
// PIN dialog flows, against the stand-in drivers and the scripted pinentry.
#include <elf.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <set>

#include "keylib/Base64.h"
#include "keylib/KeylibFixture.h"
#include "keylib/Texts.h"

namespace qorn::test {
namespace {

using Lines = std::vector<std::string>;

// Joins line lists in order; the tests build expected pinentry logs from dialog, GETPIN and
// error-box parts.
Lines Concat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The library's wrong-PIN text filled in with n, as the error box should show it; snprintf cuts
// anything past 200 bytes.
std::string TriesLeft(int n) {
    char buffer[200];
    std::snprintf(buffer, sizeof buffer, text::kPinWrongTriesLeft, n);
    return buffer;
}

// Defined symbols in the dynamic symbol table of an ELF64 shared object.
std::set<std::string> ExportedSymbols(const std::string& path) {
    // Reads the whole file and trusts its ELF64 layout after checking only the magic. Each
    // SHT_DYNSYM section's sh_link gives the string table holding its names.
    std::ifstream in(path, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* ehdr = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    EXPECT_EQ(std::memcmp(ehdr->e_ident, ELFMAG, SELFMAG), 0);
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + ehdr->e_shoff);
    std::set<std::string> names;
    for (int i = 0; i < ehdr->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM) continue;
        const char* strings = image.data() + sections[sections[i].sh_link].sh_offset;
        const auto* symbols =
            reinterpret_cast<const Elf64_Sym*>(image.data() + sections[i].sh_offset);
        const std::size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        // Entry 0 is the reserved null symbol. Only defined symbols with global, weak or
        // GNU-unique binding count, which leaves out imports and locals.
        for (std::size_t s = 1; s < count; ++s) {
            const unsigned bind = ELF64_ST_BIND(symbols[s].st_info);
            if (symbols[s].st_shndx != SHN_UNDEF &&
                (bind == STB_GLOBAL || bind == STB_WEAK || bind == STB_GNU_UNIQUE))
                names.insert(strings + symbols[s].st_name);
        }
    }
    return names;
}

TEST(Library, ExportsExactlyTheSixFunctions) {
    // Set equality fails on any extra exported name as well as a missing one.
    EXPECT_EQ(ExportedSymbols(std::string(QORN_KEYLIB_DIR) + "/libqornszxfapi.so"),
              (std::set<std::string>{"QORNOpenKey", "QORNCloseKey", "QORNGetErrorInfo",
                                     "QORNGetUserCert", "QORNEncrypt", "QORNDecrypt"}));
}

TEST_F(KeylibTest, SessionStateMachine) {
    MakeToken('A');
    InstallLibrary();
    char buffer[1024] = "junk";

    // Closed at load: closing does nothing, the certificate read fails without a text, the
    // envelopes fail at their key steps with the library's texts.
    EXPECT_EQ(api.CloseKey(), 0);
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(api.GetUserCert(Path("cert.txt").c_str()), 1);
    EXPECT_EQ(Error(), "");
    WriteFile(Path("server.cer"), CertFileText(TestPki::Get().serverCertDer));
    WriteFile(Path("src"), "payload");
    EXPECT_EQ(api.Encrypt(Path("src").c_str(), Path("env").c_str(), Path("server.cer").c_str()), 1);
    EXPECT_EQ(Error(), text::kSignFailed);
    const Peer peer{{0x71, 0x6F, 0x72, 0x6E, 0x73, 0x7A, 0x78, 0x66}};
    // Sealed to the holder's certificate and signed with the server key, so it can be read only
    // with the holder's private key once a session is open.
    WriteFile(Path("from-server"),
              peer.Seal("x", TestPki::Get().holderCert.get(), TestPki::Get().serverKey.get()));
    EXPECT_EQ(
        api.Decrypt(Path("from-server").c_str(), Path("out").c_str(), Path("server.cer").c_str()),
        1);
    EXPECT_EQ(Error(), text::kPrivateDecryptFailed);
    // None of the failed calls created its output file.
    EXPECT_FALSE(Exists(Path("cert.txt")) || Exists(Path("env")) || Exists(Path("out")));
    // GetErrorInfo returns 0 and copies the last error text, here the one the failed Decrypt set.
    EXPECT_EQ(api.GetErrorInfo(buffer), 0);
    EXPECT_STREQ(buffer, text::kPrivateDecryptFailed);

    // Open, then a second open fails and leaves the first session usable.
    Script({"pin 1234"});
    ASSERT_EQ(api.OpenKey(0), 0);
    EXPECT_EQ(Error(), "");
    // The second open fails with kCannotConnect while the first session keeps working, as the
    // calls below show.
    EXPECT_EQ(api.OpenKey(0), 1);
    EXPECT_EQ(Error(), text::kCannotConnect);
    EXPECT_EQ(api.GetUserCert(Path("cert.txt").c_str()), 0);
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(
        api.Decrypt(Path("from-server").c_str(), Path("out").c_str(), Path("server.cer").c_str()),
        0);
    EXPECT_EQ(ReadFile(Path("out")), "x") << Error();

    // Close twice: the second does nothing.
    ClearLogs();
    EXPECT_EQ(api.CloseKey(), 0);
    EXPECT_EQ(api.CloseKey(), 0);
    // One DrvExit only: the second close finds no session and calls no driver.
    EXPECT_EQ(DriverLog(), Lines{"KeyDrvA DrvExit"});
    // Back in the closed state, the certificate read fails and sets no error text.
    EXPECT_EQ(api.GetUserCert(Path("cert2.txt").c_str()), 1);
    EXPECT_EQ(Error(), "");

    // And it opens again.
    Script({"pin 1234"});
    EXPECT_EQ(api.OpenKey(0), 0);
}

// No token folder exists, so no family answers. The open fails before any PIN dialog.
TEST_F(KeylibTest, NoKeyFamilyAnswers) {
    InstallLibrary();
    EXPECT_EQ(api.OpenKey(0), 1);
    EXPECT_EQ(Error(), text::kCannotConnect);
    EXPECT_TRUE(PinentryLog().empty());
    EXPECT_EQ(api.GetUserCert(Path("c").c_str()), 1);
    EXPECT_EQ(Error(), "");
}

TEST_F(KeylibTest, DriversComeFromTheLibrarysOwnFolder) {
    MakeToken('B');
    InstallLibrary();
    Script({"pin 1234"});
    ASSERT_EQ(api.OpenKey(0), 0);
    std::vector<std::string> loaded;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("KeyDrv") != std::string::npos ||
                name.find("MwUsbD") != std::string::npos)
                static_cast<std::vector<std::string>*>(out)->push_back(name);
            return 0;
        },
        &loaded);
    // Seven KeyDrv and MwUsbD objects must be loaded. rfind(prefix, 0) == 0 is a starts-with test
    // on each one's path.
    ASSERT_EQ(loaded.size(), 7u);
    for (const auto& path : loaded) EXPECT_EQ(path.rfind(LibraryFolder() + "/", 0), 0u) << path;
}

TEST_F(KeylibTest, AMissingDriverFailsEveryExportWithItsName) {
    MakeToken('A');
    // Leaving out libKeyDrvC.so makes every driver-using export fail with the load text plus that
    // file's full path. The check is a prefix match, so more text may follow. CloseKey still
    // returns 0 and calls no driver.
    InstallLibrary(DefaultIni(), {"libKeyDrvC.so"});
    const std::string expected = text::kDriverLoadFailed + LibraryFolder() + "/libKeyDrvC.so";
    const auto check = [&](int rc) {
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(Error().rfind(expected, 0), 0u) << Error();
    };
    check(api.OpenKey(0));
    check(api.GetUserCert(Path("c").c_str()));
    check(api.Encrypt(Path("a").c_str(), Path("b").c_str(), Path("c").c_str()));
    check(api.Decrypt(Path("a").c_str(), Path("b").c_str(), Path("c").c_str()));
    EXPECT_EQ(api.CloseKey(), 0);
    EXPECT_TRUE(DriverLog().empty());
}

TEST_F(KeylibTest, UserCertificateIsWrittenAsBase64WithLineBreaks) {
    MakeToken('C');
    InstallLibrary();
    Script({"pin 1234"});
    ASSERT_EQ(api.OpenKey(0), 0);
    const std::string& der = TestPki::Get().holderCertDer;
    // Ten thousand bytes are written first so that output which only partly overwrote the file
    // would leave trailing bytes and fail the equality.
    WriteFile(Path("cert.txt"), std::string(10000, 'o'));  // replaced whole
    ASSERT_EQ(api.GetUserCert(Path("cert.txt").c_str()), 0);
    const std::string text = ReadFile(Path("cert.txt"));
    EXPECT_EQ(text,
              Base64EncodeToString(reinterpret_cast<const std::uint8_t*>(der.data()), der.size()));
    // CR LF at offset 76 shows 76-character lines.
    EXPECT_EQ(text.substr(76, 2), "\r\n");
    const auto decoded = Base64DecodeToBytes(text.data(), text.size());
    EXPECT_EQ(std::string(decoded.begin(), decoded.end()), der);

    EXPECT_EQ(api.GetUserCert(Path("no-such-folder/cert.txt").c_str()), 1);
    EXPECT_EQ(Error(), text::kCannotWriteCertFile);
    // Path("") ends in a slash and names the test folder itself, which cannot be written as a
    // file.
    EXPECT_EQ(api.GetUserCert(Path("").c_str()), 1);  // a folder
    EXPECT_EQ(Error(), text::kCannotWriteCertFile);
}

TEST_F(KeylibTest, CertificateLongerThanTheBufferIsRefused) {
    // 3741 DER bytes are 5119 characters of text: the most that fits 5120 bytes with its zero.
    const std::string folder = MakeToken('A');
    InstallLibrary();
    Script({"pin 1234"});
    ASSERT_EQ(api.OpenKey(0), 0);
    struct Case {
        std::size_t size;
        int rc;
    };
    // For 3741 bytes: 1247 groups give 4988 characters, in 65 full lines, adding 130 bytes of CR
    // LF for 5118. For 3742 bytes: 1248 groups give 4992 characters plus 130, which is 5122 and
    // past the 5120-byte buffer.
    for (const Case c : {Case{3741, 0}, Case{3742, 1}, Case{5120, 1}}) {
        WriteFile(folder + "/cert.der", std::string(c.size, '\x5A'));
        // Removed before each case so a refused read shows up as no file at all.
        std::remove(Path("cert.txt").c_str());
        EXPECT_EQ(api.GetUserCert(Path("cert.txt").c_str()), c.rc) << c.size;
        if (c.rc == 0) {
            EXPECT_EQ(ReadFile(Path("cert.txt")).size(), 5118u);
        } else {
            EXPECT_EQ(Error(), text::kReadCertFailed);
            EXPECT_FALSE(Exists(Path("cert.txt")));
        }
    }
}

TEST_F(KeylibTest, WrongWrongRightOpensWithTheTriesShown) {
    MakeToken('A');
    InstallLibrary();
    // Each wrong PIN costs a try and brings an error box with the tries left, 2 then 1, before the
    // dialog returns. The third, right PIN leaves one try.
    Script({"pin 1111", "pin 2222", "pin 1234"});
    ASSERT_EQ(api.OpenKey(0), 0);
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Tries('A'), 1);
    EXPECT_EQ(PinentryLog(), Concat({PinDialogLines(),
                                     {"GETPIN"},
                                     ErrorBoxLines(TriesLeft(2)),
                                     PinDialogLines(),
                                     {"GETPIN"},
                                     ErrorBoxLines(TriesLeft(1)),
                                     PinDialogLines(),
                                     {"GETPIN", "BYE"}}));
}

TEST_F(KeylibTest, CancelClosesTheSession) {
    MakeToken('D');
    InstallLibrary();
    // Cancelling after a wrong PIN fails the open with kPinCancelled and ends the driver session.
    // The library is closed afterwards, as the silent GetUserCert failure shows, and opens again.
    Script({"pin 99", "cancel"});
    EXPECT_EQ(api.OpenKey(0), 1);
    EXPECT_EQ(Error(), text::kPinCancelled);
    EXPECT_EQ(DriverLog().back(), "KeyDrvD DrvExit");
    EXPECT_EQ(api.GetUserCert(Path("c").c_str()), 1);
    EXPECT_EQ(Error(), "");
    Script({"pin 1234"});
    EXPECT_EQ(api.OpenKey(0), 0);
}

TEST_F(KeylibTest, EmptyOrTooLongPinAsksAgainWithoutUsingATry) {
    MakeToken('E');
    InstallLibrary();
    // The empty, seven-digit and long non-ASCII answers are refused without reaching the token:
    // tries stay 3, no error box appears, and only GETPIN repeats.
    Script({"empty", "pin 1234567", "pin 中文中文中文中", "pin 1234"});
    ASSERT_EQ(api.OpenKey(0), 0);
    EXPECT_EQ(Tries('E'), 3);
    EXPECT_EQ(PinentryLog(),
              Concat({PinDialogLines(), {"GETPIN", "GETPIN", "GETPIN", "GETPIN", "BYE"}}));
}

TEST_F(KeylibTest, LockedKeyShowsTheLockedText) {
    // A single try: the wrong PIN uses it up.
    MakeToken('A', "1234", 1);
    InstallLibrary();
    Script({"pin 0000", "pin 1234", "cancel"});
    EXPECT_EQ(api.OpenKey(0), 1);
    EXPECT_EQ(Tries('A'), 0);
    // 63C0 after the last try, 6983 from then on even for the right PIN.
    EXPECT_EQ(PinentryLog(), Concat({PinDialogLines(),
                                     {"GETPIN"},
                                     ErrorBoxLines(text::kPinLocked),
                                     PinDialogLines(),
                                     {"GETPIN"},
                                     ErrorBoxLines(text::kPinLocked),
                                     PinDialogLines(),
                                     {"GETPIN", "BYE"}}));
    // The third answer, a cancel, ends the attempt with kPinCancelled.
    EXPECT_EQ(Error(), text::kPinCancelled);
}

TEST_F(KeylibTest, ReaderFamilyReadsTheStatusWithoutSpendingATry) {
    MakeToken('F');
    InstallLibrary();
    // Family F goes through MwUsbD: two VERIFY calls carry the four-digit PIN, wrong then right,
    // and one VERIFY status query costs no try. So only the wrong PIN lowers the tries, from 3 to
    // 2.
    Script({"pin 1111", "pin 1234"});
    ASSERT_EQ(api.OpenKey(0), 0);
    EXPECT_EQ(Tries('F'), 2);  // one wrong PIN, one try
    EXPECT_EQ(PinentryLog(), Concat({PinDialogLines(),
                                     {"GETPIN"},
                                     ErrorBoxLines(TriesLeft(2)),
                                     PinDialogLines(),
                                     {"GETPIN", "BYE"}}));
    const Lines log = DriverLog();
    const auto verifyWithPin =
        std::count(log.begin(), log.end(), "MwUsbD mw_protocol VERIFY length=4");
    const auto verifyStatus =
        std::count(log.begin(), log.end(), "MwUsbD mw_protocol VERIFY status");
    EXPECT_EQ(verifyWithPin, 2);
    EXPECT_EQ(verifyStatus, 1);
    ClearLogs();
    EXPECT_EQ(api.CloseKey(), 0);
    // Closing logs the driver exit before mw_close.
    EXPECT_EQ(DriverLog(), (Lines{"KeyDrvF DrvExit", "MwUsbD mw_close"}));
}

TEST_F(KeylibTest, PinentryThatCannotRunOrBreaksOffFailsClearly) {
    MakeToken('A');
    const std::string missing = Path("no-such-pinentry");
    // The settings name a program that does not exist. The open fails with kPinentryFailed plus
    // that path after the driver session was opened and closed again.
    InstallLibrary("[Pinentry]\nProgram=" + missing + "\n");
    EXPECT_EQ(api.OpenKey(0), 1);
    EXPECT_EQ(Error(), text::kPinentryFailed + missing);
    EXPECT_EQ(DriverLog().back(), "KeyDrvA DrvExit");
}

TEST_F(KeylibTest, PinentryErrorOrDeathIsNotTakenForAPin) {
    MakeToken('A');
    InstallLibrary();
    // An ERR reply and an exit without reply both fail the open naming the configured pinentry.
    // Neither reaches the token, so tries stay 3, and each failure leaves the shared copy closed
    // for the next answer.
    for (const char* answer : {"fail", "die"}) {
        Script({answer});
        EXPECT_EQ(api.OpenKey(0), 1) << answer;
        EXPECT_EQ(Error(), std::string(text::kPinentryFailed) + QORN_SCRIPTED_PINENTRY) << answer;
        EXPECT_EQ(Tries('A'), 3);
    }
}

}  // namespace
}  // namespace qorn::test
