#pragma once
// Console reporter that also prints, for each pair (ours, baseline), how many
// times slower ours is than the bare library doing the same work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pwmt::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs) : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                perIteration_[r.benchmark_name()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Returns false when a goal is missed (ratios are printed either way).
    bool PrintRatios(double goal) const {
        bool ok = true;
        for (const auto& [ours, base] : pairs_) {
            auto a = perIteration_.find(ours), b = perIteration_.find(base);
            if (a == perIteration_.end() || b == perIteration_.end() || b->second <= 0) continue;
            double ratio = a->second / b->second;
            std::printf("ratio %s / %s = %.2f (goal <= %.2f)%s\n", ours.c_str(), base.c_str(), ratio, goal,
                        ratio <= goal ? "" : "  MISSED");
            ok = ok && ratio <= goal;
        }
        return ok;
    }

private:
    std::vector<std::pair<std::string, std::string>> pairs_;
    std::map<std::string, double> perIteration_;
};

}  // namespace pwmt::bench
