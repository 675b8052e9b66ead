/*
 * Describes the unit's pension contribution list once, for both the grid and the detail, and
 * writes a reply's totals into the window's edits. ContributionColumns builds a static
 * ListDescription on first use. The titles and the row preparation both come from that
 * description, so the grid headers and the prepared cells stay aligned. ContributionTotals fills
 * or empties its seven edits, reading each total from the first record of the totals table through
 * FirstValue.
 */
#include "queries/ContributionList.h"

#include <QLineEdit>

#include "foundation/UnitDataModel.h"

namespace pwmt {

const ListDescription& ContributionColumns() {
    // Built on the first call and shared by every caller afterwards; the order of Columns is the
    // grid's order from column 2 on.
    static const ListDescription d{.ListName = kContributionList,
                                   .Columns = {{"收费ID"},
                                               {"业务流水号"},
                                               {"社保机构代码"},
                                               {"个人编号"},
                                               {"公民身份号码"},
                                               {"姓名"},
                                               {"单位编号"},
                                               {"建帐年月"},
                                               {"申报日期"},
                                               {"险种类型"},
                                               CodeColumn("缴费性质", "AAE143"),
                                               {"费款所属起始日期"},
                                               {"费款所属截止日期"},
                                               {"缴费月数"},
                                               {"帐目冲销标记"},
                                               {"账目更正标记"},
                                               {"被冲销或被更正的收费ID"},
                                               {"单位缴费基数"},
                                               {"个人缴费基数"},
                                               {"单位缴费比例"},
                                               {"个人缴费比例"},
                                               {"实缴金额单位"},
                                               {"实缴金额个人"},
                                               {"单位划拨比例"},
                                               {"单位划拨部分金额"},
                                               {"实缴总金额"},
                                               {"资料类别"}},
                                   .TranslateStatus = false,
                                   .UnshownCodes = {"BAEAP1", "BAEAP3", "BAEAP5", "BAEAP7"}};
    return d;
}

const std::vector<std::string>& ContributionColumnTitles() {
    // Static, so it is computed once from the description and every caller gets the same
    // reference.
    static const std::vector<std::string> titles = DescribedTitles(ContributionColumns());
    return titles;
}

void PrepareContributionList(TDataTable* list) {
    PrepareDescribedRows(ContributionColumns(), list);
}

void ContributionTotals::Show(const TDataTable* totals) const {
    // The four amount edits start at 0.00 whether or not a totals table came back.
    for (QLineEdit* e : {SjjfDw, SjjfYg, SjjfTotal, DwhbbfJe}) e->setText(QStringLiteral("0.00"));
    // The early return keeps the amounts at 0.00, while the counts and bases are emptied.
    if (!totals) {
        for (QLineEdit* e : {Ljyf, Ljjs, Dwjs}) e->clear();
        return;
    }
    // If the table has no records, every edit ends up empty, including the amounts set to 0.00
    // above, because FirstValue then returns an empty string.
    const std::pair<QLineEdit*, const char*> fields[] = {
        {SjjfDw, "T_BAEAH4"}, {SjjfYg, "T_BAEAH5"}, {SjjfTotal, "T_BAEAH3"}, {DwhbbfJe, "T_AKC082"},
        {Ljyf, "T_BAEAG8"},   {Ljjs, "T_AAB121"},   {Dwjs, "T_AAB122"}};
    for (const auto& [edit, field] : fields)
        edit->setText(QString::fromStdString(FirstValue(totals, field)));
}

// Empties all seven edits, unlike Show(nullptr), which leaves the four amounts at 0.00.
void ContributionTotals::Clear() const {
    for (QLineEdit* e : {SjjfDw, SjjfYg, SjjfTotal, DwhbbfJe, Ljyf, Ljjs, Dwjs}) e->clear();
}

std::string FirstValue(const TDataTable* table, const char* field) {
    // A null table and a table without records both give an empty string; only record 0 is ever
    // read.
    return table && table->Count() > 0 ? table->GetRecord(0)->GetValue(field) : std::string();
}

}  // namespace pwmt
