#pragma once
// Reading the form bodies of the list actions (queries, deletions,
// submissions, exports) of the local agency.
#include <map>
#include <string>
#include <vector>

#include "support/FakeAgency.h"

namespace pwmt::agency {

// The digits of a text (a date in any spelling becomes yyyymmdd).
std::string Digits(const std::string& s);

// The fields of a form body by name (the first of a repeated name), each as
// UTF-8 and as the bytes sent.
struct Form {
    std::map<std::string, std::string> Value;
    std::map<std::string, std::string> Raw;
    std::string operator[](const std::string& name) const;
};

Form ReadForm(const std::string& body);

// The records of a table-list body in order (every field but "action",
// trimmed, as UTF-8): a name seen again starts the next record.
std::vector<std::map<std::string, std::string>> CheckRecords(const std::string& body);

// The page a paged query asks for (CURRENTPAGE / CURRENT_PAGE); 1 for
// anything that is not a page number.
int PageOf(const std::string& text);
// One page of rows with TOTAL_PAGE and TOTAL_NUM; no table when the page
// holds nothing.
std::vector<pwmt::test::XmlElement> Page(const std::string& table,
                                         const std::vector<pwmt::test::XmlRecord>& rows, int page,
                                         int perPage);

}  // namespace pwmt::agency
