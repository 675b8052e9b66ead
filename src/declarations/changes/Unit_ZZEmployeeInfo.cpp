/*
 * Builds the active-staff query window. Two filter edits feed a paged server query, and each
 * reply's staff table fills the main grid. The query's fields come from the edits, or from a
 * filter set that QueryEmployees pins for the length of one page query. The print button hands the
 * grid to the registration-form printer. The seal button joins the grid's identity column into one
 * sealed-certificate request. The export button runs a server export whose query callback goes
 * back through QueryEmployees with the edits' texts read at the click.
 */
#include "declarations/changes/Unit_ZZEmployeeInfo.h"

#include <QLineEdit>
#include <QPushButton>

#include "business/ActiveStaffList.h"
#include "business/WindowSigning.h"
#include "declarations/common/DeclarationPrints.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilIni.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/UnitUtilForm.h"
#include "shell/LoginState.h"
#include "shell/MainWindowServices.h"
#include "shell/UnitTool.h"

namespace pwmt {

// OpenZZEmployeeInfo hands this pointer to OpenMdiChild; as a QPointer it reads null once the
// window is destroyed.
QPointer<TForm_ZZEmployeeInfo> Form_ZZEmployeeInfo;

namespace {
constexpr char kWindowClass[] = "TForm_ZZEmployeeInfo";
constexpr char kNothingFound[] = "未检索到满足条件的数据！";
constexpr char kFormHint[] = "企业职工基本养老保险登记表打印";
constexpr char kNothingToSeal[] = "请查询需要盖章导出的数据！";

// Fixed settings of the sealed registration-form export, built afresh for each seal click.
CertificateSeal RegistrationFormSeal() {
    CertificateSeal seal;
    seal.Action = "CREATE_GRXX_FILE";
    seal.DataType = "09";
    seal.SignType = "03";
    seal.DocumentKind = "职工基本养老保险登记表";
    seal.CityStatement = false;
    seal.FilePrefix = "职工基本养老保险登记表_";
    seal.OfferOpen = true;
    seal.ReaderMissingText = "您没有安装 SecSeal安全阅览器 ，请在首页软件下载频道下载安装软件包！";
    return seal;
}

// Works on its own copy and returns it; for example "1,2,3" with ',' to '|' gives "1|2|3".
std::string ReplaceAll(std::string s, char from, char to) {
    for (char& c : s)
        if (c == from) c = to;
    return s;
}
}  // namespace

TForm_ZZEmployeeInfo::TForm_ZZEmployeeInfo(QWidget* parent)
    : TQueryListWindow(parent, QStringLiteral("在职人员信息查询")),
      SBQoRNEnAndSign1(NewSigningControl()) {
    EdtIdd = AddFilterEdit("EdtIdd", QStringLiteral("身份证号码"));
    EdtName = AddFilterEdit("EdtName", QStringLiteral("姓名"));
    SetColumns(ActiveStaffColumnTitles());

    PagedListVariant v;
    v.Action = kActiveStaffAction;
    v.PageField = kPageFieldPlain;
    v.EmptyPageText = kEmptyPageTextZz;
    v.DisableButtonsAtStart = true;
    v.DataTable = kActiveStaffList;
    v.NothingFoundText = kNothingFound;
    TPagedList* paged = MakePaged(kWindowClass, v);
    // 查询 and the page buttons query with the filters as they stand.
    paged->Fields = [this](const std::string& page) {
        // given_ overrides the edits only while QueryEmployees runs; otherwise the unit number
        // comes from the login state. The result is name/value pairs, with every value but the
        // page trimmed.
        const QueryFilters f =
            given_ ? *given_
                   : QueryFilters{LoginState().UnitNo, EditText(EdtIdd), EditText(EdtName)};
        return std::vector<std::string>{"UNIT_NO", Trim(f.UnitNo), "IDD",         Trim(f.Idd),
                                        "NAME",    Trim(f.Name),   "CURRENTPAGE", page};
    };
    paged->ShowRows = [this](const TDataTable& rows, const TDataTableList& reply) {
        // When the reply holds no staff table, the grid is filled from rows instead.
        TDataTable* list = reply.FindTable(kActiveStaffList);
        PrepareActiveStaffList(list);
        TUtilForm::SetGridByTable(kActiveStaffList, AdvStringGrid_Main(), list ? list : &rows);
        AdvStringGrid_Main()->AutoSizeColumns();
    };

    BitBtn1 = AddButton("BitBtn1", QStringLiteral("登记表打印"), QString::fromUtf8(kFormHint));
    BitBtn3 = AddButton("BitBtn3", QStringLiteral("登记表盖章导出"), QString::fromUtf8(kFormHint));
    BitBtn2 =
        AddButton("BitBtn2", QStringLiteral("导出"), QStringLiteral("当无查询条件时为导出全部"));
    // The base window's detail button has no use here, so it is both hidden and disabled.
    BitBtn_Detail()->hide();
    BitBtn_Detail()->setEnabled(false);

    connect(BitBtn_Query(), &QPushButton::clicked, this, [this] { BitBtn_QueryClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

TForm_ZZEmployeeInfo::~TForm_ZZEmployeeInfo() = default;

bool TForm_ZZEmployeeInfo::QueryEmployees(const std::string& unitNo, const std::string& idd,
                                          const std::string& name, const std::string& page) {
    // Reset clears given_ when this function returns or throws, so later 查询 and page clicks go
    // back to reading the edits.
    given_ = QueryFilters{unitNo, idd, name};
    struct Reset {
        std::optional<QueryFilters>& f;
        ~Reset() { f.reset(); }
    } reset{given_};
    return Paged()->PageQuery(page);
}

void TForm_ZZEmployeeInfo::BitBtn_QueryClick() { Paged()->NewQuery(); }

void TForm_ZZEmployeeInfo::BitBtn2Click() {
    // The edits are read once here, and both the query callback and the filter list use these same
    // two values; the page sent is the list's current page number.
    const std::string idd = EditText(EdtIdd);
    const std::string name = EditText(EdtName);
    RunServerExport(*FindServerExportMember("zzry"),
                    [&] {
                        return QueryEmployees(LoginState().UnitNo, idd, name,
                                              std::to_string(Paged()->PageNo()));
                    },
                    {idd, name, {}, {}});
}

void TForm_ZZEmployeeInfo::BitBtn1Click() {
    FormPrintValues values;
    values.IdTitle = "公民身份号码";
    values.AccountMonthTitle = "建立个人帐户年月";
    PrintRegistrationForms(*AdvStringGrid_Main(), values);
}

void TForm_ZZEmployeeInfo::BitBtn3Click() {
    AdvStringGrid* grid = AdvStringGrid_Main();
    // Row 0 is the title row, so at least one data row is needed, and its column 2 cell must not
    // be empty.
    if (grid->RowCount() < 2 || grid->Cells(2, 1).empty()) {
        TUtilSystem::ShowInfo(kNothingToSeal);
        return;
    }
    std::string ids;
    // Column 3 of every data row is joined with commas, e.g. two rows give "A,B"; the shown
    // condition carries the same text with '|' in place of ','.
    for (int row = 1; row < grid->RowCount(); ++row) {
        if (row > 1) ids += ",";
        ids += grid->Cells(3, row);
    }
    const TLoginState& login = LoginState();
    const std::vector<std::string> pairs{"AAB001", login.UnitNo, "AAB004", login.UnitName,
                                         "AAC002", ids,          "AAC003", EditText(EdtName)};
    const std::vector<OriginCondition> conditions{{"身份证号码：", ReplaceAll(ids, ',', '|')},
                                                  {"姓名：", EdtName->text().toStdString()}};
    SealCertificate(*SBQoRNEnAndSign1, signing_, RegistrationFormSeal(), conditions, pairs);
}

void OpenZZEmployeeInfo() { OpenMdiChild(Form_ZZEmployeeInfo); }

void RegisterActiveStaffNavigation(TForm_MainPWMT& main) {
    SetMainNavigationAction(main, "在职人员查询", [] { OpenZZEmployeeInfo(); });
}

}  // namespace pwmt
