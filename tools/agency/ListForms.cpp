/*
 * Parses the form-encoded bodies of the list queries and cuts their replies into pages. ReadForm
 * and CheckRecords both split the body on '&' and then on the first '=', decode each name and
 * value, and convert values from GBK to UTF-8. ReadForm keeps one value per name, both converted
 * and raw, while CheckRecords groups repeated names into separate records and skips the action
 * field. PageOf and Page turn a requested page number into a slice of rows followed by TOTAL_PAGE
 * and TOTAL_NUM records.
 */
#include "agency/ListForms.h"

#include <algorithm>

#include "foundation/TextUtil.h"
#include "support/FakeAgency.h"

namespace pwmt::agency {

std::string Digits(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

Form ReadForm(const std::string& body) {
    Form form;
    size_t start = 0;
    // The <= lets the empty piece after a trailing '&' be read; pieces without '=' are skipped.
    while (start <= body.size()) {
        const size_t amp = body.find('&', start);
        const std::string pair =
            body.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos) {
            const std::string name = pwmt::test::FormDecode(pair.substr(0, eq));
            const std::string raw = pwmt::test::FormDecode(pair.substr(eq + 1));
            // emplace leaves an existing entry alone, so when a name repeats the first value wins.
            form.Value.emplace(name, GbkToUtf8(raw));
            form.Raw.emplace(name, raw);
        }
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return form;
}

std::string Form::operator[](const std::string& name) const {
    auto it = Value.find(name);
    return it == Value.end() ? std::string() : Trim(it->second);
}

std::vector<std::map<std::string, std::string>> CheckRecords(const std::string& body) {
    std::vector<std::map<std::string, std::string>> records;
    std::map<std::string, std::string> current;
    size_t start = 0;
    while (start <= body.size()) {
        const size_t amp = body.find('&', start);
        const std::string pair =
            body.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos) {
            const std::string name = pwmt::test::FormDecode(pair.substr(0, eq));
            if (name != "action") {
                // A name already in the current record closes it and starts the next: a=1&b=2&a=3
                // gives {a:1,b:2} and {a:3}.
                if (current.count(name)) {
                    records.push_back(current);
                    current.clear();
                }
                current[name] = Trim(GbkToUtf8(pwmt::test::FormDecode(pair.substr(eq + 1))));
            }
        }
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    if (!current.empty()) records.push_back(current);
    return records;
}

int PageOf(const std::string& text) {
    try {
        // Text that is not a number, or is out of range, gives page 1, and max lifts zero or
        // negatives to 1, so "0" gives 1.
        return std::max(1, std::stoi(text));
    } catch (const std::exception&) {
        return 1;
    }
}

std::vector<pwmt::test::XmlElement> Page(const std::string& table,
                                         const std::vector<pwmt::test::XmlRecord>& rows, int page,
                                         int perPage) {
    std::vector<pwmt::test::XmlElement> out;
    // Page 2 at 20 per page starts at row 20.
    const size_t from = static_cast<size_t>(page - 1) * static_cast<size_t>(perPage);
    for (size_t i = from; i < rows.size() && i < from + static_cast<size_t>(perPage); ++i)
        out.emplace_back(table, rows[i]);
    // A page past the last row returns nothing, not even the totals.
    if (out.empty()) return out;
    // Rounds up: 45 rows at 20 per page give 3 pages.
    const size_t pages = (rows.size() + static_cast<size_t>(perPage) - 1) / perPage;
    out.push_back({"TOTAL_PAGE", {{"TOTAL_PAGE", std::to_string(pages)}}});
    out.push_back({"TOTAL_NUM", {{"TOTAL_NUM", std::to_string(rows.size())}}});
    return out;
}

}  // namespace pwmt::agency
