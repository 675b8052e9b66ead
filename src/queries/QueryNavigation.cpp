#include "QueryNavigation.h"

#include "MainWindowServices.h"

namespace pwmt {

void RegisterQueryNavigation(TForm_MainPWMT& main) {
    // The query windows register their items here as they are added.
    (void)main;
}

}  // namespace pwmt
