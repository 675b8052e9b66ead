#include "foundation/UnitUtilSystem.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>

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

// Case-insensitive (ASCII) hashing and comparing of texts, looked up by view.
struct NoCaseHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const {
        uint64_t h = 14695981039346656037ull;
        for (unsigned char c : s) {
            if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
            h = (h ^ c) * 1099511628211ull;
        }
        return static_cast<size_t>(h);
    }
};
struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return SameTextAscii(a, b); }
};

// The (from, to) pairs as a table giving a value's end result in one look-up:
// the same text as going through every pair in order, where a pair whose from
// value equals the current value (without regard to case) replaces it by its
// trimmed to value, and later pairs see the replaced value.
class PairTable {
public:
    PairTable(const std::vector<std::string>& from, const std::vector<std::string>& to) {
        const size_t n = from.size();
        texts_.reserve(n);
        for (const std::string& t : to) texts_.push_back(Trim(t));
        // The to values once more, where values can point at them.
        auto held = std::make_shared<detail::TableStore>();
        held_.reserve(n);
        for (const std::string& t : texts_) held_.push_back(held->AddText(t));
        keep_ = std::move(held);
        // Per from value (without regard to case): the pairs that carry it, ascending.
        std::unordered_map<std::string_view, std::vector<int>, NoCaseHash, NoCaseEqual> places;
        for (size_t i = 0; i < n; ++i) places[from[i]].push_back(static_cast<int>(i));
        // From the last pair back: once pair i has replaced a value, the next
        // pair that can fire is the first one after i whose from value equals
        // pair i's text, and that pair's end result is already known.
        std::vector<int> end(n);  // per pair: the pair whose text a value ends with once it fired
        for (size_t i = n; i-- > 0;) {
            end[i] = static_cast<int>(i);
            const auto next = places.find(std::string_view(texts_[i]));
            if (next == places.end()) continue;
            const std::vector<int>& at = next->second;
            const auto after = std::upper_bound(at.begin(), at.end(), static_cast<int>(i));
            if (after != at.end()) end[i] = end[static_cast<size_t>(*after)];
        }
        // One slot per distinct from value, holding its end result; a quarter full at most.
        size_t room = 8;
        while (room < places.size() * 4) room *= 2;
        slots_.assign(room, Slot{});
        for (const auto& [value, at] : places) {
            const size_t h = NoCaseHash{}(value);
            size_t s = h & (room - 1);
            while (slots_[s].result) s = (s + 1) & (room - 1);
            slots_[s] = {h, value,
                         &texts_[static_cast<size_t>(end[static_cast<size_t>(at.front())])]};
        }
    }
    PairTable(const PairTable&) = delete;
    PairTable& operator=(const PairTable&) = delete;
    PairTable(PairTable&&) = default;

    // Points the value at its end result, held for the record; false when no pair fires.
    bool Translate(TDataRecord& record, TFieldValue& value) const {
        const std::string* text = Apply(value.Value);
        if (!text) return false;
        record.KeepAlive(keep_);
        value.Value.PointAt(held_[static_cast<size_t>(text - texts_.data())]);
        return true;
    }

    // The value's end result, or nullptr when no pair fires for it.
    const std::string* Apply(std::string_view value) const {
        const size_t h = NoCaseHash{}(value);
        const size_t mask = slots_.size() - 1;
        for (size_t s = h & mask; slots_[s].result; s = (s + 1) & mask)
            if (slots_[s].hash == h && SameTextAscii(slots_[s].from, value))
                return slots_[s].result;
        return nullptr;
    }

private:
    struct Slot {
        size_t hash = 0;
        std::string_view from;                // a from value (the caller's, alive while in use)
        const std::string* result = nullptr;  // nullptr: free
    };
    std::vector<std::string> texts_;  // the to values, trimmed
    std::vector<HeldText> held_;      // the same, held by keep_
    std::shared_ptr<const void> keep_;
    std::vector<Slot> slots_;
};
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
    if (!records || fromValues.size() != toValues.size() || fromValues.empty()) return false;
    const PairTable pairs(fromValues, toValues);
    FieldsNamed column(fieldName);
    for (int r = 0; r < records->Count(); ++r) {
        TDataRecord& record = *records->GetRecord(r);
        column.ForEach(record, [&](TFieldValue& value) { pairs.Translate(record, value); });
    }
    return false;
}

void TUtilSystem::ReplaceFieldsValues(TDataTable* records, const std::vector<FieldPairs>& fields) {
    if (!records) return;
    struct Field {
        FieldsNamed column;
        PairTable pairs;
    };
    std::vector<Field> used;
    used.reserve(fields.size());
    for (const FieldPairs& f : fields)
        if (f.From.size() == f.To.size() && !f.From.empty())
            used.push_back({FieldsNamed(f.FieldName), PairTable(f.From, f.To)});
    if (used.empty()) return;
    // Record by record, every field: a record's values are read while they
    // are at hand. Fields of names equal without regard to case meet the
    // same values in the order given, as one field after another would.
    for (int r = 0; r < records->Count(); ++r) {
        TDataRecord& record = *records->GetRecord(r);
        for (Field& f : used)
            f.column.ForEach(record, [&](TFieldValue& value) { f.pairs.Translate(record, value); });
    }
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
