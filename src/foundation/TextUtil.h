#pragma once
// Small string helpers shared by the whole client: Delphi-style trimming and
// ASCII case folding, and the wire code page conversion (GBK <-> UTF-8).
#include <string>
#include <string_view>
#include <vector>

namespace pwmt {

// Removes leading and trailing blanks and control characters (every byte <= ' ').
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string UpperAscii(std::string_view s);
std::string LowerAscii(std::string_view s);
bool SameTextAscii(std::string_view a, std::string_view b);
bool IsValidUtf8(std::string_view s);

// UTF-8 -> GBK bytes; characters GBK cannot hold become '?', as the ANSI conversion does.
std::string Utf8ToGbk(std::string_view utf8);
// GBK bytes -> UTF-8; undecodable bytes become U+FFFD.
std::string GbkToUtf8(std::string_view gbk);
// Text of a local file: UTF-8 as is (BOM removed), otherwise read as GBK.
std::string LocalTextToUtf8(std::string_view bytes);

std::vector<std::string> SplitLines(std::string_view text);

// Characters of a UTF-8 text as an edit counts them (UTF-16 units), not bytes.
int CharCount(std::string_view text);
// The shortest decimal form of a number.
std::string ShortestDecimal(double value);
// A number typed by the user; raises EConvertError when it is none.
double StrToFloatStrict(const std::string& text);

}  // namespace pwmt
