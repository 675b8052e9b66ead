/*
 * Lists one kind of a unit's personal-data changes in two modes. Declaration mode (listMode_ "1")
 * pages the change declarations through QUERY_MODIFYED_INFO and shows their status columns. Staff
 * mode ("2") pages the persons through QUERY_AC1A_INFO. One TPagedList runs both modes and hands
 * each reply to ShowRows. 修改 and 明细 fetch the selected row's detail and open the kind's change
 * entry. 删除 sends a deletion and then asks again for page 1. The ChangeListKind passed in supplies
 * the captions, button names, retiree filter, entry kind and the declaration kind whose
 * submissions trigger a refresh.
 */
#include "declarations/changes/ChangeListWindow.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "declarations/changes/ChangeEntryOpen.h"
#include "declarations/changes/Unit_BatchImportUpdateEmData.h"
#include "declarations/changes/Unit_BatchImportUpdateTxData.h"
#include "declarations/common/DeclarationStatus.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilBasicData.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/FlowLayout.h"
#include "foundation/ui/GridHelpers.h"
#include "foundation/ui/UnitUtilForm.h"
#include "shell/LoginState.h"
#include "ui_ChangeListWindow.h"

namespace pwmt {

namespace {

const char kQueryModified[] = "QUERY_MODIFYED_INFO";
const char kQueryEmployees[] = "QUERY_AC1A_INFO";
const char kDetailOfDeclaration[] = "QUERY_AC1A_INFO_BY_DETIAL_NEW";
const char kDetailOfPerson[] = "QUERY_AC1A_INFO_BY_DETIAL";
const char kDelete[] = "DELETE_NEW_ADD_EMPLOYEE_INFO";
// Both list queries and both detail queries return their rows in this one table.
const char kList[] = "AC1A_LIST";

// The status column and the one after it show only in declaration mode;
// everything after them is filled and read by title, never shown.
constexpr int kStatusCol = 13;
constexpr int kReasonCol = 14;
// These indices must follow the order of Columns(): 社保处理状态 is entry 13, 未通过原因 is 14 and 邮政编码 is
// 15.
constexpr int kFirstDetailCol = 15;

// Text is shown in the box; Code travels as the item's data and is what the query sends.
struct Choice {
    const char* Text;
    const char* Code;
};
// The leading blank entry has an empty code, so choosing it sends an empty BAEAF1, as do the other
// fields left empty.
constexpr Choice kJoinStatuses[] = {
    {" ", ""}, {"未参保", "000"}, {"参保缴费", "001"}, {"暂停缴费", "002"}, {"终止参保", "003"}};
// Sent as CHECK in declaration mode only.
constexpr Choice kCheckStatuses[] = {
    {" ", ""}, {"审核通过", "0"}, {"未提交", "2"}, {"已提交未审核", "3"}, {"审核不通过", "1"}};

// Items follow the array order. FormActivate later selects a join status by its text, so texts
// must stay unique.
template <size_t N>
void FillChoices(QComboBox* box, const Choice (&choices)[N]) {
    for (const Choice& c : choices)
        box->addItem(QString::fromUtf8(c.Text), QString::fromUtf8(c.Code));
}

// An empty box has index -1 and gives an empty code instead of reading data that does not exist.
std::string ChoiceCode(const QComboBox* box) {
    return box->currentIndex() < 0 ? std::string() : box->currentData().toString().toStdString();
}

std::string Text(const QLineEdit* edit) { return Trim(edit->text().toStdString()); }

// Modify and delete refuse any row whose status is the approved, submitted or rejected text.
bool IsSubmittedOrAudited(const std::string& status) {
    return status == declaration_status::kApprovedText ||
           status == declaration_status::kSubmittedText ||
           status == declaration_status::kRejectedText;
}

// Characters as the user counts them (an ID may carry a full-width letter).
int Characters(const std::string& text) { return QString::fromStdString(text).size(); }

}  // namespace

// Built once inside the static initializer. After the fixed titles it appends the person-detail
// and insurance-history columns, which therefore come after 数据状态. Rows are coloured by the BAEA88
// status.
const ListDescription& TChangeListWindow::Columns() {
    using K = ColumnKind;
    static const ListDescription d = [&] {
        ListDescription d{
            .ListName = kList,
            .Columns = {{""},
                        {"序号"},
                        {"单位编号"},
                        {"个人编号"},
                        {"公民身份号码"},
                        {"姓名"},
                        CodeColumn("性别", "AAC004"),
                        CodeColumn("民族", "AAC005"),
                        DateColumn("出生日期", "AAC006"),
                        DateColumn("参加工作时间", "AAC007"),
                        CodeColumn("养老参保标志", "BAEAF1"),
                        DateColumn("养老参保日期", "BAEAF2"),
                        {"养老缴费工资"},
                        {.Title = "社保处理状态", .Kind = K::Status, .Field = "BAEA88"},
                        {"未通过原因"},
                        // Hidden from here on: filled, read by the buttons.
                        HiddenColumn("邮政编码"),
                        HiddenColumn("联系电话"),
                        HiddenColumn("通讯地址"),
                        HiddenColumn("建立个帐年月"),
                        Hidden(CodeColumn("个人身份", "AAC012")),
                        HiddenColumn("流水号"),
                        HiddenColumn("异常处理原因"),
                        HiddenColumn("传送日期"),
                        HiddenColumn("数据状态")},
            .ColourByStatus = true};
        AppendPersonDetailColumns(d.Columns);
        AppendInsuranceHistoryColumns(d.Columns);
        return d;
    }();
    return d;
}

// The persons' list translates only sex, nation and the pension flag.
const ListDescription& TChangeListWindow::StaffColumns() {
    // Derived once from Columns(), so the staff view has the same column positions and titles as
    // the declaration view.
    static const ListDescription d = PlainView(Columns(), {"AAC004", "AAC005", "BAEAF1"});
    return d;
}

TChangeListWindow::TChangeListWindow(const ChangeListKind& kind, QWidget* parent)
    : TForm_BasicMDIChild(parent), kind_(kind), ui(std::make_unique<Ui::TForm_ChangeList>()) {
    // The designer form is built on a hidden helper widget. Its filter group and note are then
    // placed into the frame's layouts, and adding them to a layout moves them out of the helper.
    auto* form = new QWidget(Content());
    ui->setupUi(form);
    setWindowTitle(QString::fromUtf8(kind_.Caption));
    ui->GroupBox_Filter->setTitle(QString::fromUtf8(kind_.FilterCaption));
    ui->RadioButton2->setText(QString::fromUtf8(kind_.StaffModeText));
    ui->Label_Note->setText(
        QStringLiteral("（信息修改）注意：查看修改申报信息请选择“查询申报信息”后点击“查询”；"
                       "修改人员信息请选择“%1”，点击“查询”，选中人员后点击“修改”；"
                       "修改保存后请点击“提交”上传修改信息。")
            .arg(QString::fromUtf8(kind_.StaffModeText)));
    FillChoices(ui->DbJoinStatus, kJoinStatuses);
    FillChoices(ui->CbCheckStatus, kCheckStatuses);
    for (QLabel* label : {ui->Label_Unit, ui->Label_Idd, ui->Label_Name, ui->Label_JoinStatus,
                          ui->Label_CheckStatus})
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui->Label_Unit->setBuddy(ui->EdtUnitCode);
    ui->Label_Idd->setBuddy(ui->EdtIdd);
    ui->Label_Name->setBuddy(ui->EdtName);
    ui->Label_JoinStatus->setBuddy(ui->DbJoinStatus);
    ui->Label_CheckStatus->setBuddy(ui->CbCheckStatus);
    // Shown only in staff mode, where it adds the AAC013 filter.
    ui->cbYGXS->hide();

    // The filter group beside 查询, the note above the grid.
    PutWrappingStrip(TopLayout(), 0, ui->GroupBox_Filter);
    static_cast<QBoxLayout*>(Content()->layout())->insertWidget(1, ui->Label_Note);
    form->hide();

    AdvStringGrid* grid = AdvStringGrid_Main();
    ShowDescribedTitles(grid, Columns());

    // The page bar on its own row under the grid, so the buttons keep the
    // bottom panel to themselves.
    TPagedList::Controls controls;
    auto* pageRow = new QWidget(Content());
    auto* pageLayout = new QHBoxLayout(pageRow);
    pageLayout->setContentsMargins(6, 2, 6, 2);
    pageLayout->addStretch(1);
    pageLayout->addWidget(TPagedList::CreatePageBar(pageRow, controls));
    auto* contentLayout = static_cast<QBoxLayout*>(Content()->layout());
    // Inserted just above Panel_Bottom, wherever that panel sits in the content layout.
    contentLayout->insertWidget(contentLayout->indexOf(Panel_Bottom()), pageRow);
    PagedListVariant variant;
    variant.PageField = kPageFieldUnderscore;
    variant.EmptyPageText = kEmptyPageText;
    variant.DisableButtonsAtStart = false;
    // Each mode pairs its query action with a field builder for a given page and a reply handler.
    // AddMode returns the id that SwitchMode and Mode() use.
    paged_ = new TPagedList(this, kind_.ClassName, variant, controls, grid);
    declarationMode_ = paged_->AddMode(
        {kQueryModified, kList, "未检索到满足条件的数据！",
         [this](const std::string& page) { return ModifiedFields(page); },
         [this](const TDataTable&, const TDataTableList& reply) { ShowRows(Columns(), reply); }});
    staffMode_ = paged_->AddMode({kQueryEmployees, kList, " 未检索到满足条件的数据! ",
                                  [this](const std::string& page) { return EmployeeFields(page); },
                                  [this](const TDataTable&, const TDataTableList& reply) {
                                      ShowRows(StaffColumns(), reply);
                                  }});
    // The list starts in declaration mode, matching RadioButton1, which FormActivate checks.
    paged_->SwitchMode(declarationMode_);

    // The buttons in their order before the frame's; a frame button a window
    // does not name is hidden.
    const ChangeListButtons& b = kind_.Buttons;
    // Each call moves its button to the end of the bottom layout, so the buttons appear in this
    // order, followed by any frame button not named here.
    QPushButton* query = PlaceButton(b.Query, "查询");
    modify_ = PlaceButton(b.Modify, "修改");
    QPushButton* detail = PlaceButton(b.Detail, "明细");
    delete_ = PlaceButton(b.Delete, "删除");
    QPushButton* submit = PlaceButton(b.Submit, "提交");
    QPushButton* batch = PlaceButton(b.Batch, "批量修改");
    QPushButton* quit = PlaceButton(b.Quit, "退出");
    // Only the two frame buttons that a kind reuses stay visible.
    for (QPushButton* frame : {BitBtn_Detail(), BitBtn_Quit()})
        if (frame != modify_ && frame != detail && frame != quit) frame->hide();
    // The batch import is a window of its own, owned by no list.
    connect(batch, &QPushButton::clicked, this, [this] {
        if (kind_.RetireesOnly)
            OpenBatchImportUpdateTxData();
        else
            OpenBatchImportUpdateEmData();
    });

    // Called by the paged list when a page comes back empty. Whether 修改 is disabled then depends
    // on the kind.
    paged_->DisableRowButtons = [this] {
        if (kind_.EmptyPageDisablesModify) modify_->setEnabled(false);
    };
    connect(query, &QPushButton::clicked, this, &TChangeListWindow::BitBtn_QueryClick);
    connect(BitBtn_Query(), &QPushButton::clicked, this, &TChangeListWindow::BitBtn_QueryClick);
    connect(modify_, &QPushButton::clicked, this, &TChangeListWindow::ModifyClick);
    connect(detail, &QPushButton::clicked, this, &TChangeListWindow::DetailClick);
    connect(delete_, &QPushButton::clicked, this, &TChangeListWindow::DeleteClick);
    connect(submit, &QPushButton::clicked, this, &TChangeListWindow::SubmitClick);
    // Only a new button needs close connected here; the frame's own quit button is not connected
    // again.
    if (quit != BitBtn_Quit()) connect(quit, &QPushButton::clicked, this, [this] { close(); });
    // toggled fires for the button turned off as well. Acting only on true runs each mode switch
    // once per change.
    connect(ui->RadioButton1, &QRadioButton::toggled, this, [this](bool on) {
        if (on) DeclarationModeClick();
    });
    connect(ui->RadioButton2, &QRadioButton::toggled, this, [this](bool on) {
        if (on) StaffModeClick();
    });
    // A submission of this kind makes the open list ask again; it never
    // fails the submission.
    DeclarationChanges::Listen(this, [this](const DeclarationChange& change) {
        if (change.Kind == kind_.ListensFor && change.Event == DeclarationEvent::Submitted)
            RefreshQuietly([this] { BitBtn_QueryClick(); });
    });
}

TChangeListWindow::~TChangeListWindow() = default;

// The two frame button names give back the frame's buttons; any other name makes a new button in
// Panel_Bottom. Removing and then adding moves an existing button to the end; a new one is simply
// appended.
QPushButton* TChangeListWindow::PlaceButton(const char* name, const char* caption) {
    QPushButton* button = nullptr;
    const QString objectName = QString::fromUtf8(name);
    if (objectName == QLatin1String("BitBtn_Detail")) {
        button = BitBtn_Detail();
    } else if (objectName == QLatin1String("BitBtn_Quit")) {
        button = BitBtn_Quit();
    } else {
        button = new QPushButton(Panel_Bottom());
        button->setObjectName(objectName);
    }
    button->setText(QString::fromUtf8(caption));
    // Seven buttons fit a narrow screen.
    button->setMinimumSize(72, 30);
    BottomLayout()->removeWidget(button);
    BottomLayout()->addWidget(button);
    return button;
}

// Looks the cell up by title in the current row, so hidden detail columns are reached however many
// columns come before them.
std::string TChangeListWindow::RowCell(const char* title) const {
    return CellByTitle(AdvStringGrid_Main(), title, AdvStringGrid_Main()->Row());
}

void TChangeListWindow::ShowStatusColumns(bool shown) {
    AdvStringGrid* grid = AdvStringGrid_Main();
    for (int c : {kStatusCol, kReasonCol}) {
        if (shown)
            grid->UnHideColumn(c);
        else
            grid->HideColumn(c);
    }
}

void TChangeListWindow::HideDetailColumns() {
    AdvStringGrid* grid = AdvStringGrid_Main();
    // Hides everything from 邮政编码 to the last column, including the appended detail and history
    // columns.
    grid->HideColumns(kFirstDetailCol, grid->AllColCount() - 1);
}

std::string TChangeListWindow::JoinStatusCode() const { return ChoiceCode(ui->DbJoinStatus); }

std::string TChangeListWindow::CheckStatusCode() const { return ChoiceCode(ui->CbCheckStatus); }

// A flat list of key/value pairs. For retirees it becomes UNIT_NO, IDD, NAME, the page field,
// AAC008=002 and CHECK, in that order.
std::vector<std::string> TChangeListWindow::ModifiedFields(const std::string& page) const {
    std::vector<std::string> pairs{
        "UNIT_NO",         Text(ui->EdtUnitCode), "IDD", Text(ui->EdtIdd), "NAME",
        Text(ui->EdtName), kPageFieldUnderscore,  page};
    if (kind_.RetireesOnly) pairs.insert(pairs.end(), {"AAC008", "002"});
    pairs.insert(pairs.end(), {"CHECK", CheckStatusCode()});
    return pairs;
}

std::vector<std::string> TChangeListWindow::EmployeeFields(const std::string& page) const {
    std::vector<std::string> pairs{"AAB001",
                                   Text(ui->EdtUnitCode),
                                   "AAC002",
                                   Text(ui->EdtIdd),
                                   "AAC003",
                                   Text(ui->EdtName),
                                   "BAEAF1",
                                   JoinStatusCode(),
                                   kPageFieldUnderscore,
                                   page};
    // Only persons without an employment form, on every page alike.
    if (ui->cbYGXS->isChecked()) pairs.insert(pairs.end(), {"AAC013", "1"});
    // AAC008 "002" narrows the persons to retirees.
    if (kind_.RetireesOnly) pairs.insert(pairs.end(), {"AAC008", "002"});
    return pairs;
}

void TChangeListWindow::ShowRows(const ListDescription& d, const TDataTableList& reply) {
    TDataTable* rows = reply.FindTable(kList);
    AdvStringGrid* grid = AdvStringGrid_Main();
    // Converts the reply table as described by d (dates, code translations) before it is copied
    // into the grid and coloured.
    PrepareDescribedList(d, rows, kind_.ClassName, paged_->Variant().Action);
    TUtilForm::SetGridByTable(kList, grid, rows);
    grid->AutoSizeColumns();
    ColourDescribedRows(grid, d);
}

bool TChangeListWindow::QueryModified(const std::string& page) {
    // The mode is switched only when it differs.
    if (paged_->Mode() != declarationMode_) paged_->SwitchMode(declarationMode_);
    return paged_->PageQuery(page);
}

bool TChangeListWindow::QueryEmployees(const std::string& page) {
    if (paged_->Mode() != staffMode_) paged_->SwitchMode(staffMode_);
    return paged_->PageQuery(page);
}

void TChangeListWindow::Activated() { FormActivate(); }

// The list shown on activation is every change declaration of the unit, so
// the filters are cleared first: what the window shows matches what it
// lists, and 下一页 pages that same list.
void TChangeListWindow::FormActivate() {
    ui->RadioButton1->setChecked(true);
    listMode_ = "1";
    // The unit filter is reset to the logged-in unit, and the other filters to blank.
    ui->EdtUnitCode->setText(QString::fromStdString(Trim(LoginState().UnitNo)));
    ui->EdtIdd->clear();
    ui->EdtName->clear();
    ui->CbCheckStatus->setCurrentIndex(0);
    paged_->DisablePageButtons();
    // findText gives -1 for a text that is not in the box, which leaves no join status selected.
    ui->DbJoinStatus->setCurrentIndex(ui->DbJoinStatus->findText(kind_.OpeningJoinStatus));
    ui->Label_CheckStatus->show();
    ui->CbCheckStatus->show();
    TUtilForm::ClearGrid(AdvStringGrid_Main());
    ShowStatusColumns(true);
    HideDetailColumns();
    paged_->SwitchMode(declarationMode_);
    // Asks for page 1 straight away, with the filters just reset.
    paged_->QueryFirstPage();
}

// The grid is cleared and the page state reset. Nothing is asked until 查询 is pressed.
void TChangeListWindow::DeclarationModeClick() {
    listMode_ = "1";
    ui->Label_CheckStatus->show();
    ui->CbCheckStatus->show();
    paged_->ShowEmptyState();
    delete_->setEnabled(true);
    ui->cbYGXS->hide();
    TUtilForm::ClearGrid(AdvStringGrid_Main());
    ShowStatusColumns(true);
    paged_->SwitchMode(declarationMode_);
}

void TChangeListWindow::StaffModeClick() {
    listMode_ = "2";
    ui->Label_CheckStatus->hide();
    ui->CbCheckStatus->hide();
    // Staff rows are persons, not declarations, so there is nothing to delete.
    delete_->setEnabled(false);
    TUtilForm::ClearGrid(AdvStringGrid_Main());
    paged_->ShowEmptyState();
    ui->cbYGXS->show();
    ShowStatusColumns(false);
    paged_->SwitchMode(staffMode_);
}

void TChangeListWindow::BitBtn_QueryClick() {
    // Re-enables 修改, which an earlier empty page may have disabled.
    modify_->setEnabled(true);
    if (listMode_ == "1") {
        TUtilForm::ClearGrid(AdvStringGrid_Main());
        ShowStatusColumns(true);
        paged_->SwitchMode(declarationMode_);
    } else {
        ShowStatusColumns(false);
        paged_->SwitchMode(staffMode_);
    }
    // Starts the query of the current mode over again.
    paged_->NewQuery();
}

void TChangeListWindow::LoadChangeForm(bool detail) {
    // The mode follows listMode_, not the paged list, so a row is read according to the last mode
    // chosen.
    const bool declarations = listMode_ == "1";
    const std::string unit = Trim(RowCell("单位编号"));
    const std::string id = Trim(RowCell("公民身份号码"));
    const std::string serial = Trim(RowCell("流水号"));
    std::vector<std::string> pairs{"AAB001", unit, "AAC002", id};
    // A declaration is named by its 流水号 as well, since one person may have several declarations;
    // staff mode sends the unit and ID only.
    if (declarations) pairs.insert(pairs.end(), {"BAEBA6", serial});
    pairs.insert(pairs.end(), {kPageFieldUnderscore, "1"});
    const char* action = declarations ? kDetailOfDeclaration : kDetailOfPerson;
    const std::unique_ptr<TDataTableList> reply =
        SendLogged(kind_.ClassName, action, pairs, rtNested);

    ChangeEntryOpening opening;
    TDataTable* loaded = reply->FindTable(kList);
    // The reply is converted with the declaration columns even in staff mode. Loaded stays null
    // when the table is missing or empty.
    if (loaded) {
        PrepareDescribedList(Columns(), loaded, kind_.ClassName, action);
        if (loaded->Count() > 0) opening.Loaded = loaded->GetRecord(0);
    }
    opening.Mode = declarations ? kChangeModeModify : kChangeModeNew;
    if (declarations) opening.SerialNo = serial;
    opening.Detail = detail;
    if (!detail) {
        // Opens the ID edit whenever the ID is not exactly 18 characters long, including an empty
        // ID.
        opening.OpenIdNumber = Characters(id) != 18;
        opening.Carried = {Trim(RowCell("导入流水号")), Trim(RowCell("街道编码")),
                           Trim(RowCell("居委会编码")), Trim(RowCell("个人初始顺序号"))};
    }
    // The list is not asked again when the entry closes.
    OpenChangeEntry(kind_.EntryKind, opening);
}

void TChangeListWindow::ModifyClick() {
    // Does nothing when the grid has no data row.
    if (!HasDataRow(AdvStringGrid_Main())) return;
    // In staff mode the status cell is empty, so any person may be opened.
    if (IsSubmittedOrAudited(Trim(RowCell("社保处理状态")))) {
        TUtilSystem::ShowInfo("已提交或已审核的不能修改！");
        return;
    }
    LoadChangeForm(false);
}

void TChangeListWindow::DetailClick() {
    if (!HasDataRow(AdvStringGrid_Main())) return;
    LoadChangeForm(true);
}

void TChangeListWindow::DeleteClick() {
    if (!HasDataRow(AdvStringGrid_Main())) return;
    if (IsSubmittedOrAudited(Trim(RowCell("社保处理状态")))) {
        TUtilSystem::ShowInfo("已提交或已审核的记录不能删除！");
        return;
    }
    // The mark is read before the question is asked, and is sent as XGBZ with the deletion.
    const std::string mark = LoginInsuranceChangeMark();
    if (TUtilSystem::ShowQuestion("是否要删除选择的记录！") != mrYes) return;
    // The row's serial, unit, personal number, ID and name are trimmed and sent together; "删除"
    // labels the logged action.
    SendStoringLogged(kind_.ClassName, kDelete, "删除",
                      {"BAEBA6", Trim(RowCell("流水号")), "AAB001", Trim(RowCell("单位编号")),
                       "AAC001", Trim(RowCell("个人编号")), "AAC002", Trim(RowCell("公民身份号码")),
                       "AAC003", Trim(RowCell("姓名")), "XGBZ", mark},
                      rtNested);
    // Page 1 of the declarations with the filters shown, labels and buttons
    // describing it; the deletion stands whatever the refresh does.
    RefreshQuietly([this] {
        paged_->SwitchMode(declarationMode_);
        paged_->QueryFirstPage();
    });
    TUtilSystem::ShowInfo("删除数据成功！");
}

// Submission is handed to the kind's own opener.
void TChangeListWindow::SubmitClick() { kind_.OpenSubmit(); }

}  // namespace pwmt
