#pragma once
// Long waits (a request to the agency, a workbook read) go through one hook
// that the user-interface layer installs: the work runs in a worker while the
// windows keep painting, and the clerk may stop it. Without a hook, and on a
// thread that is not the user interface's, the work runs where it is called.
#include <atomic>
#include <functional>
#include <string>

namespace pwmt {

class WaitHook {
public:
    virtual ~WaitHook() = default;
    // Runs work to its end and returns, or raises what work raised. stop is
    // set when the clerk stops the wait (work then ends soon); null when
    // this wait cannot be stopped.
    virtual void Wait(const std::string& label, const std::function<void()>& work,
                      std::atomic<bool>* stop) = 0;
};

// The hook in use (null: none). The caller keeps it alive.
void SetWaitHook(WaitHook* hook);

// Runs work through the hook; label says what is waited for. A stoppable
// work polls WaitStopRequested() on the thread it runs on.
void RunWaited(const std::string& label, const std::function<void()>& work, bool stoppable);

// The stop flag of the wait the calling thread's work runs in (null: none).
const std::atomic<bool>* CurrentWaitStop();
bool WaitStopRequested();

// Whether the clerk stopped the last wait run on the calling thread: a
// failure it raised is then the clerk's own choice, not the server's fault.
bool LastWaitStopped();

}  // namespace pwmt
