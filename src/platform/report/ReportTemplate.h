#pragma once
// One report definition file (Reports/<name>.xml beside the program).
//
//   <Report name="..." title="..." dataset="ClientDataSet1" mode="list|form"
//           paper="A4" orientation="portrait|landscape" margin="10"
//           font="WenQuanYi Micro Hei" size="10">
//     <Page>  items drawn on every page (list) or once per record (form)
//       <Text x y w h [size] [bold] [align=left|center|right] [valign=top|center|bottom]
//             [wrap="true"] [border="true"]>text with {field}, {param:name}, {page}, {pages}</Text>
//       <Box x y w h/>   <Line x1 y1 x2 y2 [width]/>
//     </Page>
//     <Table x y header-height row-height rows-per-page [size]>   list mode only
//       <Column w title [align]>{field}</Column> ...
//     </Table>
//   </Report>
//
// The title (with {param:name}) names the document to the user: the preview,
// the print job and the proposed file name; the name when it has none.
// Lengths are millimetres from the top left of the printable area (the page
// less the margin); font sizes are points. "{{" stands for "{".
#include <string>
#include <vector>

namespace pwmt {

struct ReportItem {
    enum class Kind { Text, Box, Line } kind = Kind::Text;
    double x = 0, y = 0, w = 0, h = 0;  // Line: x,y to w,h (x2,y2)
    double size = 0;                    // 0: the report's size
    double lineWidth = 0.2;
    bool bold = false, wrap = false, border = false;
    int align = 0;   // -1 left, 0 centre, 1 right (Text default left)
    int valign = 0;  // -1 top, 0 centre, 1 bottom
    std::string text;
};

struct ReportColumn {
    double w = 0;
    std::string title;
    int align = -1;
    std::string text;
};

struct ReportTemplate {
    std::string name;
    std::string title;
    std::string dataset;
    bool formMode = false;
    bool landscape = false;
    std::string paper = "A4";
    double margin = 10;
    std::string font = "WenQuanYi Micro Hei";
    double size = 10;
    std::vector<ReportItem> page;
    bool hasTable = false;
    double tableX = 0, tableY = 0, headerHeight = 8, rowHeight = 8, tableSize = 0;
    int rowsPerPage = 20;
    std::vector<ReportColumn> columns;
};

// Throws ReportError when the file is missing or malformed.
ReportTemplate LoadReportTemplate(const std::string& path);

}  // namespace pwmt
