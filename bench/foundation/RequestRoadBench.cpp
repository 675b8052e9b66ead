// Reading a large reply into tables, against the best plain libxml2 roads
// producing the same rows: a SAX2 handler appending each record's fields to
// the same tables, over the whole reply at once or fed in slices. Both are checked to give the same
// rows before timing. The peak heap of our reader is printed against the reply's size. Also times
// building and encoding the body of a 40-record upload.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "CountingAllocator.h"
#include "RatioReporter.h"
#include "TextUtil.h"
#include "UnitHttpClient.h"
#include "UnitParseXMLData.h"
#include "UnitUtilHttp.h"

using namespace pwmt;

namespace {

const std::string& LargeReply() {
    static const std::string doc = [] {
        std::string xml =
            "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<root><status>SUCCESS</status>\n";
        for (int r = 0; r < 10000; ++r) {
            xml += "<AC01>";
            for (int f = 0; f < 70; ++f) {
                std::string name = "AAC" + std::to_string(100 + f);
                std::string value =
                    (f % 7 == 0) ? "张三丰" + std::to_string(r) : std::to_string(r * 70 + f);
                xml += "<" + name + ">" + value + "</" + name + ">";
            }
            xml += "</AC01>\n";
        }
        xml += "</root>\n";
        return Utf8ToGbk(xml);
    }();
    return doc;
}

// The plain road: libxml2's SAX2 callbacks straight into the tables. The
// first child of the document element is the status; each later child is a
// record of the table of its name, each of its children a field.
class PlainSaxReader {
public:
    // Whole (one libxml2 call over the bytes) or fed in slices to a push parser.
    std::unique_ptr<TDataTableList> Read(const std::string& doc, size_t slice = 0) {
        xmlSAXHandler sax;
        std::memset(&sax, 0, sizeof sax);
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = &OnStart;
        sax.endElementNs = &OnEnd;
        sax.characters = &OnCharacters;
        list_ = std::make_unique<TDataTableList>();
        if (!(slice ? Push(sax, doc, slice)
                    : xmlSAXUserParseMemory(&sax, this, doc.data(), static_cast<int>(doc.size())) ==
                          0) ||
            !SameTextAscii(Trim(status_), "SUCCESS"))
            return nullptr;
        if (table_) list_->AddTable(std::move(table_));
        return std::move(list_);
    }

private:
    bool Push(xmlSAXHandler& sax, const std::string& doc, size_t slice) {
        xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, this, doc.data(), 4, nullptr);
        bool ok = true;
        for (size_t at = 4; ok && at < doc.size(); at += slice)
            ok = xmlParseChunk(ctxt, doc.data() + at,
                               static_cast<int>(std::min(slice, doc.size() - at)), 0) == 0;
        ok = ok && xmlParseChunk(ctxt, nullptr, 0, 1) == 0 && ctxt->wellFormed;
        xmlFreeParserCtxt(ctxt);
        return ok;
    }
    static PlainSaxReader& Self(void* ctx) { return *static_cast<PlainSaxReader*>(ctx); }
    static void OnStart(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*, int,
                        const xmlChar**, int, int, const xmlChar**) {
        PlainSaxReader& r = Self(ctx);
        const char* name = reinterpret_cast<const char*>(localname);
        ++r.depth_;
        r.text_.clear();
        if (r.depth_ == 2 && r.seenStatus_) {
            if (!r.table_ || r.table_->TableName != name) {
                if (r.table_) r.list_->AddTable(std::move(r.table_));
                r.table_ = std::make_unique<TDataTable>(name);
            }
            r.record_ = std::make_unique<TDataRecord>();
            r.record_->Reserve(r.width_);
        } else if (r.depth_ == 3) {
            r.field_ = name;
        }
    }
    static void OnEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
        PlainSaxReader& r = Self(ctx);
        if (r.depth_ == 2) {
            if (!r.seenStatus_) {
                r.status_ = r.text_;
                r.seenStatus_ = true;
            } else if (r.record_) {
                r.width_ = r.record_->Count();
                r.table_->AddRecord(std::move(r.record_));
            }
        } else if (r.depth_ == 3 && r.record_) {
            r.record_->AppendNewField(r.field_, r.text_);
        }
        r.text_.clear();
        --r.depth_;
    }
    static void OnCharacters(void* ctx, const xmlChar* ch, int len) {
        Self(ctx).text_.append(reinterpret_cast<const char*>(ch), static_cast<size_t>(len));
    }

    int depth_ = 0;
    int width_ = 0;
    bool seenStatus_ = false;
    std::string status_, text_;
    const char* field_ = nullptr;
    std::unique_ptr<TDataTableList> list_;
    std::unique_ptr<TDataTable> table_;
    std::unique_ptr<TDataRecord> record_;
};

