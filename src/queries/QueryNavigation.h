#pragma once
// The navigation items of the main window that open the query windows.
namespace pwmt {

class TForm_MainPWMT;

void RegisterQueryNavigation(TForm_MainPWMT& main);

}  // namespace pwmt
