#include "business/IdList.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <algorithm>
#include <filesystem>

#include "business/TemplateLink.h"
#include "foundation/Prompter.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitLog.h"
#include "foundation/UnitUtilSystem.h"
#include "platform/workbook/Workbook.h"

namespace pwmt {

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
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        lines.push_back(b.text().toStdString());
    // A line break after the last line ends that line; it starts no empty one.
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return IdTextFromLines(lines);
}

std::string OriginIdText(std::string ids) {
    std::replace(ids.begin(), ids.end(), ',', '|');
    return ids;
}

std::vector<std::string> ReadIdColumn(const std::string& path) {
    WorkbookBounds bounds;
    bounds.LastColumn = 1;
    WorkbookReader book(path, bounds);
    std::vector<std::string> ids;
    for (int row = 2; row <= book.RowCount(); ++row) {
        std::string value = book.Cell(row, 1);
        if (Trim(value).empty()) break;
        ids.push_back(std::move(value));
    }
    return ids;
}

void OpenIdListFile(QPlainTextEdit* memo) {
    const std::optional<std::string> chosen = CurrentPrompter().OpenFileName(
        id_list_text::kDialogTitle, id_list_text::kProposedFile, id_list_text::kFilter);
    if (!chosen || Trim(*chosen).empty()) return;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::u8path(*chosen), ec)) {
        TUtilSystem::ShowInfo(id_list_text::kBadPath);
        return;
    }
    std::vector<std::string> ids;
    try {
        ids = ReadIdColumn(*chosen);
    } catch (const WorkbookError& e) {
        // The reader's own words are for the log; the clerk gets the known sentence.
        TUtilLog::LogError("IdList", "OpenIdListFile", *chosen + ": " + e.what(), "Open");
        TUtilSystem::ShowInfo(kCannotOpenWorkbookText);
        return;
    }
    memo->clear();
    for (const std::string& id : ids) memo->appendPlainText(QString::fromStdString(id));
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
