#pragma once
// Files of the local agency's download server ("yl_downfile.jsp"): other
// parts publish what they build (sealed files, exports) under a kind and a
// name; the spreadsheet templates (kind "pl") are there from the start.
// The staff roster the person lookup answers from is in StaffRoster.h.
#include <string>
#include <vector>

#include "agency/StaffRoster.h"

namespace pwmt::agency {

// Where the download server answers.
inline constexpr char kDownloadPath[] = "/sbsb/yl_downfile.jsp";

void PublishDownload(const std::string& kind, const std::string& name, std::string bytes);

// A one-sheet workbook (.xlsx bytes): the titles in row 1, the rows below,
// column 2 (the ID numbers) as text.
std::string WorkbookFileBytes(const std::vector<std::string>& titles,
                              const std::vector<std::vector<std::string>>& rows);

}  // namespace pwmt::agency
