#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <filesystem>
#include <fstream>
#include <set>

#include "foundation/Registry.h"
#include "foundation/ui/DownloadFolder.h"
#include "platform/report/PdfText.h"
#include "platform/report/ReportEngine.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"
#include "support/qt/ModalHelpers.h"

namespace pwmt {
namespace {

namespace fs = std::filesystem;

class ReportEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("pwmt-report-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        engine_.SetProjectFolder(PWMT_REPORTS_SOURCE_DIR);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A declaration-list table of n persons.
    void FillList(int n) {
        auto& t = engine_.Table("ClientDataSet1");
        t.Close();
        for (const char* f : {"xh", "xm", "shbzm", "csny", "cjgzny", "cbny", "jlgzny", "grsf",
                              "ygxs", "whcd", "fyzk", "hkxz", "hkszd", "gsjs", "reason", "sbjgbz"})
            t.AddField(f, 20);
        t.CreateDataSet();
        for (int i = 1; i <= n; ++i) {
            const int r = t.Append();
            t.SetValue(r, "xh", std::to_string(i));
            t.SetValue(r, "xm", "职工" + std::to_string(i));
            t.SetValue(r, "shbzm", "1101011990010100" + std::to_string(10 + i));
        }
    }
    std::string Pdf(const char* name) const { return (dir_ / name).string(); }

    ReportEngine engine_;
    fs::path dir_;
};

TEST_F(ReportEngineTest, AListReportPagesItsRowsAndPrintsParameters) {
    FillList(9);
    engine_.SelectReport("ZengYuanReport0");
    engine_.SetParam("qymc", "测试单位有限公司");
    engine_.SetParam("yf", "202403");
    EXPECT_EQ(engine_.PageCount(), 2);  // 8 rows a page
    engine_.RenderPdf(Pdf("list.pdf"));
    const std::string text = test::PdfText(Pdf("list.pdf"));
    EXPECT_EQ(test::PdfPageCount(Pdf("list.pdf")), 2);
    EXPECT_EQ(test::PdfTitle(Pdf("list.pdf")), "企业职工基本养老保险参保人员增加申报表");
    for (const char* s : {"测试单位有限公司", "202403", "职工1", "职工9", "110101199001010019",
                          "第2页 共2页", "企业职工基本养老保险参保人员增加申报表"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    EXPECT_EQ(text.find("{"), std::string::npos);  // no placeholder left
}

// A PDF over an earlier file replaces it only when written whole: on a disk
// that fills half-way the print fails and the earlier file stays as it was,
// with nothing left beside it.
TEST_F(ReportEngineTest, APdfReplacesAnEarlierFileOnlyWhenWrittenWhole) {
    FillList(9);
    engine_.SelectReport("ZengYuanReport0");
    const std::string file = Pdf("list.pdf");
    std::ofstream(file, std::ios::binary) << "earlier list";
    const auto files = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(fs::path(file).parent_path()))
            names.insert(e.path().filename().string());
        return names;
    };
    const std::set<std::string> before = files();
    {
        test::ScopedFileSizeLimit full(1024);
        EXPECT_THROW(engine_.RenderPdf(file), ReportError);
    }
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier list");
    EXPECT_EQ(files(), before);

    engine_.RenderPdf(file);
    EXPECT_EQ(test::PdfPageCount(file), 2);
    EXPECT_EQ(files(), before);
}

// The print dialog's print to a PDF file goes the same way as 文件: on a
// disk that fills half-way the earlier file stays, nothing is left beside
// it, and the failure says so by the file's name; with room the file is
// the report.
TEST_F(ReportEngineTest, APrintDialogsFileIsWrittenWholeOrNotAtAll) {
    FillList(3);
    engine_.SelectReport("ZengYuanReport0");
    const std::string file = Pdf("打印.pdf");
    std::ofstream(file, std::ios::binary) << "earlier list";
    const auto printToFile = [&] {
        test::onNextModal([&](QWidget* w) {
            w->findChild<QRadioButton*>("rbPrinter")->setChecked(true);
            test::onNextModal([&](QWidget* dialog) {
                auto* name = dialog->findChild<QLineEdit*>("filename");
                ASSERT_NE(name, nullptr);
                name->setText(QString::fromStdString(file));
                qobject_cast<QDialog*>(dialog)->accept();
            });
            w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        return engine_.Execute();
    };
    std::string told;
    {
        test::ScopedFileSizeLimit full(4096);
        try {
            printToFile();
            ADD_FAILURE() << "the print did not fail";
        } catch (const ReportError& e) {
            told = e.what();
        }
    }
    EXPECT_EQ(told, "文件“" + file + "”没有保存：磁盘空间不足，原来的文件保持不变。");
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier list");
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(file).parent_path()))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"打印.pdf"});

