#include "ui/MainWndSystem.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>

#include "install/Records.h"
#include "platform/Clock.h"
#include "platform/FolderBrowser.h"
#include "platform/Paths.h"
#include "platform/ShellOpen.h"
#include "utils/Files.h"
#include "utils/Language.h"
#include "utils/System.h"
#include "utils/Text.h"

namespace {

using Utils::Narrow;

uint64_t FreeBytes(const std::wstring& folder) {
    Utils::HardDiskManager disk;
    return disk.CheckFreeSpace(folder) ? disk.m_FreeBytesForCaller : 0;
}

void OpenUrl(const std::wstring& url) { Platform::OpenUrl(Narrow(url)); }

void StartProgram(const std::wstring& program, const std::wstring& folder) {
    Platform::StartDetached(Narrow(program), {}, Narrow(folder));
}

FolderBrowse::Answer BrowseFolder(const FolderBrowse::Question& question, std::stop_token stop) {
    const Platform::ChooserAnswer answer = Platform::BrowseForFolder(
        {Narrow(question.title), Narrow(question.startFolder), question.parentWindow}, std::move(stop));
    FolderBrowse::Answer result{answer.shown, std::nullopt};
    if (answer.folder) result.folder = Utils::ToWide(*answer.folder, Utils::kCodePageUtf8);
    return result;
}

// Whether this process may make files in `folder`, or, while it does not
// exist yet, in its nearest existing parent: tried with a file of its own
// that goes again at once, since rights, read-only disks and access lists
// all have their say and only the attempt hears every one of them.
bool CanWriteInto(const std::wstring& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path level = fs::path(Utils::ToNarrow(folder, Utils::kCodePageUtf8));
    while (!level.empty() && !fs::is_directory(level, ec)) {
        if (level == level.parent_path()) return false;
        level = level.parent_path();
    }
    if (level.empty()) return false;
    static std::atomic<unsigned> counter{0};
    const fs::path probe = level / (".lexivar-setup-probe-" + std::to_string(Platform::CurrentProcessId()) +
                                    "-" + std::to_string(counter++));
    // "x": never an existing file, nor one a link points to.
    std::FILE* file = std::fopen(probe.string().c_str(), "wx");
    if (!file) return false;
    std::fclose(file);
    fs::remove(probe, ec);
    return true;
}

bool ConsoleUserIsAdmin() {
    std::wstring user;
    return Utils::GetConsoleUserName(user) && Utils::IsAdminAccount(user);
}

}  // namespace

void FillSystemDefaults(MainWndEnvironment& env) {
    if (!env.findProcess) env.findProcess = [](const std::wstring& name) { return FindProcessByName(name); };
    if (!env.freeBytes) env.freeBytes = &FreeBytes;
    if (!env.canWriteInto) env.canWriteInto = &CanWriteInto;
    if (!env.checkNetwork) env.checkNetwork = [] { return Utils::CheckNetwork(); };
    if (!env.consoleUserIsAdmin) env.consoleUserIsAdmin = &ConsoleUserIsAdmin;
    if (!env.processIsAdmin) env.processIsAdmin = [] { return Utils::IsProcessAdmin(); };
    if (!env.openUrl) env.openUrl = &OpenUrl;
    if (!env.startProgram) env.startProgram = &StartProgram;
    if (!env.browseFolder) env.browseFolder = &BrowseFolder;
    if (!env.desktopLocale) env.desktopLocale = Utils::DesktopLocaleName();
    if (env.appStore.empty())
        env.appStore =
            Utils::ToWide(Platform::FileNamePart(Platform::ExecutablePath()), Utils::kCodePageUtf8);
}
