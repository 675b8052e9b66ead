#pragma once
// The posting breakdown "个人账户记账分解": last year's wage statistics with
// their own page counter, the yearly confirmation signed with the key, the
// audit results, the person search and the two letters.
#include <QPointer>
#include <memory>
#include <string>

#include "platform/signing/SigningControl.h"
#include "queries/Unit_JFFJ.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace Ui {
class TForm_JFFJ_JSX;
}

namespace pwmt {

class TForm_JFFJ_JSX : public TForm_JFFJ {
    Q_OBJECT
public:
    explicit TForm_JFFJ_JSX(QWidget* parent = nullptr);
    ~TForm_JFFJ_JSX() override;

    bool UnitInAreaCode() const { return unitInAreaCode_; }

    void BitBtn1Click();  // 提交确认
    void BitBtn2Click();  // 查看审核结果
    void BitBtn3Click();  // 打印介绍信
    void BitBtn4Click();  // 打印确认函
    void Button1Click();  // 信息查找
    void PrintClick();    // 打印

protected:
    void FirstShow() override;
    void QueryDone() override;

private:
    void OpenLetter(const char* kind, const char* code, const char* fallback);

    QComboBox* ComboBox1;
    QPushButton *Button1, *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn4;
    QLineEdit* edtName;
    QLineEdit* edtPhone;
    std::unique_ptr<Ui::TForm_JFFJ_JSX> ui;
    std::unique_ptr<TSBQoRNEnAndSign> SBQoRNEnAndSign1;
    bool unitInAreaCode_ = false;
};

extern QPointer<TForm_JFFJ_JSX> Form_JFFJ_JSX;
void OpenJFFJ_JSX();

}  // namespace pwmt
