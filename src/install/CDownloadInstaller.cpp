#include "install/CDownloadInstaller.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <utility>

#include "download/DownloaderFactory.h"
#include "download/PackageStaging.h"
#include "download/ResumeStore.h"
#include "install/InstallCodes.h"
#include "install/Records.h"
#include "utils/Files.h"
#include "utils/Log.h"
#include "utils/Text.h"

namespace {

namespace fs = std::filesystem;

// A package left by an earlier attempt of this process, deleted by the next
// completion or failure.
std::mutex g_lastPackageMutex;
std::wstring g_lastPackagePath;

// The name as the file system takes it: wide on Windows, where a narrow
// name would be read in the ANSI page rather than as UTF-8.
fs::path NativePath(const std::wstring& path) {
#if defined(_WIN32)
    return fs::path(path);
#else
    return fs::path(Utils::Narrow(path));
#endif
}

void DeleteQuietly(const std::wstring& path) {
    std::error_code ec;
    if (!path.empty()) fs::remove(NativePath(path), ec);
}

std::wstring FolderPart(const std::wstring& path) {
#if defined(_WIN32)
    const size_t slash = path.find_last_of(L"/\\");  // either separates there
#else
    const size_t slash = path.find_last_of(L'/');
#endif
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

CDownloadInstaller::CDownloadInstaller(StatusCallback windowCallback)
    : m_windowCallback(std::move(windowCallback)) {}

CDownloadInstaller::~CDownloadInstaller() {
    // The window is going (closed, or the program was asked to end): a package
    // installer or uninstaller that runs is left to finish on its own, and
    // nothing waits for it or starts after it.
    {
        std::lock_guard<std::mutex> lock(m_chainMutex);
        m_stop.Raise();
        if (m_uninstaller) m_uninstaller->Abandon();
        if (m_installer) m_installer->Abandon();
    }
    // Each job may start the next from its own thread: end them in the order they chain.
    m_downloader.reset();
    if (m_productWait) m_productWait->Join();
    m_uninstaller.reset();
    m_installer.reset();
    // Nobody is left to retry with a package kept for that.
    DiscardKeptPackage();
    // Nothing downloaded stays behind; a package installer left to finish
    // on its own may still need what is beside it.
    std::lock_guard<std::mutex> lock(m_stagingMutex);
    package_staging::RemoveFolderIfEmpty(m_stagingFolder);
}

bool CDownloadInstaller::CreateInstallFolder(const std::wstring& folder) {
    // The levels that are missing now, deepest first.
    std::vector<std::wstring> missing;
    std::error_code ec;
    for (fs::path level = NativePath(folder); !level.empty() && !fs::exists(fs::symlink_status(level, ec));
         level = level.parent_path()) {
        missing.push_back(Utils::ToWide(level.string(), Utils::kCodePageUtf8));
        if (level == level.parent_path()) break;
    }
    const bool made = Utils::CreateDirectories(folder);
    std::lock_guard<std::mutex> lock(m_createdMutex);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const fs::path level = NativePath(*it);
        if (!fs::is_directory(fs::symlink_status(level, ec))) continue;
        if (std::find(m_createdFolders.begin(), m_createdFolders.end(), *it) == m_createdFolders.end())
            m_createdFolders.push_back(*it);
    }
    return made;
}

void CDownloadInstaller::RemoveCreatedFolders() {
    std::lock_guard<std::mutex> lock(m_createdMutex);
    std::vector<std::wstring> kept;
    for (auto it = m_createdFolders.rbegin(); it != m_createdFolders.rend(); ++it) {
        const fs::path level = NativePath(*it);
        std::error_code ec;
        // Only a folder, never what may have taken its name since, and only
        // an empty one: fs::remove refuses a folder that holds anything.
        const fs::file_status status = fs::symlink_status(level, ec);
        if (!fs::exists(status)) continue;
        if (fs::is_directory(status) && fs::remove(level, ec)) continue;
        kept.insert(kept.begin(), *it);
    }
    m_createdFolders = std::move(kept);
}

void CDownloadInstaller::DiscardDownloadFiles() {
    DiscardKeptPackage();
    std::lock_guard<std::mutex> lock(m_stagingMutex);
    if (m_stagingFolder.empty()) return;
    // The folder is this controller's own (private, of an unguessable name):
    // everything in it is what its downloads wrote.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(NativePath(m_stagingFolder), ec))
        fs::remove_all(entry.path(), ec);
}

bool CDownloadInstaller::StopDownload() {
    {
        std::lock_guard<std::mutex> lock(m_chainMutex);
        if (m_downloadDone) return false;
        m_stop.Raise();  // no retry, no next job starts from here on
    }
    // Stopped on purpose, so nothing is kept for a later run either (a
    // failure keeps what it got in the resume area, for the next try).
    DiscardPartialDownload();
    DiscardDownloadFiles();
    {
        std::lock_guard<std::mutex> lock(m_stagingMutex);
        package_staging::RemoveFolderIfEmpty(m_stagingFolder);
    }
    RemoveCreatedFolders();
    return true;
}

void CDownloadInstaller::SetEnvironment(DownloadInstallerEnvironment environment) {
    m_environment = std::move(environment);
}

void CDownloadInstaller::Init(InstallRequest request) { m_request = std::move(request); }

std::wstring CDownloadInstaller::GetPackagePath() const {
    std::lock_guard<std::mutex> lock(m_stagingMutex);
    if (m_stagingFolder.empty()) {
        m_stagingFolder = package_staging::MakeFolder(TempFolder());
        if (m_stagingFolder.empty()) LEXIVAR_LOG(L"no private folder for the download\r\n");
    }
    return m_stagingFolder.empty() ? std::wstring() : m_stagingFolder + package_staging::kPackageName;
}

std::wstring CDownloadInstaller::TempFolder() const {
    return m_environment.tempFolder ? m_environment.tempFolder() : Utils::GetTempFolder();
}

void CDownloadInstaller::DiscardPartialDownload() {
    m_downloader.reset();
    resume_store::Discard(TempFolder(), m_request.downloadUrl);
}

std::wstring CDownloadInstaller::GetCopiedUninstallerPath() const {
    std::wstring temp = TempFolder();
    if (temp.empty()) return {};
    if (temp.back() != L'/') temp += L'/';
    return temp + L"Lexivar_un_asa.exe";
}

std::string CDownloadInstaller::GetVerifiedVersion() const {
    std::lock_guard<std::mutex> lock(m_versionMutex);
    return m_verifiedVersion;
}

std::unique_ptr<CDownloader> CDownloadInstaller::MakeDownloader() {
    StatusCallback forward = [this](int32_t code, double value, const wchar_t* text) {
        OnDownloadEvent(code, value, text);
    };
    if (m_environment.makeDownloader)
        return m_environment.makeDownloader(m_environment.downloadType, forward, m_request.downloadUrl,
                                            m_packagePath);
    DownloadOptions options = m_environment.downloadOptions;
    // Partials an earlier run kept are resumed; the stale and the oversized
    // go before anything is added to them.
    if (options.resumeFolder.empty()) {
        options.resumeFolder = resume_store::AreaFor(TempFolder());
        const resume_store::Pruned pruned = resume_store::Prune(options.resumeFolder);
        if (pruned.removed > 0) LEXIVAR_LOG(L"%d old partial download files removed\r\n", pruned.removed);
    }
    // The floor is read when the signature is checked: what this machine
    // recorded then, not when the window opened.
    if (!options.installedVersion) options.installedVersion = [] { return ReadInstalledVersion(); };
    options.onVerifiedVersion = [this, told = options.onVerifiedVersion](const std::string& version) {
        {
            std::lock_guard<std::mutex> lock(m_versionMutex);
            m_verifiedVersion = version;
        }
        if (told) told(version);
    };
    return CreateDownloader(m_environment.downloadType, forward, m_request.downloadUrl, m_packagePath,
                            options);
}

void CDownloadInstaller::Start() {
    // A wait for the product from an earlier start has ended with that run.
    if (m_productWait) m_productWait->Join();
    m_productWait.reset();
    // Another folder since the last start: the jobs were made for the old
    // package path and would go on downloading and running it there. They are
    // made again; ending them first also waits for the clean-up of their last
    // run, which still uses the old path.
    if (std::wstring packagePath = GetPackagePath(); packagePath != m_packagePath) {
        DiscardKeptPackage();
        m_downloader.reset();
        m_installer.reset();
        m_packagePath = std::move(packagePath);
    }
    LEXIVAR_LOG(L"DL_TYPE=%d\r\n", m_environment.downloadType);
    if (!m_downloader) m_downloader = MakeDownloader();
    if (!m_installer) {
        m_installer = std::make_unique<CInstaller>(
            [this](int32_t code, double value, const wchar_t* text) { OnInstallEvent(code, value, text); },
            L"\"" + m_packagePath + L"\"", m_request.installFolder, m_request.desktopShortcut,
            m_request.quickLaunch, m_request.consoleUserIsAdmin);
    }
    m_installer->SetInstallFolder(m_request.installFolder);
    m_installer->SetDesktop(m_request.desktopShortcut);
    m_installer->SetQuickLaunch(m_request.quickLaunch);
    m_installer->SetAdminAccount(m_request.consoleUserIsAdmin);
    m_installer->SetAuthorization(m_request.processIsAdmin);
    m_installer->SetInstallLanguage(m_request.installLanguage);
    m_installer->SetInstCmd(m_environment.instCmd);
    m_installer->SetExitGrace(m_environment.exitGrace);
    // The runner of an earlier start has reported its outcome; the next one is
    // made when the package is there.
    m_uninstaller.reset();
    {
        std::lock_guard<std::mutex> lock(m_chainMutex);
        m_downloadDone = false;
    }

    if (TakeKeptPackage()) {
        LEXIVAR_LOG(L"the downloaded package is used again\r\n");
        AfterDownload();
        return;
    }
    if (m_downloader) m_downloader->Start();
}

bool CDownloadInstaller::StartNext(const std::function<void()>& start) {
    std::lock_guard<std::mutex> lock(m_chainMutex);
    if (m_stop.Raised()) return false;
    start();
    return true;
}

// The package is on disk and verified: only now may the previous version go.
void CDownloadInstaller::AfterDownload() {
    {
        // A stop that came first keeps everything after the download from starting.
        std::lock_guard<std::mutex> lock(m_chainMutex);
        if (m_stop.Raised()) return;
        m_downloadDone = true;
    }
    {
        // The installer starts the package from the file that was verified.
        std::lock_guard<std::mutex> lock(m_keptMutex);
        m_installer->SetPackageFile(
            VerifiedPackage::FileOf(m_verifiedPackage ? m_verifiedPackage->package : nullptr));
    }
    if (!Utils::IsFile(m_request.previousUninstaller)) {
        StartNext([this] { m_installer->Start(); });
        return;
    }
    SetPackageKept(true);
    const std::wstring copy = GetCopiedUninstallerPath();
    // Unlink first: an earlier copy may still be mapped by a running process.
    // A failed copy shows up as a missing program in the runner's report.
    std::error_code ec;
    fs::remove(NativePath(copy), ec);
    fs::copy_file(NativePath(m_request.previousUninstaller), NativePath(copy),
                  fs::copy_options::overwrite_existing, ec);
    StartNext([this, &copy] {
        m_uninstaller = std::make_unique<CUnInstaller>(
            [this](int32_t code, double value, const wchar_t* text) { OnUninstallEvent(code, value, text); },
            copy, FolderPart(m_request.previousUninstaller));
        m_uninstaller->SetExitGrace(m_environment.exitGrace);
        m_uninstaller->SetSilenceLimit(m_environment.uninstallSilence);
        // The window checked both just before this start.
        const bool admin = m_request.consoleUserIsAdmin, authorization = m_request.processIsAdmin;
        m_uninstaller->SetAdminQueries([admin] { return admin; }, [authorization] { return authorization; });
        if (m_environment.insNew) {
            // The wait may be long; the window keeps painting meanwhile.
            m_productWait = std::make_unique<Utils::Thread>(this, L"ProductWait", [](void* self) {
                static_cast<CDownloadInstaller*>(self)->UninstallOnceProductEnded();
            });
            if (m_productWait->IsValid())
                m_productWait->Resume();
            else
                OnUninstallEvent(UNIST_CODE_FAIL, 2.0, L"");  // the old version stays untouched
        } else {
            m_uninstaller->Start();
        }
    });
}

// Only the user's own product holds the files about to be replaced; another
// user's copy running elsewhere is none of this installation's business.
void CDownloadInstaller::UninstallOnceProductEnded() {
    const auto find = m_environment.findProcess ? m_environment.findProcess : [](const std::wstring& name) {
        return FindProcessByName(name);
    };
    if (find(L"lexivar.exe") != 0) {
        LEXIVAR_LOG(L"waiting for lexivar.exe to end\r\n");
        if (m_windowCallback) m_windowCallback(UNIST_CODE_WAIT_PRODUCT, 0.0, L"");
        while (find(L"lexivar.exe") != 0)
            if (!m_stop.Pause(std::chrono::milliseconds(100))) return;
    }
    StartNext([this] { m_uninstaller->Start(); });
}

void CDownloadInstaller::RememberVerifiedPackage(std::shared_ptr<VerifiedPackage> package) {
    std::error_code sizeError, timeError;
    // Told through the open file, not by its name.
    const fs::path path = package ? fs::path(package->File().ContentPath()) : fs::path();
    KeptPackage verified{package, m_packagePath, fs::file_size(path, sizeError),
                         fs::last_write_time(path, timeError)};
    std::lock_guard<std::mutex> lock(m_keptMutex);
    if (!package || sizeError || timeError)
        m_verifiedPackage.reset();
    else
        m_verifiedPackage = std::move(verified);
    m_packageKept = false;
}

void CDownloadInstaller::SetPackageKept(bool kept) {
    std::lock_guard<std::mutex> lock(m_keptMutex);
    m_packageKept = kept && m_verifiedPackage.has_value();
}

// True when a package kept for a retry is still the file that was verified;
// a kept package that changed since is deleted and downloaded again.
bool CDownloadInstaller::TakeKeptPackage() {
    std::lock_guard<std::mutex> lock(m_keptMutex);
    if (!m_packageKept || !m_verifiedPackage) return false;
    m_packageKept = false;
    std::error_code sizeError, timeError;
    const fs::path path(m_verifiedPackage->package->File().ContentPath());
    const uintmax_t size = fs::file_size(path, sizeError);
    const fs::file_time_type written = fs::last_write_time(path, timeError);
    if (m_verifiedPackage->path == m_packagePath && !sizeError && !timeError &&
        size == m_verifiedPackage->size && written == m_verifiedPackage->written)
        return true;
    DeleteClosed(m_verifiedPackage->path);
    return false;
}

void CDownloadInstaller::DiscardKeptPackage() {
    std::lock_guard<std::mutex> lock(m_keptMutex);
    if (m_packageKept && m_verifiedPackage)
        DeleteClosed(m_verifiedPackage->path);
    else
        m_verifiedPackage.reset();
    m_packageKept = false;
}

// Windows deletes no file while a handle that denies deleting is open, so
// every hold on the verified package goes before its name (here deleting an
// open file is allowed anyway). Only for a package that no run is using: one
// kept for a retry, or one whose run has reported.
void CDownloadInstaller::DeleteClosed(std::wstring path) {
    m_verifiedPackage.reset();
    if (m_installer) m_installer->ReleasePackageFile();
    DeleteQuietly(path);
}

void CDownloadInstaller::DeletePackages() {
    {
        std::lock_guard<std::mutex> lock(m_keptMutex);
        m_packageKept = false;
        m_verifiedPackage.reset();
    }
    DeleteQuietly(m_packagePath);
    std::lock_guard<std::mutex> lock(g_lastPackageMutex);
    DeleteQuietly(g_lastPackagePath);
    g_lastPackagePath = m_packagePath;
}

// The package installer has had the package: its hold on the file goes
// before the file (see DeleteClosed).
void CDownloadInstaller::ReleaseAndDeletePackages() {
    if (m_installer) m_installer->ReleasePackageFile();
    DeletePackages();
}

void CDownloadInstaller::OnDownloadEvent(int32_t code, double value, const wchar_t* text) {
    // A failed download's files are gone before the window hears of it, so
    // that nothing the window then shows or does meets them still there.
    if (code == DL_CODE_FAIL) DeletePackages();
    if (m_windowCallback) m_windowCallback(code, value, text);
    switch (code) {
        case DL_CODE_START: {
            LEXIVAR_LOG(L"DL_CODE_START\r\n");
            CreateInstallFolder(m_request.installFolder);
            std::lock_guard<std::mutex> lock(m_versionMutex);
            m_verifiedVersion.clear();  // a new download proves its own version
            break;
        }
        case DL_CODE_PROGRESS:
            LEXIVAR_LOG(L"DL_CODE_PROGRESS\r\n");
            break;
        case DL_CODE_SUCCESS:
            LEXIVAR_LOG(L"DOWNLOAD_SUCCESS\r\n");
            {
                std::shared_ptr<VerifiedPackage> package =
                    m_downloader ? m_downloader->TakeVerifiedPackage() : nullptr;
                if (package && !package->MakeRunnable())
                    LEXIVAR_LOG(L"the package cannot be made runnable\r\n");
                RememberVerifiedPackage(std::move(package));
            }
            AfterDownload();
            LEXIVAR_LOG(L"DL_CODE_SUCCESS\r\n");
            break;
        case DL_CODE_FAIL:
            LEXIVAR_LOG(L"DL_CODE_FAIL\r\n");
            break;
        case DL_CODE_RETRY:
            LEXIVAR_LOG(L"DL_CODE_RETRY\r\n");
            StartNext([this] { m_downloader->Start(); });
            break;
        default:
            break;
    }
}

void CDownloadInstaller::OnUninstallEvent(int32_t code, double value, const wchar_t* text) {
    if (m_windowCallback) m_windowCallback(code, value, text);
    switch (code) {
        case UNIST_CODE_START:
            LEXIVAR_LOG(L"UNIST_CODE_START\r\n");
            break;
        case UNIST_CODE_PROGRESS:
            LEXIVAR_LOG(L"UNIST_CODE_PROGRESS\r\n");
            break;
        case UNIST_CODE_SUCCESS:
            LEXIVAR_LOG(L"UNIST_CODE_SUCCESS\r\n");
            // The old version is gone: the package goes into the installer now.
            SetPackageKept(false);
            if (m_installer) StartNext([this] { m_installer->Start(); });
            break;
        case UNIST_CODE_FAIL:
            LEXIVAR_LOG(L"UNIST_CODE_FAIL\r\n");
            break;
        case UNIST_CODE_ERROR:
            LEXIVAR_LOG(L"UNIST_CODE_ERROR\r\n");
            break;
        default:
            break;
    }
}

void CDownloadInstaller::OnInstallEvent(int32_t code, double value, const wchar_t* text) {
    // The package is deleted before the window hears the outcome (as for a
    // failed download above).
    switch (code) {
        case IST_CODE_START:
            LEXIVAR_LOG(L"IST_CODE_START\r\n");
            break;
        case IST_CODE_PROGRESS:
            LEXIVAR_LOG(L"IST_CODE_PROGRESS %.3f\r\n", value);
            break;
        case IST_CODE_SUCCESS: {
            LEXIVAR_LOG(L"INSTALL_SUCCESS\r\n");
            // Only a version the publisher signed becomes the floor of later
            // installations; the package's own report is not asked.
            if (const std::string version = GetVerifiedVersion(); !version.empty())
                WriteInstalledVersion(version);
            ReleaseAndDeletePackages();
            break;
        }
        case IST_CODE_FAIL:
            LEXIVAR_LOG(L"IST_CODE_FAIL\r\n");
            ReleaseAndDeletePackages();
            break;
        default:
            break;
    }
    if (m_windowCallback) m_windowCallback(code, value, text);
}
