/*
 * Holds leaver declarations in a DeclarationStore set up with the BAEBA8 serial field, shared per
 * agency through StoreOf.
 */
#include "agency/Ac6dStore.h"

#include "foundation/TextUtil.h"

namespace pwmt::agency {

namespace {
const StoreSpec kAc6d{"BAEBA8",
                      6027000000LL,
                      false,
                      "未找到要修改的减员记录！",
                      "已提交或已审核的不能修改！",
                      "未找到要删除的减员记录！"};
}  // namespace

Ac6dStore::Ac6dStore(std::chrono::milliseconds decisionDelay)
    : DeclarationStore(kAc6d, decisionDelay) {}

// The unit must match exactly while the ID is compared case-insensitively; statuses "2" and "3"
// both count as pending.
bool Ac6dStore::Pending(const std::string& unit, const std::string& id) {
    return !Select([&](const Ac6dDeclaration& d) {
                return (d.Status == "2" || d.Status == "3") && d.Field("AAB001") == unit &&
                       UpperAscii(d.Field("AAC002")) == UpperAscii(id);
            }).empty();
}

std::shared_ptr<Ac6dStore> Ac6dStoreOf(pwmt::test::FakeAgency& agency) {
    return StoreOf<Ac6dStore>(agency);
}

}  // namespace pwmt::agency
