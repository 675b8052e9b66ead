#pragma once
// Each signing window holds its own signing control, made here. The program
// uses the PKCS#11 control, asking the PIN in a dialog; tests put in a
// factory of their own.
#include <functional>
#include <memory>

#include "platform/signing/SigningControl.h"

namespace pwmt {

using SigningControlFactory = std::function<std::unique_ptr<TSBQoRNEnAndSign>()>;

std::unique_ptr<TSBQoRNEnAndSign> NewSigningControl();
// nullptr restores the program's own factory.
void SetSigningControlFactory(SigningControlFactory factory);

}  // namespace pwmt
