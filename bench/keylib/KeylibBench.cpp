// Sealing and opening 16 MiB and the Base64 codec, each next to bare OpenSSL doing the same
// work on the same bytes (files in, files out); prints the median ratios at the end.
#define OPENSSL_API_COMPAT 10100
#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Base64.h"
#include "CardDispatch.h"
#include "Envelope.h"
#include "RatioReporter.h"

namespace {

constexpr std::size_t kEnvelopeBytes = 16u << 20;
constexpr std::size_t kBase64Bytes = 1u << 20;
const std::uint8_t kIv[8] = {0x71, 0x6F, 0x72, 0x6E, 0x73, 0x7A, 0x78, 0x66};

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

std::string Der(X509* cert) {
    unsigned char* der = nullptr;
    const int n = i2d_X509(cert, &der);
    std::string out(reinterpret_cast<char*>(der), static_cast<std::size_t>(n));
    OPENSSL_free(der);
    return out;
}

X509* SelfSigned(EVP_PKEY* key) {
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("bench"), -1, -1, 0);
    X509_set_issuer_name(cert, X509_get_subject_name(cert));
    X509_set_pubkey(cert, key);
    X509_sign(cert, key, EVP_sha256());
    return cert;
}

// A token for family A and the server's key, in a folder of their own.
struct World {
    std::string folder;
    EVP_PKEY* holderKey = EVP_RSA_gen(2048);
    EVP_PKEY* serverKey = EVP_RSA_gen(2048);
    X509* holderCert = SelfSigned(holderKey);
    X509* serverCert = SelfSigned(serverKey);
    std::string payload = std::string(kEnvelopeBytes, '\0');
    qorn::ErrorText error;
    qorn::CardDispatch card{QORN_KEYLIB_DIR, error};

    World() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qorn-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        const std::string token = folder + "/token";
        std::filesystem::create_directories(token);
        WriteFile(token + "/cert.der", Der(holderCert));
        BIO* bio = BIO_new_file((token + "/key.pem").c_str(), "w");
        PEM_write_bio_PrivateKey(bio, holderKey, nullptr, nullptr, 0, nullptr, nullptr);
        BIO_free(bio);
        WriteFile(token + "/pin", "1234\n");
        WriteFile(token + "/tries", "3\n");
        ::setenv("QORN_TOKEN_A", token.c_str(), 1);
        RAND_bytes(reinterpret_cast<unsigned char*>(payload.data()),
                   static_cast<int>(payload.size()));
        WriteFile(Path("payload"), payload);
        const std::string serverDer = Der(serverCert);
        WriteFile(Path("server.cer"),
                  qorn::Base64EncodeToString(
                      reinterpret_cast<const std::uint8_t*>(serverDer.data()), serverDer.size()));
        std::string failure;
        if (!card.Load(failure) || !card.DetectKey() || !card.VerifyPin("1234", 4)) {
            std::fprintf(stderr, "bench: no key session: %s\n", failure.c_str());
            std::exit(1);
        }
    }
    ~World() {
        card.CloseSession();
        std::filesystem::remove_all(folder);
    }
    std::string Path(const char* name) const { return folder + "/" + name; }
    qorn::EnvelopeContext Context() {
        return {card, error, {0x71, 0x6F, 0x72, 0x6E, 0x73, 0x7A, 0x78, 0x66}, {}};
    }
};

World& TheWorld() {
    static World world;
    return world;
}

bool ReadWhole(const std::string& path, std::string& out);
bool DecodeBase64(const char* text, std::size_t length, std::vector<std::uint8_t>& out);

std::string EncodeBase64(const std::uint8_t* data, std::size_t size) {
    std::string text(size / 48 * 65 + 66, '\0');  // 64 characters and a line break per 48 bytes
    EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
    EVP_EncodeInit(ctx);
    int n = 0, m = 0;
    EVP_EncodeUpdate(ctx, reinterpret_cast<unsigned char*>(text.data()), &n, data,
                     static_cast<int>(size));
    EVP_EncodeFinal(ctx, reinterpret_cast<unsigned char*>(text.data()) + n, &m);
    EVP_ENCODE_CTX_free(ctx);
    text.resize(static_cast<std::size_t>(n + m));
    return text;
}

