#pragma once
// How a change list opens the change entry of its kind (active staff or
// retirees), so the list never includes the window's header.
//
// The list's LoadChangeForm sends its detail query, converts the reply as
// its declaration list (dates "yyyy-MM-dd", codes as their descriptions) and
// hands the first record of AC1A_LIST here with the mode; 修改 adds the row's
// four carried values and, for an ID that has not 18 characters, opens the ID
// edit; 明细 asks for the read-only form. Then:
//
//     ChangeEntryOpening o;
//     o.Loaded = record;            // nullptr when the reply had no AC1A_LIST
//     o.Mode = kChangeModeModify;   // declaration mode; staff mode: kChangeModeNew
//     o.SerialNo = serial;          // the row's trimmed 流水号 (修改 mode)
//     o.Carried = {baea85, baea92, baea94, baeap9};
//     o.OpenIdNumber = Trim(id).size() != 18 characters;
//     OpenChangeEntry(PersonDeclarationKind::ChangeActive, o);
//
// Each field of the record fills the control named "edt", "cbb" or "dtp"
// followed by its code: an edit takes the trimmed text, a box the item whose
// text equals the value (none when there is no such item), a date edit the
// date when the value is not empty. Fields without a control are ignored.
#include <string>

#include "declarations/common/PersonDeclarationRecord.h"
#include "foundation/UnitDataModel.h"

namespace pwmt {

inline constexpr char kChangeModeNew[] = "新增";
inline constexpr char kChangeModeModify[] = "修改";

// The module state of one kind's change entry, kept for the life of the
// program (the list sets the mode and the serial before the window shows).
struct ChangeEntryState {
    std::string ChangeMode;      // "新增" or "修改"
    std::string ChangeSerialNo;  // BAEBA6 of the declaration re-edited; sent in "修改" mode only
    std::string LoadedIdNumber;  // the trimmed ID as the window was shown
};
// kind: PersonDeclarationKind::ChangeActive or ChangeRetiree.
ChangeEntryState& ChangeState(PersonDeclarationKind kind);

// The list row's values a change sends unchanged.
struct ChangeCarriedValues {
    std::string BAEA85;  // 导入流水号
    std::string BAEA92;  // 街道编码
    std::string BAEA94;  // 居委会编码
    std::string BAEAP9;  // 个人初始顺序号
};

struct ChangeEntryOpening {
    const TDataRecord* Loaded = nullptr;
    std::string Mode;      // sets ChangeState(kind).ChangeMode
    std::string SerialNo;  // sets ChangeState(kind).ChangeSerialNo in "修改" mode
    ChangeCarriedValues Carried;
    // 修改 of a row whose ID has not 18 characters: the ID edit yellow and open.
    bool OpenIdNumber = false;
    // 明细: 确定 hidden, the ID edit and 用工形式 grey and closed; nothing carried.
    bool Detail = false;
};

// Frees the kind's window if one is left, makes a new one, fills it as
// above, shows it modally and returns the dialog's result. The window is
// freed when it closes.
int OpenChangeEntry(PersonDeclarationKind kind, const ChangeEntryOpening& opening);

}  // namespace pwmt
