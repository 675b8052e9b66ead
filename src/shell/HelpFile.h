#pragma once
// The help file "help.chm" in the program folder, opened by 帮助 / 帮助 and
// the region login's 用户帮助.
namespace pwmt {

// The message when the program folder holds no help file.
inline constexpr char kHelpFileMissing[] = "帮助文件未安装！";

// Opens the help file with the desktop's viewer, or says that it is not
// installed.
void OpenHelpFile();

}  // namespace pwmt
