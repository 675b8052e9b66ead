#pragma once
// "个人缴费信息查找": finds the page of the posting breakdown that holds a
// person and moves the breakdown there, onto the person's row.
#include <QDialog>
#include <memory>
#include <string>

namespace Ui {
class TForm_SearchJFFJ;
}

namespace pwmt {

class TForm_JFFJ_JSX;

class TForm_SearchJFFJ : public QDialog {
    Q_OBJECT
public:
    TForm_SearchJFFJ(QWidget* parent, TForm_JFFJ_JSX* breakdown, std::string year);
    ~TForm_SearchJFFJ() override;

    void Button1Click();  // 查找

private:
    TForm_JFFJ_JSX* breakdown_;
    std::string year_;
    std::unique_ptr<Ui::TForm_SearchJFFJ> ui;
};

}  // namespace pwmt
