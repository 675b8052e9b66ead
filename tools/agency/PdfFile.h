#pragma once
// A small but valid PDF of text lines, for the sealed documents the local
// agency serves: one A4 page per 50 lines, the text in WenQuanYi Micro Hei
// (not embedded; the desktop's fonts stand in for it) coded by Unicode with
// a ToUnicode map, so a reader shows it and a text extractor reads it back.
// Test tooling, not part of PWMT.
#include <string>
#include <vector>

namespace pwmt::agency {

std::string TextPdf(const std::vector<std::string>& utf8Lines);

}  // namespace pwmt::agency
