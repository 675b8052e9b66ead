/*
 * Queries one person's contribution history in the logged-in unit, by identity number or personal
 * number and an optional month range, and exports it as a sealed statement by year or by month.
 * The constructor builds the filter strip, the extra seal button and the grid, and wires the
 * buttons. The query button and both seal buttons first require one of the two boxes to be filled,
 * then run QueryCurrent, which reads the boxes and calls queryGRJFDetail. A seal goes ahead only
 * when the refreshed grid is within kRowLimit data rows, and every seal reuses one signing control
 * created on first use.
 */
#include "queries/Unit_QueryGrjfDetail.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "business/IdList.h"
#include "business/ListDescription.h"
#include "business/WindowSigning.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/FlowLayout.h"
#include "foundation/ui/GridHelpers.h"
#include "foundation/ui/UnitUtilForm.h"
#include "shell/LoginState.h"

namespace pwmt {

QPointer<TForm_QueryGrjfDetail> Form_QueryGrjfDetail;

namespace {
constexpr char kWindowClass[] = "TForm_QueryGrjfDetail";
constexpr char kList[] = "GRJF_LIST";
constexpr char kMonth[] = "yyyyMM";
// The most data rows one sealed export may carry, counted after the re-query: 2048 rows pass,
// while 2049 are refused with grjf_text::kRowLimit.
constexpr int kRowLimit = 2048;

// The two seals differ only in Action and DocumentKind. btnSealExp uses the yearly one and
// BitBtn_Detail the monthly one, and both file names start with the same prefix.
const CertificateSeal kYearly{.Action = "CREATE_GRJFMX_FILE",
                              .DataType = "04",
                              .SignType = "01",
                              .DocumentKind = "个人缴费明细(按年统计)",
                              .CityStatement = true,
                              .FilePrefix = "个人缴费明细表_"};
const CertificateSeal kMonthly{.Action = "CREATE_GRJFMX_DETAIL_FILE",
                               .DataType = "04",
                               .SignType = "01",
                               .DocumentKind = "个人缴费明细(按月统计)",
                               .CityStatement = true,
                               .FilePrefix = "个人缴费明细表_"};

// The label becomes the edit's buddy and its accessible name, so the field can be reached through
// the label and named by assistive tools.
QLineEdit* Edit(QHBoxLayout* row, const char* name, const QString& label) {
    auto* l = new QLabel(label);
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(label);
    l->setBuddy(edit);
    row->addWidget(l);
    row->addWidget(edit);
    return edit;
}

// With kMonth as the format, the picker shows and edits only the year and month.
QDateEdit* Picker(const char* name, const char* format) {
    auto* picker = new QDateEdit;
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QString::fromLatin1(format));
    picker->setCalendarPopup(true);
    return picker;
}
}  // namespace

TForm_QueryGrjfDetail::TForm_QueryGrjfDetail(QWidget* parent)
    : TForm_QueryGrjfDetail(parent, QStringLiteral("个人缴费明细"), kWindowClass) {}

