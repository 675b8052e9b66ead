/*
 * Reaches the main window's one login state through the global main-window pointer, in a raising
 * form and a null-returning form, and gives business code small routes to main-window parts. Most
 * of these functions check the pointer first, which FormClose clears when the window closes.
 */
#include "shell/LoginState.h"

#include "foundation/UnitCommonExp.h"
#include "shell/MainUnitPWMT.h"
#include "shell/MainWindowServices.h"

namespace pwmt {

TLoginState& LoginState() {
    if (!Form_MainPWMT) throw EASCException("主窗口不存在！");
    return Form_MainPWMT->Login();
}

TLoginState* FindLoginState() { return Form_MainPWMT ? &Form_MainPWMT->Login() : nullptr; }

// Raises, through LoginState(), when there is no main window.
QDate ServerDate() { return LoginState().ServerDateTime.date(); }

// Also falls back when the stored time is invalid, as a default-constructed QDateTime is before
// any login sets it.
QDate ServerDateOrToday() {
    const TLoginState* login = FindLoginState();
    return login && login->ServerDateTime.isValid() ? login->ServerDateTime.date()
                                                    : QDate::currentDate();
}

QWidget* MainWindowWidget() { return Form_MainPWMT.data(); }

QProgressBar* MainProgressBar() { return Form_MainPWMT ? Form_MainPWMT->ProgressBar1() : nullptr; }

QWidget* MainProgressPanel() { return Form_MainPWMT ? Form_MainPWMT->Panel1() : nullptr; }

void ShowMainWebPage(const std::string& pageKey) {
    if (Form_MainPWMT) Form_MainPWMT->ShowWebPage(pageKey);
}

void SetMainNavigationAction(TForm_MainPWMT& main, const QString& caption,
                             std::function<void()> action) {
    main.SetNavigationAction(caption, std::move(action));
}

}  // namespace pwmt
