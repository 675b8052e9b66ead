#pragma once
// The navigation items of the main window that open the additions windows.
namespace pwmt {

class TForm_MainPWMT;

void RegisterAdditionNavigation(TForm_MainPWMT& main);

}  // namespace pwmt
