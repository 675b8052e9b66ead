/*
 * Fills the report engine's in-memory tables from a declaration grid and prints them: a list of
 * declarations padded to whole pages, or a registration form for each data row. Cells are read by
 * column title through Titled, so the grid's column order does not matter. Each Prepare function
 * resets its table, appends one record per chosen grid row, then selects the report by the first
 * character of the login unit number and sets the header parameters. The Print functions run the
 * engine only when preparation returns true. Both need a login state: without one, Login throws
 * before any table is touched.
 */
#include "declarations/common/DeclarationPrints.h"

#include <charconv>

#include "foundation/TextUtil.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/AdvStringGrid.h"
#include "platform/report/ReportEngine.h"
#include "shell/LoginState.h"

namespace pwmt {

namespace {

// The list is padded with blank records to a multiple of this; for example, 13 printed
// declarations get 3 blank records, 16 in all.
constexpr int kListRowsPerPage = 8;

// The prepare functions call this first, so a missing login state throws before the report table
// is reset.
const TLoginState& Login() {
    const TLoginState* login = FindLoginState();
    if (!login) throw std::runtime_error("no main window");
    return *login;
}

// Cells by column title, as the grid shows them.
class Titled {
public:
    // Only header row 0 is scanned; empty titles are skipped, and where a title repeats, the
    // leftmost column keeps it.
    explicit Titled(const AdvStringGrid& grid) : grid_(grid) {
        for (int c = 0; c < grid.AllColCount(); ++c) {
            const std::string t = grid.Cells(c, 0);
            if (!t.empty() && !columns_.count(t)) columns_[t] = c;
        }
    }
    // An unknown title yields an empty string, so a column the grid lacks leaves its report fields
    // blank instead of failing.
    std::string operator()(int row, const std::string& title) const {
        auto it = columns_.find(title);
        return it == columns_.end() ? std::string() : grid_.Cells(it->second, row);
    }
    // A row that holds a declaration (the empty grid keeps one blank row).
    bool IsDataRow(int row, const std::string& idTitle = "身份证号码") const {
        // Rows outside 1 to RowCount-1 are rejected; inside, either the ID under idTitle or the
        // status must be non-blank after trimming.
        return row >= 1 && row < grid_.RowCount() &&
               (!Trim((*this)(row, idTitle)).empty() ||
                !Trim((*this)(row, "社保处理状态")).empty());
    }

private:
    const AdvStringGrid& grid_;
    std::map<std::string, int> columns_;
};

// Delphi's Copy: 1-based, never past the end.
std::string Copy(const std::string& s, size_t from1, size_t count) {
    // A start of 0 or past the end gives empty, and substr clamps the count; Copy("2024-03-15", 6,
    // 2) is "03".
    if (from1 < 1 || from1 > s.size()) return {};
    return s.substr(from1 - 1, count);
}

// The n-th character (UTF-8 aware), empty beyond the end.
std::string CharAt(const std::string& s, int n) {
    // Characters are counted by lead byte, and a stray continuation byte counts as one character;
    // n of 0 or less, or beyond the end, gives empty.
    int index = 0;
    for (size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (++index == n) return s.substr(i, len);
        i += len;
    }
    return {};
}

void SetUnitCodes(ReportEngine& engine, const std::string& unitNo) {
    // Parameters code1 to code11 each get one character of the unit number; a shorter number
    // leaves the later ones empty.
    for (int i = 1; i <= 11; ++i) engine.SetParam("code" + std::to_string(i), CharAt(unitNo, i));
}

// "yyyy-MM-dd" -> "yyyy<sep>MM<end>" from characters 1-4 and 6-7.
std::string YearMonth(const std::string& date, const char* sep, const char* end = "") {
    // The input format is not checked, only sliced; "2024-03-15" with "年" and "月" gives
    // "2024年03月".
    if (date.empty()) return {};
    return Copy(date, 1, 4) + sep + Copy(date, 6, 2) + end;
}
// "yyyyMM" -> characters 1-4 and 5-6.
std::string YearMonthCompact(const std::string& ym, const char* sep, const char* end = "") {
    // "202403" with "-" gives "2024-03".
    if (ym.empty()) return {};
    return Copy(ym, 1, 4) + sep + Copy(ym, 5, 2) + end;
}

// Closing, then adding fields, creating and emptying the data set makes each preparation start
// from an empty table. shbzm1 to shbzm18 hold one ID character each, and shbzm holds the whole ID.
void DeclareList(MemTable& t) {
    t.Close();
    t.AddField("xh", 10);
    for (int i = 1; i <= 18; ++i) t.AddField("shbzm" + std::to_string(i), 1);
    const std::pair<const char*, int> fields[] = {
        {"xm", 16},   {"cjgzny", 10}, {"cbny", 10},   {"jlgzny", 10}, {"zjyy", 16},  {"grsf", 10},
        {"ygxs", 20}, {"whcd", 10},   {"fyzk", 10},   {"hkxz", 20},   {"hkszd", 20}, {"bz", 50},
        {"gsjs", 20}, {"shbzm", 20},  {"reason", 20}, {"sbjgbz", 20}, {"csny", 10}};
    for (const auto& [name, size] : fields) t.AddField(name, size);
    t.CreateDataSet();
    t.EmptyDataSet();
}

// Reset and field layout of the registration-form table, built the same way as the list table.
void DeclareForms(MemTable& t) {
    t.Close();
    for (int i = 1; i <= 18; ++i) t.AddField("shbzm" + std::to_string(i), 1);
    const std::pair<const char*, int> head[] = {{"aab004", 100}, {"aab001", 20}, {"aac002", 18},
                                                {"baea74", 12},  {"aac003", 20}, {"aac006", 10},
                                                {"aac007", 10},  {"baeaf2", 10}};
    for (const auto& [name, size] : head) t.AddField(name, size);
    for (int i = 1; i <= 8; ++i) t.AddField("aac013_" + std::to_string(i), 50);
    t.AddField("baeai6", 10);
    t.AddField("aae006", 100);
    t.AddField("aae005", 20);
    for (const char* f : {"baeaj0", "baeaj0_1", "baeaj1", "baeaj1_1", "baeaj6", "baeaj7", "baeaj8",
                          "baeaj9", "baeak0", "baeak1", "baeak2"})
        t.AddField(f, 10);
    for (int i = 3; i <= 9; ++i) t.AddField("baeax" + std::to_string(i), 10);
    const std::pair<const char*, int> rest[] = {
        {"shbzm", 20},   {"biaa05", 6},  {"aac004", 10}, {"aac005", 10}, {"baeaj3", 10},
        {"aac017", 10},  {"aac009", 20}, {"baea94", 6},  {"aac012", 20}, {"aab033", 10},
        {"baeaf7", 10},  {"aac020", 20}, {"aac014", 20}, {"aac015", 20}, {"aac011", 20},
        {"baeaj4", 10},  {"baeaj5", 10}, {"baeax1", 10}, {"baeax2", 10}, {"baeaj00", 10},
        {"baeaj11", 10}, {"aae007", 6},  {"aac010", 50}, {"baea92", 6}};
    for (const auto& [name, size] : rest) t.AddField(name, size);
    t.CreateDataSet();
    t.EmptyDataSet();
}

// Months as whole years and the months left; both empty for a value that is
// not a whole number.
void SplitMonths(MemTable& t, int r, const std::string& months, const char* yearsField,
                 const char* restField) {
    // The text must be a whole number from start to end: "27" gives years "2" and months "3",
    // while "27a" or "" leaves both fields unset.
    if (months.empty()) return;
    long long n = 0;
    auto res = std::from_chars(months.data(), months.data() + months.size(), n);
    if (res.ec != std::errc{} || res.ptr != months.data() + months.size()) return;
    t.SetValue(r, yearsField, std::to_string(n / 12));
    t.SetValue(r, restField, std::to_string(n % 12));
}

}  // namespace

// Units starting with 0, 1, 5 or 6 get their own report; every other unit, including an empty
// number, gets ZengYuanReport6. For example, "5012" gives "ZengYuanReport5".
std::string DeclarationListReportName(const std::string& unitNo) {
    const char c = unitNo.empty() ? '\0' : unitNo[0];
    if (c == '0' || c == '1' || c == '5' || c == '6') return std::string("ZengYuanReport") + c;
    return "ZengYuanReport6";
}

// Only units starting with '7' get the Report7 layout.
std::string RegistrationFormReportName(const std::string& unitNo) {
    return !unitNo.empty() && unitNo[0] == '7' ? "qyzgjbyldjbReport7" : "qyzgjbyldjbReport";
}

bool PrepareDeclarationList(ReportEngine& engine, const AdvStringGrid& grid, const QDate& endDate,
                            const ListPrintValues& values) {
    const auto& login = Login();
    const std::string unitNo = login.UnitNo;
    const bool unit7 = !unitNo.empty() && unitNo[0] == '7';
    const bool unit6 = !unitNo.empty() && unitNo[0] == '6';
    const Titled cell(grid);
    MemTable& t = engine.Table("ClientDataSet1");
    DeclareList(t);
    int printed = 0;
    for (int row = 1; row < grid.RowCount(); ++row) {
        if (!cell.IsDataRow(row)) continue;
        const std::string status = Trim(cell(row, "社保处理状态"));
        const bool take =
            unit7 ? (status != "未提交" && status != "审核不通过") : status == "审核通过";
        if (!take) continue;
        const int r = t.Append();
        // xh numbers the printed declarations from 1; skipped grid rows use no number.
        t.SetValue(r, "xh", std::to_string(++printed));
        const std::string id = cell(row, "身份证号码");
        for (int i = 1; i <= 18; ++i) t.SetValue(r, "shbzm" + std::to_string(i), CharAt(id, i));
        t.SetValue(r, "shbzm", Trim(id));
        t.SetValue(r, "xm", cell(row, "姓名"));
        const std::string pension = cell(row, "养老参保日期");
        const std::string work = cell(row, "参加工作时间");
        const std::string account = cell(row, "建立个帐年月");
        // Unit-6 lists keep the dates as the grid shows them; all others reduce them to year and
        // month with "-".
        if (unit6) {
            t.SetValue(r, "cbny", pension);
            t.SetValue(r, "cjgzny", work);
            t.SetValue(r, "jlgzny", account);
        } else {
            t.SetValue(r, "cbny", YearMonth(pension, "-"));
            t.SetValue(r, "cjgzny", YearMonth(work, "-"));
            t.SetValue(r, "jlgzny", YearMonthCompact(account, "-"));
        }
        t.SetValue(r, "csny", cell(row, "出生日期"));
        t.SetValue(r, "gsjs", cell(row, values.BaseTitle));
        t.SetValue(r, "reason", values.Reason);
        // Only declarations taken above reach this point, so every printed record is marked 通过.
        t.SetValue(r, "sbjgbz", "通过");
        t.SetValue(r, "grsf", cell(row, "个人身份"));
        t.SetValue(r, "ygxs", cell(row, "用工形式"));
        t.SetValue(r, "whcd", cell(row, "文化程度"));
        t.SetValue(r, "fyzk", cell(row, "婚姻状态"));
        t.SetValue(r, "hkxz", cell(row, "户口性质"));
        t.SetValue(r, "hkszd", cell(row, "户口所在地"));
    }
    while (t.RecordCount() % kListRowsPerPage != 0) t.Append();

    // Returns true even when no row qualified; the table then has no records and is not padded.
    engine.SelectReport(DeclarationListReportName(unitNo));
    engine.SetCopies(1);
    engine.SetParam("qymc", login.UnitName);
    engine.SetParam("yf", endDate.toString(QStringLiteral("yyyyMM")).toStdString());
    SetUnitCodes(engine, unitNo);
    engine.SetParam("sbbm", unitNo);
    engine.SetParam("tbrq", endDate.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    engine.SetParam("nian", endDate.toString(QStringLiteral("yyyy")).toStdString());
    engine.SetParam("yue", endDate.toString(QStringLiteral("MM")).toStdString());
    return true;
}

bool PrepareRegistrationForms(ReportEngine& engine, const AdvStringGrid& grid,
                              const FormPrintValues& values) {
    const auto& login = Login();
    const Titled cell(grid);
    const int current = grid.Row();
    // The current row only gates printing: it must be a data row with a non-blank ID, or the user
    // is told to select a record and nothing runs.
    if (!cell.IsDataRow(current, values.IdTitle) || Trim(cell(current, values.IdTitle)).empty()) {
        TUtilSystem::ShowInfo(kSelectRecordToPrintText);
        return false;
    }
    MemTable& t = engine.Table("ClientDataSet5");
    DeclareForms(t);
    // Once the gate passes, every data row gets a form, not just the selected one.
    for (int row = 1; row < grid.RowCount(); ++row) {
        if (!cell.IsDataRow(row, values.IdTitle)) continue;
        const int r = t.Append();
        const std::string id = cell(row, values.IdTitle);
        for (int i = 1; i <= 18; ++i) t.SetValue(r, "shbzm" + std::to_string(i), CharAt(id, i));
        // Unlike the list, this ID is stored untrimmed.
        t.SetValue(r, "shbzm", id);
        t.SetValue(r, "aac003", cell(row, "姓名"));
        t.SetValue(r, "baea74", cell(row, "保险手册号"));
        t.SetValue(r, "baeaf2", YearMonth(cell(row, "养老参保日期"), "年", "月"));
        t.SetValue(r, "aac007", YearMonth(cell(row, "参加工作时间"), "年", "月"));
        t.SetValue(r, "aac006", YearMonth(cell(row, "出生日期"), "年", "月"));
        t.SetValue(r, "baeai6", YearMonthCompact(cell(row, values.AccountMonthTitle), "年", "月"));
        const std::pair<const char*, const char*> same[] = {
            {"aae006", "通讯地址"},       {"aae005", "联系电话"},
            {"aae007", "邮政编码"},       {"aac004", "性别"},
            {"aac005", "民族"},           {"baeaj3", "建帐前个人缴费部分"},
            {"aac017", "婚姻状态"},       {"aac009", "户口性质"},
            {"baea94", "居委会编码"},     {"aac012", "个人身份"},
            {"aab033", "缴费方式"},       {"baeaf7", "职工岗位"},
            {"aac020", "行政职务级别"},   {"aac014", "专业技术职称"},
            {"aac015", "工人技术等级"},   {"aac011", "文化程度"},
            {"baeaj4", "1989年缴费基数"}, {"baeaj5", "1990年缴费基数"},
            {"baeax1", "1989年缴费月数"}, {"baeax2", "1990年缴费月数"},
            {"aac010", "户口所在地"},     {"baea92", "街道编码"}};
        for (const auto& [field, title] : same) t.SetValue(r, field, cell(row, title));
        const std::string region = cell(row, "地区编号");
        // The optional Region function maps 地区编号 for the form; without it, the code is printed as
        // it stands.
        t.SetValue(r, "biaa05", values.Region ? values.Region(region) : region);
        const char* bases[] = {"baeaj6", "baeaj7", "baeaj8", "baeaj9",
                               "baeak0", "baeak1", "baeak2"};
        // Contribution years 1991 to 1997 go to baeaj6 to baeak2 and baeax3 to baeax9; for
        // example, y=2 is 1993, which goes to baeaj8 and baeax5. The years 1989 and 1990 come from
        // the table above.
        for (int y = 0; y < 7; ++y) {
            const std::string year = std::to_string(1991 + y);
            t.SetValue(r, bases[y], cell(row, year + "年缴费基数"));
            t.SetValue(r, "baeax" + std::to_string(3 + y), cell(row, year + "年缴费月数"));
        }
        const std::string paid = Trim(cell(row, "建帐前累计缴费月数"));
        const std::string deemed = Trim(cell(row, "建帐前视同缴费月数"));
        // The trimmed month totals are kept whole, and SplitMonths also splits them into years and
        // months.
        t.SetValue(r, "baeaj00", paid);
        t.SetValue(r, "baeaj11", deemed);
        SplitMonths(t, r, paid, "baeaj0", "baeaj0_1");
        SplitMonths(t, r, deemed, "baeaj1", "baeaj1_1");
        const std::string form = Trim(cell(row, "用工形式"));
        const std::pair<const char*, const char*> marks[] = {
            {"aac013_1", "原固定职工"},     {"aac013_2", "全民带集体混岗工"},
            {"aac013_3", "集体固定工"},     {"aac013_4", "城镇合同制职工"},
            {"aac013_5", "农村合同制工人"}, {"aac013_6", "其他"},
            {"aac013_8", "个体工商户"}};
        // The employment form is compared exactly, after trimming, so a form gets at most one √
        // and none for unlisted text.
        for (const auto& [field, text] : marks) t.SetValue(r, field, form == text ? "√" : "");
    }

    const std::string unitNo = login.UnitNo;
    engine.SelectReport(RegistrationFormReportName(unitNo));
    engine.SetCopies(1);
    engine.SetParam("qymc", login.UnitName);
    SetUnitCodes(engine, unitNo);
    engine.SetParam("sbbm", unitNo);
    // Both signing dates use the server's date from the login state, not the local clock.
    const std::string today =
        login.ServerDateTime.date().toString(QStringLiteral("yyyy年MM月dd日")).toStdString();
    engine.SetParam("cbdwjbsj", today);
    engine.SetParam("sbjbsj", today);
    return true;
}

void PrintDeclarationList(const AdvStringGrid& grid, const QDate& endDate,
                          const ListPrintValues& values) {
    ReportEngine engine;
    // The engine lives only for this call; it executes only after a successful preparation.
    if (PrepareDeclarationList(engine, grid, endDate, values)) engine.Execute(&grid);
}

void PrintRegistrationForms(const AdvStringGrid& grid, const FormPrintValues& values) {
    ReportEngine engine;
    // A false return, when no data row with an ID is selected, prints nothing.
    if (PrepareRegistrationForms(engine, grid, values)) engine.Execute(&grid);
}

}  // namespace pwmt