    EXPECT_TRUE(printToFile());
    EXPECT_NE(test::PdfText(file).find("职工3"), std::string::npos);
}

TEST_F(ReportEngineTest, AFormReportMakesOnePagePerRecord) {
    auto& t = engine_.Table("ClientDataSet5");
    t.Close();
    // Only some fields: a form that reads one the table lacks must fail.
    t.AddField("aac003", 20);
    t.CreateDataSet();
    t.SetValue(t.Append(), "aac003", "张三");
    engine_.SelectReport("qyzgjbyldjbReport");
    EXPECT_EQ(engine_.PageCount(), 1);
    EXPECT_THROW(engine_.RenderPdf(Pdf("form.pdf")), ReportError);
}

TEST_F(ReportEngineTest, MissingOrBrokenDefinitionsAreErrors) {
    EXPECT_THROW(engine_.SelectReport("NoSuchReport"), ReportError);
    EXPECT_THROW(engine_.SelectReport("../Reports/ZengYuanReport0"), ReportError);
    EXPECT_THROW(engine_.RenderPdf(Pdf("x.pdf")), ReportError);  // nothing selected
    std::ofstream(dir_ / "Broken.xml")
        << "<Report name=\"Broken\"><Page><Text x=\"a\">x</Text></Page></Report>";
    std::ofstream(dir_ / "Unclosed.xml") << "<Report name=\"Unclosed\"><Page>";
    engine_.SetProjectFolder(dir_);
    EXPECT_THROW(engine_.SelectReport("Broken"), ReportError);
    EXPECT_THROW(engine_.SelectReport("Unclosed"), ReportError);
    // Rows per page beyond int (found by fuzzing), not a number, or none.
    for (const char* rows : {"1e30", "-1e30", "nan", "0.5", "1001"}) {
        std::ofstream(dir_ / "Rows.xml", std::ios::trunc)
            << "<Report name=\"Rows\"><Table rows-per-page=\"" << rows << "\"/></Report>";
        EXPECT_THROW(engine_.SelectReport("Rows"), ReportError) << rows;
    }
    // A list report without its table cannot run.
    std::ofstream(dir_ / "NoTable.xml")
        << "<Report name=\"NoTable\" dataset=\"ClientDataSet9\"><Page/></Report>";
    engine_.SelectReport("NoTable");
    EXPECT_THROW(engine_.PageCount(), ReportError);
}

