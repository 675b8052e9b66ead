// A signed save answered by something other than the agency's own status
// words (a proxy's error page, a maintenance page, another status) is a
// failure: the user sees the error, not "录入数据成功！", and keeps the form.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLineEdit>
#include <filesystem>

#include "declarations/additions/NewEntryFixture.h"
#include "foundation/UnitCommonExp.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

class ReplyStatus : public NewEntryFixture {};

TEST_F(ReplyStatus, AnHtmlPageAnsweringASignedSaveShowsTheErrorAndKeepsTheForm) {
    struct Case {
        const char* what;
        const char* contentType;
        std::string body;
    } cases[] = {
        {"a proxy's error page", "text/html", "<html><body>502 Bad Gateway</body></html>"},
        {"a maintenance page", "text/html",
         "<!DOCTYPE html><html><head><meta "
         "charset=\"utf-8\"><title>系统维护</title></head><body>系统维护中</body></html>"},
        {"another status word", "text/xml",
         "<?xml version=\"1.0\" "
         "encoding=\"UTF-8\"?><root><status>ERROR</status><AC6C><AAC002>x</AAC002></AC6C></root>"},
    };
    const std::string id = "110101199003074514";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reply page;
        page.Body = c.body;
        page.ContentType = c.contentType;
        agency.OnAction("RECEIVE_ADD_EMPLOYEE_INFO_NEW", page);

        Child<QLineEdit>(entry, "edtIDD")->setText(QString::fromStdString(id));
        entry->edtIDDExit();
        ASSERT_EQ(Child<QLineEdit>(entry, "edtName")->text(), "张三");
        Child<QLineEdit>(entry, "edtGsjs")->setText("3000");
        Child<QLineEdit>(entry, "edtSyjs")->setText("3000");
        const size_t savesBefore = RequestsOf("RECEIVE_ADD_EMPLOYEE_INFO_NEW").size();

        // The click raises; the application's top-level handler shows the
        // message. "录入数据成功！" is never shown (the scripted user would
        // fail the test on it).
        try {
            entry->btnOKClick();
            ADD_FAILURE() << "the save was taken as a success";
        } catch (const EASCException& e) {
            EXPECT_EQ(e.Code(), "0021");
            EXPECT_FALSE(e.Message().empty());
        }
        EXPECT_EQ(RequestsOf("RECEIVE_ADD_EMPLOYEE_INFO_NEW").size(), savesBefore + 1);

        // Nothing was cleared: the user can save again once the agency answers.
        EXPECT_EQ(Child<QLineEdit>(entry, "edtIDD")->text().toStdString(), id);
        EXPECT_EQ(Child<QLineEdit>(entry, "edtName")->text(), "张三");
        EXPECT_FALSE(Child<QLineEdit>(entry, "edtPsnlNo")->text().isEmpty());
        EXPECT_EQ(Child<QLineEdit>(entry, "edtGsjs")->text(), "3000");
    }

    // The log names what came instead of a reply.
    std::string log;
    for (const auto& f : std::filesystem::directory_iterator(home.Path()))
        if (f.path().filename().string().rfind("Err", 0) == 0) log += ReadFileBytes(f.path());
    EXPECT_NE(log.find("The reply's document element is \"html\""), std::string::npos) << log;
    EXPECT_NE(log.find("<title>系统维护</title>"), std::string::npos) << log;

    // The agency answering properly, the same form saves.
    agency.OnAction("RECEIVE_ADD_EMPLOYEE_INFO_NEW", XmlReply({}));
    user.ExpectMessage("录入数据成功！");
    entry->btnOKClick();
    EXPECT_TRUE(Child<QLineEdit>(entry, "edtIDD")->text().isEmpty());
}

}  // namespace
