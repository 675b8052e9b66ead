#include "QueryData.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "TextUtil.h"

namespace pwmt::agency {

namespace {
const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴"};
const char* const kGiven[] = {"建国", "秀英", "桂兰", "德华", "玉珍", "志强", "淑芬"};

std::string Two(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n % 100);
    return buf;
}
}  // namespace

std::string WithCheckCharacter(const std::string& digits17) {
    static const int weights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char checks[] = "10X98765432";
    int sum = 0;
    for (size_t i = 0; i < 17 && i < digits17.size(); ++i) sum += (digits17[i] - '0') * weights[i];
    return digits17 + checks[sum % 11];
}

std::vector<Retiree> UnitRetirees(const std::string& unit) {
    std::vector<Retiree> out;
    if (unit.empty()) return out;
    for (int i = 0; i < kRetireeCount; ++i) {
        const int year = 1950 + i % 12;
        const int month = 1 + i % 12;
        const int day = 1 + i % 28;
        const bool male = i % 2 == 0;
        // The sequence digit's parity is the sex.
        const std::string digits =
            "110101" + std::to_string(year) + Two(month) + Two(day) + Two(i) + (male ? "1" : "2");
        Retiree r;
        r.Idd = WithCheckCharacter(digits);
        r.Name = std::string(kSurnames[i % 10]) + kGiven[i % 7] + (i >= 10 ? Two(i) : "");
        const std::string personalNo = unit + "R" + Two(i);
        r.Row = {{"AAB004", "棠陵测试单位"},
                 {"AAB001", unit},
                 {"AAC003", r.Name},
                 {"AAC001", personalNo},
                 {"AAC002", r.Idd},
                 {"AAC004", male ? "1" : "2"},
                 {"AAC006", std::to_string(year) + "-" + Two(month) + "-" + Two(day)},
                 {"AAC007", std::to_string(year + 20) + "-07-01"},
                 {"BAEA37", std::to_string(year + (male ? 60 : 50)) + Two(month)},
                 {"BIEA44", std::to_string(year + (male ? 60 : 50)) + Two(month % 12 + 1)},
                 {"AIC161", "1"},
                 {"BAEAN0", "1"},
                 {"AAC020", "1"},
                 {"AAC014", "1"},
                 {"AAC015", "1"},
                 {"BAEA16", ""},
                 {"BIDA31", std::to_string(2800 + i * 37) + ".00"},
                 {"AIC142_1", std::to_string(100 + i) + ".00"},
                 {"BIAA47", "棠陵市社保中心"},
                 {"AAE005", "0731-8800" + Two(i) + "00"},
                 {"AAE006", "棠陵市人民路" + std::to_string(i + 1) + "号"},
                 {"BIAA04", "857101"},
                 {"AAE007", "410000"},
                 {"AAE116", "1"},
                 {"AAE16", "正常发放"}};
        out.push_back(std::move(r));
    }
    return out;
}

// The IDs of a filter: one number or a comma list; empty for all.
std::vector<std::string> IdList(const std::string& text) {
    std::vector<std::string> ids;
    std::stringstream list(text);
    for (std::string id; std::getline(list, id, ',');)
        if (!Trim(id).empty()) ids.push_back(UpperAscii(Trim(id)));
    return ids;
}

bool IdMatches(const std::vector<std::string>& ids, const std::string& id) {
    if (ids.empty()) return true;
    for (const std::string& wanted : ids)
        if (wanted == UpperAscii(id)) return true;
    return false;
}

int PageOf(const std::string& text) {
    try {
        return std::max(1, std::stoi(text));
    } catch (const std::exception&) {
        return 1;
    }
}

// One page of rows with TOTAL_PAGE and TOTAL_NUM; no table when the page
// holds nothing.
std::vector<pwmt::test::XmlElement> Page(const std::string& table,
                                         const std::vector<pwmt::test::XmlRecord>& rows, int page,
                                         int perPage) {
    std::vector<pwmt::test::XmlElement> out;
    const size_t from = static_cast<size_t>(page - 1) * static_cast<size_t>(perPage);
    for (size_t i = from; i < rows.size() && i < from + static_cast<size_t>(perPage); ++i)
        out.emplace_back(table, rows[i]);
    if (out.empty()) return out;
    const size_t pages = (rows.size() + static_cast<size_t>(perPage) - 1) / perPage;
    out.push_back({"TOTAL_PAGE", {{"TOTAL_PAGE", std::to_string(pages)}}});
    out.push_back({"TOTAL_NUM", {{"TOTAL_NUM", std::to_string(rows.size())}}});
    return out;
}

}  // namespace pwmt::agency
