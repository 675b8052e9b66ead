/*
 * Maps the four server status codes of field BAEA88 to their shown texts and back through one
 * table, and colours list rows by the shown text. DeclarationStatusCode undoes
 * DeclarationStatusText only for the four known entries. The colours compare texts, not codes, so
 * a grid must hold translated values (as TranslateDeclarationStatus leaves them) before
 * ColourRowsByStatus runs.
 */
#include "declarations/common/DeclarationStatus.h"

#include <QApplication>
#include <QPalette>

#include "foundation/TextUtil.h"
#include "foundation/UnitDataModel.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/AdvStringGrid.h"

namespace pwmt {

namespace ds = declaration_status;

namespace {
struct StatusRow {
    const char* Code;
    const char* Text;
};
// The one table read by the two lookups and the translation, so an entry added here reaches all
// three.
constexpr StatusRow kStatuses[] = {
    {ds::kApproved, ds::kApprovedText},
    {ds::kRejected, ds::kRejectedText},
    {ds::kUnsubmitted, ds::kUnsubmittedText},
    {ds::kSubmitted, ds::kSubmittedText},
};
}  // namespace

std::string DeclarationStatusText(const std::string& code) {
    for (const auto& s : kStatuses)
        if (code == s.Code) return s.Text;
    // An unknown code passes through unchanged, e.g. "9" is shown as "9".
    return code;
}

std::string DeclarationStatusCode(const std::string& text) {
    for (const auto& s : kStatuses)
        if (text == s.Text) return s.Code;
    // The empty item of a filter box and any unknown text both give the empty code.
    return {};
}

void TranslateDeclarationStatus(TDataTable* records) {
    std::vector<std::string> from, to;
    for (const auto& s : kStatuses) {
        from.emplace_back(s.Code);
        to.emplace_back(s.Text);
    }
    // Both lists are built in table order, so index i of from and of to pairs one code with its
    // own text.
    TUtilSystem::ReplaceFieldValues(records, "BAEA88", from, to);
}

QColor DeclarationStatusColor(const std::string& shownText) {
    // Trimmed first, so a padded grid cell still matches its text.
    const std::string text = Trim(shownText);
    if (text == ds::kUnsubmittedText) return QApplication::palette().color(QPalette::Button);
    // The inactive caption text of the classic desktop scheme.
    if (text == ds::kRejectedText) return QColor(216, 228, 248);
    if (text == ds::kSubmittedText) return QColor(192, 220, 192);
    // A default QColor is invalid: approved and unknown texts keep the grid's own colour.
    return {};
}

void ColourRowsByStatus(AdvStringGrid* grid, int statusCol) {
    // Rows start after the fixed rows, so headers are never coloured; a row whose colour is
    // invalid is not touched and keeps whatever colour it had.
    for (int row = grid->FixedRows(); row < grid->RowCount(); ++row) {
        const QColor colour = DeclarationStatusColor(grid->Cells(statusCol, row));
        if (colour.isValid()) grid->SetRowColor(row, colour);
    }
}

}  // namespace pwmt