TEST_F(ReportEngineTest, ExecuteSendsTheReportWhereTheUserChooses) {
    FillList(3);
    engine_.SelectReport("ZengYuanReport6");
    const std::string file = Pdf("chosen.pdf");
    test::onNextModal([&](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "输出选项");
        w->findChild<QRadioButton*>("rbFile")->setChecked(true);
        w->findChild<QLineEdit*>("edtFileName")->setText(QString::fromStdString(file));
        w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_TRUE(engine_.Execute());
    EXPECT_NE(test::PdfText(file).find("职工3"), std::string::npos);

    fs::remove(file);
    test::onNextModal([&](QWidget* w) {
        w->findChild<QRadioButton*>("rbFile")->setChecked(true);
        w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_FALSE(engine_.Execute());
    EXPECT_FALSE(fs::exists(file));
}

// Reports saved as PDF go to the download folder 下载设置 stores: the
// proposed file, a bare typed name and the print dialog's print to file.
TEST_F(ReportEngineTest, FilesGoToTheDownloadFolder) {
    test::TempProgramFolder home;
    const fs::path folder = home.Path() / "导出";
    fs::create_directories(folder);
    {
        Registry reg;
        ASSERT_TRUE(reg.OpenKey(kDownloadFolderKey, true));
        reg.WriteString(kDownloadFolderValue, folder.string());
    }
    FillList(1);
    engine_.SelectReport("ZengYuanReport6");
    QString proposed;
    test::onNextModal([&](QWidget* w) {
        proposed = w->findChild<QLineEdit*>("edtFileName")->text();
        w->findChild<QRadioButton*>("rbFile")->setChecked(true);
        w->findChild<QLineEdit*>("edtFileName")->setText("增员.pdf");
        w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_TRUE(engine_.Execute());
    EXPECT_EQ(proposed.toStdString(),
              (folder / "企业职工基本养老保险参保人员增加申报表.pdf").string());
    EXPECT_NE(test::PdfText((folder / "增员.pdf").string()).find("职工1"), std::string::npos);

    QPrinter printer;
    QPrintDialog ask(&printer);
    ProposePrintFileInDownloadFolder(&ask, engine_.DocumentTitle());
    auto* file = ask.findChild<QLineEdit*>("filename");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->text().toStdString(),
              (folder / "企业职工基本养老保险参保人员增加申报表.pdf").string());
}

// Printing to a file that exists asks first, in the print dialog's words:
// "no" leaves the file as it was and keeps the dialog open for another
// name; "yes" replaces it. A new file is written without a question.
TEST_F(ReportEngineTest, AFileIsReplacedOnlyAfterTheUserSaysYes) {
    test::ScriptedPrompter user;
    FillList(2);
    engine_.SelectReport("ZengYuanReport6");
    const std::string file = Pdf("增员.pdf");
    std::ofstream(file, std::ios::binary) << "earlier list";
    auto readBack = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    auto pressOk = [](QWidget* w) {
        w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    };

    bool stillOpen = false;
    user.ExpectQuestion(false, "您想要覆盖它吗？");
    test::onNextModal([&](QWidget* w) {
        w->findChild<QRadioButton*>("rbFile")->setChecked(true);
        w->findChild<QLineEdit*>("edtFileName")->setText(QString::fromStdString(file));
        pressOk(w);
        stillOpen = w->isVisible();
        w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_FALSE(engine_.Execute());
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(readBack(), "earlier list");
    ASSERT_EQ(user.Prompts().size(), 1u);
    EXPECT_EQ(user.Prompts()[0].Caption, "系统提示");
    EXPECT_EQ(user.Prompts()[0].Text, file + " 已存在。\n您想要覆盖它吗？");
    EXPECT_EQ(user.Prompts()[0].Text, ReplaceFileQuestion(file));

    user.ExpectQuestion(true, "您想要覆盖它吗？");
    test::onNextPrintToFile(file);
    EXPECT_TRUE(engine_.Execute());
    EXPECT_NE(test::PdfText(file).find("职工2"), std::string::npos);
    EXPECT_EQ(user.Prompts().size(), 2u);

    // A name of its own: no question.
    test::onNextPrintToFile(Pdf("另一份.pdf"));
    EXPECT_TRUE(engine_.Execute());
    EXPECT_EQ(user.Prompts().size(), 2u);

    // Chosen through the save dialog, which has asked about it already.
    user.ExpectSave(file);
    test::onNextModal([&](QWidget* w) {
        for (auto* b : w->findChildren<QPushButton*>())
            if (b->text() == "...") b->click();
        pressOk(w);
    });
    EXPECT_TRUE(engine_.Execute());
    EXPECT_EQ(user.Prompts().size(), 3u);
    EXPECT_EQ(user.Prompts().back().Kind, "save");
}

// Two prints of one title never propose one file: the caption of the window
// the print comes from, and a note such as the page, tell them apart; the
// main window's caption names the program and is left out.
TEST_F(ReportEngineTest, PrintsOfOneTitleProposeFilesOfTheirOwn) {
    QMainWindow main;
    main.setWindowTitle("捷申宝");
    auto* area = new QWidget(&main);
    main.setCentralWidget(area);
    auto form = [&](const char* caption) {
        auto* w = new QWidget(area);
        w->setWindowTitle(caption);
        return new QWidget(new QWidget(w));  // a grid deep inside the window
    };
    QWidget* additions = form("新增参保员工信息");
    QWidget* firstEnrolments = form("首次参保信息");
    QWidget* statistics = form("参保单位缴费工资统计");
    auto* untitled = new QWidget(area);
    QWidget alone;
    alone.setWindowTitle("减员明细信息");

    struct Case {
        const char* report;
        QWidget* from;
        std::string note;
        const char* proposed;
    } cases[] = {
        {"ZengYuanReport1", additions, "",
         "企业职工基本养老保险参保人员增加申报表（新增参保员工信息）"},
        {"ZengYuanReport1", firstEnrolments, "",
         "企业职工基本养老保险参保人员增加申报表（首次参保信息）"},
        {"JianYuanReport1", &alone, "", "企业职工基本养老保险参保人员减少申报表（减员明细信息）"},
        {"JiaoFeiNewReport", statistics, "第1页",
         "2025年度参保单位缴费工资1--12月份统计表（参保单位缴费工资统计 第1页）"},
        {"JiaoFeiNewLastReport", statistics, "第4页",
         "2025年度参保单位缴费工资1--12月份统计表（参保单位缴费工资统计 第4页）"},
        {"ZengYuanReport1", untitled, "", "企业职工基本养老保险参保人员增加申报表"},
        {"ZengYuanReport1", nullptr, "第2/3页",
         "企业职工基本养老保险参保人员增加申报表（第2_3页）"},
    };
    std::set<std::string> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proposed);
        ReportEngine engine;
        engine.SetProjectFolder(PWMT_REPORTS_SOURCE_DIR);
        engine.SelectReport(c.report);
        engine.SetParam("title", "2025年度参保单位缴费工资1--12月份统计表");
        engine.SetFileNameNote(c.note);
        EXPECT_EQ(engine.ProposedFileName(c.from), c.proposed);
        EXPECT_TRUE(seen.insert(engine.ProposedFileName(c.from)).second);
    }

    // What the output options and the print dialog propose.
    FillList(1);
    engine_.SelectReport("ZengYuanReport1");
    engine_.SetFileNameNote("第1页");
    QString proposed;
    test::onNextModal([&](QWidget* w) {
        proposed = w->findChild<QLineEdit*>("edtFileName")->text();
        w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_FALSE(engine_.Execute(firstEnrolments));
    EXPECT_TRUE(
        proposed.endsWith("/企业职工基本养老保险参保人员增加申报表（首次参保信息 第1页）.pdf"))
        << proposed.toStdString();
}

// A document is called by its Chinese title, its parameters filled in, and
// the title is fit for a file name; a report without a title keeps its name.
TEST_F(ReportEngineTest, DocumentsAreCalledByTheirTitles) {
    struct Case {
        const char* report;
        const char* param;  // the report's parameter "title"
        const char* called;
    } cases[] = {
        {"ZengYuanReport1", "", "企业职工基本养老保险参保人员增加申报表"},
        {"JianYuanReport0", "", "企业职工基本养老保险参保人员减少申报表"},
        {"qyzgjbyldjbReport7", "", "企业职工基本养老保险登记表"},
        {"JiaoFeiNewReport", "2025年度参保单位缴费工资1--12月份统计表",
         "2025年度参保单位缴费工资1--12月份统计表"},
        {"JiaoFeiNewLastReport", "a/b\\c:d*e?\"f<g>h|i\tj", "a_b_c_d_e__f_g_h_i_j"},
        {"JiaoFeiNewReport", "  ", "JiaoFeiNewReport"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        engine_.SelectReport(c.report);
        engine_.SetParam("title", c.param);
        EXPECT_EQ(engine_.DocumentTitle(), c.called);
    }
    std::ofstream(dir_ / "Untitled.xml") << "<Report name=\"Untitled\"><Page/></Report>";
    engine_.SetProjectFolder(dir_);
    engine_.SelectReport("Untitled");
    EXPECT_EQ(engine_.DocumentTitle(), "Untitled");
}

// The preview opens maximised on the screen with its pages as wide as the
// window, not as a strip with the page shrunk to a few per cent.
TEST_F(ReportEngineTest, ThePreviewOpensMaximisedAtAReadableZoom) {
    FillList(3);
    QWidget owner;
    owner.resize(640, 480);
    owner.show();
    {
        engine_.SelectReport("ZengYuanReport6");
        QRect shown;
        bool maximised = false;
        double zoom = 0;
        QSize page;
        QString title;
        test::onNextModal([&](QWidget* w) {
            // The proposed file name shows whole.
            auto* fileName = w->findChild<QLineEdit*>("edtFileName");
            EXPECT_GT(fileName->width(),
                      fileName->fontMetrics().horizontalAdvance(fileName->text()));
            w->findChild<QRadioButton*>("rbPreview")->setChecked(true);
            test::onNextModal([&](QWidget* preview) {
                title = preview->windowTitle();
                shown = preview->geometry();
                maximised = preview->isMaximized();
                auto* pages = preview->findChild<QPrintPreviewWidget*>();
                ASSERT_NE(pages, nullptr);
                zoom = pages->zoomFactor();
                EXPECT_EQ(pages->zoomMode(), QPrintPreviewWidget::FitToWidth);
                auto* fitWidth = preview->findChild<QAction*>("fitWidthAction");
                ASSERT_NE(fitWidth, nullptr);
                EXPECT_TRUE(fitWidth->isChecked());  // the toolbar shows the mode in force
                page = pages->size();
                preview->close();
            });
            w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        engine_.Execute(&owner);
        EXPECT_EQ(title, "打印预览");
        EXPECT_TRUE(maximised);
        const QRect screen = owner.screen()->availableGeometry();
        EXPECT_EQ(shown.size(), screen.size());
        // Fit to width: the preview's width divided by the page's width at
        // screen resolution, far above the few per cent of a strip.
        EXPECT_GT(zoom, 0.4) << page.width() << "x" << page.height();
    }
}

}  // namespace
}  // namespace pwmt
