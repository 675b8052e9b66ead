// Reading a large reply into tables against libxml2 alone parsing the same
// bytes, and building and encoding the body of a 40-record upload.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <string>

#include "RatioReporter.h"
#include "TextUtil.h"
#include "UnitHttpClient.h"
#include "UnitParseXMLData.h"
#include "UnitUtilHttp.h"

using namespace pwmt;

namespace {

const std::string& LargeReply() {
    static const std::string doc = [] {
        std::string xml = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<root><status>SUCCESS</status>\n";
        for (int r = 0; r < 10000; ++r) {
            xml += "<AC01>";
            for (int f = 0; f < 70; ++f) {
                std::string name = "AAC" + std::to_string(100 + f);
                std::string value = (f % 7 == 0) ? "张三丰" + std::to_string(r) : std::to_string(r * 70 + f);
                xml += "<" + name + ">" + value + "</" + name + ">";
            }
            xml += "</AC01>\n";
        }
        xml += "</root>\n";
        return Utf8ToGbk(xml);
    }();
    return doc;
}

void BM_ReadReplyIntoTables(benchmark::State& state) {
    const std::string& doc = LargeReply();
    for (auto _ : state) {
        TParseXMLData reader;
        auto list = reader.ParseXML(doc);
        benchmark::DoNotOptimize(list.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

void BM_Libxml2ParseOnly(benchmark::State& state) {
    const std::string& doc = LargeReply();
    for (auto _ : state) {
        xmlDoc* d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "reply.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA |
                                      XML_PARSE_COMPACT);
        benchmark::DoNotOptimize(d);
        xmlFreeDoc(d);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

void BM_BuildAndEncodeUploadBody(benchmark::State& state) {
    TDataTableList payload;
    auto table = std::make_unique<TDataTable>();
    for (int r = 0; r < 40; ++r) {
        auto rec = std::make_unique<TDataRecord>();
        for (int f = 0; f < 72; ++f)
            rec->SetValue("F" + std::to_string(f), f % 5 == 0 ? "广州市天河区 No." + std::to_string(r) : "20240101");
        table->AddRecord(std::move(rec));
    }
    payload.AddTable(std::move(table));
    for (auto _ : state) {
        TDataTransHttpRequest builder;
        auto lines = builder.BuildParams(payload, "RECEIVE_ADD_EMPLOYEE_INFO_NEW");
        std::vector<std::string> encoded;
        encoded.reserve(lines.size());
        for (const auto& l : lines) encoded.push_back(EncodeFormLine(l));
        std::string body = JoinFormLines(encoded);
        benchmark::DoNotOptimize(body.data());
    }
}

}  // namespace

BENCHMARK(BM_ReadReplyIntoTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2ParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndEncodeUploadBody)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    pwmt::bench::RatioReporter reporter(
        std::vector<std::pair<std::string, std::string>>{{"BM_ReadReplyIntoTables", "BM_Libxml2ParseOnly"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(1.5);
    benchmark::Shutdown();
    return 0;
}
