#pragma once
// What the region login does without its window: the region table, the
// download run against the region server, the update check and the trusted
// host split. The window and its worker thread are in Unit_PWMTLogin.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/ProxyState.h"

namespace pwmt {

struct Region {
    const char* Caption;
    const char* Word;
    const char* Code;
};

// All ten regions; the login list shows the first nine.
const std::vector<Region>& Regions();
std::optional<Region> RegionByCaption(const std::string& caption);

// Modules of tmp.ini newer than installed in history.ini: 0 or 1.
int HasNewVersion();

// What the run tells the user and the main window. Every call comes from the
// worker thread; the implementation hands it to the user-interface thread.
struct DownFileEvents {
    std::function<void(const std::string& regionCode)> SetRegionCode;
    std::function<void()> StopTimer;
    std::function<void()> EndProgram;  // after the updater was started
};

enum class DownFileResult { Success, Failed, UpdaterStarted };

// The download run of the region login for the chosen caption.
DownFileResult DownFile(const std::string& caption, const DownFileEvents& events);

// Writes Area (caption) and AREAE (region word) into sys/update.ini.
void WriteArea(const std::string& caption, const std::string& regionWord);

// The four-line message when neither region server answers.
std::string NetworkErrorMessage();

}  // namespace pwmt
