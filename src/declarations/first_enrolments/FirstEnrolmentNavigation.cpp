#include "FirstEnrolmentNavigation.h"

#include "MainWindowServices.h"

namespace pwmt {

void RegisterFirstEnrolmentNavigation(TForm_MainPWMT& main) {
    (void)main;
}

}  // namespace pwmt
