#pragma once
// The user-interface side of long waits: a request or workbook read started
// on the user-interface thread runs in a worker. A quick one is waited out
// as before; past about a second the progress window comes up modally with
// what is waited for and, where the wait can be stopped, a button 停止. The
// windows then keep painting and take no other input.
#include <atomic>
#include <functional>
#include <string>

#include "foundation/WaitHook.h"

namespace pwmt {

class QtWaitHook : public WaitHook {
public:
    void Wait(const std::string& label, const std::function<void()>& work,
              std::atomic<bool>* stop) override;

    // How long a wait runs before the progress window shows.
    static constexpr int kShowAfterMs = 1000;
};

// Installs one hook for the program's life (start-up, window tests);
// RemoveWaitWindow puts the direct road back.
void InstallWaitWindow();
void RemoveWaitWindow();

}  // namespace pwmt
