/*
 * Opens a local document or a web address through a launcher: the one given to SetDesktopLauncher
 * when set, otherwise the desktop's default-application helpers. A file must have a known document
 * type before anything is started, and an address must parse as http or https. On every failure
 * the reason goes to the log, and in most cases the user is shown the file's name or the address
 * to open by hand.
 */
#include "shell/DesktopOpen.h"

#include <QUrl>
#include <mutex>

#include "foundation/FileNames.h"
#include "foundation/UnitLog.h"
#include "foundation/UnitUtilSystem.h"
#include "platform/desktop/DesktopApplications.h"

namespace pwmt {

namespace {
// The replaceable launcher; it is read and written only while this mutex is held.
std::mutex g_launcherMutex;
DesktopLauncher g_launcher;

bool Launch(bool isFile, const std::string& target, std::string& why) {
    DesktopLauncher launcher;
    {
        std::lock_guard lock(g_launcherMutex);
        // Copied under the lock and called outside it, so a slow launcher never holds the lock,
        // and a replacement set meanwhile cannot destroy the function during the call.
        launcher = g_launcher;
    }
    // An empty std::function (nothing set, or nullptr passed) falls through to the desktop's own
    // helpers.
    if (launcher) return launcher(isFile, target, why);
    return isFile ? LaunchFileWithDefaultApplication(target, why)
                  : LaunchAddressWithDefaultApplication(target, why);
}
}  // namespace

void SetDesktopLauncher(DesktopLauncher launcher) {
    std::lock_guard lock(g_launcherMutex);
    g_launcher = std::move(launcher);
}

bool OpenFileOnDesktop(const std::string& path) {
    // The type comes from the file's bytes, so a script renamed to .pdf is refused here before any
    // launcher sees it.
    if (DocumentTypeOfFile(path).empty()) {
        TUtilLog::LogErrorQuietly("TDesktopOpen", "OpenFile", "not a document the program opens",
                                  path);
        TUtilSystem::ShowInfo(kNotADocument + ShownFileName(path));
        return false;
    }
    std::string why;
    if (Launch(true, path, why)) return true;
    TUtilLog::LogErrorQuietly("TDesktopOpen", "OpenFile", why, path);
    TUtilSystem::ShowInfo(kNoFileApplication + ShownFileName(path));
    return false;
}

bool OpenAddressOnDesktop(const std::string& address) {
    const QUrl url(QString::fromStdString(address));
    // A malformed address or any other scheme (file:, mailto:) is logged and refused without a
    // message to the user.
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) {
        TUtilLog::LogError("TDesktopOpen", "OpenAddress", "not an http or https address", address);
        return false;
    }
    // Percent-encoded, as the desktop takes a URI.
    const std::string uri = url.toString(QUrl::FullyEncoded).toStdString();
    std::string why;
    if (Launch(false, uri, why)) return true;
    TUtilLog::LogError("TDesktopOpen", "OpenAddress", why, address);
    TUtilSystem::ShowInfo(kNoBrowser + address);
    return false;
}

}  // namespace pwmt
