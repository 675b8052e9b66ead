// Every file the clerk asks the program to write, on a disk that fills up:
// the print to a PDF file, a download from the download server (导出,
// 盖章导出, certificates), a spreadsheet the server builds, and the error
// workbook. Each is written whole or not at all, at sizes below and above a
// write buffer, an earlier file of the name stays as it was, nothing else is
// left in the folder, and the clerk is told in one Chinese sentence that
// names the file (and that the earlier one was kept).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "declarations/additions/AdditionsFixture.h"
#include "declarations/additions/Unit_BatchImportAddEmData.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/WholeFile.h"
#include "platform/report/ReportEngine.h"
#include "platform/workbook/Workbook.h"
#include "shell/UnitTool.h"
#include "support/FileSizeLimit.h"
#include "support/qt/BatchImportFixture.h"

using namespace pwmt;
using namespace pwmt::test;
namespace fs = std::filesystem;

namespace {

// What a write buffer holds (QFileDevice's, the largest in the roads here):
// a file below it reaches the disk only when it is closed.
constexpr std::uintmax_t kWriteBuffer = 16 * 1024;
// The room left on the disk.
constexpr rlim_t kRoom = 4096;

const std::string kEarlier = "earlier file, whole";

class FullDiskWrites : public BatchImportFixture<TForm_BatchImportAddEmData, AdditionsFixture> {
protected:
    void SetUp() override {
        BatchImportFixture::SetUp();
        folder = home.File("out");
        fs::create_directories(folder);
    }
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
        return names;
    }
    static std::string Bytes(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A leavers' declaration list (减员 → 打印) of n persons, ready to render.
    void PrepareReport(ReportEngine& engine, int n) {
        engine.SetProjectFolder(PWMT_REPORTS_SOURCE_DIR);
        auto& t = engine.Table("ClientDataSet2");
        t.Close();
        for (const char* f : {"xh", "shbzm", "xm", "jyyy", "jysj", "dwbz", "sbjgbz"})
            t.AddField(f, 20);
        t.CreateDataSet();
        for (int i = 1; i <= n; ++i) {
            const int r = t.Append();
            t.SetValue(r, "xh", std::to_string(i));
            t.SetValue(r, "xm", "职工" + std::to_string(i) + "号");
            t.SetValue(r, "shbzm", "1101011990010" + std::to_string(10000 + i));
            t.SetValue(r, "jyyy", "解除劳动合同");
        }
        engine.SelectReport("JianYuanReport0");
        engine.SetParam("qymc", "测试单位有限公司");
    }
    // A body of n bytes that compresses badly.
    static std::string Body(size_t n) {
        std::string body(n, '\0');
        std::uint32_t x = 2463534242u;
        for (char& c : body) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x);
        }
        return body;
    }
    // n letters that compress badly, different for each seed.
    static std::string Letters(size_t n, int seed) {
        std::string out = Body(n);
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<char>('a' + (static_cast<unsigned char>(out[i]) + seed) % 26);
        return out;
    }
    // The message the clerk was shown last.
    std::string LastMessage() const {
        const auto prompts = user.Prompts();
        return prompts.empty() ? "" : prompts.back().Text;
    }

    fs::path folder;
};

// One write: runs it to target as the clerk would (answering the save
// dialog), small or large, on a full disk or not, and returns what the clerk
// was told of a failure ("" when nothing).
struct Write {
    const char* name;
    const char* extension;
    std::function<std::string(const std::string& target, bool large, bool full)> run;
};

