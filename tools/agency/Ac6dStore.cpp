#include "Ac6dStore.h"

#include <algorithm>
#include <map>

#include "TextUtil.h"

namespace pwmt::agency {

namespace {

using Clock = std::chrono::steady_clock;

void SetField(OrderedFields& fields, const std::string& name, const std::string& value) {
    for (auto& [n, v] : fields)
        if (n == name) {
            v = value;
            return;
        }
    fields.emplace_back(name, value);
}

}  // namespace

std::string Ac6dStore::Add(OrderedFields fields) {
    std::lock_guard lock(mutex_);
    Ac6dDeclaration d;
    d.Serial = std::to_string(6027000000LL + ++lastSerial_);
    d.TransferDate = AgencyToday();
    d.Fields = std::move(fields);
    SetField(d.Fields, "BAEBA8", d.Serial);
    SetField(d.Fields, "BAEA88", d.Status);
    declarations_.push_back(std::move(d));
    return declarations_.back().Serial;
}

std::optional<std::string> Ac6dStore::Update(const std::string& serial, OrderedFields fields) {
    std::lock_guard lock(mutex_);
    Ac6dDeclaration* d = FindLocked(serial);
    if (!d) return "未找到要修改的减员记录！";
    Decide(*d);
    if (d->Status != "2") return "已提交或已审核的不能修改！";
    d->Fields = std::move(fields);
    d->TransferDate = AgencyToday();
    SetField(d->Fields, "BAEBA8", d->Serial);
    SetField(d->Fields, "BAEA88", d->Status);
    return std::nullopt;
}

std::optional<std::string> Ac6dStore::Remove(const std::string& serial) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(declarations_.begin(), declarations_.end(),
                           [&](const Ac6dDeclaration& d) { return d.Serial == serial; });
    if (it == declarations_.end()) return "未找到要删除的减员记录！";
    Decide(*it);
    if (it->Status != "2") return "已提交或已审核的记录不能删除！";
    declarations_.erase(it);
    return std::nullopt;
}

std::optional<std::string> Ac6dStore::Submit(const std::string& serial) {
    std::lock_guard lock(mutex_);
    Ac6dDeclaration* d = FindLocked(serial);
    if (!d) return "流水号[" + serial + "]不存在！";
    Decide(*d);
    if (d->Status != "2") return "流水号[" + serial + "]不能提交！";
    d->Status = "3";
    d->SubmittedAt = Clock::now();
    SetField(d->Fields, "BAEA88", d->Status);
    return std::nullopt;
}

std::vector<Ac6dDeclaration> Ac6dStore::Select(
    const std::function<bool(const Ac6dDeclaration&)>& filter) {
    std::lock_guard lock(mutex_);
    std::vector<Ac6dDeclaration> out;
    for (Ac6dDeclaration& d : declarations_) {
        Decide(d);
        if (!filter || filter(d)) out.push_back(d);
    }
    return out;
}

std::optional<Ac6dDeclaration> Ac6dStore::Find(const std::string& serial) {
    std::lock_guard lock(mutex_);
    Ac6dDeclaration* d = FindLocked(serial);
    if (!d) return std::nullopt;
    Decide(*d);
    return *d;
}

bool Ac6dStore::Pending(const std::string& unit, const std::string& id) {
    std::lock_guard lock(mutex_);
    for (Ac6dDeclaration& d : declarations_) {
        Decide(d);
        if ((d.Status == "2" || d.Status == "3") && d.Field("AAB001") == unit &&
            UpperAscii(d.Field("AAC002")) == UpperAscii(id))
            return true;
    }
    return false;
}

void Ac6dStore::SetDecisionDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    delay_ = delay;
}

void Ac6dStore::Decide(Ac6dDeclaration& d) const {
    if (d.Status != "3" || Clock::now() - d.SubmittedAt < delay_) return;
    if (d.Field("AAC003").find("退回") != std::string::npos) {
        d.Status = "1";
        d.Reason = "姓名含“退回”：测试用的审核不通过";
    } else {
        d.Status = "0";
    }
    SetField(d.Fields, "BAEA88", d.Status);
}

Ac6dDeclaration* Ac6dStore::FindLocked(const std::string& serial) {
    for (auto& d : declarations_)
        if (d.Serial == serial) return &d;
    return nullptr;
}

std::shared_ptr<Ac6dStore> Ac6dStoreOf(pwmt::test::FakeAgency& agency) {
    static std::mutex mutex;
    static std::map<pwmt::test::FakeAgency*, std::weak_ptr<Ac6dStore>> stores;
    std::lock_guard lock(mutex);
    for (auto it = stores.begin(); it != stores.end();)
        it = it->second.expired() ? stores.erase(it) : std::next(it);
    if (auto found = stores.find(&agency); found != stores.end()) return found->second.lock();
    auto store = std::make_shared<Ac6dStore>();
    stores[&agency] = store;
    return store;
}

}  // namespace pwmt::agency
