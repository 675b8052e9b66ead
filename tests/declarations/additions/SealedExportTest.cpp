// The origin text, the statement, the row limit, the worker and its download.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <filesystem>

#include "business/SealedExport.h"
#include "business/ServerFileName.h"
#include "declarations/additions/AdditionsFixture.h"
#include "declarations/additions/Unit_AddEmployeeDetial.h"
#include "foundation/Registry.h"
#include "foundation/TextUtil.h"
#include "shell/DesktopOpen.h"
#include "support/TempProgramFolder.h"
#include "support/qt/TestDesktop.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

namespace fs = std::filesystem;

const char kBuiltInCity[] =
    "申明\n\r    参保企业通过网上申报系统所获取的社保证明文件，仅在办理棠陵市相关政务活动\n\r"
    "中使用，请参保企业妥善保管文件中的信息，如因保管不善造成信息泄露，由参保企业自行\n\r承但责任。"
    "\n\r";

TEST(OriginText, BuiltInStatementAndConditionsByteForByte) {
    const std::string text = BuildOriginText(BuiltInStatement(true), QDate(2026, 3, 5), "增员信息",
                                             {{"身份证号码：", "1|2"},
                                              {"姓名：", "张三"},
                                              {"申报开始时间：", "20260201"},
                                              {"申报截止时间：", ""}});
    const std::string golden =
        std::string(kBuiltInCity) + "\n\r" + "                            " +
        "2026年03月05日\n\r[业务类型]\r增员信息\n\r[查询条件]\r身份证号码：1|2\r姓名：张三\r"
        "申报开始时间：20260201\r申报截止时间：";
    EXPECT_EQ(text, golden);
    const std::string plain = BuiltInStatement(false);
    EXPECT_NE(plain.find(
                  "\n\r    参保企业通过网上申报系统所获取的社保证明文件，仅在办理相关政务活动\n\r"),
              std::string::npos);
    EXPECT_EQ(plain.find("棠陵市"), std::string::npos);
}

class Export : public AdditionsFixture {
protected:
    void SetUp() override {
        AdditionsFixture::SetUp();
        // A server without wording: the statement is empty and the question
        // is the window's own.
        agency.OnAction("GET_MESSAGE", XmlReply({}));
        list = OpenAddEmployeeDetial();
        QApplication::processEvents();
    }
    void Rows(int count, const char* status) {
        agency.OnAction("QUERY_AC6C", [count, status](const RecordedRequest&) {
            std::vector<XmlElement> rows;
            for (int i = 0; i < count; ++i)
                rows.push_back({"AC6C_LIST",
                                {{"AAB001", kUnit},
                                 {"AAC002", "ID" + std::to_string(i)},
                                 {"AAC003", "某人"},
                                 {"BAEA88", status},
                                 {"BAEBA7", std::to_string(i)}}});
            return XmlReply(rows);
        });
    }
    TForm_AddEmployeeDetial* list = nullptr;
};

TEST_F(Export, StatementFromTheServerElseBuiltInElseEmpty) {
    agency.OnAction("GET_MESSAGE", XmlReply({{"MESSAGE", {{"MESSAGE", "服务器申明"}}}}));
    EXPECT_EQ(ExportStatement(true), "服务器申明");
    agency.OnAction("GET_MESSAGE", XmlReply({}));
    EXPECT_EQ(ExportStatement(true), "");
    agency.OnAction("GET_MESSAGE", Reply{200, XmlFailure("9", "x")});
    EXPECT_EQ(ExportStatement(true), kBuiltInCity);
}

TEST_F(Export, AtMost2048RowsAreSealed) {
    for (int rows : {2049, 2048}) {
        SCOPED_TRACE(rows);
        Rows(rows, "0");
        agency.ClearRequests();
        if (rows == 2049) {
            user.ExpectMessage(
                "单次盖章导出记录数不能超过2048条！请调整查询条件，减少单次盖章导出记录数！");
        } else {
            user.ExpectQuestion(false, "申明");  // the statement question, answered No
        }
        list->btnSealClick();
        EXPECT_TRUE(RequestsOf("CREATE_ZY_FILE").empty());
        const auto queries = RequestsOf("QUERY_AC6C");
        ASSERT_EQ(queries.size(), 1u);
        EXPECT_EQ(queries[0].Fields().at("CHECK"), "0");
        EXPECT_EQ(keys.back()->Calls.size(), 0u);
    }
}

