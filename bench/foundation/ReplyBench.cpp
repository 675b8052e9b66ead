// Reading a reply: the program's reader against the plain libxml2 road
// filling rows of strings, each run a first read in a fresh process.
//
// Replies of 1k, 10k and 100k records x 70 fields, declared GBK, with Chinese
// names, addresses and unit names, ID numbers, dates, amounts and codes, and
// empty elements that vary from record to record. Each program reads each
// reply once for warm-up, then the runs are interleaved (the order of the
// programs turns every round) and the medians compared: CPU time of the
// read, and the growth of resident memory (the kernel's VmHWM) while reading,
// against the reply's bytes. All runs must agree on what was read.
//
// Usage: bench_reply_read [--runs=N] [--keep=DIR] [--quick]; other arguments (a
// benchmark library's flags given to every bench) are ignored.
// REPLY_BENCH_LARGE=1 reads a reply of 300k records too (about 300 MB, and
// as much again resident per program), with its goals beside the others.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "foundation/TextUtil.h"

// Handed to posix_spawn so each reader runs with this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A small fixed generator: every run of the bench reads the same replies.
struct Rng {
    // The whole state of the generator; equal seeds give equal sequences.
    uint64_t s;
    // Three shift-and-xor steps per draw, each changing the state in place.
    uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        // Drops the low 11 bits and keeps the next 32 as the draw.
        return static_cast<uint32_t>(s >> 11);
    }
    // n must be above zero; the remainder gives 0 to n - 1.
    uint32_t Below(uint32_t n) { return Next() % n; }
};

const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周",
                                 "徐", "孙", "马", "朱", "胡", "郭", "何", "高", "林", "欧阳"};
const char* const kGiven[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋",
                              "勇", "艳", "杰", "娟", "涛", "明", "超", "秀", "霞", "桂英"};
const char* const kDistricts[] = {"天河区", "越秀区", "海珠区", "荔湾区", "白云区", "黄埔区"};
const char* const kStreets[] = {"体育西路", "中山大道",   "环市东路",  "解放北路",
                                "新港中路", "广州大道南", "黄埔大道西"};
const char* const kUnits[] = {"广州市天河区某某科技有限公司", "广东省某某建设工程集团有限公司",
                              "某某物业管理服务中心", "广州某某餐饮管理有限公司第三分店"};
const char* const kStates[] = {"未提交", "已提交", "审核通过", "审核不通过", "已退回"};
const char* const kInsurances[] = {"企业职工基本养老保险", "失业保险", "工伤保险", "基本医疗保险"};
const char* const kPrefixes[] = {"AAB", "AAC", "AAE", "AIC", "BAC", "AJC", "AAA"};

// n random decimal digits, leading zeros allowed.
std::string Digits(Rng& rng, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng.Below(10));
    return s;
}
// Days stop at 28 so every month and day pair is a real date; years run from 1960 to 2004.
std::string Date(Rng& rng) {
    char b[16];
    std::snprintf(b, sizeof b, "%04u-%02u-%02u", 1960 + rng.Below(45), 1 + rng.Below(12),
                  1 + rng.Below(28));
    return b;
}
// A surname plus one or two given characters, two about half the time.
std::string Name(Rng& rng) {
    std::string s = kSurnames[rng.Below(20)];
    s += kGiven[rng.Below(20)];
    if (rng.Below(2)) s += kGiven[rng.Below(20)];
    return s;
}
std::string Address(Rng& rng) {
    return std::string("广东省广州市") + kDistricts[rng.Below(6)] + kStreets[rng.Below(7)] +
           std::to_string(1 + rng.Below(900)) + "号" + std::to_string(1 + rng.Below(30)) + "栋" +
           std::to_string(101 + rng.Below(2000)) + "房";
}

