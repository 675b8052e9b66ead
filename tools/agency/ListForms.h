#pragma once
// Reading the form bodies of the list actions (queries, deletions,
// submissions, exports) of the local agency.
#include <map>
#include <string>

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

}  // namespace pwmt::agency
