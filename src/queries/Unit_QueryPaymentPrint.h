#pragma once
// The three contribution-detail certificates (pension, work injury,
// maternity): the unit's monthly contribution records for one person and
// month or an ID list and a month range, page by page, and the sealed
// contribution-detail document of the last query. One window driven by a
// twin table; each insurance keeps its class.
#include <QPointer>
#include <optional>
#include <string>

#include "queries/IdListQueryWindow.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;

namespace pwmt {

// What differs between the three twins.
struct PaymentPrintTwin {
    const char* WindowClass;
    QString Caption;
    const char* QueryAction;
    std::string InsuranceType;  // AAE140, last in the query and the seal; "" for pension
    const char* AdvancedButton;
    const char* LinkLabel;
    bool YearPair;  // the pension seal sends YEAR "" before the months
    CertificateSeal Detail;
    std::optional<CertificateSeal> Merged;  // 合并数据导出 (pension only)
};
const PaymentPrintTwin& PensionPaymentTwin();
const PaymentPrintTwin& InjuryPaymentTwin();
const PaymentPrintTwin& MaternityPaymentTwin();

class TPaymentPrintWindow : public TIdListQueryWindow {
    Q_OBJECT
public:
    const PaymentPrintTwin& Twin() const { return twin_; }
    // The shared page query; true when a list came back.
    bool queryJFInfoPrint(const std::string& page);

    void FormShow();
    void DateTimePicker1Change();
    void BitBtn_DetailClick();
    void BitBtn3Click();

protected:
    TPaymentPrintWindow(QWidget* parent, const PaymentPrintTwin& twin);

    std::vector<std::string> PagePairs(const std::string& page) const override;
    void ShowRows(TDataTable* rows, const TDataTableList& reply) override;
    void AfterNoRows() override;
    void StoreNormalExtras() override;
    void StoreAdvancedExtras() override;
    void FirstShow() override { FormShow(); }

private:
    void SealWith(const CertificateSeal& seal);

    const PaymentPrintTwin& twin_;
    QCheckBox* CheckBox1;
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QCheckBox* CheckBox2;
    QDateEdit* DateTimePicker3;
    QDateEdit* DateTimePicker4;
    QLineEdit* edtSjjfDw;
    QLineEdit* edtSjjfYg;
    QPushButton* BitBtn3 = nullptr;
    std::string begin_, end_;
};

class TForm_QueryYLPaymentPrint : public TPaymentPrintWindow {
    Q_OBJECT
public:
    explicit TForm_QueryYLPaymentPrint(QWidget* parent = nullptr)
        : TPaymentPrintWindow(parent, PensionPaymentTwin()) {}
};
class TForm_QueryGSPaymentPrint : public TPaymentPrintWindow {
    Q_OBJECT
public:
    explicit TForm_QueryGSPaymentPrint(QWidget* parent = nullptr)
        : TPaymentPrintWindow(parent, InjuryPaymentTwin()) {}
};
class TForm_QuerySYPaymentPrint : public TPaymentPrintWindow {
    Q_OBJECT
public:
    explicit TForm_QuerySYPaymentPrint(QWidget* parent = nullptr)
        : TPaymentPrintWindow(parent, MaternityPaymentTwin()) {}
};

extern QPointer<TForm_QueryYLPaymentPrint> Form_QueryYLPaymentPrint;
extern QPointer<TForm_QueryGSPaymentPrint> Form_QueryGSPaymentPrint;
extern QPointer<TForm_QuerySYPaymentPrint> Form_QuerySYPaymentPrint;
void OpenQueryYLPaymentPrint();
void OpenQueryGSPaymentPrint();
void OpenQuerySYPaymentPrint();

}  // namespace pwmt
