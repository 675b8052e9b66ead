#pragma once
// Child windows of the main window's MDI area: one global instance per window
// class, created on first use, shown maximised, destroyed when closed (which
// clears the instance pointer, so the next use creates a new window). A
// window prepares itself once in FirstShow().
#include <QMdiSubWindow>
#include <QPointer>

#include "foundation/ui/FirstShow.h"

namespace pwmt {

class TMdiChildWindow : public WithFirstShow<QMdiSubWindow> {
    Q_OBJECT
public:
    // The window's content is an empty widget that the window owns; a form
    // lays itself out on Content().
    explicit TMdiChildWindow(QWidget* parent = nullptr);
    ~TMdiChildWindow() override;

    QWidget* Content() const { return widget(); }

    // The close action is "free": closing the window destroys it.
    void FormClose();

protected:
    // Runs each time the window becomes the active one (not again while it
    // stays active, whatever state changes the area reports on the way).
    virtual void Activated() {}
    void closeEvent(QCloseEvent* e) override;

private:
    bool active_ = false;
};

// Puts the window into the main window's MDI area (when there is one) and
// shows it maximised and active.
void ShowMdiChild(QMdiSubWindow* window);

// The global-instance protocol: creates the window when the pointer is empty,
// then shows it. T needs a constructor taking a parent widget.
template <class T>
T* OpenMdiChild(QPointer<T>& instance) {
    if (!instance) instance = new T(nullptr);
    ShowMdiChild(instance);
    return instance;
}

}  // namespace pwmt
