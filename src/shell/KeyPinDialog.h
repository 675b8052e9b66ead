#pragma once
// The password box in which the user types the USB key's PIN.
#include <string>

#include "platform/signing/SigningControl.h"

namespace pwmt {

// Puts the typed PIN into the buffer; false when the user cancels. The box's
// line edit is emptied before the box goes, and the one other copy of the
// text is wiped: the PIN leaves nothing behind but the buffer.
bool AskKeyPin(const std::string& tokenLabel, PinBuffer& pin);

// The object names of the box's parts.
inline constexpr char kKeyPinDialogName[] = "KeyPinDialog";
inline constexpr char kKeyPinEditName[] = "edtPin";

}  // namespace pwmt
