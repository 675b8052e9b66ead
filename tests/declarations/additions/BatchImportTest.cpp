// The batch import of additions on the offscreen platform: real workbooks
// made by LibreOffice, the local agency's row check, the scripted or the
// SoftHSM2 key, and the error workbook read back with the reader.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>

#include "business/LostDigits.h"
#include "business/SignedUpload.h"
#include "declarations/additions/AdditionsFixture.h"
#include "declarations/additions/Unit_AddEmployeeDetial.h"
#include "declarations/additions/Unit_BatchImportAddEmData.h"
#include "declarations/additions/Unit_EditAddEmpleyeeInfo.h"
#include "declarations/common/BatchImportEngine.h"
#include "declarations/common/DeclarationChanges.h"
#include "declarations/common/InsuranceRules.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/UnitLog.h"
#include "foundation/ui/AdvStringGrid.h"
#include "foundation/ui/DateEdits.h"
#include "foundation/ui/GridHelpers.h"
#include "platform/workbook/Workbook.h"
#include "shell/SoftHsmToken.h"
#include "shell/Unit_ErrorMessage.h"
#include "support/FileSizeLimit.h"
#include "support/qt/BatchImportFixture.h"
#include "support/qt/MainWindowTestAccess.h"

using namespace pwmt;
using namespace pwmt::test;
namespace col = pwmt::batch_col;

