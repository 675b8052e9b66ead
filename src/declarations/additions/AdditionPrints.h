#pragma once
// The two local prints of the addition list: "打印", the declaration list of
// the rows the agency has passed (one line per person, padded to whole pages
// of 8), and "登记表打印", one registration form per data row.
#include <QDate>

#include <string>

namespace pwmt {

class AdvStringGrid;
class ReportEngine;

inline constexpr char kSelectRecordToPrintText[] = "请选择需要打印的记录!";

// Report names by the unit number's first character.
std::string DeclarationListReportName(const std::string& unitNo);
std::string RegistrationFormReportName(const std::string& unitNo);

// Fill the engine's tables and parameters from the list grid (cells found by
// their column titles) and select the report; false when there is nothing to
// print (the user has been told). The login state gives the unit.
bool PrepareDeclarationList(ReportEngine& engine, const AdvStringGrid& grid, const QDate& endDate);
bool PrepareRegistrationForms(ReportEngine& engine, const AdvStringGrid& grid);

// The buttons: prepare, then run the report (output options, preview...).
void PrintDeclarationList(const AdvStringGrid& grid, const QDate& endDate);
void PrintRegistrationForms(const AdvStringGrid& grid);

}  // namespace pwmt
