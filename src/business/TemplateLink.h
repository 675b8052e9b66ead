#pragma once
// The template links of the import and ID-list windows: the download
// address of a template word under the ExcelURL setting, shown as a link in
// the notice window.
#include <string>

class QWidget;

namespace pwmt {

// The template link as notice mark-up: the download address of the template
// word under ExcelURL, the address escaped so that it stays one attribute.
std::string BatchTemplateLinkMarkup(const std::string& excelUrl, const std::string& word,
                                    const std::string& linkText);
// The link under the ExcelURL setting of update.ini.
std::string BatchTemplateLinkMarkup(const std::string& word, const std::string& linkText);
// Shows notice mark-up in the notice window, modally.
void ShowNoticeMarkup(const std::string& markup, QWidget* parent);

}  // namespace pwmt
