/*
 * Tests the shell's shared windows: the two base MDI windows and their grid clicks, the person
 * picker, the about box, the download folder window, the USB key PIN box and the notice window.
 * Modal windows are driven through onNextModal, whose callback runs once the next modal window
 * shows; exec, ShowAbout and AskKeyPin then return after that callback has closed it. The agency
 * object answers actions and keeps the last request. The user object is told beforehand which
 * message or folder choice to expect, and it records every prompt shown. SharedWindows gives each
 * test a main window whose login unit number is padded with blanks, and TearDown deletes any of
 * the three global windows still alive before the base fixture tears down.
 */
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QMdiArea>
#include <QTextBrowser>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "agency/AgencyRegistry.h"
#include "foundation/IniFile.h"
#include "foundation/Registry.h"
#include "foundation/UnitLog.h"
#include "foundation/UnitUtilBasicData.h"
#include "foundation/ui/UnitUtilForm.h"
#include "shell/KeyPinDialog.h"
#include "shell/SharedWindowsFixture.h"
#include "shell/ShellDoubles.h"
#include "shell/ShellFixture.h"
#include "shell/Unit_About.h"
#include "shell/Unit_DBGridMDIChild.h"
#include "shell/Unit_ErrorMessage.h"
#include "shell/Unit_QueryEmployeeInfo.h"
#include "shell/Unit_SetDownloadDir.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

