#pragma once
// The navigation items of the main window that open the change windows.
namespace pwmt {

class TForm_MainPWMT;

void RegisterChangeNavigation(TForm_MainPWMT& main);

}  // namespace pwmt
