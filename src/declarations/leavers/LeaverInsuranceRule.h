#pragma once
// The one box of the leaver windows, 工伤生育减员: whether the leaver also
// leaves work-injury and maternity insurance. A unit that must declare both
// with the pension (HaveToSgssy) cannot untick it; the box starts unticked
// when the unit neither must declare them nor has them preselected.
class QCheckBox;

namespace pwmt {

inline constexpr char kLeaverBoxKeptText[] =
    "养老减员，工伤生育也要减员。需要单独减员请到社保窗口申报！";

// The box as a window opens: startTicked (the window's own start), cleared
// when neither mustDeclare (HaveToSgssy) nor preselect (HaveSelected) is set.
bool LeaverBoxStart(bool startTicked, bool mustDeclare, bool preselect);

// After a click of the clerk: true when the box must be ticked again (and
// the clerk told kLeaverBoxKeptText).
bool LeaverBoxUndoUntick(bool ticked, bool mustDeclare);

// Puts the click rule on the box, reading HaveToSgssy at each click; only
// the clerk's clicks are watched, never the window's own setting of it.
void InstallLeaverBoxRule(QCheckBox* box);

}  // namespace pwmt
