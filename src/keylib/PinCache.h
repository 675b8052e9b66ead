#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "keylib/Secret.h"

namespace qorn {

// The shared PIN cache kept by the key issuer's owner process: a robust process-shared
// mutex in the POSIX shared memory object "/QORNUserToolsMutex" (the pthread_mutex_t at
// offset 0) and the record in "/QORNDataMap". Both are opened, never created, and only when
// they belong to the calling user with mode 0600.
//
// Record: the first 10 bytes of the mapping, enciphered as a whole with Blowfish-CFB64:
// bytes 0-3 the time of writing (seconds since 1970, little-endian), bytes 4-9 the PIN
// padded with zero bytes.
inline constexpr char kPinCacheMapName[] = "/QORNDataMap";
inline constexpr char kPinCacheMutexName[] = "/QORNUserToolsMutex";
inline constexpr std::size_t kPinCacheRecordSize = 10;
inline constexpr std::size_t kPinCachePinBytes = 6;
inline constexpr int kPinCacheWaitMs = 1000;

struct PinCacheKey {
    std::array<std::uint8_t, 16> key{};
    std::array<std::uint8_t, 8> iv{};
};

// The PIN from the cache; refreshes the record's time.
bool ReadCachedPin(const PinCacheKey& key, Secret& pin);
// Stores the PIN (its first six bytes); failures store nothing and are not reported.
bool WriteCachedPin(const PinCacheKey& key, std::string_view pin);

// The record's bytes, shared with the owner process and tests.
void SealPinRecord(const PinCacheKey& key, std::uint32_t time, std::string_view pin,
                   std::uint8_t record[kPinCacheRecordSize]);
void OpenPinRecord(const PinCacheKey& key, const std::uint8_t record[kPinCacheRecordSize],
                   std::uint32_t& time, Secret& pin);

}  // namespace qorn