// What a seal costs in bare OpenSSL and stdio doing the same work: read the
// payload and the server's certificate from their files, Blowfish-CFB64 over
// magic and payload, the session key under the server's RSA key, the SHA-1
// RSA signature over the payload, the three fields in Base64 with their
// lengths written to a temporary file renamed into place.
bool BareSeal(World& w, const std::string& payloadFile, const std::string& envelopeFile) {
    std::string certText, payload;
    std::vector<std::uint8_t> certDer;
    if (!ReadWhole(w.Path("server.cer"), certText) ||
        !DecodeBase64(certText.data(), certText.size(), certDer))
        return false;
    const unsigned char* derAt = certDer.data();
    X509* cert = d2i_X509(nullptr, &derAt, static_cast<long>(certDer.size()));
    if (!cert || !ReadWhole(payloadFile, payload)) return false;
    std::vector<std::uint8_t> plain(payload.size() + 4);
    std::memcpy(plain.data(), "qorn", 4);
    std::memcpy(plain.data() + 4, payload.data(), payload.size());
    std::uint8_t key[16];
    RAND_bytes(key, sizeof key);
    BF_KEY schedule;
    BF_set_key(&schedule, 16, key);
    std::uint8_t iv[8];
    std::copy(kIv, kIv + 8, iv);
    int num = 0;
    std::vector<std::uint8_t> cipher(plain.size());
    BF_cfb64_encrypt(plain.data(), cipher.data(), static_cast<long>(plain.size()), &schedule, iv,
                     &num, BF_ENCRYPT);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(X509_get0_pubkey(cert), nullptr);
    std::uint8_t wrapped[512];
    std::size_t wrappedLength = sizeof wrapped;
    EVP_PKEY_encrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    EVP_PKEY_encrypt(ctx, wrapped, &wrappedLength, key, sizeof key);
    EVP_PKEY_CTX_free(ctx);
    X509_free(cert);
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    std::uint8_t signature[512];
    std::size_t signatureLength = sizeof signature;
    EVP_DigestSignInit(md, nullptr, EVP_sha1(), nullptr, w.holderKey);
    EVP_DigestSign(md, signature, &signatureLength, plain.data() + 4, plain.size() - 4);
    EVP_MD_CTX_free(md);
    const std::string temp = envelopeFile + ".tmp";
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) return false;
    bool written = true;
    for (const std::string& text :
         {EncodeBase64(wrapped, wrappedLength), EncodeBase64(cipher.data(), cipher.size()),
          EncodeBase64(signature, signatureLength)}) {
        const std::string prefix = std::to_string(text.size()) + ":";
        written = written && std::fwrite(prefix.data(), 1, prefix.size(), out) == prefix.size() &&
                  std::fwrite(text.data(), 1, text.size(), out) == text.size();
    }
    return std::fclose(out) == 0 && written && std::rename(temp.c_str(), envelopeFile.c_str()) == 0;
}

void BM_Seal16MiB(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) {
        if (qorn::SealEnvelope(w.Context(), w.Path("payload").c_str(), w.Path("envelope").c_str(),
                               w.Path("server.cer").c_str()) != 0)
            state.SkipWithError(w.error.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEnvelopeBytes));
}

void BM_BareSeal16MiB(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state)
        if (!BareSeal(w, w.Path("payload"), w.Path("envelope-bare")))
            state.SkipWithError("bare seal failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEnvelopeBytes));
}

// An envelope from the server, to be opened.
struct ServerEnvelope {
    std::uint8_t key[16];
    std::vector<std::uint8_t> wrapped, cipher, signature;
};

