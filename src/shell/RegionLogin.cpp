#include "RegionLogin.h"

#include <sys/stat.h>

#include <QProcess>
#include <QString>
#include <filesystem>
#include <fstream>

#include "HttpGetClient.h"
#include "IniFile.h"
#include "ProgramFolder.h"
#include "Prompter.h"
#include "RegionConfig.h"
#include "TextUtil.h"
#include "UpdateManifest.h"

namespace pwmt {

namespace fs = std::filesystem;

namespace {
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::path tmp = path;
    tmp += ".tmp";
    try {
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            if (!out) throw std::runtime_error("cannot write " + path.string());
            out << bytes;
            if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
        }
        fs::rename(tmp, path);
    } catch (...) {
        std::error_code ec;
        fs::remove(tmp, ec);  // no half-written copy stays behind
        throw;
    }
}

void RemoveIfPresent(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// Both GETs from one base; false when the configuration could not be had.
bool DownloadFrom(HttpGetClient& client, const std::string& base, const HttpGetOptions& options) {
    try {
        WriteFile(ProgramPath("netupdate.ini"), client.Get(base + "/netupdate.html", options));
    } catch (const std::exception&) {
        return false;
    }
    try {
        WriteFile(ProgramPath("tmp.ini"), client.Get(base + "/Update.ini", options));
    } catch (const std::exception&) {
        RemoveIfPresent(ProgramPath("tmp.ini"));
    }
    return true;
}

std::optional<fs::path> FindUpdater() {
    for (const char* name : {"JsbUpdate", "JsbUpdate.exe", "Update", "Update.exe"}) {
        fs::path p = ProgramPath(name);
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}
}  // namespace

const std::vector<Region>& Regions() {
    static const std::vector<Region> regions = {
        {"岚江省", "lanjiangsheng", "0"}, {"棠陵地区", "tangling", "1"},
        {"梧川地区", "wuchuan", "4"},     {"岙北地区", "aobei", "8"},
        {"汀湾地区", "tingwan", "5"},     {"屿青地区", "yuqing", "6"},
        {"溪云地区", "xiyun", "9"},       {"埠石地区", "bushi", "7"},
        {"沙白地区", "shabai", "3"},      {"澜港地区", "langang", "2"},
    };
    return regions;
}

std::optional<Region> RegionByCaption(const std::string& caption) {
    for (const Region& r : Regions())
        if (caption == r.Caption) return r;
    return std::nullopt;
}

std::string NetworkErrorMessage() {
    return "网络连接错误，请检查以下情况：  "
           "\r\n1.计算机是否接连到互联网；\r\n2.是否正确选择所在地区；\r\n"
           "3.是否正确设置代理服务器。";
}

void WriteArea(const std::string& caption, const std::string& regionWord) {
    IniFile ini(ProgramPath("sys/update.ini"));
    ini.WriteString("Download", "Area", Trim(caption));
    ini.WriteString("Download", "AREAE", Trim(regionWord));
}

int HasNewVersion() {
    IniFile manifest(ProgramPath("tmp.ini"));
    if (!manifest.Exists()) return 0;
    return ManifestNamesNewer(manifest, IniFile(ProgramPath("history.ini"))) ? 1 : 0;
}

DownFileResult DownFile(const std::string& caption, const DownFileEvents& events) {
    try {
        std::optional<Region> region = RegionByCaption(Trim(caption));
        if (!region) return DownFileResult::Failed;
        WriteArea(caption, region->Word);
        if (events.SetRegionCode) events.SetRegionCode(region->Code);

        IniFile update(ProgramPath("sys/update.ini"));
        const std::string primary =
            update.ReadString("Download", "URL", "") + "/pwmt/" + region->Word;
        const std::string fallback =
            update.ReadString("Download", "URL1", "") + "/pwmt/" + region->Word;

        HttpGetOptions options;
        options.ReadTimeoutMs = 5000;
        options.ConnectTimeoutMs = 10000;
        std::optional<HttpGetProxy> proxy = ProxyForDownloads(GetProxyState());
        if (!proxy) {
            CurrentPrompter().Message(PromptIcon::Information, "系统提示", "代理端口设置有误！");
            return DownFileResult::Failed;
        }
        options.Proxy = *proxy;

        RemoveIfPresent(ProgramPath("tmp.ini"));
        HttpGetClient client;
        if (!DownloadFrom(client, primary, options) && !DownloadFrom(client, fallback, options)) {
            if (events.StopTimer) events.StopTimer();
            CurrentPrompter().Message(PromptIcon::Error, "系统提示", NetworkErrorMessage());
            return DownFileResult::Failed;
        }

        const fs::path configPath = ProgramPath("netupdate.ini");
        const RegionConfig config = ReadRegionConfig(configPath);
        const std::string& produceVersion = config.ProduceVersion;
        const std::string& httpSvr = config.HttpSvr;
        const auto& values = config.Values;
        RemoveIfPresent(configPath);

        // The portal hosts are not marked as trusted sites: there is no such
        // zone for the embedded browser here.
        if (!httpSvr.empty()) {
            const fs::path settingPath = ProgramPath("Sys/Setting.ini");
            struct stat st {};
            if (::stat(settingPath.c_str(), &st) == 0)
                ::chmod(settingPath.c_str(), st.st_mode | S_IWUSR);
            IniFile(settingPath).WriteString("BASIC", "HttpSvr", httpSvr);
            for (const auto& [key, value] : values)
                if (!Trim(value).empty()) update.WriteString("Download", key, Trim(value));
        }

        const std::string version = Trim(produceVersion).empty() ? "0" : Trim(produceVersion);
        if (HasNewVersion() == 0) return DownFileResult::Success;

        std::optional<fs::path> updater = FindUpdater();
        // The date goes in first: the updater reads it.
        try {
            IniFile(ProgramPath("Sys/Setting.ini")).WriteString("SPOT", "DOWN_DATE", version);
        } catch (const std::exception& e) {
            CurrentPrompter().Message(PromptIcon::Error, "系统提示",
                                      std::string("无法写入更新日期：") + e.what());
            return DownFileResult::Failed;
        }
        if (!updater ||
            !QProcess::startDetached(QString::fromStdString(updater->string()), {},
                                     QString::fromStdString(ProgramFolder().string()))) {
            return DownFileResult::Failed;
        }
        if (events.EndProgram) events.EndProgram();
        return DownFileResult::UpdaterStarted;
    } catch (const std::exception&) {
        return DownFileResult::Failed;
    }
}

}  // namespace pwmt
