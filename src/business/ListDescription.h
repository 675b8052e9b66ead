#pragma once
// How a list window describes its grid: per column its title, what the
// reply's field needs before it is shown (a date reformatted, a code
// translated by its dictionary table) and whether it is hidden. Declaration
// lists, their submit windows and the query windows all describe their
// columns this way; the declarations' floor adds the status column's text
// and colours.
#include <string>
#include <vector>

namespace pwmt {

class AdvStringGrid;
class TDataTable;

enum class ColumnKind {
    Text,    // as the reply holds it
    Date,    // reformatted "yyyy-mm-dd"
    Code,    // translated by its dictionary table
    Status,  // the declaration status: its text, and the row colour
    Tick,    // a tick box per data row (no field)
};

// A field's dictionary table: the table of its own name, the insurance
// flags (BAEAP1, BAEAP3, BAEAP5, BAEAP7) that of BAEAF1; null for a field
// without one.
using DictionaryTable = TDataTable* (*)();
DictionaryTable DictionaryOf(const std::string& field);

struct ListColumn {
    const char* Title = "";
    ColumnKind Kind = ColumnKind::Text;
    const char* Field = "";                // the reply's field (for Date, Code, Status)
    DictionaryTable Dictionary = nullptr;  // Code: its table; null: DictionaryOf(Field)
    bool Hidden = false;                   // filled and read, not shown
};

// The usual columns of a description.
inline ListColumn DateColumn(const char* title, const char* field) {
    return {.Title = title, .Kind = ColumnKind::Date, .Field = field};
}
inline ListColumn CodeColumn(const char* title, const char* field) {
    return {.Title = title, .Kind = ColumnKind::Code, .Field = field};
}
inline ListColumn HiddenColumn(const char* title) { return {.Title = title, .Hidden = true}; }
// The same column, filled and read but not shown.
inline ListColumn Hidden(ListColumn column) {
    column.Hidden = true;
    return column;
}

struct ListDescription {
    std::string ListName;             // the reply's table, also the entity list of the titles
    std::vector<ListColumn> Columns;  // declarations: from column 0 (the row marker);
                                      // queries: after the corner and "序号" of their frame
    bool ColourByStatus = false;
    bool TranslateStatus = true;  // BAEA88 codes to their texts
    // Codes of the reply translated though no column shows them.
    std::vector<std::string> UnshownCodes;
};

// The titles of the columns, in order.
std::vector<std::string> DescribedTitles(const ListDescription& d);
// The titles into row 0 with two fixed columns, the marker column narrow,
// one empty data row, the hidden columns hidden.
void ShowDescribedTitles(AdvStringGrid* grid, const ListDescription& d);
void HideDescribedColumns(AdvStringGrid* grid, const ListDescription& d);
// The reply's rows as described: dates formatted, codes translated (each
// field once). Nothing for a missing list; the status is left as sent.
void PrepareDescribedRows(const ListDescription& d, TDataTable* list);
// One code field of a list translated by its dictionary table.
void TranslateCodeField(TDataTable* list, const std::string& field);

// The same list as a plain one: only the given fields translated, no status
// text and no colours (e.g. a list of persons beside the declarations).
ListDescription PlainView(const ListDescription& d, const std::vector<std::string>& codeFields);

}  // namespace pwmt
