// The update check of the region login on a manifest of as many sections as
// an INI file may hold (1,000), against a baseline that reads both files once
// and looks the modules up in a hash map of the history: the check reads each
// file once, so it costs a small multiple of the plain reading.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>

#include "foundation/IniFile.h"
#include "shell/UpdateManifest.h"
#include "support/RatioReporter.h"

namespace fs = std::filesystem;

namespace {
fs::path g_dir;

// Every module installed with the date the manifest names: nothing is newer,
// so every section is looked at.
void WriteFiles(size_t sections) {
    std::string manifest, history;
    for (size_t i = 0; i < sections; ++i) {
        const std::string n = std::to_string(i);
        manifest += "[File" + n + "]\r\nName=module" + n +
                    ".dll\r\nDate=2026-05-01\r\nSize=" + std::to_string(100000 + i) + "\r\n";
        history += "[module" + n + "_dll]\r\nDate=2026-05-01\r\n";
    }
    std::ofstream(g_dir / "tmp.ini", std::ios::binary) << manifest;
    std::ofstream(g_dir / "history.ini", std::ios::binary) << history;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// section -> key -> value, lower-cased names, first wins; one pass.
using Plain = std::unordered_map<std::string, std::unordered_map<std::string, std::string>>;
Plain ParsePlain(std::string_view text) {
    Plain out;
    std::unordered_map<std::string, std::string>* current = nullptr;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line.front() == '[') {
            std::string name(line.substr(1, line.find(']') - 1));
            for (char& c : name) c = static_cast<char>(std::tolower(c));
            current = &out[name];
            continue;
        }
        const size_t eq = line.find('=');
        if (!current || eq == std::string_view::npos) continue;
        std::string key(line.substr(0, eq));
        for (char& c : key) c = static_cast<char>(std::tolower(c));
        current->try_emplace(key, line.substr(eq + 1));
    }
    return out;
}

void BM_ManifestCheck(benchmark::State& state) {
    const pwmt::IniFile manifest(g_dir / "tmp.ini"), history(g_dir / "history.ini");
    for (auto _ : state) benchmark::DoNotOptimize(pwmt::ManifestNamesNewer(manifest, history));
}

void BM_PlainManifestCheck(benchmark::State& state) {
    for (auto _ : state) {
        const Plain manifest = ParsePlain(ReadAll(g_dir / "tmp.ini"));
        const Plain history = ParsePlain(ReadAll(g_dir / "history.ini"));
        bool newer = false;
        for (const auto& [section, keys] : manifest) {
            std::string name = keys.count("name") ? keys.at("name") : "null";
            for (char& c : name) c = c == '.' ? '_' : static_cast<char>(std::tolower(c));
            const auto h = history.find(name);
            const std::string installed =
                h != history.end() && h->second.count("date") ? h->second.at("date") : "2000-01-01";
            newer = newer || (keys.count("date") ? keys.at("date") : "") > installed;
        }
        benchmark::DoNotOptimize(newer);
    }
}

BENCHMARK(BM_ManifestCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainManifestCheck)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv) {
    g_dir = fs::temp_directory_path() / ("bench-manifest-" + std::to_string(getpid()));
    fs::create_directories(g_dir);
    WriteFiles(pwmt::kIniMaxSections);
    std::printf("manifest of %zu sections: %.1f KB\n", pwmt::kIniMaxSections,
                static_cast<double>(fs::file_size(g_dir / "tmp.ini")) / 1024.0);
    pwmt::bench::InitializeWithDefaults(argc, argv);
    pwmt::bench::RatioReporter reporter(
        {{"update check, 1,000 sections", "BM_ManifestCheck", "BM_PlainManifestCheck", 3.0}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const bool ok = reporter.PrintRatios();
    fs::remove_all(g_dir);
    return ok ? 0 : 1;
}
