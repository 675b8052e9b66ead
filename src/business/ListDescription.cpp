/*
 * Turns a ListDescription into grid set-up and reply preparation. A window builds its description,
 * and ShowDescribedTitles lays the titles and hidden columns onto the grid. PrepareDescribedRows
 * rewrites the reply's table in place before it is shown: dates are formatted and codes replaced
 * by dictionary texts. DictionaryOf is the shared map from field name to dictionary accessor, used
 * wherever a column names no table of its own. PlainView derives a reduced description from a full
 * one.
 */
#include "business/ListDescription.h"

#include <algorithm>
#include <set>

#include "foundation/UnitUtilBasicData.h"
#include "foundation/ui/AdvStringGrid.h"
#include "foundation/ui/GridHelpers.h"
#include "foundation/ui/UnitUtilForm.h"

namespace pwmt {

DictionaryTable DictionaryOf(const std::string& field) {
    using B = TUtilBasicData;
    // A linear search over a small fixed table; fields not listed get null. The entries are
    // accessors, called only when a table is actually needed.
    static const struct {
        const char* Field;
        DictionaryTable Table;
    } kTables[] = {
        {"AAC004", &B::SystemStatu_AAC004}, {"AAC005", &B::SystemStatu_AAC005},
        {"AAC008", &B::SystemStatu_AAC008}, {"AAC009", &B::SystemStatu_AAC009},
        {"AAC011", &B::SystemStatu_AAC011}, {"AAC012", &B::SystemStatu_AAC012},
        {"AAC013", &B::SystemStatu_AAC013}, {"AAC014", &B::SystemStatu_AAC014},
        {"AAC015", &B::SystemStatu_AAC015}, {"AAC017", &B::SystemStatu_AAC017},
        {"AAC020", &B::SystemStatu_AAC020}, {"AAB033", &B::SystemStatu_AAB033},
        {"AAE116", &B::SystemStatu_AAE116}, {"AAE143", &B::SystemStatu_AAE143},
        {"AAE161", &B::SystemStatu_AAE161}, {"AIC161", &B::SystemStatu_AIC161},
        {"BAEAF1", &B::SystemStatu_BAEAF1}, {"BAEAP1", &B::SystemStatu_BAEAF1},
        {"BAEAP3", &B::SystemStatu_BAEAF1}, {"BAEAP5", &B::SystemStatu_BAEAF1},
        {"BAEAP7", &B::SystemStatu_BAEAF1}, {"BAEAF7", &B::SystemStatu_BAEAF7},
        {"BAEAI3", &B::SystemStatu_BAEAI3}, {"BAEAN0", &B::SystemStatu_BAEAN0},
        {"BIAA05", &B::SystemStatu_BIAA05},
    };
    for (const auto& t : kTables)
        if (field == t.Field) return t.Table;
    return nullptr;
}

std::vector<std::string> DescribedTitles(const ListDescription& d) {
    std::vector<std::string> titles;
    titles.reserve(d.Columns.size());
    for (const ListColumn& c : d.Columns) titles.push_back(c.Title);
    return titles;
}

void ShowDescribedTitles(AdvStringGrid* grid, const ListDescription& d) {
    // Order matters: first the fixed title row, then the titles into it, then the two fixed
    // columns. SetRowCount(2) leaves the title row and one empty data row.
    grid->SetFixedRows(1);
    SetGridTitles(grid, DescribedTitles(d));
    grid->SetFixedCols(2);
    grid->SetColWidth(0, 20);
    grid->SetRowCount(2);
    HideDescribedColumns(grid, d);
}

// Description index c is grid column c. Columns already hidden are skipped, so calling this again
// changes nothing.
void HideDescribedColumns(AdvStringGrid* grid, const ListDescription& d) {
    for (size_t c = 0; c < d.Columns.size(); ++c)
        if (d.Columns[c].Hidden && !grid->IsHiddenColumn(static_cast<int>(c)))
            grid->HideColumn(static_cast<int>(c));
}

void TranslateCodeField(TDataTable* list, const std::string& field) {
    const DictionaryTable table = DictionaryOf(field);
    if (list && table)
        TUtilForm::TranslateCodes(table(), list, "STATUS_DESC", "STATUS_CODE", field);
}

void PrepareDescribedRows(const ListDescription& d, TDataTable* list) {
    if (!list) return;
    // done holds every field already handled. A field named by two columns is therefore formatted
    // or translated once, and a field already handled is not taken again from UnshownCodes.
    std::set<std::string> done;
    // Each field on its own: dates and codes never share a field, so the
    // codes go in one pass after the dates.
    std::vector<TUtilForm::CodeField> codes;
    for (const ListColumn& c : d.Columns) {
        // Text and Tick columns carry an empty Field and are skipped here.
        if (!*c.Field || !done.insert(c.Field).second) continue;
        if (c.Kind == ColumnKind::Date) TUtilForm::FormatDateField(list, c.Field);
        if (c.Kind == ColumnKind::Code) {
            // A column's own Dictionary takes precedence over DictionaryOf. A code field with no
            // table at all is left as sent.
            const DictionaryTable table = c.Dictionary ? c.Dictionary : DictionaryOf(c.Field);
            if (table) codes.push_back({table(), c.Field});
        }
    }
    // Unshown codes have only DictionaryOf to go by.
    for (const std::string& field : d.UnshownCodes)
        if (done.insert(field).second)
            if (const DictionaryTable table = DictionaryOf(field))
                codes.push_back({table(), field});
    // All collected code fields go to TranslateCodeFields in a single call, after every date field
    // has been formatted.
    TUtilForm::TranslateCodeFields(codes, list, "STATUS_DESC", "STATUS_CODE");
}

// Works on a copy. Example: codeFields {"AAC004"} keeps 性别 translated while 民族 shows its raw code.
// Date columns stay dates, and Status columns become Text.
ListDescription PlainView(const ListDescription& d, const std::vector<std::string>& codeFields) {
    ListDescription plain = d;
    for (ListColumn& c : plain.Columns) {
        const bool keep =
            c.Kind == ColumnKind::Code &&
            std::find(codeFields.begin(), codeFields.end(), c.Field) != codeFields.end();
        if (c.Kind == ColumnKind::Status || (c.Kind == ColumnKind::Code && !keep)) {
            c.Kind = ColumnKind::Text;
            c.Dictionary = nullptr;
        }
    }
    plain.UnshownCodes.clear();
    plain.ColourByStatus = false;
    plain.TranslateStatus = false;
    return plain;
}

}  // namespace pwmt
