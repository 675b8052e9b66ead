/*
 * Turns IDs typed into a memo or read from a workbook into the comma-separated text the
 * certificate requests send. The file path runs OpenIdListFile, then ReadIdColumn, then the memo,
 * one ID per line. The send path runs IdTextFromMemo, then IdTextFromLines, and OriginIdText
 * restyles that text for display. LinkLabel makes a plain label clickable for the template notice.
 */
#include "business/IdList.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <algorithm>
#include <filesystem>

#include "business/LostDigits.h"
#include "business/TemplateLink.h"
#include "foundation/Prompter.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitLog.h"
#include "foundation/UnitUtilSystem.h"
#include "platform/workbook/Workbook.h"

namespace pwmt {

// Example: the lines "", " ", "A", "", "B" give "A,,B". While ids trims to nothing, each line
// replaces it, so leading blank lines vanish; after that, even blank lines add an entry. If every
// line is blank, the last one is what remains.
std::string IdTextFromLines(const std::vector<std::string>& lines) {
    std::string ids;
    for (const std::string& line : lines) {
        if (Trim(ids).empty()) {
            ids = line;
        } else {
            ids += "," + line;
        }
    }
    return ids;
}

std::string IdTextFromMemo(const QPlainTextEdit* memo) {
    std::vector<std::string> lines;
    const QTextDocument* doc = memo->document();
    // An empty memo has no lines at all, not one empty line.
    if (doc->isEmpty()) return {};
    // Each QTextBlock is one line, and its text holds no line break.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        lines.push_back(b.text().toStdString());
    // A line break after the last line ends that line; it starts no empty one.
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return IdTextFromLines(lines);
}

std::string OriginIdText(std::string ids) {
    // Example: "A,B" becomes "A|B".
    std::replace(ids.begin(), ids.end(), ',', '|');
    return ids;
}

std::vector<std::string> ReadIdColumn(const std::string& path, std::vector<int>* lostRows) {
    WorkbookBounds bounds;
    // Only column 1 is read. Row 1 is the heading, so data starts at row 2, and row numbers are
    // the sheet's own, counted from 1.
    bounds.LastColumn = 1;
    WorkbookReader book(path, bounds);
    std::vector<std::string> ids;
    for (int row = 2; row <= book.RowCount(); ++row) {
        std::string value = book.Cell(row, 1);
        // The first blank cell ends the list, so IDs below a gap are never read.
        if (Trim(value).empty()) break;
        // A number that lost its last digits names somebody else: never listed.
        if (book.NumberDigits(row, 1) > kWorkbookExactDigits) {
            if (lostRows) lostRows->push_back(row);
            continue;
        }
        ids.push_back(std::move(value));
    }
    return ids;
}

std::string LostRowsText(const std::vector<int>& rows) {
    std::string where;
    // Example: rows 3 and 7 give "第3行、第7行的" followed by the lost-digits sentence.
    for (int row : rows) where += (where.empty() ? "第" : "、第") + std::to_string(row) + "行";
    return where + "的" + LostDigitsText("身份证号码") + "这些行未读入列表。";
}

void OpenIdListFile(QPlainTextEdit* memo) {
    const std::optional<std::string> chosen = CurrentPrompter().OpenFileName(
        id_list_text::kDialogTitle, id_list_text::kProposedFile, id_list_text::kFilter);
    if (!chosen || Trim(*chosen).empty()) return;
    std::error_code ec;
    // u8path is used because the chosen name is UTF-8. The error_code overload makes a failing
    // check count as a missing file rather than throw.
    if (!std::filesystem::exists(std::filesystem::u8path(*chosen), ec)) {
        TUtilSystem::ShowInfo(id_list_text::kBadPath);
        return;
    }
    std::vector<std::string> ids;
    std::vector<int> lostRows;
    try {
        ids = ReadIdColumn(*chosen, &lostRows);
    } catch (const WorkbookError& e) {
        // The reader's own words are for the log; the clerk gets the known sentence.
        TUtilLog::LogError("IdList", "OpenIdListFile", *chosen + ": " + e.what(), "Open");
        TUtilSystem::ShowInfo(kCannotOpenWorkbookText);
        return;
    }
    // The memo is cleared only here, after a successful read, so a failure leaves the clerk's memo
    // untouched.
    memo->clear();
    for (const std::string& id : ids) memo->appendPlainText(QString::fromStdString(id));
    if (!lostRows.empty()) TUtilSystem::ShowInfo(LostRowsText(lostRows));
}

void ShowIdListTemplateLink(QWidget* parent) {
    ShowNoticeMarkup(BatchTemplateLinkMarkup(id_list_text::kTemplateWord, id_list_text::kLinkText),
                     parent);
}

LinkLabel::LinkLabel(QLabel* label, std::function<void()> onClick)
    : QObject(label), onClick_(std::move(onClick)) {
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
}

void LinkLabel::Attach(QLabel* label, std::function<void()> onClick) {
    new LinkLabel(label, std::move(onClick));
}

// A left-button release is consumed and its handler queued, so onClick runs after this event
// returns and its modal notice does not open inside the filter. Presses and other buttons pass on.
bool LinkLabel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        QMetaObject::invokeMethod(
            this, [this] { onClick_(); }, Qt::QueuedConnection);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace pwmt
