/*
 * Turns any exception into its texts: a class name for the log line, the Chinese sentence a clerk
 * is shown, a Chinese reason for an errno value, and the line of the error-code file naming a
 * code. ClerkMessage picks the clerk's text, and TechnicalDetailHidden compares that pick with
 * what() to tell callers whether the detail still needs logging.
 */
#include "foundation/UnitCommonExp.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

#include "foundation/ProgramFolder.h"
#include "foundation/TextUtil.h"

namespace pwmt {

// The two families are unrelated classes, so each is tried by its own cast; anything else is
// logged as plain Exception.
std::string ExceptionClassName(const std::exception& e) {
    if (auto* asc = dynamic_cast<const EASCException*>(&e)) return asc->ClassName();
    if (auto* named = dynamic_cast<const ENamedError*>(&e)) return named->ClassName();
    return "Exception";
}

namespace {
const char kGeneralFailure[] = "操作未能完成，请稍后再试。详细情况已记入错误日志。";

}  // namespace

// Several values share one phrase (EACCES with EPERM, the three space errors); an unlisted value
// gets a generic phrase with its number, e.g. 42 ends in " 42".
std::string SystemErrorText(int errnum) {
    switch (errnum) {
        case EACCES:
        case EPERM: return "没有权限";
        case ENOENT: return "文件或文件夹不存在";
        case ENOTDIR: return "路径中有一段不是文件夹";
        case EISDIR:
        case ENOTEMPTY: return "同名的文件夹占着这个位置";
        case EEXIST: return "同名的文件已存在";
        case ENOSPC:
        case EFBIG:
        case EDQUOT: return "磁盘空间不足";
        case EROFS: return "磁盘是只读的";
        case ENAMETOOLONG: return "文件名太长";
        case ELOOP: return "路径中的链接太多";
        case EMFILE:
        case ENFILE: return "打开的文件太多";
        case EIO: return "磁盘读写出错";
        case EBUSY:
        case ETXTBSY: return "文件正被使用";
        default: return "系统错误 " + std::to_string(errnum);
    }
}

// English is a library's or a developer's text.
bool HoldsChinese(std::string_view text) {
    // Stops two bytes before the end, so a lead byte only counts with two bytes after it; a text
    // under three bytes never holds Chinese.
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // UTF-8 lead bytes of U+3000..U+9FFF and of the full-width forms.
        if ((c >= 0xE3 && c <= 0xE9) || c == 0xEF) return true;
    }
    return false;
}

// A family message is shown even when English; a named error's sentence only when non-empty; after
// that the bare text only if Chinese.
std::string ClerkMessage(const std::exception& e) {
    if (auto* asc = dynamic_cast<const EASCException*>(&e)) return asc->Message();
    if (auto* named = dynamic_cast<const ENamedError*>(&e)) {
        if (!named->ClerkText().empty()) return named->ClerkText();
    }
    if (HoldsChinese(e.what())) return e.what();
    return kGeneralFailure;
}

// True whenever the clerk sees something other than what(), so the caller must log what() besides.
bool TechnicalDetailHidden(const std::exception& e) { return ClerkMessage(e) != e.what(); }

// A missing file gives the unknown-error line, while a file that exists but cannot be opened or
// read throws.
std::string LookupErrorText(const std::string& code) {
    const std::string unknown = "ASC-1001:未知错误";
    auto path = ProgramPath("Sys/ErrorCode.dat");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return unknown;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("无法打开文件 " + path.string() + "：" + SystemErrorText(errno));
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw std::runtime_error("无法读取文件 " + path.string());
    // Plain substring search: code "10" also matches a line holding "ASC-1001", and the first
    // matching line is returned whole.
    const std::string needle = "ASC-" + code;
    for (const std::string& line : SplitLines(LocalTextToUtf8(ss.str()))) {
        if (line.find(needle) != std::string::npos) return line;
    }
    if (Trim(code).empty()) return unknown;
    return code;
}

}  // namespace pwmt
