#pragma once
// What every signed upload of person data shares: the signing sequence over
// the window's own signing control (the key is closed in every case), the
// five signature fields that travel with the data, the text the key signs,
// and the cutting of a batch into requests of at most 40 records.
#include <QDate>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/UnitDataModel.h"
#include "platform/signing/SigningControl.h"

namespace pwmt {

inline constexpr int kRecordsPerRequest = 40;

// Information types of a signed upload (field XXLX).
namespace xxlx {
inline constexpr char kAddition[] = "01";
inline constexpr char kLeaver[] = "02";
inline constexpr char kFirstEnrolment[] = "03";
inline constexpr char kChangeActive[] = "04";
inline constexpr char kChangeRetiree[] = "05";
inline constexpr char kBreakdownConfirmation[] = "12";
}  // namespace xxlx

namespace sign_text {
inline constexpr char kOpenCertFailed[] = "打开证书失败！";
inline constexpr char kReadCertFailed[] = "读取证书失败！";
inline constexpr char kSignFailed[] = "对数字签名失败！";
}  // namespace sign_text

// The server date as the signature carries it: "yyyy年MM月dd日".
std::string SignDateText(const QDate& date);

struct SignatureRecord {
    std::string XXLX;
    std::string textCert;
    std::string textOriginData;
    std::string textSignData;
    std::string SignDate;

    // The five fields, in their order, appended to a data record.
    void AppendTo(TDataRecord& record) const;
    // A one-record table of the five fields.
    std::unique_ptr<TDataTable> AsTable() const;
};

// The text the key signs for the information types "01", "02" and "03": a
// head, then one part per person; trimmed as a whole when it is signed.
class SignedText {
public:
    // "签名日期：<date>||单位编号：<unit>||"
    static std::string Head(const QDate& serverDate, const std::string& unitNo);
    // The head of an information type: the changes ("04", "05") put
    // "在职人员信息修改，" / "退休人员信息修改，" before the common head.
    static std::string Head(const std::string& infoType, const QDate& serverDate,
                            const std::string& unitNo);
    // The person part of a change ("04", "05") from the record's fields, codes
    // as codes: "个人编号：<AAC001>||身份证号码：<AAC002>||婚姻状态：<AAC017>||
    // 户口所在地：<AAC010>||邮政编码:<AAE007>||联系电话:<AAE005>||通讯地址:<AAE006>||".
    static std::string ChangePart(const TDataRecord& record);
    // "工伤生育增员状态：" for "01", "...减员..." for "02", "...首次增员..." for "03".
    static std::string StatusWord(const std::string& infoType);
    // "个人编号：<AAC001>||身份证号码：<AAC002>||<word>是|否||", and in the
    // modify mode of the single saves a second "<word>是||".
    static std::string PersonPart(const std::string& infoType, const std::string& personalNo,
                                  const std::string& idNumber, bool insured,
                                  bool modifyMode = false);
};

// The signing sequence of one operation. Open() runs OpenCert, ReadCert and
// GetCert; Sign() signs one text. A failed step closes the key and tells the
// user; the key is closed once more when the session ends, whatever happened.
class KeySession {
public:
    explicit KeySession(TSBQoRNEnAndSign& control) : control_(control) {}
    ~KeySession();
    KeySession(const KeySession&) = delete;
    KeySession& operator=(const KeySession&) = delete;

    bool Open();
    const std::string& Cert() const { return cert_; }
    // Signs the trimmed text; the signature record of it, or nothing after a
    // refusal (already reported).
    std::optional<SignatureRecord> Sign(const std::string& infoType, const std::string& text,
                                        const QDate& serverDate);

private:
    TSBQoRNEnAndSign& control_;
    std::string cert_;
};

// Rows taken one by one go out in requests of at most 40: a request leaves
// when the number of rows taken so far is a multiple of 40 or the row is the
// last one of the walk; Finish() sends what is left. A failed send raises and
// the rows after it are never sent; the rows of the requests before it are
// on the server (Stored()), which the caller tells the user.
class RequestBatcher {
public:
    // Gets the records of one request and the per-row texts taken with them;
    // false stops the walk (nothing more is sent).
    using Send = std::function<bool(const TDataTable& records, const std::string& texts)>;
    explicit RequestBatcher(Send send) : send_(std::move(send)) {}

    // False once a send has stopped the walk.
    bool Take(const TDataRecord& record, const std::string& text, bool lastRow);
    bool Finish();
    int Taken() const { return taken_; }
    int Requests() const { return requests_; }
    // Rows of the requests that went out without a failure.
    int Stored() const { return stored_; }
    // After a send raised: the rows of that request (its number is
    // Requests()); 0 while no send has raised.
    int InFlight() const { return inFlight_; }
    bool Stopped() const { return stopped_; }

private:
    bool Flush();
    Send send_;
    std::unique_ptr<TDataTable> records_ = std::make_unique<TDataTable>();
    std::string texts_;
    int taken_ = 0;
    int requests_ = 0;
    int stored_ = 0;
    int inFlight_ = 0;
    bool stopped_ = false;
};

// A signed batch upload: each request signs the head of its information type
// (of the request's last record's AAB001) and the collected person parts, and sends the signature
// table first and then the data table. The key must be open.
class SignedBatchUpload {
public:
    SignedBatchUpload(KeySession& key, std::string action, std::string infoType, QDate serverDate,
                      std::string windowClass);
    bool Take(const TDataRecord& record, const std::string& personPart, bool lastRow) {
        return batcher_.Take(record, personPart, lastRow);
    }
    bool Finish() { return batcher_.Finish(); }
    int Taken() const { return batcher_.Taken(); }
    int Requests() const { return batcher_.Requests(); }
    int Stored() const { return batcher_.Stored(); }
    int InFlight() const { return batcher_.InFlight(); }
    bool Stopped() const { return batcher_.Stopped(); }

private:
    bool SendOne(const TDataTable& records, const std::string& parts);
    KeySession& key_;
    std::string action_, infoType_, windowClass_;
    QDate serverDate_;
    RequestBatcher batcher_;
};

// Sends a payload with SendAndParseList (reply type 0); the reply is not read.
// A failure is logged under the window class and the action and raised again.
void SendUpload(const std::string& windowClass, const std::string& action,
                const TDataTableList& payload);
// The same for one entry's save: a save whose answer was lost may be on the
// server, and is raised as EReplyLostException with the unknown-outcome text.
void SaveUpload(const std::string& windowClass, const std::string& action,
                const TDataTableList& payload);

}  // namespace pwmt