// Derived windows pass their own caption and window class here. windowClass_ is the name sent with
// every logged request from this window.
TForm_QueryGrjfDetail::TForm_QueryGrjfDetail(QWidget* parent, const QString& caption,
                                             const char* windowClass)
    : TForm_BasicMDIChild(parent), windowClass_(windowClass) {
    setWindowTitle(caption);
    auto* filters = new QWidget(Panel_Top());
    auto* row = new QHBoxLayout(filters);
    row->setContentsMargins(0, 0, 0, 0);
    edtIdd = Edit(row, "edtIdd", QStringLiteral("身份证号码："));
    // An identity number shows whole.
    edtIdd->setMinimumWidth(edtIdd->fontMetrics().horizontalAdvance(QString(18, u'0')) + 16);
    edtGrbh = Edit(row, "edtGrbh", QStringLiteral("个人编号："));
    CheckBox1 = new QCheckBox(QStringLiteral("参保日期 从"));
    CheckBox1->setObjectName("CheckBox1");
    row->addWidget(CheckBox1);
    DateTimePicker1 = Picker("DateTimePicker1", kMonth);
    row->addWidget(DateTimePicker1);
    toLabel = new QLabel(QStringLiteral("到"));
    row->addWidget(toLabel);
    DateTimePicker2 = Picker("DateTimePicker2", kMonth);
    row->addWidget(DateTimePicker2);
    PutWrappingStrip(TopLayout(), 0, filters);
    btnClear = new QPushButton(QStringLiteral("清空"), Panel_Top());
    btnClear->setObjectName("btnClear");
    TopLayout()->addWidget(btnClear);

    btnSealExp = new QPushButton(QStringLiteral("盖章导出"), Panel_Bottom());
    btnSealExp->setObjectName("btnSealExp");
    btnSealExp->setToolTip(QStringLiteral("按年统计的个人缴费信息"));
    // Inserts the yearly seal button just before the detail button, wherever that sits in the
    // bottom layout. The detail button is then relabelled as the monthly seal.
    BottomLayout()->insertWidget(BottomLayout()->indexOf(BitBtn_Detail()), btnSealExp);
    BitBtn_Detail()->setText(QStringLiteral("缴费明细盖章导出"));
    BitBtn_Detail()->setToolTip(QStringLiteral("不按年统计的个人缴费信息"));

    SetGridTitles(AdvStringGrid_Main(), {"", "序号", "个人编号", "身份证号码", "姓名", "单位编号",
                                         "单位名称", "年度", "缴费月数", "缴费基数", "缴费性质"});
    // The blank column and 序号 stay fixed while the other columns scroll.
    AdvStringGrid_Main()->SetFixedCols(2);
    AdvStringGrid_Main()->SetRowCount(2);

    connect(BitBtn_Query(), &QPushButton::clicked, this, [this] { BitBtn_QueryClick(); });
    connect(btnClear, &QPushButton::clicked, this, &TForm_QueryGrjfDetail::btnClearClick);
    connect(btnSealExp, &QPushButton::clicked, this, [this] { btnSealExpClick(); });
    connect(BitBtn_Detail(), &QPushButton::clicked, this,
            &TForm_QueryGrjfDetail::BitBtn_DetailClick);
    connect(AdvStringGrid_Main(), &AdvStringGrid::ClickCell, this,
            [this](int, int) { AdvStringGrid_MainClick(); });
}

TForm_QueryGrjfDetail::~TForm_QueryGrjfDetail() = default;

// Both pickers start on the month before the server date: a server date in March puts February in
// both.
void TForm_QueryGrjfDetail::FormShow() {
    const QDate previous = ServerDateOrToday().addMonths(-1);
    DateTimePicker1->setDate(previous);
    DateTimePicker2->setDate(previous);
}

// The pickers keep their dates. Unchecking CheckBox1 is what drops the range, because BeginMonth
// and EndMonth then return empty strings.
void TForm_QueryGrjfDetail::btnClearClick() {
    edtIdd->clear();
    edtGrbh->clear();
    CheckBox1->setChecked(false);
}

// Rows above FixedRows are header rows and are ignored. The cell is found by its column title, so
// this keeps working if the columns are reordered.
void TForm_QueryGrjfDetail::AdvStringGrid_MainClick() {
    AdvStringGrid* grid = AdvStringGrid_Main();
    const int row = grid->Row();
    if (row < grid->FixedRows()) return;
    edtGrbh->setText(QString::fromStdString(CellByTitle(grid, "个人编号", row)));
}

bool TForm_QueryGrjfDetail::CheckBoxesFilled() const {
    // Both texts are trimmed first, so a box holding only spaces counts as blank.
    if (!Trim(edtIdd->text().toStdString()).empty() || !Trim(edtGrbh->text().toStdString()).empty())
        return true;
    TUtilSystem::ShowInfo(grjf_text::kBoxesBlank);
    return false;
}

std::string TForm_QueryGrjfDetail::BeginMonth() const {
    // Returns an empty string when the range is off, otherwise six digits, year then month. The
    // method is virtual, so a derived window can send other months.
    return CheckBox1->isChecked() ? DateTimePicker1->date().toString(kMonth).toStdString()
                                  : std::string();
}

