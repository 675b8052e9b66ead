#include "LeaverNavigation.h"

#include "MainWindowServices.h"

namespace pwmt {

void RegisterLeaverNavigation(TForm_MainPWMT& main) { (void)main; }

}  // namespace pwmt
