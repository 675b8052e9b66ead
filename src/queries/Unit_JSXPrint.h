#pragma once
// "记账分解结果查询": the unit's yearly confirmations with their audit state;
// for an approved year the sealed posting-breakdown file, viewed through the
// print window or saved as a sealed document.
#include <QDialog>
#include <QPointer>
#include <memory>
#include <string>

#include "business/SealedExport.h"
#include "platform/signing/SigningControl.h"

namespace Ui {
class TForm_JSXPrint;
}

namespace pwmt {

class AdvStringGrid;

class TForm_JSXPrint : public QDialog {
    Q_OBJECT
public:
    explicit TForm_JSXPrint(QWidget* parent = nullptr);
    ~TForm_JSXPrint() override;

    // The two requests of the opening; a failure is logged and raised.
    void FormShow();
    AdvStringGrid* Grid() const;
    const ExportSigning& LastExportSigning() const { return signing_; }

    void ClickCell(int row);
    void BitBtn3Click();  // 盖章文件查看
    void BitBtn4Click();  // 盖章导出个账信息

private:
    bool Approved(int row) const;
    void FollowRow(int row);

    std::unique_ptr<Ui::TForm_JSXPrint> ui;
    std::unique_ptr<TSBQoRNEnAndSign> SBQoRNEnAndSign1;
    ExportSigning signing_;
};

extern QPointer<TForm_JSXPrint> Form_JSXPrint;
// The EDC_DQ text of the last "GET_EDC_DQ" of the results window.
const std::string& ResultsEdcDq();
// Makes the window, queries, and shows it modally; a failed query leaves it
// unopened and is raised.
void ShowJSXPrint(QWidget* parent);

}  // namespace pwmt
