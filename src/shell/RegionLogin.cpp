#include "shell/RegionLogin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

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

// What one base gave: the configuration as it came (else the run tries the
// next base or ends), and whether the manifest could be kept when it came.
struct BaseResult {
    std::optional<std::string> configuration;
    std::string configurationUrl;
    bool manifestSaved = false;
    std::string manifestFailure;  // the manifest came but could not be saved
};

// Both GETs from one base. The configuration is read where it came, in
// memory: nothing has to be written for it. The manifest is kept as
// tmp.ini for the updater.
BaseResult DownloadFrom(HttpGetClient& client, const std::string& base,
                        const HttpGetOptions& options,
                        const std::function<void(const std::string&)>& log) {
    BaseResult result;
    result.configurationUrl = base + "/netupdate.html";
    try {
        result.configuration = client.Get(result.configurationUrl, options);
    } catch (const std::exception& e) {
        log("无法取得 " + result.configurationUrl + "：" + e.what());
        return result;
    }
    std::string manifest;
    try {
        manifest = client.Get(base + "/Update.ini", options);
    } catch (const std::exception& e) {
        log("无法取得 " + base + "/Update.ini：" + e.what());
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
const char kGoesOn[] = "登录将继续进行，";
const char kInstalledVersion[] = "本次使用已安装的版本登录。";

// A log line (when the log can still be written), with the technical detail
// the user is spared. The log is not one of the run's files: a line that
// cannot be written is given up without a word, as everywhere.
void Log(const std::string& text, const std::string& detail = {}) {
    try {
        TUtilLog::LogError("TForm_PWMTLogin", "TLogin", text + (detail.empty() ? "" : " " + detail),
                           "DownFile");
    } catch (const std::exception&) {
    }
}

// The reason of a failed write when it is the folder's rather than the
// file's (a read-only or full disk, no right to write there): every file
// there then fails alike. what names the file, then "：" and the reason.
std::optional<std::string> FolderWideReason(const std::string& what, const fs::path& file) {
    const std::string marker = file.string() + "：";
    const size_t at = what.rfind(marker);
    if (at == std::string::npos) return std::nullopt;
    const std::string reason = what.substr(at + marker.size());
    for (int errnum : {EROFS, ENOSPC, EACCES})
        if (reason == SystemErrorText(errnum)) return reason;
    return std::nullopt;
}

// Tells the user and leaves a log line.
void Tell(PromptIcon icon, const std::string& text, const std::string& detail = {}) {
    Log(text, detail);
    CurrentPrompter().Message(icon, kCaption, text);
}

// The run's writes into the program folder. None of them stops the login:
// the first failure of a file is told once, naming the file; the file is
// not tried again in this run, and what was to be written into it is held
// in memory, so the rest of the program uses the fetched values until it
// ends.
class RunWrites {
public:
    // Writes the key unless it already holds the value (a folder that
    // cannot be written costs nothing when nothing has to change). told:
    // the first line of the message when this is the file's first failure.
    void Ini(const IniFile& ini, const std::string& section, const std::string& key,
             const std::string& value, const std::string& told, const std::string& goesOn) {
        if (!Failed(ini.Path())) {
            try {
                bool same = false;
                try {
                    // The file's own value, and no other held from an
                    // earlier run that failed (the write drops it).
                    same =
                        ini.Load().Read(section, key) == value && ini.Read(section, key) == value;
                } catch (const EIniError&) {
                    // Unreadable: written anew.
                }
                if (!same) ini.WriteString(section, key, value);
                return;
            } catch (const EIniError& e) {
                Report(ini.Path(), told + e.what(), goesOn);
            }
        }
        ini.HoldForThisRun(section, key, value);
    }
    // A failure of a file written otherwise; false when it was told before.
    // A cause all files of the folder share is told once, naming the
    // folder; the files it stops are named in the log.
    bool Report(const fs::path& file, const std::string& what, const std::string& goesOn) {
        const bool firstOfFile = failed_.insert(Key(file)).second;
        const std::optional<std::string> reason = FolderWideReason(what, file);
        if (!firstOfFile || (reason && !folderCauses_.insert(*reason).second)) {
            Log(what);
            return false;
        }
        if (!reason) {
            Tell(PromptIcon::Warning, what + "\r\n" + goesOn);
            return true;
        }
        // No right to write: the folder of the file; a read-only or full
        // disk: the program folder as a whole.
        const fs::path folder =
            *reason == SystemErrorText(EACCES) ? file.parent_path() : ProgramFolder();
        Tell(PromptIcon::Warning,
             "无法写入文件夹 " + folder.string() + "（" + *reason +
                 "），本次登录的所选地区、服务器地址和更新清单都不能保存。\r\n" + kGoesOn +
                 "本次使用新取得的设置和已安装的版本登录。",
             what);
        return true;
    }
    bool Failed(const fs::path& file) const { return failed_.count(Key(file)) != 0; }
    bool AnyFailed() const { return !failed_.empty(); }

private:
    static std::string Key(const fs::path& file) {
        return LowerAscii(file.lexically_normal().string());
    }
    std::set<std::string> failed_;
    std::set<std::string> folderCauses_;
};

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
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"Area", Trim(caption)},
                                     {"AREAE", Trim(regionWord)}}) {
        try {
            if (ini.Load().Read("Download", key) == value) continue;
        } catch (const EIniError&) {
            // Unreadable: written anew.
        }
        ini.WriteString("Download", key, value);
    }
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
        RunWrites writes;
        // sys/update.ini remembers the region and its addresses for the next
        // start. No update starts from a run that could not keep them: the
        // installed version logs in.
        const std::string updateIniGoesOn = std::string(kGoesOn) + kInstalledVersion;
        IniFile update(ProgramPath("sys/update.ini"));
        writes.Ini(update, "Download", "Area", Trim(caption), "无法保存所选地区：",
                   updateIniGoesOn);
        writes.Ini(update, "Download", "AREAE", Trim(region->Word), "无法保存所选地区：",
                   updateIniGoesOn);
        if (events.SetRegionCode) events.SetRegionCode(region->Code);

        const std::string primary =
            update.ReadString("Download", "URL", "") + "/pwmt/" + region->Word;
        const std::string fallback =
            update.ReadString("Download", "URL1", "") + "/pwmt/" + region->Word;

        HttpGetOptions options;
        options.ReadTimeoutMs = 5000;
        options.ConnectTimeoutMs = 10000;
        options.Kind = TransferKind::RegionLogin;
        // Both files are INI texts: what the INI reader would refuse is not
        // fetched whole.
        options.MaxBodyBytes = kIniMaxBytes;
        std::optional<HttpGetProxy> proxy = ProxyForDownloads(GetProxyState());
        if (!proxy) {
            CurrentPrompter().Message(PromptIcon::Information, kCaption, "代理端口设置有误！");
            return DownFileResult::Failed;
        }
        options.Proxy = *proxy;

        const fs::path manifestPath = ProgramPath("tmp.ini");
        int staleError = 0;
        const bool staleGone = RemoveIfPresent(manifestPath, &staleError);
        HttpGetClient client;
        const auto log = [](const std::string& text) { Log(text); };
        BaseResult got = DownloadFrom(client, primary, options, log);
        if (!got.configuration) got = DownloadFrom(client, fallback, options, log);
        if (!got.configuration) {
            stopTimer();
            CurrentPrompter().Message(PromptIcon::Error, kCaption, NetworkErrorMessage());
            return DownFileResult::Failed;
        }
        // A stale manifest that stays would be checked as if it were new.
        bool manifestUsable = got.manifestSaved || (staleGone && got.manifestFailure.empty());
        if (!manifestUsable && got.manifestFailure.empty())
            got.manifestFailure = CannotWrite(manifestPath, staleError);
        if (!manifestUsable)
            writes.Report(manifestPath, "无法保存更新清单：" + got.manifestFailure,
                          std::string(kGoesOn) + "本次不检查更新，使用已安装的版本登录。");

        const RegionConfig config = ParseRegionConfig(*got.configuration, got.configurationUrl);
        const std::string& produceVersion = config.ProduceVersion;
        const std::string& httpSvr = config.HttpSvr;

        // The portal hosts are not marked as trusted sites: there is no such
        // zone for the embedded browser here.
        if (!httpSvr.empty()) {
            const fs::path settingPath = ProgramPath("Sys/Setting.ini");
            struct stat st {};
            if (::stat(settingPath.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0)
                ::chmod(settingPath.c_str(), st.st_mode | S_IWUSR);
            writes.Ini(IniFile(settingPath), "BASIC", "HttpSvr", httpSvr, "无法保存服务器地址：",
                       std::string(kGoesOn) + "本次仍使用新的服务器地址，并使用已安装的版本登录。");
            // The portal and update addresses keep their last saved values
            // where the new ones are empty.
            for (const auto& [key, value] : config.Values)
                if (!Trim(value).empty())
                    writes.Ini(update, "Download", key, Trim(value), "无法保存地区网址：",
                               updateIniGoesOn);
        }

        const std::string version = Trim(produceVersion).empty() ? "0" : Trim(produceVersion);
        if (!manifestUsable) return DownFileResult::Success;
        try {
            if (HasNewVersion() == 0) return DownFileResult::Success;
        } catch (const EIniError& e) {
            // A manifest past the bounds, or a history that cannot be read:
            // as if no manifest had come.
            Tell(PromptIcon::Warning,
                 std::string("无法检查更新：") + e.what() + "\r\n" + kGoesOn + kInstalledVersion);
            return DownFileResult::Success;
        }
        if (writes.AnyFailed()) {
            Log("发现新版本，程序文件夹中有文件无法写入，本次不更新");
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
