#pragma once
// The navigation items of the main window that open the leaver windows.
namespace pwmt {

class TForm_MainPWMT;

void RegisterLeaverNavigation(TForm_MainPWMT& main);

}  // namespace pwmt
