/*
 * Builds and sends signed uploads of person data. KeySession opens the key and keeps the
 * certificate, then signs each text. SignedBatchUpload passes rows to a RequestBatcher, which
 * calls SendOne for each request of up to 40 rows. SendOne signs the type's head plus the
 * collected person parts, then sends the signature table ahead of the data table. A refused
 * signature stops the batcher, so no later row goes out.
 */
#include "business/SignedUpload.h"

#include "foundation/TextUtil.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilSystem.h"

namespace pwmt {

// Month and day are zero-padded to two digits, so month 3 is written "03".
std::string SignDateText(const QDate& date) {
    return date.toString(QStringLiteral("yyyy年MM月dd日")).toStdString();
}

void SignatureRecord::AppendTo(TDataRecord& record) const {
    record.SetValue("XXLX", XXLX);
    record.SetValue("textCert", textCert);
    record.SetValue("textOriginData", textOriginData);
    record.SetValue("textSignData", textSignData);
    record.SetValue("SignDate", SignDate);
}

// SendOne adds this one-record "SIGN" table to the payload before the "DATA" table.
std::unique_ptr<TDataTable> SignatureRecord::AsTable() const {
    auto table = std::make_unique<TDataTable>("SIGN");
    auto record = std::make_unique<TDataRecord>();
    AppendTo(*record);
    table->AddRecord(std::move(record));
    return table;
}

std::string SignedText::Head(const QDate& serverDate, const std::string& unitNo) {
    return "签名日期：" + SignDateText(serverDate) + "||单位编号：" + unitNo + "||";
}

// Only "04" and "05" get a prefix. Every other type, "01" to "03" included, gets the common head
// alone.
std::string SignedText::Head(const std::string& infoType, const QDate& serverDate,
                             const std::string& unitNo) {
    std::string prefix;
    if (infoType == xxlx::kChangeActive) prefix = "在职人员信息修改，";
    if (infoType == xxlx::kChangeRetiree) prefix = "退休人员信息修改，";
    return prefix + Head(serverDate, unitNo);
}

std::string SignedText::ChangePart(const TDataRecord& record) {
    // The last three labels take an ASCII colon.
    return "个人编号：" + record.GetValue("AAC001") + "||身份证号码：" + record.GetValue("AAC002") +
           "||婚姻状态：" + record.GetValue("AAC017") + "||户口所在地：" +
           record.GetValue("AAC010") + "||邮政编码:" + record.GetValue("AAE007") +
           "||联系电话:" + record.GetValue("AAE005") + "||通讯地址:" + record.GetValue("AAE006") +
           "||";
}

std::string SignedText::StatusWord(const std::string& infoType) {
    if (infoType == xxlx::kLeaver) return "工伤生育减员状态：";
    if (infoType == xxlx::kFirstEnrolment) return "工伤生育首次增员状态：";
    return "工伤生育增员状态：";
}

// Example: type "02", insured, not modify mode gives "个人编号：<no>||身份证号码：<id>||工伤生育减员状态：是||".
std::string SignedText::PersonPart(const std::string& infoType, const std::string& personalNo,
                                   const std::string& idNumber, bool insured, bool modifyMode) {
    const std::string word = StatusWord(infoType);
    std::string part = "个人编号：" + personalNo + "||身份证号码：" + idNumber + "||" + word +
                       (insured ? "是" : "否") + "||";
    if (modifyMode) part += word + "是||";
    return part;
}

// This closes the key even after a failed step in Open or Sign has already closed it, so every
// path ends with the key closed.
KeySession::~KeySession() { control_.CloseKey(); }

// cert_ is set only when both steps succeed, and Sign copies cert_ into each record, so Open must
// succeed before Sign is called.
bool KeySession::Open() {
    if (!control_.OpenCert()) {
        TUtilSystem::ShowInfo(sign_text::kOpenCertFailed);
        control_.CloseKey();
        return false;
    }
    if (!control_.ReadCert()) {
        control_.CloseKey();
        TUtilSystem::ShowInfo(sign_text::kReadCertFailed);
        return false;
    }
    cert_ = control_.GetCert();
    return true;
}

std::optional<SignatureRecord> KeySession::Sign(const std::string& infoType,
                                                const std::string& text, const QDate& serverDate) {
    // Signed once, sent as signed: the origin text is never rebuilt.
    const std::string origin = Trim(text);
    // On refusal the key is closed here at once, and the destructor closes it again later.
    if (!control_.SignData(origin)) {
        control_.CloseKey();
        TUtilSystem::ShowInfo(sign_text::kSignFailed);
        return std::nullopt;
    }
    SignatureRecord signature;
    signature.XXLX = infoType;
    signature.textCert = cert_;
    signature.textOriginData = origin;
    signature.textSignData = control_.GetSignedData();
    signature.SignDate = SignDateText(serverDate);
    return signature;
}

// Example: with 85 rows and lastRow on the 85th, requests leave at rows 40, 80 and 85, holding 40,
// 40 and 5 rows. If the last row is the 80th, it flushes only once, since both conditions share
// one test.
bool RequestBatcher::Take(const TDataRecord& record, const std::string& text, bool lastRow) {
    if (stopped_) return false;
    records_->AddRecord(CloneRecord(record));
    texts_ += text;
    ++taken_;
    if (taken_ % kRecordsPerRequest == 0 || lastRow) return Flush();
    return true;
}

// This covers walks that never passed lastRow as true. An empty table sends nothing and counts as
// success.
bool RequestBatcher::Finish() {
    if (stopped_) return false;
    if (records_->Count() == 0) return true;
    return Flush();
}

// The fresh table keeps the table name, so later requests match this one.
bool RequestBatcher::Flush() {
    // A failed send raises: the rows collected stay unsent, like every row after them.
    std::unique_ptr<TDataTable> records = std::move(records_);
    std::string texts = std::move(texts_);
    records_ = std::make_unique<TDataTable>(records->TableName);
    texts_.clear();
    ++requests_;
    // inFlight_ is set before send_ runs, so if send_ throws it still holds that request's row
    // count. A return of either kind clears it.
    inFlight_ = records->Count();
    if (!send_(*records, texts)) {
        inFlight_ = 0;
        stopped_ = true;
        return false;
    }
    inFlight_ = 0;
    stored_ += records->Count();
    return true;
}

SignedBatchUpload::SignedBatchUpload(KeySession& key, std::string action, std::string infoType,
                                     QDate serverDate, std::string windowClass)
    : key_(key),
      action_(std::move(action)),
      infoType_(std::move(infoType)),
      windowClass_(std::move(windowClass)),
      serverDate_(serverDate),
      batcher_([this](const TDataTable& records, const std::string& parts) {
          return SendOne(records, parts);
      }) {}

bool SignedBatchUpload::SendOne(const TDataTable& records, const std::string& parts) {
    // The table is never empty here: Take adds a row before flushing, and Finish skips an empty
    // table.
    const std::string unitNo = records.GetRecord(records.Count() - 1)->GetValue("AAB001");
    std::optional<SignatureRecord> signature =
        key_.Sign(infoType_, SignedText::Head(infoType_, serverDate_, unitNo) + parts, serverDate_);
    // Sign has already closed the key and told the user. False marks the batcher stopped.
    if (!signature) return false;
    TDataTableList payload;
    payload.AddTable(signature->AsTable());
    auto data = std::make_unique<TDataTable>("DATA");
    for (int i = 0; i < records.Count(); ++i) data->AddRecord(CloneRecord(*records.GetRecord(i)));
    payload.AddTable(std::move(data));
    // SendUpload raises on failure, so reaching the return means the request was sent without
    // error.
    SendUpload(windowClass_, action_, payload);
    return true;
}

void SendUpload(const std::string& windowClass, const std::string& action,
                const TDataTableList& payload) {
    // Upload replies are not read: no exception means the server took it.
    SendListLogged(windowClass, action, payload, rtPlain);
}

void SaveUpload(const std::string& windowClass, const std::string& action,
                const TDataTableList& payload) {
    SendListStoringLogged(windowClass, action, "保存", payload, rtPlain);
}

}  // namespace pwmt
