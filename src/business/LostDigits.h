#pragma once
// A spreadsheet keeps 15 significant digits of a number: an 18-digit ID typed
// into a General cell is stored as 1.10101199003071E+17 and reads
// "110101199003071000", a different, checksum-invalid number. Columns that
// hold digits as text (IDs, unit and personal numbers, postcodes, phone
// numbers) refuse such a cell rather than pass the wrong number on; numbers
// of up to 15 digits are exact and stay accepted. The cell's format makes no
// difference: a date format keeps no more digits than General.
#include <string>
#include <vector>

namespace pwmt {

class WorkbookReader;
class WorkbookWriter;

// A sheet column that holds digits as text, with its title for the message.
struct ExactColumn {
    int Column;
    const char* Title;
};

// "<title>超过15位数字，电子表格已丢失其末几位，请将该列设置为文本格式后重新输入。"
std::string LostDigitsText(const std::string& title);

// The messages of the row's cells in these columns that are numbers of more
// than 15 digits, run together; empty when there is none.
std::string LostDigitsCheck(const WorkbookReader& book, int row,
                            const std::vector<ExactColumn>& columns);

// What one sheet row's numbers lost: the messages (as LostDigitsCheck) and
// the texts those numbers read as.
struct LostDigitsRow {
    std::string Message;
    std::vector<std::string> Texts;
};
LostDigitsRow LostDigitsOf(const WorkbookReader& book, int row,
                           const std::vector<ExactColumn>& columns);

// Writes a cell of a workbook the program hands back (the error workbook):
// a text that one of the row's numbers lost digits to goes back as that
// number, so that importing the workbook again refuses it again whatever
// its other cells say; any other text as text.
void WriteKeepingLostDigits(WorkbookWriter& book, int row, int column, const std::string& text,
                            const LostDigitsRow& lost);

}  // namespace pwmt
