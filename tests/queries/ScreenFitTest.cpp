// Every window the navigation opens fits a 1024x768 screen with the
// navigation open, and a 1366x768 one: its buttons and fields are whole and
// readable, filter strips wrap instead of scrolling sideways, and the
// columns of its grids show their titles whole. So do the entry, batch and
// picker dialogs, and the 检测结果 column of a batch dialog is in view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QToolButton>
#include <functional>
#include <memory>

#include "declarations/additions/AdditionNavigation.h"
#include "declarations/additions/Unit_BatchImportAddEmData.h"
#include "declarations/additions/Unit_EditAddEmpleyeeInfo.h"
#include "declarations/additions/Unit_QueryEmployeeToPsnr.h"
#include "declarations/changes/ChangeNavigation.h"
#include "declarations/changes/Unit_BatchImportUpdateEmData.h"
#include "declarations/changes/Unit_BatchImportUpdateTxData.h"
#include "declarations/changes/Unit_UpdateZzygXx.h"
#include "declarations/changes/Unit_ZZEmployeeInfo.h"
#include "declarations/first_enrolments/FirstEnrolmentNavigation.h"
#include "declarations/first_enrolments/Unit_AddEmployeePsnlInfo.h"
#include "declarations/first_enrolments/Unit_BatchImportNewAddEmData.h"
#include "declarations/leavers/LeaverNavigation.h"
#include "declarations/leavers/Unit_BatchImportReduceEmData.h"
#include "declarations/leavers/Unit_ReduceEmployeeInfo.h"
#include "queries/CertificateFixture.h"
#include "queries/Unit_Grqy.h"
#include "queries/Unit_JFFJ.h"
#include "queries/Unit_JFFJDetail.h"
#include "queries/Unit_JFFJ_JSX.h"
#include "queries/Unit_JSXPrint.h"
#include "queries/Unit_Jbyldjb.h"
#include "queries/Unit_QueryGrjfDetail.h"
#include "queries/Unit_QueryLTXInfo.h"
#include "queries/Unit_QueryPaymentPrint.h"
#include "queries/Unit_QueryYLPayment.h"
#include "queries/Unit_QueryYLPaymentDetial.h"
#include "queries/Unit_jbyljfpzPrint.h"
#include "shell/Unit_QueryEmployeeInfo.h"
#include "support/qt/ScreenFit.h"