std::string TForm_QueryGrjfDetail::EndMonth() const {
    return CheckBox1->isChecked() ? DateTimePicker2->date().toString(kMonth).toStdString()
                                  : std::string();
}

int TForm_QueryGrjfDetail::SealedRows() const { return DataRowCount(AdvStringGrid_Main()); }

// The raw texts are kept in unit_, ids_ and personalNo_, while only trimmed copies go to the
// server.
bool TForm_QueryGrjfDetail::QueryCurrent() {
    TUtilForm::ClearGrid(AdvStringGrid_Main());
    unit_ = LoginState().UnitNo;
    ids_ = edtIdd->text().toStdString();
    personalNo_ = edtGrbh->text().toStdString();
    return queryGRJFDetail(Trim(unit_), Trim(ids_), Trim(personalNo_), BeginMonth(), EndMonth());
}

bool TForm_QueryGrjfDetail::queryGRJFDetail(const std::string& unitNo, const std::string& ids,
                                            const std::string& personalNo, const std::string& begin,
                                            const std::string& end) {
    // Clearing here as well means a direct caller of this public method never sees an earlier
    // query's rows beside a failed reply.
    TUtilForm::ClearGrid(AdvStringGrid_Main());
    std::unique_ptr<TDataTableList> reply = SendLogged(
        windowClass_, "QUERY_GRJF_DETAIL",
        {"UNIT_NO", unitNo, "IDD", ids, "AAC001", personalNo, "BEGINDATE", begin, "ENDDATE", end},
        rtNested);
    TDataTable* list = reply->FindTable(kList);
    // A reply without GRJF_LIST leaves the grid empty and returns false, which the callers report
    // as kNothing.
    if (!list) return false;
    // The codes are translated in place before the grid is filled, so the grid shows the
    // translated values.
    TranslateCodeField(list, "AAE143");
    TUtilForm::SetGridByTable(kList, AdvStringGrid_Main(), list);
    AdvStringGrid_Main()->AutoSizeColumns();
    return true;
}

void TForm_QueryGrjfDetail::BitBtn_QueryClick() {
    if (!CheckBoxesFilled()) return;
    if (!QueryCurrent()) TUtilSystem::ShowInfo(grjf_text::kNothing);
}

void TForm_QueryGrjfDetail::btnSealExpClick() { SealStatement(kYearly); }

void TForm_QueryGrjfDetail::BitBtn_DetailClick() { SealStatement(kMonthly); }

void TForm_QueryGrjfDetail::SealStatement(const CertificateSeal& seal) {
    // Each seal queries again with the boxes as they stand now. The statement therefore matches
    // the screen even if the boxes were edited after the last query.
    if (!CheckBoxesFilled()) return;
    if (!QueryCurrent()) {
        TUtilSystem::ShowInfo(grjf_text::kNothing);
        return;
    }
    if (SealedRows() > kRowLimit) {
        TUtilSystem::ShowInfo(grjf_text::kRowLimit);
        return;
    }
    // Every value the worker sends, as the boxes and pickers stand now.
    const std::string typedIds = edtIdd->text().toStdString();
    // The identity text goes untrimmed to OriginIdText for the caption, but trimmed into the
    // request. The personal number is trimmed for both.
    const std::string personalNo = Trim(edtGrbh->text().toStdString());
    const std::string begin = BeginMonth(), end = EndMonth();
    const std::vector<std::string> pairs{
        "UNIT_NO",  LoginState().UnitNo, "IDD", Trim(typedIds), "AAC001",
        personalNo, "BEGINDATE",         begin, "ENDDATE",      end};
    // signer_ is created on the first seal and reused by every later one. signing_ is handed to
    // every seal and is what LastExportSigning returns.
    if (!signer_) signer_ = NewSigningControl();
    SealCertificate(*signer_, signing_, seal,
                    {{"身份证号码：", OriginIdText(typedIds)},
                     {"个人编号：", personalNo},
                     {"申报开始时间：", begin},
                     {"申报截止时间：", end}},
                    pairs);
}

// Form_QueryGrjfDetail is a QPointer, so it becomes null once the window is destroyed.
void OpenQueryGrjfDetail() { OpenMdiChild(Form_QueryGrjfDetail); }

}  // namespace pwmt
