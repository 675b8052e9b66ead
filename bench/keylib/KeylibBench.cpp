// Sealing and opening 1 MiB and 16 MiB, and the Base64 codec, each next to plain OpenSSL
// doing the same work on the same bytes (files in, files out; one thread, no extra copies).
// Every figure is one operation in a fresh process of its own, timed in CPU time of the whole
// process (all its threads); warm-up runs first, then every case runs once per round in a
// rotating order; medians and ratios at the end.
#define OPENSSL_API_COMPAT 10100
#include <openssl/blowfish.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "keylib/Base64.h"
#include "keylib/CardDispatch.h"
#include "keylib/Envelope.h"
#include "support/FreshProcess.h"

namespace {

constexpr std::size_t kBase64Bytes = 16u << 20;
const std::size_t kEnvelopeSizes[] = {1u << 20, 16u << 20};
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

EVP_PKEY* ReadKey(const std::string& path) {
    BIO* bio = BIO_new_file(path.c_str(), "r");
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    return key;
}

void WriteKey(const std::string& path, EVP_PKEY* key) {
    BIO* bio = BIO_new_file(path.c_str(), "w");
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    BIO_free(bio);
}

std::string g_folder;
std::string Path(const std::string& name) { return g_folder + "/" + name; }
std::string Sized(const char* name, std::size_t bytes) {
    return Path(std::string(name) + "-" + std::to_string(bytes >> 20));
}

// What a child needs: the token of family A (the card driver the library uses for the key),
// the holder's key for the plain road, and the server's certificate.
struct World {
    EVP_PKEY* holderKey = ReadKey(Path("token/key.pem"));
    EVP_PKEY* serverKey = ReadKey(Path("server.pem"));
    qorn::ErrorText error;
    std::unique_ptr<qorn::CardDispatch> card;