class SharedWindows : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // Written before the main window is built, so the windows' requests reach the agency
        // object whose LastRequest the tests read.
        home.WriteSettings(agency.EndpointUrl());
        main = new TForm_MainPWMT();
        Form_MainPWMT = main;
        // The blanks are deliberate: requests must carry the number trimmed, and the picker test
        // checks that AAB001 arrives as "1000123".
        main->Login().UnitNo = " 1000123 ";
    }
    void TearDown() override {
        // A QPointer whose window has already been freed by Quit or close yields null here, and
        // deleting null does nothing.
        delete Form_TestStaffList.data();
        delete Form_QueryEmployeeInfo.data();
        delete Form_SetDownloadDir.data();
        ShellFixture::TearDown();
    }
    // Three people in the grid of a window that stands alone on the screen.
    void FillThreeRows(AdvStringGrid* grid) {
        // Four rows are one title row plus three people. Column 1 gets the row number and column 3
        // the name, so the grid needs at least four columns.
        grid->SetRowCount(4);
        for (int r = 1; r <= 3; ++r) {
            grid->SetCells(1, r, std::to_string(r));
            grid->SetCells(3, r, "人" + std::to_string(r));
        }
    }
    // Reads the whole log as bytes. If the file cannot be opened, the stream fails and the result
    // is an empty string.
    std::string LogText() {
        std::ifstream in(TUtilLog::LogFile(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    TForm_MainPWMT* main = nullptr;
};

// --- base windows ---------------------------------------------------------

TEST_F(SharedWindows, BaseWindowsCarryTheirComponents) {
    // Built on the stack rather than through OpenMdiChild, so no MDI area takes part and leaving
    // the scope frees it.
    TForm_TestStaffList query;
    for (const char* name : {"Panel_Top", "BitBtn_Query", "Panel1", "AdvStringGrid_Main",
                             "Panel_Bottom", "BitBtn_Detail", "BitBtn_Quit"})
        EXPECT_NE(query.findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(query.BitBtn_Query()->text(), "查询");
    EXPECT_EQ(query.BitBtn_Detail()->text(), "明细");
    EXPECT_EQ(query.BitBtn_Quit()->text(), "退出");
    EXPECT_EQ(query.Panel_Top()->maximumHeight(), 80);
    EXPECT_EQ(query.Panel_Bottom()->maximumHeight(), 49);
    AdvStringGrid* grid = query.AdvStringGrid_Main();
    EXPECT_EQ(grid->FixedRows(), 1);
    // The two fixed columns are column 0, the marker, and column 1, the row number titled "序号".
    // The click test relies on both.
    EXPECT_EQ(grid->FixedCols(), 2);
    EXPECT_EQ(grid->Cells(1, 0), "序号");
    EXPECT_EQ(grid->ColWidth(0), 20);
    EXPECT_EQ(grid->ColWidth(1), 48);

    TForm_DBGridMDIChild list;
    for (const char* name : {"Panel_Top", "BitBtn_Query", "DBAdvStringGrid1", "Panel_Bottom",
                             "BitBtn_Detail", "BitBtn_Quit"})
        EXPECT_NE(list.findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(list.Panel_Top()->maximumHeight(), 72);
    EXPECT_EQ(list.Panel_Bottom()->maximumHeight(), 54);
    EXPECT_EQ(list.DBAdvStringGrid1()->FixedCols(), 2);
    EXPECT_EQ(list.DBAdvStringGrid1()->Cells(1, 0), "序号");
    EXPECT_EQ(list.DBAdvStringGrid1()->ColWidth(0), 20);
}

TEST_F(SharedWindows, GridClicksSelectRowsInBothBaseWindows) {
    TForm_TestStaffList query;
    TForm_DBGridMDIChild list;
    // FillThreeRows writes column 3, so the list grid is widened to the four columns the query
    // grid already has.
    list.DBAdvStringGrid1()->SetColCount(4);
    for (AdvStringGrid* grid :
         {query.AdvStringGrid_Main(), static_cast<AdvStringGrid*>(list.DBAdvStringGrid1())}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        // CellSpot reads the header section positions and visualRect. These only give usable
        // points once the window is sized and shown.
        grid->window()->resize(800, 600);
        grid->window()->show();
        FillThreeRows(grid);

        // Clicking the corner selects every data row: 3 of 3 here.
        ClickCell(grid, 0, 0);  // the corner cell
        EXPECT_EQ(grid->SelectedRowCount(), 3);

        ClickCell(grid, 1, 2);  // the row-number column of row 2
        EXPECT_EQ(grid->SelectedRowCount(), 1);
        EXPECT_TRUE(grid->IsRowSelected(2));
        EXPECT_EQ(grid->Row(), 2);

        // A click in the marker column moves the selection to row 3 and drops row 2, the same as a
        // click on the row number does.
        ClickCell(grid, 0, 3);  // the marker column of row 3
        EXPECT_TRUE(grid->IsRowSelected(3));
        EXPECT_FALSE(grid->IsRowSelected(2));
        EXPECT_EQ(grid->Row(), 3);

        ClickCell(grid, 1, 0);  // a title other than the corner changes nothing
        EXPECT_TRUE(grid->IsRowSelected(3));
        EXPECT_EQ(grid->SelectedRowCount(), 1);
        grid->window()->hide();
    }
}

TEST_F(SharedWindows, QuitFreesTheWindowAndTheNextUseMakesANewOne) {
    // Created is static and keeps counting across tests, so the checks compare against the value
    // taken here.
    const int before = TForm_TestStaffList::Created;
    TForm_TestStaffList* first = OpenMdiChild(Form_TestStaffList);
    EXPECT_EQ(first->mdiArea(), main->MdiArea());
    EXPECT_TRUE(first->isMaximized());
    // While the global pointer is alive, OpenMdiChild returns the same window and builds nothing,
    // so Created rises by one only.
    EXPECT_EQ(OpenMdiChild(Form_TestStaffList), first);  // one instance while it lives
    EXPECT_EQ(TForm_TestStaffList::Created, before + 1);

    // Watched through a QPointer, so the check can see the grid being destroyed together with its
    // window.
    QPointer<QWidget> grid = first->AdvStringGrid_Main();
    first->BitBtn_Quit()->click();
    // Quit schedules a deferred deletion. WaitFreed sends posted DeferredDelete events until the
    // global pointer turns null.
    ASSERT_TRUE(WaitFreed(Form_TestStaffList));
    EXPECT_TRUE(grid.isNull());  // its components went with it
    EXPECT_TRUE(main->MdiArea()->subWindowList().isEmpty());

    TForm_TestStaffList* second = OpenMdiChild(Form_TestStaffList);
    EXPECT_EQ(TForm_TestStaffList::Created, before + 2);
    EXPECT_EQ(main->MdiArea()->subWindowList().size(), 1);
    second->close();  // closing by the frame frees it the same way
    EXPECT_TRUE(WaitFreed(Form_TestStaffList));
}

// --- person picker --------------------------------------------------------

class PersonPicker : public SharedWindows {
protected:
    // Reuses the global picker if it is still alive. The grid is reset, so a search with no usable
    // reply still shows the reset grid of two rows.
    TForm_QueryEmployeeInfo* Open(const QString& idd) {
        if (!Form_QueryEmployeeInfo) Form_QueryEmployeeInfo = new TForm_QueryEmployeeInfo();
        Form_QueryEmployeeInfo->EdtIdd()->setText(idd);
        TUtilForm::ResetGrid(Form_QueryEmployeeInfo->Adv_Employee());
        return Form_QueryEmployeeInfo;
    }
    // Looks the column up by its title in row 0. A missing title returns a marker string, so the
    // failure names the column instead of reading a wrong cell.
    static std::string Cell(AdvStringGrid* grid, const std::string& title, int row) {
        for (int c = 0; c < grid->ColCount(); ++c)
            if (grid->Cells(c, 0) == title) return grid->Cells(c, row);
        return "<no column " + title + ">";
    }
};

TEST_F(PersonPicker, FindsThePersonAndDoubleClickPicksTheRow) {
    // Installs the agency's actions, which include the reply to the picker's query used below.
    agency::InstallAll(agency, options);
    // Loads the data dictionary so the sex code appears as text. FreeDataDictionary at the end of
    // the test unloads it again.
    ASSERT_TRUE(TSystemIni::LoadSystemStatus());  // the sex shows as its text
    TForm_QueryEmployeeInfo* picker = Open("11010119780615309x");
    EXPECT_EQ(picker->windowTitle(), "在职人员信息");
    EXPECT_EQ(picker->EdtIdd()->maxLength(), 18);
    // Called directly, so the request and the grid filling finish before the next line.
    picker->Button1Click();

    auto fields = agency.LastRequest().Fields();
    EXPECT_EQ(agency.LastRequest().Action, "QUERY_AC1A_BY_AAB001_AND_AAC002");
    EXPECT_EQ(fields["AAB001"], "1000123");
    EXPECT_EQ(fields["AAC002"], "11010119780615309x");

    AdvStringGrid* grid = picker->Adv_Employee();
    // Two rows: the title row and the one person found.
    ASSERT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->Cells(1, 1), "1");
    // The request keeps the typed lowercase x, while the grid holds the number with an uppercase
    // X.
    EXPECT_EQ(Cell(grid, "身份证号码", 1), "11010119780615309X");
    EXPECT_EQ(Cell(grid, "姓名", 1), "王强");
    EXPECT_EQ(Cell(grid, "个人编号", 1), "10001230003");
    EXPECT_EQ(Cell(grid, "单位编号", 1), "1000123");
    EXPECT_EQ(Cell(grid, "性别", 1), "男");

    // Runs while exec blocks. processEvents lets any close triggered by the title-row double-click
    // take effect before visibility is checked.
    onNextModal([&](QWidget* w) {
        ASSERT_EQ(w, picker);
        DoubleClickCell(grid, 0, 0);  // the title row does not close the window
        QApplication::processEvents();
        ASSERT_TRUE(picker->isVisible());
        // A double-click on a data cell closes the picker with result 1 and leaves Row on the
        // picked person.
        DoubleClickCell(grid, 4, 1);
    });
    EXPECT_EQ(picker->exec(), 1);
    EXPECT_EQ(Cell(grid, "身份证号码", grid->Row()), "11010119780615309X");
    TUtilBasicData::FreeDataDictionary();
}

TEST_F(PersonPicker, EmptyNumberIsSentEmptyAndButtonsAnswer) {
    // Two AC5A_LIST records in the reply give three grid rows: the title row plus one row per
    // record.
    agency.OnAction("QUERY_AC1A_BY_AAB001_AND_AAC002",
                    XmlReply({{"AC5A_LIST", {{"AAC002", "1"}, {"AAC003", "甲"}}},
                              {"AC5A_LIST", {{"AAC002", "2"}, {"AAC003", "乙"}}}}));
    TForm_QueryEmployeeInfo* picker = Open("");
    picker->Button1()->click();
    // An empty edit is still sent as an empty AAC002 field rather than left out.
    EXPECT_EQ(agency.LastRequest().Fields()["AAC002"], "");
    EXPECT_EQ(picker->Adv_Employee()->RowCount(), 3);

    // Button3 ends exec with 0 and Button2 with 1, each checked on a fresh exec.
    onNextModal([&](QWidget*) { picker->Button3()->click(); });
    EXPECT_EQ(picker->exec(), 0);
    onNextModal([&](QWidget*) { picker->Button2()->click(); });
    EXPECT_EQ(picker->exec(), 1);
}

TEST_F(PersonPicker, WithoutAReplyTableTellsTheUser) {
    // The reply has no table the picker reads, so it prompts the user and leaves the reset grid
    // untouched.
    agency.OnAction("QUERY_AC1A_BY_AAB001_AND_AAC002", XmlReply({{"OTHER", {{"X", "1"}}}}));
    TForm_QueryEmployeeInfo* picker = Open("11010119900307651X");
    // Set up before the click, because the prompt is shown during Button1Click.
    user.ExpectMessage("该员工不在本单位信息里！");
    picker->Button1Click();
    EXPECT_EQ(user.Prompts().at(0).Caption, "系统提示");
    EXPECT_EQ(picker->Adv_Employee()->RowCount(), 2);  // still the reset grid
    EXPECT_EQ(picker->Adv_Employee()->Cells(4, 1), "");
}

TEST_F(PersonPicker, FailedSearchIsLoggedAndRaisedWithItsCode) {
    // The failure reply carries a code and a message. Button1Click raises both in an EASCException
    // and logs the form name and the action.
    agency.OnAction("QUERY_AC1A_BY_AAB001_AND_AAC002", [](const RecordedRequest&) {
        Reply r;
        r.Body = XmlFailure("0815", "查询失败");
        return r;
    });
    TForm_QueryEmployeeInfo* picker = Open("1");
    try {
        picker->Button1Click();
        FAIL() << "no exception";
    } catch (const EASCException& e) {
        EXPECT_EQ(e.Message(), "查询失败");
        EXPECT_EQ(e.Code(), "0815");
    }
    const std::string log = LogText();
    EXPECT_NE(
        log.find("TForm_QueryEmployeeInfo TForm_QueryEmployeeInfo.QUERY_AC1A_BY_AAB001_AND_AAC002"),
        std::string::npos)
        << log;
}

// --- about box --------------------------------------------------------------

TEST_F(SharedWindows, AboutBoxShowsTheVersionOpensTheLinkAndIsFreedOnClose) {
    // Collects what the code asks the desktop to open, so the test can count the addresses and
    // files.
    DesktopCatcher desktop;
    onNextModal([&](QWidget* w) {
        auto* about = qobject_cast<TForm_About*>(w);
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->windowTitle(), "关于捷申宝");
        EXPECT_EQ(about->size(), QSize(357, 218));
        EXPECT_NE(about->findChild<QLabel*>("Label1"), nullptr);
        EXPECT_EQ(about->findChild<QLabel*>("Label1")->text(), "版本：2.0.4.3");
        // The version the certificate login sends as BZ.
        EXPECT_EQ(GetFileVerStr(), "2.0.4.3");
        EXPECT_EQ(about->LinkLabel()->text().toStdString(), KeyIssuerWebAddress());
        EXPECT_EQ(about->LinkLabel()->cursor().shape(), Qt::PointingHandCursor);
        const QPoint centre = about->LinkLabel()->rect().center();
        // A press and release at the label's centre act as one click and ask the desktop to open
        // the key issuer's address once.
        SendMouse(about->LinkLabel(), QEvent::MouseButtonPress, centre);
        SendMouse(about->LinkLabel(), QEvent::MouseButtonRelease, centre);
        about->Button1()->click();
    });
    ShowAbout();
    ASSERT_EQ(desktop.Addresses.size(), 1u);
    // Compared as QUrl values, so differences in percent-encoding of the address do not count.
    EXPECT_EQ(QUrl(QString::fromStdString(desktop.Addresses[0])),
              QUrl(QString::fromUtf8(KeyIssuerWebAddress())));
    EXPECT_TRUE(desktop.Files.empty());
    EXPECT_TRUE(WaitFreed(Form_About));

    // reject is what Escape does. The box must be freed on that path too.
    onNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });  // Escape frees it too
    ShowAbout();
    EXPECT_TRUE(WaitFreed(Form_About));
}