TEST_F(FullDiskWrites, EachWriteIsWholeOrAbsentAndToldByName) {
    const std::string small = Body(6 * 1024), large = Body(300 * 1024);
    agency.OnPath("/sbsb/yl_downfile.jsp", [&](const RecordedRequest& r) {
        Reply reply;
        reply.Body = r.QueryFields().at("n").find("large") != std::string::npos ? large : small;
        return reply;
    });
    agency.OnPath("/sbsb/getDownloaddata.jsp", [](const RecordedRequest&) { return Reply{}; });
    Open();
    Query(std::string(PWMT_WORKBOOK_FIXTURES) + "/additions-3.xls");
    ASSERT_GT(Grid().RowCount(), 1);

    const Write writes[] = {
        {"打印到文件", ".pdf",
         [this](const std::string& target, bool big, bool) -> std::string {
             ReportEngine engine;
             PrepareReport(engine, big ? 400 : 1);
             try {
                 engine.RenderPdf(target);
             } catch (const ReportError& e) {
                 return ClerkMessage(e);
             }
             return "";
         }},
        {"下载", ".pdf",
         [this](const std::string& target, bool big, bool full) -> std::string {
             user.ExpectSave(target);
             user.ExpectMessage(full ? "下载出错！" : "下载成功！");
             const std::string name = big ? "large.pdf" : "small.pdf";
             const std::string saved = TUnitTool::DownloadFile(
                 DownloadServerAddress(agency.BaseUrl() + "/sbsb/", "edc", name), name);
             return saved.empty() ? LastMessage() : "";
         }},
        {"服务器导出", ".xls",
         [this](const std::string& target, bool big, bool full) -> std::string {
             Login().UnitNo = big ? "large" : "small";
             user.ExpectSave(target);
             user.ExpectMessage(full ? "下载出错！" : "下载完成");
             return RunServerExport(*FindServerExportMember("zzry"), [] { return true; }, {})
                        ? ""
                        : LastMessage();
         }},
        {"错误信息导出", ".xlsx",
         [this](const std::string& target, bool big, bool full) -> std::string {
             // Long verdicts of letters that compress badly make a workbook
             // far above the buffer.
             if (big)
                 for (int r = 1; r < Grid().RowCount(); ++r)
                     Grid().SetCells(batch_col::Result, r, Letters(12000, r));
             user.ExpectSave(target);
             if (full) user.ExpectMessage("错误信息导出失败！");
             window->btnErrorExportClick();
             return full ? LastMessage() : "";
         }},
    };

    for (const Write& w : writes) {
        for (bool big : {false, true}) {
            for (bool earlier : {false, true}) {
                SCOPED_TRACE(std::string(w.name) + (big ? "，大文件" : "，小文件") +
                             (earlier ? "，覆盖原有文件" : "，新文件"));
                const fs::path target =
                    folder / (std::string(w.name) + (big ? "大" : "小") + w.extension);
                fs::remove(target);
                if (earlier) std::ofstream(target, std::ios::binary) << kEarlier;
                const std::set<std::string> before = Files();
                std::string told;
                {
                    ScopedFileSizeLimit full(kRoom);
                    told = w.run(target.string(), big, true);
                }
                // Told, naming the file, in Chinese only; the earlier file's
                // keeping said exactly when there was one.
                EXPECT_NE(told.find("文件“" + target.string() + "”没有保存：磁盘空间不足"),
                          std::string::npos)
                    << told;
                EXPECT_EQ(told.find("原来的文件保持不变") != std::string::npos, earlier) << told;
                for (const char* english : {"annot", "rite", "rror", "large", "space"})
                    EXPECT_EQ(told.find(english), std::string::npos) << told;
                // The earlier file as it was, or nothing; nothing beside it.
                if (earlier)
                    EXPECT_EQ(Bytes(target), kEarlier);
                else
                    EXPECT_FALSE(fs::exists(target));
                EXPECT_EQ(Files(), before);

                // With room again the same write is whole, and of the size
                // this case is about.
                EXPECT_EQ(w.run(target.string(), big, false), "");
                ASSERT_TRUE(fs::exists(target));
                const std::uintmax_t size = fs::file_size(target);
                EXPECT_GT(size, kRoom);
                if (big)
                    EXPECT_GT(size, kWriteBuffer);
                else
                    EXPECT_LT(size, kWriteBuffer);
                EXPECT_NE(Bytes(target), kEarlier);
            }
        }
    }
}

}  // namespace
