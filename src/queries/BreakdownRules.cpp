/*
 * Holds the posting breakdown's rules that need no window: splitting the settings' comma text,
 * matching a unit to the area list, filtering keys typed into the contact edits, and building the
 * confirmation's text and question. The key filters change the key in place, and QChar(0) means
 * the key is refused. UnitInArea depends on SplitCommaText for its entries.
 */
#include "queries/BreakdownRules.h"

#include <QLineEdit>

namespace pwmt {

// One index i is shared with the plain lambda. A quoted entry ends at its closing quote, and
// unquoted characters after it are added on: `"a,b"c, d` gives "a,bc" and "d". A quote never
// closed takes the rest of the text.
std::vector<std::string> SplitCommaText(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    const auto plain = [&](std::string& entry) {
        while (i < text.size() && text[i] != ',' && !blank(text[i])) entry += text[i++];
    };
    while (true) {
        while (i < text.size() && blank(text[i])) ++i;
        if (i >= text.size()) break;
        if (text[i] == ',') {  // two commas in a row: an empty entry
            out.emplace_back();
            ++i;
            continue;
        }
        std::string entry;
        if (text[i] == '"') {
            for (++i; i < text.size(); ++i) {
                if (text[i] != '"') {
                    entry += text[i];
                } else if (i + 1 < text.size() && text[i + 1] == '"') {
                    entry += '"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        }
        plain(entry);
        out.push_back(entry);
        while (i < text.size() && blank(text[i])) ++i;
        // Only one comma is consumed here, so "a,,b" yields an empty entry at the loop top. A
        // trailing comma adds no entry because the loop ends first.
        if (i < text.size() && text[i] == ',') ++i;
    }
    return out;
}

bool UnitInArea(const std::string& unitNo, const std::string& areaCode) {
    // Three characters, not bytes: a unit number is ASCII, but be exact.
    const std::string prefix = QString::fromStdString(unitNo).left(3).toStdString();
    for (const std::string& entry : SplitCommaText(areaCode))
        if (entry == prefix) return true;
    return false;
}

namespace {
constexpr char16_t kBackspace = 8;
}

void ContactNameKeyPress(QWidget*, QChar& key) {
    if (key.unicode() == kBackspace || key.unicode() >= 128) return;
    key = QChar(0);
}

void ContactPhoneKeyPress(QWidget* edit, QChar& key) {
    if (key.unicode() == kBackspace || (key >= QLatin1Char('0') && key <= QLatin1Char('9'))) return;
    // If the edit is not a QLineEdit, line is null and "-" is refused.
    const auto* line = qobject_cast<QLineEdit*>(edit);
    if (key == QLatin1Char('-') && line && !line->text().contains(QLatin1Char('-'))) return;
    key = QChar(0);
}

std::string ConfirmationText(const std::string& unitNo, const std::string& year,
                             const std::string& name, const std::string& phone) {
    return "单位编号：" + unitNo + "||个人账户记账分解年份：" + year + "||" + "经办人姓名：" +
           name + "||经办人电话：" + phone + "||" +
           "内容：对上一年度的缴费人数，缴费基数，缴费月数核对无误";
}

std::string ConfirmationQuestion(const std::string& year) {
    const char* const lines[] = {"    1.查询上一年度的缴费信息",
                                 "    2.对查询出来的人数，缴费基数，缴费月数进行核对。",
                                 "    3.核对数据有误时。请到社保进行处理。",
                                 "    4.社保对上年度缴费数据进行记账。",
                                 "    5.通过后，进入查看审核结果模块。可盖章导出个账信息。",
                                 "    6.不通过时，根据出错原因进行处理。"};
    std::string text = "个人账户记账分解流程\n\r";
    for (const char* line : lines) text += std::string(line) + "\n\r";
    return text + "是否发送" + year + "年养老缴费确认信息？";
}

}  // namespace pwmt
