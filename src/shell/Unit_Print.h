#pragma once
// The print window: a page the agency's server renders for printing, with
// print, page setup and save-as buttons.
#include <QDialog>
#include <QPointer>
#include <string>

namespace Ui {
class TForm_Print;
}
class QPushButton;
class QWidget;

namespace pwmt {

class WebBrowser;

class TForm_Print : public QDialog {
    Q_OBJECT
public:
    explicit TForm_Print(QWidget* parent = nullptr);
    ~TForm_Print() override;

    // "jsx2", "qrx", "lnjfDetail" or "jffj"; set by the caller.
    std::string PrintKind;
    std::string PrintYear;
    // Year ("yyyy") of the posting-breakdown window's date picker, for "qrx".
    std::string BreakdownPickerYear;
    // The current row of the pension contribution query, for "lnjfDetail".
    std::string DetailIdentityNo;
    std::string DetailPersonNo;
    std::string DetailName;

    // The page address of a kind (without the server call of "jffj").
    std::string PrintAddress(const std::string& kind, const std::string& edcFilePath = {}) const;
    // Opens the page of the kind; false when there is none to show (the
    // user has been told). "jffj" asks the server for the sealed file first
    // and raises its failure.
    bool ShowPrintPage(const std::string& kind);

    WebBrowser* WebBrowser1() const { return browser_; }
    QWidget* Panel1() const;
    QPushButton* BitBtn1() const;
    QPushButton* BitBtn2() const;
    QPushButton* BitBtn3() const;
    QPushButton* BitBtn4() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();

    Ui::TForm_Print* ui;
    WebBrowser* browser_ = nullptr;
    bool shown_ = false;
};

extern QPointer<TForm_Print> Form_Print;

// A value for a page address: the bytes of its GBK form percent-encoded
// (letters, digits and "-_.~" stay as they are).
std::string PercentEncodeGbk(const std::string& utf8);

}  // namespace pwmt