namespace {

std::string Fixture(const std::string& name) {
    return std::string(PWMT_WORKBOOK_FIXTURES) + "/" + name;
}

// Workbooks saved by other spreadsheet programs.
std::string Interop(const std::string& name) {
    return std::string(PWMT_WORKBOOK_INTEROP) + "/" + name;
}

const QColor kRed(255, 0, 0);

class BatchImport : public BatchImportFixture<TForm_BatchImportAddEmData, AdditionsFixture> {
protected:
    // The grid row of an identity number; -1 when none.
    int RowOf(const std::string& id) const {
        for (int r = 1; r < Grid().RowCount(); ++r)
            if (Cell(col::IdNumber, r) == id) return r;
        return -1;
    }
    void AcceptUploads() { agency.OnAction("RECEIVE_ADD_EMPLOYEE_INFO_NEW", XmlReply({})); }
};

// A sheet filled in LibreOffice whose 工伤缴费基数 is a formula (=J5, showing
// 3000) reads the formula's value: in either format all five people are read
// (a formula ends no data) and checked with base 3000. The ID typed as a
// number kept only 15 digits (110101199003071000): that row is rejected and
// told; the four others are uploaded.
TEST_F(BatchImport, AFilledSheetWithFormulasImportsAlikeFromXlsAndXlsx) {
    UseAgencyDictionary();
    AcceptUploads();
    const std::string lost = "110101199003071000";
    const std::vector<std::string> ids = {"110101199003071234", "11010119900307123X",
                                          "110101199307073333", "110101199408084444"};
    for (const char* file : {"add-lo.xls", "add-lo.xlsx"}) {
        SCOPED_TRACE(file);
        agency.ClearRequests();
        Open();
        Query(Interop(file));
        ASSERT_EQ(Grid().RowCount(), 6);
        for (int r = 1; r <= 5; ++r) {
            EXPECT_EQ(Cell(col::Result, r),
                      Cell(col::IdNumber, r) == lost ? LostDigitsText("身份证号码") : "")
                << "row " << r;
            EXPECT_EQ(Cell(col::InjuryBase, r), "3000") << "row " << r;
        }
        EXPECT_EQ(RowOf(lost), 1);
        EXPECT_EQ(Cell(col::Name, RowOf("110101199408084444")), "孙七");

        user.ExpectMessage("批量数据导入成功！");
        window->btnImportClick();
        const auto uploads = RequestsOf("RECEIVE_ADD_EMPLOYEE_INFO_NEW");
        ASSERT_EQ(uploads.size(), 1u);
        const std::string& body = uploads[0].Body;
        EXPECT_EQ(Occurrences(body, "AAC002="), 4);
        EXPECT_EQ(Occurrences(body, EncodeFormLine("BAEA87=3000") + "&"), 4);
        for (const std::string& id : ids)
            EXPECT_NE(body.find(EncodeFormLine("AAC002=" + id) + "&"), std::string::npos) << id;
        EXPECT_EQ(body.find(EncodeFormLine("AAC002=" + lost)), std::string::npos);
    }
}

// Both formats read the same: a 15-digit identity number stored as a number
// reads whole (no exponent), every row is
// checked in one request, the window's own base checks reject two rows,
// which come first and red; only the last goes out.
TEST_F(BatchImport, ReadsChecksSortsAndUploadsTheAcceptedRowsOfBothFormats) {
    // The agency's answers carry its codes ("001" for an insured flag).
    UseAgencyDictionary();
    AcceptUploads();
    for (const char* file : {"additions-3.xls", "additions-3.xlsx"}) {
        SCOPED_TRACE(file);
        agency.ClearRequests();
        Open();
        ASSERT_TRUE(Child<QCheckBox>(window, "cbGs")->isChecked());
        ASSERT_TRUE(Child<QCheckBox>(window, "cbSy")->isChecked());
        EXPECT_FALSE(Child<QPushButton>(window, "btnImport")->isEnabled());
        Query(Fixture(file));

        const auto checks = RequestsOf("CHECK_ADD_EMPLYEE_BY_IDD_NEW");
        ASSERT_EQ(checks.size(), 1u);
        EXPECT_EQ(Occurrences(checks[0].Body, "IDD="), 3);
        EXPECT_NE(checks[0].Body.find("DWBH=100200300&IDD=110101900101001&"), std::string::npos);

        ASSERT_EQ(Grid().RowCount(), 4);
        const int accepted = RowOf("110101900101001");
        const int letter = RowOf("11010119900101002X");
        const int high = RowOf("110101199001010033");
        EXPECT_EQ(accepted, 3);
        EXPECT_EQ(Cell(col::Result, letter), "工伤缴费基数必须是数字！");
        EXPECT_EQ(Cell(col::Result, high),
                  "工伤缴费基数不在规定范围！(1800--9000)!生育缴费基数不在规定范围！(1800--9000)!");
        EXPECT_EQ(Grid().RowColor(letter), kRed);
        EXPECT_EQ(Grid().RowColor(high), kRed);
        EXPECT_FALSE(Grid().RowColor(accepted).isValid());
        EXPECT_EQ(Cell(col::Name, accepted), "王一");
        EXPECT_EQ(Cell(col::Index, accepted), "1");
        EXPECT_EQ(Cell(col::PensionDate, accepted), "2010-07-01");
        EXPECT_EQ(Cell(col::PensionFlag, accepted), "参保缴费");
        EXPECT_EQ(Cell(col::InjuryFlagId, accepted), "001");
        EXPECT_TRUE(Grid().IsHiddenColumn(col::PensionFlagId));
        EXPECT_TRUE(Child<QPushButton>(window, "btnImport")->isEnabled());

        user.ExpectMessage("批量数据导入成功！");
        window->btnImportClick();
        EXPECT_FALSE(Child<QPushButton>(window, "btnImport")->isEnabled());
        const auto uploads = RequestsOf("RECEIVE_ADD_EMPLOYEE_INFO_NEW");
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(Occurrences(uploads[0].Body, "AAC002="), 1);
        const auto f = uploads[0].Fields();
        const std::string personalNo = Cell(col::PersonalNo, accepted);
        ASSERT_FALSE(personalNo.empty());
        EXPECT_EQ(f.at("textOriginData"),
                  "签名日期：2026年03月05日||单位编号：100200300||个人编号：" + personalNo +
                      "||身份证号码：110101900101001||工伤生育增员状态：是||");
        // The signature table goes first, then the record in its field order.
        std::string record;
        const std::vector<std::string> lines = {"AAB001=100200300",
                                                "AAC001=" + personalNo,
                                                "AAC002=110101900101001",
                                                "AAC003=王一",
                                                "BAEAF2=2010-07-01",
                                                "BAEAF1=001",
                                                "BAEAP2=",
                                                "BAEAP1=001",
                                                "BAEAP4=2026-03-05",
                                                "BAEAP3=001",
                                                "BAEAP6=2026-03-05",
                                                "BAEAP5=001",
                                                "BAEAP7=",
                                                "BAEAP8=",
                                                "BAEA87=3000",
                                                "BAEA89=3000",
                                                "BAEAD0=2026-03-05",
                                                "AAB034=857100",
                                                "BAEA88=2",
                                                "BAEAQ6=0",
                                                "XGBZ=1"};
        for (const std::string& line : lines)
            record += (record.empty() ? "" : "&") + EncodeFormLine(line);
        const size_t at = uploads[0].Body.find(record);
        EXPECT_NE(at, std::string::npos) << uploads[0].Body;
        EXPECT_LT(uploads[0].Body.find("SignDate="), at);
        EXPECT_EQ(uploads[0].Body.substr(at + record.size()), "");

        // One upload per reading.
        Child<QPushButton>(window, "btnImport")->click();
        EXPECT_EQ(RequestsOf("RECEIVE_ADD_EMPLOYEE_INFO_NEW").size(), 1u);
    }
}

// Readings that yield no rows send nothing and leave "导入" off; the ones
// that stop before the rows leave the last reading in the grid.
TEST_F(BatchImport, ReadingsWithoutRowsSendNothing) {
    home.Write("broken.xls", "not a workbook at all");
    struct Case {
        const char* Name;
        std::string Path;
        std::string Message;  // an information box, when one is told
        bool Notice;          // the outdated-template notice
        bool GridKept;
    };
    const Case cases[] = {
        {"no path", "", "请先选择导入文件的路径！", false, true},
        {"missing file", home.File("nowhere.xls").string(), "导入文件不存在，请重新选择！", false,
         true},
        {"not a workbook", home.File("broken.xls").string(), kCannotOpenWorkbookText, false, true},
        {"old template", Fixture("additions-old-template.xls"), "", true, true},
        {"row 5 blank", Fixture("additions-row5-blank.xls"), "", false, false},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Query(Fixture("additions-3.xls"));
        ASSERT_EQ(Grid().RowCount(), 4);
        ASSERT_TRUE(Child<QPushButton>(window, "btnImport")->isEnabled());
        agency.ClearRequests();
        if (!c.Message.empty()) user.ExpectMessage(c.Message);
        std::string notice;
        if (c.Notice)
            onNextModal([&](QWidget* w) {
                auto* box = qobject_cast<TForm_ErrorMessage*>(w);
                ASSERT_NE(box, nullptr);
                notice = box->NoticeText;
                box->accept();
            });
        Query(c.Path);
        EXPECT_TRUE(agency.Requests().empty());
        EXPECT_FALSE(Child<QPushButton>(window, "btnImport")->isEnabled());
        if (c.GridKept) {
            EXPECT_EQ(Grid().RowCount(), 4);
        } else {
            EXPECT_FALSE(HasDataRow(&Grid()));
        }
        if (c.Notice) {
            EXPECT_EQ(notice, "批量增员表格不是最新，请下载最新表格。<br><a href=\"" +
                                  agency.BaseUrl() +
                                  "/sbsb/yl_downfile.jsp?t=pl&&n=zyb\" >批量增员表下载</a>");
        }
    }
    // "导入" without a reading does nothing at all.
    window->btnImportClick();
    EXPECT_TRUE(keys.front()->Calls.empty());
}

// Changing the boxes after "查询" is refused before the key is touched.
TEST_F(BatchImport, BoxesChangedAfterTheReadingAreRefused) {
    Open();
    Query(Fixture("additions-3.xls"));
    struct Case {
        bool Injury, Maternity;
        const char* Message;
    };
    const Case cases[] = {{true, false, kMaternityRequiredText},
                          {false, true, kInjuryRequiredText},
                          {false, false, "查询条件已改变，请重新查询后再导入！"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        Child<QCheckBox>(window, "cbGs")->setChecked(c.Injury);
        Child<QCheckBox>(window, "cbSy")->setChecked(c.Maternity);
        user.ExpectMessage(c.Message);
        window->btnImportClick();
    }
    EXPECT_TRUE(keys.back()->Calls.empty());
    // A unit with injury insurance only reads without the box, then ticks it.
    main->Login().HasMaternityInsurance = false;
    Open();
    Child<QCheckBox>(window, "cbGs")->setChecked(false);
    Query(Fixture("additions-3.xls"));
    Child<QCheckBox>(window, "cbGs")->setChecked(true);
    user.ExpectMessage("查询条件已改变，请重新查询后再导入！");
    window->btnImportClick();
    EXPECT_TRUE(keys.back()->Calls.empty());
    EXPECT_TRUE(RequestsOf("RECEIVE_ADD_EMPLOYEE_INFO_NEW").empty());
}

// The rules of the two boxes are the entry window's: both windows correct
// the same boxes with the same words.
TEST_F(BatchImport, TickBoxRulesAreTheEntryWindows) {
    main->Login().HaveToSgssy = true;
    main->Login().HasMaternityInsurance = false;
    struct Window {
        const char* Name;
        std::function<std::pair<QCheckBox*, QCheckBox*>()> Boxes;
    };
    TForm_EditAddEmpleyeeInfo* entry = nullptr;
    const Window windows[] = {
        {"batch",
         [&] {
             return std::pair{Child<QCheckBox>(&Open(), "cbGs"), Child<QCheckBox>(window, "cbSy")};
         }},
        {"entry",
         [&] {
             entry = new TForm_EditAddEmpleyeeInfo();
             entry->show();
             return std::pair{Child<QCheckBox>(entry, "cbGs"), Child<QCheckBox>(entry, "cbSy")};
         }},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.Name);
        auto [injury, maternity] = w.Boxes();
        EXPECT_TRUE(injury->isChecked());
        EXPECT_FALSE(maternity->isChecked());
        user.ExpectMessage(kInjuryRule.MustText);
        injury->setChecked(false);
        EXPECT_TRUE(injury->isChecked());
        user.ExpectMessage(kMaternityRule.LacksText);
        maternity->setChecked(true);
        EXPECT_FALSE(maternity->isChecked());
    }
    delete entry;
}

// No usable answer from the check: every row is marked and nothing goes out.
TEST_F(BatchImport, AFailedCheckMarksEveryRow) {
    const std::pair<const char*, Reply> replies[] = {
        {"failure", Reply{200, XmlFailure("9001", "校验服务不可用")}},
        {"no list", XmlReply({})},
        {"server down", Reply{500, "down"}},
    };
    for (const auto& [name, reply] : replies) {
        SCOPED_TRACE(name);
        agency.OnAction("CHECK_ADD_EMPLYEE_BY_IDD_NEW", reply);
        Open();
        user.ExpectMessage("后台服务器数据校验出错！");
        Query(Fixture("additions-3.xlsx"));
        ASSERT_EQ(Grid().RowCount(), 4);
        for (int r = 1; r < 4; ++r) {
            EXPECT_NE(Cell(col::Result, r).find("后台服务器数据校验出错，请检查网络是否断开！"),
                      std::string::npos);
            EXPECT_EQ(Grid().RowColor(r), kRed);
        }
        user.ExpectMessage("请选择要提交的记录！");
        window->btnImportClick();
        EXPECT_TRUE(RequestsOf("RECEIVE_ADD_EMPLOYEE_INFO_NEW").empty());
    }
}

// A record for another person, or none, rejects its row; the letter of an
// identity number may differ in case.
TEST_F(BatchImport, RowsTheReplyDoesNotAnswerForNeverGoOut) {
    main->Login().HaveSelected = false;  // both boxes off: no base checks
    agency.OnAction("CHECK_ADD_EMPLYEE_BY_IDD_NEW", [](const RecordedRequest&) {
        return XmlReply(
            {{"RESULT_LIST",
              {{"AAC001", "9000000001"}, {"AAC002", "440304199512300011"}, {"ERROR", ""}}},
             {"RESULT_LIST",
              {{"AAC001", "9000000002"}, {"AAC002", "11010119900101002x"}, {"ERROR", ""}}}});
    });
    AcceptUploads();
    Open();
    ASSERT_FALSE(Child<QCheckBox>(window, "cbGs")->isChecked());
    Query(Fixture("additions-3.xls"));
    EXPECT_EQ(Cell(col::Result, RowOf("110101900101001")), "后台服务器数据校验出错！");
    EXPECT_EQ(Cell(col::Result, RowOf("110101199001010033")), "后台服务器数据校验出错！");
    const int accepted = RowOf("11010119900101002x");
    ASSERT_EQ(accepted, 3);
    EXPECT_EQ(Cell(col::Result, accepted), "");

    user.ExpectMessage("批量数据导入成功！");
    window->btnImportClick();
    const auto uploads = RequestsOf("RECEIVE_ADD_EMPLOYEE_INFO_NEW");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(Occurrences(uploads[0].Body, "AAC002="), 1);
    const auto f = uploads[0].Fields();
    EXPECT_EQ(f.at("AAC001"), "9000000002");
    EXPECT_EQ(f.at("BAEAP3"), "000");
    EXPECT_EQ(f.at("BAEA87"), "");
    EXPECT_EQ(f.at("XGBZ"), "0");
    EXPECT_NE(f.at("textOriginData").find("工伤生育增员状态：否||"), std::string::npos);
}

// The error workbook holds the rejected rows only, from row 2, the identity
// numbers as text; a failed write is told.
TEST_F(BatchImport, TheErrorWorkbookHoldsOnlyTheRejectedRows) {
    Open();
    user.ExpectMessage("没有当前页的数据！");
    window->btnErrorExportClick();

    Query(Fixture("additions-3.xls"));
    user.ExpectSave(std::nullopt);
    window->btnErrorExportClick();
    const std::string file = home.File("错误.xlsx").string();
    user.ExpectSave(file);
    window->btnErrorExportClick();
    const auto prompts = user.Prompts();
    EXPECT_NE(prompts.back().Text.find("增员错误信息表.xlsx"), std::string::npos);

    WorkbookReader book(file);
    const char* titles[] = {"单位编号",     "身份证号码",   "个人编号",     "姓名",
                            "增员时间",     "养老参保日期", "养老参保标志", "失业参保日期",
                            "失业参保标志", "工伤参保日期", "工伤参保标志", "生育参保日期",
                            "生育参保标志", "工伤缴费基数", "生育缴费基数", "检测结果"};
    for (int c = 0; c < 16; ++c) EXPECT_EQ(book.Cell(1, c + 1), titles[c]);
    EXPECT_EQ(book.RowCount(), 3);
    std::set<std::string> ids = {book.Cell(2, 2), book.Cell(3, 2)};
    EXPECT_EQ(ids, (std::set<std::string>{"11010119900101002X", "110101199001010033"}));
    for (int r = 2; r <= 3; ++r) {
        EXPECT_EQ(book.Cell(r, 1), "100200300");
        EXPECT_EQ(book.Cell(r, 16), Cell(col::Result, RowOf(book.Cell(r, 2))));
        EXPECT_EQ(book.Cell(r, 5), "2026-03-05");
    }

    user.ExpectSave(home.File("no-such-folder/错误.xlsx").string());
    user.ExpectMessage("错误信息导出失败！");
    window->btnErrorExportClick();
    EXPECT_EQ(user.BusyDepth(), 0);

    // Over the earlier workbook on a disk that fills half-way (every write
    // past 1 KB fails): told, and the earlier workbook stays as it was.
    const std::string earlier = ReadFileBytes(file);
    user.ExpectSave(file);
    user.ExpectMessage("错误信息导出失败！");
    {
        ScopedFileSizeLimit full(1024);
        window->btnErrorExportClick();
    }
    EXPECT_NE(user.Prompts().back().Text.find(file), std::string::npos)
        << user.Prompts().back().Text;
    EXPECT_EQ(ReadFileBytes(file), earlier);
}

// A refused row holding what XML cannot hold as it is (U+FFFF, which an .xls
// text can deliver, a carriage return) or what reads like an escape is
// written and reads back as it was; it once failed the export as a full disk.
TEST_F(BatchImport, TextsXmlCannotHoldReachTheErrorWorkbookWhole) {
    Open();
    Query(Fixture("additions-3.xls"));
    const int refused = RowOf("110101199001010033");
    ASSERT_GT(refused, 0);
    ASSERT_FALSE(Cell(col::Result, refused).empty());
    const std::string name = "张\xEF\xBF\xBF三\r\n_x000D_\xEF\xBF\xBE";
    Grid().SetCells(col::Name, refused, name);
    const std::string file = home.File("错误.xlsx").string();
    user.ExpectSave(file);
    window->btnErrorExportClick();
    WorkbookReader book(file);
    int found = 0;
    for (int r = 2; r <= book.RowCount(); ++r)
        if (book.Cell(r, 2) == "110101199001010033") found = r;
    ASSERT_GT(found, 0);
    EXPECT_EQ(book.Cell(found, 4), name);
}

// A verdict longer than a cell holds never comes from the agency's reply
// (the reader refuses such a reply and the check fails); one that reaches
// the grid all the same is cut in the error workbook, the log says so, and
// every other cell is written.
TEST_F(BatchImport, AVerdictLongerThanACellHoldsIsCutInTheErrorWorkbook) {
    main->Login().HaveSelected = false;  // both boxes off: no base checks
    const std::string verdict(40000, 'E');
    agency.OnAction("CHECK_ADD_EMPLYEE_BY_IDD_NEW", [&](const RecordedRequest&) {
        return XmlReply(
            {{"RESULT_LIST",
              {{"AAC001", "9000000001"}, {"AAC002", "110101900101001"}, {"ERROR", verdict}}}});
    });
    Open();
    user.ExpectMessage("后台服务器数据校验出错！");
    Query(Fixture("additions-3.xls"));
    const std::string failed = "后台服务器数据校验出错，请检查网络是否断开！";
    ASSERT_EQ(Cell(col::Result, RowOf("110101900101001")), failed);
    Grid().SetCells(col::Result, RowOf("110101900101001"), verdict);

    const std::string file = home.File("错误.xlsx").string();
    user.ExpectSave(file);
    window->btnErrorExportClick();
    WorkbookReader book(file);
    ASSERT_EQ(book.RowCount(), 4);
    for (int r = 2; r <= 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(book.Cell(r, 1), "100200300");
        if (book.Cell(r, 2) == "110101900101001") {
            EXPECT_EQ(book.Cell(r, 16), std::string(kWorkbookMaxCellChars, 'E'));
            EXPECT_NE(ReadFileBytes(TUtilLog::LogFile())
                          .find("第" + std::to_string(r) + "行第16列超过32767个字符，已截断"),
                      std::string::npos);
        } else {
            EXPECT_EQ(book.Cell(r, 16), failed);
        }
    }
}

// The template link: the address under ExcelURL, escaped so that it stays
// one attribute of one link.
TEST_F(BatchImport, TheTemplateLinkKeepsItsAddressInOneAttribute) {
    const std::pair<std::string, std::string> urls[] = {
        {"http://h/sbsb/", "http://h/sbsb/"},
        {"http://h/a\" onclick=\"x]b[#/", "http://h/a%22%20onclick=%22x%5Db%5B%23/"},
    };
    for (const auto& [url, escaped] : urls) {
        const std::string markup = BatchTemplateLinkMarkup(url, "zyb", "批量增员表下载");
        EXPECT_EQ(markup,
                  "[br][a href=\"" + escaped + "yl_downfile.jsp?t=pl&&n=zyb\" ]批量增员表下载[/a]");
        const QString html = NoticeToHtml(RewriteNoticeMarkup(markup));
        EXPECT_EQ(html.count("<a href="), 1) << html.toStdString();
        EXPECT_FALSE(html.contains("onclick=\"")) << html.toStdString();
    }
    // A click on the link text shows it.
    Open();
    std::string notice;
    onNextModal([&](QWidget* w) {
        notice = qobject_cast<TForm_ErrorMessage*>(w)->WebBrowser1()->toPlainText().toStdString();
        static_cast<QDialog*>(w)->accept();
    });
    window->lblDownloadClick();
    EXPECT_EQ(Trim(notice), "批量增员表下载");
}

// From the list, with a SoftHSM2 key: the local agency checks the signature
// of the accepted row and the list shows the new declaration.
TEST_F(BatchImport, AnImportFromTheListRefreshesIt) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    UseSoftHsmKey(token);
    MainWindowTestAccess::SkipFirstShow(*main);
    main->show();
    TForm_AddEmployeeDetial* list = OpenAddEmployeeDetial();
    ASSERT_TRUE(waitUntil([&] { return !RequestsOf("QUERY_AC6C").empty(); }));