// The whole sealed road: pre-query, question, signature, the worker's request
// with its pairs, a server file name reduced to its base name, the open
// question and the opener given the path.
TEST_F(Export, SealedFileIsRequestedDownloadedAndOpened) {
    main->Login().UnitNo = "700200300";
    Rows(3, "0");
    Child<QLineEdit>(list, "edt_Idd")->setText("ID1,ID2");
    Child<QCheckBox>(list, "CheckBox1")->setChecked(false);
    const std::string serverName = "../../etc/ZY 1&t=x.edc";
    agency.OnAction("CREATE_ZY_FILE", XmlReply({{"FILENAME", {{"FILENAME", serverName}}}}));
    agency.OnPath("/sbsb/yl_downfile.jsp", [](const RecordedRequest& r) {
        Reply reply;
        // A PDF, as the server's sealed documents are: only a document is opened.
        reply.Body =
            r.QueryFields().count("n") ? "%PDF-1.4 SEALED:" + r.QueryFields().at("n") : "none";
        return reply;
    });
    Registry(RegistryRoot::LocalMachine).OpenKey(export_text::kSealedReaderKey, true);
    std::vector<std::string> opened;
    SetDesktopLauncher([&](bool isFile, const std::string& path, std::string&) {
        EXPECT_TRUE(isFile);
        opened.push_back(path);
        return true;
    });
    const std::string target = (home.Path() / "saved.edc").string();
    user.ExpectQuestion(true, "申明");
    user.ExpectSave(target);
    user.ExpectMessage("下载成功！");
    user.ExpectQuestion(true, "是否打开该文件？");
    list->btnSealClick();
    SetDesktopLauncher(nullptr);

    const auto sealed = RequestsOf("CREATE_ZY_FILE");
    ASSERT_EQ(sealed.size(), 1u);
    const auto f = sealed[0].Fields();
    EXPECT_EQ(f.at("EM_IDD"), "ID1,ID2");
    EXPECT_EQ(f.at("CSTATUS"), "9");
    EXPECT_EQ(f.at("BEGINDATE"), "");
    EXPECT_EQ(f.at("DATA_TYPE"), "06");
    EXPECT_EQ(f.at("SIGN_TYPE"), "01");
    EXPECT_EQ(f.at("UNIT_NAME"), "棠陵测试单位");
    // No wording from the local agency: the text starts with LF CR and the
    // date line, which the request layer trims like every value.
    const std::string origin = f.at("SIGN_ORIGIN_CHAR");
    EXPECT_EQ(origin.rfind(
                  "2026年03月05日\n\r[业务类型]\r增员信息\n\r[查询条件]\r身份证号码：ID1|ID2\r", 0),
              0u)
        << origin;
    EXPECT_EQ(origin.substr(origin.size() - std::string("申报截止时间：").size()),
              "申报截止时间：");
    EXPECT_EQ(keys.back()->Calls.at(3), "SignData:" + origin);
    EXPECT_EQ(f.at("SIGN_DATA"), "U0lHTg==");
    const std::string body = sealed[0].Body;
    EXPECT_LT(body.find("&UNIT_NO="), body.find("&UNIT_NAME="));
    EXPECT_LT(body.find("&REMARK="), body.find("&FILE_NAME="));

    const auto prompts = user.Prompts();
    auto save = std::find_if(prompts.begin(), prompts.end(),
                             [](const auto& p) { return p.Kind == "save"; });
    ASSERT_NE(save, prompts.end());
    EXPECT_EQ(save->Text, "增员信息表_ZY 1&t=x.edc");
    EXPECT_EQ(ReadFileBytes(target), "%PDF-1.4 SEALED:" + serverName);
    EXPECT_EQ(opened, std::vector<std::string>{target});
    EXPECT_FALSE(Form_Progress->isVisible());
    // The signing values stay for a plain export.
    EXPECT_EQ(
        list->LastExportSigning().OriginText.rfind("\n\r" + std::string(28, ' ') + "2026年", 0),
        0u);
    EXPECT_EQ(Trim(list->LastExportSigning().OriginText), origin);
}

