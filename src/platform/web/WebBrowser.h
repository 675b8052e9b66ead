#pragma once
// The browser control the windows place on themselves: navigate, stop,
// refresh, print, preview, page setup and save as (each prompting the user),
// and the events the windows steer by. The real one stands on QtWebEngine;
// windows create browsers through the factory, so tests can put a scripted
// browser in its place.
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

namespace pwmt {

class WebBrowser : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void Navigate(const QString& url) = 0;
    virtual void Stop() = 0;
    virtual void Refresh() = 0;
    // The address of the page shown (empty before the first navigation).
    virtual QString LocationUrl() const = 0;
    virtual QString Title() const = 0;

    // Commands that prompt the user.
    virtual void Print() = 0;
    virtual void PrintPreview() = 0;
    virtual void PageSetup() = 0;
    virtual void SaveAs() = 0;

signals:
    // Before any navigation of the main frame. fromProgram is true for a
    // navigation the program itself asked for with Navigate. Set cancel to
    // stop it. Handlers run at once (direct connection).
    void BeforeNavigate(const QString& url, bool fromProgram, bool* cancel);
    // The page asks for a new window: a handler sets *target to a browser
    // created through the factory, in which the new window then opens. Left
    // null, the new window is refused.
    void NewWindow(pwmt::WebBrowser** target);
    void DocumentComplete(const QString& url);
    void TitleChange(const QString& title);
    void ProgressChange(int percent);
    void DownloadComplete();
    // The page closed its own window (window.close()).
    void WindowClosing();
};

using WebBrowserFactory = std::function<WebBrowser*(QWidget* parent)>;

// Creates a browser with the factory in force (QtWebEngine unless a test set another).
WebBrowser* CreateWebBrowser(QWidget* parent);
// Replaces the factory; an empty one restores QtWebEngine.
void SetWebBrowserFactory(WebBrowserFactory factory);

// The proxy the browser tabs go through; no host means none. Set as the
// application proxy (which the engine follows) as soon as the engine module
// is loaded, and at once when it is.
struct BrowserProxy {
    std::string Host;
    int Port = 0;
    std::string UserName;
    std::string Password;
    bool operator==(const BrowserProxy&) const = default;
};
void SetBrowserProxy(const BrowserProxy& proxy);
BrowserProxy CurrentBrowserProxy();

// A file name for a page: its title without the characters a file name
// cannot hold, "page" when nothing is left.
QString PageFileName(const QString& pageTitle);
// A page's print dialog proposes its "print to file" as the page's file name
// (.pdf) in the download folder, like the program's other prints. The engine
// module calls both from the program.
void ProposePagePrintFile(QWidget* printDialog, const QString& pageTitle);
// The name a download from a web page is proposed under: the server's name
// without control and format characters, short enough for the file system.
QString DownloadFileName(const QString& serverName);
// What the clerk is told when a page's PDF file, a saved page or a download
// could not be written: by errno, or with the reason in words.
std::string PageFileNotSavedText(const std::string& path, int errnum, bool earlierKept);
std::string PageFileNotSavedText(const std::string& path, const std::string& reason,
                                 bool earlierKept);

// The QtWebEngine browser (used by the default factory), from the engine
// module loaded on first use. Should the module not load, a browser that
// only says the page cannot be shown takes its place.
WebBrowser* CreateEngineBrowser(QWidget* parent);

// How the engine's pages reach the screen, chosen once, just before the
// engine loads: through OpenGL where a graphics card draws, else in software
// (no OpenGL at all, or only a software renderer such as llvmpipe), so that a
// window holding a browser is painted like any other window.
enum class BrowserDrawing { Undecided, OpenGL, Software };
BrowserDrawing CurrentBrowserDrawing();
// Whether an OpenGL renderer's name (GL_RENDERER) is a software rasteriser.
bool IsSoftwareRenderer(const QString& glRenderer);

}  // namespace pwmt
