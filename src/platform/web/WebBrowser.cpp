#include "platform/web/WebBrowser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>
#include <QStringList>
#include <QtGlobal>
#include <mutex>

#include "foundation/ui/DownloadFolder.h"

namespace pwmt {

namespace {

WebBrowserFactory& Factory() {
    static WebBrowserFactory factory;
    return factory;
}

using CreateFunction = WebBrowser* (*)(QWidget*);
using ProxyFunction = void (*)(const BrowserProxy*);

struct ProxyShare {
    std::mutex mutex;
    BrowserProxy proxy;
    ProxyFunction apply = nullptr;  // set once the engine is loaded
};
ProxyShare& Share() {
    static ProxyShare share;
    return share;
}

// The engine module: beside the program, else where the build put it.
CreateFunction EngineEntry() {
    static CreateFunction entry = []() -> CreateFunction {
        QStringList candidates;
        if (QCoreApplication::instance())
            candidates << QDir(QCoreApplication::applicationDirPath())
                              .filePath(QStringLiteral(PWMT_BROWSER_MODULE_NAME));
        candidates << QStringLiteral(PWMT_BROWSER_MODULE_BUILT);
        QString errors;
        for (const QString& file : candidates) {
            if (!QFileInfo::exists(file)) continue;
            QLibrary library(file);
            // Kept loaded for the run: its browsers live until the program ends.
            library.setLoadHints(QLibrary::PreventUnloadHint);
            auto fn =
                reinterpret_cast<CreateFunction>(library.resolve("pwmt_create_engine_browser"));
            auto proxy =
                reinterpret_cast<ProxyFunction>(library.resolve("pwmt_set_application_proxy"));
            if (fn && proxy) {
                // The first page already goes through the program's proxy.
                std::lock_guard lock(Share().mutex);
                Share().apply = proxy;
                proxy(&Share().proxy);
                return fn;
            }
            errors += library.errorString() + QLatin1Char('\n');
        }
        qWarning("The browser engine could not be loaded: %s", qUtf8Printable(errors.trimmed()));
        return nullptr;
    }();
    return entry;
}

// Stands in when the engine cannot be loaded: an empty page that goes
// nowhere, so the windows built around a browser still work.
class NoEngineBrowser final : public WebBrowser {
public:
    using WebBrowser::WebBrowser;
    void Navigate(const QString& url) override { location_ = url; }
    void Stop() override {}
    void Refresh() override {}
    QString LocationUrl() const override { return location_; }
    QString Title() const override { return {}; }
    void Print() override {}
    void PrintPreview() override {}
    void PageSetup() override {}
    void SaveAs() override {}

private:
    QString location_;
};

}  // namespace

WebBrowser* CreateWebBrowser(QWidget* parent) {
    if (Factory()) return Factory()(parent);
    return CreateEngineBrowser(parent);
}

void SetWebBrowserFactory(WebBrowserFactory factory) { Factory() = std::move(factory); }

void SetBrowserProxy(const BrowserProxy& proxy) {
    std::lock_guard lock(Share().mutex);
    Share().proxy = proxy;
    if (Share().apply) Share().apply(&Share().proxy);
}

BrowserProxy CurrentBrowserProxy() {
    std::lock_guard lock(Share().mutex);
    return Share().proxy;
}

QString PageFileName(const QString& pageTitle) {
    QString name = pageTitle.trimmed();
    name.replace(QRegularExpression(R"([\\/:*?"<>|])"), "_");
    return name.isEmpty() ? QStringLiteral("page") : name;
}

void ProposePagePrintFile(QWidget* printDialog, const QString& pageTitle) {
    ProposePrintFileInDownloadFolder(printDialog, PageFileName(pageTitle).toStdString());
}

WebBrowser* CreateEngineBrowser(QWidget* parent) {
    if (CreateFunction create = EngineEntry()) return create(parent);
    return new NoEngineBrowser(parent);
}

}  // namespace pwmt