// The value of field f in a record; empty for an empty element.
std::string Value(Rng& rng, int f) {
    // Fields 0 to 13 always have a value of a fixed kind.
    switch (f) {
        case 0: return "4401" + Digits(rng, 8);
        case 1: return kUnits[rng.Below(4)];
        case 2: return Digits(rng, 10);
        // erase(4, 1) removes the first hyphen, which moves the second to index 6; "1985-03-07"
        // becomes "19850307", giving 6 + 8 + 4 = 18 characters.
        case 3: return "440106" + Date(rng).erase(4, 1).erase(6, 1) + Digits(rng, 4);
        case 4: return Name(rng);
        case 5: return rng.Below(2) ? "1" : "2";
        case 6: return "01";
        case 7:
        case 8: return Date(rng);
        case 9: return Address(rng);
        case 10: return "13" + Digits(rng, 9);
        case 11: return "510" + Digits(rng, 3);
        case 12: return kStates[rng.Below(5)];
        case 13: return kInsurances[rng.Below(4)];
        default: break;
    }
    // From field 14 on, one draw in ten leaves the value empty whatever its kind.
    if (rng.Below(10) == 0) return "";  // optional fields left empty here and there
    // The rest take one of eight kinds by f % 8, so field 14 (14 % 8 = 6) is a state and field 16
    // a date.
    switch (f % 8) {
        case 0: return Date(rng);
        case 1: return std::to_string(1000 + rng.Below(20000)) + "." + Digits(rng, 2);
        case 2: return std::to_string(rng.Below(10));
        case 3: return Digits(rng, 2);
        case 4: return "2024" + Digits(rng, 1) + std::to_string(rng.Below(10));
        case 5: return rng.Below(4) ? "" : "备注：" + Name(rng);  // mostly empty remarks
        case 6: return kStates[rng.Below(5)];
        // One in twenty is the literal text NULL, the rest are 1 to 6 digits.
        default: return rng.Below(20) ? Digits(rng, 1 + rng.Below(6)) : "NULL";
    }
}

// Builds the whole document in memory as UTF-8, then converts it once.
std::string Reply(int records) {
    std::vector<std::string> names;
    for (int f = 0; f < 70; ++f) {
        char b[16];
        // Prefix chosen by f % 7 and number 1 + 3f: field 0 is "AAB001", field 1 "AAC004", field
        // 69 "AAA208".
        std::snprintf(b, sizeof b, "%s%03d", kPrefixes[f % 7], 1 + f * 3);
        names.emplace_back(b);
    }
    // Seeded from the record count, so each size has its own records and rebuilding a size gives
    // the same bytes.
    Rng rng{0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(records)};
    std::string xml = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<ROOT><RESULT>SUCCESS</RESULT>\n";
    for (int r = 0; r < records; ++r) {
        xml += "<AC01>";
        for (int f = 0; f < 70; ++f) {
            const std::string v = Value(rng, f);
            const std::string& n = names[static_cast<size_t>(f)];
            if (v.empty()) {
                // An empty value is written either as a self-closing tag or as an open and close
                // pair, picked at random, so the readers meet both forms.
                xml += rng.Below(2) ? "<" + n + "/>" : "<" + n + "></" + n + ">";
            } else {
                xml += "<" + n + ">" + v + "</" + n + ">";
            }
        }
        xml += "</AC01>\n";
    }
    xml += "</ROOT>\n";
    // Converted so the bytes match the GBK that the declaration names.
    return pwmt::Utf8ToGbk(xml);
}

struct Run {
    // Filled from the key=value lines a reader prints; records, fields and bytes must match across
    // runs, while cpuUs and peakKb are the measures.
    long cpuUs = 0, peakKb = 0, records = 0, fields = 0, bytes = 0;
};

// Both pipe ends are close-on-exec; the dup2 action gives the child its own fd 1 without that
// flag, so the child keeps only its standard output on the pipe.
bool RunOnce(const std::vector<std::string>& argv, Run& out) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading, or read would never see the end of
    // file.
    close(fds[1]);
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    // A failed spawn fails the run once the pipe has been drained.
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    // Takes the number after the first "key=" in the output; a missing key fails the run.
    auto field = [&](const char* key, long& value) {
        const size_t at = text.find(std::string(key) + "=");
        if (at == std::string::npos) return false;
        value = std::strtol(text.c_str() + at + std::strlen(key) + 1, nullptr, 10);
        return true;
    };
    return field("cpu_us", out.cpuUs) && field("peak_kb", out.peakKb) &&
           field("records", out.records) && field("fields", out.fields) &&
           field("bytes", out.bytes);
}

