// The program starts without the transfer, secret-store, workbook and
// printing libraries: each is mapped into the process only when first used,
// and then does its work for real.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "app/StartUp.h"
#include "app/StartUpFolder.h"
#include "foundation/IniFile.h"
#include "foundation/Registry.h"
#include "platform/desktop/DesktopApplications.h"
#include "platform/http/HttpGetClient.h"
#include "platform/report/ReportEngine.h"
#include "platform/workbook/Workbook.h"
#include "shell/Unit_PWMTLogin.h"
#include "support/FakeAgency.h"
#include "support/TempProgramFolder.h"

using namespace pwmt;

namespace {

// Whether a shared object whose file name starts with `name` is mapped now.
bool Mapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const auto slash = line.rfind('/');
        if (slash != std::string::npos && line.compare(slash + 1, name.size(), name) == 0)
            return true;
    }
    return false;
}

struct Library {
    const char* layer;
    const char* file;
};
// libcurl comes with the first transfer, GIO with the first question about a
// document's type, libzip and libxlsxwriter with the first .xlsx, print
// support with the first report sent to a printer or the preview, libsecret
// with the first question to the Secret Service.
constexpr Library kDeferred[] = {{"transfers", "libcurl.so"},
                                 {"desktop applications", "libgio-2.0.so"},
                                 {"secret store", "libsecret-1.so"},
                                 {"workbook reader", "libzip.so"},
                                 {"workbook writer", "libxlsxwriter.so"},
                                 {"printing", "libQt6PrintSupport.so"}};

// Runs `fn` on the next modal window that opens.
void OnNextModal(std::function<void(QWidget*)> fn) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fn] {
        if (QWidget* w = QApplication::activeModalWidget(); w && w->isVisible()) {
            timer->deleteLater();
            timer->stop();
            fn(w);
        }
    });
    timer->start(20);
}

}  // namespace

TEST(FirstUse, TheRegionLoginShowsWithoutTheSecretWorkbookAndPrintingLibraries) {
    test::TempProgramFolder home;
    test::FakeAgency agency;
    test::PrepareStartUpFolder(home, agency);
    // No session bus at start, as on the benchmark's display: the region
    // login's proxy password then never asks the Secret Service.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string oldBus = bus ? bus : "";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");

    for (const Library& l : kDeferred)
        ASSERT_FALSE(Mapped(l.file)) << l.file << " is linked into the test program";

    std::vector<std::string> atLogin, afterUse;
    std::string downloaded, secretRead, cellRead;
    bool genericType = true;
    agency.OnPath("/first.txt", [](const test::RecordedRequest&) {
        test::Reply r;
        r.Body = "第一个文件";
        return r;
    });
    bool previewShown = false;
    StartUpHooks hooks;
    hooks.LoginShown = [&] {
        for (const Library& l : kDeferred)
            if (Mapped(l.file)) atLogin.push_back(l.file);

        // A file comes from the server.
        downloaded = HttpGetClient().Get(agency.BaseUrl() + "/first.txt", {});

        // The desktop is asked about a type (one it cannot know).
        genericType = IsGenericMimeType("application/x-pwmt-sealed");

        // The Secret Service is asked (this bus answers nothing, so the
        // password stays in memory for the run).
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
        {
            Registry reg;
            reg.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", true);
            reg.WriteString("ProxyUsrPwd", "p@ss");
            secretRead = reg.ReadString("ProxyUsrPwd");
        }
        // A workbook is written and read back.
        const std::string book = home.File("first.xlsx").string();
        WorkbookWriter writer(book);
        writer.SetCell(2, 3, "职工1");
        writer.Save();
        cellRead = WorkbookReader(book).Cell(2, 3);
        // A report goes to the preview.
        ReportEngine engine;
        engine.SetProjectFolder(PWMT_REPORTS_SOURCE_DIR);
        auto& t = engine.Table("ClientDataSet1");
        for (const char* f : {"xh", "xm", "shbzm", "csny", "cjgzny", "cbny", "jlgzny", "grsf",
                              "ygxs", "whcd", "fyzk", "hkxz", "hkszd", "gsjs", "reason", "sbjgbz"})
            t.AddField(f, 20);
        t.CreateDataSet();
        t.SetValue(t.Append(), "xm", "职工1");
        engine.SelectReport("ZengYuanReport6");
        OnNextModal([&](QWidget* options) {
            options->findChild<QRadioButton*>("rbPreview")->setChecked(true);
            OnNextModal([&](QWidget* preview) {
                previewShown = true;
                preview->close();
            });
            options->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        engine.Execute(Form_PWMTLogin);

        for (const Library& l : kDeferred)
            if (Mapped(l.file)) afterUse.push_back(l.file);
        Form_PWMTLogin->reject();
    };
    char arg0[] = "pwmt";
    char* argv[] = {arg0, nullptr};
    int argc = 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    EXPECT_EQ(RunProgram(argc, argv, hooks), 0);
    if (bus)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", oldBus.c_str(), 1);
    else
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");

    EXPECT_EQ(atLogin, std::vector<std::string>{}) << "mapped before the region login was used";
    std::vector<std::string> all;
    for (const Library& l : kDeferred) all.push_back(l.file);
    EXPECT_EQ(afterUse, all);
    EXPECT_EQ(downloaded, "第一个文件");
    EXPECT_FALSE(genericType);
    EXPECT_EQ(secretRead, "p@ss");
    EXPECT_EQ(cellRead, "职工1");
    EXPECT_TRUE(previewShown);
}
