#include "platform/web/WebBrowser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLibrary>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QRegularExpression>
#include <QStringList>
#include <QVBoxLayout>
#include <QtGlobal>
#include <mutex>

#include "foundation/FileNames.h"
#include "foundation/WholeFile.h"
#include "foundation/ui/DownloadFolder.h"

// Qt's context that every OpenGL context made later shares with (exported by
// Qt GUI; the engine declares them the same way).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace pwmt {

namespace {

BrowserDrawing g_drawing = BrowserDrawing::Undecided;
QOpenGLContext* g_shareContext = nullptr;

// After the engine's own clean-up, which is registered later and so runs first.
void DropShareContext() {
    if (qt_gl_global_share_context() == g_shareContext) qt_gl_set_global_share_context(nullptr);
    delete g_shareContext;
    g_shareContext = nullptr;
}

// The name of the renderer a context draws with; empty when it cannot draw.
QString RendererOf(QOpenGLContext* context) {
    if (!context->isValid()) return {};
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (!surface.isValid() || !context->makeCurrent(&surface)) return {};
    const auto* name = context->functions()->glGetString(GL_RENDERER);
    QString renderer = name ? QString::fromLatin1(reinterpret_cast<const char*>(name)) : QString();
    context->doneCurrent();
    return renderer;
}

// Runs before the engine is loaded. The engine shares its OpenGL textures with
// Qt through the global share context, which must exist by then (the engine
// would otherwise take itself for a plug-in loaded too late and say so). Made
// here rather than before the application: Qt would then load the whole GL
// stack before the region login shows.
BrowserDrawing PrepareEngineGraphics() {
    QOpenGLContext* context = qt_gl_global_share_context();
    if (!context) {
        g_shareContext = new QOpenGLContext;
        g_shareContext->setFormat(QSurfaceFormat::defaultFormat());
        // Kept even when it fails, as the engine itself would: it then turns
        // its own OpenGL off.
        g_shareContext->create();
        qt_gl_set_global_share_context(g_shareContext);
        qAddPostRoutine(DropShareContext);
        context = g_shareContext;
    }
    // The engine reports its graphics set-up at length on every start; asked
    // for through QT_LOGGING_RULES it still does.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));

    // A backend chosen through Qt's own variables stands.
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") ||
        qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("software")
                   ? BrowserDrawing::Software
                   : BrowserDrawing::OpenGL;
    const QString renderer = RendererOf(context);
    if (renderer.isEmpty()) {
        qInfo("No OpenGL context could be made: browser pages are drawn in software.");
        return BrowserDrawing::Software;
    }
    // A software renderer would compose the whole window holding a browser,
    // on every repaint, on the processor.
    return IsSoftwareRenderer(renderer) ? BrowserDrawing::Software : BrowserDrawing::OpenGL;
}

WebBrowserFactory& Factory() {
    static WebBrowserFactory factory;
    return factory;
}

using CreateFunction = WebBrowser* (*)(QWidget*);
using ProxyFunction = void (*)(const BrowserProxy*);
using DrawingFunction = void (*)();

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
        bool prepared = false;
        for (const QString& file : candidates) {
            if (!QFileInfo::exists(file)) continue;
            if (!prepared) g_drawing = PrepareEngineGraphics();
            prepared = true;
            QLibrary library(file);
            // Kept loaded for the run: its browsers live until the program ends.
            library.setLoadHints(QLibrary::PreventUnloadHint);
            auto fn =
                reinterpret_cast<CreateFunction>(library.resolve("pwmt_create_engine_browser"));
            auto proxy =
                reinterpret_cast<ProxyFunction>(library.resolve("pwmt_set_application_proxy"));
            auto software =
                reinterpret_cast<DrawingFunction>(library.resolve("pwmt_draw_pages_in_software"));
            if (fn && proxy && software) {
                // Before the engine's first view.
                if (g_drawing == BrowserDrawing::Software) software();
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

// Stands in when the engine cannot be loaded: a page that goes nowhere and
// says why, so the windows built around a browser still work.
class NoEngineBrowser final : public WebBrowser {
public:
    explicit NoEngineBrowser(QWidget* parent) : WebBrowser(parent) {
        auto* layout = new QVBoxLayout(this);
        auto* notice = new QLabel(QStringLiteral("网页无法显示：浏览器组件未能加载。"), this);
        notice->setObjectName(QStringLiteral("PageNotice"));
        notice->setAlignment(Qt::AlignCenter);
        layout->addWidget(notice);
    }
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
    // A title is the server's text: no control or format characters, and
    // room left for the extension.
    QString name =
        QString::fromStdString(
            FitFileName(WithoutControlAndFormat(pageTitle.toStdString()), kMaxFileNameBytes - 8))
            .trimmed();
    name.replace(QRegularExpression(R"([\\/:*?"<>|])"), "_");
    return name.isEmpty() ? QStringLiteral("page") : name;
}

QString DownloadFileName(const QString& serverName) {
    QString name =
        QString::fromStdString(FitFileName(WithoutControlAndFormat(serverName.toStdString())));
    name.replace(QRegularExpression(R"([\\/])"), "_");
    return name;
}

std::string PageFileNotSavedText(const std::string& path, int errnum, bool earlierKept) {
    return WriteFailureText(path, errnum, earlierKept);
}

std::string PageFileNotSavedText(const std::string& path, const std::string& reason,
                                 bool earlierKept) {
    return FileNotSavedText(path, reason, earlierKept);
}

void ProposePagePrintFile(QWidget* printDialog, const QString& pageTitle) {
    ProposePrintFileInDownloadFolder(printDialog, PageFileName(pageTitle).toStdString());
}

BrowserDrawing CurrentBrowserDrawing() { return g_drawing; }

bool IsSoftwareRenderer(const QString& glRenderer) {
    // Mesa's llvmpipe, softpipe and swrast, and the names other drivers give
    // their software fallbacks.
    static const QRegularExpression software(
        QStringLiteral(R"(llvmpipe|softpipe|swrast|software (rasteri[sz]er|renderer))"),
        QRegularExpression::CaseInsensitiveOption);
    return software.match(glRenderer).hasMatch();
}

WebBrowser* CreateEngineBrowser(QWidget* parent) {
    if (CreateFunction create = EngineEntry()) return create(parent);
    return new NoEngineBrowser(parent);
}

}  // namespace pwmt
