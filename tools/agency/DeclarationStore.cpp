/*
 * Keeps the declarations of one kind in a vector guarded by one mutex, with serials counted up
 * from the spec's base. Update, Remove, Submit, Select and Find all run Decide on the records they
 * touch before acting. A submitted declaration is therefore approved or refused the first time it
 * is read after its delay, not on a timer. FieldOf, SetField and AgencyToday are free helpers on
 * ordered field lists and dates.
 */
#include "agency/DeclarationStore.h"

#include <algorithm>
#include <ctime>

namespace pwmt::agency {

using Clock = std::chrono::steady_clock;

// Returns the first field with the name, and an empty string when there is none, so an absent
// field and an empty one read the same.
std::string FieldOf(const OrderedFields& fields, const std::string& name) {
    for (const auto& [n, v] : fields)
        if (n == name) return v;
    return {};
}

void SetField(OrderedFields& fields, const std::string& name, const std::string& value) {
    for (auto& [n, v] : fields)
        if (n == name) {
            v = value;
            return;
        }
    fields.emplace_back(name, value);
}

// Uses the local time zone. The 16-byte buffer holds the ten characters plus the terminator.
std::string AgencyToday() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

// The serial is SerialBase plus the number of Adds so far. With a base of 100000, the first Add
// gives "100001" and the second "100002"; a removed serial is never given again. Any serial or
// BAEA88 the upload carried is overwritten.
std::string DeclarationStore::Add(OrderedFields fields) {
    std::lock_guard lock(mutex_);
    PersonDeclaration d;
    if (spec_.KeepsKind) d.Kind = FieldOf(fields, "BAEA86");
    d.Serial = std::to_string(spec_.SerialBase + ++lastSerial_);
    d.TransferDate = AgencyToday();
    d.Fields = std::move(fields);
    SetField(d.Fields, spec_.SerialField, d.Serial);
    SetField(d.Fields, "BAEA88", d.Status);
    declarations_.push_back(std::move(d));
    return declarations_.back().Serial;
}

// Decides first, so a submitted record whose delay has passed is refused as decided. The fields
// are replaced as a whole, then the serial and status are stamped back and TransferDate is set to
// today.
std::optional<std::string> DeclarationStore::Update(const std::string& serial,
                                                    OrderedFields fields) {
    std::lock_guard lock(mutex_);
    PersonDeclaration* d = FindLocked(serial);
    if (!d) return spec_.UpdateMissing;
    Decide(*d);
    if (d->Status != "2") return spec_.UpdateRefused;
    if (spec_.KeepsKind && FieldOf(fields, "BAEA86") != d->Kind) return "申报类型与原记录不符！";
    d->Fields = std::move(fields);
    d->TransferDate = AgencyToday();
    SetField(d->Fields, spec_.SerialField, d->Serial);
    SetField(d->Fields, "BAEA88", d->Status);
    return std::nullopt;
}

// Searches with find_if instead of FindLocked because erasing needs an iterator.
std::optional<std::string> DeclarationStore::Remove(const std::string& serial) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(declarations_.begin(), declarations_.end(),
                           [&](const PersonDeclaration& d) { return d.Serial == serial; });
    if (it == declarations_.end()) return spec_.RemoveMissing;
    Decide(*it);
    if (it->Status != "2") return "已提交或已审核的记录不能删除！";
    declarations_.erase(it);
    return std::nullopt;
}

// SubmittedAt is the point from which Decide measures the delay.
std::optional<std::string> DeclarationStore::Submit(const std::string& serial) {
    std::lock_guard lock(mutex_);
    PersonDeclaration* d = FindLocked(serial);
    if (!d) return "流水号[" + serial + "]不存在！";
    Decide(*d);
    if (d->Status != "2") return "流水号[" + serial + "]不能提交！";
    d->Status = "3";
    d->SubmittedAt = Clock::now();
    SetField(d->Fields, "BAEA88", d->Status);
    return std::nullopt;
}

// Decides every stored record, including those the filter then drops, and returns copies in
// insertion order.
std::vector<PersonDeclaration> DeclarationStore::Select(
    const std::function<bool(const PersonDeclaration&)>& filter) {
    std::lock_guard lock(mutex_);
    std::vector<PersonDeclaration> out;
    for (PersonDeclaration& d : declarations_) {
        Decide(d);
        if (!filter || filter(d)) out.push_back(d);
    }
    return out;
}

std::optional<PersonDeclaration> DeclarationStore::Find(const std::string& serial) {
    std::lock_guard lock(mutex_);
    PersonDeclaration* d = FindLocked(serial);
    if (!d) return std::nullopt;
    Decide(*d);
    return *d;
}

// Decide compares against the current delay at read time, so a new delay also applies to
// declarations already submitted.
void DeclarationStore::SetDecisionDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    delay_ = delay;
}

// Only status "3" is decided, and never before the delay. With 5000 ms, a record submitted 3 s ago
// stays "3"; read at 6 s, it turns "0" or "1" and is never decided again.
void DeclarationStore::Decide(PersonDeclaration& d) const {
    if (d.Status != "3" || Clock::now() - d.SubmittedAt < delay_) return;
    if (d.Field("AAC003").find("退回") != std::string::npos) {
        d.Status = "1";
        d.Reason = "姓名含“退回”：测试用的审核不通过";
    } else {
        d.Status = "0";
    }
    SetField(d.Fields, "BAEA88", d.Status);
}

// The caller must hold mutex_. The pointer is valid only until the vector changes.
PersonDeclaration* DeclarationStore::FindLocked(const std::string& serial) {
    for (auto& d : declarations_)
        if (d.Serial == serial) return &d;
    return nullptr;
}

}  // namespace pwmt::agency
