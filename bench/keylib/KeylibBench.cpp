// Sealing and opening 1 MiB and 16 MiB, and the Base64 codec, each next to plain OpenSSL
// doing the same work on the same bytes by its fastest means (files in, files out; one
// thread, no extra copies, the envelope's Base64 by the block codec line by line).
// Every figure is one operation in a fresh process of its own, timed in CPU time of the whole
// process (all its threads); warm-up runs first, then every case runs once per round in a
// rotating order; medians and ratios at the end.
#define OPENSSL_API_COMPAT 10100
#include <fcntl.h>
#include <openssl/blowfish.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <stdlib.h>
#include <sys/stat.h>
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

// OpenSSL's line-broken decoder for the small certificate file; false on a bad text.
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

// The envelope's Base64 by OpenSSL's fastest encoder: EVP_EncodeBlock line by line (57 bytes
// to 76 characters), CR LF after every full line, none after the tail.
constexpr std::size_t kLineBytes = 57;
std::size_t LineTextLength(std::size_t size) {
    return size / kLineBytes * 78 + (size % kLineBytes + 2) / 3 * 4;
}
std::size_t EncodeLines(const std::uint8_t* data, std::size_t size, unsigned char* text) {
    unsigned char* out = text;
    for (; size >= kLineBytes; size -= kLineBytes, data += kLineBytes) {
        out += EVP_EncodeBlock(out, data, static_cast<int>(kLineBytes));
        *out++ = '\r';
        *out++ = '\n';
    }
    if (size > 0) out += EVP_EncodeBlock(out, data, static_cast<int>(size));
    return static_cast<std::size_t>(out - text);
}
std::string EncodeLines(const std::uint8_t* data, std::size_t size) {
    std::string text(LineTextLength(size) + 1, '\0');
    text.resize(EncodeLines(data, size, reinterpret_cast<unsigned char*>(text.data())));
    return text;
}

