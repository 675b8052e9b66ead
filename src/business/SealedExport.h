#pragma once
// Sealed and plain exports: the window signs an origin text describing its
// query, a worker asks the server to build the file, downloads it to a place
// the user picks and, for a sealed file, offers to open it; the window waits
// in the progress window meanwhile. Each window describes what varies.
#include <QDate>
#include <QThread>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/ServerFileName.h"
#include "platform/desktop/DesktopApplications.h"
#include "platform/signing/SigningControl.h"

namespace pwmt {

struct SealedExportDescription {
    std::string SealedAction;  // e.g. "CREATE_ZY_FILE"
    std::string PlainAction;   // e.g. "EXP_ZY_DATA"
    std::string DataType;      // DATA_TYPE
    std::string SignType;      // SIGN_TYPE
    std::string DocumentKind;  // "[业务类型]" of the origin text
    bool CityStatement = true;
    std::string FilePrefix;  // suggested local name = prefix + server name
    bool OfferOpen = true;
    std::string ReaderMissingText;
    int RowLimit = 2048;
    std::string RowLimitText;  // shown when the query holds more rows
    // Pairs (name, value, ...) some lists send right after CSTATUS, e.g. the
    // declaration kind the server keeps apart in one store.
    std::vector<std::string> PairsAfterStatus;
};

// The window's filter pairs with the description's pairs after the value of
// CSTATUS; unchanged when the description has none or there is no CSTATUS.
std::vector<std::string> WithPairsAfterStatus(std::vector<std::string> filterPairs,
                                              const SealedExportDescription& d);

namespace export_text {
inline constexpr char kNoData[] = "没有可导出的数据！";
inline constexpr char kSealLabel[] = "文件盖章中，请稍候...";
inline constexpr char kExportLabel[] = "数据导出中，请稍候...";
inline constexpr char kStatementCode[] = "YL_OTHER_SM_001";
inline constexpr char kSealedReaderKey[] = "\\SOFTWARE\\KinSec\\Products\\SecSeal公文阅览器";
// The question after a sealed download (LF CR between its lines).
extern const char kOpenQuestion[];
}  // namespace export_text

// The four-line statement built into the program, each line ending LF CR.
std::string BuiltInStatement(bool withCity);
// The server's statement ("GET_MESSAGE" for YL_OTHER_SM_001): the built-in
// one when the request fails, empty when the reply has no table MESSAGE.
std::string ExportStatement(bool withCity);

struct OriginCondition {
    std::string Label;
    std::string Value;
};
// statement, LF CR, 28 blanks and the date, LF CR "[业务类型]" CR kind,
// LF CR "[查询条件]" CR and the conditions joined by CR.
std::string BuildOriginText(const std::string& statement, const QDate& serverDate,
                            const std::string& documentKind,
                            const std::vector<OriginCondition>& conditions);

// The three signing values a window keeps from its last sealed export.
struct ExportSigning {
    std::string OriginText;
    std::string SignData;
    std::string CertCode;
};
// Opens the key, signs the trimmed origin text and stores the values; the
// key is closed on every path. False (already reported) stops the export.
bool SignExportOrigin(TSBQoRNEnAndSign& control, const std::string& originText,
                      ExportSigning& stored);

// The seal pairs that follow a window's own pairs: the three signing
// values, DATA_TYPE, SIGN_TYPE, REMARK and FILE_NAME (both empty).
std::vector<std::string> WithSealPairs(std::vector<std::string> pairs, const ExportSigning& signing,
                                       const std::string& dataType, const std::string& signType);

// Builds the origin text (the server's statement in its city or plain form),
// asks the statement question and signs; false when the export stops (the
// user said no or has been told why).
bool ConfirmAndSignOrigin(TSBQoRNEnAndSign& control, bool cityStatement,
                          const std::string& documentKind,
                          const std::vector<OriginCondition>& conditions, ExportSigning& stored);

// Everything the worker needs, taken on the user-interface thread before it
// starts.
struct ExportJob {
    std::string Action;
    std::vector<std::string> Pairs;  // name, value, ...
    bool Sealed = false;             // download kind "edc", else "xls"
    std::string ExcelUrl;
    std::string FilePrefix;
    bool OfferOpen = false;
    std::string ReaderMissingText;
};

// The worker: request, download, open question; closes the progress window
// last, whatever happened. It touches no widget.
class Tcounter : public QThread {
    Q_OBJECT
public:
    explicit Tcounter(ExportJob job) : job_(std::move(job)) {}

protected:
    void run() override;

private:
    void Body();
    ExportJob job_;
};

// Starts the worker and shows the progress window modally with the label;
// returns once the worker has closed it and ended.
void RunExport(ExportJob job, const std::string& label);
// The two halves of RunExport: the progress window is armed before the
// worker starts, so a worker that ends before the modal show still closes it.
std::unique_ptr<Tcounter> StartExportWorker(ExportJob job);
void WaitForExport(std::unique_ptr<Tcounter> worker, const std::string& label);

// One sealed document of a certificate window: its action, codes, the kind
// the origin text names, the statement form and the saved file's prefix.
struct CertificateSeal {
    std::string Action;
    std::string DataType;
    std::string SignType;
    std::string DocumentKind;
    bool CityStatement = true;
    std::string FilePrefix;
    // Whether the saved file is offered to open, and what is said when no
    // reader for it is installed.
    bool OfferOpen = false;
    std::string ReaderMissingText;
};
// The certificates' sealed road: origin text, question and signature, then
// the worker sends leadingPairs with the seal pairs and saves the "edc" file
// as prefix + FILENAME, offering to open it when the seal says so. leadingPairs are taken
// by the window before the call.
void SealCertificate(TSBQoRNEnAndSign& control, ExportSigning& stored, const CertificateSeal& seal,
                     const std::vector<OriginCondition>& conditions,
                     const std::vector<std::string>& leadingPairs);

// Whether a reader for the downloaded sealed file is present: an
// installation left the reader's registry key, or the desktop has a default
// application for the document type the file's bytes give (its name does
// not count). Tests put their own answer in (nullptr restores the desktop's).
// What the clerk is told when no reader is there: the window's reader text
// and where the file was saved, so it can be opened once a reader is.
std::string ReaderMissingMessage(const std::string& readerText, const std::string& savedPath);
using ReaderProbe = std::function<bool(const std::string& path)>;
void SetSealedReaderProbe(ReaderProbe probe);
bool SealedReaderPresent(const std::string& path);
// The open question after a sealed download, naming the saved file on a
// line of its own after the question's text.
std::string OpenQuestionFor(const std::string& savedPath);

}  // namespace pwmt
