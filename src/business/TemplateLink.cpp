/*
 * Builds the bracket mark-up for a template download link and shows mark-up in the shared notice
 * window. The one-argument builder reads the base address from update.ini and hands it to the
 * three-argument one. That one percent-encodes only the address, then appends the fixed download
 * path and the template word. The word and the link text go into the mark-up as given.
 */
#include "business/TemplateLink.h"

#include "foundation/UnitUtilIni.h"
#include "foundation/ui/ModalWindows.h"
#include "shell/Unit_ErrorMessage.h"

namespace pwmt {

namespace {

// Keeps a notice attribute one attribute: the mark-up's own characters and
// anything that could end the quoted address are percent-encoded.
std::string EscapeNoticeAddress(const std::string& url) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : url) {
        // Control bytes, space, every byte of 0x7F and above (so each byte of a UTF-8 character),
        // quotes, brackets, '#', angle brackets, backslash and backtick are encoded; everything
        // else is copied unchanged.
        const bool unsafe = c <= 0x20 || c >= 0x7F || c == '"' || c == '\'' || c == '[' ||
                            c == ']' || c == '#' || c == '<' || c == '>' || c == '\\' || c == '`';
        if (!unsafe) {
            out += static_cast<char>(c);
            continue;
        }
        out += '%';
        // The high and low nibble pick two hex digits: a space (0x20) becomes "%20", a double
        // quote (0x22) becomes "%22".
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    return out;
}

}  // namespace

std::string BatchTemplateLinkMarkup(const std::string& excelUrl, const std::string& word,
                                    const std::string& linkText) {
    return "[br][a href=\"" + EscapeNoticeAddress(excelUrl) + "yl_downfile.jsp?t=pl&&n=" + word +
           "\" ]" + linkText + "[/a]";
}

std::string BatchTemplateLinkMarkup(const std::string& word, const std::string& linkText) {
    // With no ExcelURL entry the address is empty, so the link starts directly with the download
    // path.
    return BatchTemplateLinkMarkup(
        TUtilIni::GetIniSetting("update.ini", "Download", "ExcelURL", ""), word, linkText);
}

void ShowNoticeMarkup(const std::string& markup, QWidget* parent) {
    // When FrontIfRunning reports the window as running, this returns at once and the new mark-up
    // is not shown.
    if (FrontIfRunning(Form_ErrorMessage)) return;
    // The window is created once and reused while it exists; exec() blocks until the user closes
    // it.
    if (!Form_ErrorMessage) Form_ErrorMessage = new TForm_ErrorMessage(parent);
    Form_ErrorMessage->NoticeText = markup;
    Form_ErrorMessage->exec();
}

}  // namespace pwmt
