#pragma once
// The two local prints of the declaration lists: "打印", the declaration list
// of the rows the agency has passed (one line per person, padded to whole
// pages of 8), and "登记表打印", one registration form per data row (also
// printed from the active-staff window, whose grid names two columns its own
// way).
#include <QDate>
#include <functional>
#include <string>

namespace pwmt {

class AdvStringGrid;
class ReportEngine;

inline constexpr char kSelectRecordToPrintText[] = "请选择需要打印的记录!";

// Report names by the unit number's first character.
std::string DeclarationListReportName(const std::string& unitNo);
std::string RegistrationFormReportName(const std::string& unitNo);

// What a list's prints take as their own: the column printed as the base
// (`gsjs`), the reason text, and how the region cell becomes `biaa05`.
struct ListPrintValues {
    std::string BaseTitle = "异常处理原因";
    std::string Reason = "增员";
};
struct FormPrintValues {
    // The columns of the identity number and of the month the personal
    // account was opened ("yyyyMM"); the guard reads the first.
    std::string IdTitle = "身份证号码";
    std::string AccountMonthTitle = "建立个帐年月";
    // nullptr: the cell as the grid shows it.
    std::function<std::string(const std::string& regionCell)> Region;
};

// Fill the engine's tables and parameters from the list grid (cells found by
// their column titles) and select the report; false when there is nothing to
// print (the user has been told). The login state gives the unit.
bool PrepareDeclarationList(ReportEngine& engine, const AdvStringGrid& grid, const QDate& endDate,
                            const ListPrintValues& values = {});
bool PrepareRegistrationForms(ReportEngine& engine, const AdvStringGrid& grid,
                              const FormPrintValues& values = {});

// The buttons: prepare, then run the report (output options, preview...).
void PrintDeclarationList(const AdvStringGrid& grid, const QDate& endDate,
                          const ListPrintValues& values = {});
void PrintRegistrationForms(const AdvStringGrid& grid, const FormPrintValues& values = {});

}  // namespace pwmt
