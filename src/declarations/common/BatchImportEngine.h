#pragma once
// What every batch import of declarations shares: a workbook read from its
// first data row until its end column is blank, a header check, one check
// request for all rows, the reply's verdicts by row index, the window's own
// checks appended, rejected rows red and first, the box guard, the signed
// upload of the accepted rows by 40, the error workbook, the template link
// and the list announcement. A window describes its sheet, grid and
// actions and writes its rows, verdicts, checks and records.
#include <QDialog>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/LostDigits.h"
#include "business/TemplateLink.h"
#include "declarations/common/DeclarationChanges.h"
#include "foundation/UnitDataModel.h"
#include "foundation/ui/FirstShow.h"
#include "platform/signing/SigningControl.h"
#include "platform/workbook/Workbook.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pwmt {

class AdvStringGrid;
class WorkbookReader;

inline constexpr char kBatchCheckFailedText[] = "后台服务器数据校验出错！";
inline constexpr char kBatchCheckFailedRowText[] = "后台服务器数据校验出错，请检查网络是否断开！";
inline constexpr char kBatchBoxesChangedText[] = "查询条件已改变，请重新查询后再导入！";
// Told when the clerk stops the reading of a workbook.
inline constexpr char kBatchReadStoppedText[] = "已停止读取表格，没有导入任何记录。";
// The clerk stopped the agency's check: no row has a verdict, none goes out.
inline constexpr char kBatchCheckStoppedText[] = "已停止校验，没有导入任何记录。";
inline constexpr char kBatchCheckStoppedRowText[] = "校验已停止，请重新“查询”。";

// A row's result cell with one more message: the server's verdict, the
// program's own checks and the lost digits each keep their own sentence
// ("；" after a text that does not end one).
std::string JoinRowMessages(const std::string& shown, const std::string& more);

// What the clerk is told when an upload stopped after some of its requests
// were stored: how many rows are on the server, how many are not, why, and
// that the same workbook checked again leaves only the rest to import.
std::string PartialImportText(int stored, int accepted, const std::string& reason);
// What the clerk is told when a request of an upload went out but its
// answer was lost: the rows stored before it, that the outcome of that
// request (its number and rows) is unknown, the rows never sent, and to
// query before importing again.
std::string UnknownImportText(int stored, int request, int unsure, int accepted,
                              const std::string& reason);

// What one batch window is: its sheet, grid and actions.
struct BatchImportDescription {
    const char* WindowClass;   // failures are logged under it
    const char* CheckAction;   // one request for every row read
    bool LogCheckFailure;      // a failed check is logged (else ignored silently)
    const char* UploadAction;  // signed, by 40
    const char* InfoType;      // XXLX of the signature
    DeclarationKind Kind;      // announced after an upload
    const char* TemplateWord;  // yl_downfile.jsp?t=pl&&n=<word>
    const char* LinkText;
    const char* OutdatedText;                    // before the link when the header check fails
    const char* ErrorWorkbookName;               // proposed by the error export
    std::vector<std::string> Titles;             // row 0, column 0 untitled
    int HiddenFrom, HiddenTo;                    // the code columns
    int IdColumn;                                // sent as IDD
    int ResultColumn;                            // 检测结果: a non-blank one rejects the row
    std::vector<int> ErrorColumns;               // the grid columns of the error workbook, in order
    int FirstDataRow;                            // sheet row of the first person
    int EndColumn;                               // reading stops at the first row blank here
    int LastColumn = kWorkbookMaxColumns;        // nothing right of it is read from the sheet
    const char* SelectTitle = "请选择增员文件";  // the open dialog's title
    const char* CheckFailedRowText = kBatchCheckFailedRowText;  // every row without a check
    const char* ErrorTitleRange = "A1:E1";                      // centred in the error workbook
    std::vector<std::pair<int, int>> ErrorColumnWidths = {{1, 13}, {2, 20}, {3, 11}, {5, 12}};
    // 查询 empties the grid before anything else, so no older row outlives
    // a reading that stops early.
    bool EmptyGridOnQuery = false;
    // Sheet columns that hold digits as text: a number there of more than 15
    // digits (its last ones lost) rejects its row.
    std::vector<ExactColumn> ExactColumns = {{2, "身份证号码"}};
};

