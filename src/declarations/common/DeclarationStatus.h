#pragma once
// The server status of a declaration (field BAEA88): its shown text, its
// row colour in the lists, and whether the clerk may still change it.
#include <QColor>
#include <string>

namespace pwmt {

namespace declaration_status {
inline constexpr char kApproved[] = "0";
inline constexpr char kRejected[] = "1";
inline constexpr char kUnsubmitted[] = "2";
inline constexpr char kSubmitted[] = "3";

inline constexpr char kApprovedText[] = "审核通过";
inline constexpr char kRejectedText[] = "审核不通过";
inline constexpr char kUnsubmittedText[] = "未提交";
inline constexpr char kSubmittedText[] = "已提交未审核";
}  // namespace declaration_status

class AdvStringGrid;
class TDataTable;

// "0".."3" to the shown text; any other code unchanged.
std::string DeclarationStatusText(const std::string& code);
// The shown text back to its code ("" for the empty item and unknown texts).
std::string DeclarationStatusCode(const std::string& text);
// Rewrites BAEA88 of every record from code to text.
void TranslateDeclarationStatus(TDataTable* records);
// Only an unsubmitted declaration may be changed, deleted or submitted.
inline bool MayChangeDeclaration(const std::string& code) {
    return code == declaration_status::kUnsubmitted;
}

// Row colour of a shown status text; invalid (the grid's own) for 审核通过
// and anything unknown.
QColor DeclarationStatusColor(const std::string& shownText);
// Colours every data row of the grid by the text in the status column.
void ColourRowsByStatus(AdvStringGrid* grid, int statusCol);

}  // namespace pwmt
