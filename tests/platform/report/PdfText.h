#pragma once
// Reading back a rendered PDF in tests: its text through pdftotext, its page
// count and title through pdfinfo.
#include <string>

namespace pwmt::test {

std::string PdfText(const std::string& pdf);
// The text in pdftotext's reading order: the lines of one block (a table
// cell, a wrapped text) follow each other.
std::string PdfReadingText(const std::string& pdf);
int PdfPageCount(const std::string& pdf);
std::string PdfTitle(const std::string& pdf);

}  // namespace pwmt::test
