#pragma once
// The request layer: an action and its fields go out as form lines, the XML
// reply comes back as a TDataTableList, and every failure as one
// ESendAndParseXMLException with a code.
#include <memory>
#include <string>
#include <vector>

#include "foundation/UnitCommonExp.h"
#include "foundation/UnitDataModel.h"

namespace pwmt {

// Reply types: 0 plain reply, 2 plain reply of the certificate login,
// 8 nested reply (queries, deletions, exports, server-worded messages).
enum ReplyType : int { rtPlain = 0, rtLogin = 2, rtNested = 8 };

class TDataTransHttpRequest {
public:
    std::vector<std::string> BuildParams(const TDataTableList& payload,
                                         const std::string& action) const;
};

class TUtilHttp {
public:
    // pairs: name, value, name, value, ...
    static std::unique_ptr<TDataTableList> SendAndParse(const std::string& action,
                                                        const std::vector<std::string>& pairs,
                                                        int replyType);
    static std::unique_ptr<TDataTableList> SendAndParseList(const std::string& action,
                                                            const TDataTableList& payload,
                                                            int replyType);
    static std::unique_ptr<TDataTableList> SendAndParseAction(const std::string& action,
                                                              int replyType);
    static std::unique_ptr<TDataTableList> SendAndParseTxt(const std::vector<std::string>& lines,
                                                           const std::string& action,
                                                           int replyType);
    static std::string SocketErrorToCode(int number);
    static std::string GetErrorMessage(const std::string& code);
};

class TASCUtilHttp : public TUtilHttp {};

// What the progress window says while the action's request is waited for.
std::string RequestWaitLabel(const std::string& action);

// What a clerk is told when a request that stores something (deed: 保存,
// 删除...) went out and its answer was lost: it may have been done.
std::string UnknownOutcomeText(const std::string& deed, const std::string& reason);

// A payload of one table: the record, or copies of the records of a table.
TDataTableList OneTablePayload(const std::string& tableName, std::unique_ptr<TDataRecord> record);
TDataTableList OneTablePayload(const std::string& tableName, const TDataTable& records);

// One error-log line for a window's failed request: the window class, the
// error text of the code and the action. A log that cannot be written is
// passed over: it must not hide the failure.
void LogRequestFailure(const std::string& windowClass, const std::string& action,
                       const EASCException& e);

// A window's request: on failure the line above is written and the same
// message and code are raised again for the application to show.
template <class Request>
auto RequestLogged(const std::string& windowClass, const std::string& action, Request&& request)
    -> decltype(request()) {
    try {
        return request();
    } catch (const EReplyLostException& e) {
        // Raised again as what it is: the caller must not read it as "not done".
        LogRequestFailure(windowClass, action, e);
        throw EReplyLostException(e.Message(), e.Code());
    } catch (const EASCException& e) {
        LogRequestFailure(windowClass, action, e);
        throw EASCException(e.Message(), e.Code());
    }
}
// The same for a request that stores something: a lost answer is raised as
// EReplyLostException with the unknown-outcome text of the deed.
template <class Request>
auto RequestStoring(const std::string& windowClass, const std::string& action,
                    const std::string& deed, Request&& request) -> decltype(request()) {
    try {
        return RequestLogged(windowClass, action, std::forward<Request>(request));
    } catch (const EReplyLostException& e) {
        throw EReplyLostException(UnknownOutcomeText(deed, e.Message()), e.Code());
    }
}
std::unique_ptr<TDataTableList> SendLogged(const std::string& windowClass,
                                           const std::string& action,
                                           const std::vector<std::string>& pairs, int replyType);
std::unique_ptr<TDataTableList> SendListLogged(const std::string& windowClass,
                                               const std::string& action,
                                               const TDataTableList& payload, int replyType);

std::unique_ptr<TDataTableList> SendStoringLogged(const std::string& windowClass,
                                                  const std::string& action,
                                                  const std::string& deed,
                                                  const std::vector<std::string>& pairs,
                                                  int replyType);
std::unique_ptr<TDataTableList> SendListStoringLogged(const std::string& windowClass,
                                                      const std::string& action,
                                                      const std::string& deed,
                                                      const TDataTableList& payload, int replyType);

}  // namespace pwmt
