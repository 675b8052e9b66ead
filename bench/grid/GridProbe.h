#pragma once
// What both grid programs measure about themselves: CPU time, resident
// memory by the kernel's count, and waiting until a widget has been painted.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <string>

namespace pwmt::gridbench {

inline double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
inline long StatusKb(const char* key) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0 && line[n] == ':') {
            kb = std::strtol(line + n + 1, nullptr, 10);
            break;
        }
    std::fclose(f);
    return kb;
}

// Processes events until the widget has been painted (and the window
// flushed, which the same pass does).
class PaintWaiter : public QObject {
public:
    explicit PaintWaiter(QWidget* w) : w_(w) { w_->installEventFilter(this); }
    void Wait() {
        painted_ = false;
        while (!painted_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Let the pass that painted finish its other windows' work too.
        QCoreApplication::processEvents();
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == w_ && e->type() == QEvent::Paint) painted_ = true;
        return false;
    }

private:
    QWidget* w_;
    bool painted_ = false;
};

// The line the driver reads.
inline void Report(int rows, double cpuMs, double wallMs, long baseKb) {
    std::printf("rows=%d cpu_ms=%.3f wall_ms=%.3f hwm_kb=%ld base_kb=%ld\n", rows, cpuMs, wallMs,
                StatusKb("VmHWM"), baseKb);
    std::fflush(stdout);
}

}  // namespace pwmt::gridbench