// A reader is registered but cannot be started: the clerk learns where the
// file was saved instead of nothing happening.
TEST_F(Export, WhenTheReaderDoesNotStartTheClerkIsToldWhereTheFileIs) {
    Rows(1, "0");
    agency.OnAction("CREATE_ZY_FILE", XmlReply({{"FILENAME", {{"FILENAME", "zy.pdf"}}}}));
    agency.OnPath("/sbsb/yl_downfile.jsp", [](const RecordedRequest&) {
        Reply reply;
        reply.Body = "%PDF-1.4";
        return reply;
    });
    SetSealedReaderProbe([](const std::string&) { return true; });
    SetDesktopLauncher([](bool, const std::string&, std::string& why) {
        why = "the reader exited";
        return false;
    });
    const std::string target = (home.Path() / "增员信息表_zy.pdf").string();
    user.ExpectQuestion(true, "申明");
    user.ExpectSave(target);
    user.ExpectMessage("下载成功！");
    user.ExpectQuestion(true, "是否打开该文件？");
    user.ExpectMessage(std::string(kNoFileApplication) + target);
    list->btnSealClick();
    SetDesktopLauncher(nullptr);
    SetSealedReaderProbe(nullptr);
    EXPECT_EQ(ReadFileBytes(target), "%PDF-1.4");
    EXPECT_EQ(user.Prompts().back().Text, std::string(kNoFileApplication) + target);
    EXPECT_FALSE(Form_Progress->isVisible());
}

// A server's name never chooses what runs: it is proposed without control
// and format characters and short enough for the file system, the open
// question names the saved file, and only a file whose bytes are a document
// reaches the desktop; any other is not opened and the clerk learns where
// it is. The reader is installed throughout.
TEST_F(Export, AServersFileNameNeverChoosesWhatRuns) {
    Rows(1, "0");
    Registry(RegistryRoot::LocalMachine).OpenKey(export_text::kSealedReaderKey, true);
    std::string longName;
    for (int i = 0; i < 300; ++i) longName += "证";
    longName += ".pdf";
    const std::string pdf = "%PDF-1.4\n";
    struct Case {
        std::string server;
        std::string body;
        std::string proposed;  // "" for the long name, checked by its shape
        bool opened;
    } cases[] = {
        {"x.desktop", "[Desktop Entry]\nType=Application\nExec=sh\n", "增员信息表_x.desktop",
         false},
        {"GZFJ\u202Efdp.sh", "#!/bin/sh\n", "增员信息表_GZFJfdp.sh", false},
        {"a\u200Bpp.\u2066exe", "MZ\x90", "增员信息表_app.exe", false},
        {"page.html", "<html></html>", "增员信息表_page.html", false},
        {"x.desktop", pdf, "增员信息表_x.desktop", true},
        {"run\t\u0085.jar", pdf, "增员信息表_run.jar", true},  // tab and C1 NEL
        {longName, pdf, "", true},
    };
    std::string body;
    agency.OnPath("/sbsb/yl_downfile.jsp", [&](const RecordedRequest&) {
        Reply reply;
        reply.Body = body;
        return reply;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server.substr(0, 24));
        agency.OnAction("CREATE_ZY_FILE", XmlReply({{"FILENAME", {{"FILENAME", c.server}}}}));
        body = c.body;
        std::vector<std::string> opened;
        SetDesktopLauncher([&](bool, const std::string& path, std::string&) {
            opened.push_back(path);
            return true;
        });
        // The clerk keeps the proposed name: the prompter answers with it.
        std::string proposed;
        user.WhenPrompted([&](const PromptRecord& p) {
            if (p.Kind == "save") proposed = p.Text;
        });
        const fs::path folder = home.Path() / ("case" + std::to_string(&c - cases));
        fs::create_directories(folder);
        const std::string target =
            (folder /
             (c.proposed.empty() ? LocalNameForServerFile("增员信息表_", c.server) : c.proposed))
                .string();
        user.ExpectQuestion(true, "申明");
        user.ExpectSave(target);
        user.ExpectMessage("下载成功！");
        user.ExpectQuestion(true, "是否打开该文件？");
        if (!c.opened) user.ExpectMessage(kNotADocument);
        list->btnSealClick();
        SetDesktopLauncher(nullptr);
        user.WhenPrompted(nullptr);

        if (c.proposed.empty()) {
            EXPECT_LE(proposed.size(), 255u);
            EXPECT_GT(proposed.size(), 250u);
            EXPECT_EQ(proposed.substr(proposed.size() - 4), ".pdf");
            EXPECT_EQ(proposed.rfind("增员信息表_证证", 0), 0u);
        } else {
            EXPECT_EQ(proposed, c.proposed);
        }
        EXPECT_EQ(ReadFileBytes(target), c.body);
        const auto prompts = user.Prompts();
        auto question = std::find_if(prompts.rbegin(), prompts.rend(), [](const PromptRecord& p) {
            return p.Text.rfind("是否打开该文件？", 0) == 0;
        });
        ASSERT_NE(question, prompts.rend());
        EXPECT_EQ(question->Text, OpenQuestionFor(target));
        EXPECT_NE(question->Text.find("\n\r文件：" + target), std::string::npos);
        if (c.opened) {
            EXPECT_EQ(opened, std::vector<std::string>{target});
        } else {
            EXPECT_TRUE(opened.empty());
            EXPECT_EQ(prompts.back().Text, kNotADocument + target);
        }
        EXPECT_FALSE(Form_Progress->isVisible());
    }
}