// The states of the two boxes at the end of the last complete reading.
struct RememberedBoxes {
    bool Injury = false;
    bool Maternity = false;
};

// The widgets of a batch window's form.
// A window with one box leaves Maternity nullptr; one without boxes both.
struct BatchImportForm {
    QLineEdit* Path;
    QPushButton* Select;
    QPushButton* Query;
    QPushButton* Import;
    QPushButton* ErrorExport;
    QPushButton* Close;
    AdvStringGrid* Grid;
    QLabel* Link;
    QCheckBox* Injury;
    QCheckBox* Maternity;
};

class TBatchImportWindow : public WithFirstShow<QDialog> {
    Q_OBJECT
public:
    ~TBatchImportWindow() override;

    void btnSelectClick();
    // Reads the workbook and has the agency check every row.
    void btnQueryClick();
    // Signs and uploads the accepted rows in requests of at most 40.
    void btnImportClick();
    // The rejected rows into a new workbook.
    void btnErrorExportClick();
    // The template link in the notice window.
    void lblDownloadClick();

protected:
    // memory: where the box states of the last reading are kept; nullptr
    // keeps them in the window.
    TBatchImportWindow(const BatchImportDescription& description, RememberedBoxes* memory,
                       QWidget* parent);
    // Connects the form; call once its widgets exist.
    void AdoptForm(const BatchImportForm& form);

    // Whether the sheet is the current template.
    virtual bool HeaderOk(const WorkbookReader& book) const = 0;
    // One sheet row into one grid row (序号 and 单位编号 are set already).
    virtual void ReadRow(const WorkbookReader& book, int sheetRow, int gridRow) = 0;
    // The reply's record of a row into the row; false when the record is not
    // the row's (the row is then rejected).
    virtual bool TakeVerdict(int row, const TDataRecord& verdict) = 0;
    // The window's own checks of a row: the messages to append, run together.
    virtual std::string OwnChecks(int row) = 0;
    // The wire record of an accepted row.
    virtual std::unique_ptr<TDataRecord> UploadRecord(int row, bool injury, bool maternity) = 0;
    // The row's part of the signed text; by default the person part of the
    // declaration types ("01"-"03") with the boxes' state.
    virtual std::string SignedPart(const TDataRecord& wire, bool insured) const;
    // Fields of a row's check record after DWBH and IDD; none by default.
    virtual void AddCheckFields(int row, TDataRecord& record) const;
    // The boxes' rules after each change, their states as the window opens,
    // and whether they let an upload start. By default the two insurance
    // boxes with their rules and the states of the last reading kept.
    virtual void ConnectBoxes();
    virtual void PresetBoxes();
    virtual bool BoxesAllowImport() const;

    void FirstShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The checks of the contribution bases (blank, not a number, outside,
    // equal bases) with the boxes as they are.
    std::string BaseChecks(int row, int injuryColumn, int maternityColumn) const;
    std::string Cell(int column, int row) const;
    void SetCell(int column, int row, const std::string& text);
    AdvStringGrid* Grid() const { return form_.Grid; }
    const BatchImportForm& Form() const { return form_; }
    int DataRows() const;

private:
    bool ReadWorkbook(const std::string& path);
    void CheckRows();
    bool ImportAllowed() const;
    // Lists of the kind refresh; a failure there is logged, not shown.
    void AnnounceImport(const std::string& unitNo);
    void Append(int row, const std::string& text);
    // What the numbers of a grid row lost, found by its 序号.
    const LostDigitsRow& LostDigitsOfGridRow(int row) const;

    const BatchImportDescription& d_;
    RememberedBoxes own_;
    RememberedBoxes& remembered_;
    BatchImportForm form_{};
    std::unique_ptr<TSBQoRNEnAndSign> signer_;
    // Per row of the last reading, by its 序号 (from 1; the grid's sort moves rows).
    std::vector<LostDigitsRow> lostDigits_;
};

}  // namespace pwmt
