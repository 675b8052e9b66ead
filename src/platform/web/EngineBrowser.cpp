// The browser over QtWebEngine, built as a module the program loads on its
// first browser (see CreateEngineBrowser).
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QNetworkProxy>
#include <QPageSetupDialog>
#include <QPaintEngine>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QQuickWindow>
#include <QScreen>
#include <QStackedLayout>
#include <QToolBar>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>

#include "foundation/Prompter.h"
#include "platform/web/WebBrowser.h"

namespace pwmt {

namespace {

// A page goes to a printer as one picture per sheet, drawn at the printer's
// resolution up to this (an A4 sheet at 600 dpi is a 140 MB picture while it
// is drawn; at the 1200 dpi Qt gives a file printer, four times that).
constexpr int kMaxSheetDpi = 600;
// The preview keeps every sheet's picture for as long as it is open.
constexpr int kPreviewDpi = 150;

bool PrintsToPdfFile(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
}

// A page printed to a PDF file is written by the engine to a file of its own
// beside the target and renamed over the target once whole: a failure (a
// full disk) leaves the earlier file, or nothing, and is told by name.
QString PdfSideFile(const QString& target) {
    const std::filesystem::path path(target.toStdString());
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::string name = path.filename().string();
    if (name.size() > 200) {
        size_t end = 200;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
        name.resize(end);
    }
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<size_t> pick(0, sizeof letters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string side = "." + name + ".";
        for (int i = 0; i < 6; ++i) side += letters[pick(random)];
        side += ".part";
        const std::string full = (folder / side).string();
        // Made new here, never through a link planted under its name.
        const int fd =
            ::open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return QString::fromStdString(full);
        }
        if (errno != EEXIST) break;
    }
    return {};
}

// The side file is done: renamed over the target when whole, else removed
// and the clerk told.
void FinishPagePdf(const QString& side, const QString& target, bool written, bool earlier) {
    const std::string sidePath = side.toStdString();
    const std::string targetPath = target.toStdString();
    int error = 0;
    if (written) {
        const int fd = ::open(sidePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0 || ::fsync(fd) != 0) error = errno;
        if (fd >= 0) ::close(fd);
        if (error == 0 && ::rename(sidePath.c_str(), targetPath.c_str()) != 0) error = errno;
        if (error == 0) return;
    } else {
        // The engine does not say why: a disk with little room left is the
        // likely cause.
        struct statvfs room {};
        const std::filesystem::path folder = std::filesystem::path(targetPath).parent_path();
        error = ::statvfs(folder.c_str(), &room) == 0 &&
                        static_cast<unsigned long long>(room.f_bavail) * room.f_frsize < (1u << 20)
                    ? ENOSPC
                    : EIO;
    }
    ::unlink(sidePath.c_str());
    CurrentPrompter().Message(PromptIcon::Error, "捷申宝",
                              PageFileNotSavedText(targetPath, error, earlier));
}

// Prints the page to the PDF file target through a side file (above); done,
// when given, runs once the file is finished, whatever happened.
void PrintPageToPdf(QWebEnginePage* page, const QString& target, const QPageLayout& layout,
                    const QPageRanges& ranges, const std::function<void()>& done = {}) {
    std::error_code exists;
    const bool earlier = std::filesystem::exists(target.toStdString(), exists);
    const QString side = PdfSideFile(target);
    if (side.isEmpty()) {
        const int error = errno;
        CurrentPrompter().Message(PromptIcon::Error, "捷申宝",
                                  PageFileNotSavedText(target.toStdString(), error, earlier));
        if (done) done();
        return;
    }
    // Tied to the page, which outlives a browser closed meanwhile.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        QObject::connect(page, &QWebEnginePage::pdfPrintingFinished, page,
                         [connection, side, target, earlier, done](const QString& file, bool ok) {
                             if (file != side) return;
                             QObject::disconnect(*connection);
                             FinishPagePdf(side, target, ok, earlier);
                             if (done) done();
                         });
    page->printToPdf(side, layout, ranges);
}

