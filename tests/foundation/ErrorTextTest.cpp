/*
 * Covers how failures become text. LookupErrorText and TUtilHttp::GetErrorMessage read codes from
 * Sys/ErrorCode.dat in the program folder. The exception family carries a message and an optional
 * code through its base classes. ClerkMessage decides what a clerk sees for any std::exception,
 * and TechnicalDetailHidden tells whether the original wording was withheld. ClerkMessageLogged
 * writes a withheld detail to the day's error log, so that test pins the clock and reads the log
 * back from a temporary program folder.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>

#include "foundation/Clock.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/UnitLog.h"
#include "foundation/UnitUtilHttp.h"
#include "support/TempProgramFolder.h"

using namespace pwmt;
using pwmt::test::TempProgramFolder;

TEST(ErrorText, WithoutTheFileEveryCodeIsUnknown) {
    // A fresh temporary folder holds no code file, so every code, the empty one included, falls
    // back to the fixed unknown-error text.
    TempProgramFolder home;
    for (const char* code : {"0001", "", "9999"})
        EXPECT_EQ(LookupErrorText(code), "ASC-1001:未知错误");
}

TEST(ErrorText, LooksUpTheFirstLineContainingTheCode) {
    TempProgramFolder home;
    // Lines end in CRLF. The cases show that the first line containing the code wins, so an empty
    // code takes the first line and 100 finds ASC-1001. An unmatched code comes back as itself,
    // while a blank one gives the unknown-error text.
    home.Write("Sys/ErrorCode.dat", "ASC-0001:A\r\nASC-0021:B\r\nASC-1001:C\r\n");
    struct Case {
        const char* code;
        const char* text;
    } cases[] = {
        {"0021", "ASC-0021:B"}, {"9999", "9999"},
        {"", "ASC-0001:A"},     {"   ", "ASC-1001:未知错误"},  // a blank code that matches no line
        {"100", "ASC-1001:C"},  // a code matches as a prefix of a longer one
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LookupErrorText(c.code), c.text) << "code [" << c.code << "]";
        // GetErrorMessage is held to the same answers, so the two lookups must not drift apart.
        EXPECT_EQ(TUtilHttp::GetErrorMessage(c.code), c.text);
    }
}

TEST(ErrorText, GbkFileFromAnOldInstallationIsRead) {
    TempProgramFolder home;
    // "ASC-0002:连接超时" in GBK
    home.Write("Sys/errorcode.dat", "ASC-0002:\xC1\xAC\xBD\xD3\xB3\xAC\xCA\xB1\r\n");
    EXPECT_EQ(LookupErrorText("0002"), "ASC-0002:连接超时");
}

TEST(Exceptions, FamilyIsCaughtByItsBases) {
    try {
        // Caught through the intermediate ESendAndParseXMLException base. ClassName still reports
        // the class that was thrown.
        throw EResultXMLException("msg", "0123");
    } catch (const ESendAndParseXMLException& e) {
        EXPECT_EQ(e.Code(), "0123");
        EXPECT_STREQ(e.ClassName(), "EResultXMLException");
    }
    try {
        throw EResultXMLException("msg");
    } catch (const EASCException& e) {
        EXPECT_EQ(e.Message(), "msg");
        // Built without a code, the exception reports empty text as its code.
        EXPECT_EQ(e.Code(), "");
    }
    EXPECT_EQ(ExceptionClassName(ETitleToFieldNameException("x")), "ETitleToFieldNameException");
    // An exception outside the family is reported under the generic name Exception.
    EXPECT_EQ(ExceptionClassName(std::runtime_error("x")), "Exception");
}

// The clerk reads a Chinese sentence for every failure; what the machinery
// said in English stays for the log.
TEST(ClerkMessages, EveryFailureIsShownInChineseWithTheDetailKeptForTheLog) {
    // raise throws the failure, shown is the text the clerk must see, and detailHidden says
    // whether the original message is withheld. The rows show that Chinese wording passes through
    // unchanged, while English wording is replaced.
    struct Case {
        const char* what;
        std::function<void()> raise;
        std::string shown;
        bool detailHidden;
    } cases[] = {
        {"the family's own message", [] { throw EASCException("录入数据失败！", "0123"); },
         "录入数据失败！", false},
        {"a refused connection",
         [] { throw ESocketError(10061, "Socket Error # 10061\r\nConnection refused"); },
         "无法连接到服务器，请检查网络设置后再试。", true},
        {"a time-out", [] { throw ESocketError(10060, "Socket Error # 10060\r\nTimed out"); },
         "连接服务器超时，请检查网络后再试。", true},
        {"a missing file", [] { throw EHTTPProtocolError(404, "HTTP/1.0 404"); },
         "服务器上没有找到所要的内容（404），请稍后再试。", true},
        {"a server error", [] { throw EHTTPProtocolError(500, "HTTP/1.0 500"); },
         "服务器暂时无法处理请求（500），请稍后再试。", true},
        {"a refused redirect",
         [] { throw EHTTPProtocolError(302, "HTTP 302: redirect to http://x/ refused"); },
         "服务器把请求转到了别处，未予跟随（302）。", true},
        {"libcurl's words", [] { throw EHttpClientError("SSL certificate problem"); },
         "与服务器通信失败，请检查网络设置后再试。", true},
        {"the client's own Chinese",
         [] { throw EHttpClientError("服务器的应答超过 1 MB，已停止接收。"); },
         "服务器的应答超过 1 MB，已停止接收。", false},
        {"a Chinese text of the program",
         [] { throw std::runtime_error("代理端口“x”不是有效的数字。"); },
         "代理端口“x”不是有效的数字。", false},
        {"a developer's English", [] { throw std::runtime_error("vector::_M_range_check"); },
         "操作未能完成，请稍后再试。详细情况已记入错误日志。", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.raise();
        } catch (const std::exception& e) {
            EXPECT_EQ(ClerkMessage(e), c.shown);
            EXPECT_EQ(TechnicalDetailHidden(e), c.detailHidden);
        }
    }
}

TEST(ClerkMessages, AHiddenDetailIsLoggedAndSystemErrorsReadInChinese) {
    TempProgramFolder home;
    // The log file's name carries the clock's day, so the clock is pinned before logging and
    // released once the log has been read.
    SetClockForTesting([] { return LocalDateTime{2024, 3, 1, 10, 0, 0}; });
    EXPECT_EQ(ClerkMessageLogged(EHTTPProtocolError(404, "HTTP/1.0 404"), "TForm_X", "Save"),
              "服务器上没有找到所要的内容（404），请稍后再试。");
    EXPECT_EQ(ClerkMessageLogged(EASCException("已说清楚", ""), "TForm_X", "Save"), "已说清楚");
    const std::string log = home.Read("Err20240301log.txt");
    SetClockForTesting({});
    // The entry holds the form name twice, the second joined to the method by a dot, then the
    // clerk text in brackets, the thrown class and its original message.
    EXPECT_NE(log.find("TForm_X TForm_X.Save [服务器上没有找到所要的内容（404），请稍后再试。] "
                       "Exception:EHTTPProtocolError Msg:HTTP/1.0 404"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("已说清楚"), std::string::npos) << log;  // nothing hidden, nothing logged

    // errno values are named in Chinese. An unknown number falls back to a generic text that
    // carries the number.
    EXPECT_EQ(SystemErrorText(EACCES), "没有权限");
    EXPECT_EQ(SystemErrorText(ENOSPC), "磁盘空间不足");
    EXPECT_EQ(SystemErrorText(EISDIR), "同名的文件夹占着这个位置");
    EXPECT_EQ(SystemErrorText(12345), "系统错误 12345");
}
