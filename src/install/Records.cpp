/*
 * Reads and writes the traces of an installation: registry values through the registry helpers,
 * "set.ini" and the analytics ini through the private-profile calls, and the analytics data folder
 * under application data. It also finds processes by image name. ReadInstallRecords fills the
 * struct that GetDefaultInstallDir later reads. WriteInstallRegistry may fill an empty uninstaller
 * path for its caller. Every folder comparison goes through FolderKey, so two spellings of one
 * place count as equal.
 */
#include "install/Records.h"

#include <cwchar>
#include <cwctype>
#include <filesystem>

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/PrivateProfile.h"
#include "platform/ProcessList.h"
#include "utils/Files.h"
#include "utils/Guid.h"
#include "utils/Registry.h"
#include "utils/Text.h"

namespace {

namespace fs = std::filesystem;

using Utils::IsFile;
using Utils::Narrow;

// Narrow strings from the platform layer are taken as UTF-8 here, and Narrow turns them back the
// same way.
std::wstring Wide(const std::string& text) { return Utils::ToWide(text, Utils::kCodePageUtf8); }

// Joins a name to a folder with the system's own separator, as the records
// and the programs that read them (the uninstaller, the product) expect.
std::wstring Join(const std::wstring& folder, const wchar_t* name) {
    return folder + static_cast<wchar_t>(Platform::kPathSeparator) + name;
}

// A folder as the file system compares it: taken as a folder ("x/" and "x"
// are the same place), and on Windows without regard to case, as its file
// systems name one folder by any case of its name.
std::wstring FolderKey(const std::wstring& folder) {
#if defined(_WIN32)
    // Appending "" adds a trailing separator, so "x" and "x/" both end in one; lexically_normal
    // drops "." parts and folds ".." by text alone, without touching the disk. For example,
    // "c:\a\.\b" becomes "C:\A\B\".
    std::wstring key = (fs::path(folder) / "").lexically_normal().wstring();
    for (wchar_t& c : key) c = static_cast<wchar_t>(std::towupper(c));
    return key;
#else
    // Without the upper-casing step, names that differ only in case stay different folders here.
    return Wide((fs::path(Narrow(folder)) / "").lexically_normal().string());
#endif
}

std::wstring AppDataFolder() { return Wide(Platform::GetKnownFolder(Platform::KnownFolder::AppData)); }

std::wstring LocalTimeText() {
    const Platform::LocalTime t = Platform::GetLocalTime();
    wchar_t buf[64];
    // Zero-padded fields with the month counted from 1, as GetLocalTime gives it; the text is far
    // shorter than the 64-character buffer.
    std::swprintf(buf, 64, L"%d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

void WriteIni(const std::wstring& section, const std::wstring& key, const std::wstring& value,
              const std::wstring& file) {
    // The file name is narrowed to UTF-8 for the platform call.
    Platform::WritePrivateProfileStringW(section, &key, &value, Narrow(file));
}

}  // namespace

uint32_t FindProcessByName(const std::wstring& imageName) {
    // An empty name answers 0 without searching.
    if (imageName.empty()) return 0;
    const auto ids = Platform::FindProcessesByImageName(Narrow(imageName), true);
    // When several processes match, the first id the platform list gives wins.
    return ids.empty() ? 0 : ids.front();
}

std::wstring GetAnalyticsDataDir() {
    const std::wstring base = AppDataFolder();
    // An unknown application data folder yields an empty path, which WriteSetIni takes as "no
    // analytics folder".
    return base.empty() ? std::wstring() : Join(Join(base, L"ZeRinData"), L"Lexivar");
}

InstallRecords ReadInstallRecords() {
    InstallRecords records;
    uint32_t type = 0;
    // A failed read clears the field, so a partly filled value never counts as a record; the value
    // type is not checked.
    if (!Utils::ReadRegString(L"InstallPath", type, records.registeredInstallPath))
        records.registeredInstallPath.clear();
    if (!Utils::ReadRegString(L"UnInstallEp", type, records.registeredUninstEp))
        records.registeredUninstEp.clear();
    // Only the folder recorded: the uninstaller is assumed at "<folder>/uninst.ep", which
    // GetDefaultInstallDir then checks on disk.
    if (records.registeredUninstEp.empty() && !records.registeredInstallPath.empty())
        records.registeredUninstEp = Join(records.registeredInstallPath, L"uninst.ep");
    return records;
}

bool HoldsProduct(const std::wstring& folder) {
    return !folder.empty() && IsFile(Join(folder, L"lexivar.exe"));
}

std::wstring GetDefaultInstallDir(const InstallRecords& records, bool consoleUserIsAdmin,
                                  bool processIsAdmin) {
    // A recorded folder whose uninstaller file is gone is not reused, and the default is chosen
    // afresh.
    if (!records.registeredInstallPath.empty() && IsFile(records.registeredUninstEp))
        return records.registeredInstallPath;
    std::wstring base;
    if (consoleUserIsAdmin && processIsAdmin && !AppDataFolder().empty())
        base = Join(AppDataFolder(), L"kavro");
    else
        base = Wide(Platform::GetKnownFolder(Platform::KnownFolder::ProgramFiles));
    return Join(base, L"Lexivar");
}

bool IsSameFolder(const std::wstring& a, const std::wstring& b) {
    // An empty path never matches, not even another empty one.
    if (a.empty() || b.empty()) return false;
    return FolderKey(a) == FolderKey(b);
}

bool IsDefaultInstallDir(const std::wstring& folder, const std::wstring& defaultInstallDir) {
    return IsSameFolder(folder, defaultInstallDir);
}

bool KeepsPreviousVersion(const std::wstring& registeredInstallPath, const std::wstring& installFolder) {
    if (!IsSameFolder(registeredInstallPath, installFolder)) return false;
    // A missing file or key reads as "true", so only an explicit "false" keeps the earlier
    // version.
    const std::wstring value = Platform::GetPrivateProfileStringW(L"Uninstall", L"IsOverride", L"true", 20,
                                                                  Narrow(Join(installFolder, L"set.ini")));
    return value == L"false";
}

void WriteInstallRegistry(const std::wstring& installDir, std::wstring& uninstallerEpPath) {
    Utils::WriteRegString(L"InstallPath", installDir);
    // The derived path is written back into the caller's string, so the caller sees the path that
    // was checked.
    if (uninstallerEpPath.empty()) uninstallerEpPath = Join(installDir, L"uninst.ep");
    // "InstallPath" is written every time; "UnInstallEp" only when that file exists.
    if (IsFile(uninstallerEpPath)) Utils::WriteRegString(L"UnInstallEp", uninstallerEpPath);
}

std::string ReadInstalledVersion() {
    uint32_t type = 0;
    std::wstring version;
    // An unreadable value gives an empty version, the same as "none recorded".
    if (!Utils::ReadRegString(L"InstallVersion", type, version)) return {};
    return Narrow(version);
}

bool WriteInstalledVersion(const std::string& version) {
    return Utils::WriteRegString(L"InstallVersion", Wide(version));
}

void WriteSetIni(const std::wstring& installDir, const std::wstring& appStore, bool usageStatistics) {
    const std::wstring setIni = Join(installDir, L"set.ini");
    WriteIni(L"Install", L"APPStore", appStore, setIni);
    WriteIni(L"Install", L"AppName", L"Lexivar", setIni);
    // Each call makes a new GUID, so writing set.ini again replaces the device id.
    WriteIni(L"Install", L"DeviceID", Utils::CreateGuidString(), setIni);
    WriteIni(L"Install", L"IsEnableAppSensors", usageStatistics ? L"true" : L"false", setIni);
    const std::wstring dataDir = GetAnalyticsDataDir();
    // The Install keys above are already written; the analytics pointer and ini follow only when
    // the folder exists or can be made.
    if (dataDir.empty() || !Utils::CreateDirectories(dataDir)) return;
    const std::wstring analyticsIni = Join(dataDir, L"ZRAnalytics.ini");
    WriteIni(L"Install", L"ZRAnalyticsIni", analyticsIni, setIni);
    WriteIni(L"Init", L"UpdateTime", LocalTimeText(), analyticsIni);
}
