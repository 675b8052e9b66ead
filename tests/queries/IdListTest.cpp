// The ID list of the certificate windows: 选择文件 and its refusals, and the
// template the local agency serves as a real workbook (the ID text and the
// workbook's column are tested in tests/business).
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <fstream>

#include "business/IdList.h"
#include "business/TemplateLink.h"
#include "platform/http/HttpGetClient.h"
#include "platform/workbook/Workbook.h"
#include "queries/CertificateFixture.h"
#include "support/XlsParts.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

const std::string kFixtures = PWMT_WORKBOOK_FIXTURES;

class IdListWindow : public CertificateTest {};

TEST_F(IdListWindow, SelectingAFileFillsTheMemo) {
    QPlainTextEdit memo;
    memo.setPlainText("旧的");

    // A cancelled dialog and a blank path do nothing.
    user.ExpectOpen(std::nullopt);
    OpenIdListFile(&memo);
    user.ExpectOpen("  ");
    OpenIdListFile(&memo);
    EXPECT_EQ(memo.toPlainText(), "旧的");

    user.ExpectOpen((home.Path() / "不存在.xls").string());
    user.ExpectMessage("所取的文件路径有误,请确认!");
    OpenIdListFile(&memo);
    EXPECT_EQ(memo.toPlainText(), "旧的");

    const std::string junk = (home.Path() / "坏的.xls").string();
    std::ofstream(junk) << "not a workbook";
    user.ExpectOpen(junk);
    user.ExpectMessage("无法打开Xls文件，请确认已经安装EXCEL!");
    OpenIdListFile(&memo);
    EXPECT_EQ(memo.toPlainText(), "旧的");

    user.ExpectOpen(kFixtures + "/id-list.xlsx");
    OpenIdListFile(&memo);
    EXPECT_EQ(memo.toPlainText(), "110101198501015001\n110101850202501\n 11010119850303502X ");
    const auto prompts = user.Prompts();
    ASSERT_FALSE(prompts.empty());
    EXPECT_EQ(prompts.back().Caption, "请选择增员文件");

    // An empty A2 empties the memo.
    user.ExpectOpen(kFixtures + "/id-list-empty.xls");
    OpenIdListFile(&memo);
    EXPECT_EQ(memo.toPlainText(), "");
}

// The template the link names is served by the local agency as a workbook;
// the memo reads it as a user's file.
TEST_F(IdListWindow, TheServedTemplateIsAnIdListWorkbook) {
    const std::string url = agency.BaseUrl() + "/sbsb/";
    EXPECT_EQ(BatchTemplateLinkMarkup(url, id_list_text::kTemplateWord, id_list_text::kLinkText),
              "[br][a href=\"" + url + "yl_downfile.jsp?t=pl&&n=sfz\" ]身份证列表模板下载[/a]");
    const std::string path = (home.Path() / "sfz.xlsx").string();
    HttpGetClient().GetToFile(url + "yl_downfile.jsp?t=pl&&n=sfz", path, {});
    WorkbookReader book(path);
    EXPECT_EQ(book.Cell(1, 1), "身份证号码");
    QPlainTextEdit memo;
    user.ExpectOpen(path);
    OpenIdListFile(&memo);
    EXPECT_EQ(memo.toPlainText().toStdString(), book.Cell(2, 1) + "\n" + book.Cell(3, 1));
    EXPECT_EQ(book.Cell(2, 1).size(), 18u);
}

// IDs typed into General cells that kept only 15 digits are left out of the
// memo and told by their rows, after the memo is filled with the others.
TEST_F(IdListWindow, NumbersThatLostDigitsAreLeftOutAndTold) {
    using test::XlsCell;
    const std::string path = (home.Path() / "ids.xls").string();
    std::ofstream(path, std::ios::binary) << test::XlsWithCells({
        {XlsCell::TextCell, 0, 0, "身份证号码"},
        {XlsCell::TextCell, 1, 0, "110101199003074514"},
        {XlsCell::NumberCell, 2, 0, "", 110101199003071234.0},
        {XlsCell::NumberCell, 3, 0, "", 110101900307123.0},
    });
    QPlainTextEdit memo;
    user.ExpectOpen(path);
    user.ExpectMessage(
        "第3行的身份证号码超过15位数字，电子表格已丢失其末几位，请将该列设置为文本格式"
        "后重新输入。这些行未读入列表。");
    OpenIdListFile(&memo);
    EXPECT_EQ(memo.toPlainText(), "110101199003074514\n110101900307123");
}

}  // namespace
