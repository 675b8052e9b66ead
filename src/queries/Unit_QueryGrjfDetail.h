#pragma once
// 个人缴费明细: one person's contribution history by year, by ID or
// personal number, and its two sealed statements (by year, by month).
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "business/SealedExport.h"
#include "shell/Unit_BasicMDIChild.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pwmt {

class TDataTableList;

class TForm_QueryGrjfDetail : public TForm_BasicMDIChild {
    Q_OBJECT
public:
    explicit TForm_QueryGrjfDetail(QWidget* parent = nullptr);
    ~TForm_QueryGrjfDetail() override;

    const ExportSigning& LastExportSigning() const { return signing_; }

    virtual void FormShow();
    void btnClearClick();
    void AdvStringGrid_MainClick();
    virtual void BitBtn_QueryClick();
    virtual void btnSealExpClick();
    void BitBtn_DetailClick();

    // The query of the yearly history; true when a list came back.
    bool queryGRJFDetail(const std::string& unitNo, const std::string& ids,
                         const std::string& personalNo, const std::string& begin,
                         const std::string& end);

protected:
    // For the window that derives: its own caption and window class.
    TForm_QueryGrjfDetail(QWidget* parent, const QString& caption, const char* windowClass);
    void FirstShow() override { FormShow(); }

    // Both boxes blank: told, false.
    bool CheckBoxesFilled() const;
    // The query with the boxes and pickers as they stand (what a seal
    // queries again); true when a list came back.
    virtual bool QueryCurrent();
    // The months the query and the seal send.
    virtual std::string BeginMonth() const;
    virtual std::string EndMonth() const;
    // The grid the row limit counts.
    virtual int SealedRows() const;
    // Query again, the limit, then the sealed road with the boxes as they
    // stand when the export starts.
    void SealStatement(const CertificateSeal& seal);

    const char* windowClass_;
    QLineEdit* edtIdd;
    QLineEdit* edtGrbh;
    QCheckBox* CheckBox1;
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QLabel* toLabel;
    QPushButton* btnClear;
    QPushButton* btnSealExp;
    std::string unit_, ids_, personalNo_;

private:
    std::unique_ptr<TSBQoRNEnAndSign> signer_;
    ExportSigning signing_;
};

extern QPointer<TForm_QueryGrjfDetail> Form_QueryGrjfDetail;
void OpenQueryGrjfDetail();

namespace grjf_text {
inline constexpr char kBoxesBlank[] = "身份证号和个人编号必须填一个!";
inline constexpr char kNothing[] = "没有可导出的数据!";
inline constexpr char kRowLimit[] =
    "单次盖章导出记录数不能超过2048条！请调整查询条件，减少单次盖章导出记录数！";
}  // namespace grjf_text

}  // namespace pwmt
