// Sealing and opening 16 MiB and the Base64 codec, each next to bare OpenSSL doing the same
// work on the same bytes; prints the ratios at the end.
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
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Base64.h"
#include "CardDispatch.h"
#include "Envelope.h"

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
        std::string pattern = (std::filesystem::temp_directory_path() / "qorn-bench-XXXXXX").string();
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
        RAND_bytes(reinterpret_cast<unsigned char*>(payload.data()), static_cast<int>(payload.size()));
        WriteFile(Path("payload"), payload);
        const std::string serverDer = Der(serverCert);
        WriteFile(Path("server.cer"), qorn::Base64EncodeToString(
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
    qorn::EnvelopeContext Context() { return {card, error, {0x71, 0x6F, 0x72, 0x6E, 0x73, 0x7A, 0x78, 0x66}, {}}; }
};

World& TheWorld() {
    static World world;
    return world;
}

// What a seal costs in bare OpenSSL: Blowfish-CFB64 over magic and payload, the session key
// under RSA, the SHA-1 RSA signature over the payload.
void BareSeal(World& w, std::vector<std::uint8_t>& plain, std::vector<std::uint8_t>& cipher) {
    std::uint8_t key[16];
    RAND_bytes(key, sizeof key);
    BF_KEY schedule;
    BF_set_key(&schedule, 16, key);
    std::uint8_t iv[8];
    std::copy(kIv, kIv + 8, iv);
    int num = 0;
    BF_cfb64_encrypt(plain.data(), cipher.data(), static_cast<long>(plain.size()), &schedule, iv, &num, BF_ENCRYPT);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(w.serverKey, nullptr);
    std::uint8_t wrapped[512];
    std::size_t wrappedLength = sizeof wrapped;
    EVP_PKEY_encrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    EVP_PKEY_encrypt(ctx, wrapped, &wrappedLength, key, sizeof key);
    EVP_PKEY_CTX_free(ctx);
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    std::uint8_t signature[512];
    std::size_t signatureLength = sizeof signature;
    EVP_DigestSignInit(md, nullptr, EVP_sha1(), nullptr, w.holderKey);
    EVP_DigestSign(md, signature, &signatureLength, plain.data() + 4, plain.size() - 4);
    EVP_MD_CTX_free(md);
    benchmark::DoNotOptimize(cipher.data());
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
    std::vector<std::uint8_t> plain(kEnvelopeBytes + 4), cipher(kEnvelopeBytes + 4);
    std::copy(w.payload.begin(), w.payload.end(), plain.begin() + 4);
    for (auto _ : state) BareSeal(w, plain, cipher);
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
    BF_cfb64_encrypt(plain.data(), e.cipher.data(), static_cast<long>(plain.size()), &schedule, iv, &num, BF_ENCRYPT);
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

void BM_Open16MiB(benchmark::State& state) {
    World& w = TheWorld();
    const ServerEnvelope e = MakeServerEnvelope(w);
    std::string envelope;
    for (const auto* field : {&e.wrapped, &e.cipher, &e.signature}) {
        const std::string text = qorn::Base64EncodeToString(field->data(), field->size());
        envelope += std::to_string(text.size()) + ":" + text;
    }
    WriteFile(w.Path("from-server"), envelope);
    for (auto _ : state) {
        if (qorn::OpenEnvelope(w.Context(), w.Path("from-server").c_str(), w.Path("out").c_str(),
                               w.Path("server.cer").c_str()) != 0)
            state.SkipWithError(w.error.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEnvelopeBytes));
}

void BM_BareOpen16MiB(benchmark::State& state) {
    World& w = TheWorld();
    const ServerEnvelope e = MakeServerEnvelope(w);
    std::vector<std::uint8_t> plain(e.cipher.size());
    for (auto _ : state) {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(w.holderKey, nullptr);
        std::uint8_t key[512];
        std::size_t keyLength = sizeof key;
        EVP_PKEY_decrypt_init(ctx);
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
        EVP_PKEY_decrypt(ctx, key, &keyLength, e.wrapped.data(), e.wrapped.size());
        EVP_PKEY_CTX_free(ctx);
        BF_KEY schedule;
        BF_set_key(&schedule, 16, key);
        std::uint8_t iv[8];
        std::copy(kIv, kIv + 8, iv);
        int num = 0;
        BF_cfb64_encrypt(e.cipher.data(), plain.data(), static_cast<long>(plain.size()), &schedule, iv, &num,
                         BF_DECRYPT);
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        EVP_DigestVerifyInit(md, nullptr, EVP_sha1(), nullptr, X509_get0_pubkey(w.serverCert));
        benchmark::DoNotOptimize(
            EVP_DigestVerify(md, e.signature.data(), e.signature.size(), plain.data() + 4, plain.size() - 4));
        EVP_MD_CTX_free(md);
    }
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
    for (auto _ : state) benchmark::DoNotOptimize(qorn::Base64Encode(data.data(), data.size(), out.data()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBase64Bytes));
}

void BM_OpenSslEncodeBlock(benchmark::State& state) {
    const auto data = RandomBytes(kBase64Bytes);
    std::string out(qorn::EncodedSize(data.size()) + 1, '\0');
    for (auto _ : state)
        benchmark::DoNotOptimize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(),
                                                 static_cast<int>(data.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBase64Bytes));
}

void BM_Base64Decode(benchmark::State& state) {
    const auto data = RandomBytes(kBase64Bytes);
    const std::string text = qorn::Base64EncodeToString(data.data(), data.size());
    std::vector<std::uint8_t> out(qorn::DecodedSize(text.size()));
    for (auto _ : state) benchmark::DoNotOptimize(qorn::Base64Decode(text.data(), text.size(), out.data()));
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
        benchmark::DoNotOptimize(EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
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

// Remembers each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && run.repetitions <= 1)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean")
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    struct Pair {
        const char* label;
        const char* ours;
        const char* bare;
        double goal;
    };
    const Pair pairs[] = {
        {"seal 16 MiB", "BM_Seal16MiB", "BM_BareSeal16MiB", 1.2},
        {"open 16 MiB", "BM_Open16MiB", "BM_BareOpen16MiB", 1.2},
        {"Base64 encode", "BM_Base64Encode", "BM_OpenSslEncodeBlock", 1.5},
        {"Base64 decode", "BM_Base64Decode", "BM_OpenSslDecodeBlock", 1.5},
    };
    // Our seal and open read and write their files; the bare steps work in memory.
    std::printf("\nratio against bare OpenSSL (goal):\n");
    for (const auto& p : pairs) {
        const auto ours = reporter.times.find(p.ours), bare = reporter.times.find(p.bare);
        if (ours == reporter.times.end() || bare == reporter.times.end() || bare->second <= 0) continue;
        const double ratio = ours->second / bare->second;
        std::printf("  %-14s %.2fx (at most %.1fx)%s\n", p.label, ratio, p.goal, ratio <= p.goal ? "" : "  OVER");
    }
    benchmark::Shutdown();
    return 0;
}
