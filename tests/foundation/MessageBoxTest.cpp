/*
 * Tests the prompt helpers of TUtilSystem and tcomfun against the FakeAgency server and the
 * ScriptedPrompter user that AgencyTest provides. Local boxes show fixed captions and icons and
 * never contact the server. ShowServerInfo and ShowServerQuestion first send a GET_MESSAGE action
 * carrying the code and show the server's wording. On any failure they fall back to the local
 * text, and the busy cursor is restored either way.
 */
#include <gtest/gtest.h>

#include "foundation/Clock.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/UnitUtilSystem.h"
#include "support/AgencyTest.h"
#include "support/FakeAgency.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {
class MessageBoxes : public AgencyTest {
protected:
    // Returns an empty record when nothing has been shown, so the field checks fail instead of
    // reading from an empty list.
    PromptRecord Last() {
        auto prompts = user.Prompts();
        return prompts.empty() ? PromptRecord{} : prompts.back();
    }
};

TEST_F(MessageBoxes, CaptionsIconsAndOnlyYesProceeds) {
    user.ExpectMessage();
    EXPECT_EQ(TUtilSystem::ShowInfo("录入数据成功！"), mrOk);
    EXPECT_EQ(Last().Kind, "message");
    EXPECT_EQ(Last().Caption, "系统提示");
    EXPECT_EQ(Last().Icon, PromptIcon::Information);
    EXPECT_EQ(Last().Text, "录入数据成功！");

    struct {
        int (*Ask)(const std::string&, unsigned);
        const char* Caption;
    } boxes[] = {{TUtilSystem::ShowQuestion, "系统提示"}, {tcomfun::ShowQuestion, "系统消息"}};
    for (const auto& box : boxes) {
        // The default-button flag changes no answer: a yes reply gives mrYes and a no reply gives
        // mrNo.
        for (unsigned flags : {0u, unsigned(MB_DEFBUTTON2)}) {
            user.ExpectQuestion(true);
            EXPECT_EQ(box.Ask("是否删除当前选择的记录！", flags), mrYes);
            user.ExpectQuestion(false);
            EXPECT_EQ(box.Ask("是否删除当前选择的记录！", flags), mrNo);
            EXPECT_EQ(Last().Kind, "question");
            EXPECT_EQ(Last().Caption, box.Caption);
            EXPECT_EQ(Last().Icon, PromptIcon::Question);
            EXPECT_EQ(Last().Text, "是否删除当前选择的记录！");
        }
    }
    EXPECT_TRUE(agency.Requests().empty()) << "local boxes never ask the server";
}

TEST_F(MessageBoxes, ServerWordingIsAskedWithMsgcodeAndWins) {
    // The fake server echoes the MSGCODE it received, which shows that the code travelled in the
    // request.
    agency.OnAction("GET_MESSAGE", [](const RecordedRequest& r) {
        return XmlReply({{"MESSAGE", {{"MESSAGE", "服务器的话：" + r.Fields().at("MSGCODE")}}}});
    });
    user.ExpectMessage();
    EXPECT_EQ(TUtilSystem::ShowServerInfo("YL_001", "本地"), mrOk);
    EXPECT_EQ(Last().Text, "服务器的话：YL_001");
    EXPECT_EQ(Last().Caption, "系统提示");
    // The body is form-encoded, with each underscore escaped as %5F.
    EXPECT_EQ(agency.LastRequest().Body, "action=GET%5FMESSAGE&MSGCODE=YL%5F001");
    // A depth of zero means every busy state that was set was undone, and a change count above
    // zero means it was set at all.
    EXPECT_EQ(user.BusyDepth(), 0) << "the hourglass is back";
    EXPECT_GT(user.BusyChanges(), 0);

    user.ExpectQuestion(true);
    EXPECT_EQ(TUtilSystem::ShowServerQuestion("YL_OTHER_SJTJ_001",
                                              "请认真核对提交数据，数据提交后无法更改和撤销！"),
              mrYes);
    EXPECT_EQ(Last().Kind, "question");
    EXPECT_EQ(Last().Text, "服务器的话：YL_OTHER_SJTJ_001");
}

TEST_F(MessageBoxes, TheMessageIsReadAsANestedReply) {
    // Read nested, an inner element becomes Item_P and MESSAGE stays missing; a plain read would
    // show "嵌套".
    Reply nested;
    nested.Body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><status>SUCCESS</status>"
        "<MESSAGE><MESSAGE><P>嵌套</P></MESSAGE></MESSAGE></root>";
    agency.OnAction("GET_MESSAGE", nested);
    user.ExpectMessage();
    TUtilSystem::ShowServerInfo("X", "本地");
    EXPECT_EQ(Last().Text, "本地");
}

// Every kind of failure, from a blank MESSAGE to an HTTP error, must give the local text for both
// the information box and the question box.
TEST_F(MessageBoxes, FallbackOnEveryKindOfFailure) {
    struct {
        const char* Name;
        Reply Answer;
    } cases[] = {
        {"empty MESSAGE", XmlReply({{"MESSAGE", {{"MESSAGE", "   "}}}})},
        {"no MESSAGE table", XmlReply({{"OTHER", {{"MESSAGE", "x"}}}})},
        {"no MESSAGE field", XmlReply({{"MESSAGE", {{"TEXT", "x"}}}})},
        {"server failure", Reply{200, XmlFailure("0001", "no")}},
        {"unreadable reply", Reply{200, "<not xml"}},
        {"HTTP error", Reply{500, "oops"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        agency.OnAction("GET_MESSAGE", c.Answer);
        user.ExpectMessage();
        EXPECT_EQ(TUtilSystem::ShowServerInfo("X", "本地"), mrOk);
        EXPECT_EQ(Last().Text, "本地");
        user.ExpectQuestion(false);
        EXPECT_EQ(TUtilSystem::ShowServerQuestion("X", "本地问题"), mrNo);
        EXPECT_EQ(Last().Text, "本地问题");
    }
}

TEST_F(MessageBoxes, UnreachableServerFallsBackAndIsLogged) {
    // A closed local port makes the request fail. The failure is logged under
    // UnitCommonFunc.SendAndParseTxt, and the local text is shown.
    home.WriteSettings("http://127.0.0.1:" + std::to_string(FakeAgency::ClosedPort()) + "/x");
    user.ExpectMessage();
    EXPECT_EQ(TUtilSystem::ShowServerInfo("X", "本地"), mrOk);
    EXPECT_EQ(Last().Text, "本地");
    EXPECT_NE(home.Read("Err20240301log.txt").find("UnitCommonFunc.SendAndParseTxt"),
              std::string::npos);
    EXPECT_EQ(user.BusyDepth(), 0);
}
}  // namespace
