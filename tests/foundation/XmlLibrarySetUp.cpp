// The reply reader's library is set up once before any test starts a
// thread, as the program's main does.
#include "foundation/UnitParseXMLData.h"

namespace {
[[maybe_unused]] const bool kXmlLibraryReady = (pwmt::TParseXMLData::InitLibrary(), true);
}  // namespace
