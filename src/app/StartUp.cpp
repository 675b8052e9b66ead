#include "app/StartUp.h"

#include <QApplication>
#include <QEvent>
#include <QLocale>
#include <QTimer>

#include "app/AppApplication.h"
#include "app/QtTranslations.h"
#include "declarations/additions/AdditionNavigation.h"
#include "declarations/changes/ChangeNavigation.h"
#include "declarations/changes/Unit_ZZEmployeeInfo.h"
#include "declarations/first_enrolments/FirstEnrolmentNavigation.h"
#include "declarations/leavers/LeaverNavigation.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/ui/DownloadFolder.h"
#include "foundation/ui/KeyboardWalk.h"
#include "foundation/ui/QtPrompter.h"
#include "platform/secret/LibsecretStore.h"
#include "queries/CertificateNavigation.h"
#include "queries/QueryNavigation.h"
#include "shell/MainUnitPWMT.h"
#include "shell/ProxyState.h"
#include "shell/Unit_PWMTLogin.h"
#include "shell/Unit_Progress.h"
#include "shell/WaitWindow.h"
#include "shell/WindowLook.h"

namespace pwmt {

namespace {

// Tells when the region login has been painted for the first time: after its first paint
// event, once the painting has been handed to the window system.
class LoginPaintWatch : public QObject {
public:
    LoginPaintWatch(std::function<void()> painted, QObject* parent)
        : QObject(parent), painted_(std::move(painted)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!fired_ && event->type() == QEvent::Paint && Form_PWMTLogin &&
            watched == Form_PWMTLogin.data()) {
            fired_ = true;
            // Queued: runs once this paint and its flush are done.
            QTimer::singleShot(0, this, [this] { painted_(); });
        }
        return false;
    }

private:
    std::function<void()> painted_;
    bool fired_ = false;
};

}  // namespace

int RunProgram(int argc, char** argv, const StartUpHooks& hooks) {
    // Dates are shown and read as yyyy-MM-dd whatever the user's locale.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("捷申宝"));
    QApplication::setApplicationDisplayName(QStringLiteral("捷申宝"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(ProgramIcon());
    InstallQtTranslations(app);
    InstallKeyboardWalk();

    QtPrompter prompter;
    SetPrompter(&prompter);
    LibsecretStore secrets;
    SetSecretStore(&secrets);
    // What an installation writes: the folder files are saved to.
    SeedInstalledDownloadFolder();
    // The browser engine, and the OpenGL it may draw with, come with the first
    // browser (the default factory).

    auto* main = new TForm_MainPWMT();
    Form_MainPWMT = main;
    // Business windows of the declaration areas open from the navigation bar.
    RegisterAdditionNavigation(*main);
    RegisterFirstEnrolmentNavigation(*main);
    RegisterLeaverNavigation(*main);
    RegisterChangeNavigation(*main);
    RegisterQueryNavigation(*main);
    RegisterCertificateNavigation(*main);
    RegisterActiveStaffNavigation(*main);
    CreateDMHttp();
    // Browser tabs go through the request layer's proxy from the first page on.
    ShareProxyWithBrowsers(DMHttp().Proxy());
    Form_Progress = new TForm_Progress(main);
    // Requests and workbook reads wait in a worker from here on.
    InstallWaitWindow();

    if (hooks.LoginShown) app.installEventFilter(new LoginPaintWatch(hooks.LoginShown, &app));

    main->showMaximized();
    const int code = app.exec();
    RemoveWaitWindow();
    delete Form_MainPWMT.data();
    DestroyDMHttp();
    SetSecretStore(nullptr);
    SetPrompter(nullptr);
    return code;
}

}  // namespace pwmt
