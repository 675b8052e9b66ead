#include "shell/RegionLogin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "foundation/IniFile.h"
#include "foundation/ProgramFolder.h"
#include "foundation/Prompter.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitLog.h"
#include "platform/http/HttpGetClient.h"
#include "shell/RegionConfig.h"
#include "shell/UpdateManifest.h"

namespace pwmt {

namespace fs = std::filesystem;

namespace {
// A file of the program folder that could not be written, with the reason.
class EWriteFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string CannotWrite(const fs::path& path, int errnum) {
    return "无法写入 " + path.string() + "：" + SystemErrorText(errnum);
}

// Written beside the file and renamed over it: no half-written copy stays.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::path tmp = path;
    tmp += ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw EWriteFailed(CannotWrite(path, errno));
    int error = 0;
    for (size_t done = 0; done < bytes.size() && error == 0;) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    std::error_code ec;
    if (error == 0) {
        fs::rename(tmp, path, ec);
        if (ec) error = ec.value();
    }
    if (error != 0) {
        fs::remove(tmp, ec);
        throw EWriteFailed(CannotWrite(path, error));
    }
}

// False when something is there and stays.
bool RemoveIfPresent(const fs::path& path, int* error = nullptr) {
    std::error_code ec;
    fs::remove(path, ec);
    if (ec && error) *error = ec.value();
    return !ec;
}

// What one base gave: the configuration saved (else the run tries the next
// base or ends), and whether the manifest could be kept when it came.
struct BaseResult {
    bool configuration = false;
    bool manifestSaved = false;
    std::string manifestFailure;  // the manifest came but could not be saved
};

// Both GETs from one base. A configuration that came but cannot be saved
// is raised as EWriteFailed: another server would not help.
BaseResult DownloadFrom(HttpGetClient& client, const std::string& base,
                        const HttpGetOptions& options) {
    BaseResult result;
    std::string configuration;
    try {
        configuration = client.Get(base + "/netupdate.html", options);
    } catch (const std::exception&) {
        return result;
    }
    WriteFile(ProgramPath("netupdate.ini"), configuration);
    result.configuration = true;
    std::string manifest;
    try {
        manifest = client.Get(base + "/Update.ini", options);
    } catch (const std::exception&) {
        RemoveIfPresent(ProgramPath("tmp.ini"));
        return result;
    }
    try {
        WriteFile(ProgramPath("tmp.ini"), manifest);
        result.manifestSaved = true;
    } catch (const EWriteFailed& e) {
        result.manifestFailure = e.what();
        RemoveIfPresent(ProgramPath("tmp.ini"));
    }
    return result;
}

const char kCaption[] = "系统提示";
const char kInstalledVersion[] = "本次使用已安装的版本登录。";
const char kCheckFolder[] = "请检查程序文件夹是否可写、磁盘空间是否足够。";

// A log line (when the log can still be written), with the technical detail
// the user is spared.
void Log(const std::string& text, const std::string& detail = {}) {
    try {
        TUtilLog::LogError("TForm_PWMTLogin", "TLogin", text + (detail.empty() ? "" : " " + detail),
                           "DownFile");
    } catch (const std::exception&) {
    }
}

// Tells the user and leaves a log line.
void Tell(PromptIcon icon, const std::string& text, const std::string& detail = {}) {
    Log(text, detail);
    CurrentPrompter().Message(icon, kCaption, text);
}

// Writes the key unless it already holds the value: a folder that cannot be
// written costs nothing when nothing has to change.
void WriteIfChanged(const IniFile& ini, const std::string& section, const std::string& key,
                    const std::string& value) {
    try {
        if (ini.Read(section, key) == value) return;
    } catch (const EIniError&) {
        // Unreadable: written anew.
    }
    ini.WriteString(section, key, value);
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
    WriteIfChanged(ini, "Download", "Area", Trim(caption));
    WriteIfChanged(ini, "Download", "AREAE", Trim(regionWord));
}

int HasNewVersion() {
    IniFile manifest(ProgramPath("tmp.ini"));
    if (!manifest.Exists()) return 0;
    return ManifestNamesNewer(manifest, IniFile(ProgramPath("history.ini"))) ? 1 : 0;
}

DownFileResult DownFile(const std::string& caption, const DownFileEvents& events) {
    const auto stopTimer = [&] {
        if (events.StopTimer) events.StopTimer();
    };
    try {
        std::optional<Region> region = RegionByCaption(Trim(caption));
        if (!region) return DownFileResult::Failed;
        // sys/update.ini only remembers the region and its addresses for the
        // next start: the login goes on without them, told once. No update
        // starts from a run whose region could not be kept: the installed
        // version logs in.
        bool updateIniKept = true;
        const auto updateIniFailed = [&](const char* what, const EIniError& e) {
            if (!updateIniKept) {
                Log(std::string(what) + e.what());
                return;
            }
            updateIniKept = false;
            Tell(PromptIcon::Warning,
                 std::string(what) + e.what() + "\r\n登录将继续进行，" + kInstalledVersion);
        };
        try {
            WriteArea(caption, region->Word);
        } catch (const EIniError& e) {
            updateIniFailed("无法保存所选地区：", e);
        }
        if (events.SetRegionCode) events.SetRegionCode(region->Code);

        IniFile update(ProgramPath("sys/update.ini"));
        const std::string primary =
            update.ReadString("Download", "URL", "") + "/pwmt/" + region->Word;
        const std::string fallback =
            update.ReadString("Download", "URL1", "") + "/pwmt/" + region->Word;

        HttpGetOptions options;
        options.ReadTimeoutMs = 5000;
        options.ConnectTimeoutMs = 10000;
        options.Kind = TransferKind::RegionLogin;
        std::optional<HttpGetProxy> proxy = ProxyForDownloads(GetProxyState());
        if (!proxy) {
            CurrentPrompter().Message(PromptIcon::Information, kCaption, "代理端口设置有误！");
            return DownFileResult::Failed;
        }
        options.Proxy = *proxy;

        int staleError = 0;
        const bool staleGone = RemoveIfPresent(ProgramPath("tmp.ini"), &staleError);
        HttpGetClient client;
        BaseResult got;
        try {
            got = DownloadFrom(client, primary, options);
            if (!got.configuration) got = DownloadFrom(client, fallback, options);
        } catch (const EWriteFailed& e) {
            stopTimer();
            Tell(PromptIcon::Error,
                 std::string("无法保存地区配置：") + e.what() + "\r\n" + kCheckFolder);
            return DownFileResult::Failed;
        }
        if (!got.configuration) {
            stopTimer();
            CurrentPrompter().Message(PromptIcon::Error, kCaption, NetworkErrorMessage());
            return DownFileResult::Failed;
        }
        // A stale manifest that stays would be checked as if it were new.
        const bool manifestUsable = got.manifestSaved || (staleGone && got.manifestFailure.empty());
        if (!manifestUsable && got.manifestFailure.empty())
            got.manifestFailure = CannotWrite(ProgramPath("tmp.ini"), staleError);
        if (!manifestUsable) {
            Tell(PromptIcon::Warning, "无法保存更新清单：" + got.manifestFailure +
                                          "\r\n本次不检查更新，" + kInstalledVersion);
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
            // Without the new server address the program would talk to the old one.
            try {
                const fs::path settingPath = ProgramPath("Sys/Setting.ini");
                struct stat st {};
                if (::stat(settingPath.c_str(), &st) == 0)
                    ::chmod(settingPath.c_str(), st.st_mode | S_IWUSR);
                WriteIfChanged(IniFile(settingPath), "BASIC", "HttpSvr", httpSvr);
            } catch (const EIniError& e) {
                stopTimer();
                Tell(PromptIcon::Error,
                     std::string("无法保存服务器地址：") + e.what() + "\r\n" + kCheckFolder);
                return DownFileResult::Failed;
            }
            // The portal and update addresses keep their last saved values.
            try {
                for (const auto& [key, value] : values)
                    if (!Trim(value).empty()) WriteIfChanged(update, "Download", key, Trim(value));
            } catch (const EIniError& e) {
                updateIniFailed("无法保存地区网址：", e);
            }
        }

        const std::string version = Trim(produceVersion).empty() ? "0" : Trim(produceVersion);
        if (!manifestUsable || HasNewVersion() == 0) return DownFileResult::Success;
        if (!updateIniKept) {
            Log("发现新版本，" + ProgramPath("sys/update.ini").string() + " 无法写入，本次不更新");
            return DownFileResult::Success;
        }

        // A newer module that cannot be installed now: the installed version
        // still works, so the user is told and logs in with it.
        std::optional<fs::path> updater = FindUpdater();
        if (!updater) {
            Tell(PromptIcon::Warning, "发现新版本，但程序文件夹 " + ProgramFolder().string() +
                                          " 中没有更新程序（JsbUpdate 或 Update）。\r\n" +
                                          kInstalledVersion);
            return DownFileResult::Success;
        }
        // The date goes in first: the updater reads it.
        try {
            IniFile(ProgramPath("Sys/Setting.ini")).WriteString("SPOT", "DOWN_DATE", version);
        } catch (const EIniError& e) {
            Tell(PromptIcon::Warning, std::string("无法启动更新，更新日期未能保存：") + e.what() +
                                          "\r\n" + kInstalledVersion);
            return DownFileResult::Success;
        }
        QProcess process;
        process.setProgram(QString::fromStdString(updater->string()));
        process.setWorkingDirectory(QString::fromStdString(ProgramFolder().string()));
        if (!process.startDetached()) {
            Tell(PromptIcon::Warning,
                 "无法启动更新程序 " + updater->string() + "。\r\n" + kInstalledVersion,
                 process.errorString().toStdString());
            return DownFileResult::Success;
        }
        if (events.EndProgram) events.EndProgram();
        return DownFileResult::UpdaterStarted;
    } catch (const std::exception& e) {
        // Nothing on this road ends without a word.
        stopTimer();
        Tell(PromptIcon::Error, std::string("登录失败：") + ClerkMessage(e),
             TechnicalDetailHidden(e) ? e.what() : "");
        return DownFileResult::Failed;
    }
}

}  // namespace pwmt
