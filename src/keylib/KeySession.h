#pragma once

#include "keylib/CardDispatch.h"
#include "keylib/ErrorText.h"
#include "keylib/Settings.h"

namespace qorn {

// Opens the key session: mode 0 asks for the PIN in the dialog only; any other mode first
// tries the shared PIN cache (when its key is configured) and stores a typed PIN there.
bool OpenKeySession(CardDispatch& card, ErrorText& error, const LibrarySettings& settings,
                    int mode);

}  // namespace qorn