    const std::string file = Fixture("additions-3.xlsx");
    user.ExpectOpen(file);
    user.ExpectMessage("批量数据导入成功！");
    bool closed = false;
    onNextModal([&](QWidget* w) {
        auto* batch = qobject_cast<TForm_BatchImportAddEmData*>(w);
        ASSERT_NE(batch, nullptr);
        Child<QPushButton>(batch, "btnSelect")->click();
        EXPECT_EQ(Child<QLineEdit>(batch, "EdtOpenFilePath")->text().toStdString(), file);
        Child<QPushButton>(batch, "btnQuery")->click();
        Child<QPushButton>(batch, "btnImport")->click();
        EXPECT_EQ(main->ProgressBar1()->value(), 100);
        EXPECT_FALSE(main->Panel1()->isVisible());
        Child<QPushButton>(batch, "btnClose")->click();
        closed = true;
    });
    Child<QPushButton>(list, "btnBatchAdd")->click();
    ASSERT_TRUE(closed);
    EXPECT_TRUE(Form_BatchImportAddEmData.isNull());

    const auto uploads = RequestsOf("RECEIVE_ADD_EMPLOYEE_INFO_NEW");
    ASSERT_EQ(uploads.size(), 1u);
    const auto f = uploads[0].Fields();
    EXPECT_TRUE(
        VerifyGbkSignature(token.CertBase64(), f.at("textOriginData"), f.at("textSignData")));
    EXPECT_EQ(RequestsOf("QUERY_AC6C").back().Fields().at("CHECK"), "2");
    AdvStringGrid* grid = Child<AdvStringGrid>(list, "AdvStringGrid_Main");
    ASSERT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->Cells(3, 1), "110101900101001");
    EXPECT_EQ(grid->Cells(9, 1), "未提交");
    list->close();
}

