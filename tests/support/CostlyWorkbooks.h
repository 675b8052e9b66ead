#pragma once
// Workbooks whose markup costs far more than its bytes, within every bound
// of one tag or one part: tags of a thousand attributes in the styles, tens
// of millions of empty elements or repeated rows in the sheet, and a part in
// an encoding whose second bytes can be ASCII, hiding a CDATA section's true
// end from a byte-level scan. Each is a valid three-row sheet (row 1 "甲",
// row 2 "乙", row 3 "丙" in column A) besides the costly part, so that a
// reader that ignores the flood would read it. Shared by the tests, the
// benchmark and the fuzz seeds' maker (which mirrors these shapes).
#include <cstdint>
#include <map>
#include <string>

#include "support/WorkbookParts.h"

namespace pwmt::test {

struct CostlyWorkbook {
    std::map<std::string, std::string> Parts;
    std::map<std::string, RepeatedPart> Repeated;
};

inline const char* SpreadsheetNamespace() {
    return "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
}

inline std::string ThreeRows() {
    std::string rows;
    const char* names[] = {"甲", "乙", "丙"};
    for (int r = 1; r <= 3; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) +
                "\" t=\"inlineStr\"><is><t>" + names[r - 1] + "</t></is></c></row>";
    return rows;
}

// One empty tag of `attributes` distinct attributes.
inline std::string TagOfAttributes(int attributes) {
    std::string tag = "<a";
    for (int i = 0; i < attributes; ++i) tag += " a" + std::to_string(i) + "=\"\"";
    return tag + "/>";
}

// xl/styles.xml of `tags` tags of `attributes` attributes each.
inline CostlyWorkbook StylesOfManyAttributes(int attributes, uint64_t tags) {
    CostlyWorkbook w{MinimalXlsxParts(ThreeRows()), {}};
    w.Repeated["xl/styles.xml"] =
        RepeatedPart{std::string("<styleSheet ") + SpreadsheetNamespace() + ">", ' ', tags,
                     "</styleSheet>", TagOfAttributes(attributes)};
    return w;
}

// `count` copies of `piece` in the sheet data before the three rows.
inline CostlyWorkbook SheetFlood(const std::string& piece, uint64_t count) {
    CostlyWorkbook w{MinimalXlsxParts(ThreeRows()), {}};
    w.Repeated["xl/worksheets/sheet1.xml"] =
        RepeatedPart{std::string("<worksheet ") + SpreadsheetNamespace() + "><sheetData>", ' ',
                     count, ThreeRows() + "</sheetData></worksheet>", piece};
    return w;
}

// Shared strings of `count` copies of `piece` (besides one string the
// sheet does not use).
inline CostlyWorkbook SharedStrings(const std::string& piece, uint64_t count) {
    CostlyWorkbook w{MinimalXlsxParts(ThreeRows()), {}};
    w.Repeated["xl/sharedStrings.xml"] =
        RepeatedPart{std::string("<sst ") + SpreadsheetNamespace() + "><si><t>x</t></si>", ' ',
                     count, "</sst>", piece};
    return w;
}

// A shared string as Excel writes a cell of two formatted runs, with its
// phonetic properties.
inline std::string RichSharedString() {
    const std::string run =
        "<r><rPr><b/><sz val=\"11\"/><color theme=\"1\"/><rFont val=\"宋体\"/>"
        "<family val=\"3\"/><charset val=\"134\"/><scheme val=\"minor\"/></rPr>"
        "<t>甲</t></r>";
    return "<si>" + run + run + "<phoneticPr fontId=\"1\" type=\"noConversion\"/></si>";
}

// A sheet declared in `encoding` whose CDATA section holds "\x81]" then
// "]>": one character and "]>" to the parser, "]]>" to a scan of bytes. A
// comment opened after it hides, from such a scan, the row of `attributes`
// attributes the parser reads once the CDATA section truly ends.
inline CostlyWorkbook CdataOutOfStep(const std::string& encoding, int attributes) {
    CostlyWorkbook w{MinimalXlsxParts(ThreeRows()), {}};
    std::string row = "<row r=\"4\"";
    for (int i = 0; i < attributes; ++i) row += " a" + std::to_string(i) + "=\"\"";
    row += "/>";
    w.Parts["xl/worksheets/sheet1.xml"] =
        "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?><worksheet " +
        SpreadsheetNamespace() + "><sheetData>" + ThreeRows() + "<![CDATA[\x81]]><!--]]>" + row +
        "-->"
        "</sheetData></worksheet>";
    return w;
}

}  // namespace pwmt::test