// A download or a saved page the engine could not finish is told by the
// file's name; the engine writes beside the file and renames it when done,
// so an earlier file of the name is still there.
void TellWhenInterrupted(QWebEngineDownloadRequest* d, const std::string& path, bool earlier) {
    QObject::connect(d, &QWebEngineDownloadRequest::isFinishedChanged, d, [d, path, earlier] {
        if (!d->isFinished() || d->state() != QWebEngineDownloadRequest::DownloadInterrupted)
            return;
        std::error_code exists;
        const bool kept = earlier && std::filesystem::exists(path, exists);
        std::string reason;
        switch (d->interruptReason()) {
            case QWebEngineDownloadRequest::FileNoSpace:
            case QWebEngineDownloadRequest::FileTooLarge: reason = "磁盘空间不足"; break;
            case QWebEngineDownloadRequest::FileAccessDenied: reason = "没有权限"; break;
            case QWebEngineDownloadRequest::FileNameTooLong: reason = "文件名太长"; break;
            case QWebEngineDownloadRequest::FileFailed:
            case QWebEngineDownloadRequest::FileTransientError:
            case QWebEngineDownloadRequest::FileVirusInfected:
            case QWebEngineDownloadRequest::FileBlocked:
            case QWebEngineDownloadRequest::FileSecurityCheckFailed:
            case QWebEngineDownloadRequest::FileTooShort:
            case QWebEngineDownloadRequest::FileHashMismatch: reason = "磁盘读写出错"; break;
            default: reason = "下载中断"; break;
        }
        CurrentPrompter().Message(PromptIcon::Error, "捷申宝",
                                  PageFileNotSavedText(path, reason, kept));
    });
}

// The resolution Qt reports for the printer chosen (its own when it names
// one), within the bound above.
int SheetResolution(const QPrinter& printer) {
    QPrinter probe(QPrinter::HighResolution);
    if (printer.outputFormat() == QPrinter::NativeFormat)
        probe.setPrinterName(printer.printerName());
    return std::clamp(probe.resolution(), 96, kMaxSheetDpi);
}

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

// Qt's preview opens at a size that hides the toolbar's last buttons (the
// print button among them) behind "»": it opens maximised on its screen, as
// the reports' preview does, and never narrower than its toolbar.
void ShowWholeToolbar(QPrintPreviewDialog& dialog) {
    const QWidget* anchor = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    QScreen* screen =
        anchor && anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    if (screen) dialog.setGeometry(screen->availableGeometry());
    if (auto* bar = dialog.findChild<QToolBar*>()) {
        const QMargins m = dialog.layout() ? dialog.layout()->contentsMargins() : QMargins();
        dialog.setMinimumWidth(
            std::min(bar->sizeHint().width() + m.left() + m.right(),
                     screen ? screen->availableGeometry().width() : QWIDGETSIZE_MAX));
    }
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
}

class EngineBrowser final : public WebBrowser {
public:
    explicit EngineBrowser(QWidget* parent)
        : WebBrowser(parent), printer_(QPrinter::HighResolution) {
        layout_ = new QStackedLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        view_ = new QWebEngineView(this);
        page_ = new EnginePage(this, view_);
        view_->setPage(page_);
        layout_->addWidget(view_);
        // In place of a page whose process has gone: the tab says so.
        notice_ = new QLabel(
            QStringLiteral("网页无法显示：显示网页的进程意外结束。请刷新或重新打开。"), this);
        notice_->setObjectName(QStringLiteral("PageNotice"));
        notice_->setAlignment(Qt::AlignCenter);
        notice_->setWordWrap(true);
        layout_->addWidget(notice_);
        connect(page_, &QWebEnginePage::renderProcessTerminated, this,
                [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                    if (status != QWebEnginePage::NormalTerminationStatus)
                        layout_->setCurrentWidget(notice_);
                });
        connect(page_, &QWebEnginePage::loadStarted, this,
                [this] { layout_->setCurrentWidget(view_); });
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
        // A failed file is told by PrintPageToPdf.
        connect(page_, &QWebEnginePage::pdfPrintingFinished, this, [this](const QString&, bool) {
            printing_ = false;
            pdfPending_ = false;
        });
        // A page's own print button (window.print()) prints as the menu does.
        connect(view_, &QWebEngineView::printRequested, this, &EngineBrowser::Print,
                Qt::QueuedConnection);
        WatchDownloads(page_->profile());
    }

