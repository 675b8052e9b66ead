// Switching between the portal services in the desktop, and the pages the
// navigation bar opens.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include "foundation/IniFile.h"
#include "foundation/ProgramFolder.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitLog.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/ModalWindows.h"
#include "platform/web/WebBrowser.h"
#include "shell/DesktopOpen.h"
#include "shell/MainUnitPWMT.h"
#include "shell/Unit_Desktop.h"
#include "shell/Unit_ErrorMessage.h"

namespace pwmt {

// The caption of the current service; "首页" exempts a switch from the save question.
std::string CurrentBusiness;

namespace {

const char kSaveWarning[] = "业务切换前请确认您的操作是否已经保存,以免造成数据丢失!";
const char kSwitchQuestion[] = "是否确定要进行业务切换？";
// "\n\r" is the byte pair 0A 0D, as the agency's clients have always shown it.
const char kBreak[] = "\n\r";
const char kLoggedInStatus[] = "系统现在处于登录状态  ";

// A read failure gives an empty string, so callers end up with an empty URL instead of an
// exception.
std::string Download(const std::string& key) {
    try {
        return IniFile(ProgramPath("sys/update.ini")).ReadString("Download", key, "");
    } catch (const std::exception&) {
        return {};
    }
}

// The server page base: HttpSvr up to its channel path; empty without one.
std::string ServerPageBase() {
    std::string svr;
    try {
        svr = IniFile(ProgramPath("Sys/Setting.ini")).ReadString("BASIC", "HttpSvr", "");
    } catch (const std::exception&) {
        return {};
    }
    // Everything before the channel marker is kept: "A/" followed by the marker and more gives
    // "A/". Text without the marker gives an empty string.
    const auto at = svr.find("DelphiXmlChannel");
    return at == std::string::npos ? std::string() : svr.substr(0, at);
}

// True only when the desktop exists and has at least one tab.
bool DesktopHasTabs() { return Form_Desktop && Form_Desktop->PageControl1()->count() >= 1; }

}  // namespace

std::string ServerPageBaseAddress() { return ServerPageBase(); }

void TForm_MainPWMT::ShowNavigationPanel(bool open) {
    // Open is 183 pixels wide and closed is 0; BitBtn1 shows only while the panel is open.
    SetNavigationWidth(open ? 183 : 0);
    BitBtn1()->setVisible(open);
}

void TForm_MainPWMT::CloseAllChildren() { MdiArea()->closeAllSubWindows(); }

void TForm_MainPWMT::CloseNotice() {
    if (Form_ErrorMessage) {
        // The global is cleared before close, so anything running during the close sees no notice,
        // and the next ShowLoginNotice creates a fresh one.
        TForm_ErrorMessage* notice = Form_ErrorMessage;
        Form_ErrorMessage = nullptr;
        notice->close();
    }
}

void TForm_MainPWMT::ShowLoginNotice(const std::string& text, bool markup) {
    // A notice already running is brought to the front and nothing else happens; otherwise the
    // existing dialog is reused or a new one is made.
    if (FrontIfRunning(Form_ErrorMessage)) return;
    if (!Form_ErrorMessage) Form_ErrorMessage = new TForm_ErrorMessage(this);
    if (markup)
        Form_ErrorMessage->NoticeText = text;
    else
        Form_ErrorMessage->SetPlainMessage(text);
    Form_ErrorMessage->exec();
}

bool TForm_MainPWMT::ConfirmSwitch(bool withBar) {
    const std::string question = std::string(kSaveWarning) + kBreak + kBreak + kSwitchQuestion;
    // With the bar, the question is asked only when a desktop exists, the service is not 首页 and
    // tabs are open; a yes, or no question, always opens the panel.
    if (withBar) {
        if (Form_Desktop && CurrentBusiness != "首页" && DesktopHasTabs())
            if (TUtilSystem::ShowQuestion(question) != mrYes) return false;
        ShowNavigationPanel(true);
        return true;
    }
    // On the ToolButton1 path the server's unsubmitted-data message becomes the warning, and the
    // question is asked even with no message and no tabs. A failed request is logged and refuses
    // the switch.
    if (Form_Desktop && Trim(CurrentButton) == "ToolButton1") {
        std::string warning;
        try {
            auto reply = TASCUtilHttp::SendAndParse("CHECK_NOT_SUBMIT_INFO",
                                                    {"AAB001", Trim(login_.UnitNo)}, rtPlain);
            const TDataTable* msg = reply->FindTable("MSG");
            if (msg && msg->Count() > 0) warning = msg->GetRecord(0)->GetValue("MSG");
        } catch (const EASCException& e) {
            LogRequestFailure("TForm_MainPWMT", "CHECK_NOT_SUBMIT_INFO", e);
            return false;
        }
        if (warning.empty() && DesktopHasTabs()) warning = kSaveWarning;
        if (TUtilSystem::ShowQuestion(warning + kBreak + kBreak + kSwitchQuestion) != mrYes)
            return false;
    } else if (CurrentBusiness != "首页" && DesktopHasTabs()) {
        if (TUtilSystem::ShowQuestion(question) != mrYes) return false;
    }
    ShowNavigationPanel(false);
    return true;
}

bool TForm_MainPWMT::SwitchBusiness(const std::string& key, const std::string& button,
                                    const std::string& caption, bool withBar) {
    if (!ConfirmSwitch(withBar)) return false;
    CurrentUrl = Download(key);
    // This key opens in a window of its own and returns false even after a yes, so the current
    // service, button and children stay as they were.
    if (key == "HttpGongshang") {
        // A browser window of its own that the program does not track.
        OpenAddressOnDesktop(Trim(CurrentUrl));
        Panel1()->hide();
        ProgressBar1()->setValue(0);
        return false;
    }
    CloseNotice();
    // The new button is highlighted before the old one is unhighlighted, with a net change of zero
    // when both are the same.
    if (!Trim(button).empty()) Highlight(button, +1);
    if (!Trim(CurrentButton).empty()) Highlight(CurrentButton, -1);
    // HttpSheBao keeps the other child windows; its desktop is cut back to the first tab and
    // navigated to the new URL.
    if (key != "HttpSheBao") CloseAllChildren();
    CurrentButton = button;
    if (Form_Desktop) {
        Form_Desktop->setWindowTitle(QString::fromStdString(caption));
        if (key == "HttpSheBao") {
            Form_Desktop->CloseTabsButFirst();
            if (WebBrowser* browser = Form_Desktop->ActiveBrowser())
                browser->Navigate(QString::fromStdString(CurrentUrl));
        }
        EnsureDesktop();
    } else {
        EnsureDesktop(caption);
    }
    SetStatusText(1, kLoggedInStatus);
    CurrentBusiness = caption;
    // The login notice appears only on switching to HttpSheBao, and only for message codes "1" and
    // "2".
    if (key == "HttpSheBao" && (login_.LoginMsgCode == "1" || login_.LoginMsgCode == "2"))
        ShowLoginNotice(login_.LoginMsgText, true);
    return true;
}

bool TForm_MainPWMT::SwitchBusinessWithQuery(const std::string& key, const std::string& button,
                                             const std::string& query, const std::string& caption,
                                             bool withBar) {
    if (!ConfirmSwitch(withBar)) return false;
    CloseAllChildren();
    CloseNotice();
    // A query containing "YL" leaves the highlighted button, CurrentButton, CurrentBusiness and
    // the desktop title unchanged.
    const bool yl = query.find("YL") != std::string::npos;
    if (!yl && !Trim(button).empty()) Highlight(button, +1);
    CurrentUrl = Download(key);
    // "?" starts the query and "&" extends one: "a" with "x=1" gives "a?x=1", while "a?b=2" gives
    // "a?b=2&x=1".
    CurrentUrl += (CurrentUrl.find('?') == std::string::npos ? "?" : "&") + query;
    if (!yl) {
        if (!Trim(CurrentButton).empty()) Highlight(CurrentButton, -1);
        CurrentButton = button;
        CurrentBusiness = caption;
    }
    TForm_Desktop* desktop = EnsureDesktop();
    if (!yl && desktop) desktop->setWindowTitle(QString::fromStdString(caption));
    SetStatusText(1, kLoggedInStatus);
    return true;
}

bool TForm_MainPWMT::ShowWebPage(const std::string& pageKey, const std::string& path) {
    // sealFile uses the server base plus path; index uses InfoURL; any other key is read from the
    // download settings, and HttpDwxx gets the unit number appended.
    if (pageKey == "sealFile")
        CurrentUrl = ServerPageBase() + path;
    else if (pageKey == "index")
        CurrentUrl = Download("InfoURL");
    else {
        CurrentUrl = Download(pageKey);
        if (pageKey == "HttpDwxx") CurrentUrl += "?unit_no=" + login_.UnitNo;
    }
    try {
        TForm_Desktop* desktop = EnsureDesktop();
        WebBrowser* browser = desktop->ActiveBrowser();
        // A page whose hint already holds the URL is refreshed; otherwise LastUrl is cleared and
        // FormShow loads it. Any exception is swallowed, and the result is always true.
        if (browser && desktop->PageHint().contains(QString::fromStdString(CurrentUrl))) {
            browser->Refresh();
        } else {
            desktop->LastUrl.clear();
            desktop->FormShow();
        }
    } catch (const std::exception&) {
        // A page that cannot be opened leaves the desktop as it was.
    }
    return true;
}

TForm_Desktop* TForm_MainPWMT::EnsureDesktop(const std::string& caption) {
    if (!Form_Desktop) {
        auto* desktop = new TForm_Desktop();
        Form_Desktop = desktop;
        if (!caption.empty()) desktop->setWindowTitle(QString::fromStdString(caption));
        QMdiSubWindow* sub = MdiArea()->addSubWindow(desktop);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // Restored, the desktop keeps most of the area: its tabs are empty
        // at creation, and their size would leave it a sliver.
        const QSize area = MdiArea()->viewport()->size();
        // The restored size is three quarters of the area, at least 640×400: 1200×800 gives
        // 900×600, while 600×300 gives 640×400, not bounded because the area is below the minimum.
        QSize restored = QSize(area.width() * 3 / 4, area.height() * 3 / 4).expandedTo({640, 400});
        if (area.width() >= 640 && area.height() >= 400) restored = restored.boundedTo(area);
        sub->resize(restored);
        sub->showMaximized();
        return desktop;
    }
    // An existing desktop is made active and maximized again.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(Form_Desktop->parentWidget())) {
        MdiArea()->setActiveSubWindow(sub);
        sub->showMaximized();
    }
    return Form_Desktop;
}

WebBrowser* TForm_MainPWMT::ActiveBrowser() const {
    return Form_Desktop ? Form_Desktop->ActiveBrowser() : nullptr;
}

}  // namespace pwmt