// --- download folder --------------------------------------------------------

class DownloadFolder : public SharedWindows {
protected:
    // An ASSERT in a void helper only returns from the helper. The test goes on even if the key
    // could not be opened.
    void CreateKey(const std::string& path) {
        Registry reg;
        ASSERT_TRUE(reg.OpenKey(TForm_SetDownloadDir::RegistryKey(), true));
        reg.WriteString(TForm_SetDownloadDir::RegistryValue(), path);
    }
    // "<no key>" cannot be a stored path, so it tells an absent key apart from an empty value.
    std::string Stored() {
        Registry reg;
        return reg.OpenKey(TForm_SetDownloadDir::RegistryKey(), false)
                   ? reg.ReadString(TForm_SetDownloadDir::RegistryValue())
                   : "<no key>";
    }
    // A folder of the test's program folder, made.
    std::string Folder(const std::string& name) {
        std::filesystem::create_directories(home.File(name));
        return home.File(name).string();
    }
};

TEST_F(DownloadFolder, ShowsTheStoredFolderAndSavesANewOne) {
    // The stored path need not exist. The window shows it as stored, and 确定 stays disabled until
    // the path changes.
    CreateKey("/home/clerk/old");
    ShowSetDownloadDir();
    TForm_SetDownloadDir* w = Form_SetDownloadDir;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "下载目录设置");
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->edtPath()->text(), "/home/clerk/old");
    EXPECT_FALSE(w->btnApp()->isEnabled());

    const std::string downloads = Folder("下载");
    // Scripts the answer of the folder dialog that Button3 opens.
    user.ExpectFolder(downloads);
    w->Button3()->click();
    EXPECT_EQ(w->edtPath()->text().toStdString(), downloads);
    EXPECT_TRUE(w->btnApp()->isEnabled());

    user.ExpectMessage("下载目录设置成功！");
    // Saving writes the registry value, shows the success prompt and disables 确定 again.
    w->btnApp()->click();
    EXPECT_EQ(Stored(), downloads);
    EXPECT_EQ(user.Prompts().back().Caption, "捷申宝");
    EXPECT_FALSE(w->btnApp()->isEnabled());

    // 取消 hides; the next menu command shows the same window, read afresh.
    w->btnClose()->click();
    EXPECT_FALSE(w->isVisible());
    // Changed while the window is hidden, to prove the next show reads the registry again rather
    // than keeping the old text.
    CreateKey("/elsewhere");
    ShowSetDownloadDir();
    EXPECT_EQ(Form_SetDownloadDir, w);
    EXPECT_EQ(w->edtPath()->text(), "/elsewhere");
}