    ~EngineBrowser() override {
        // A PDF still being written needs its page (the engine fails on a page
        // gone before it reports): the page stays until the file is done.
        if (pdfPending_) {
            page_->setParent(QCoreApplication::instance());
            connect(page_, &QWebEnginePage::pdfPrintingFinished, page_, &QObject::deleteLater);
        }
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
        // A PDF file comes from the engine's own PDF: its text stays text.
        if (PrintsToPdfFile(printer_)) {
            pdfPending_ = true;
            QPointer<EngineBrowser> self(this);
            PrintPageToPdf(page_, printer_.outputFileName(), printer_.pageLayout(),
                           printer_.pageRanges(), [self] {
                               if (!self) return;
                               self->printing_ = false;
                               self->pdfPending_ = false;
                           });
            return;
        }
        printer_.setResolution(SheetResolution(printer_));
        view_->print(&printer_);
    }
    void PrintPreview() override {
        if (printing_) return;
        QPrintPreviewDialog dialog(&printer_, this);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) {
            QEventLoop loop;
            printing_ = true;
            // The preview paints into pictures; its print button onto the printer.
            const bool preview =
                p->paintEngine() && p->paintEngine()->type() == QPaintEngine::Picture;
            if (!preview && PrintsToPdfFile(*p)) {
                QPointer<QEventLoop> waiting(&loop);
                PrintPageToPdf(page_, p->outputFileName(), p->pageLayout(), p->pageRanges(),
                               [waiting] {
                                   if (!waiting) return;
                                   // Finished before the wait began: no wait.
                                   waiting->setProperty("pwmtFinished", true);
                                   waiting->quit();
                               });
            } else {
                p->setResolution(preview ? kPreviewDpi : SheetResolution(*p));
                connect(view_, &QWebEngineView::printFinished, &loop, &QEventLoop::quit);
                view_->print(p);
            }
            if (!loop.property("pwmtFinished").toBool()) loop.exec();
        });
        ShowWholeToolbar(dialog);
        dialog.exec();
        printing_ = false;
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
        std::error_code exists;
        saveEarlier_ = std::filesystem::exists(*path, exists);
        page_->save(file, format);
    }

private:
    // Downloads of this browser's pages go where the user says.
    void WatchDownloads(QWebEngineProfile* profile) {
        connect(profile, &QWebEngineProfile::downloadRequested, this,
                [this](QWebEngineDownloadRequest* d) {
                    if (d->page() != page_ || d->isSavePageDownload()) {
                        if (d->isSavePageDownload() && d->page() == page_) {
                            TellWhenInterrupted(d,
                                                QDir(d->downloadDirectory())
                                                    .filePath(d->downloadFileName())
                                                    .toStdString(),
                                                saveEarlier_);
                            connect(d, &QWebEngineDownloadRequest::isFinishedChanged, this,
                                    [this] { emit DownloadComplete(); });
                        }
                        return;
                    }
                    // Proposed in the download folder the user set, not the
                    // engine's own.
                    // The name is the server's: cleaned before it is proposed.
                    auto path = CurrentPrompter().SaveFileName(
                        "另存为", "", DownloadFileName(d->downloadFileName()).toStdString(), "");
                    if (!path) {
                        d->cancel();
                        emit DownloadComplete();
                        return;
                    }
                    const std::filesystem::path chosen(*path);
                    d->setDownloadDirectory(QString::fromStdString(chosen.parent_path().string()));
                    d->setDownloadFileName(QString::fromStdString(chosen.filename().string()));
                    std::error_code exists;
                    TellWhenInterrupted(d, *path, std::filesystem::exists(chosen, exists));
                    connect(d, &QWebEngineDownloadRequest::isFinishedChanged, this,
                            [this] { emit DownloadComplete(); });
                    d->accept();
                });
    }

    QStackedLayout* layout_ = nullptr;
    QWebEngineView* view_ = nullptr;
    EnginePage* page_ = nullptr;
    QLabel* notice_ = nullptr;
    QPrinter printer_;
    bool printing_ = false;
    bool pdfPending_ = false;
    bool saveEarlier_ = false;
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

// Before the first view: Qt Quick's software backend, so the view is painted
// like any widget and the engine composes its pages in software; the window
// around it then needs no OpenGL.
extern "C" Q_DECL_EXPORT void pwmt_draw_pages_in_software() {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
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