// In a child process on a desktop with a PDF reader registered (below): the
// sealed file goes to that reader, found and started through the desktop's
// MIME database, with nothing scripted between.
TEST_F(Export, SealedFileOpensInTheDesktopsReader) {
    if (TestDesktop::ChildRoot().empty())
        GTEST_SKIP() << "started by ExportDesktop.RegisteredReader";
    const TestDesktop desktop(TestDesktop::ChildRoot());
    Rows(1, "0");
    agency.OnAction("CREATE_ZY_FILE", XmlReply({{"FILENAME", {{"FILENAME", "zy.pdf"}}}}));
    agency.OnPath("/sbsb/yl_downfile.jsp", [](const RecordedRequest&) {
        Reply reply;
        reply.Body = "%PDF-1.4";
        return reply;
    });
    const std::string target = (home.Path() / "增员信息表_zy.pdf").string();
    user.ExpectQuestion(true, "申明");
    user.ExpectSave(target);
    user.ExpectMessage("下载成功！");
    user.ExpectQuestion(true, "是否打开该文件？");
    list->btnSealClick();
    EXPECT_EQ(desktop.ReaderGot(), target);
    EXPECT_EQ(user.Prompts().back().Text.rfind("是否打开该文件？", 0), 0u);
}

TEST(ExportDesktop, RegisteredReader) {
    if (!TestDesktop::ChildRoot().empty()) GTEST_SKIP() << "the child run";
    TempProgramFolder home;
    TestDesktop desktop(home.Path() / "desktop");
    std::string out;
    EXPECT_TRUE(desktop.RunChild("Export.SealedFileOpensInTheDesktopsReader", out)) << out;
}

TEST_F(Export, PlainExportRightAfterOpeningSendsNoSignature) {
    Rows(2, "2");
    agency.OnAction("EXP_ZY_DATA", XmlReply({{"FILENAME", {{"FILENAME", "a.xls"}}}}));
    user.ExpectSave(std::nullopt);
    list->btnOutClick();
    const auto plain = RequestsOf("EXP_ZY_DATA");
    ASSERT_EQ(plain.size(), 1u);
    for (const char* f : {"SIGN_ORIGIN_CHAR", "SIGN_DATA", "CERT_CODE"})
        EXPECT_EQ(plain[0].Fields().at(f), "");
    EXPECT_EQ(plain[0].Fields().at("CSTATUS"), "0");
    EXPECT_TRUE(keys.back()->Calls.empty());
}

// A worker that is done before the progress window's loop starts still
// closes it: the wait returns.
TEST_F(Export, WorkerEndingBeforeTheProgressLoopStillClosesIt) {
    agency.OnAction("CREATE_ZY_FILE", Reply{200, XmlFailure("3001", " 盖章服务不可用 ")});
    user.ExpectMessage("盖章服务不可用");
    ExportJob job;
    job.Action = "CREATE_ZY_FILE";
    job.Pairs = {"UNIT_NO", kUnit};
    job.Sealed = true;
    auto worker = StartExportWorker(job);
    ASSERT_TRUE(worker->wait(10000));
    WaitForExport(std::move(worker), export_text::kSealLabel);
    EXPECT_FALSE(Form_Progress->isVisible());
    const auto prompts = user.Prompts();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].Text, "盖章服务不可用");
}

}  // namespace