// 45 accepted rows signed with a SoftHSM2 key go out as 40 and 5, each
// request signed over its own persons.
TEST_F(BatchImport, FortyFiveAcceptedRowsGoOutAsFortyAndFive) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    agency.OnAction("RECEIVE_ADD_EMPLOYEE_INFO_NEW", XmlReply({}));
    SoftHsmToken token;
    UseSoftHsmKey(token);

    Open();
    Query(Fixture("additions-45.xlsx"));
    ASSERT_EQ(Grid().RowCount(), 46);
    ASSERT_EQ(Cell(col::Result, 1), "");
    user.ExpectMessage("批量数据导入成功！");
    window->btnImportClick();

    std::vector<RecordedRequest> uploads;
    for (const auto& r : agency.Requests())
        if (r.Action == "RECEIVE_ADD_EMPLOYEE_INFO_NEW") uploads.push_back(r);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(Occurrences(uploads[0].Body, "AAC002="), 40);
    EXPECT_EQ(Occurrences(uploads[1].Body, "AAC002="), 5);
    for (size_t i = 0; i < uploads.size(); ++i) {
        SCOPED_TRACE(i);
        const auto f = uploads[i].Fields();
        EXPECT_TRUE(
            VerifyGbkSignature(token.CertBase64(), f.at("textOriginData"), f.at("textSignData")));
        std::string text = "签名日期：2026年03月05日||单位编号：100200300||";
        for (int row = i == 0 ? 1 : 41; row <= (i == 0 ? 40 : 45); ++row)
            text += "个人编号：" + Cell(col::PersonalNo, row) + "||身份证号码：" +
                    Cell(col::IdNumber, row) + "||工伤生育增员状态：是||";
        EXPECT_EQ(f.at("textOriginData"), text);
    }
    EXPECT_NE(uploads[1].Body.find("AAC002=110101199001000045"), std::string::npos);
}

