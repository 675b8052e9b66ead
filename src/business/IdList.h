#pragma once
// The ID list of the certificate windows: ID numbers typed or read into a
// memo, one a line, sent as one comma-separated text; a workbook's first
// column from row 2 fills the memo; the template link names "sfz".
#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QWidget;

namespace pwmt {

namespace id_list_text {
inline constexpr char kDialogTitle[] = "请选择增员文件";
inline constexpr char kProposedFile[] = "身份证信息.xls";
inline constexpr char kFilter[] = "*.xls (*.xls *.xlsx)";
inline constexpr char kBadPath[] = "所取的文件路径有误,请确认!";
inline constexpr char kTemplateWord[] = "sfz";
inline constexpr char kLinkText[] = "身份证列表模板下载";
}  // namespace id_list_text

// The memo lines as one ID text: lines before the first one that is not
// blank are skipped; after it every line is appended after a ",", as it
// stands (a blank line adds an empty entry).
std::string IdTextFromLines(const std::vector<std::string>& lines);
// The memo's lines as the memo holds them: a line break after the last
// line starts no further line.
std::string IdTextFromMemo(const QPlainTextEdit* memo);
// An ID text as the origin text shows it: every "," becomes "|".
std::string OriginIdText(std::string ids);

// Column 1 of the first worksheet from row 2 down to the first cell that is
// blank when trimmed, each value untrimmed. A number of more than 15 digits
// (its last digits lost) is left out and its row added to lostRows. Throws
// WorkbookError.
std::vector<std::string> ReadIdColumn(const std::string& path,
                                      std::vector<int>* lostRows = nullptr);
// What the clerk is told of the rows left out: their numbers and how to mend them.
std::string LostRowsText(const std::vector<int>& rows);

// 选择文件: asks for the workbook and fills the memo with its IDs (emptied
// first); a path that does not exist and an unreadable workbook are told and
// leave the memo as it was; rows whose number lost its last digits are
// left out and told after the memo is filled.
void OpenIdListFile(QPlainTextEdit* memo);
// The template link in the notice window.
void ShowIdListTemplateLink(QWidget* parent);

// Makes a label a link: the hand cursor over it, and a left click runs
// onClick from the event loop (the notice it opens is modal).
class LinkLabel : public QObject {
public:
    static void Attach(QLabel* label, std::function<void()> onClick);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LinkLabel(QLabel* label, std::function<void()> onClick);
    std::function<void()> onClick_;
};

}  // namespace pwmt
