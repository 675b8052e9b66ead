#include "foundation/WaitHook.h"

namespace pwmt {

namespace {
std::atomic<WaitHook*> g_hook{nullptr};
// Set on the thread that runs a stoppable work, for the transfers under it.
thread_local const std::atomic<bool>* t_stop = nullptr;
// Of the last wait run on this thread.
thread_local bool t_lastStopped = false;

class StopScope {
public:
    explicit StopScope(const std::atomic<bool>* stop) : saved_(t_stop) { t_stop = stop; }
    ~StopScope() { t_stop = saved_; }
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

private:
    const std::atomic<bool>* saved_;
};
}  // namespace

void SetWaitHook(WaitHook* hook) { g_hook = hook; }

void RunWaited(const std::string& label, const std::function<void()>& work, bool stoppable) {
    std::atomic<bool> stop{false};
    const std::atomic<bool>* flag = stoppable ? &stop : nullptr;
    t_lastStopped = false;
    // Kept however the wait ends: a stopped work usually raises.
    struct Outcome {
        const std::atomic<bool>& stop;
        ~Outcome() { t_lastStopped = stop.load(); }
    } outcome{stop};
    auto scoped = [&] {
        StopScope scope(flag);
        work();
    };
    WaitHook* hook = g_hook.load();
    if (!hook) {
        scoped();
        return;
    }
    hook->Wait(label, scoped, stoppable ? &stop : nullptr);
}

const std::atomic<bool>* CurrentWaitStop() { return t_stop; }

bool WaitStopRequested() { return t_stop && t_stop->load(); }

bool LastWaitStopped() { return t_lastStopped; }

}  // namespace pwmt
