#pragma once
// What business windows use of the main window without including it: the
// progress bar and its panel, the portal pages and the navigation items.
#include <QPointer>
#include <QString>
#include <functional>
#include <string>

class QMdiSubWindow;
class QProgressBar;
class QWidget;

namespace pwmt {

class TForm_MainPWMT;

// The main window as the parent of the dialogs a business window opens
// (nullptr without a main window).
QWidget* MainWindowWidget();
// The main window's progress bar and the panel that holds it (nullptr
// without a main window).
QProgressBar* MainProgressBar();
QWidget* MainProgressPanel();
// Opens a portal page in the desktop (see TForm_MainPWMT::ShowWebPage);
// nothing without a main window.
void ShowMainWebPage(const std::string& pageKey);
// Opening a portal page brings the desktop to the front; for a page opened
// on the side (a template link, the reader's download page) the window the
// user came from is put back in front when this scope ends: the main
// window's active child window and the active top-level window.
class KeepFrontWindow {
public:
    KeepFrontWindow();
    ~KeepFrontWindow();
    KeepFrontWindow(const KeepFrontWindow&) = delete;
    KeepFrontWindow& operator=(const KeepFrontWindow&) = delete;

private:
    QPointer<QMdiSubWindow> child_;
    QPointer<QWidget> window_;
};

// Gives a navigation item of the main window its action.
void SetMainNavigationAction(TForm_MainPWMT& main, const QString& caption,
                             std::function<void()> action);

}  // namespace pwmt
