#pragma once
// "个人缴费信息查找": finds the page of the posting breakdown that holds a
// person and moves the breakdown there, onto the person's row.
#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

namespace pwmt {

class TForm_JFFJ_JSX;

class TForm_SearchJFFJ : public QDialog {
    Q_OBJECT
public:
    TForm_SearchJFFJ(QWidget* parent, TForm_JFFJ_JSX* breakdown, std::string year);

    void Button1Click();  // 查找

private:
    TForm_JFFJ_JSX* breakdown_;
    std::string year_;
    QLineEdit* edtAac002;
    QLineEdit* edtAac003;
    QPushButton* Button1;
    QPushButton* Button2;
};

}  // namespace pwmt
