#include <gtest/gtest.h>

#include "foundation/UnitCommonExp.h"
#include "foundation/UnitUtilHttp.h"
#include "support/TempProgramFolder.h"

using namespace pwmt;
using pwmt::test::TempProgramFolder;

TEST(ErrorText, WithoutTheFileEveryCodeIsUnknown) {
    TempProgramFolder home;
    for (const char* code : {"0001", "", "9999"})
        EXPECT_EQ(LookupErrorText(code), "ASC-1001:未知错误");
}

TEST(ErrorText, LooksUpTheFirstLineContainingTheCode) {
    TempProgramFolder home;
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
        throw EResultXMLException("msg", "0123");
    } catch (const ESendAndParseXMLException& e) {
        EXPECT_EQ(e.Code(), "0123");
        EXPECT_STREQ(e.ClassName(), "EResultXMLException");
    }
    try {
        throw EResultXMLException("msg");
    } catch (const EASCException& e) {
        EXPECT_EQ(e.Message(), "msg");
        EXPECT_EQ(e.Code(), "");
    }
    EXPECT_EQ(ExceptionClassName(ETitleToFieldNameException("x")), "ETitleToFieldNameException");
    EXPECT_EQ(ExceptionClassName(std::runtime_error("x")), "Exception");
}
