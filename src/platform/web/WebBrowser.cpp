#include "WebBrowser.h"

namespace pwmt {

namespace {
WebBrowserFactory& Factory() {
    static WebBrowserFactory factory;
    return factory;
}
}  // namespace

WebBrowser* CreateWebBrowser(QWidget* parent) {
    if (Factory()) return Factory()(parent);
    return CreateEngineBrowser(parent);
}

void SetWebBrowserFactory(WebBrowserFactory factory) { Factory() = std::move(factory); }

}  // namespace pwmt