// The agency stores the first request of 40 and refuses the second: the
// clerk is told that 40 are stored and 5 are not, the lists refresh, and the
// same workbook checked again flags the 40 so that only the 5 go out. A
// refusal of the first request stores nothing and stays the plain failure.
TEST_F(BatchImport, APartialUploadIsToldAndTheSameWorkbookSendsOnlyTheRest) {
    // The local agency stores only what a real key signed.
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    UseSoftHsmKey(token);
    const FakeAgency::Handler store = agency.ActionHandler("RECEIVE_ADD_EMPLOYEE_INFO_NEW");
    ASSERT_TRUE(store);
    std::atomic<int> requests{0};
    std::atomic<int> failAt{2};
    agency.OnAction("RECEIVE_ADD_EMPLOYEE_INFO_NEW", [&](const RecordedRequest& r) {
        if (++requests == failAt) {
            Reply busy;
            busy.Body = XmlFailure("9001", "数据库忙，请稍后再试");
            return busy;
        }
        return store(r);
    });
    QObject listener;
    std::vector<DeclarationChange> told;
    DeclarationChanges::Listen(&listener, [&](const DeclarationChange& c) { told.push_back(c); });

    Open();
    Query(Fixture("additions-45.xlsx"));
    ASSERT_EQ(Grid().RowCount(), 46);
    ASSERT_EQ(Cell(col::Result, 45), "");
    user.ExpectMessage("已导入40条，其余5条没有导入");
    window->btnImportClick();
    EXPECT_EQ(requests, 2);
    const std::string text = user.Prompts().back().Text;
    EXPECT_EQ(text, PartialImportText(40, 45, "数据库忙，请稍后再试"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].Event, DeclarationEvent::Imported);
    EXPECT_EQ(told[0].Kind, DeclarationKind::Addition);
    EXPECT_FALSE(Child<QPushButton>(window, "btnImport")->isEnabled());

    // The same workbook again: the 40 stored are flagged, the 5 go out.
    Query(Fixture("additions-45.xlsx"));
    int flagged = 0;
    for (int row = 1; row < Grid().RowCount(); ++row)
        if (!Cell(col::Result, row).empty()) ++flagged;
    EXPECT_EQ(flagged, 40);
    agency.ClearRequests();
    user.ExpectMessage("批量数据导入成功！");
    window->btnImportClick();
    const auto rest = RequestsOf("RECEIVE_ADD_EMPLOYEE_INFO_NEW");
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(Occurrences(rest[0].Body, "AAC002="), 5);
    EXPECT_NE(rest[0].Body.find("AAC002=110101199001000045"), std::string::npos);
    EXPECT_EQ(told.size(), 2u);

    // Refused at once: nothing stored, the failure itself reaches the clerk
    // (the application shows it) and no list is told of a change.
    told.clear();
    requests = 0;
    failAt = 1;
    Open();
    Query(Fixture("additions-3.xlsx"));
    ASSERT_EQ(Cell(col::Result, RowOf("110101900101001")), "");
    const size_t prompts = user.Prompts().size();
    EXPECT_THROW(window->btnImportClick(), EASCException);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(user.Prompts().size(), prompts);
    EXPECT_TRUE(told.empty());
}