// A fresh profile: the window shows the user's download folder of the
// desktop, as an installer would have left it, without an error.
TEST_F(DownloadFolder, AFreshProfileShowsTheDesktopsDownloadFolder) {
    const std::string downloads = home.File("我的下载").string();
    // The user-dirs file in the test home's config folder names the download folder that the
    // window shows when no key exists.
    std::ofstream(home.File("config/user-dirs.dirs"))
        << "XDG_DOWNLOAD_DIR=\"" << downloads << "\"\n";
    ASSERT_EQ(Stored(), "<no key>");  // nothing installed it
    ShowSetDownloadDir();
    TForm_SetDownloadDir* w = Form_SetDownloadDir;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(user.Prompts().empty());
    EXPECT_EQ(w->edtPath()->text().toStdString(), downloads);
    EXPECT_FALSE(w->btnApp()->isEnabled());

    // The user's own choice survives the next show and the next run.
    const std::string elsewhere = Folder("别处");
    user.ExpectFolder(elsewhere);
    w->Button3()->click();
    user.ExpectMessage("下载目录设置成功！");
    w->btnApp()->click();
    w->btnClose()->click();
    // Seeding the installed folder after the user's save does not replace the saved choice, which
    // the next show still reads.
    SeedInstalledDownloadFolder();
    ShowSetDownloadDir();
    EXPECT_EQ(w->edtPath()->text().toStdString(), elsewhere);
}

