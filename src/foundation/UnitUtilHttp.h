#pragma once
// The request layer: an action and its fields go out as form lines, the XML
// reply comes back as a TDataTableList, and every failure as one
// ESendAndParseXMLException with a code.
#include <memory>
#include <string>
#include <vector>

#include "UnitDataModel.h"

namespace pwmt {

// Reply types: 0 plain reply, 2 plain reply of the certificate login,
// 8 nested reply (queries, deletions, exports, server-worded messages).
enum ReplyType : int { rtPlain = 0, rtLogin = 2, rtNested = 8 };

class TDataTransHttpRequest {
public:
    std::vector<std::string> BuildParams(const TDataTableList& payload, const std::string& action) const;
};

class TUtilHttp {
public:
    // pairs: name, value, name, value, ...
    static std::unique_ptr<TDataTableList> SendAndParse(const std::string& action,
                                                        const std::vector<std::string>& pairs,
                                                        int replyType);
    static std::unique_ptr<TDataTableList> SendAndParseList(const std::string& action,
                                                            const TDataTableList& payload, int replyType);
    static std::unique_ptr<TDataTableList> SendAndParseAction(const std::string& action, int replyType);
    static std::unique_ptr<TDataTableList> SendAndParseTxt(const std::vector<std::string>& lines,
                                                           const std::string& action, int replyType);
    static std::string SocketErrorToCode(int number);
    static std::string GetErrorMessage(const std::string& code);
};

class TASCUtilHttp : public TUtilHttp {};

}  // namespace pwmt
