/*
 * Makes each signing control through a replaceable factory kept in a function-local static,
 * falling back to a PKCS#11 control that asks the PIN through AskKeyPin.
 */
#include "business/WindowSigning.h"

#include "shell/KeyPinDialog.h"

namespace pwmt {

namespace {
SigningControlFactory& Factory() {
    static SigningControlFactory factory;
    return factory;
}

}  // namespace

std::unique_ptr<TSBQoRNEnAndSign> NewSigningControl() {
    // An empty std::function tests false, so setting nullptr returns to the PKCS#11 path.
    if (Factory()) return Factory()();
    return CreatePkcs11SigningControl(&AskKeyPin);
}

void SetSigningControlFactory(SigningControlFactory factory) { Factory() = std::move(factory); }

}  // namespace pwmt
