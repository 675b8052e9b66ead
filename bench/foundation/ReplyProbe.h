#pragma once
// What one reading process measures about itself: the reply is loaded whole
// before the clock starts; then CPU time and the growth of resident memory
// (the kernel's peak, VmHWM) over what was resident just before reading.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace reply_probe {

inline std::string ReadWhole(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        std::perror(path);
        std::exit(2);
    }
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0) {
            std::perror(path);
            std::exit(2);
        }
        at += static_cast<size_t>(n);
    }
    ::close(fd);
    return bytes;
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
inline long StatusKb(const char* key) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, n) == 0 && line[n] == ':') {
            kb = std::strtol(line + n + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return kb;
}

inline long CpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000000L + ts.tv_nsec / 1000L;
}

class Probe {
public:
    // Call with the reply loaded: from here the peak counts.
    Probe() {
        // Reset the kernel's peak to what is resident now (Linux 4.0 and later).
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        rssBefore_ = StatusKb("VmRSS");
        cpuStart_ = CpuMicros();
    }
    void Stop() {
        cpu_ = CpuMicros() - cpuStart_;
        hwm_ = StatusKb("VmHWM");
    }
    // One line the driver reads: what was read, and what it cost.
    void Print(long records, long fields, long valueBytes) const {
        std::printf("cpu_us=%ld peak_kb=%ld rss_before_kb=%ld records=%ld fields=%ld bytes=%ld\n",
                    cpu_, hwm_ - rssBefore_, rssBefore_, records, fields, valueBytes);
        std::fflush(stdout);
    }

private:
    long rssBefore_ = 0, cpuStart_ = 0, cpu_ = 0, hwm_ = 0;
};

}  // namespace reply_probe