// Installed once, the key removed afterwards: the window says so.
TEST_F(DownloadFolder, WithoutTheKeyReportsItAndNeverClaimsSuccess) {
    SeedInstalledDownloadFolder();
    // Removing the store file's section for the key undoes the seeding, so the key is gone while
    // the window still expects it.
    IniFile(Registry::StoreFile())
        .EraseSection(std::string("HKEY_CURRENT_USER\\") + TForm_SetDownloadDir::RegistryKey());
    ASSERT_EQ(Stored(), "<no key>");
    user.ExpectMessage("在注册表中没有找到相关项");
    ShowSetDownloadDir();
    TForm_SetDownloadDir* w = Form_SetDownloadDir;
    EXPECT_EQ(user.Prompts().at(0).Caption, "错误");
    EXPECT_EQ(user.Prompts().at(0).Icon, PromptIcon::Error);
    EXPECT_EQ(w->edtPath()->text(), "");

    // nullopt answers the folder dialog as cancelled.
    user.ExpectFolder(std::nullopt);  // cancelled: the path stays, 确定 is enabled
    w->Button3()->click();
    EXPECT_EQ(w->edtPath()->text(), "");
    EXPECT_TRUE(w->btnApp()->isEnabled());

    // With an empty path, saving only asks for a folder. Nothing is written and the key stays
    // absent.
    user.ExpectMessage("请先选择目录！");
    w->btnApp()->click();

    // Even with a real folder, saving without the key reports the missing key, stores nothing and
    // leaves 确定 enabled.
    w->edtPath()->setText(QString::fromStdString(Folder("x")));
    user.ExpectMessage("在注册表中没有找到相关项");
    w->btnApp()->click();
    const auto prompts = user.Prompts();
    EXPECT_EQ(prompts.back().Text, "在注册表中没有找到相关项");
    EXPECT_EQ(prompts.back().Caption, "错误");
    EXPECT_EQ(Stored(), "<no key>");
    EXPECT_TRUE(w->btnApp()->isEnabled());  // the user may try again
}

