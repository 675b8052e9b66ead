#include "KeyPinDialog.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

namespace pwmt {

std::optional<std::string> AskKeyPin(const std::string& tokenLabel) {
    bool ok = false;
    const QString pin = QInputDialog::getText(QApplication::activeWindow(), QStringLiteral("证书口令"),
                                              QString::fromStdString("请输入USB Key（" + tokenLabel + "）的口令："),
                                              QLineEdit::Password, QString(), &ok);
    if (!ok) return std::nullopt;
    return pin.toStdString();
}

}  // namespace pwmt
