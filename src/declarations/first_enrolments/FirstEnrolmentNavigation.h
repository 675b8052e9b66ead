#pragma once
// The navigation items of the main window that open the first-enrolment windows.
namespace pwmt {

class TForm_MainPWMT;

void RegisterFirstEnrolmentNavigation(TForm_MainPWMT& main);

}  // namespace pwmt