// That text back by OpenSSL's fastest decoder, EVP_DecodeBlock line by line; false when the
// text is not in that form. out may be text itself: each line's bytes land before its text.
bool DecodeLines(const char* text, std::size_t length, std::uint8_t* out, std::size_t& size) {
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    std::uint8_t* const start = out;
    while (length > 0) {
        const std::size_t line = std::min<std::size_t>(76, length);
        const int n = EVP_DecodeBlock(out, in, static_cast<int>(line));
        if (n < 0) return false;
        std::size_t bytes = static_cast<std::size_t>(n);
        if (line < 76 || length == 76) {  // the tail: padding gives no bytes
            bytes -= (in[line - 1] == '=') + (line > 1 && in[line - 2] == '=');
            length -= line;
        } else if (length >= 78 && in[76] == '\r' && in[77] == '\n') {
            length -= 78;
            in += 78;
        } else {
            return false;
        }
        out += bytes;
        if (line < 76) break;
    }
    size = static_cast<std::size_t>(out - start);
    return true;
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

// Writes a file under a temporary name renamed into place, the blocks handed to the disk
// before the rename as the library does (so the writeback is charged to both alike).
class PlainOutput {
public:
    explicit PlainOutput(std::string path) : path_(std::move(path)), temp_(path_ + ".tmp") {
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    ~PlainOutput() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Write(const void* data, std::size_t size) {
        const auto* p = static_cast<const char*>(data);
        while (fd_ >= 0 && size > 0) {
            const ssize_t n = ::write(fd_, p, size);
            if (n <= 0) return false;
            p += n;
            size -= static_cast<std::size_t>(n);
        }
        return fd_ >= 0;
    }
    bool Write(const std::string& text) { return Write(text.data(), text.size()); }
    bool Commit() {
        ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return closed && std::rename(temp_.c_str(), path_.c_str()) == 0;
    }

private:
    std::string path_, temp_;
    int fd_ = -1;
};

bool ReadFileInto(const std::string& path, std::unique_ptr<std::uint8_t[]>& data, std::size_t& size,
                  std::size_t before) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return false;
    size = static_cast<std::size_t>(st.st_size);
    data.reset(new std::uint8_t[before + size]);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data.get() + before + done, size - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return done == size;
}

// A seal in plain OpenSSL on one thread: read the server's certificate and the payload
// (straight behind the magic), the SHA-1 RSA signature over the payload, the session key
// under the server's RSA key, then field 2 a chunk of whole lines at a time: Blowfish-CFB64
// in place and EVP_EncodeBlock into one reused buffer, written to a temporary file renamed
// into place.
bool BareSeal(World& w, const std::string& payloadFile, const std::string& envelopeFile) {
    X509* cert = ReadCertificate(Path("server.cer"));
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;
    if (!cert || !ReadFileInto(payloadFile, data, size, 4)) return false;
    std::memcpy(data.get(), "qorn", 4);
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
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(X509_get0_pubkey(cert), nullptr);
    std::uint8_t wrapped[512];
    std::size_t wrappedLength = sizeof wrapped;
    EVP_PKEY_encrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    EVP_PKEY_encrypt(ctx, wrapped, &wrappedLength, key, sizeof key);
    EVP_PKEY_CTX_free(ctx);
    X509_free(cert);

    PlainOutput out(envelopeFile);
    const std::string field1 = EncodeLines(wrapped, wrappedLength);
    bool written = out.Write(std::to_string(field1.size()) + ":") && out.Write(field1) &&
                   out.Write(std::to_string(LineTextLength(size + 4)) + ":");
    constexpr std::size_t kChunk = 4096 * kLineBytes;
    std::unique_ptr<unsigned char[]> text(new unsigned char[LineTextLength(kChunk)]);
    for (std::size_t at = 0; at < size + 4 && written; at += kChunk) {
        const std::size_t len = std::min(kChunk, size + 4 - at);
        BF_cfb64_encrypt(data.get() + at, data.get() + at, static_cast<long>(len), &schedule, iv,
                         &num, BF_ENCRYPT);
        written = out.Write(text.get(), EncodeLines(data.get() + at, len, text.get()));
    }
    const std::string field3 = EncodeLines(signature, signatureLength);
    return written && out.Write(std::to_string(field3.size()) + ":") && out.Write(field3) &&
           out.Commit();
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

// An open in plain OpenSSL on one thread: read the certificate and the envelope, split the
// three length-prefixed fields and decode them line by line with EVP_DecodeBlock (field 2 in
// place), unwrap the session key, decipher in place, check the magic, verify the SHA-1
// signature, write the payload to a temporary file renamed into place.
bool BareOpen(World& w, const std::string& envelopeFile, const std::string& outputFile) {
    X509* cert = ReadCertificate(Path("server.cer"));
    std::unique_ptr<std::uint8_t[]> envelope;
    std::size_t envelopeSize = 0;
    if (!cert || !ReadFileInto(envelopeFile, envelope, envelopeSize, 0)) return false;
    const char* text = reinterpret_cast<const char*>(envelope.get());
    std::uint8_t small[2][1024];
    std::uint8_t* field[3] = {small[0], nullptr, small[1]};
    std::size_t size[3];
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        const char* colon =
            static_cast<const char*>(std::memchr(text + at, ':', envelopeSize - at));
        if (colon == nullptr) return false;
        const std::size_t length = std::strtoul(text + at, nullptr, 10);
        const std::size_t start = static_cast<std::size_t>(colon - text) + 1;
        if (length > envelopeSize - start || (i != 1 && length > 1300)) return false;
        if (i == 1) field[1] = envelope.get() + start;
        if (!DecodeLines(text + start, length, field[i], size[i])) return false;
        at = start + length;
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
    PlainOutput out(outputFile);
    return out.Write(field[1] + 4, size[1] - 4) && out.Commit();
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

// What the kernel counts for the process so far, of every thread: minor page faults, and
// context switches the process asked for (waits) and those forced on it (preemption, which
// a busy machine adds).
struct Counts {
    long faults = 0, waits = 0, preempted = 0;
    double systemSeconds = 0;  // of the CPU time, the part spent in the kernel
};
Counts ProcessCounts() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return {u.ru_minflt, u.ru_nvcsw, u.ru_nivcsw,
            static_cast<double>(u.ru_stime.tv_sec) + static_cast<double>(u.ru_stime.tv_usec) / 1e6};
}

int Child(const std::string& name) {
    double seconds = -1;
    Counts before, after;
    if (name.rfind("b64", 0) == 0 || name.rfind("ssl", 0) == 0) {
        seconds = Base64Case(name);
    } else {
        for (const Case& c : Cases()) {
            if (c.name != name) continue;
            World w;
            if (c.card) w.OpenCard();
            before = ProcessCounts();
            const double start = pwmt::bench::ProcessCpuSeconds();
            const bool ok = c.run(w);
            const double end = pwmt::bench::ProcessCpuSeconds();
            after = ProcessCounts();
            if (ok)
                seconds = end - start;
            else
                std::fprintf(stderr, "bench: %s failed: %s\n", name.c_str(), w.error.c_str());
        }
    }
    std::printf("%.9f %ld %ld %ld %.6f\n", seconds, after.faults - before.faults,
                after.waits - before.waits, after.preempted - before.preempted,
                after.systemSeconds - before.systemSeconds);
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

// One case in a fresh process: its CPU seconds (-1 when it failed), page faults and context
// switches.
struct Figures {
    double seconds = -1;
    long faults = 0, waits = 0, preempted = 0;
    double systemSeconds = 0;
};
Figures RunChild(const char* self, const std::string& name) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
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
    Figures f;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(text.c_str(), "%lf %ld %ld %ld %lf", &f.seconds, &f.faults, &f.waits,
                    &f.preempted, &f.systemSeconds) != 5)
        return {};
    return f;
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
    std::map<std::string, std::vector<double>> seconds, system, faults, waits, preempted;
    bool failed = false;
    for (int round = -warmups; round < rounds && !failed; ++round) {
        // Every case once a round, starting one further along each round.
        for (std::size_t k = 0; k < names.size() && !failed; ++k) {
            const std::string& name =
                names[(k + static_cast<std::size_t>(round + warmups)) % names.size()];
            const Figures f = RunChild(argv[0], name);
            if (f.seconds < 0) {
                std::fprintf(stderr, "keylib_bench: %s failed\n", name.c_str());
                failed = true;
            } else if (round >= 0) {
                seconds[name].push_back(f.seconds);
                system[name].push_back(f.systemSeconds);
                faults[name].push_back(static_cast<double>(f.faults));
                waits[name].push_back(static_cast<double>(f.waits));
                preempted[name].push_back(static_cast<double>(f.preempted));
            }
        }
    }
    // QORN_BENCH_KEEP=1 keeps the files, so that one case can be run again by hand (under a
    // profiler): QORN_BENCH_FOLDER=<folder> keylib_bench --child=<case>.
    if (std::getenv("QORN_BENCH_KEEP"))
        std::printf("files kept in %s\n", g_folder.c_str());
    else
        std::filesystem::remove_all(g_folder);
    if (failed) return 1;
    std::printf(
        "key library, one operation per fresh process, CPU time of all threads, %d rounds "
        "(medians; of which in the kernel; page faults; context switches waited for / forced):\n",
        rounds);
    for (const std::string& name : names)
        std::printf("  %-12s %9.2f ms (%6.2f ms) %7.0f faults %5.0f / %.0f switches\n",
                    name.c_str(), pwmt::bench::Median(seconds[name]) * 1e3,
                    pwmt::bench::Median(system[name]) * 1e3, pwmt::bench::Median(faults[name]),
                    pwmt::bench::Median(waits[name]), pwmt::bench::Median(preempted[name]));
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
