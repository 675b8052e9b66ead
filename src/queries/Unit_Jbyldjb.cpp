/*
 * Defines three roster windows that share one class and differ only in their RosterSpec: the
 * registration form, the active-staff roster and the retiree roster. SpecOf turns a spec into the
 * settings of the id-list query window, which runs the paging. PagePairs gives the request fields
 * for each page, and ShowRows fills the grid using the spec's columns. 打印 seals a file for the
 * stored id and name, once GuardQueried allows it.
 */
#include "queries/Unit_Jbyldjb.h"

#include <QPushButton>

#include "business/ActiveStaffList.h"
#include "business/IdList.h"
#include "foundation/TextUtil.h"
#include "foundation/ui/UnitUtilForm.h"
#include "queries/RetireeList.h"
#include "shell/LoginState.h"

namespace pwmt {

QPointer<TForm_Jbyldjb> Form_Jbyldjb;
QPointer<TForm_Zzryhmc> Form_Zzryhmc;
QPointer<TForm_Txryhmc> Form_Txryhmc;

namespace {
// All three rosters share data type 09 and sign type 03. The file prefix is the document kind plus
// an underscore, as in 在职人员花名册_.
CertificateSeal RosterSeal(const char* action, const char* kind) {
    return {.Action = action,
            .DataType = "09",
            .SignType = "03",
            .DocumentKind = kind,
            .CityStatement = false,
            .FilePrefix = std::string(kind) + "_"};
}

// The first two specs share the active-staff action, columns and empty-page text. The retiree spec
// differs in those and uses 单位名称 as its guard title instead of 单位编号.
const RosterSpec kRegistrationForm{
    "TForm_Jbyldjb",     QStringLiteral("职工基本养老保险登记表"),
    kActiveStaffAction,  kEmptyPageTextZz,
    &ActiveStaffColumns, QStringLiteral("登记表盖章导出"),
    "单位编号",          RosterSeal("CREATE_GRXX_FILE", "职工基本养老保险登记表")};
const RosterSpec kActiveRoster{
    "TForm_Zzryhmc",     QStringLiteral("在职人员花名册"),
    kActiveStaffAction,  kEmptyPageTextZz,
    &ActiveStaffColumns, QStringLiteral("在职人员花名册导出"),
    "单位编号",          RosterSeal("CREATE_ZZRYHMC_FILE", "在职人员花名册")};
const RosterSpec kRetireeRoster{
    "TForm_Txryhmc", QStringLiteral("退休人员花名册"),
    kRetireeAction,  kEmptyPageText,
    &RetireeColumns, QStringLiteral("退休人员花名册导出"),
    "单位名称",      RosterSeal("CREATE_TXRYHMC_FILE", "退休人员花名册")};

// Every roster gets plain page fields, buttons disabled at the start, and the certificate
// nothing-found text; only the action, empty-page text, columns and captions come from the spec.
IdListWindowSpec SpecOf(const RosterSpec& r) {
    PagedListVariant v;
    v.Action = r.Action;
    v.PageField = kPageFieldPlain;
    v.EmptyPageText = r.EmptyPageText;
    v.DisableButtonsAtStart = true;
    v.DataTable = r.Columns().ListName;
    v.NothingFoundText = kCertificateNothingFound;
    // Positional, so the order must follow IdListWindowSpec's fields; the empty braces leave one
    // field at its default.
    return {r.WindowClass,
            r.Caption,
            QStringLiteral("普通查询---查询单个员工信息"),
            QStringLiteral("高级查询---查询部分员工信息"),
            "BitBtn2",
            "BitBtn1",
            "Label3",
            v,
            DescribedTitles(r.Columns()),
            r.DetailCaption,
            {},
            r.GuardTitle};
}
}  // namespace

TForm_Jbyldjb::TForm_Jbyldjb(QWidget* parent) : TForm_Jbyldjb(parent, kRegistrationForm) {}

TForm_Jbyldjb::TForm_Jbyldjb(QWidget* parent, const RosterSpec& roster)
    : TIdListQueryWindow(parent, SpecOf(roster)), roster_(roster) {
    // 打印 is wired here once, so all three windows seal through BitBtn_DetailClick.
    connect(BitBtn_Detail(), &QPushButton::clicked, this, &TForm_Jbyldjb::BitBtn_DetailClick);
}

TForm_Zzryhmc::TForm_Zzryhmc(QWidget* parent) : TForm_Jbyldjb(parent, kActiveRoster) {}

TForm_Txryhmc::TForm_Txryhmc(QWidget* parent) : TForm_Jbyldjb(parent, kRetireeRoster) {}

std::vector<std::string> TForm_Jbyldjb::PagePairs(const std::string& page) const {
    // Each page sends the unit number, the stored ids and the name, all trimmed, plus the page
    // text as given.
    return {"UNIT_NO", Trim(LoginState().UnitNo), "IDD",         Trim(StoredIds()),
            "NAME",    Trim(StoredName()),        "CURRENTPAGE", page};
}

// The paging runs in Paged(), and this returns its result unchanged.
bool TForm_Jbyldjb::queryEmpInfo(const std::string& page) { return Paged()->PageQuery(page); }

void TForm_Jbyldjb::ShowRows(TDataTable* rows, const TDataTableList&) {
    // Rows are prepared with the roster's columns and then copied into the grid under that
    // columns' list name.
    PrepareDescribedRows(roster_.Columns(), rows);
    TUtilForm::SetGridByTable(roster_.Columns().ListName, AdvStringGrid_Main(), rows);
    AdvStringGrid_Main()->AutoSizeColumns();
}

void TForm_Jbyldjb::BitBtn_DetailClick() {
    const std::string unit = LoginState().UnitNo;
    // A false guard stops before anything is signed or sent.
    if (!GuardQueried()) return;
    // The first list is shown for confirmation, with the ids passed through OriginIdText. The
    // second is sent as AAB001, AAB004, AAC002 and AAC003, with the ids as stored.
    Seal(roster_.Seal, {{"身份证号码：", OriginIdText(StoredIds())}, {"姓名：", StoredName()}},
         {"AAB001", unit, "AAB004", LoginState().UnitName, "AAC002", StoredIds(), "AAC003",
          StoredName()});
}

void OpenJbyldjb() { OpenMdiChild(Form_Jbyldjb); }
void OpenZzryhmc() { OpenMdiChild(Form_Zzryhmc); }
void OpenTxryhmc() { OpenMdiChild(Form_Txryhmc); }

}  // namespace pwmt
