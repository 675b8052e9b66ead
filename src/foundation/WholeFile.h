#pragma once
// Files the clerk asked for (a printed PDF, a saved page) are written whole
// or not at all: the bytes go to a new file beside the target, which is
// flushed to the disk and renamed over the target only when every write
// succeeded. A failure leaves the earlier file as it was, or nothing.
#include <string>
#include <string_view>

#include "foundation/UnitCommonExp.h"

namespace pwmt {

// The one sentence a clerk is shown when a file could not be written: it
// names the file, says why (errnum, in Chinese) and, when there was a file
// of that name before, that it was kept.
std::string WriteFailureText(const std::string& path, int errnum, bool earlierKept);
// The same sentence with the reason in words.
std::string FileNotSavedText(const std::string& path, const std::string& reason, bool earlierKept);

// A file that could not be written: what() the technical detail, ClerkText()
// the sentence above.
class EFileWriteError : public ENamedError {
public:
    EFileWriteError(const std::string& path, int errnum, bool earlierKept);
    const char* ClassName() const override { return "EFileWriteError"; }
    int Errno() const { return errno_; }
    bool EarlierKept() const { return earlierKept_; }

private:
    int errno_;
    bool earlierKept_;
};

// Writes bytes to path whole (see above); an existing file keeps its
// permissions. Throws EFileWriteError.
void WriteWholeFile(const std::string& path, std::string_view bytes);

}  // namespace pwmt
