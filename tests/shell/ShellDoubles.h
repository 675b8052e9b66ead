#pragma once
// Test doubles for what stands outside the system in window tests: a scripted
// signing control, a scripted browser (no Chromium) and the desktop's
// applications.
#include <QPointer>
#include <QStringList>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/signing/SigningControl.h"
#include "platform/web/WebBrowser.h"
#include "shell/DesktopOpen.h"

namespace pwmt::test {

// Catches what would go to the desktop's applications while it lives; with
// Starts false nothing can be started, as on a desktop without them.
struct DesktopCatcher {
    std::vector<std::string> Files, Addresses;
    bool Starts = true;
    DesktopCatcher() {
        SetDesktopLauncher([this](bool isFile, const std::string& target, std::string& why) {
            (isFile ? Files : Addresses).push_back(target);
            if (!Starts) why = "nothing starts";
            return Starts;
        });
    }
    ~DesktopCatcher() { SetDesktopLauncher(nullptr); }
    DesktopCatcher(const DesktopCatcher&) = delete;
    DesktopCatcher& operator=(const DesktopCatcher&) = delete;
};

class ScriptedSigningControl : public TSBQoRNEnAndSign {
public:
    // Answers of the control.
    bool OpenResult = true;
    bool OpenThrows = false;
    bool ReadCertResult = true;
    bool SignResult = true;
    std::string Cert = "Q0VSVA==";
    std::string Signature = "U0lHTg==";
    // Every call in order, e.g. "OpenKeyForLogin", "SignData:abc".
    std::vector<std::string> Calls;

    bool OpenKeyForLogin() override {
        Calls.push_back("OpenKeyForLogin");
        if (OpenThrows) throw ESigningControlMissing("no client");
        return OpenResult;
    }
    bool CloseKey() override {
        Calls.push_back("CloseKey");
        return true;
    }
    std::string GetSignedData() override {
        Calls.push_back("GetSignedData");
        return Signature;
    }
    bool ReadCert() override {
        Calls.push_back("ReadCert");
        return ReadCertResult;
    }
    std::string GetCert() override {
        Calls.push_back("GetCert");
        return Cert;
    }
    bool SignData(const std::string& text) override {
        Calls.push_back("SignData:" + text);
        return SignResult;
    }
    bool OpenCert() override {
        Calls.push_back("OpenCert");
        return OpenResult;
    }
};

// A browser that records what it is told and plays the page's events on demand.
class FakeBrowser : public WebBrowser {
public:
    using WebBrowser::WebBrowser;
    QStringList Navigated;
    int Refreshes = 0, Stops = 0, Prints = 0, PageSetups = 0, SavesAs = 0, Previews = 0;
    QString Location;

    void Navigate(const QString& url) override {
        Navigated << url;
        bool cancel = false;
        emit BeforeNavigate(url, true, &cancel);
        if (!cancel) Location = url;
    }
    void Stop() override { ++Stops; }
    void Refresh() override { ++Refreshes; }
    QString LocationUrl() const override { return Location; }
    QString Title() const override { return {}; }
    void Print() override { ++Prints; }
    void PrintPreview() override { ++Previews; }
    void PageSetup() override { ++PageSetups; }
    void SaveAs() override { ++SavesAs; }

    // The page navigates (a link): true when the navigation was cancelled.
    bool PageNavigates(const QString& url) {
        bool cancel = false;
        emit BeforeNavigate(url, false, &cancel);
        if (!cancel) Location = url;
        return cancel;
    }
    void PageTitle(const QString& title) { emit TitleChange(title); }
    void PageLoaded() { emit DocumentComplete(Location); }
    void PageCloses() { emit WindowClosing(); }
    FakeBrowser* PageOpensWindow() {
        WebBrowser* target = nullptr;
        emit NewWindow(&target);
        return static_cast<FakeBrowser*>(target);
    }
};

// Installs the fake browser as the factory for the scope; keeps every browser made.
class FakeBrowsers {
public:
    FakeBrowsers() {
        SetWebBrowserFactory([this](QWidget* parent) {
            auto* b = new FakeBrowser(parent);
            made.push_back(b);
            return b;
        });
    }
    ~FakeBrowsers() { SetWebBrowserFactory({}); }
    std::vector<QPointer<FakeBrowser>> made;
};

}  // namespace pwmt::test
