#include "StartUp.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>

#include "AdditionNavigation.h"
#include "AppApplication.h"
#include "CertificateNavigation.h"
#include "ChangeNavigation.h"
#include "DownloadFolder.h"
#include "FirstEnrolmentNavigation.h"
#include "LeaverNavigation.h"
#include "LibsecretStore.h"
#include "MainUnitPWMT.h"
#include "ProxyState.h"
#include "QtPrompter.h"
#include "QtTranslations.h"
#include "QueryNavigation.h"
#include "UnitHttpClient.h"
#include "Unit_PWMTLogin.h"
#include "Unit_Progress.h"
#include "Unit_ZZEmployeeInfo.h"
#include "WindowLook.h"

namespace pwmt {

int RunProgram(int argc, char** argv, const StartUpHooks& hooks) {
    // Dates are shown and read as yyyy-MM-dd whatever the user's locale.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // The browser engine is loaded after the region login shows; it shares
    // OpenGL contexts, which must be asked for before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("捷申宝"));
    QApplication::setApplicationDisplayName(QStringLiteral("捷申宝"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(ProgramIcon());
    InstallQtTranslations(app);

    QtPrompter prompter;
    SetPrompter(&prompter);
    LibsecretStore secrets;
    SetSecretStore(&secrets);
    // What an installation writes: the folder files are saved to.
    SeedInstalledDownloadFolder();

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

    if (hooks.LoginShown) {
        auto* poll = new QTimer(&app);
        poll->setInterval(1);
        QObject::connect(poll, &QTimer::timeout, [poll, hooks] {
            if (Form_PWMTLogin && Form_PWMTLogin->isVisible()) {
                poll->stop();
                hooks.LoginShown();
            }
        });
        poll->start();
    }

    main->showMaximized();
    const int code = app.exec();
    delete Form_MainPWMT.data();
    DestroyDMHttp();
    SetSecretStore(nullptr);
    SetPrompter(nullptr);
    return code;
}

}  // namespace pwmt
