#pragma once
// The notice text of the server: its bracket mark-up and the safe HTML shown
// for it.
#include <QString>
#include <string>

namespace pwmt {

// The notice mark-up as safe HTML: only line breaks and http/https links
// become mark-up; entities are decoded; everything else is text.
QString NoticeToHtml(const std::string& rewrittenNotice);
// "[" -> "<", "]" -> ">", "#" -> "&", in that order.
std::string RewriteNoticeMarkup(const std::string& notice);

}  // namespace pwmt
