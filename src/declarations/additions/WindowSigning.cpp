/*
 * Hands out the signing control. A factory installed through SetSigningControlFactory takes
 * precedence; otherwise a PKCS#11 control is made that asks for the certificate PIN in a password
 * dialog over the active window.
 */
#include "WindowSigning.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

namespace pwmt {

namespace {
SigningControlFactory& Factory() {
    static SigningControlFactory factory;
    return factory;
}

std::optional<std::string> AskPin(const std::string& tokenLabel) {
    bool ok = false;
    const QString pin = QInputDialog::getText(QApplication::activeWindow(), QStringLiteral("证书口令"),
                                              QString::fromStdString(tokenLabel), QLineEdit::Password,
                                              QString(), &ok);
    // Cancelling the dialog gives no PIN at all, which the caller can tell apart from an empty
    // one.
    if (!ok) return std::nullopt;
    return pin.toStdString();
}
}  // namespace

std::unique_ptr<TSBQoRNEnAndSign> NewSigningControl() {
    // A factory that tests false, including one passed back into SetSigningControlFactory, falls
    // through to the PKCS#11 control.
    if (Factory()) return Factory()();
    return CreatePkcs11SigningControl(&AskPin);
}

void SetSigningControlFactory(SigningControlFactory factory) { Factory() = std::move(factory); }

}  // namespace pwmt