// The agency stores a request but its answer never arrives whole (garbled,
// or the connection goes quiet until the client gives up): the clerk is
// told that request's outcome is unknown and to query first, never that
// its rows were not imported. The query then flags every stored row.
class LostAnswer : public BatchImport {
protected:
    // Imports the 45 rows with the answer to request lostAt lost; the text
    // the clerk is shown.
    std::string ImportLosing(int lostAt, bool garbled) {
        if (!SoftHsmToken::Available()) return {};
        SoftHsmToken token;
        UseSoftHsmKey(token);
        const FakeAgency::Handler store = agency.ActionHandler("RECEIVE_ADD_EMPLOYEE_INFO_NEW");
        EXPECT_TRUE(store);
        auto requests = std::make_shared<std::atomic<int>>(0);
        agency.OnAction("RECEIVE_ADD_EMPLOYEE_INFO_NEW", [=](const RecordedRequest& r) {
            Reply reply = store(r);
            if (++*requests == lostAt) {
                if (garbled)
                    reply.Body = "<html>Proxy Error";
                else
                    reply.StallAfter = 0;
            }
            return reply;
        });
        Open();
        Query(Fixture("additions-45.xlsx"));
        EXPECT_EQ(Grid().RowCount(), 46);
        // A short stall limit for the import only: the lost answer ends in
        // seconds, while the check before it keeps the usual limits.
        const TransferLimits old = GetTransferLimits();
        TransferLimits limits = old;
        limits.StallTimeoutMs = 3000;
        SetTransferLimits(limits);
        user.ExpectMessage("结果未知");
        window->btnImportClick();
        SetTransferLimits(old);
        EXPECT_EQ(*requests, lostAt);
        const std::string text = user.Prompts().back().Text;
        // What was stored, lost answer and all, is flagged by the next query.
        Query(Fixture("additions-45.xlsx"));
        int flagged = 0;
        for (int row = 1; row < Grid().RowCount(); ++row)
            if (!Cell(col::Result, row).empty()) ++flagged;
        EXPECT_EQ(flagged, lostAt == 1 ? 40 : 45);
        return text;
    }
};

