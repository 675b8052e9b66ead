// A failure no window caught reaches the application object, which shows its
// message in the default error box and keeps the program running.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include "app/AppApplication.h"
#include "foundation/UnitCommonExp.h"
#include "support/ScriptedPrompter.h"

using namespace pwmt;

namespace {
class Throwing : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw ESendAndParseXMLException("连接服务器错误！", "0003");
        return QObject::event(e);
    }
};
}  // namespace

TEST(UncaughtException, IsShownInTheDefaultErrorBox) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char arg0[] = "pwmt";
    char* argv[] = {arg0, nullptr};
    TApplication app(argc, argv);
    test::ScriptedPrompter user;
    user.ExpectMessage("连接服务器错误！");
    Throwing target;
    QEvent event(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &event));
    auto prompts = user.Prompts();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].Caption, "捷申宝");
    EXPECT_EQ(prompts[0].Icon, PromptIcon::Error);
    EXPECT_EQ(prompts[0].Text, "连接服务器错误！");
}
