#pragma once
// The 电子证明 items of the main window's navigation bar.

namespace pwmt {

class TForm_MainPWMT;

void RegisterCertificateNavigation(TForm_MainPWMT& main);

}  // namespace pwmt