// Sorts a copy; an even count averages the two middle values, so {1, 2, 3, 4} gives 2.5.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

struct Program {
    std::string label;
    std::vector<std::string> argv;  // the reply's path is appended
    // One entry per measured run, with the warm-up left out.
    std::vector<double> cpuMs, peakMb;
};

struct Goal {
    std::string label;
    // A goal is met when value is at most goal.
    double value, goal;
    std::string note;
};

}  // namespace

int main(int argc, char** argv) {
    int runs = 0;
    bool quick = false;  // 10k only, for trying a change
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // rfind at position 0 tests for a prefix; with no --runs, or --runs=0, the defaults below
        // apply.
        if (a.rfind("--runs=", 0) == 0) runs = std::atoi(a.c_str() + 7);
        if (a.rfind("--keep=", 0) == 0) keep = a.substr(7);
        if (a == "--quick") quick = true;
    }
    // Helper programs are looked for beside this executable, wherever it is started from.
    const fs::path here = fs::canonical("/proc/self/exe").parent_path();
    const std::string ours = (here / "reply_read_ours").string();
    const std::string plain = (here / "reply_read_plain").string();

    fs::path dir;
    // A kept folder is not removed at the end, and replies already in it are read again as they
    // are rather than rebuilt.
    if (!keep.empty()) {
        dir = keep;
        fs::create_directories(dir);
    } else {
        std::string tmpl = (fs::temp_directory_path() / "reply-bench-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, so tmpl then holds the folder's name.
        if (!mkdtemp(tmpl.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        dir = tmpl;
    }

    std::vector<int> sizes = {1000, 10000, 100000};
    const char* large = std::getenv("REPLY_BENCH_LARGE");
    const bool withLarge = large && std::string(large) == "1";
    if (withLarge) sizes.push_back(300000);
    std::map<int, double> replyMb;
    std::map<int, std::vector<Program>> results;
    bool agreed = true;
    for (int records : sizes) {
        // Quick mode measures only 10k and returns before the goals, which need the 1k and 100k
        // results.
        if (quick && records != 10000) continue;
        const fs::path file = dir / ("reply-" + std::to_string(records) + ".xml");
        if (!fs::exists(file)) {
            const std::string doc = Reply(records);
            std::ofstream(file, std::ios::binary)
                .write(doc.data(), static_cast<std::streamsize>(doc.size()));
        }
        replyMb[records] = static_cast<double>(fs::file_size(file)) / 1e6;
        // The order matters: index 0 is ours and index 4 the store road, as the goals below read
        // them.
        std::vector<Program> programs = {
            {"ours", {ours}, {}, {}},
            {"plain SAX", {plain, "sax"}, {}, {}},
            {"plain SAX sliced", {plain, "sax-sliced"}, {}, {}},
            {"plain xmlTextReader", {plain, "reader"}, {}, {}},
            {"plain SAX into one store", {plain, "sax-store"}, {}, {}}};
        // Without --runs, 3 measured runs at 100k records and above, 9 below.
        const int n = runs > 0 ? runs : (records >= 100000 ? 3 : 9);
        std::printf("reply of %d records: %.1f MB, %d runs each after a warm-up\n", records,
                    replyMb[records], n);
        std::fflush(stdout);
        // The first run at each size, whichever program it is, is what all later runs at that size
        // must agree with.
        Run first{};
        bool haveFirst = false;
        for (int round = -1; round < n; ++round) {
            for (size_t k = 0; k < programs.size(); ++k) {
                // Turn the order every round so no program always runs first.
                Program& p = programs[(k + static_cast<size_t>(round + 1)) % programs.size()];
                std::vector<std::string> args = p.argv;
                args.push_back(file.string());
                Run r;
                if (!RunOnce(args, r)) {
                    std::fprintf(stderr, "bench: %s failed on %s\n", p.label.c_str(), file.c_str());
                    return 1;
                }
                if (!haveFirst) {
                    first = r;
                    haveFirst = true;
                } else if (r.records != first.records || r.fields != first.fields ||
                           r.bytes != first.bytes) {
                    std::fprintf(stderr,
                                 "bench: %s read %ld records, %ld values, %ld bytes; another "
                                 "program %ld, %ld, %ld\n",
                                 p.label.c_str(), r.records, r.fields, r.bytes, first.records,
                                 first.fields, first.bytes);
                    // A disagreement is reported but the bench goes on; the exit status is 1 once
                    // all sizes are done.
                    agreed = false;
                }
                // Warm-up runs are still checked for agreement, just not recorded.
                if (round < 0) continue;  // warm-up
                p.cpuMs.push_back(static_cast<double>(r.cpuUs) / 1e3);
                // Kilobytes to decimal megabytes: 1,000 kB is 1.024 MB.
                p.peakMb.push_back(static_cast<double>(r.peakKb) * 1024 / 1e6);
            }
        }
        for (const Program& p : programs)
            std::printf("  %-22s CPU %9.2f ms   resident growth %8.1f MB (%.2fx the reply)\n",
                        p.label.c_str(), Median(p.cpuMs), Median(p.peakMb),
                        Median(p.peakMb) / replyMb[records]);
        std::fflush(stdout);
        results[records] = std::move(programs);
    }
    if (keep.empty()) fs::remove_all(dir);
    if (!agreed) return 1;
    if (quick) return 0;

    // Index 0 is ours, so the search covers only the plain roads and keeps the one with the lowest
    // median CPU.
    auto best = [&](int records) {
        const std::vector<Program>& ps = results[records];
        size_t b = 1;
        for (size_t k = 2; k < ps.size(); ++k)
            if (Median(ps[k].cpuMs) < Median(ps[b].cpuMs)) b = k;
        return ps[b];
    };
    std::vector<Goal> goals;
    std::vector<int> goalSizes = {10000, 100000};
    if (withLarge) goalSizes.push_back(300000);
    for (int records : goalSizes) {
        const Program& o = results[records][0];
        const Program b = best(records);
        // 10000 becomes "10k".
        const std::string k = std::to_string(records / 1000) + "k";
        goals.push_back({"reply read " + k + ", CPU / plain", Median(o.cpuMs) / Median(b.cpuMs),
                         1.2, "the best plain road: " + b.label});
        goals.push_back({"reply read " + k + ", peak / reply bytes",
                         Median(o.peakMb) / replyMb[records], 2.0,
                         "resident growth while reading"});
        // The leanest road to a table: SAX into one reserved store.
        const Program& store = results[records][4];
        goals.push_back({"reply read " + k + ", CPU / SAX into one store",
                         Median(o.cpuMs) / Median(store.cpuMs), 1.2, "one store per table"});
        goals.push_back({"reply read " + k + ", peak / SAX into one store",
                         Median(o.peakMb) / Median(store.peakMb), 1.3,
                         "resident growth while reading"});
    }
    // Linear: the cost per record at 100k against that at 1k (first reads
    // both, so the 1k figure carries the one-off costs of a fresh process).
    const Program& o1 = results[1000][0];
    const Program& o100 = results[100000][0];
    // Equal cost per record gives 1; for example, 50 ms at 1k and 4,000 ms at 100k give 0.04 /
    // 0.05 = 0.8.
    goals.push_back({"reply read CPU per record 100k / 1k",
                     (Median(o100.cpuMs) / 100000) / (Median(o1.cpuMs) / 1000), 1.25,
                     "linear from 1k to 100k records"});
    goals.push_back({"reply read peak per record 100k / 1k",
                     (Median(o100.peakMb) / 100000) / (Median(o1.peakMb) / 1000), 1.25,
                     "linear from 1k to 100k records"});

    std::printf("\nmedian ratios (ours / baseline doing the same work):\n");
    bool met = true;
    for (const Goal& g : goals) {
        const bool ok = g.value <= g.goal;
        met = met && ok;
        std::printf("  %-40s %.2fx  (goal <= %.2f) %s; %s\n", g.label.c_str(), g.value, g.goal,
                    ok ? "met" : "not met", g.note.c_str());
    }
    std::string load;
    // The load at the end is printed to show how busy the machine was during the runs.
    std::getline(std::ifstream("/proc/loadavg"), load);
    std::printf("  (load average at the end: %s)\n", load.c_str());
    return 0;
}