ServerEnvelope MakeServerEnvelope(World& w) {
    ServerEnvelope e;
    RAND_bytes(e.key, sizeof e.key);
    std::vector<std::uint8_t> plain(kEnvelopeBytes + 4);
    std::copy(std::begin("qorn"), std::begin("qorn") + 4, plain.begin());
    std::copy(w.payload.begin(), w.payload.end(), plain.begin() + 4);
    e.cipher.resize(plain.size());
    BF_KEY schedule;
    BF_set_key(&schedule, 16, e.key);
    std::uint8_t iv[8];
    std::copy(kIv, kIv + 8, iv);
    int num = 0;
    BF_cfb64_encrypt(plain.data(), e.cipher.data(), static_cast<long>(plain.size()), &schedule, iv,
                     &num, BF_ENCRYPT);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(w.holderKey, nullptr);
    std::size_t n = 512;
    e.wrapped.resize(n);
    EVP_PKEY_encrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    EVP_PKEY_encrypt(ctx, e.wrapped.data(), &n, e.key, sizeof e.key);
    e.wrapped.resize(n);
    EVP_PKEY_CTX_free(ctx);
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    n = 512;
    e.signature.resize(n);
    EVP_DigestSignInit(md, nullptr, EVP_sha1(), nullptr, w.serverKey);
    EVP_DigestSign(md, e.signature.data(), &n, plain.data() + 4, plain.size() - 4);
    e.signature.resize(n);
    EVP_MD_CTX_free(md);
    return e;
}

// The envelope file the server would send (written once).
void WriteServerEnvelope(World& w) {
    static bool written = false;
    if (written) return;
    const ServerEnvelope e = MakeServerEnvelope(w);
    std::string envelope;
    for (const auto* field : {&e.wrapped, &e.cipher, &e.signature}) {
        const std::string text = qorn::Base64EncodeToString(field->data(), field->size());
        envelope += std::to_string(text.size()) + ":" + text;
    }
    WriteFile(w.Path("from-server"), envelope);
    written = true;
}

void BM_Open16MiB(benchmark::State& state) {
    World& w = TheWorld();
    WriteServerEnvelope(w);
    for (auto _ : state) {
        if (qorn::OpenEnvelope(w.Context(), w.Path("from-server").c_str(), w.Path("out").c_str(),
                               w.Path("server.cer").c_str()) != 0)
            state.SkipWithError(w.error.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEnvelopeBytes));
}