    void OpenCard() {
        card = std::make_unique<qorn::CardDispatch>(QORN_KEYLIB_DIR, error);
        std::string failure;
        if (!card->Load(failure) || !card->DetectKey() || !card->VerifyPin("1234", 4)) {
            std::fprintf(stderr, "bench: no key session: %s\n", failure.c_str());
            std::exit(1);
        }
    }
    qorn::EnvelopeContext Context() {
        return {*card, error, {0x71, 0x6F, 0x72, 0x6E, 0x73, 0x7A, 0x78, 0x66}, {}};
    }
};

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

// Base64 with OpenSSL's line-broken encoder (64 characters and a line break per 48 bytes).
std::size_t EncodeBase64(const std::uint8_t* data, std::size_t size, unsigned char* text) {
    EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
    EVP_EncodeInit(ctx);
    int n = 0, m = 0;
    EVP_EncodeUpdate(ctx, text, &n, data, static_cast<int>(size));
    EVP_EncodeFinal(ctx, text + n, &m);
    EVP_ENCODE_CTX_free(ctx);
    return static_cast<std::size_t>(n + m);
}
std::size_t EncodedBound(std::size_t size) { return size / 48 * 65 + 66; }

// OpenSSL's decoder that takes line breaks; false on a bad text.
bool DecodeBase64(const char* text, std::size_t length, std::uint8_t* out, std::size_t& size) {
    EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
    EVP_DecodeInit(ctx);
    int n = 0, m = 0;
    const bool ok = EVP_DecodeUpdate(ctx, out, &n, reinterpret_cast<const unsigned char*>(text),
                                     static_cast<int>(length)) >= 0 &&
                    EVP_DecodeFinal(ctx, out + n, &m) > 0;
    EVP_ENCODE_CTX_free(ctx);
    size = static_cast<std::size_t>(n + m);
    return ok;
}

X509* ReadCertificate(const std::string& path) {
    std::string text;
    if (!ReadWhole(path, text)) return nullptr;
    std::vector<std::uint8_t> der(text.size());
    std::size_t size = 0;
    if (!DecodeBase64(text.data(), text.size(), der.data(), size)) return nullptr;
    const unsigned char* at = der.data();
    return d2i_X509(nullptr, &at, static_cast<long>(size));
}

bool WriteAll(FILE* out, const void* data, std::size_t size) {
    return std::fwrite(data, 1, size, out) == size;
}

// A seal in plain OpenSSL and stdio on one thread: read the server's certificate and the
// payload (straight behind the magic), Blowfish-CFB64 in place, the session key under the
// server's RSA key, the SHA-1 RSA signature over the payload, the three fields in Base64
// with their lengths written to a temporary file renamed into place.
bool BareSeal(World& w, const std::string& payloadFile, const std::string& envelopeFile) {
    X509* cert = ReadCertificate(Path("server.cer"));
    FILE* in = std::fopen(payloadFile.c_str(), "rb");
    if (!cert || !in) return false;
    std::fseek(in, 0, SEEK_END);
    const auto size = static_cast<std::size_t>(std::ftell(in));
    std::fseek(in, 0, SEEK_SET);
    std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[size + 4]);
    std::memcpy(data.get(), "qorn", 4);
    const bool read = std::fread(data.get() + 4, 1, size, in) == size;
    std::fclose(in);
    if (!read) return false;
    std::uint8_t signature[512];
    std::size_t signatureLength = sizeof signature;
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    EVP_DigestSignInit(md, nullptr, EVP_sha1(), nullptr, w.holderKey);
    EVP_DigestSign(md, signature, &signatureLength, data.get() + 4, size);
    EVP_MD_CTX_free(md);
    std::uint8_t key[16];
    RAND_bytes(key, sizeof key);
    BF_KEY schedule;
    BF_set_key(&schedule, 16, key);
    std::uint8_t iv[8];
    std::copy(kIv, kIv + 8, iv);
    int num = 0;
    BF_cfb64_encrypt(data.get(), data.get(), static_cast<long>(size + 4), &schedule, iv, &num,
                     BF_ENCRYPT);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(X509_get0_pubkey(cert), nullptr);
    std::uint8_t wrapped[512];
    std::size_t wrappedLength = sizeof wrapped;
    EVP_PKEY_encrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    EVP_PKEY_encrypt(ctx, wrapped, &wrappedLength, key, sizeof key);
    EVP_PKEY_CTX_free(ctx);
    X509_free(cert);
    std::unique_ptr<unsigned char[]> text(new unsigned char[EncodedBound(size + 4)]);
    const std::string temp = envelopeFile + ".tmp";
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) return false;
    bool written = true;
    const std::pair<const std::uint8_t*, std::size_t> fields[] = {
        {wrapped, wrappedLength}, {data.get(), size + 4}, {signature, signatureLength}};
    for (const auto& [bytes, length] : fields) {
        const std::size_t n = EncodeBase64(bytes, length, text.get());
        const std::string prefix = std::to_string(n) + ":";
        written =
            written && WriteAll(out, prefix.data(), prefix.size()) && WriteAll(out, text.get(), n);
    }
    return std::fclose(out) == 0 && written && std::rename(temp.c_str(), envelopeFile.c_str()) == 0;
}

// The envelope file the server would send: the session key under the holder's key, the SHA-1
// RSA signature of the server, in the library's own Base64 as the server writes it.
void WriteServerEnvelope(World& w, std::size_t bytes) {
    std::string payload;
    ReadWhole(Sized("payload", bytes), payload);
    std::uint8_t key[16];
    RAND_bytes(key, sizeof key);
    std::vector<std::uint8_t> plain(payload.size() + 4), cipher(plain.size());
    std::memcpy(plain.data(), "qorn", 4);
    std::memcpy(plain.data() + 4, payload.data(), payload.size());
    BF_KEY schedule;
    BF_set_key(&schedule, 16, key);
    std::uint8_t iv[8];
    std::copy(kIv, kIv + 8, iv);
    int num = 0;
    BF_cfb64_encrypt(plain.data(), cipher.data(), static_cast<long>(plain.size()), &schedule, iv,
                     &num, BF_ENCRYPT);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(w.holderKey, nullptr);
    std::size_t n = 512;
    std::vector<std::uint8_t> wrapped(n), signature(n);
    EVP_PKEY_encrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    EVP_PKEY_encrypt(ctx, wrapped.data(), &n, key, sizeof key);
    wrapped.resize(n);
    EVP_PKEY_CTX_free(ctx);
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    n = 512;
    EVP_DigestSignInit(md, nullptr, EVP_sha1(), nullptr, w.serverKey);
    EVP_DigestSign(md, signature.data(), &n, plain.data() + 4, plain.size() - 4);
    signature.resize(n);
    EVP_MD_CTX_free(md);
    std::string envelope;
    for (const auto* field : {&wrapped, &cipher, &signature}) {
        const std::string text = qorn::Base64EncodeToString(field->data(), field->size());
        envelope += std::to_string(text.size()) + ":" + text;
    }
    WriteFile(Sized("from-server", bytes), envelope);
}