TEST_F(LostAnswer, AFirstRequestWithoutAnAnswerIsToldAsUnknown) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    const std::string text = ImportLosing(1, false);
    EXPECT_EQ(text,
              "批量数据可能没有全部导入：第1批的40条结果未知：请求已发出，但没有收到服务器的回答，"
              "这40条可能已经导入；其余5条没有导入。\n原因：连接服务器错误！\n"
              "请先对同一表格重新“查询”，确认哪些已经导入（已导入的记录会被标出），再“导入”其余的"
              "记录，以免重复申报。");
    EXPECT_EQ(text, UnknownImportText(0, 1, 40, 45, "连接服务器错误！"));
}

TEST_F(LostAnswer, AGarbledSecondAnswerIsToldAsUnknown) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    const std::string text = ImportLosing(2, true);
    EXPECT_EQ(text.find("没有导入"), std::string::npos) << text;  // all 45 went
    EXPECT_EQ(text.rfind("批量数据可能没有全部导入：已导入40条，第2批的5条结果未知：请求已发出，"
                         "但没有收到服务器的回答，这5条可能已经导入。\n原因：",
                         0),
              0u)
        << text;
}

// A row whose name has a character outside GBK goes out in its GB18030
// form, never as '?'.
TEST_F(BatchImport, ARareNameInARowReachesTheAgencyWhole) {
    AcceptUploads();
    Open();
    Query(Fixture("additions-3.xlsx"));
    const int accepted = RowOf("110101900101001");
    ASSERT_EQ(Cell(col::Result, accepted), "");
    Grid().SetCells(col::Name, accepted, "刘䶮");
    user.ExpectMessage("批量数据导入成功！");
    window->btnImportClick();
    const auto uploads = RequestsOf("RECEIVE_ADD_EMPLOYEE_INFO_NEW");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_NE(uploads[0].Body.find("&AAC003=%C1%F5%FE%9F&"), std::string::npos) << uploads[0].Body;
    EXPECT_EQ(uploads[0].Fields().at("AAC003"), "刘䶮");
}

}  // namespace