// What an open costs in bare OpenSSL and stdio doing the same work: read the
// envelope and the server's certificate from their files, split the three
// length-prefixed Base64 fields and decode them (EVP_Decode, which takes the
// line breaks), unwrap the session key, decipher, check the magic, verify the
// SHA-1 signature, and write the payload to a temporary file renamed into place.
bool ReadWhole(const std::string& path, std::string& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    out.resize(static_cast<std::size_t>(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    const bool ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    std::fclose(f);
    return ok;
}

bool DecodeBase64(const char* text, std::size_t length, std::vector<std::uint8_t>& out) {
    out.resize(length / 4 * 3 + 3);
    EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
    EVP_DecodeInit(ctx);
    int n = 0, m = 0;
    const bool ok =
        EVP_DecodeUpdate(ctx, out.data(), &n, reinterpret_cast<const unsigned char*>(text),
                         static_cast<int>(length)) >= 0 &&
        EVP_DecodeFinal(ctx, out.data() + n, &m) > 0;
    EVP_ENCODE_CTX_free(ctx);
    out.resize(static_cast<std::size_t>(n + m));
    return ok;
}

bool BareOpen(World& w, const std::string& envelopeFile, const std::string& outputFile) {
    std::string certText, envelope;
    std::vector<std::uint8_t> certDer;
    if (!ReadWhole(w.Path("server.cer"), certText) ||
        !DecodeBase64(certText.data(), certText.size(), certDer))
        return false;
    const unsigned char* derAt = certDer.data();
    X509* cert = d2i_X509(nullptr, &derAt, static_cast<long>(certDer.size()));
    if (!cert || !ReadWhole(envelopeFile, envelope)) return false;
    std::vector<std::uint8_t> field[3];
    std::size_t at = 0;
    for (auto& f : field) {
        const std::size_t colon = envelope.find(':', at);
        if (colon == std::string::npos) return false;
        const std::size_t length = std::stoul(envelope.substr(at, colon - at));
        if (!DecodeBase64(envelope.data() + colon + 1, length, f)) return false;
        at = colon + 1 + length;
    }
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(w.holderKey, nullptr);
    std::uint8_t key[512];
    std::size_t keyLength = sizeof key;
    EVP_PKEY_decrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    const bool unwrapped =
        EVP_PKEY_decrypt(ctx, key, &keyLength, field[0].data(), field[0].size()) > 0;
    EVP_PKEY_CTX_free(ctx);
    if (!unwrapped || keyLength < 16) return false;
    std::vector<std::uint8_t>& data = field[1];
    BF_KEY schedule;
    BF_set_key(&schedule, 16, key);
    std::uint8_t iv[8];
    std::copy(kIv, kIv + 8, iv);
    int num = 0;
    BF_cfb64_encrypt(data.data(), data.data(), static_cast<long>(data.size()), &schedule, iv, &num,
                     BF_DECRYPT);
    if (data.size() < 4 || std::memcmp(data.data(), "qorn", 4) != 0) return false;
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    EVP_DigestVerifyInit(md, nullptr, EVP_sha1(), nullptr, X509_get0_pubkey(cert));
    const bool verified = EVP_DigestVerify(md, field[2].data(), field[2].size(), data.data() + 4,
                                           data.size() - 4) == 1;
    EVP_MD_CTX_free(md);
    X509_free(cert);
    if (!verified) return false;
    const std::string temp = outputFile + ".tmp";
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(data.data() + 4, 1, data.size() - 4, out) == data.size() - 4;
    return std::fclose(out) == 0 && written && std::rename(temp.c_str(), outputFile.c_str()) == 0;
}

void BM_BareOpen16MiB(benchmark::State& state) {
    World& w = TheWorld();
    WriteServerEnvelope(w);
    for (auto _ : state)
        if (!BareOpen(w, w.Path("from-server"), w.Path("out-bare")))
            state.SkipWithError("bare open failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEnvelopeBytes));
}

std::vector<std::uint8_t> RandomBytes(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    RAND_bytes(v.data(), static_cast<int>(n));
    return v;
}

void BM_Base64Encode(benchmark::State& state) {
    const auto data = RandomBytes(kBase64Bytes);
    std::string out(qorn::EncodedSize(data.size()), '\0');
    for (auto _ : state)
        benchmark::DoNotOptimize(qorn::Base64Encode(data.data(), data.size(), out.data()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBase64Bytes));
}

void BM_OpenSslEncodeBlock(benchmark::State& state) {
    const auto data = RandomBytes(kBase64Bytes);
    std::string out(qorn::EncodedSize(data.size()) + 1, '\0');
    for (auto _ : state)
        benchmark::DoNotOptimize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                                 data.data(), static_cast<int>(data.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBase64Bytes));
}

void BM_Base64Decode(benchmark::State& state) {
    const auto data = RandomBytes(kBase64Bytes);
    const std::string text = qorn::Base64EncodeToString(data.data(), data.size());
    std::vector<std::uint8_t> out(qorn::DecodedSize(text.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(qorn::Base64Decode(text.data(), text.size(), out.data()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBase64Bytes));
}

void BM_OpenSslDecodeBlock(benchmark::State& state) {
    // OpenSSL's block decoder takes no line breaks: it gets the same text without them.
    const auto data = RandomBytes(kBase64Bytes);
    std::string text = qorn::Base64EncodeToString(data.data(), data.size());
    std::erase(text, '\r');
    std::erase(text, '\n');
    std::vector<std::uint8_t> out(qorn::DecodedSize(text.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBase64Bytes));
}

BENCHMARK(BM_Seal16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSeal16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOpen16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Encode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSslEncodeBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSslDecodeBlock)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    pwmt::bench::InitializeWithDefaults(argc, argv);
    // Our seal and open read and write their files, and so do the bare ones.
    pwmt::bench::RatioReporter reporter({
        {"seal 16 MiB / bare OpenSSL", "BM_Seal16MiB", "BM_BareSeal16MiB", 1.2},
        {"open 16 MiB / bare OpenSSL", "BM_Open16MiB", "BM_BareOpen16MiB", 1.2},
        {"Base64 encode / OpenSSL", "BM_Base64Encode", "BM_OpenSslEncodeBlock", 1.5},
        {"Base64 decode / OpenSSL", "BM_Base64Decode", "BM_OpenSslDecodeBlock", 1.5},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