// A folder typed or pasted enables 确定 as 浏览... does; 确定 keeps only a
// folder that is there and can be written to, and says why it refuses one.
TEST_F(DownloadFolder, ATypedFolderIsCheckedBeforeItIsKept) {
    CreateKey(Folder("old"));
    ShowSetDownloadDir();
    TForm_SetDownloadDir* w = Form_SetDownloadDir;
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(w->btnApp()->isEnabled());
    const std::string file = home.File("a-file").string();
    home.Write("a-file", "not a folder");
    struct Case {
        const char* what;
        std::string typed;
        const char* refusal;  // nullptr: kept
    } cases[] = {
        {"relative", "downloads", "请输入完整的目录路径（以“/”开头）！"},
        {"missing", home.File("gone").string(), "该目录不存在，请重新选择！"},
        {"a file", file, "该目录不存在，请重新选择！"},
        {"not writable", "/proc/1", "该目录不能写入文件，请选择其他目录！"},
        {"pasted with blanks around", "  " + Folder("新下载") + " ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before each case, so a refusal can be shown to leave the stored value exactly as
        // it was.
        const std::string before = Stored();
        w->edtPath()->clear();
        // Disabled first, so the enabled check after the paste proves the edit itself turned 确定
        // on.
        w->btnApp()->setEnabled(false);
        // Pasted by the user (what typing also ends in), not set by the program.
        w->edtPath()->insert(QString::fromStdString(c.typed));
        EXPECT_TRUE(w->btnApp()->isEnabled());
        user.ExpectMessage(c.refusal ? c.refusal : "下载目录设置成功！");
        w->btnApp()->click();
        const PromptRecord shown = user.Prompts().back();
        if (c.refusal) {
            EXPECT_EQ(shown.Text, c.refusal);
            EXPECT_EQ(shown.Caption, "错误");
            EXPECT_EQ(Stored(), before);
            EXPECT_TRUE(w->btnApp()->isEnabled());  // the clerk may correct it
        } else {
            // The blanks around the pasted path are trimmed before it is stored.
            EXPECT_EQ(Stored(), home.File("新下载").string());
            EXPECT_FALSE(w->btnApp()->isEnabled());
        }
    }
    w->btnClose()->click();
}

// --- the USB key's PIN box --------------------------------------------------

// The PIN goes from the box's own line edit into the buffer; the edit is
// emptied before the box goes; a cancel hands nothing over.
TEST_F(SharedWindows, KeyPinBoxHandsThePinToTheBufferAndKeepsNoText) {
    struct Case {
        const char* name;
        QString typed;
        bool ok;
        std::string expected;
    };
    const Case cases[] = {
        {"digits", "123456", true, "123456"},
        {"letters and a Chinese character", "ab中9", true, "ab中9"},
        {"cancelled", "999999", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A sentinel value shows whether textChanged ever fired. It ends as "" only if the edit
        // was emptied after the typing.
        QString lastText = "<never changed>";
        QString labelText;
        onNextModal([&](QWidget* w) {
            // The box must be the program's own dialog with named objects, not a QInputDialog.
            EXPECT_EQ(qobject_cast<QInputDialog*>(w), nullptr);
            EXPECT_EQ(w->objectName(), kKeyPinDialogName);
            EXPECT_EQ(w->windowTitle(), "证书口令");
            auto* edit = w->findChild<QLineEdit*>(kKeyPinEditName);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            if (auto* label = w->findChild<QLabel*>()) {
                labelText = label->text();
                EXPECT_EQ(label->buddy(), edit);
            }
            // Connected before the typing, so lastText ends with the last change made, which must
            // be the emptying.
            QObject::connect(edit, &QLineEdit::textChanged,
                             [&](const QString& t) { lastText = t; });
            // Each character is inserted on its own, so every step of the typing passes through
            // the edit.
            for (QChar ch : c.typed) edit->insert(QString(ch));  // typed one by one
            auto* buttons = w->findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), "确定");
            EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), "取消");
            buttons->button(c.ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        PinBuffer pin;
        // Returns whether Ok was pressed. After a cancel the buffer must hold no bytes.
        EXPECT_EQ(AskKeyPin("PWMT测试证书", pin), c.ok);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pin.Data()), pin.Size()), c.expected);
        EXPECT_EQ(lastText, "") << "the edit is emptied before the box goes";
        EXPECT_EQ(labelText, "请输入USB Key（PWMT测试证书）的口令：");
    }
}

// --- notice window ----------------------------------------------------------

// A plain message with CR LF or LF CR line ends shows one line per line.
TEST_F(SharedWindows, NoticeWindowShowsOneBreakPerLinePair) {
    // "\n\r" and "\r\n" each count as a single line break, so the text makes 3 blocks and not 5.
    const std::string stored = "保存失败：\n\r身份证号码有误\r\n请核对后重新录入";
    auto* notice = new TForm_ErrorMessage(main);
    notice->SetPlainMessage(stored);
    notice->show();
    const QTextDocument* doc = notice->WebBrowser1()->document();
    EXPECT_EQ(doc->blockCount(), 3);
    EXPECT_EQ(notice->WebBrowser1()->toPlainText(), "保存失败：\n身份证号码有误\n请核对后重新录入");
    notice->BitBtn1()->click();
    // The QPointer is made after the click. This works because the deletion stays deferred until
    // WaitFreed sends the posted events.
    EXPECT_TRUE(WaitFreed(QPointer<TForm_ErrorMessage>(notice)));
}

}  // namespace
