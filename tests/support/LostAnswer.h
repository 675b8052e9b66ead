#pragma once
// A save whose answer is lost: the agency reads the request whole (and
// keeps it) but the connection breaks before its answer comes, as a proxy
// or a broken line does. What the clerk is then told.
#include <string>

#include "support/FakeAgency.h"

namespace pwmt::test {

// The headers announce a body that never comes.
inline Reply LostAnswer(Reply reply = XmlReply({})) {
    reply.BreakAfter = 0;
    return reply;
}

// The local agency's own handler of the action, whose answer is then lost.
inline FakeAgency::Handler StoredThenLost(FakeAgency::Handler stores) {
    return [stores](const RecordedRequest& r) { return LostAnswer(stores(r)); };
}

inline constexpr char kLostSaveText[] =
    "保存结果未知：请求已发出，但没有收到服务器的回答，保存可能已经完成。\n"
    "原因：连接在传输途中中断，数据没有完整收到，请稍后再试。\n"
    "请先“查询”，确认保存是否已经完成，再决定是否重做，以免重复申报。";

}  // namespace pwmt::test
