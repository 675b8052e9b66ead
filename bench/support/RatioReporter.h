#pragma once
// Runs a benchmark program's pairs (ours, a baseline doing the same work by
// the best plain means) and prints, for each pair, the ratio of the median
// times: every benchmark is warmed up, repeated, and the repetitions of all
// benchmarks run interleaved in random order so that a busy or quiet spell of
// the machine falls on both sides of a pair alike.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pwmt::bench {

struct RatioGoal {
    std::string label;
    std::string ours;  // function names, e.g. "BM_ReadReplyIntoTables"
    std::string base;
    double goal;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<RatioGoal> pairs) : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                median_[name] = r.GetAdjustedRealTime();
                repetitions_[name] = r.repetitions;
            } else if (r.run_type == Run::RT_Iteration && r.iterations > 0 && r.repetitions <= 1 &&
                       !median_.count(name)) {
                median_[name] = r.GetAdjustedRealTime();
                repetitions_[name] = 1;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // A figure measured outside the timing (peak memory...), printed with the ratios.
    void AddFigure(const std::string& label, double value, double goal) {
        figures_.push_back({label, value, goal});
    }

    // Prints every ratio and figure; false when a goal is missed.
    bool PrintRatios() const {
        bool ok = true;
        std::printf("\nmedian ratios (ours / baseline doing the same work):\n");
        for (const RatioGoal& p : pairs_) {
            auto a = median_.find(p.ours), b = median_.find(p.base);
            if (a == median_.end() || b == median_.end() || b->second <= 0) continue;
            const double ratio = a->second / b->second;
            const auto n = repetitions_.find(p.ours)->second;
            std::printf("  %-34s %.2fx  (median of %lld, goal <= %.2f)%s\n", p.label.c_str(), ratio,
                        static_cast<long long>(n), p.goal, ratio <= p.goal ? "" : "  MISSED");
            ok = ok && ratio <= p.goal;
        }
        for (const Figure& f : figures_) {
            std::printf("  %-34s %.2fx  (goal <= %.2f)%s\n", f.label.c_str(), f.value, f.goal,
                        f.value <= f.goal ? "" : "  MISSED");
            ok = ok && f.value <= f.goal;
        }
        std::string load;
        std::getline(std::ifstream("/proc/loadavg"), load);
        std::printf("  (load average at the end: %s)\n", load.c_str());
        return ok;
    }

private:
    struct Figure {
        std::string label;
        double value, goal;
    };
    std::vector<RatioGoal> pairs_;
    std::vector<Figure> figures_;
    std::map<std::string, double> median_;
    std::map<std::string, benchmark::IterationCount> repetitions_;
};

// benchmark::Initialize with the defaults every pair needs; flags given on the
// command line come later and win.
inline void InitializeWithDefaults(int& argc, char**& argv, int repetitions = 15,
                                   double warmupSeconds = 0.5) {
    static std::vector<std::string> texts;
    static std::vector<char*> args;
    texts = {argv[0], "--benchmark_repetitions=" + std::to_string(repetitions),
             "--benchmark_enable_random_interleaving=true",
             "--benchmark_display_aggregates_only=true",
             "--benchmark_min_warmup_time=" + std::to_string(warmupSeconds)};
    for (int i = 1; i < argc; ++i) texts.emplace_back(argv[i]);
    args.clear();
    for (std::string& t : texts) args.push_back(t.data());
    args.push_back(nullptr);
    argc = static_cast<int>(texts.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
}

}  // namespace pwmt::bench
