#pragma once

#include <openssl/crypto.h>

#include <string>

namespace qorn {

// A string that holds a PIN or a key: wiped when it is cleared or destroyed.
class Secret {
public:
    Secret() = default;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    ~Secret() { Clear(); }

    void Clear() {
        OPENSSL_cleanse(value_.data(), value_.size());
        value_.clear();
    }
    void Assign(const char* data, std::size_t size) {
        Clear();
        value_.reserve(kReserve);  // no reallocation that would leave a copy behind
        value_.append(data, size);
    }
    void Push(char c) {
        if (value_.capacity() < kReserve) value_.reserve(kReserve);
        if (value_.size() < kReserve) value_.push_back(c);
    }
    const std::string& str() const { return value_; }
    const char* data() const { return value_.data(); }
    std::size_t size() const { return value_.size(); }
    bool empty() const { return value_.empty(); }

private:
    static constexpr std::size_t kReserve = 1024;
    std::string value_;
};

}  // namespace qorn
