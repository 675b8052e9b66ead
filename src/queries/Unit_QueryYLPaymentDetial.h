#pragma once
// The contribution detail "养老缴费查询明细": one person's record of one
// declaration month, stepped month by month. Made once, hidden on close.
#include <QDialog>
#include <QPointer>
#include <map>
#include <memory>
#include <string>

class QDateEdit;
class QLineEdit;

namespace Ui {
class TForm_QueryYLPaymentDetial;
}

namespace pwmt {

class AdvStringGrid;

class TForm_QueryYLPaymentDetial : public QDialog {
    Q_OBJECT
public:
    explicit TForm_QueryYLPaymentDetial(QWidget* parent = nullptr);
    ~TForm_QueryYLPaymentDetial() override;

    // The 27 edits, each under the grid title it shows.
    QLineEdit* EditOf(const std::string& title) const;
    // Sets the picker to the first of a "yyyyMM" month; false (unchanged)
    // when the text is not one.
    bool MovePickerTo(const std::string& month);
    QDateEdit* Picker() const;

    // One month's query; row 1 of the reply into the edits. True when a
    // record came back.
    bool queryYLJFInfo(const std::string& unitNo, const std::string& idd, const std::string& name,
                       const std::string& page, const std::string& firstMonth,
                       const std::string& lastMonth);

    void Button2Click();  // 上个月
    void Button3Click();  // 下个月
    void Button4Click();  // 跳转

protected:
    void showEvent(QShowEvent* e) override;

private:
    void QueryMonth(int offset);

    std::unique_ptr<Ui::TForm_QueryYLPaymentDetial> ui;
    std::map<std::string, QLineEdit*> edits_;
    std::string unitNo_;
};

extern QPointer<TForm_QueryYLPaymentDetial> Form_QueryYLPaymentDetial;

}  // namespace pwmt