// An open in plain OpenSSL and stdio on one thread: read the certificate and the envelope,
// split the three length-prefixed Base64 fields and decode them (EVP_Decode, which takes the
// line breaks) into one buffer, unwrap the session key, decipher in place, check the magic,
// verify the SHA-1 signature, write the payload to a temporary file renamed into place.
bool BareOpen(World& w, const std::string& envelopeFile, const std::string& outputFile) {
    std::string envelope;
    X509* cert = ReadCertificate(Path("server.cer"));
    if (!cert || !ReadWhole(envelopeFile, envelope)) return false;
    std::unique_ptr<std::uint8_t[]> decoded(new std::uint8_t[envelope.size()]);
    std::uint8_t* field[3];
    std::size_t size[3];
    std::size_t at = 0, used = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t colon = envelope.find(':', at);
        if (colon == std::string::npos) return false;
        const std::size_t length = std::strtoul(envelope.c_str() + at, nullptr, 10);
        field[i] = decoded.get() + used;
        if (!DecodeBase64(envelope.data() + colon + 1, length, field[i], size[i])) return false;
        used += size[i];
        at = colon + 1 + length;
    }
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(w.holderKey, nullptr);
    std::uint8_t key[512];
    std::size_t keyLength = sizeof key;
    EVP_PKEY_decrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    const bool unwrapped = EVP_PKEY_decrypt(ctx, key, &keyLength, field[0], size[0]) > 0;
    EVP_PKEY_CTX_free(ctx);
    if (!unwrapped || keyLength < 16) return false;
    BF_KEY schedule;
    BF_set_key(&schedule, 16, key);
    std::uint8_t iv[8];
    std::copy(kIv, kIv + 8, iv);
    int num = 0;
    BF_cfb64_encrypt(field[1], field[1], static_cast<long>(size[1]), &schedule, iv, &num,
                     BF_DECRYPT);
    if (size[1] < 4 || std::memcmp(field[1], "qorn", 4) != 0) return false;
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    EVP_DigestVerifyInit(md, nullptr, EVP_sha1(), nullptr, X509_get0_pubkey(cert));
    const bool verified = EVP_DigestVerify(md, field[2], size[2], field[1] + 4, size[1] - 4) == 1;
    EVP_MD_CTX_free(md);
    X509_free(cert);
    if (!verified) return false;
    const std::string temp = outputFile + ".tmp";
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) return false;
    const bool written = WriteAll(out, field[1] + 4, size[1] - 4);
    return std::fclose(out) == 0 && written && std::rename(temp.c_str(), outputFile.c_str()) == 0;
}

