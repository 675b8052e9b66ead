// Test tooling, not part of PWMT.
#include "agency/PdfFile.h"

#include <cstdio>
#include <string>
#include <vector>

namespace pwmt::agency {

namespace {

// Pages start at y = 800 with a 16-point leading, so the 50th line lands at 800 − 49·16 = 16, just
// inside the page.
constexpr size_t kLinesPerPage = 50;

// UTF-16BE hex of the text's characters; beyond the BMP "?" stands in.
std::string Ucs2Hex(const std::string& utf8) {
    std::string hex;
    char buf[8];
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // A byte that starts no accepted sequence, or a sequence cut short at the end of the text,
        // yields '?' and advances one byte.
        unsigned cp = '?';
        size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < utf8.size()) {
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            n = 2;
        } else if ((c >> 4) == 14 && i + 2 < utf8.size()) {
            cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            n = 3;
        } else if ((c >> 3) == 30) {
            n = 4;
        }
        // Control characters, tab and newline included, are written as spaces.
        if (cp < 0x20) cp = ' ';
        std::snprintf(buf, sizeof buf, "%04X", cp);
        hex += buf;
        i += n;
    }
    return hex;
}

// Unicode of each two-byte code is the code itself.
std::string IdentityToUnicode() {
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    char buf[64];
    // The map is written in sections of at most 100 ranges, the CMap limit per beginbfrange. The
    // 256 high bytes make sections of 100, 100 and 56 entries.
    for (int block = 0; block < 256; block += 100) {
        const int count = block + 100 > 256 ? 256 - block : 100;
        cmap += std::to_string(count) + " beginbfrange\n";
        for (int hi = block; hi < block + count; ++hi) {
            // Each range maps the 256 codes of one high byte to themselves, e.g. <4E00> <4EFF>
            // <4E00>.
            std::snprintf(buf, sizeof buf, "<%02X00> <%02XFF> <%02X00>\n", hi, hi, hi);
            cmap += buf;
        }
        cmap += "endbfrange\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

}  // namespace

// Splits the lines into pages of 50 and builds the numbered objects. It then appends the
// cross-reference table and trailer, whose offsets point into the finished text.
std::string TextPdf(const std::vector<std::string>& utf8Lines) {
    std::vector<std::vector<std::string>> pages;
    for (size_t i = 0; i < utf8Lines.size(); i += kLinesPerPage)
        pages.emplace_back(
            utf8Lines.begin() + static_cast<long>(i),
            utf8Lines.begin() + static_cast<long>(std::min(i + kLinesPerPage, utf8Lines.size())));
    // An empty list still yields one blank page, so /Kids is never empty.
    if (pages.empty()) pages.emplace_back();

    // Objects: 1 catalog, 2 pages, 3 font, 4 descendant font, 5 descriptor,
    // 6 ToUnicode, then a page and its content per page.
    std::vector<std::string> objects;
    std::string kids;
    // Page p is object 7 + 2p and its content stream is 8 + 2p, so the second page is object 9
    // with content 10.
    for (size_t p = 0; p < pages.size(); ++p) kids += std::to_string(7 + 2 * p) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " +
                      std::to_string(pages.size()) + " >>");
    objects.push_back(
        "<< /Type /Font /Subtype /Type0 /BaseFont /WenQuanYiMicroHei /Encoding /Identity-H "
        "/DescendantFonts [4 0 R] /ToUnicode 6 0 R >>");
    objects.push_back(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /WenQuanYiMicroHei "
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
        "/FontDescriptor 5 0 R /DW 1000 /CIDToGIDMap /Identity >>");
    objects.push_back(
        "<< /Type /FontDescriptor /FontName /WenQuanYiMicroHei /Flags 6 "
        "/FontBBox [-25 -254 1000 880] /ItalicAngle 0 /Ascent 880 /Descent -120 "
        "/CapHeight 880 /StemV 93 >>");
    const std::string cmap = IdentityToUnicode();
    objects.push_back("<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap +
                      "endstream");
    for (size_t p = 0; p < pages.size(); ++p) {
        // 11-point text with a 16-point leading, starting at (50, 800). Each line is shown as a
        // hex string, and T* moves down one line.
        std::string content = "BT\n/F1 11 Tf\n16 TL\n50 800 Td\n";
        for (const std::string& line : pages[p]) content += "<" + Ucs2Hex(line) + "> Tj\nT*\n";
        content += "ET\n";
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
            "/Resources << /Font << /F1 3 0 R >> >> /Contents " +
            std::to_string(8 + 2 * p) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                          content + "endstream");
    }

    // The second comment line holds bytes above 127 so that tools treat the file as binary.
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Each object's byte offset is taken before the object is appended, and the xref table
        // lists the offsets in object order.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (size_t off : offsets) {
        // Each xref entry is exactly 20 bytes: a ten-digit offset, space, generation, space, 'n',
        // space and newline.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", off);
        pdf += entry;
    }
    // /Size also counts the free entry 0, and startxref gives the byte offset of the xref keyword.
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace pwmt::agency
