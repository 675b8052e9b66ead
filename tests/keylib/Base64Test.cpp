#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

#include "keylib/Base64.h"

namespace {

using qorn::Base64DecodeToBytes;
using qorn::Base64EncodeToString;

std::vector<std::uint8_t> Bytes(std::size_t n, std::uint32_t seed = 7) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

// OpenSSL's encoder without line breaks, for comparison.
std::string OpenSslBase64(const std::vector<std::uint8_t>& data) {
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(),
                                  static_cast<int>(data.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string Strip(std::string s) {
    std::erase(s, '\r');
    std::erase(s, '\n');
    return s;
}

TEST(Base64, ExactOutputsForKnownInputs) {
    struct Case {
        std::string input, expected;
    };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\xfd", "//79"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64EncodeToString(reinterpret_cast<const std::uint8_t*>(c.input.data()),
                                       c.input.size()),
                  c.expected)
            << c.input;
    }
}

TEST(Base64, LineBreaksAfterEveryFullLineButNeverAfterTheTail) {
    const auto data = Bytes(200);
    const std::string ref = OpenSslBase64(data);
    // 57 bytes: one full line and its CR LF.
    std::string t57 = Base64EncodeToString(data.data(), 57);
    ASSERT_EQ(t57.size(), 78u);
    EXPECT_EQ(t57.substr(0, 76), ref.substr(0, 76));
    EXPECT_EQ(t57.substr(76), "\r\n");
    // 58 bytes: the full line, CR LF, then a four-character tail ending in "==".
    std::string t58 = Base64EncodeToString(data.data(), 58);
    ASSERT_EQ(t58.size(), 82u);
    EXPECT_EQ(t58.substr(76, 2), "\r\n");
    EXPECT_EQ(t58.substr(80), "==");
    EXPECT_EQ(t58.find('\n', 78), std::string::npos);
    // 3 bytes: four characters, no line break.
    EXPECT_EQ(Base64EncodeToString(data.data(), 3).size(), 4u);
    // 56 bytes: the tail runs the line to exactly 76 characters and is not followed by CR LF.
    const std::string t56 = Base64EncodeToString(data.data(), 56);
    EXPECT_EQ(t56.size(), 76u);
    EXPECT_EQ(t56.back(), '=');
    // 114 bytes: two full lines, each followed by CR LF.
    const std::string t114 = Base64EncodeToString(data.data(), 114);
    EXPECT_EQ(t114.size(), 156u);
    EXPECT_EQ(t114.substr(154), "\r\n");
}

TEST(Base64, SizesFollowTheirFormulas) {
    EXPECT_EQ(qorn::EncodedSize(57), 78u);
    EXPECT_EQ(qorn::EncodedSize(0), 0u);
    EXPECT_EQ(qorn::EncodedSize(3), 4u);
    EXPECT_EQ(qorn::EncodedSize(58), 82u);
    // A tail that fills the line: no line break, though EncodedSize counts one.
    EXPECT_EQ(qorn::EncodedSize(56), 78u);
    EXPECT_EQ(qorn::EncodedLength(56), 76u);
    EXPECT_EQ(qorn::DecodedSize(4), 3u);
    EXPECT_EQ(qorn::DecodedSize(5), 6u);
    // The encoder never writes more than EncodedSize promises, and exactly EncodedLength.
    const auto data = Bytes(4000);
    for (std::size_t n = 0; n <= data.size(); ++n) {
        std::string buffer(qorn::EncodedSize(n) + 1, '#');
        const std::size_t written = qorn::Base64Encode(data.data(), n, buffer.data());
        ASSERT_LE(written, qorn::EncodedSize(n)) << n;
        ASSERT_EQ(written, qorn::EncodedLength(n)) << n;
        ASSERT_EQ(buffer.substr(written).find_first_not_of('#'), std::string::npos) << n;
    }
}

TEST(Base64, RoundTripsAgainstOpenSsl) {
    for (std::size_t n : {1u, 2u, 3u, 53u, 54u, 56u, 57u, 58u, 75u, 76u, 77u, 1000u, 65536u + 1}) {
        const auto data = Bytes(n, static_cast<std::uint32_t>(n));
        const std::string ours = Base64EncodeToString(data.data(), data.size());
        EXPECT_EQ(Strip(ours), OpenSslBase64(data)) << n;
        EXPECT_EQ(Base64DecodeToBytes(ours.data(), ours.size()), data) << n;
        const std::string ref = OpenSslBase64(data);
        EXPECT_EQ(Base64DecodeToBytes(ref.data(), ref.size()), data) << n;
    }
}

TEST(Base64, DecoderSkipsEverythingOutsideTheAlphabet) {
    const auto data = Bytes(100);
    const std::string clean = OpenSslBase64(data);
    std::string noisy;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        noisy += clean[i];
        if (i % 3 == 0) noisy += "\r\n";
        if (i % 5 == 0) noisy += ' ';
        if (i % 7 == 0) noisy += "\xC3\xA9\xFF\x80";
        if (i % 11 == 0) noisy += "=-_.";
    }
    EXPECT_EQ(Base64DecodeToBytes(noisy.data(), noisy.size()), data);
}

// The envelope reader decodes its payload over the payload's own text.
TEST(Base64, DecoderWorksInPlace) {
    const auto data = Bytes(100000);
    const std::string clean = Base64EncodeToString(data.data(), data.size());
    std::string noisy;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        noisy += clean[i];
        if (i % 97 == 0) noisy += "=\xFF ";
    }
    const auto expected = Base64DecodeToBytes(noisy.data(), noisy.size());
    ASSERT_EQ(expected, data);
    auto* out = reinterpret_cast<std::uint8_t*>(noisy.data());
    const std::size_t n = qorn::Base64Decode(noisy.data(), noisy.size(), out);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + n), data);
}

TEST(Base64, DecoderLeftOversAndEmptyInput) {
    struct Case {
        std::string text;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        {"", {}},
        {"Q", {}},                        // a single left-over character is dropped
        {"QQ", {'A'}},                    // two give one byte
        {"QUI", {'A', 'B'}},              // three give two
        {"QUJD", {'A', 'B', 'C'}},        // four give three
        {"QUJDR", {'A', 'B', 'C'}},       // then one more is dropped
        {"QQ==QQ==", {'A', 0x04, 0x10}},  // "=" is skipped wherever it stands
        {"====\r\n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Base64DecodeToBytes(c.text.data(), c.text.size()), c.expected) << c.text;
    std::uint8_t out[4] = {};
    EXPECT_EQ(qorn::Base64Decode(nullptr, 4, out), 0u);
    EXPECT_EQ(qorn::Base64Decode("QUJD", 4, nullptr), 0u);
    EXPECT_EQ(qorn::Base64Encode(nullptr, 3, reinterpret_cast<char*>(out)), 0u);
}

}  // namespace