// The cases; each runs once in a child and prints its CPU seconds.
struct Case {
    std::string name;
    bool card;  // needs the key session (opened before the clock starts)
    std::function<bool(World&)> run;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (std::size_t bytes : kEnvelopeSizes) {
        const std::string mib = std::to_string(bytes >> 20);
        cases.push_back({"seal" + mib, true, [bytes](World& w) {
                             return qorn::SealEnvelope(w.Context(), Sized("payload", bytes).c_str(),
                                                       Sized("envelope", bytes).c_str(),
                                                       Path("server.cer").c_str()) == 0;
                         }});
        cases.push_back({"bareseal" + mib, false, [bytes](World& w) {
                             return BareSeal(w, Sized("payload", bytes),
                                             Sized("envelope-bare", bytes));
                         }});
        cases.push_back({"open" + mib, true, [bytes](World& w) {
                             return qorn::OpenEnvelope(w.Context(),
                                                       Sized("from-server", bytes).c_str(),
                                                       Sized("out", bytes).c_str(),
                                                       Path("server.cer").c_str()) == 0;
                         }});
        cases.push_back({"bareopen" + mib, false, [bytes](World& w) {
                             return BareOpen(w, Sized("from-server", bytes),
                                             Sized("out-bare", bytes));
                         }});
    }
    return cases;
}

// Base64 of 16 MiB in memory, the buffers made and touched before the clock starts.
double Base64Case(const std::string& name) {
    std::vector<std::uint8_t> data(kBase64Bytes);
    RAND_bytes(data.data(), static_cast<int>(data.size()));
    std::string text = qorn::Base64EncodeToString(data.data(), data.size());
    std::vector<std::uint8_t> decoded(qorn::DecodedSize(text.size()) + 3, 1);
    std::string out(qorn::EncodedSize(data.size()) + 1, '\1');
    std::size_t result = 0;
    double start = 0, end = 0;
    if (name == "b64encode") {
        start = pwmt::bench::ProcessCpuSeconds();
        result = qorn::Base64Encode(data.data(), data.size(), out.data());
        end = pwmt::bench::ProcessCpuSeconds();
    } else if (name == "sslencode") {
        // OpenSSL's block encoder writes no line breaks: the least work for the same bytes.
        start = pwmt::bench::ProcessCpuSeconds();
        result =
            static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                                     data.data(), static_cast<int>(data.size())));
        end = pwmt::bench::ProcessCpuSeconds();
    } else if (name == "b64decode") {
        start = pwmt::bench::ProcessCpuSeconds();
        result = qorn::Base64Decode(text.data(), text.size(), decoded.data());
        end = pwmt::bench::ProcessCpuSeconds();
    } else {
        // OpenSSL's block decoder takes no line breaks: it gets the same text without them.
        std::erase(text, '\r');
        std::erase(text, '\n');
        start = pwmt::bench::ProcessCpuSeconds();
        result = static_cast<std::size_t>(
            EVP_DecodeBlock(decoded.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size())));
        end = pwmt::bench::ProcessCpuSeconds();
    }
    return result > 0 ? end - start : -1;
}

const char* kBase64Cases[] = {"b64encode", "sslencode", "b64decode", "ssldecode"};

int Child(const std::string& name) {
    double seconds = -1;
    if (name.rfind("b64", 0) == 0 || name.rfind("ssl", 0) == 0) {
        seconds = Base64Case(name);
    } else {
        for (const Case& c : Cases()) {
            if (c.name != name) continue;
            World w;
            if (c.card) w.OpenCard();
            const double start = pwmt::bench::ProcessCpuSeconds();
            const bool ok = c.run(w);
            const double end = pwmt::bench::ProcessCpuSeconds();
            if (ok)
                seconds = end - start;
            else
                std::fprintf(stderr, "bench: %s failed: %s\n", name.c_str(), w.error.c_str());
        }
    }
    std::printf("%.9f\n", seconds);
    return seconds < 0 ? 1 : 0;
}

