#pragma once
// The about box "关于捷申宝", opened modally from 帮助 / 关于.
#include <QDialog>
#include <QPointer>

namespace Ui {
class TForm_About;
}
class QLabel;
class QPushButton;

namespace pwmt {

class TForm_About : public QDialog {
    Q_OBJECT
public:
    explicit TForm_About(QWidget* parent = nullptr);
    ~TForm_About() override;

    QLabel* LinkLabel() const;
    QPushButton* Button1() const;

    void Button1Click();
    // Opens the key issuer's web address in the user's browser.
    void LinkLabelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui::TForm_About* ui;
};

extern QPointer<TForm_About> Form_About;

// 帮助 / 关于: creates the box when absent and shows it modally; it is freed
// when closed.
void ShowAbout();

}  // namespace pwmt
