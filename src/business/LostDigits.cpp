/*
 * Detects workbook numbers too long to be exact and words the refusal. LostDigitsOf checks each
 * given column of a row against kWorkbookExactDigits, collecting the messages and the cell texts.
 * LostDigitsCheck keeps only the messages. WriteKeepingLostDigits uses the texts to write those
 * cells back as numbers.
 */
#include "business/LostDigits.h"

#include <algorithm>
#include <charconv>

#include "platform/workbook/Workbook.h"

namespace pwmt {

std::string LostDigitsText(const std::string& title) {
    return title + "超过" + std::to_string(kWorkbookExactDigits) +
           "位数字，电子表格已丢失其末几位，请将该列设置为文本格式后重新输入。";
}

LostDigitsRow LostDigitsOf(const WorkbookReader& book, int row,
                           const std::vector<ExactColumn>& columns) {
    LostDigitsRow lost;
    for (const ExactColumn& c : columns) {
        // The messages run together with no separator. Texts keeps each cell as read, for example
        // "110101199003071000".
        if (book.NumberDigits(row, c.Column) <= kWorkbookExactDigits) continue;
        lost.Message += LostDigitsText(c.Title);
        lost.Texts.push_back(book.Cell(row, c.Column));
    }
    return lost;
}

std::string LostDigitsCheck(const WorkbookReader& book, int row,
                            const std::vector<ExactColumn>& columns) {
    return LostDigitsOf(book, row, columns).Message;
}

void WriteKeepingLostDigits(WorkbookWriter& book, int row, int column, const std::string& text,
                            const LostDigitsRow& lost) {
    if (std::find(lost.Texts.begin(), lost.Texts.end(), text) != lost.Texts.end()) {
        // The text is the number's plain decimal: it parses back to the number.
        double value = 0;
        const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must parse; it then goes back as a number still over 15 digits, so
        // importing the workbook again refuses it again. Any other text, or a text not in
        // lost.Texts, is written as text.
        if (res.ec == std::errc{} && res.ptr == text.data() + text.size()) {
            book.SetNumberCell(row, column, value);
            return;
        }
    }
    book.SetCell(row, column, text);
}

}  // namespace pwmt
