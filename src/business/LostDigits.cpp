#include "business/LostDigits.h"

#include "platform/workbook/Workbook.h"

namespace pwmt {

std::string LostDigitsText(const std::string& title) {
    return title + "超过" + std::to_string(kWorkbookExactDigits) +
           "位数字，电子表格已丢失其末几位，请将该列设置为文本格式后重新输入。";
}

std::string LostDigitsCheck(const WorkbookReader& book, int row,
                            const std::vector<ExactColumn>& columns) {
    std::string out;
    for (const ExactColumn& c : columns)
        if (book.NumberDigits(row, c.Column) > kWorkbookExactDigits) out += LostDigitsText(c.Title);
    return out;
}

}  // namespace pwmt
