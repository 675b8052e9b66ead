/*
 * Sends a named action with its fields to the server as form lines and turns the XML reply into a
 * TDataTableList. The SendAndParse calls build a payload, BuildParams flattens it to name=value
 * lines led by the action, and SendAndParseTxt posts them through a ReplySink that feeds the
 * reader as bytes arrive, inside a waited run labelled from the action. Transport, status, size
 * and server failures are logged and raised as ESendAndParseXMLException, or as
 * EReplyLostException when the request may have been carried out.
 */
#include "foundation/UnitUtilHttp.h"

#include "foundation/Prompter.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/UnitLog.h"
#include "foundation/UnitParseXMLData.h"
#include "foundation/UnitUtilIni.h"
#include "foundation/WaitHook.h"

namespace pwmt {

namespace {
const char kConnectError[] = "连接服务器错误！";
const char kUnknownText[] = "未知错误";
const char kLogClass[] = "TASCUtilHttp";
const char kLogOperation[] = "UnitCommonFunc.SendAndParseTxt";
const char kTooLargeText[] =
    "服务器的应答太大，无法显示：请缩小查询范围（如按单位、身份证号码或日期）后再查询。";

// Whether a request whose connection failed this way may still have reached
// the server: only a connection that was never made (refused, unreachable,
// unknown host) rules it out. A reset, a reply cut short or a time-out may
// come after the server read the request and did what it asked.
bool RequestMayHaveArrived(int socketError) {
    // Three socket error numbers count as the request never leaving; any other number, zero
    // included, counts as possibly delivered.
    return socketError != 10061 && socketError != 10065 && socketError != 11001;
}

void LogQuietly(const std::exception& e, const std::string& text) {
    // Logging is best effort: a failure while writing the log is swallowed so the caller's rethrow
    // still happens.
    try {
        TASCUtilLog::LogException(kLogClass, kLogClass, e, text, kLogOperation);
    } catch (const std::exception&) {
        // The request's own failure is what the caller must see.
    }
}

// What the user is shown for a failure the server reported without a
// message: the general text under the server's code, never an empty box.
std::string ServerFailureText(const EResultXMLException& e) {
    if (!Trim(e.Message()).empty()) return e.Message();
    // Example: a blank message with code "0004" gives "ASC-0004:" plus the unknown-error text; a
    // blank code as well gives "ASC-1001:" followed by it.
    const std::string code = Trim(e.Code()).empty() ? std::string("1001") : e.Code();
    return "ASC-" + code + ":" + kUnknownText;
}

// Hands a reply to the reader as its bytes arrive, so that it is never held
// whole; the body of an error status or of a redirect is not a reply and is
// dropped (the transport raises the status).
class ReplySink : public TransferSink {
public:
    ReplySink(TParseXMLData& reader, bool nested) : reader_(reader), nested_(nested) {}
    void Head(long status, std::int64_t) override {
        // Only a 2xx status starts the reader; a later Head after Restart decides again and calls
        // Begin again.
        reading_ = status >= 200 && status < 300;
        if (reading_) reader_.Begin(nested_);
    }
    void Append(const char* data, size_t size) override {
        if (reading_) reader_.Feed(std::string_view(data, size));
    }
    void Restart() override { reading_ = false; }
    std::unique_ptr<TDataTableList> End() {
        // If no 2xx head arrived, or a Restart came without a new one, Begin is called here so End
        // is always preceded by a Begin.
        if (!reading_) reader_.Begin(nested_);  // no body at all
        return reader_.End();
    }

private:
    TParseXMLData& reader_;
    bool nested_;
    bool reading_ = false;
};

std::string ErrorTextQuietly(const std::string& code) {
    try {
        return TUtilHttp::GetErrorMessage(code);
    } catch (const std::exception&) {
        // When the code's text cannot be looked up, the code itself is logged instead.
        return code;
    }
}
}  // namespace

std::vector<std::string> TDataTransHttpRequest::BuildParams(const TDataTableList& payload,
                                                            const std::string& action) const {
    std::vector<std::string> lines;
    // Example: action QUERY with one record {a=1, b=2} gives the lines action=QUERY, a=1, b=2;
    // every field of every record of every table is appended in order, so repeated names stay
    // repeated.
    lines.push_back("action=" + action);
    for (int t = 0; t < payload.Count(); ++t) {
        const TDataTable* table = payload.GetTable(t);
        for (int r = 0; r < table->Count(); ++r) {
            const TDataRecord* record = table->GetRecord(r);
            for (int f = 0; f < record->Count(); ++f) {
                const std::string& name = record->GetName(f);
                lines.push_back(name + "=" + record->GetValue(name));
            }
        }
    }
    return lines;
}

std::unique_ptr<TDataTableList> TUtilHttp::SendAndParse(const std::string& action,
                                                        const std::vector<std::string>& pairs,
                                                        int replyType) {
    TDataTableList payload;
    auto table = std::make_unique<TDataTable>();
    auto record = std::make_unique<TDataRecord>();
    BusyCursor busy;
    // Pairs are read two at a time; an odd count leaves the last name with an empty value, so
    // {"a","1","b"} sets a=1 and b to "".
    for (size_t i = 0; i < pairs.size(); i += 2) {
        record->SetValue(pairs[i], i + 1 < pairs.size() ? pairs[i + 1] : std::string());
    }
    table->AddRecord(std::move(record));
    payload.AddTable(std::move(table));
    TDataTransHttpRequest builder;
    return SendAndParseTxt(builder.BuildParams(payload, action), action, replyType);
}

std::unique_ptr<TDataTableList> TUtilHttp::SendAndParseList(const std::string& action,
                                                            const TDataTableList& payload,
                                                            int replyType) {
    BusyCursor busy;
    TDataTransHttpRequest builder;
    return SendAndParseTxt(builder.BuildParams(payload, action), action, replyType);
}

std::unique_ptr<TDataTableList> TUtilHttp::SendAndParseAction(const std::string& action,
                                                              int replyType) {
    TDataTableList empty;
    return SendAndParseList(action, empty, replyType);
}

std::unique_ptr<TDataTableList> TUtilHttp::SendAndParseTxt(const std::vector<std::string>& lines,
                                                           const std::string& action,
                                                           int replyType) {
    TParseXMLData reader;
    // The login reply type picks address kind 2 and every other type kind 0; GetServerUrl reads
    // the same HttpSvr setting for either kind.
    const int addressKind = replyType == rtLogin ? 2 : 0;
    try {
        ReplySink sink(reader, replyType == rtNested);
        // Taken here: nothing on the worker's road may ask the user.
        TDMHttp& http = DMHttp();
        const std::string url = TInfoSystem::Instance().GetServerUrl(addressKind);
        std::unique_ptr<TDataTableList> reply;
        // The lambda captures by reference, so reply, sink and url must outlive RunWaited; End
        // runs only after PostTo returned without throwing.
        RunWaited(
            RequestWaitLabel(action),
            [&] {
                http.PostTo(url, lines, sink);
                reply = sink.End();
            },
            true);
        return reply;
    } catch (const ETransferStopped& e) {
        LogQuietly(e, SocketErrorToCode(0));
        if (e.BodySent) throw EReplyLostException(e.ClerkText(), "");
        throw ESendAndParseXMLException(e.ClerkText(), "");
    } catch (const ESocketError& e) {
        LogQuietly(e, SocketErrorToCode(e.Number));
        // A reply broken off mid-way is told as such, not as no connection.
        const std::string text =
            e.ClerkText() == BrokenTransferClerkText() ? e.ClerkText() : kConnectError;
        // The text chosen above is kept; only the exception type depends on whether the request
        // may have arrived.
        if (RequestMayHaveArrived(e.Number)) throw EReplyLostException(text, "");
        throw ESendAndParseXMLException(text, "");
    } catch (const EHTTPProtocolError& e) {
        // For a status error the HTTP status itself is mapped, so 404 yields code 0003 and 505
        // yields 0004.
        const std::string code = SocketErrorToCode(e.Status);
        LogQuietly(e, code);
        throw ESendAndParseXMLException(kConnectError, code);
    } catch (const EReplyTooLarge& e) {
        const std::string code = SocketErrorToCode(0);
        LogQuietly(e, code);
        throw ESendAndParseXMLException(kTooLargeText, code);
    } catch (const EHttpClientError& e) {
        // TLS refused, a failed transfer: the user gets
        // the connection message and its code, the log keeps libcurl's detail.
        const std::string code = SocketErrorToCode(0);
        LogQuietly(e, code);
        throw ESendAndParseXMLException(kConnectError, code);
    } catch (const EResultXMLException& e) {
        LogQuietly(e, ErrorTextQuietly(e.Code()));
        throw ESendAndParseXMLException(ServerFailureText(e), e.Code());
    } catch (const EParseXMLException& e) {
        // The server answered, but what it said cannot be read.
        throw EReplyLostException(e.Message(), "0021");
    } catch (const std::exception& e) {
        LogQuietly(e, ErrorTextQuietly("1001"));
        throw ESendAndParseXMLException(ClerkMessage(e), "");
    }
}

std::string TUtilHttp::SocketErrorToCode(int number) {
    switch (number) {
        // Codes repeat: 10065 and 404 both give "0003", and every unlisted number, zero included,
        // gives "1001".
        case 10061: return "0001";
        case 10060: return "0002";
        case 10065: return "0003";
        case 404: return "0003";
        case 505: return "0004";
        default: return "1001";
    }
}

std::string RequestWaitLabel(const std::string& action) {
    // rfind from position 0 tests for a prefix; checks are case-sensitive and the first match
    // wins, and LOGIN has no underscore, so any action starting with it matches. Unmatched actions
    // get the query label.
    auto starts = [&](const char* prefix) { return action.rfind(prefix, 0) == 0; };
    if (starts("SUBMIT_")) return "数据提交中，请稍候...";
    if (starts("RECEIVE_") || starts("UPDATE_")) return "数据保存中，请稍候...";
    if (starts("DELETE_")) return "数据删除中，请稍候...";
    if (starts("CHECK_")) return "数据校验中，请稍候...";
    if (starts("LOGIN")) return "登录中，请稍候...";
    if (starts("CREATE_") || starts("EXP_")) return "数据导出中，请稍候...";
    return "数据查询中，请稍候...";
}

std::string UnknownOutcomeText(const std::string& deed, const std::string& reason) {
    // The reason text is embedded as given; nothing is escaped or shortened.
    return deed + "结果未知：请求已发出，但没有收到服务器的回答，" + deed +
           "可能已经完成。\n原因：" + reason + "\n请先“查询”，确认" + deed +
           "是否已经完成，再决定是否重做，以免重复申报。";
}

std::string TUtilHttp::GetErrorMessage(const std::string& code) { return LookupErrorText(code); }

TDataTableList OneTablePayload(const std::string& tableName, std::unique_ptr<TDataRecord> record) {
    TDataTableList payload;
    auto table = std::make_unique<TDataTable>(tableName);
    table->AddRecord(std::move(record));
    payload.AddTable(std::move(table));
    return payload;
}

TDataTableList OneTablePayload(const std::string& tableName, const TDataTable& records) {
    TDataTableList payload;
    auto table = std::make_unique<TDataTable>(tableName);
    // Each source record goes through CloneRecord before being added, so records itself is only
    // read.
    for (int i = 0; i < records.Count(); ++i) table->AddRecord(CloneRecord(*records.GetRecord(i)));
    payload.AddTable(std::move(table));
    return payload;
}

void LogRequestFailure(const std::string& windowClass, const std::string& action,
                       const EASCException& e) {
    try {
        // Only the error text of the code is logged, not the exception's message.
        TASCUtilLog::LogError(windowClass, windowClass, TUtilHttp::GetErrorMessage(e.Code()),
                              action);
    } catch (const std::exception&) {
    }
}

std::unique_ptr<TDataTableList> SendLogged(const std::string& windowClass,
                                           const std::string& action,
                                           const std::vector<std::string>& pairs, int replyType) {
    // The request lambda captures by reference and is called at once inside RequestLogged, so the
    // borrowed arguments stay valid.
    return RequestLogged(windowClass, action,
                         [&] { return TUtilHttp::SendAndParse(action, pairs, replyType); });
}

std::unique_ptr<TDataTableList> SendListLogged(const std::string& windowClass,
                                               const std::string& action,
                                               const TDataTableList& payload, int replyType) {
    return RequestLogged(windowClass, action,
                         [&] { return TUtilHttp::SendAndParseList(action, payload, replyType); });
}

std::unique_ptr<TDataTableList> SendStoringLogged(const std::string& windowClass,
                                                  const std::string& action,
                                                  const std::string& deed,
                                                  const std::vector<std::string>& pairs,
                                                  int replyType) {
    // Failures are logged once by RequestLogged inside RequestStoring; only a lost reply is
    // reworded with the deed.
    return RequestStoring(windowClass, action, deed,
                          [&] { return TUtilHttp::SendAndParse(action, pairs, replyType); });
}

std::unique_ptr<TDataTableList> SendListStoringLogged(const std::string& windowClass,
                                                      const std::string& action,
                                                      const std::string& deed,
                                                      const TDataTableList& payload,
                                                      int replyType) {
    return RequestStoring(windowClass, action, deed,
                          [&] { return TUtilHttp::SendAndParseList(action, payload, replyType); });
}

}  // namespace pwmt
