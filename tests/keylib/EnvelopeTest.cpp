// Envelopes against a peer that uses nothing but plain OpenSSL calls, and the failure of
// every step.
#include <openssl/rand.h>

#include <filesystem>
#include <functional>

#include "keylib/EnvelopeFormat.h"
#include "keylib/KeylibFixture.h"
#include "keylib/Texts.h"

namespace qorn::test {
namespace {

// The IV the library uses when its settings carry no [Envelope] IV. Envelopes made under
// DefaultIni open with a peer built from it, but one made under a configured IV does not.
constexpr std::array<std::uint8_t, 8> kDefaultIv = {0x71, 0x6F, 0x72, 0x6E, 0x73, 0x7A, 0x78, 0x66};

// Returns n bytes from OpenSSL's generator, so payloads differ on each run. n is cast to int, so
// it must fit in one.
std::string RandomBytes(std::size_t n) {
    std::string s(n, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(s.data()), static_cast<int>(n));
    return s;
}

class EnvelopeTest : public KeylibTest {
protected:
    // The token and the pinentry answer are in place before OpenKey asks for the PIN, and OpenKey
    // must return 0 or the test stops here. The server certificate file is written in the text
    // form CertFileText gives.
    void Open(const std::string& ini) {
        MakeToken('A');
        InstallLibrary(ini);
        Script({"pin 1234"});
        ASSERT_EQ(api.OpenKey(0), 0);
        WriteFile(ServerCert(), CertFileText(pki.serverCertDer));
    }
    std::string ServerCert() const { return Path("server.cer"); }
    const TestPki& pki = TestPki::Get();
};

TEST_F(EnvelopeTest, InteroperatesBothWaysWithAPlainOpenSslPeer) {
    Open(DefaultIni());
    const Peer peer{kDefaultIv};
    // Sizes 53 and 54 become 57 and 58 bytes with the 4-byte magic, which is one Base64 line and
    // one byte past it; 1 << 20 is 1 MiB.
    for (std::size_t size : {1u, 3u, 53u, 54u, 1u << 20}) {
        SCOPED_TRACE(size);
        const std::string payload = RandomBytes(size);
        WriteFile(Path("payload"), payload);

        // Ours to the server: the peer opens it with the server's key.
        ASSERT_EQ(
            api.Encrypt(Path("payload").c_str(), Path("to-server").c_str(), ServerCert().c_str()),
            0)
            << Error();
        // A successful call leaves the error text empty, so GetErrorInfo must write a zero byte
        // over the 'x' filler at the start.
        EXPECT_EQ(Error(), "");
        // The peer recovers the session key with the server's private key and checks the signature
        // with the holder certificate, whose key the token signs with.
        const auto opened =
            peer.Open(ReadFile(Path("to-server")), pki.serverKey.get(), pki.holderCert.get());
        ASSERT_TRUE(opened.has_value());
        EXPECT_TRUE(*opened == payload);

        // The server's to us.
        WriteFile(Path("from-server"),
                  peer.Seal(payload, pki.holderCert.get(), pki.serverKey.get()));
        // Roles swap: the peer sealed to the holder certificate and signed with the server key, so
        // the library needs the token's key and the server certificate file.
        ASSERT_EQ(
            api.Decrypt(Path("from-server").c_str(), Path("out").c_str(), ServerCert().c_str()), 0)
            << Error();
        EXPECT_TRUE(ReadFile(Path("out")) == payload);
    }
}

TEST_F(EnvelopeTest, EnvelopeFieldsFollowTheFormat) {
    Open(DefaultIni());
    WriteFile(Path("payload"), std::string(58 - 4, 'p'));  // 58 bytes with the magic
    ASSERT_EQ(api.Encrypt(Path("payload").c_str(), Path("env").c_str(), ServerCert().c_str()), 0);
    const std::string envelope = ReadFile(Path("env"));
    EnvelopeFields fields;
    ASSERT_TRUE(SplitEnvelope(envelope, fields));
    EXPECT_EQ(fields.field[0].size(), 344u + 8u);  // 256 bytes: 4 full lines and a tail
    EXPECT_EQ(fields.field[1].size(), 82u);        // 58 bytes: 76, CR LF, 4
    // Lines hold 76 characters, which is 57 bytes, and break with CR LF. 58 bytes give 80
    // characters, split 76 then 4, so the break sits at offsets 76 and 77.
    EXPECT_EQ(fields.field[1].substr(76, 2), "\r\n");
    EXPECT_EQ(fields.field[2].size(), 344u + 8u);             // a 2048-bit signature
    EXPECT_EQ(envelope.size(), 4 + 352 + 3 + 82 + 4 + 352u);  // nothing after field 3
    // The last field ends on its Base64 tail rather than a line break, so the envelope has no
    // trailing newline.
    EXPECT_NE(envelope.back(), '\n');
}

// Payload sizes whose cipher text (magic included) ends at or next to a Base64 line's end,
// or at or next to the edge of a piece the library works through at a time (4096 lines):
// each field's length is its text's, the lines are as an independent encoder writes them,
// and the peer opens the envelope.
TEST_F(EnvelopeTest, LineAndPieceEdgesKeepTheFormat) {
    Open(DefaultIni());
    const Peer peer{kDefaultIv};
    constexpr std::size_t kLine = 57, kPiece = 4096 * kLine;
    // kPiece is 4096 * 57 = 233472 bytes. For example, kLine - 2 is 55 bytes, a 51-byte payload,
    // and the last entry, 466999 bytes, crosses two piece edges and ends two bytes short of a full
    // line.
    for (std::size_t withMagic : {kLine - 2, kLine - 1, kLine, kLine + 1, 2 * kLine - 1, kPiece - 1,
                                  kPiece, kPiece + 1, 2 * kPiece + kLine - 2}) {
        const std::size_t size = withMagic - 4;
        SCOPED_TRACE(size);
        const std::string payload = RandomBytes(size);
        WriteFile(Path("payload"), payload);
        ASSERT_EQ(
            api.Encrypt(Path("payload").c_str(), Path("to-server").c_str(), ServerCert().c_str()),
            0)
            << Error();
        const std::string envelope = ReadFile(Path("to-server"));
        EnvelopeFields fields;
        ASSERT_TRUE(SplitEnvelope(envelope, fields));
        // Field 2 must decode to exactly withMagic bytes, and re-encoding them with EnvelopeBase64
        // must give the same text, so the line breaks sit where an independent encoder puts them.
        const auto cipher = PlainBase64Decode(std::string(fields.field[1]));
        ASSERT_TRUE(cipher.has_value());
        EXPECT_EQ(cipher->size(), withMagic);
        EXPECT_TRUE(fields.field[1] == EnvelopeBase64(*cipher));
        const auto opened = peer.Open(envelope, pki.serverKey.get(), pki.holderCert.get());
        ASSERT_TRUE(opened.has_value());
        EXPECT_TRUE(*opened == payload);
    }
}

TEST_F(EnvelopeTest, EnvelopeIvComesFromTheSettings) {
    // Sixteen hex digits give the eight bytes 1 to 8 that the configured peer uses.
    Open(DefaultIni() + "[Envelope]\nIV=0102030405060708\n");
    const Peer configured{{1, 2, 3, 4, 5, 6, 7, 8}};
    const Peer defaulted{kDefaultIv};
    WriteFile(Path("payload"), "some payload");
    ASSERT_EQ(api.Encrypt(Path("payload").c_str(), Path("env").c_str(), ServerCert().c_str()), 0);
    EXPECT_EQ(configured.Open(ReadFile(Path("env")), pki.serverKey.get(), pki.holderCert.get())
                  .value_or(""),
              "some payload");
    // The default-IV peer must fail, which shows the setting replaced the default and was not
    // ignored.
    EXPECT_FALSE(defaulted.Open(ReadFile(Path("env")), pki.serverKey.get(), pki.holderCert.get())
                     .has_value());
}

TEST_F(EnvelopeTest, InvalidEnvelopeIvSettingIsReported) {
    Open(DefaultIni() + "[Envelope]\nIV=01020304\n");
    WriteFile(Path("payload"), "p");
    EXPECT_EQ(api.Encrypt(Path("payload").c_str(), Path("env").c_str(), ServerCert().c_str()), 1);
    EXPECT_EQ(Error(), text::kBadEnvelopeIv);
    // Decrypt is handed the payload, which is no envelope, yet it reports the IV text, so the
    // setting is checked before the input is parsed.
    EXPECT_EQ(api.Decrypt(Path("payload").c_str(), Path("out").c_str(), ServerCert().c_str()), 1);
    EXPECT_EQ(Error(), text::kBadEnvelopeIv);
    EXPECT_FALSE(Exists(Path("env")) || Exists(Path("out")));
}

// Every failing step: its text, no output file, an older output file untouched and no
// stray temporary file.
struct Files {
    std::string source, envelope, output, cert;
    // When set, RunRow closes the session before the call and reopens it with PIN 1234 afterwards.
    bool closeSession = false;
};
class EnvelopeFailureTest;
// One failure case: encrypt picks Encrypt or Decrypt, prepare breaks one input, and expected is
// the exact error text.
struct Row {
    const char* name;
    bool encrypt;
    std::function<void(EnvelopeFailureTest&, Files&)> prepare;
    std::string expected;
};

class EnvelopeFailureTest : public EnvelopeTest {
public:
    // Helpers for the rows.
    void Write(const std::string& path, const std::string& data) { WriteFile(path, data); }
    std::string At(const std::string& name) const { return Path(name); }
    // Returns fields as the server makes them, sealed to the holder certificate and signed with
    // the server key under the peer's IV, which is kDefaultIv unless a row passes another.
    std::array<std::string, 3> ServerFields(const std::string& payload,
                                            const Peer& peer = Peer{kDefaultIv}) {
        return peer.SealFields(payload, pki.holderCert.get(), pki.serverKey.get());
    }
    std::string ServerEnvelope(const std::string& payload) {
        return Peer::Join(ServerFields(payload));
    }
    const TestPki& Pki() const { return pki; }
    void RunRow(const Row& row, bool olderOutput);
};

// Runs one row in a fresh work folder. The call must return 1 with the row's text, and the
// folder's entries must match those listed just before the call.
void EnvelopeFailureTest::RunRow(const Row& row, bool olderOutput) {
    SCOPED_TRACE(std::string(row.name) + (olderOutput ? " (older output present)" : ""));
    std::filesystem::create_directories(Path("work"));
    Files f{Path("work/source"), Path("work/envelope"), Path("work/output"),
            Path("work/server.cer")};
    WriteFile(f.source, "the payload");
    WriteFile(f.cert, CertFileText(pki.serverCertDer));
    WriteFile(Path("work/from-server"), ServerEnvelope("the payload"));
    f.envelope = row.encrypt ? Path("work/envelope") : Path("work/from-server");
    row.prepare(*this, f);
    // Sealing writes the envelope and opening writes output, so out is the file the call would
    // create.
    const std::string& out = row.encrypt ? f.envelope : f.output;
    const bool outFolderExists = std::filesystem::exists(std::filesystem::path(out).parent_path());
    // Rows that point the output into a missing folder cannot hold an older file there, so their
    // second run stops here.
    if (olderOutput && !outFolderExists) return;
    if (olderOutput) WriteFile(out, "older");
    if (f.closeSession) {
        ASSERT_EQ(api.CloseKey(), 0);
    }
    // Listed after the older output and any session change, so any file the call leaves, a
    // temporary one included, shows as a difference.
    const auto before = FolderEntries(Path("work"));

    const int rc = row.encrypt ? api.Encrypt(f.source.c_str(), f.envelope.c_str(), f.cert.c_str())
                               : api.Decrypt(f.envelope.c_str(), f.output.c_str(), f.cert.c_str());
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(Error(), row.expected);
    EXPECT_EQ(FolderEntries(Path("work")), before);
    if (olderOutput) {
        EXPECT_EQ(ReadFile(out), "older");
    } else {
        EXPECT_FALSE(Exists(out));
    }

    if (f.closeSession) {
        Script({"pin 1234"});
        ASSERT_EQ(api.OpenKey(0), 0);
    }
    std::filesystem::remove_all(Path("work"));
    // Rows that make the driver answer wrongly write token-A/wrong. It is removed so that
    // behaviour stays with that row.
    std::filesystem::remove(Path("token-A/wrong"));
}

// Returns a copy of a DER certificate whose first rsaEncryption OID has its last byte, offset 10
// of the 11-byte pattern, set to 0x7F. All lengths stay the same, and a certificate without the
// OID comes back unchanged.
std::string PatchedRsaOid(const std::string& der) {
    // rsaEncryption 1.2.840.113549.1.1.1 becomes an arc no one knows.
    const std::string oid("\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x01\x01", 11);
    std::string patched = der;
    const std::size_t at = patched.find(oid);
    if (at != std::string::npos) patched[at + 10] = '\x7F';
    return patched;
}

TEST_F(EnvelopeFailureTest, EveryStepFailsWithItsTextAndNoOutput) {
    Open(DefaultIni());
    using T = EnvelopeFailureTest;
    // Builds a certificate carrying an EC key. The key is static: it is made on first use and
    // shared by every later call.
    const auto ecCert = [](T&) {
        static const auto key = MakeEcKey();
        return CertFileText(CertDer(MakeCertificate(key.get(), key.get(), "ec").get()));
    };
    // Sealing rows come first, then opening rows. A certificate file of 5120 bytes is reported as
    // not opened by Encrypt but as not read by Decrypt.
    const std::vector<Row> rows = {
        // Sealing.
        {"certificate file missing", true, [](T&, Files& f) { f.cert += ".none"; },
         text::kCannotOpenServerCert},
        {"certificate file of 5120 bytes", true,
         [](T& t, Files& f) { t.Write(f.cert, std::string(5120, 'A')); },
         text::kCannotOpenServerCert},
        {"source missing", true, [](T&, Files& f) { f.source += ".none"; },
         text::kCannotOpenDataFile},
        {"source empty", true, [](T& t, Files& f) { t.Write(f.source, ""); }, text::kSourceEmpty},
        {"source is a folder", true, [](T& t, Files& f) { f.source = t.At("work"); },
         text::kCannotReadDataFile},
        {"certificate text is no certificate", true,
         [](T& t, Files& f) { t.Write(f.cert, "bm8gY2VydGlmaWNhdGU="); }, text::kServerCertParse},
        {"certificate with an EC key", true, [&](T& t, Files& f) { t.Write(f.cert, ecCert(t)); },
         text::kServerCertParse},
        {"driver reports a signature longer than its buffer", true,
         [](T& t, Files&) { t.Write(t.At("token-A/wrong"), "signature-length"); },
         std::string(text::kDriverAnsweredWrongly) +
             "Watch DrvSignDigest 100000 字节，缓冲区为 512 字节"},
        {"driver reports an empty signature", true,
         [](T& t, Files&) { t.Write(t.At("token-A/wrong"), "signature-empty"); },
         std::string(text::kDriverAnsweredWrongly) +
             "Watch DrvSignDigest 0 字节，缓冲区为 512 字节"},
        {"RSA key too small for the session key", true,
         [](T& t, Files& f) {
             // A tiny RSA public key, signed with the server key, so sealing fails when it
             // encrypts the session key to it.
             const auto tiny = MakeTinyRsaPublicKey(200);
             t.Write(f.cert,
                     CertFileText(CertDer(
                         MakeCertificate(tiny.get(), t.Pki().serverKey.get(), "tiny").get())));
         },
         text::kRsaEncryptFailed},
        {"no session", true, [](T&, Files& f) { f.closeSession = true; }, text::kSignFailed},
        {"envelope folder missing", true,
         [](T& t, Files& f) { f.envelope = t.At("work/none/env"); }, text::kCannotWriteDataFile},
        // Opening.
        {"certificate file missing", false, [](T&, Files& f) { f.cert += ".none"; },
         text::kCannotOpenServerCert},
        {"certificate file of 5120 bytes", false,
         [](T& t, Files& f) { t.Write(f.cert, std::string(5120, 'A')); },
         text::kCannotReadServerCert},
        {"envelope missing", false, [](T&, Files& f) { f.envelope += ".none"; },
         text::kCannotOpenDataFile},
        {"envelope is a folder", false, [](T& t, Files& f) { f.envelope = t.At("work"); },
         text::kCannotReadDataFile},
        {"no colon", false, [](T& t, Files& f) { t.Write(f.envelope, "QUJDRA=="); },
         text::kBadFormat},
        {"length not digits", false, [](T& t, Files& f) { t.Write(f.envelope, "1a:QUJD1:Q1:Q"); },
         text::kBadFormat},
        {"length text of 128 characters", false,
         [](T& t, Files& f) { t.Write(f.envelope, std::string(128, '0') + ":"); },
         text::kBadFormat},
        {"field runs past the end", false,
         [](T& t, Files& f) {
             auto fields = t.ServerFields("x");
             // Dropping the envelope's last character leaves field 3 one character short of its
             // stated length.
             t.Write(f.envelope, Peer::Join(fields).substr(0, Peer::Join(fields).size() - 1));
         },
         text::kBadFormat},
        {"session key not for us", false,
         [](T& t, Files& f) {
             auto fields = t.ServerFields("x");
             // Replacing the first four Base64 characters changes the first three bytes of the
             // encrypted session key, so the token cannot recover it.
             fields[0] = "AAAA" + fields[0].substr(4);
             t.Write(f.envelope, Peer::Join(fields));
         },
         text::kPrivateDecryptFailed},
        {"payload under another IV", false,
         [](T& t, Files& f) {
             // The IV here is eight 9 bytes. The session key still opens, so the failure comes at
             // payload deciphering.
             t.Write(f.envelope, Peer::Join(t.ServerFields("x", Peer{{9, 9, 9, 9, 9, 9, 9, 9}})));
         },
         text::kDecryptFailed},
        {"deciphered field 2 shorter than the magic", false,
         [](T& t, Files& f) {
             auto fields = t.ServerFields("x");
             // The lengths stay consistent, so the failure must come at deciphering, not at the
             // format step.
             fields[1] = "QUI";
             t.Write(f.envelope, Peer::Join(fields));
         },
         text::kDecryptFailed},
        {"signature over other data", false,
         [](T& t, Files& f) {
             auto fields = t.ServerFields("x");
             // A valid signature, but over the payload "y", so only verification fails.
             fields[2] = t.ServerFields("y")[2];
             t.Write(f.envelope, Peer::Join(fields));
         },
         text::kVerifyFailed},
        {"certificate text is no certificate", false,
         [](T& t, Files& f) { t.Write(f.cert, "bm8gY2VydGlmaWNhdGU="); }, text::kNotCertificate},
        {"certificate whose key cannot be read", false,
         [](T& t, Files& f) {
             // The certificate still parses, but its key algorithm is unknown, so no public key
             // can be read.
             t.Write(f.cert, CertFileText(PatchedRsaOid(t.Pki().serverCertDer)));
         },
         text::kNoPublicKey},
        {"certificate with an EC key", false, [&](T& t, Files& f) { t.Write(f.cert, ecCert(t)); },
         text::kNotRsaKey},
        {"no session", false, [](T&, Files& f) { f.closeSession = true; },
         text::kPrivateDecryptFailed},
        // The card driver answers what cannot be right.
        {"driver reports a key longer than its buffer", false,
         [](T& t, Files&) { t.Write(t.At("token-A/wrong"), "decrypt-length"); },
         std::string(text::kDriverAnsweredWrongly) +
             "Watch DrvRSADecrypt 100000 字节，缓冲区为 17 字节"},
        {"driver reports a key of 5 bytes", false,
         [](T& t, Files&) { t.Write(t.At("token-A/wrong"), "decrypt-short"); },
         text::kPrivateDecryptFailed},
        {"output folder missing", false, [](T& t, Files& f) { f.output = t.At("work/none/out"); },
         text::kCannotWriteOutput},
    };
    for (const auto& row : rows) {
        RunRow(row, false);
        RunRow(row, true);
    }
}

}  // namespace
}  // namespace qorn::test
