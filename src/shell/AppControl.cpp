/*
 * Ending the program on request, plus the compiled-in version text and key issuer contact strings.
 * A test handler, guarded by a mutex, takes the place of the real exit when it is set.
 */
#include "shell/AppControl.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <mutex>

#ifndef PWMT_VERSION_TEXT
// Used only when the build does not define the version text itself.
#define PWMT_VERSION_TEXT "2.0.4.3"
#endif

namespace pwmt {

namespace {
std::mutex g_mutex;
std::function<void()> g_handler;
}  // namespace

void TerminateApplication() {
    // Copied under the lock and called outside it, so a handler may set a new handler without
    // deadlocking.
    std::function<void()> handler;
    {
        std::lock_guard lock(g_mutex);
        handler = g_handler;
    }
    if (handler) {
        handler();
        return;
    }
    // The exit is queued, so it runs once the current event has finished; with no application
    // object nothing happens.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void SetTerminateHandlerForTesting(std::function<void()> handler) {
    std::lock_guard lock(g_mutex);
    g_handler = std::move(handler);
}

std::string GetFileVerStr() { return PWMT_VERSION_TEXT; }

const char* KeyIssuerWebAddress() { return "http://www.ljca.com.cn"; }
const char* KeyIssuerTelephone() { return "客服电话：400-000-0000"; }

}  // namespace pwmt
