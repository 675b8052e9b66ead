#include "shell/WaitWindow.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "shell/Unit_Progress.h"

namespace pwmt {

namespace {
QtWaitHook g_hook;

// The arrow over the progress window while the request's hourglass is set,
// so the button 停止 looks pressable.
class ArrowCursor {
public:
    ArrowCursor() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~ArrowCursor() { QApplication::restoreOverrideCursor(); }
    ArrowCursor(const ArrowCursor&) = delete;
    ArrowCursor& operator=(const ArrowCursor&) = delete;
};
}  // namespace

void QtWaitHook::Wait(const std::string& label, const std::function<void()>& work,
                      std::atomic<bool>* stop) {
    QCoreApplication* app = QCoreApplication::instance();
    // A worker's own request (an export) already has its window waiting.
    if (!qobject_cast<QApplication*>(app) || QThread::currentThread() != app->thread()) {
        work();
        return;
    }

    std::mutex mutex;
    std::condition_variable doneCv;
    std::atomic<bool> done{false};
    std::exception_ptr error;
    // Queued calls of the worker go to this object: once the wait is over
    // it is gone, and a late call is dropped with it.
    QObject context;
    QPointer<TForm_Progress> box;
    auto finished = [&] {
        if (box) box->RequestStop();
    };
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        doneCv.notify_all();
        QMetaObject::invokeMethod(&context, finished, Qt::QueuedConnection);
    });

    // A short wait is waited out as before, with no event handled meanwhile:
    // nothing else of the program runs in the middle of a quick request.
    {
        std::unique_lock lock(mutex);
        doneCv.wait_for(lock, std::chrono::milliseconds(kShowAfterMs), [&] { return done.load(); });
    }

    if (!done) {
        // The one progress window, unless a wait already shows it.
        std::unique_ptr<TForm_Progress> own;
        if (!Form_Progress) Form_Progress = new TForm_Progress();
        if (Form_Progress->isVisible()) {
            own = std::make_unique<TForm_Progress>();
            box = own.get();
        } else {
            box = Form_Progress.data();
        }
        box->Arm();
        box->lbl1()->setText(QString::fromStdString(label));
        if (stop)
            box->SetStopAction([stop] { *stop = true; });
        else
            box->SetStopAction({});
        if (!done) {
            ArrowCursor arrow;
            box->exec();
        }
        if (box) box->SetStopAction({});
    }
    // Should the window have closed early, the wait still ends with the work.
    while (!done) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    // The worker's last act is the queued call; it has nothing left to wait for.
    worker.join();
    if (error) std::rethrow_exception(error);
}

void InstallWaitWindow() { SetWaitHook(&g_hook); }

void RemoveWaitWindow() { SetWaitHook(nullptr); }

}  // namespace pwmt
