#pragma once
// The print window as the query windows open it: created when absent, set
// up by the caller, shown modally (it frees itself when closed).
#include <functional>

class QWidget;

namespace pwmt {

class TForm_Print;

void ShowPrintWindow(QWidget* caller, const std::function<void(TForm_Print&)>& setUp);

}  // namespace pwmt
