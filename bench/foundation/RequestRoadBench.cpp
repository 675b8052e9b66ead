// Building and encoding the body of a 40-record upload. (Reading replies is
// measured in fresh processes by bench_reply_read.)
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "foundation/UnitHttpClient.h"
#include "foundation/UnitUtilHttp.h"

using namespace pwmt;

namespace {

// Builds one table of 40 records of 72 fields outside the timed loop, every fifth field a Chinese
// address with the record number and the rest a date; each iteration builds the form lines,
// encodes them and joins them.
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
        // Keeps the joined body from being optimized away.
        benchmark::DoNotOptimize(body.data());
    }
}

}  // namespace

// Reported in microseconds.
BENCHMARK(BM_BuildAndEncodeUploadBody)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
