/*
 * Signs a certificate request's origin text and runs the export: a worker thread asks the server
 * for a file and downloads it while the user-interface thread sits in the modal progress window.
 * SealCertificate calls ConfirmAndSignOrigin, which builds the origin text from the statement, the
 * server date and the conditions, asks the clerk and signs it with the key. The signature pairs
 * are then added to the request, and RunExport starts Tcounter and waits in the progress window.
 * Tcounter ends that window through the shared Form_Progress and runs window work through
 * OnUiThread, which needs the progress loop to be handling events. The reader check can be
 * replaced by a probe set under a mutex.
 */
#include "business/SealedExport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMetaObject>
#include <memory>
#include <mutex>

#include "business/SignedUpload.h"
#include "foundation/FileNames.h"
#include "foundation/Registry.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitLog.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilIni.h"
#include "foundation/UnitUtilSystem.h"
#include "platform/desktop/DesktopApplications.h"
#include "shell/DesktopOpen.h"
#include "shell/LoginState.h"
#include "shell/MainWindowServices.h"
#include "shell/UnitTool.h"
#include "shell/Unit_Progress.h"

namespace pwmt {

namespace export_text {
const char kOpenQuestion[] =
    "是否打开该文件？\n\r"
    "点击是，可以打开导出的文件，并且可以打印出黑色章的文件。\n\r"
    "如果需要打印红章，请点击否。然后点击左边[盖章文件查询]菜单，在\n\r"
    "盖章文件列表中[查看]相应文件进行在线打印。且需要连接彩色打印机！";
}  // namespace export_text

namespace {
// Line feed then carriage return, used to separate the statement and origin lines. The origin text
// is signed, so changing this changes what is signed.
const char kLfCr[] = "\n\r";
const char kWorkerClass[] = "Tcounter";

// Guards g_readerProbe, which SetSealedReaderProbe may set from any thread while the worker reads
// it.
std::mutex g_hooksMutex;
ReaderProbe g_readerProbe;

// Runs fn on the user-interface thread and waits for it.
void OnUiThread(const std::function<void()>& fn) {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application, or when already on its thread, fn runs at once; a blocking queued
    // call from the user-interface thread to itself would never return.
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    // Blocks the calling worker until the user-interface thread has run fn.
    QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
}
// Stops the progress window and returns once it is closed. Only after a
// transfer, when the user-interface thread is surely in the progress loop
// (it has just answered the save dialog).
void CloseProgressBox() {
    OnUiThread([] {
        // The stop is requested and the timer halted first; done is called only when the dialog is
        // visible.
        if (!Form_Progress) return;
        Form_Progress->RequestStop();
        Form_Progress->Timer1()->stop();
        if (Form_Progress->isVisible()) Form_Progress->done(QDialog::Accepted);
    });
}
}  // namespace

std::string BuiltInStatement(bool withCity) {
    const char* second =
        withCity ? "    参保企业通过网上申报系统所获取的社保证明文件，仅在办理棠陵市相关政务活动"
                 : "    参保企业通过网上申报系统所获取的社保证明文件，仅在办理相关政务活动";
    return std::string("申明") + kLfCr + second + kLfCr +
           "中使用，请参保企业妥善保管文件中的信息，如因保管不善造成信息泄露，由参保企业自行" +
           kLfCr + "承但责任。" + kLfCr;
}

// A failed request falls back to the built-in text, while a reply without a MESSAGE row gives an
// empty statement.
std::string ExportStatement(bool withCity) {
    std::unique_ptr<TDataTableList> reply;
    try {
        reply = TASCUtilHttp::SendAndParse("GET_MESSAGE", {"MSGCODE", export_text::kStatementCode},
                                           rtNested);
    } catch (const std::exception&) {
        // The request layer has logged it.
        return BuiltInStatement(withCity);
    }
    const TDataTable* table = reply->FindTable("MESSAGE");
    if (!table || table->Count() == 0) return {};
    return table->GetRecord(0)->GetValue("MESSAGE");
}

std::string BuildOriginText(const std::string& statement, const QDate& serverDate,
                            const std::string& documentKind,
                            const std::vector<OriginCondition>& conditions) {
    std::string text = statement;
    // Layout: the statement, a line break, 28 spaces and the server date; then "[业务类型]", a
    // carriage return and the kind; then "[查询条件]", a carriage return and each label joined to its
    // value. Example: two conditions end the text with "L1V1\rL2V2".
    text += kLfCr + std::string(28, ' ') +
            serverDate.toString(QStringLiteral("yyyy年MM月dd日")).toStdString();
    text += std::string(kLfCr) + "[业务类型]" + "\r" + documentKind;
    text += std::string(kLfCr) + "[查询条件]" + "\r";
    for (size_t i = 0; i < conditions.size(); ++i) {
        if (i > 0) text += "\r";
        text += conditions[i].Label + conditions[i].Value;
    }
    return text;
}

bool SignExportOrigin(TSBQoRNEnAndSign& control, const std::string& originText,
                      ExportSigning& stored) {
    KeySession key(control);
    // The cert code and the untrimmed origin are stored before signing, so a failed signature
    // still leaves them in stored beside the earlier SignData.
    if (!key.Open()) return false;
    stored.CertCode = key.Cert();
    stored.OriginText = originText;
    const std::string trimmed = Trim(originText);
    // The trimmed text is what gets signed, while the untrimmed one is what WithSealPairs sends as
    // SIGN_ORIGIN_CHAR.
    if (!control.SignData(trimmed)) {
        control.CloseKey();
        TUtilSystem::ShowInfo(sign_text::kSignFailed);
        return false;
    }
    stored.SignData = control.GetSignedData();
    return true;
}

std::vector<std::string> WithSealPairs(std::vector<std::string> pairs, const ExportSigning& signing,
                                       const std::string& dataType, const std::string& signType) {
    // Seven name/value pairs follow the caller's own, in a fixed order; REMARK and FILE_NAME are
    // always empty.
    pairs.insert(pairs.end(), {"SIGN_ORIGIN_CHAR", signing.OriginText, "SIGN_DATA",
                               signing.SignData, "CERT_CODE", signing.CertCode, "DATA_TYPE",
                               dataType, "SIGN_TYPE", signType, "REMARK", "", "FILE_NAME", ""});
    return pairs;
}

bool ConfirmAndSignOrigin(TSBQoRNEnAndSign& control, bool cityStatement,
                          const std::string& documentKind,
                          const std::vector<OriginCondition>& conditions, ExportSigning& stored) {
    // The origin is built before the question, so the statement request runs even when the clerk
    // then answers no. The question shows the built-in statement, not the server's.
    const std::string origin =
        BuildOriginText(ExportStatement(cityStatement), ServerDate(), documentKind, conditions);
    if (TUtilSystem::ShowServerQuestion(export_text::kStatementCode,
                                        BuiltInStatement(cityStatement)) != mrYes)
        return false;
    return SignExportOrigin(control, origin, stored);
}

void SealCertificate(TSBQoRNEnAndSign& control, ExportSigning& stored, const CertificateSeal& seal,
                     const std::vector<OriginCondition>& conditions,
                     const std::vector<std::string>& leadingPairs) {
    // Nothing is sent unless the clerk answered yes and signing succeeded.
    if (!ConfirmAndSignOrigin(control, seal.CityStatement, seal.DocumentKind, conditions, stored))
        return;
    ExportJob job;
    job.Action = seal.Action;
    job.Pairs = WithSealPairs(leadingPairs, stored, seal.DataType, seal.SignType);
    job.Sealed = true;
    // Empty when update.ini has no ExcelURL under Download.
    job.ExcelUrl = TUtilIni::GetIniSetting("update.ini", "Download", "ExcelURL", "");
    job.FilePrefix = seal.FilePrefix;
    job.OfferOpen = seal.OfferOpen;
    job.ReaderMissingText = seal.ReaderMissingText;
    RunExport(std::move(job), export_text::kSealLabel);
}

std::vector<std::string> WithPairsAfterStatus(std::vector<std::string> filterPairs,
                                              const SealedExportDescription& d) {
    if (d.PairsAfterStatus.empty()) return filterPairs;
    // Pairs run name, value, so i steps by two and only names are compared; the extra pairs go
    // after the first CSTATUS value. Example: A,1,CSTATUS,2,B,3 with X,9 gives
    // A,1,CSTATUS,2,X,9,B,3. Without CSTATUS nothing changes.
    for (size_t i = 0; i + 1 < filterPairs.size(); i += 2) {
        if (filterPairs[i] != "CSTATUS") continue;
        const auto at = filterPairs.begin() + static_cast<std::ptrdiff_t>(i + 2);
        filterPairs.insert(at, d.PairsAfterStatus.begin(), d.PairsAfterStatus.end());
        break;
    }
    return filterPairs;
}

std::string ReaderMissingMessage(const std::string& readerText, const std::string& savedPath) {
    return readerText + "\n文件位置：" + ShownFileName(savedPath);
}

void SetSealedReaderProbe(ReaderProbe probe) {
    std::lock_guard lock(g_hooksMutex);
    g_readerProbe = std::move(probe);
}

bool SealedReaderPresent(const std::string& path) {
    // The probe is copied under the lock and called outside it, so a slow probe holds no lock.
    ReaderProbe probe;
    {
        std::lock_guard lock(g_hooksMutex);
        probe = g_readerProbe;
    }
    if (probe) return probe(path);
    // Without a probe, the machine registry key is checked first, then whether the desktop has a
    // default application for the file's content type.
    Registry machine(RegistryRoot::LocalMachine);
    if (machine.OpenKeyReadOnly(export_text::kSealedReaderKey)) return true;
    // The document's type is what its bytes say, never its name: a name
    // from the server must not choose the application.
    const std::string type = DocumentTypeOfFile(path);
    if (type.empty()) return false;
    return !DesktopDefaultApplication(type).empty();
}

std::string OpenQuestionFor(const std::string& savedPath) {
    return std::string(export_text::kOpenQuestion) + "\n\r文件：" + ShownFileName(savedPath);
}

// Any std::exception from Body ends up here: the window is stopped and the logged clerk message
// shown.
void Tcounter::run() {
    try {
        Body();
    } catch (const std::exception& e) {
        if (Form_Progress) Form_Progress->RequestStop();
        TUtilSystem::ShowInfo(Trim(ClerkMessageLogged(e, "Tcounter", "Execute")));
    }
    // Last, in every case: hand control back to the waiting window.
    if (Form_Progress) Form_Progress->RequestStop();
}

void Tcounter::Body() {
    std::string fileName;
    try {
        std::unique_ptr<TDataTableList> reply =
            TASCUtilHttp::SendAndParse(job_.Action, job_.Pairs, rtNested);
        const TDataTable* table = reply->FindTable("FILENAME");
        if (table && table->Count() > 0) fileName = table->GetRecord(0)->GetValue("FILENAME");
    } catch (const EASCException& e) {
        LogRequestFailure(kWorkerClass, job_.Action, e);
        // Queued before the message, so the box goes first; also when the
        // progress loop has not begun yet.
        if (Form_Progress) Form_Progress->RequestStop();
        TUtilSystem::ShowInfo(Trim(e.Message()));
        return;
    }

    // Sealed files come from the "edc" area, all others from "xls".
    const std::string address =
        DownloadServerAddress(job_.ExcelUrl, job_.Sealed ? "edc" : "xls", fileName);
    // The progress box goes once the transfer is over, before its outcome
    // and the questions after it are shown.
    const std::string saved = TUnitTool::DownloadFile(
        address, LocalNameForServerFile(job_.FilePrefix, fileName), [] { CloseProgressBox(); });
    // Unsealed exports, exports without the open offer, and a download that reports "" or "false"
    // all stop here.
    if (!job_.Sealed || !job_.OfferOpen || saved.empty() || saved == "false") return;

    if (TUtilSystem::ShowQuestion(OpenQuestionFor(saved)) != mrYes) return;
    // Whatever it is called, a file that is no document is never opened: the
    // clerk is told where it is.
    if (DocumentTypeOfFile(saved).empty()) {
        TUtilLog::LogErrorQuietly(kWorkerClass, "Execute", "not a document the program opens",
                                  saved);
        TUtilSystem::ShowInfo(kNotADocument + ShownFileName(saved));
        return;
    }
    // Both the file opening and the web page run on the user-interface thread through OnUiThread,
    // while the worker waits.
    if (SealedReaderPresent(saved)) {
        // When nothing starts, the user is told where the file was saved.
        OnUiThread([&] { OpenFileOnDesktop(saved); });
        return;
    }
    TUtilSystem::ShowInfo(ReaderMissingMessage(job_.ReaderMissingText, saved));
    // The download page opens in the desktop; the list stays in front.
    OnUiThread([] {
        KeepFrontWindow front;
        ShowMainWebPage("index");
    });
}

std::unique_ptr<Tcounter> StartExportWorker(ExportJob job) {
    // Created on first use and armed before the worker starts, since the worker may request a stop
    // before exec begins.
    if (!Form_Progress) Form_Progress = new TForm_Progress();
    Form_Progress->Arm();
    auto worker = std::make_unique<Tcounter>(std::move(job));
    worker->start(QThread::TimeCriticalPriority);
    return worker;
}

void WaitForExport(std::unique_ptr<Tcounter> worker, const std::string& label) {
    if (!Form_Progress) Form_Progress = new TForm_Progress();
    Form_Progress->lbl1()->setText(QString::fromStdString(label));
    // exec returns once the worker's stop ends the dialog. The worker is then waited for in 10 ms
    // slices while events are handled, because it may be blocked in OnUiThread; the thread object
    // is deleted only after it has finished.
    Form_Progress->exec();
    // The stop is the worker's last act; let it finish without blocking the
    // user-interface thread it may still be waiting on.
    while (!worker->wait(10)) QCoreApplication::processEvents();
}

// The worker is started before the progress window opens.
void RunExport(ExportJob job, const std::string& label) {
    WaitForExport(StartExportWorker(std::move(job)), label);
}

}  // namespace pwmt
