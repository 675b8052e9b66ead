#include "foundation/UnitUtilSystem.h"

#include "foundation/Prompter.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitLog.h"
#include "foundation/UnitUtilEntity.h"
#include "foundation/UnitUtilHttp.h"

namespace pwmt {

namespace {
const char kPromptCaption[] = "系统提示";
const char kLogClass[] = "TASCUtilSystem";

int Ask(const std::string& caption, const std::string& text, unsigned flags) {
    Prompter& user = CurrentPrompter();
    bool yes = (flags & MB_DEFBUTTON2) ? user.QuestionDefaultNo(caption, text)
                                       : user.Question(caption, text);
    return yes ? mrYes : mrNo;
}

// The title failure matters more than a log that cannot be written.
[[noreturn]] void TitleFailure(const std::string& text) {
    try {
        TASCUtilLog::LogError(kLogClass, kLogClass, text, "GetRecordFieldValue");
    } catch (const std::exception&) {
    }
    throw ETitleToFieldNameException(text);
}

std::string EntityText(const std::string& listName, const std::string& title, const char* what) {
    return "访问实体名[" + listName + "]中[" + title + "]字段" + what;
}

// Every field of the record with that name (case-insensitive): its stored value.
template <class F>
void ForEachField(TDataRecord& record, const std::string& fieldName, F&& fn) {
    for (int f = 0; f < record.Count(); ++f) {
        if (SameTextAscii(record.GetName(f), fieldName)) fn(*record.GetObject(f));
    }
}
}  // namespace

int TUtilSystem::ShowInfo(const std::string& text) {
    CurrentPrompter().Message(PromptIcon::Information, kPromptCaption, text);
    return mrOk;
}

int TUtilSystem::ShowQuestion(const std::string& text, unsigned flags) {
    return Ask(kPromptCaption, text, flags);
}

std::string TUtilSystem::ServerMessage(const std::string& messageCode) {
    try {
        auto reply = TASCUtilHttp::SendAndParse("GET_MESSAGE", {"MSGCODE", messageCode}, rtNested);
        const TDataTable* table = reply->FindTable("MESSAGE");
        if (table && table->Count() > 0) return table->GetRecord(0)->GetValue("MESSAGE");
    } catch (const std::exception&) {
        // The request layer has logged it; the window's own text stands in.
    }
    return {};
}

int TUtilSystem::ShowServerInfo(const std::string& messageCode, const std::string& fallback) {
    std::string text = ServerMessage(messageCode);
    return ShowInfo(text.empty() ? fallback : text);
}

int TUtilSystem::ShowServerQuestion(const std::string& messageCode, const std::string& fallback,
                                    unsigned flags) {
    std::string text = ServerMessage(messageCode);
    return ShowQuestion(text.empty() ? fallback : text, flags);
}

std::string TUtilSystem::GetRecordFieldValue(const std::string& listName, const std::string& title,
                                             const TDataRecord& record) {
    std::string field;
    if (!TUtilEntity::TitleToFieldName(listName, title, field))
        TitleFailure(EntityText(listName, title, "出错"));
    if (field.empty()) TitleFailure(EntityText(listName, title, "为空"));
    return record.GetValue(field);
}

bool TUtilSystem::ReplaceFieldValues(TDataTable* records, const std::string& fieldName,
                                     const std::vector<std::string>& fromValues,
                                     const std::vector<std::string>& toValues) {
    if (!records || fromValues.size() != toValues.size()) return false;
    for (int r = 0; r < records->Count(); ++r) {
        ForEachField(*records->GetRecord(r), fieldName, [&](TFieldValue& value) {
            for (size_t i = 0; i < fromValues.size(); ++i) {
                if (SameTextAscii(value.Value, fromValues[i])) value.Value = Trim(toValues[i]);
            }
        });
    }
    return false;
}

bool TUtilSystem::TranslateField(TDataTable* records, const std::string& fieldName,
                                 const TDataTable* codeTable) {
    return TranslateFieldAs(records, fieldName, fieldName, codeTable);
}

bool TUtilSystem::TranslateFieldAs(TDataTable* records, const std::string& fieldName,
                                   const std::string& listFieldName, const TDataTable* codeTable) {
    if (!codeTable || !records) return false;
    for (int r = 0; r < records->Count(); ++r) {
        TDataRecord& record = *records->GetRecord(r);
        const std::string code = record.GetValue(fieldName);
        for (int c = 0; c < codeTable->Count(); ++c) {
            const TDataRecord& entry = *codeTable->GetRecord(c);
            if (SameTextAscii(entry.GetValue("STATUS_CODE"), code)) {
                record.SetValue(listFieldName, entry.GetValue("STATUS_DESC"));
                break;
            }
        }
    }
    return true;
}

std::string TUtilSystem::GetErrorMessage(const std::string& code) { return LookupErrorText(code); }

namespace tcomfun {
int ShowQuestion(const std::string& text, unsigned flags) { return Ask("系统消息", text, flags); }
}  // namespace tcomfun

}  // namespace pwmt
