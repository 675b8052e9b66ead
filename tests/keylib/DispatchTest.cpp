// The card dispatch on its own, over the stand-in drivers of the build: probe order,
// every family's argument forms, PIN failure texts.
#include <openssl/rsa.h>

#include <cstring>
#include <filesystem>

#include "keylib/Base64.h"
#include "keylib/CardDispatch.h"
#include "keylib/KeylibFixture.h"
#include "keylib/Texts.h"

namespace qorn::test {
namespace {

using Lines = std::vector<std::string>;

// Loads the card drivers before each test and gives each test a CardDispatch built over
// QORN_KEYLIB_DIR. error is declared before card because card is built with a reference to it and
// members are initialized in declaration order; the tests clear error and read back the failure
// texts card writes into it.
class DispatchTest : public KeylibTest {
protected:
    void SetUp() override {
        KeylibTest::SetUp();
        std::string failure;
        // A load failure stops the test and reports the text that Load returned.
        ASSERT_TRUE(card.Load(failure)) << failure;
    }
    // The probe calls in the driver log, the reader handle's value left out.
    Lines Probes() const {
        Lines out;
        for (auto line : DriverLog()) {
            const auto at = line.find(" reader=");
            if (at != std::string::npos) line.resize(at);
            if (line.find("DrvInit") != std::string::npos || line.find("mw_") != std::string::npos)
                out.push_back(line);
        }
        return out;
    }
    ErrorText error;
    CardDispatch card{QORN_KEYLIB_DIR, error};
};

// The DrvInit calls of families A to E, each on USB1, in the order the dispatch probes them.
const Lines kAllFiveProbes = {"KeyDrvA DrvInit USB1", "KeyDrvB DrvInit USB1",
                              "KeyDrvC DrvInit USB1", "KeyDrvD DrvInit USB1",
                              "KeyDrvE DrvInit USB1"};

// Returns the first n of those probes; n must not exceed five.
Lines FirstProbes(std::size_t n) {
    return Lines(kAllFiveProbes.begin(), kAllFiveProbes.begin() + n);
}

// Detection stops at the first family whose token is present. For "CB", A is probed and found
// absent, then B is found, so the result is ZS after two probes, and C is never probed. Family F
// is reached only after all five: mw_init, mw_reset with capacity 32, then KeyDrvF DrvInit. With
// no token at all, the probes end after mw_init.
TEST_F(DispatchTest, ProbesTheFamiliesInOrder) {
    struct Case {
        std::string present;
        Family expected;
        Lines probes;
    };
    Lines readerProbes = kAllFiveProbes;
    readerProbes.insert(readerProbes.end(),
                        {"MwUsbD mw_init", "MwUsbD mw_reset capacity=32", "KeyDrvF DrvInit"});
    Lines noneProbes = kAllFiveProbes;
    noneProbes.push_back("MwUsbD mw_init");
    const Case cases[] = {
        {"A", Family::Watch, FirstProbes(1)}, {"BA", Family::Watch, FirstProbes(1)},
        {"CB", Family::ZS, FirstProbes(2)},   {"C", Family::HB, FirstProbes(3)},
        {"DEF", Family::HT, FirstProbes(4)},  {"EF", Family::FT, FirstProbes(5)},
        {"F", Family::MW, readerProbes},      {"", Family::None, noneProbes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("present: " + c.present);
        // Clears every QORN_TOKEN_ variable so that only the tokens this case makes are present.
        for (char f = 'A'; f <= 'F'; ++f) ::unsetenv((std::string("QORN_TOKEN_") + f).c_str());
        for (char f : c.present) MakeToken(f);
        // The log is cleared so that Probes sees only this detection.
        ClearLogs();
        EXPECT_EQ(card.DetectKey(), c.expected != Family::None);
        EXPECT_EQ(card.IsOpen(), c.expected != Family::None);
        EXPECT_EQ(card.CurrentFamily(), c.expected);
        EXPECT_STREQ(FamilyTag(card.CurrentFamily()), FamilyTag(c.expected));
        EXPECT_EQ(Probes(), c.probes);
        // A second detect on an open session probes nothing.
        if (card.IsOpen()) {
            ClearLogs();
            EXPECT_FALSE(card.DetectKey());
            EXPECT_TRUE(DriverLog().empty());
        }
        card.CloseSession();
        // CloseSession ends the session but keeps the detected family, so CurrentFamily still
        // reports it.
        EXPECT_EQ(card.CurrentFamily(), c.expected);  // the tag stays after closing
    }
}

// A family F token without key.pem lets the reader and its card driver initialize, but the card
// does not start. The dispatch must then close the reader, leave no session open and report
// Family::None.
TEST_F(DispatchTest, ReaderIsClosedWhenTheCardDoesNotStart) {
    const std::string folder = MakeToken('F');
    std::filesystem::remove(folder + "/key.pem");
    ClearLogs();
    EXPECT_FALSE(card.DetectKey());
    EXPECT_FALSE(card.IsOpen());
    EXPECT_EQ(card.CurrentFamily(), Family::None);
    const Lines log = DriverLog();
    ASSERT_GE(log.size(), 2u);
    // Only the first 15 characters, "KeyDrvF DrvInit", are compared, so any arguments after them
    // do not matter.
    EXPECT_EQ(log[log.size() - 2].substr(0, 15), "KeyDrvF DrvInit");
    EXPECT_EQ(log.back(), "MwUsbD mw_close");
}

// For each family: signing fails before the PIN is verified. After the PIN, the certificate text
// must decode to the holder's DER, the signature must verify with SHA-1 under the holder's public
// key, and a 16-byte key wrapped under that key must unwrap unchanged.
TEST_F(DispatchTest, EveryFamilyReadsSignsAndDecryptsInItsOwnForm) {
    const TestPki& pki = TestPki::Get();
    const std::string data = "data to sign";
    for (char family : std::string("ABCDEF")) {
        SCOPED_TRACE(std::string("family ") + family);
        for (char f = 'A'; f <= 'F'; ++f) ::unsetenv((std::string("QORN_TOKEN_") + f).c_str());
        MakeToken(family);
        ASSERT_TRUE(card.DetectKey());

        // Nothing before the PIN.
        std::uint8_t signature[CardDispatch::kSignatureBufferSize];
        // The length is in/out: the buffer's capacity goes in and the signature's length comes
        // out. That is why it is reset to the full size before the second call.
        int signatureLength = sizeof signature;
        EXPECT_FALSE(card.SignWithKey(reinterpret_cast<const std::uint8_t*>(data.data()),
                                      static_cast<int>(data.size()), signature, &signatureLength));
        ASSERT_TRUE(card.VerifyPin("1234", 4));

        std::string text;
        ASSERT_TRUE(card.ReadCertificate(text));
        const auto der = Base64DecodeToBytes(text.data(), text.size());
        EXPECT_EQ(std::string(der.begin(), der.end()), pki.holderCertDer);

        signatureLength = sizeof signature;
        ASSERT_TRUE(card.SignWithKey(reinterpret_cast<const std::uint8_t*>(data.data()),
                                     static_cast<int>(data.size()), signature, &signatureLength));
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        EXPECT_EQ(EVP_DigestVerifyInit(md, nullptr, EVP_sha1(), nullptr,
                                       X509_get0_pubkey(pki.holderCert.get())),
                  1);
        EXPECT_EQ(
            EVP_DigestVerify(md, signature, static_cast<std::size_t>(signatureLength),
                             reinterpret_cast<const unsigned char*>(data.data()), data.size()),
            1);
        EVP_MD_CTX_free(md);

        // A fixed session key is encrypted with PKCS#1 v1.5 padding under the holder's public key,
        // the form DecryptKey must undo.
        const unsigned char sessionKey[16] = {1, 2,  3,  4,  5,  6,  7,  8,
                                              9, 10, 11, 12, 13, 14, 15, 16};
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(X509_get0_pubkey(pki.holderCert.get()), nullptr);
        unsigned char wrapped[512];
        std::size_t wrappedLength = sizeof wrapped;
        ASSERT_EQ(EVP_PKEY_encrypt_init(ctx), 1);
        ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING), 1);
        ASSERT_EQ(EVP_PKEY_encrypt(ctx, wrapped, &wrappedLength, sessionKey, sizeof sessionKey), 1);
        EVP_PKEY_CTX_free(ctx);
        std::uint8_t out[CardDispatch::kDecryptBufferSize] = {};
        int outLength = sizeof out;
        ASSERT_TRUE(card.DecryptKey(wrapped, static_cast<int>(wrappedLength), out, &outLength));
        EXPECT_EQ(outLength, 16);
        EXPECT_EQ(std::memcmp(out, sessionKey, 16), 0);

        ClearLogs();
        card.CloseSession();
        card.CloseSession();  // the second does nothing
        // The second close writes nothing more to the log. Family F also closes its reader with
        // mw_close.
        const Lines expected = family == 'F' ? Lines{"KeyDrvF DrvExit", "MwUsbD mw_close"}
                                             : Lines{std::string("KeyDrv") + family + " DrvExit"};
        EXPECT_EQ(DriverLog(), expected);
    }
}

// Without DetectKey, every operation fails, PinFailureText stays empty and closing does nothing,
// with no error text set and no driver called.
TEST_F(DispatchTest, NothingWorksWithoutASession) {
    std::string text;
    std::uint8_t buffer[512];
    int length = sizeof buffer;
    EXPECT_FALSE(card.VerifyPin("1234", 4));
    EXPECT_FALSE(card.ReadCertificate(text));
    EXPECT_FALSE(card.SignWithKey(buffer, 1, buffer, &length));
    EXPECT_FALSE(card.DecryptKey(buffer, 1, buffer, &length));
    EXPECT_EQ(card.PinFailureText(), "");
    card.CloseSession();
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(DriverLog().empty());
}

// A driver that reports more bytes than the buffer it was given, a negative number or none
// at all is never believed: the operation fails with a text that says the driver answered
// wrongly and what it answered, in every family's calling form.
TEST_F(DispatchTest, LengthsBeyondTheBufferAreNeverTrusted) {
    struct Case {
        char family;
        std::string wrong;  // the stand-in's wrong answer
        std::string detail;
    };
    // Each detail names the family tag, the driver call, the length it reported and the buffer it
    // was given: 5120 bytes for certificates, 512 for signatures and 17 for decryption.
    const Case cases[] = {
        {'A', "cert-length", "Watch DrvReadCert 100000 字节，缓冲区为 5120 字节"},
        {'B', "cert-negative", "ZS DrvReadCert -5 字节，缓冲区为 5120 字节"},
        {'C', "cert-empty", "HB DrvReadCert 0 字节，缓冲区为 5120 字节"},
        {'F', "cert-length", "MW DrvReadCert 100000 字节，缓冲区为 5120 字节"},
        {'D', "signature-length", "HT DrvSignDigest 100000 字节，缓冲区为 512 字节"},
        {'F', "signature-empty", "MW DrvSignDigest 0 字节，缓冲区为 512 字节"},
        {'E', "decrypt-length", "FT DrvRSADecrypt 100000 字节，缓冲区为 17 字节"},
        {'F', "decrypt-length", "MW DrvRSADecrypt 100000 字节，缓冲区为 17 字节"},
    };
    // Twenty bytes with only the first three set. They are the data signed, and their first 16
    // bytes are the session key wrapped below.
    const std::uint8_t data[20] = {1, 2, 3};
    // A session key under the holder's key, as a server sends it.
    unsigned char wrapped[512];
    std::size_t wrappedLength = sizeof wrapped;
    {
        EVP_PKEY_CTX* ctx =
            EVP_PKEY_CTX_new(X509_get0_pubkey(TestPki::Get().holderCert.get()), nullptr);
        ASSERT_EQ(EVP_PKEY_encrypt_init(ctx), 1);
        ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING), 1);
        ASSERT_EQ(EVP_PKEY_encrypt(ctx, wrapped, &wrappedLength, data, 16), 1);
        EVP_PKEY_CTX_free(ctx);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.family) + " " + c.wrong);
        for (char f = 'A'; f <= 'F'; ++f) ::unsetenv((std::string("QORN_TOKEN_") + f).c_str());
        const std::string folder = MakeToken(c.family);
        ASSERT_TRUE(card.DetectKey());
        ASSERT_TRUE(card.VerifyPin("1234", 4));
        // The wrong answer is written only after the PIN check, so the check itself is unaffected.
        WriteFile(folder + "/wrong", c.wrong);
        // Cleared so that the text compared comes only from this case's operation.
        error.Clear();
        bool ok = true;
        if (c.wrong.starts_with("cert")) {
            std::string text;
            ok = card.ReadCertificate(text);
            // A failed certificate read leaves the text empty rather than partly filled.
            EXPECT_EQ(text, "");
        } else if (c.wrong.starts_with("signature")) {
            std::uint8_t signature[CardDispatch::kSignatureBufferSize];
            int length = sizeof signature;
            ok = card.SignWithKey(data, sizeof data, signature, &length);
        } else {
            std::uint8_t out[CardDispatch::kDecryptBufferSize];
            int length = sizeof out;
            ok = card.DecryptKey(wrapped, static_cast<int>(wrappedLength), out, &length);
        }
        EXPECT_FALSE(ok);
        // The error text is kDriverAnsweredWrongly followed directly by the detail.
        EXPECT_EQ(error.c_str(), std::string(text::kDriverAnsweredWrongly) + c.detail);
        std::filesystem::remove(folder + "/wrong");
        card.CloseSession();
    }
}