namespace pwmt::test {
namespace {

struct Screen {
    const char* Name;
    QSize Size;
};
// A panel of the desktop may take some of the height.
const Screen kScreens[] = {{"1024x768", {1024, 768}}, {"1366x768", {1366, 768}}};

// Where a look at the windows is wanted: PWMT_SCREENFIT_GRABS names a
// folder that gets a picture of each window as the test sees it.
void Grab(QWidget* w, const std::string& name) {
    const QByteArray folder = qgetenv("PWMT_SCREENFIT_GRABS");
    if (folder.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    w->grab().save(QString::fromLocal8Bit(folder) + "/" + QString::fromStdString(name) + ".png");
}

class ScreenFit : public CertificateTest {
protected:
    void SetUp() override {
        CertificateTest::SetUp();
        RegisterAdditionNavigation(*main);
        RegisterFirstEnrolmentNavigation(*main);
        RegisterLeaverNavigation(*main);
        RegisterChangeNavigation(*main);
        RegisterActiveStaffNavigation(*main);
    }
    void UseScreen(const Screen& s) {
        main->setWindowState(Qt::WindowNoState);
        main->resize(s.Size);
        main->SetNavigationWidth(183);
        QApplication::processEvents();
    }
    // Everything a window shows is on the screen and readable.
    static void ExpectFits(QWidget* screen, QWidget* w) {
        EXPECT_EQ(ButtonsOffScreen(screen, w), std::vector<std::string>{});
        EXPECT_EQ(EditsOffScreen(screen, w), std::vector<std::string>{});
        EXPECT_EQ(SidewaysScrolled(w), std::vector<std::string>{});
        EXPECT_EQ(TitlesCut(w), std::vector<std::string>{});
    }
};

// Every item of the navigation that opens a window of this program.
const char* const kNavigationWindows[] = {
    "增员",
    "上传增员信息",
    "首次参保增员",
    "上传首次参保个人信息",
    "减员",
    "上传减员信息",
    "在职人员修改",
    "退休人员修改",
    "上传在职人员修改信息",
    "上传退休人员修改信息",
    "在职人员查询",
    "退休人员查询",
    "养老缴费查询",
    "参保单位缴费工资统计",
    "个人账户记账分解",
    "养老保险缴费明细表",
    "工伤保险缴费明细表",
    "生育保险缴费明细表",
    "个人历年缴费信息打印",
    "个人权益单打印",
    "养老保险缴费凭证打印",
    "职工养老保险登记表",
    "在职人员花名册",
    "退休人员花名册",
};

TEST_F(ScreenFit, EveryNavigationWindowFitsTheScreensWithTheNavigationOpen) {
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.Name);
        UseScreen(screen);
        for (const char* caption : kNavigationWindows) {
            SCOPED_TRACE(caption);
            QToolButton* item = main->NavigationItem(caption);
            ASSERT_NE(item, nullptr);
            ASSERT_TRUE(item->isEnabled());
            item->click();
            QApplication::processEvents();
            QMdiSubWindow* w = main->MdiArea()->activeSubWindow();
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(w->isMaximized());
            Grab(main, std::string(screen.Name) + "-" + caption);
            ExpectFits(main->MdiArea(), w);
            w->close();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }
}

// A list window's filters after a query: the date range ticked, an 18-digit
// ID typed; the strip wraps and the window keeps every field in view.
TEST_F(ScreenFit, TickedDateFiltersAndTypedIdsStayInView) {
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.Name);
        UseScreen(screen);
        for (const char* caption : {"增员", "首次参保增员", "减员", "养老缴费查询"}) {
            SCOPED_TRACE(caption);
            main->NavigationItem(caption)->click();
            QApplication::processEvents();
            QMdiSubWindow* w = main->MdiArea()->activeSubWindow();
            ASSERT_NE(w, nullptr);
            for (QCheckBox* box : w->findChildren<QCheckBox*>())
                if (box->isVisible()) box->setChecked(true);
            for (QLineEdit* edit : w->findChildren<QLineEdit*>())
                if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly() &&
                    HoldsIdNumber(edit))
                    edit->setText("11010119900307451X");
            QApplication::processEvents();
            Grab(main, std::string(screen.Name) + "-ticked-" + caption);
            ExpectFits(main->MdiArea(), w);
            w->close();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }
}

// The year of 个人账户记账分解 stands beside its caption 统计年份：, not at the
// far side of the strip by 查询; the same for the wage statistics' picker.
TEST_F(ScreenFit, TheStatisticsYearStandsBesideItsCaption) {
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.Name);
        UseScreen(screen);
        for (const char* caption : {"个人账户记账分解", "参保单位缴费工资统计"}) {
            SCOPED_TRACE(caption);
            main->NavigationItem(caption)->click();
            QApplication::processEvents();
            QMdiSubWindow* w = main->MdiArea()->activeSubWindow();
            ASSERT_NE(w, nullptr);
            QLabel* label = nullptr;
            for (QLabel* l : w->findChildren<QLabel*>())
                if (l->isVisible() && l->text() == "统计年份：") label = l;
            ASSERT_NE(label, nullptr);
            QWidget* year = label->buddy();
            ASSERT_NE(year, nullptr);
            EXPECT_TRUE(year->isVisible());
            const QRect l(label->mapTo(w, QPoint(0, 0)), label->size());
            const QRect y(year->mapTo(w, QPoint(0, 0)), year->size());
            // On the caption's row, right after it.
            EXPECT_GE(y.left(), l.right()) << y.left() << " " << l.right();
            EXPECT_LE(y.left() - l.right(), 16) << y.left() << " " << l.right();
            EXPECT_LT(y.top(), l.bottom());
            EXPECT_GT(y.bottom(), l.top());
            w->close();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }
}

// A dialog on a screen: shown at the size it takes, no larger than the
// screen (as a window manager would keep it), everything inside it.
void ExpectDialogFits(QDialog* d, QSize screen, const std::string& name) {
    d->show();
    QApplication::processEvents();
    EXPECT_LE(d->minimumSizeHint().width(), screen.width());
    EXPECT_LE(d->minimumSizeHint().height(), screen.height());
    d->resize(d->size().boundedTo(screen));
    QApplication::processEvents();
    Grab(d, name);
    EXPECT_EQ(ButtonsOffScreen(d, d), std::vector<std::string>{});
    EXPECT_EQ(EditsOffScreen(d, d), std::vector<std::string>{});
    EXPECT_EQ(TitlesCut(d), std::vector<std::string>{});
}