bool SameRows(const TDataTableList& a, const TDataTableList& b) {
    if (a.Count() != b.Count()) return false;
    for (int t = 0; t < a.Count(); ++t) {
        const TDataTable &x = *a.GetTable(t), &y = *b.GetTable(t);
        if (x.TableName != y.TableName || x.Count() != y.Count()) return false;
        for (int r = 0; r < x.Count(); ++r) {
            const TDataRecord &p = *x.GetRecord(r), &q = *y.GetRecord(r);
            if (p.Count() != q.Count()) return false;
            for (int f = 0; f < p.Count(); ++f)
                if (p.GetName(f) != q.GetName(f) || p.GetObject(f)->Value != q.GetObject(f)->Value)
                    return false;
        }
    }
    return true;
}

void BM_ReadReplyIntoTables(benchmark::State& state) {
    const std::string& doc = LargeReply();
    for (auto _ : state) {
        TParseXMLData reader;
        auto list = reader.ParseXML(doc);
        benchmark::DoNotOptimize(list.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(doc.size()));
}

void BM_PlainLibxml2Sax(benchmark::State& state) {
    const std::string& doc = LargeReply();
    for (auto _ : state) {
        PlainSaxReader reader;
        auto list = reader.Read(doc);
        benchmark::DoNotOptimize(list.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(doc.size()));
}

void BM_PlainLibxml2SaxPush(benchmark::State& state) {
    const std::string& doc = LargeReply();
    for (auto _ : state) {
        PlainSaxReader reader;
        auto list = reader.Read(doc, 64 * 1024);
        benchmark::DoNotOptimize(list.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(doc.size()));
}

void BM_BuildAndEncodeUploadBody(benchmark::State& state) {
    TDataTableList payload;
    auto table = std::make_unique<TDataTable>();
    for (int r = 0; r < 40; ++r) {
        auto rec = std::make_unique<TDataRecord>();
        for (int f = 0; f < 72; ++f)
            rec->SetValue("F" + std::to_string(f),
                          f % 5 == 0 ? "广州市天河区 No." + std::to_string(r) : "20240101");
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
BENCHMARK(BM_PlainLibxml2Sax)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibxml2SaxPush)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndEncodeUploadBody)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    namespace memory = pwmt::bench::memory;
    memory::InstallXmlCounting();
    const std::string& doc = LargeReply();

    // Same rows on both roads, and what our reader holds at its peak.
    std::unique_ptr<TDataTableList> ours, plain, pushed;
    const double oursPeak =
        static_cast<double>(memory::PeakBytes([&] { ours = TParseXMLData().ParseXML(doc); }));
    const double plainPeak =
        static_cast<double>(memory::PeakBytes([&] { plain = PlainSaxReader().Read(doc); }));
    pushed = PlainSaxReader().Read(doc, 64 * 1024);
    if (!ours || !plain || !pushed || !SameRows(*ours, *plain) || !SameRows(*ours, *pushed)) {
        std::fprintf(stderr, "bench: the two readers do not give the same rows\n");
        return 1;
    }
    ours.reset();
    plain.reset();
    pushed.reset();
    std::printf(
        "reply: %zu bytes; peak heap: ours %.1f MB (%.2fx the reply), plain SAX %.1f MB (%.2fx)\n",
        doc.size(), oursPeak / 1e6, oursPeak / static_cast<double>(doc.size()), plainPeak / 1e6,
        plainPeak / static_cast<double>(doc.size()));

    pwmt::bench::InitializeWithDefaults(argc, argv);
    // Two plain roads: the whole reply in one call, and the same callbacks fed
    // in slices (libxml2's faster road here); the goal holds against either.
    pwmt::bench::RatioReporter reporter(
        {{"reply reading / plain SAX, whole", "BM_ReadReplyIntoTables", "BM_PlainLibxml2Sax", 1.3},
         {"reply reading / plain SAX, sliced", "BM_ReadReplyIntoTables", "BM_PlainLibxml2SaxPush",
          1.3}});
    reporter.AddFigure("reply reading peak heap / reply",
                       oursPeak / static_cast<double>(doc.size()), 4.0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
