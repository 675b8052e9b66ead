/*
 * Reads first-enrolment rows of the agency's workbook into a batch-import grid, checks them and
 * turns accepted rows into declarations for upload. kDescription gives TBatchImportWindow the
 * actions, titles, hidden code columns and sheet layout, and the overrides add the steps of this
 * template. ReadRow fills each text column and derives its code column from the dictionaries, and
 * OwnChecks reads those code columns. OwnChecks also rewrites valid date cells as "yyyy-MM-dd", so
 * RowRecord sends dates in that form only after OwnChecks has run on the row.
 */
#include "declarations/first_enrolments/Unit_BatchImportNewAddEmData.h"

#include <QCheckBox>
#include <QDate>
#include <QString>

#include "business/AgencyCode.h"
#include "business/ListDescription.h"
#include "business/SignedUpload.h"
#include "foundation/DateText.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilBasicData.h"
#include "foundation/UnitUtilFormCore.h"
#include "platform/workbook/Workbook.h"
#include "shell/LoginState.h"
#include "ui_Unit_BatchImportNewAddEmData.h"

namespace pwmt {

// Tracks the open window; QPointer turns null once that window is destroyed.
QPointer<TForm_BatchImportNewAddEmData> Form_BatchImportNewAddEmData;

namespace {

namespace col = first_batch_col;

// The two texts the farmer-worker column accepts. ReadRow codes anything but kFarmerWorker as
// "000", while RowRecord codes anything but kNotFarmerWorker as "001". The two agree only because
// OwnChecks rejects every other text.
const char kFarmerWorker[] = "农民工";
const char kNotFarmerWorker[] = "非农民工";

// 单位编号 to 检测结果 without 养老参保日期.
std::vector<int> ErrorColumns() {
    std::vector<int> columns;
    // By the enum's numbering this takes columns 2 (UnitNo) to 23 (MaternityBase, which is
    // PensionWage + 2) and then 25 (Result), 23 columns in all, which leaves out 24 (PensionDate).
    for (int c = col::UnitNo; c <= col::PensionWage + 2; ++c) columns.push_back(c);
    columns.push_back(col::Result);
    return columns;
}

// Titles has one entry per grid column, 39 in all, matching first_batch_col::Count, and the hidden
// span is columns 26 to 38. The ExactColumns keys 2, 14 and 15 are sheet columns B, N and O, which
// ReadRow places in IdNumber, Postcode and Phone.
const BatchImportDescription kDescription{
    .WindowClass = "TForm_BatchImportNewAddEmData",
    .CheckAction = "CHECK_NEWADD_EMPLYEE_PL",
    .LogCheckFailure = false,
    .UploadAction = "RECEIVE_UPDATE_EMPLOYEE_INFO_NEW",
    .InfoType = xxlx::kFirstEnrolment,
    .Kind = DeclarationKind::FirstEnrolment,
    .TemplateWord = "sczyb",
    .LinkText = "批量首次参保增员表下载",
    .OutdatedText = "",
    .ErrorWorkbookName = "首次参保增员错误信息表.xlsx",
    .Titles = {"",           "序号",           "单位编号",       "身份证号码",     "姓名",
               "性别",       "民族",           "用工形式",       "参加工作时间",   "职工岗位",
               "文化程度",   "个人身份",       "婚姻状态",       "户口性质",       "户口所在地",
               "邮编",       "联系电话",       "通讯地址",       "来单位时间",     "缴费方式",
               "农民工标识", "养老缴费工资",   "工伤缴费基数",   "生育缴费基数",   "养老参保日期",
               "检测结果",   "养老参保标志ID", "工伤参保标志ID", "生育参保标志ID", "性别ID",
               "民族ID",     "用工形式ID",     "职工岗位ID",     "文化程度ID",     "个人身份ID",
               "婚姻状态ID", "户口性质ID",     "缴费方式ID",     "农民工标识ID"},
    .HiddenFrom = col::PensionFlagId,
    .HiddenTo = col::FarmerWorkerId,
    .IdColumn = col::IdNumber,
    .ResultColumn = col::Result,
    .ErrorColumns = ErrorColumns(),
    .FirstDataRow = 2,
    .EndColumn = 2,
    .LastColumn = 23,
    .ExactColumns = {{2, "身份证号码"}, {14, "邮编"}, {15, "联系电话"}}};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Lengths of server fields count GBK bytes.
size_t GbkBytes(const std::string& text) { return Utf8ToGbk(text).size(); }
// The wide characters of a text.
int WideChars(const std::string& text) {
    // Counts UTF-16 units, one per Chinese character or ASCII sign: "张三" gives 2 here but 4 from
    // GbkBytes.
    return static_cast<int>(QString::fromStdString(text).size());
}

std::string DateText(const TDate& d) { return FormatTDate(d, "yyyy-MM-dd"); }
// Packs a date as yyyymmdd, so integer order is date order: 2024-03-05 gives 20240305.
int DayNumber(const TDate& d) { return d.Year * 10000 + d.Month * 100 + d.Day; }
int MonthNumber(int year, int month) { return year * 100 + month; }

// The code of a dictionary text: the first entry whose text is the trimmed
// text; empty when none, for a blank text or a type the dictionary lacks.
std::string CodeOf(TDataTable* (*table)(), const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty()) return {};
    // Any std::exception from the lookup becomes an empty code, which OwnChecks then reports as an
    // empty or invalid field.
    try {
        return TUtilFormCore::LookupValue(table(), t, "STATUS_DESC", "STATUS_CODE");
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

bool WellFormedIdNumber(const std::string& id) {
    std::string birth;
    if (id.size() == 15) {
        for (char c : id)
            if (!IsDigit(c)) return false;
        // A 15-digit number holds yymmdd at positions 6 to 11, read as 19yy: "800101" becomes
        // "19800101".
        birth = "19" + id.substr(6, 6);
    } else if (id.size() == 18) {
        for (size_t i = 0; i < 17; ++i)
            if (!IsDigit(id[i])) return false;
        // The last character may be a digit, X or x; ReadRow has already upper-cased it for grid
        // rows.
        if (!IsDigit(id[17]) && id[17] != 'X' && id[17] != 'x') return false;
        // An 18-digit number holds yyyymmdd at positions 6 to 13.
        birth = id.substr(6, 8);
    } else {
        return false;
    }
    // Every character of birth was checked as a digit above, so stoi only sees digits.
    return IsValidDate(std::stoi(birth.substr(0, 4)), std::stoi(birth.substr(4, 2)),
                       std::stoi(birth.substr(6, 2)));
}

TForm_BatchImportNewAddEmData::TForm_BatchImportNewAddEmData(QWidget* parent)
    : TBatchImportWindow(kDescription, nullptr, parent),
      ui(std::make_unique<Ui::TForm_BatchImportNewAddEmData>()) {
    // setupUi must run before AdoptForm, which is handed the widgets it creates.
    ui->setupUi(this);
    AdoptForm({ui->EdtOpenFilePath, ui->btnSelect, ui->btnQuery, ui->btnImport, ui->btnErrorExport,
               ui->btnClose, ui->Adv_AddEmployee, ui->lblDownload, ui->cbGs, ui->cbSy});
}

TForm_BatchImportNewAddEmData::~TForm_BatchImportNewAddEmData() = default;

bool TForm_BatchImportNewAddEmData::HeaderOk(const WorkbookReader& book) const {
    // Region "0" needs row 1, column 23 (W) to read 养老参保日期; W is the last sheet column ReadRow
    // copies and lands in PensionDate. Any other region accepts any header.
    return LoginState().RegionCode != "0" || Trim(book.Cell(1, 23)) == "养老参保日期";
}

void TForm_BatchImportNewAddEmData::ReadRow(const WorkbookReader& book, int r, int row) {
    // Sheet columns B to W are grid columns 3 to 24.
    for (int sheetColumn = 2; sheetColumn <= 23; ++sheetColumn)
        SetCell(sheetColumn + 1, row, book.Cell(r, sheetColumn));
    // Upper-casing turns a trailing x into X, so the sex derivation, the checks and TakeVerdict
    // all see one form.
    const std::string id = UpperAscii(Cell(col::IdNumber, row));
    SetCell(col::IdNumber, row, id);
    // The sex only from an identity number it can be read from.
    if (Trim(Cell(col::Sex, row)).empty() && WellFormedIdNumber(Trim(id)))
        SetCell(col::Sex, row, TUtilFormCore::SexFromIdCard(Trim(id)));
    // A blank pension date becomes the server's today, which passes the month rules of OwnChecks
    // in every region.
    if (Trim(Cell(col::PensionDate, row)).empty())
        SetCell(col::PensionDate, row,
                ServerDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString());

    // coded[i] and idColumn[i] are parallel: for example, Sex looked up under "AAC004" goes into
    // SexId, so both arrays must keep one order.
    const std::pair<int, const char*> coded[] = {
        {col::Sex, "AAC004"},      {col::Nation, "AAC005"},    {col::EmploymentForm, "AAC013"},
        {col::Post, "BAEAF7"},     {col::Education, "AAC011"}, {col::Identity, "AAC012"},
        {col::Marriage, "AAC017"}, {col::Household, "AAC009"}, {col::PaymentWay, "AAB033"},
    };
    const int idColumn[] = {col::SexId,      col::NationId,    col::EmploymentFormId,
                            col::PostId,     col::EducationId, col::IdentityId,
                            col::MarriageId, col::HouseholdId, col::PaymentWayId};
    for (size_t i = 0; i < std::size(coded); ++i)
        SetCell(idColumn[i], row, CodeOf(DictionaryOf(coded[i].second), Cell(coded[i].first, row)));
    // No dictionary lookup is done here: only the trimmed text kFarmerWorker gives "001".
    SetCell(col::FarmerWorkerId, row,
            Trim(Cell(col::FarmerWorker, row)) == kFarmerWorker ? "001" : "000");
}

bool TForm_BatchImportNewAddEmData::TakeVerdict(int row, const TDataRecord& verdict) {
    // The reply need not name the person; when it does, it must be this row's.
    const std::string id = UpperAscii(Trim(verdict.GetValue("AAC002")));
    // A false return leaves the Result cell untouched.
    if (!id.empty() && id != UpperAscii(Trim(Cell(col::IdNumber, row)))) return false;
    SetCell(col::Result, row, Trim(verdict.GetValue("ERROR")));
    return true;
}

// Messages are appended without separators after the text of BaseChecks, which is given the injury
// and maternity base columns.
std::string TForm_BatchImportNewAddEmData::OwnChecks(int row) {
    const TLoginState& login = LoginState();
    const std::string region = login.RegionCode;
    auto cell = [&](int column) { return Trim(Cell(column, row)); };
    // A date cell rewritten as "yyyy-MM-dd" when it is one.
    auto date = [&](int column) -> std::optional<TDate> {
        const std::optional<TDate> d = TryStrToDate(cell(column));
        // This rewrites the grid, so RowRecord later sends the normalised date rather than the
        // sheet's text.
        if (d) SetCell(column, row, DateText(*d));
        return d;
    };
    std::string out = BaseChecks(row, col::InjuryBase, col::MaternityBase);

    const std::string id = cell(col::IdNumber);
    // The length test comes first: a 15-digit number passes WellFormedIdNumber but is refused
    // here, so only 18-character numbers reach BirthDateFromIdCard.
    if (WideChars(id) != 18)
        out += "身份证号码必须为18位！";
    else if (!WellFormedIdNumber(id))
        out += "身份证号码规则出错，您输入的是无效身份证号码！";

    // Limits count GBK bytes: 20 bytes is 10 Chinese characters or 20 ASCII letters.
    const std::string name = cell(col::Name);
    if (name.empty())
        out += "姓名不能为空！";
    else if (GbkBytes(name) > 20)
        out += "姓名超过最大长度（10个汉字）！";

    if (cell(col::SexId).empty()) out += "性别为空或填写不合法！";
    if (cell(col::NationId).empty()) out += "民族为空或填写不合法！";
    if (cell(col::EmploymentFormId).empty()) out += "用工形式为空或填写不合法！";

    if (cell(col::WorkStart).empty()) out += "参加工作时间不能为空！";
    const std::optional<TDate> workStart = date(col::WorkStart);
    if (!workStart) out += "参加工作时间格式不合法，格式必须为：yyyy-MM-dd！";

    const std::pair<int, const char*> required[] = {
        {col::PostId, "职工岗位为空或填写不合法！"},
        {col::EducationId, "文化程度为空或填写不合法！"},
        {col::IdentityId, "个人身份为空或填写不合法！"},
        {col::MarriageId, "婚姻状态为空或填写不合法！"},
        {col::HouseholdId, "户口性质为空或填写不合法！"},
    };
    for (const auto& [column, text] : required)
        if (cell(column).empty()) out += text;

    const std::string place = cell(col::HouseholdPlace);
    if (place.empty())
        out += "户口所在地不能为空！";
    else if (GbkBytes(place) > 50)
        out += "户口所在地超过最大长度(25个汉字)！";

    const std::string postcode = cell(col::Postcode);
    const size_t postcodeBytes = GbkBytes(postcode);
    // A postcode must have 3 or 6 bytes. "100" passes except in region "7", where the last branch
    // demands 6; that branch can fire only for 3 bytes.
    if (postcode.empty())
        out += "邮编不能为空！";
    else if (postcodeBytes > 6)
        out += "邮编超过最大长度(6个数字)！";
    else if (postcodeBytes != 3 && postcodeBytes != 6)
        out += "邮编长度不正确！";
    else if (region == "7" && postcodeBytes != 6)
        out += "邮政编码长度应为6位！";

    const std::string phone = cell(col::Phone);
    if (phone.empty())
        out += "联系电话不能为空！";
    else if (GbkBytes(phone) > 20)
        out += "联系电话超过最大长度(20个数字)！";

    // Region "7" also wants at least six characters, counted by WideChars, so digits and letters
    // count too.
    const std::string address = cell(col::Address);
    if (address.empty())
        out += "通讯地址不能为空！";
    else if (GbkBytes(address) > 50)
        out += "通讯地址超过最大长度(25个汉字)！";
    else if (region == "7" && WideChars(address) < 6)
        out += "通讯地址不能少于6个汉字！";

    if (cell(col::UnitStart).empty()) out += "来单位时间不能为空！";
    // Only the format matters here; the parsed value is dropped, but the cell is still rewritten.
    if (!date(col::UnitStart)) out += "来单位时间格式不合法，格式必须为：yyyy-MM-dd！";

    if (cell(col::PaymentWayId).empty()) out += "缴费方式为空或填写不合法！";
    const std::string farmer = cell(col::FarmerWorker);
    if (farmer.empty())
        out += "农民工标识不能为空！";
    else if (farmer != kFarmerWorker && farmer != kNotFarmerWorker)
        out += "农民工标识填写不合法！";

    // Post code "004" requires identity and household codes "002", and both messages can appear.
    if (cell(col::PostId) == "004") {
        if (cell(col::IdentityId) != "002") out += "职工岗位为农民工，个人身份必须为农民！";
        if (cell(col::HouseholdId) != "002")
            out += "职工岗位为农民工，户口性质必须为农村（农业户口）！";
    }

    if (!cell(col::PensionDate).empty()) {
        const std::optional<TDate> pension = date(col::PensionDate);
        // A parsed pension date is compared with the work start as day numbers: 20230301 before
        // 20230415 is refused.
        if (!pension) {
            out += "养老参保日期格式不合法，格式必须为：yyyy-MM-dd！";
        } else {
            // A work start that is no date has its own message; nothing to compare.
            if (workStart && DayNumber(*pension) < DayNumber(*workStart))
                out += "参加工作时间不能大于养老参保日期！";
            const QDate today = ServerDate();
            const int month = MonthNumber(pension->Year, pension->Month);
            const int thisMonth = MonthNumber(today.year(), today.month());
            // Region "0" allows the current month and the three before it: on 2024-02-10 the
            // earliest is 2023-11, so 202311 to 202402 pass, while 202310 and 202403 fail.
            // addMonths carries the year.
            if (region == "0") {
                const QDate earliest = today.addMonths(-3);
                if (month > thisMonth)
                    out += "养老参保日期必须为当年且不能超过当前月份！";
                else if (month < MonthNumber(earliest.year(), earliest.month()))
                    out += "养老参保日期只允许向后推三个月！";
            } else if (month != thisMonth) {
                out += "养老参保日期必须为当前年月！";
            }
        }
    }
    return out;
}

PersonDeclarationRecord TForm_BatchImportNewAddEmData::RowRecord(int row, bool injury,
                                                                 bool maternity) const {
    auto cell = [&](int column) { return Trim(Cell(column, row)); };
    // The agency codes come from the login unit, while AAB001 comes from the sheet's unit number
    // column.
    const std::string unitNo = Trim(LoginState().UnitNo);
    PersonDeclarationRecord r(PersonDeclarationKind::FirstEnrolment);
    const std::pair<const char*, int> cells[] = {
        {"AAB001", col::UnitNo},      {"AAC002", col::IdNumber},
        {"AAC003", col::Name},        {"AAC004", col::SexId},
        {"AAC012", col::IdentityId},  {"AAC005", col::NationId},
        {"AAC011", col::EducationId}, {"AAC017", col::MarriageId},
        {"BAEAF7", col::PostId},      {"AAC013", col::EmploymentFormId},
        {"AAC009", col::HouseholdId}, {"AAC010", col::HouseholdPlace},
        {"AAE007", col::Postcode},    {"AAE005", col::Phone},
        {"AAE006", col::Address},     {"AAC007", col::WorkStart},
        {"BAEA78", col::UnitStart},   {"BAEAF2", col::PensionDate},
        {"BICA01", col::PensionWage}, {"AAB033", col::PaymentWayId},
        {"BAEAJ4", col::InjuryBase},  {"BAEAJ5", col::MaternityBase},
    };
    for (const auto& [field, column] : cells) r.Set(field, cell(column));
    // Only rows with a well-formed identity number are accepted.
    r.Set("AAC006", DateText(TUtilFormCore::BirthDateFromIdCard(cell(col::IdNumber))));
    r.Set("AAB034", NewAgencyCode(unitNo));
    r.Set("BIAA05", NewAgencyCode(unitNo));
    r.Set("BAEAF1", "001");
    // The injury and maternity flags come from the caller, not the row; XGBZ is "1" when either of
    // them is set.
    r.Set("BAEAP3", injury ? "001" : "000");
    r.Set("BAEAP5", maternity ? "001" : "000");
    r.Set("AAC008", "001");
    r.Set("BAEA87", cell(col::FarmerWorker) == kNotFarmerWorker ? "000" : "001");
    r.Set("XGBZ", injury || maternity ? "1" : "0");
    return r;
}

std::unique_ptr<TDataRecord> TForm_BatchImportNewAddEmData::UploadRecord(int row, bool injury,
                                                                         bool maternity) {
    // The upload is the wire form of RowRecord's declaration.
    return RowRecord(row, injury, maternity).ToWire();
}

}  // namespace pwmt