TEST_F(ScreenFit, EntryPickerAndBatchDialogsFitTheScreens) {
    const std::vector<std::pair<const char*, std::function<QDialog*()>>> dialogs = {
        {"addition entry", [] { return new TForm_EditAddEmpleyeeInfo; }},
        {"first-enrolment entry", [] { return new TForm_AddEmployeePsnlInfo; }},
        {"leaver entry", [] { return new TForm_ReduceEmployeeInfo; }},
        {"staff change entry", [] { return new TForm_UpdateZzygXx; }},
        {"retiree change entry", [] { return new TForm_UpdateTxygXx; }},
        {"personal number picker", [] { return new TForm_QueryEmployeeToPsnr; }},
        {"person picker", [] { return new TForm_QueryEmployeeInfo; }},
        {"addition batch", [] { return new TForm_BatchImportAddEmData; }},
        {"first-enrolment batch", [] { return new TForm_BatchImportNewAddEmData; }},
        {"leaver batch", [] { return new TForm_BatchImportReduceEmData; }},
        {"staff change batch", [] { return new TForm_BatchImportUpdateEmData; }},
        {"retiree change batch", [] { return new TForm_BatchImportUpdateTxData; }},
    };
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.Name);
        const QSize available(screen.Size.width(), screen.Size.height() - 40);
        for (const auto& [name, make] : dialogs) {
            SCOPED_TRACE(name);
            std::unique_ptr<QDialog> d(make());
            ExpectDialogFits(d.get(), available, std::string(screen.Name) + "-" + name);
            // An 18-digit ID is read whole wherever one is typed.
            for (QLineEdit* edit : d->findChildren<QLineEdit*>())
                if (edit->isVisible() && HoldsIdNumber(edit)) edit->setText("11010119900307451X");
            EXPECT_EQ(EditsOffScreen(d.get(), d.get()), std::vector<std::string>{});
            // The reason a row is refused is in view without scrolling.
            if (std::string(name).find("batch") != std::string::npos) {
                auto grids = d->findChildren<QTableView*>();
                ASSERT_EQ(grids.size(), 1);
                EXPECT_TRUE(ColumnInView(d.get(), grids[0], "检测结果"));
            }
            d->close();
        }
    }
}

// A batch reading that refuses rows: the reasons are in view and whole.
TEST_F(ScreenFit, RefusalReasonsOfABatchReadingAreInViewAndWhole) {
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.Name);
        const QSize available(screen.Size.width(), screen.Size.height() - 40);
        TForm_BatchImportAddEmData d;
        d.show();
        d.resize(d.size().boundedTo(available));
        d.findChild<QLineEdit*>("EdtOpenFilePath")
            ->setText(
                QString::fromStdString(std::string(PWMT_WORKBOOK_FIXTURES) + "/additions-3.xlsx"));
        d.btnQueryClick();
        QApplication::processEvents();
        auto* grid = d.findChild<QTableView*>("Adv_AddEmployee");
        ASSERT_NE(grid, nullptr);
        Grab(&d, std::string(screen.Name) + "-addition batch read");
        EXPECT_TRUE(ColumnInView(&d, grid, "检测结果"));
    }
}

}  // namespace
}  // namespace pwmt::test

namespace pwmt::test {
namespace {

// The dialogs open over a chosen row (a server reply): built here, they
// must fit the screen at the size they ask for.
TEST_F(ScreenFit, DialogsFitA1024By768Screen) {
    const QSize screen(1024, 768 - 40);
    const std::vector<std::pair<const char*, std::function<QDialog*()>>> dialogs = {
        {"contribution detail", [] { return new TForm_QueryYLPaymentDetial; }},
        {"wage statistics detail", [] { return new TForm_JFFJDetail; }},
        {"account breakdown print", [] { return new TForm_JSXPrint; }},
    };
    for (const auto& [name, make] : dialogs) {
        SCOPED_TRACE(name);
        std::unique_ptr<QDialog> d(make());
        EXPECT_LE(d->minimumSizeHint().width(), screen.width());
        EXPECT_LE(d->minimumSizeHint().height(), screen.height());
        EXPECT_LE(d->width(), screen.width());
        EXPECT_LE(d->height(), screen.height());
    }
}

}  // namespace
}  // namespace pwmt::test