// Keys, token, certificate, payloads and server envelopes, made once for all the children.
void Prepare() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qorn-bench-XXXXXX").string();
    g_folder = ::mkdtemp(pattern.data());
    EVP_PKEY* holderKey = EVP_RSA_gen(2048);
    EVP_PKEY* serverKey = EVP_RSA_gen(2048);
    X509* holderCert = SelfSigned(holderKey);
    X509* serverCert = SelfSigned(serverKey);
    std::filesystem::create_directories(Path("token"));
    WriteFile(Path("token/cert.der"), Der(holderCert));
    WriteKey(Path("token/key.pem"), holderKey);
    WriteKey(Path("server.pem"), serverKey);
    WriteFile(Path("token/pin"), "1234\n");
    WriteFile(Path("token/tries"), "3\n");
    const std::string serverDer = Der(serverCert);
    WriteFile(Path("server.cer"),
              qorn::Base64EncodeToString(reinterpret_cast<const std::uint8_t*>(serverDer.data()),
                                         serverDer.size()));
    World w;
    for (std::size_t bytes : kEnvelopeSizes) {
        std::string payload(bytes, '\0');
        RAND_bytes(reinterpret_cast<unsigned char*>(payload.data()), static_cast<int>(bytes));
        WriteFile(Sized("payload", bytes), payload);
        WriteServerEnvelope(w, bytes);
    }
    X509_free(holderCert);
    X509_free(serverCert);
    EVP_PKEY_free(holderKey);
    EVP_PKEY_free(serverKey);
}

// One case in a fresh process: its CPU seconds, or -1.
double RunChild(const char* self, const std::string& name) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], 1);
        const std::string arg = "--child=" + name;
        ::execl(self, self, arg.c_str(), nullptr);
        std::_Exit(127);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[64];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) return -1;
    return std::stod(text);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 11, warmups = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--rounds=", 0) == 0) rounds = std::stoi(arg.substr(9));
        if (arg.rfind("--warmups=", 0) == 0) warmups = std::stoi(arg.substr(10));
    }
    std::string folder = std::getenv("QORN_BENCH_FOLDER") ? std::getenv("QORN_BENCH_FOLDER") : "";
    if (argc > 1 && std::strncmp(argv[1], "--child=", 8) == 0) {
        g_folder = folder;
        ::setenv("QORN_TOKEN_A", Path("token").c_str(), 1);
        return Child(argv[1] + 8);
    }
    Prepare();
    ::setenv("QORN_BENCH_FOLDER", g_folder.c_str(), 1);
    std::vector<std::string> names;
    for (const Case& c : Cases()) names.push_back(c.name);
    for (const char* name : kBase64Cases) names.emplace_back(name);
    std::map<std::string, std::vector<double>> seconds;
    bool failed = false;
    for (int round = -warmups; round < rounds && !failed; ++round) {
        // Every case once a round, starting one further along each round.
        for (std::size_t k = 0; k < names.size() && !failed; ++k) {
            const std::string& name =
                names[(k + static_cast<std::size_t>(round + warmups)) % names.size()];
            const double s = RunChild(argv[0], name);
            if (s < 0) {
                std::fprintf(stderr, "keylib_bench: %s failed\n", name.c_str());
                failed = true;
            } else if (round >= 0) {
                seconds[name].push_back(s);
            }
        }
    }
    std::filesystem::remove_all(g_folder);
    if (failed) return 1;
    std::printf(
        "key library, one operation per fresh process, CPU time of all threads, %d rounds:\n",
        rounds);
    for (const std::string& name : names)
        std::printf("  %-12s %9.2f ms\n", name.c_str(), pwmt::bench::Median(seconds[name]) * 1e3);
    std::printf("\nmedian ratios (ours / baseline doing the same work):\n");
    const auto goal = [&](const std::string& label, const char* ours, const char* base, double g) {
        pwmt::bench::PrintGoal(label, pwmt::bench::Median(seconds[ours]),
                               pwmt::bench::Median(seconds[base]), seconds[ours].size(), g);
    };
    goal("seal 1 MiB / plain OpenSSL", "seal1", "bareseal1", 1.2);
    goal("open 1 MiB / plain OpenSSL", "open1", "bareopen1", 1.2);
    goal("seal 16 MiB / plain OpenSSL", "seal16", "bareseal16", 1.2);
    goal("open 16 MiB / plain OpenSSL", "open16", "bareopen16", 1.2);
    goal("Base64 encode 16 MiB / OpenSSL", "b64encode", "sslencode", 1.0);
    goal("Base64 decode 16 MiB / OpenSSL", "b64decode", "ssldecode", 1.0);
    pwmt::bench::PrintLoad();
    return 0;
}
