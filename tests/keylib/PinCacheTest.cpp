// The shared PIN cache, with the test playing the key issuer's owner process.
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "keylib/KeylibFixture.h"
#include "keylib/PinCache.h"
#include "keylib/Texts.h"

namespace qorn::test {
namespace {

const char kKeyHex[] = "00112233445566778899AABBCCDDEEFF";
const char kIvHex[] = "0102030405060708";

// Builds the key and IV byte by byte: key byte i is i*0x11 (byte 1 is 0x11, byte 15 is 0xFF) and
// IV byte i is i+1. These are the bytes kKeyHex and kIvHex spell out for the library's settings,
// so a record sealed on one side opens on the other.
PinCacheKey TestKey() {
    PinCacheKey k;
    for (int i = 0; i < 16; ++i) k.key[i] = static_cast<std::uint8_t>(i * 0x11);
    for (int i = 0; i < 8; ++i) k.iv[i] = static_cast<std::uint8_t>(i + 1);
    return k;
}

// The owner process: creates the named mutex and the record, as the key issuer's does.
class CacheOwner {
public:
    // Leftovers are unlinked first because O_EXCL makes shm_open fail when the name exists. The
    // mutex is process-shared so the library's own mapping and a forked child lock the same
    // object. It is also robust, so a holder that dies makes the next locker get EOWNERDEAD
    // instead of blocking for ever.
    explicit CacheOwner(mode_t mode = 0600) {
        Remove();
        mutexFd_ = shm_open(kPinCacheMutexName, O_RDWR | O_CREAT | O_EXCL, mode);
        mapFd_ = shm_open(kPinCacheMapName, O_RDWR | O_CREAT | O_EXCL, mode);
        EXPECT_GE(mutexFd_, 0);
        EXPECT_GE(mapFd_, 0);
        // shm_open's mode is masked by the umask, so fchmod sets the bits exactly; the permission
        // cases depend on bits such as 0644 really being present.
        fchmod(mutexFd_, mode);  // whatever the umask
        fchmod(mapFd_, mode);
        // The mutex object is one pthread_mutex_t long and the record map is 64 bytes; Raw reads
        // only the first kPinCacheRecordSize of those.
        EXPECT_EQ(ftruncate(mutexFd_, sizeof(pthread_mutex_t)), 0);
        EXPECT_EQ(ftruncate(mapFd_, 64), 0);
        mutex_ = static_cast<pthread_mutex_t*>(mmap(
            nullptr, sizeof(pthread_mutex_t), PROT_READ | PROT_WRITE, MAP_SHARED, mutexFd_, 0));
        record_ = static_cast<std::uint8_t*>(
            mmap(nullptr, 64, PROT_READ | PROT_WRITE, MAP_SHARED, mapFd_, 0));
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
        pthread_mutex_init(mutex_, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~CacheOwner() {
        munmap(mutex_, sizeof(pthread_mutex_t));
        munmap(record_, 64);
        close(mutexFd_);
        close(mapFd_);
        Remove();
    }
    // Unlinking a name that does not exist just fails, so this runs before creation and at setup
    // and teardown whatever state was left.
    static void Remove() {
        shm_unlink(kPinCacheMutexName);
        shm_unlink(kPinCacheMapName);
    }
    // Seals with TestKey, the key the library reads from CacheIni, so the library can open what is
    // stored here.
    void Store(const std::string& pin, std::uint32_t time) {
        SealPinRecord(TestKey(), time, pin, record_);
    }
    // Opens whatever the library last wrote; the record's timestamp is passed out only when time
    // is given.
    std::string Pin(std::uint32_t* time = nullptr) const {
        Secret pin;
        std::uint32_t t = 0;
        OpenPinRecord(TestKey(), record_, t, pin);
        if (time) *time = t;
        return pin.str();
    }
    std::string Raw() const {
        return std::string(reinterpret_cast<const char*>(record_), kPinCacheRecordSize);
    }
    // An all-zero record, which the library is expected to treat as holding no PIN.
    void Zero() { std::memset(record_, 0, 64); }
    // Giving the objects to another uid needs root; the table test skips that case otherwise.
    void Chown(uid_t uid) {
        EXPECT_EQ(fchown(mutexFd_, uid, uid), 0);
        EXPECT_EQ(fchown(mapFd_, uid, uid), 0);
    }
    pthread_mutex_t* Mutex() const { return mutex_; }

private:
    int mutexFd_ = -1, mapFd_ = -1;
    pthread_mutex_t* mutex_ = nullptr;
    std::uint8_t* record_ = nullptr;
};

class PinCacheTest : public KeylibTest {
protected:
    // Owner objects from a failed earlier run are unlinked so tests without a CacheOwner see none.
    // Token A, with PIN 1234 and 3 tries, is the key every test opens.
    void SetUp() override {
        KeylibTest::SetUp();
        CacheOwner::Remove();
        MakeToken('A');
    }
    void TearDown() override {
        KeylibTest::TearDown();
        CacheOwner::Remove();
    }
    std::string CacheIni() const {
        return DefaultIni() + "[PinCache]\nKey=" + kKeyHex + "\nIV=" + kIvHex + "\n";
    }
    // One copy of the library for the whole table; its settings are read at each use.
    void InstallLibraryOnce(bool configured) {
        // Only the first call installs; the settings file written next always decides what each
        // case sees.
        if (!installed_) InstallLibrary(CacheIni());
        installed_ = true;
        WriteFile(LibraryFolder() + "/qornszxfapi.ini", configured ? CacheIni() : DefaultIni());
    }
    bool installed_ = false;
    // Seconds since the epoch cut to 32 bits, the width of the record's time.
    static std::uint32_t Now() { return static_cast<std::uint32_t>(std::time(nullptr)); }
    static bool DialogShown(const std::vector<std::string>& log) {
        return std::find(log.begin(), log.end(), "GETPIN") != log.end();
    }
};

TEST_F(PinCacheTest, CachedPinOpensWithoutTheDialogAndRefreshesTheRecord) {
    CacheOwner owner;
    owner.Store("1234", 1000);
    InstallLibrary(CacheIni());
    ASSERT_EQ(api.OpenKey(1), 0);
    EXPECT_TRUE(PinentryLog().empty());
    std::uint32_t time = 0;
    EXPECT_EQ(owner.Pin(&time), "1234");
    // The stored time was 1000. Passing within five seconds of now shows the library rewrote the
    // time after using the PIN.
    EXPECT_GE(time + 5, Now());  // refreshed, however old it was
    EXPECT_EQ(Tries('A'), 3);
}

TEST_F(PinCacheTest, RejectedCachedPinCostsATryThenTheTypedPinIsStored) {
    CacheOwner owner;
    // A wrong PIN with a current time.
    owner.Store("9999", Now());
    InstallLibrary(CacheIni());
    Script({"pin 1234"});
    ASSERT_EQ(api.OpenKey(2), 0);
    // The cached 9999 was presented once and rejected, dropping the tries from 3 to 2; the typed
    // 1234 then succeeded.
    EXPECT_EQ(Tries('A'), 2);
    std::vector<std::string> expected = PinDialogLines();
    expected.insert(expected.end(), {"GETPIN", "BYE"});
    EXPECT_EQ(PinentryLog(), expected);  // no error box for the cached PIN
    // After the open succeeds, the typed PIN replaces the rejected one in the record.
    EXPECT_EQ(owner.Pin(), "1234");
}

TEST_F(PinCacheTest, EmptyRecordMeansNoPin) {
    CacheOwner owner;
    owner.Zero();
    InstallLibrary(CacheIni());
    Script({"pin 1234"});
    ASSERT_EQ(api.OpenKey(1), 0);
    EXPECT_TRUE(DialogShown(PinentryLog()));
    // Tries stay at 3 because nothing was presented to the token before the typed right PIN.
    EXPECT_EQ(Tries('A'), 3);
    EXPECT_EQ(owner.Pin(), "1234");
}

TEST_F(PinCacheTest, WithoutAnOwnerCacheModeBehavesLikeModeZero) {
    InstallLibrary(CacheIni());
    Script({"pin 1234"});
    ASSERT_EQ(api.OpenKey(1), 0);
    EXPECT_TRUE(DialogShown(PinentryLog()));
    // Opened, never created.
    EXPECT_LT(shm_open(kPinCacheMapName, O_RDONLY, 0), 0);
    EXPECT_LT(shm_open(kPinCacheMutexName, O_RDONLY, 0), 0);
}

TEST_F(PinCacheTest, CacheIsLeftAloneWhenItIsNotOursOrNotConfiguredOrModeZero) {
    struct Case {
        const char* name;
        mode_t mode;
        bool otherUser;
        bool configured;
        int openMode;
    };
    // Each case expects the dialog and an untouched record: group or other permission bits, an
    // object owned by another uid, settings without the PinCache section, or OpenKey mode 0.
    const Case cases[] = {
        {"readable by others", 0644, false, true, 1},
        {"group writable", 0620, false, true, 1},
        {"another user's", 0600, true, true, 1},
        {"no key in the settings", 0600, false, false, 1},
        {"mode 0", 0600, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherUser && geteuid() != 0) continue;  // only root can give the objects away
        CacheOwner owner(c.mode);
        if (c.otherUser) owner.Chown(65534);
        owner.Store("1234", 1000);
        const std::string before = owner.Raw();
        InstallLibraryOnce(c.configured);
        Script({"pin 1234"});
        // Logs from earlier iterations are cleared so DialogShown sees only this case.
        ClearLogs();
        ASSERT_EQ(api.OpenKey(c.openMode), 0);
        EXPECT_TRUE(DialogShown(PinentryLog()));
        // Byte-for-byte equality shows the library neither refreshed the time nor stored the typed
        // PIN.
        EXPECT_EQ(owner.Raw(), before);
        // The shared library copy must be closed again, since an open while a session is open
        // fails.
        EXPECT_EQ(api.CloseKey(), 0);
    }
}

TEST_F(PinCacheTest, BusyMutexIsAwaitedForOneSecondThenTheDialogFollows) {
    CacheOwner owner;
    owner.Store("1234", 1000);
    const std::string before = owner.Raw();
    std::atomic<bool> locked{false}, release{false};
    // The thread holds the mutex until release is set after OpenKey returns, so the library's wait
    // has to time out.
    std::thread holder([&] {
        pthread_mutex_lock(owner.Mutex());
        locked = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pthread_mutex_unlock(owner.Mutex());
    });
    while (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    InstallLibrary(CacheIni());
    Script({"pin 1234"});
    const auto start = std::chrono::steady_clock::now();
    const int rc = api.OpenKey(1);
    const auto waited = std::chrono::steady_clock::now() - start;
    release = true;
    holder.join();
    EXPECT_EQ(rc, 0);
    // 900 ms leaves slack below the one-second wait.
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_TRUE(DialogShown(PinentryLog()));
    EXPECT_EQ(owner.Raw(), before);  // the typed PIN could not be stored either
}

TEST_F(PinCacheTest, MutexOfADeadHolderIsTakenOver) {
    CacheOwner owner;
    owner.Store("1234", 1000);
    // The child locks the robust mutex and exits without unlocking, so the library's next lock
    // returns EOWNERDEAD.
    const pid_t child = fork();
    if (child == 0) {
        pthread_mutex_lock(owner.Mutex());
        _exit(0);  // dies holding it
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    InstallLibrary(CacheIni());
    ASSERT_EQ(api.OpenKey(1), 0);
    // No dialog: the cached PIN was still read after the owner's death.
    EXPECT_TRUE(PinentryLog().empty());
    // And the mutex works again afterwards.
    EXPECT_EQ(pthread_mutex_trylock(owner.Mutex()), 0);
    pthread_mutex_unlock(owner.Mutex());
}

TEST(PinRecord, SealsTimeAndPinAsTenEncipheredBytes) {
    const PinCacheKey key = TestKey();
    std::uint8_t record[kPinCacheRecordSize];
    // A nine-character PIN is cut to six when sealed. The four distinct time bytes check that
    // their order survives the round trip.
    SealPinRecord(key, 0x01020304, "123456789", record);
    Secret pin;
    std::uint32_t time = 0;
    OpenPinRecord(key, record, time, pin);
    EXPECT_EQ(time, 0x01020304u);
    EXPECT_EQ(pin.str(), "123456");  // six bytes at most
    SealPinRecord(key, 7, "12", record);
    OpenPinRecord(key, record, time, pin);
    EXPECT_EQ(pin.str(), "12");
    // The two PIN bytes follow the four time bytes; differing from the plain text shows they are
    // enciphered.
    EXPECT_NE(std::memcmp(record + 4, "12", 2), 0);  // not in the clear
}

}  // namespace
}  // namespace qorn::test
