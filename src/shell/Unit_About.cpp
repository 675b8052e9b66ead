/*
 * Shows the about box: the version, the key issuer's web address and telephone, and a close
 * button. A left-button release on the address label opens that address on the desktop. ShowAbout
 * creates a box only when Form_About holds none.
 */
#include "shell/Unit_About.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>

#include "foundation/ui/ModalWindows.h"
#include "shell/AppControl.h"
#include "shell/DesktopOpen.h"
#include "shell/MainUnitPWMT.h"
#include "ui_Unit_About.h"

namespace pwmt {

// QPointer becomes null once the box is deleted, so the next ShowAbout creates a new one.
QPointer<TForm_About> Form_About;

TForm_About::TForm_About(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_About) {
    ui->setupUi(this);
    setFixedSize(357, 218);
    // Closing frees the box; the global pointer forgets it by itself.
    setAttribute(Qt::WA_DeleteOnClose, true);
    // The same version the certificate login reports to the agency.
    ui->Label1->setText(QStringLiteral("版本：") + QString::fromStdString(GetFileVerStr()));
    ui->Label2->setText(QString::fromUtf8(KeyIssuerWebAddress()));
    ui->Label4->setText(QString::fromUtf8(KeyIssuerTelephone()));
    ui->Label2->installEventFilter(this);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm_About::Button1Click);
}

TForm_About::~TForm_About() { delete ui; }

QLabel* TForm_About::LinkLabel() const { return ui->Label2; }
QPushButton* TForm_About::Button1() const { return ui->Button1; }

void TForm_About::Button1Click() { close(); }

void TForm_About::LinkLabelClick() { OpenAddressOnDesktop(KeyIssuerWebAddress()); }

bool TForm_About::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->Label2 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        LinkLabelClick();
        // Returning true consumes the release, so the label gets no further handling of it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ShowAbout() {
    // When FrontIfRunning returns true for the current box, no box is created or shown again.
    if (FrontIfRunning(Form_About)) return;
    if (!Form_About) Form_About = new TForm_About(Form_MainPWMT);
    // exec blocks until the box closes; the box then deletes itself.
    Form_About->exec();
}

}  // namespace pwmt
