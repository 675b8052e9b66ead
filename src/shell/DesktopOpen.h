#pragma once
// Handing a file or a web address to the desktop: the application the
// desktop's MIME database names for the file's type, the desktop's browser
// for an address. When nothing can be started the user is told where the
// file is, or which address to open, instead of nothing happening.
#include <functional>
#include <string>

namespace pwmt {

inline constexpr char kNoFileApplication[] =
    "无法打开该文件：没有找到可以打开这类文件的程序。\n文件位置：";
// A saved file whose bytes are no document (a desktop entry, a script, a
// program, a page) is not opened, whatever its name says.
inline constexpr char kNotADocument[] = "该文件不是可以打开的文档，没有打开。\n文件位置：";
inline constexpr char kNoBrowser[] =
    "无法打开网页：没有找到可以打开网页的浏览器。\n请在浏览器中打开以下地址：\n";

// A local file with the default application of the document type its bytes
// give; false (the user has been told where the file is) when it is no
// document or none could be started.
bool OpenFileOnDesktop(const std::string& path);
// An http or https address in the desktop's browser; false (the user has
// been told the address) when none could be started. Other schemes are not
// handed out.
bool OpenAddressOnDesktop(const std::string& address);

// What starts the desktop's applications; tests put their own in (nullptr
// restores the desktop's own).
using DesktopLauncher =
    std::function<bool(bool isFile, const std::string& target, std::string& why)>;
void SetDesktopLauncher(DesktopLauncher launcher);

}  // namespace pwmt
