// The browser over QtWebEngine, built as a module the program loads on its
// first browser (see CreateEngineBrowser).
#include <QEventLoop>
#include <QNetworkProxy>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <filesystem>

#include "foundation/Prompter.h"
#include "platform/web/WebBrowser.h"

namespace pwmt {

namespace {

class EngineBrowser;

class EnginePage final : public QWebEnginePage {
public:
    EnginePage(EngineBrowser* browser, QObject* parent)
        : QWebEnginePage(parent), browser_(browser) {}
    bool programNavigation = false;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    EngineBrowser* browser_;
};

class EngineBrowser final : public WebBrowser {
public:
    explicit EngineBrowser(QWidget* parent) : WebBrowser(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        view_ = new QWebEngineView(this);
        page_ = new EnginePage(this, view_);
        view_->setPage(page_);
        layout->addWidget(view_);
        connect(page_, &QWebEnginePage::loadFinished, this,
                [this](bool) { emit DocumentComplete(LocationUrl()); });
        connect(page_, &QWebEnginePage::titleChanged, this,
                [this](const QString& t) { emit TitleChange(t); });
        connect(page_, &QWebEnginePage::loadProgress, this,
                [this](int p) { emit ProgressChange(p); });
        // Reported from the event loop: the handler may free this browser.
        connect(
            page_, &QWebEnginePage::windowCloseRequested, this, [this] { emit WindowClosing(); },
            Qt::QueuedConnection);
        connect(view_, &QWebEngineView::printFinished, this, [this](bool) { printing_ = false; });
        WatchDownloads(page_->profile());
    }

    QWebEnginePage* Page() const { return page_; }

    void Navigate(const QString& url) override {
        page_->programNavigation = true;
        page_->load(QUrl(url));
    }
    void Stop() override { page_->triggerAction(QWebEnginePage::Stop); }
    void Refresh() override { page_->triggerAction(QWebEnginePage::Reload); }
    QString LocationUrl() const override { return page_->url().toString(); }
    QString Title() const override { return page_->title(); }

    void Print() override {
        if (printing_) return;
        QPrintDialog dialog(&printer_, this);
        ProposePagePrintFile(&dialog, Title());
        if (dialog.exec() != QDialog::Accepted) return;
        printing_ = true;
        view_->print(&printer_);
    }
    void PrintPreview() override {
        if (printing_) return;
        QPrintPreviewDialog dialog(&printer_, this);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) {
            QEventLoop loop;
            connect(view_, &QWebEngineView::printFinished, &loop, &QEventLoop::quit);
            printing_ = true;
            view_->print(p);
            loop.exec();
        });
        dialog.exec();
    }
    void PageSetup() override {
        QPageSetupDialog dialog(&printer_, this);
        dialog.exec();
    }
    void SaveAs() override {
        auto path = CurrentPrompter().SaveFileName("另存为", "",
                                                   (PageFileName(Title()) + ".mhtml").toStdString(),
                                                   "网页，全部 (*.mhtml);;网页，仅 HTML (*.html)");
        if (!path) return;
        const QString file = QString::fromStdString(*path);
        const auto format = file.endsWith(".html", Qt::CaseInsensitive) ||
                                    file.endsWith(".htm", Qt::CaseInsensitive)
                                ? QWebEngineDownloadRequest::SingleHtmlSaveFormat
                                : QWebEngineDownloadRequest::MimeHtmlSaveFormat;
        page_->save(file, format);
    }

private:
    // Downloads of this browser's pages go where the user says.
    void WatchDownloads(QWebEngineProfile* profile) {
        connect(profile, &QWebEngineProfile::downloadRequested, this,
                [this](QWebEngineDownloadRequest* d) {
                    if (d->page() != page_ || d->isSavePageDownload()) {
                        if (d->isSavePageDownload() && d->page() == page_)
                            connect(d, &QWebEngineDownloadRequest::isFinishedChanged, this,
                                    [this] { emit DownloadComplete(); });
                        return;
                    }
                    // Proposed in the download folder the user set, not the
                    // engine's own.
                    auto path = CurrentPrompter().SaveFileName(
                        "另存为", "", d->downloadFileName().toStdString(), "");
                    if (!path) {
                        d->cancel();
                        emit DownloadComplete();
                        return;
                    }
                    const std::filesystem::path chosen(*path);
                    d->setDownloadDirectory(QString::fromStdString(chosen.parent_path().string()));
                    d->setDownloadFileName(QString::fromStdString(chosen.filename().string()));
                    connect(d, &QWebEngineDownloadRequest::isFinishedChanged, this,
                            [this] { emit DownloadComplete(); });
                    d->accept();
                });
    }

    QWebEngineView* view_ = nullptr;
    EnginePage* page_ = nullptr;
    QPrinter printer_;
    bool printing_ = false;
};

bool EnginePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    const bool fromProgram = programNavigation && type == NavigationTypeTyped;
    programNavigation = false;
    if (!isMainFrame) return true;
    bool cancel = false;
    emit browser_->BeforeNavigate(url.toString(), fromProgram, &cancel);
    return !cancel;
}

QWebEnginePage* EnginePage::createWindow(WebWindowType) {
    WebBrowser* target = nullptr;
    emit browser_->NewWindow(&target);
    if (auto* engine = dynamic_cast<EngineBrowser*>(target)) return engine->Page();
    return nullptr;
}

}  // namespace

}  // namespace pwmt

extern "C" Q_DECL_EXPORT pwmt::WebBrowser* pwmt_create_engine_browser(QWidget* parent) {
    return new pwmt::EngineBrowser(parent);
}

// QtWebEngine takes its proxy from the application proxy.
extern "C" Q_DECL_EXPORT void pwmt_set_application_proxy(const pwmt::BrowserProxy* proxy) {
    if (proxy->Host.empty()) {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        return;
    }
    QNetworkProxy p(QNetworkProxy::HttpProxy, QString::fromStdString(proxy->Host),
                    static_cast<quint16>(proxy->Port));
    if (!proxy->UserName.empty()) {
        p.setUser(QString::fromStdString(proxy->UserName));
        p.setPassword(QString::fromStdString(proxy->Password));
    }
    QNetworkProxy::setApplicationProxy(p);
}
