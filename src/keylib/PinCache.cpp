/*
 * Reads and writes the PIN record in shared memory kept by another process, under that process's
 * robust mutex. Each access takes CacheLock first, then maps the record with SharedObject and
 * enciphers or deciphers the ten bytes in place. Both objects unmap and close on scope exit, and
 * the lock, declared first, is released after the record is unmapped. SealPinRecord and
 * OpenPinRecord give the same byte layout without touching shared memory.
 */
#include "keylib/PinCache.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "keylib/Blowfish.h"

namespace qorn {
namespace {

// An opened shared-memory object, mapped whole; closed on every path.
class SharedObject {
public:
    ~SharedObject() {
        if (map_ != nullptr) ::munmap(map_, size_);
        if (fd_ >= 0) ::close(fd_);
    }
    // Opens an existing object that belongs to us with mode 0600 and maps all of it.
    bool Open(const char* name, std::size_t minimumSize) {
        fd_ = ::shm_open(name, O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
        if (fd_ < 0) return false;
        struct stat st {};
        // Rejects anything other than a regular file owned by the effective user with exactly mode
        // 0600, and any file too small to hold minimumSize bytes, before mapping it.
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            (st.st_mode & 07777) != 0600 || st.st_size < 0 ||
            static_cast<std::size_t>(st.st_size) < minimumSize)
            return false;
        size_ = static_cast<std::size_t>(st.st_size);
        void* map = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (map == MAP_FAILED) return false;
        map_ = map;
        return true;
    }
    void* data() const { return map_; }

private:
    int fd_ = -1;
    void* map_ = nullptr;
    std::size_t size_ = 0;
};

// The owner's named mutex, held for the lifetime of this object.
class CacheLock {
public:
    bool Acquire() {
        if (!object_.Open(kPinCacheMutexName, sizeof(pthread_mutex_t))) return false;
        mutex_ = static_cast<pthread_mutex_t*>(object_.data());
        timespec deadline{};
        ::clock_gettime(CLOCK_MONOTONIC, &deadline);
        // With kPinCacheWaitMs at 1000 this adds 1 second and 0 nanoseconds; the carry below keeps
        // tv_nsec under one billion.
        deadline.tv_sec += kPinCacheWaitMs / 1000;
        deadline.tv_nsec += (kPinCacheWaitMs % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        int rc = ::pthread_mutex_clocklock(mutex_, CLOCK_MONOTONIC, &deadline);
        if (rc == EOWNERDEAD) {
            // The previous holder died; the record is still just ten bytes, take it over.
            rc = ::pthread_mutex_consistent(mutex_);
        }
        // A timeout or any other failure leaves held_ false, so the destructor unlocks only a
        // mutex this object holds.
        held_ = rc == 0;
        return held_;
    }
    ~CacheLock() {
        if (held_) ::pthread_mutex_unlock(mutex_);
    }

private:
    SharedObject object_;
    pthread_mutex_t* mutex_ = nullptr;
    bool held_ = false;
};

std::uint32_t Now() { return static_cast<std::uint32_t>(std::time(nullptr)); }

}  // namespace

void SealPinRecord(const PinCacheKey& key, std::uint32_t time, std::string_view pin,
                   std::uint8_t record[kPinCacheRecordSize]) {
    std::uint8_t plain[kPinCacheRecordSize] = {};
    // The time is stored little-endian: 0x01020304 gives plain bytes 04 03 02 01. The zeroed
    // buffer pads a short PIN, and a longer one is cut to six bytes.
    for (int i = 0; i < 4; ++i) plain[i] = static_cast<std::uint8_t>(time >> (8 * i));
    std::memcpy(plain + 4, pin.data(),
                pin.size() < kPinCachePinBytes ? pin.size() : kPinCachePinBytes);
    BlowfishCfb64(key.key.data(), key.iv.data(), plain, record, kPinCacheRecordSize, true);
    OPENSSL_cleanse(plain, sizeof plain);
}

void OpenPinRecord(const PinCacheKey& key, const std::uint8_t record[kPinCacheRecordSize],
                   std::uint32_t& time, Secret& pin) {
    // One byte beyond the record stays zero and strnlen stops at six anyway, so a full six-byte
    // PIN with no terminator is still read whole.
    std::uint8_t plain[kPinCacheRecordSize + 1] = {};
    BlowfishCfb64(key.key.data(), key.iv.data(), record, plain, kPinCacheRecordSize, false);
    time = 0;
    for (int i = 0; i < 4; ++i) time |= std::uint32_t{plain[i]} << (8 * i);
    const char* text = reinterpret_cast<const char*>(plain + 4);
    pin.Assign(text, ::strnlen(text, kPinCachePinBytes));
    OPENSSL_cleanse(plain, sizeof plain);
}

bool ReadCachedPin(const PinCacheKey& key, Secret& pin) {
    pin.Clear();
    CacheLock lock;
    if (!lock.Acquire()) return false;
    SharedObject map;
    if (!map.Open(kPinCacheMapName, kPinCacheRecordSize)) return false;
    auto* record = static_cast<std::uint8_t*>(map.data());
    // A record whose first four stored bytes are all zero is taken as empty and is not deciphered.
    if (record[0] == 0 && record[1] == 0 && record[2] == 0 && record[3] == 0) return false;
    std::uint8_t plain[kPinCacheRecordSize + 1] = {};
    BlowfishCfb64(key.key.data(), key.iv.data(), record, plain, kPinCacheRecordSize, false);
    const char* text = reinterpret_cast<const char*>(plain + 4);
    pin.Assign(text, ::strnlen(text, kPinCachePinBytes));
    // No expiry here: every read refreshes the time over the same six PIN bytes; the owner
    // decides what is too old.
    const std::uint32_t now = Now();
    // The deciphered time is discarded. Only the time bytes are replaced, and then all ten bytes
    // are enciphered back into the mapping.
    for (int i = 0; i < 4; ++i) plain[i] = static_cast<std::uint8_t>(now >> (8 * i));
    BlowfishCfb64(key.key.data(), key.iv.data(), plain, record, kPinCacheRecordSize, true);
    OPENSSL_cleanse(plain, sizeof plain);
    // An empty PIN, such as one of only zero bytes, counts as a miss even though the time was
    // still refreshed.
    return !pin.empty();
}

bool WriteCachedPin(const PinCacheKey& key, std::string_view pin) {
    // The record holds six bytes; a longer PIN would come back cut and cost a try.
    if (pin.size() > kPinCachePinBytes) return false;
    CacheLock lock;
    if (!lock.Acquire()) return false;
    SharedObject map;
    if (!map.Open(kPinCacheMapName, kPinCacheRecordSize)) return false;
    // Enciphers straight into the mapping while the lock is held.
    SealPinRecord(key, Now(), pin, static_cast<std::uint8_t*>(map.data()));
    return true;
}

}  // namespace qorn