// The reader driver's response length is never read beyond the response buffer.
TEST_F(DispatchTest, AReaderResponseLongerThanItsBufferReadsAsUnknown) {
    // For the reader family, a response claiming more bytes than its buffer makes VerifyPin fail.
    // The failure text is then the one for an unknown status, not a status read from past the
    // buffer.
    const std::string folder = MakeToken('F');
    ASSERT_TRUE(card.DetectKey());
    WriteFile(folder + "/wrong", "response-length");
    EXPECT_FALSE(card.VerifyPin("1234", 4));
    EXPECT_EQ(card.PinFailureText(), text::kPinWrongUnknown);
    card.CloseSession();
}

TEST_F(DispatchTest, PinFailureTextsFollowTheCardsStatus) {
    char buffer[200];
    // The expected text for two tries left, formatted from the same format string the dispatch
    // uses.
    std::snprintf(buffer, sizeof buffer, text::kPinWrongTriesLeft, 2);
    const std::string twoLeft = buffer;
    struct Case {
        char family;
        std::string tries;  // the token's counter before the wrong PIN
        std::string expected;
        std::string triesAfter;
    };
    // tries is the counter on the token before the wrong PIN. A counter of 1 drops to 0 and reads
    // as locked. A counter already at 0 reads as locked too. "x" yields a status of no known
    // meaning, and the counter stays "x".
    const Case cases[] = {
        {'A', "3", twoLeft, "2"},
        {'A', "1", text::kPinLocked, "0"},        // 63C0
        {'A', "0", text::kPinLocked, "0"},        // 6983
        {'A', "x", text::kPinWrongUnknown, "x"},  // a status of no known meaning
        {'C', "3", twoLeft, "2"},
        {'F', "3", twoLeft, "2"},
        {'F', "1", text::kPinLocked, "0"},
        {'F', "0", text::kPinLocked, "0"},
        {'F', "x", text::kPinWrongUnknown, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.family) + " tries " + c.tries);
        for (char f = 'A'; f <= 'F'; ++f) ::unsetenv((std::string("QORN_TOKEN_") + f).c_str());
        const std::string folder = MakeToken(c.family);
        // Written before DetectKey, so the session opens on the token with this counter.
        WriteFile(folder + "/tries", c.tries + "\n");
        ASSERT_TRUE(card.DetectKey());
        // "9999" is the wrong PIN, costing exactly one try.
        EXPECT_FALSE(card.VerifyPin("9999", 4));
        EXPECT_EQ(card.PinFailureText(), c.expected);
        // Reading the status costs no further try.
        EXPECT_EQ(ReadFile(folder + "/tries"), c.triesAfter + "\n");
        card.CloseSession();
    }
}

// 6983 and 63C0 both read as locked. 63C1 to 63CF give the low digit as tries left, so 63C2 gives
// 2 and 63CF gives 15. 63D0, 6A82, 9000 and 0 all read as unknown.
TEST(PinStatus, TextForEveryStatusWord) {
    char two[200], fifteen[200];
    std::snprintf(two, sizeof two, text::kPinWrongTriesLeft, 2);
    std::snprintf(fifteen, sizeof fifteen, text::kPinWrongTriesLeft, 15);
    const std::pair<unsigned, std::string> cases[] = {
        {0x6983, text::kPinLocked},
        {0x63C0, text::kPinLocked},
        {0x63C2, two},
        {0x63CF, fifteen},
        {0x63D0, text::kPinWrongUnknown},
        {0x6A82, text::kPinWrongUnknown},
        {0x9000, text::kPinWrongUnknown},
        {0, text::kPinWrongUnknown},
    };
    for (const auto& [status, expected] : cases)
        EXPECT_EQ(CardDispatch::TextForStatus(status), expected) << status;
}

}  // namespace
}  // namespace qorn::test
