#pragma once
// Column titles of forms and grids mapped to the field codes of the server's
// entity lists. A window's column titles are its contract with the reply: a
// title the list does not know leaves its column empty.
#include <string>

namespace pwmt {

class TUtilEntity {
public:
    // The index text ("0".."9") of the list whose name equals listName without
    // regard to case; index is left empty when no list has that name. False
    // only when the search itself fails.
    static bool ListNameToCode(const std::string& listName, std::string& index);
    // The upper-case field code of the first row whose title equals title
    // exactly (case and blanks count). An unknown list or title gives an empty
    // code and still true; false only when the lookup itself fails.
    static bool TitleToFieldName(const std::string& listName, const std::string& title,
                                 std::string& fieldName);
};

class TASCUtilEntity : public TUtilEntity {};

}  // namespace pwmt
