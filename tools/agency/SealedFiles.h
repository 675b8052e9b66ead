#pragma once
// Export files of the local agency: every sealed or plain export of every
// window goes through here, so the signature check, the file names and the
// download are the same for all of them.
// Test tooling, not part of PWMT.
#include <string>
#include <vector>

#include "agency/ListForms.h"
#include "support/FakeAgency.h"

namespace pwmt::agency {

// True when the form's SIGN_DATA signs its SIGN_ORIGIN_CHAR, trimmed as the
// key signed it, with the certificate in CERT_CODE.
bool SealedOriginValid(const Form& f);

// Checks the signature of a sealed export (failure "2006" when it does not
// hold), names the file prefix + "_" + UNIT_NO (or AAB001) + "_" + a
// running number, with ".pdf" when sealed and ".csv" otherwise, publishes
// `text` (UTF-8 lines, tab-separated columns) for download and answers the
// FILENAME table. A sealed file is a PDF that starts with `title` +
// "（电子签章）" and ends with the form's DATA_TYPE/SIGN_TYPE; a plain one is
// comma-separated text in GBK.
pwmt::test::Reply ExportFileReply(const Form& f, const std::string& prefix,
                                  const std::string& title, const std::string& text, bool sealed);

// A sealed file the agency made: for the unit's list of sealed files.
struct SealedFileEntry {
    std::string Unit;
    std::string Name;    // the name on the download server
    std::string Title;   // the document's title
    std::string MadeAt;  // "yyyy-MM-dd hh:mm:ss"
};
// The unit's sealed files in the order they were made (all agencies of the
// process).
std::vector<SealedFileEntry> SealedFilesOf(const std::string& unit);

}  // namespace pwmt::agency
