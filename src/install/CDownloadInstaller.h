#pragma once
// Chains the jobs of one installation: download and verify the package, then
// uninstall the previous version (when one is recorded), then run the package
// installer. The old version goes only once its replacement is on disk, so a
// download that fails leaves the user with the product they had. Every event
// of every job reaches the window's callback first, unchanged.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "download/DownloadOptions.h"
#include "download/Downloader.h"
#include "download/StopSignal.h"
#include "install/CInstaller.h"
#include "install/CUnInstaller.h"
#include "utils/Thread.h"

// What the controller takes from the installer's settings and surroundings;
// the window fills it from the settings record, tests replace the parts they fake.
struct DownloadInstallerEnvironment {
    using DownloaderFactory = std::function<std::unique_ptr<CDownloader>(
        int32_t downloadType, StatusCallback callback, const std::wstring& url, const std::wstring& path)>;

    int32_t downloadType = 1;
    bool insNew = false;
    std::wstring instCmd;
    DownloadOptions downloadOptions;   // handed to the downloader chosen by downloadType
    DownloaderFactory makeDownloader;  // empty: that choice
    // Empty: FindProcessByName, the user's own processes only.
    std::function<uint32_t(const std::wstring& imageName)> findProcess;
    std::function<std::wstring()> tempFolder;  // empty: Utils::GetTempFolder
    std::chrono::milliseconds exitGrace = CInstaller::kDefaultExitGrace;
    std::chrono::milliseconds uninstallSilence = CUnInstaller::kDefaultSilenceLimit;
};

// What one installation is asked to do: what the user chose and what the
// window found out about the machine and the version already installed.
struct InstallRequest {
    std::wstring downloadUrl;
    std::wstring existingInstallFolder;  // of the recorded version; empty when none is
    std::wstring previousUninstaller;    // the recorded version's; empty: nothing to remove first
    std::wstring installFolder;
    bool desktopShortcut = true;
    bool quickLaunch = true;
    bool consoleUserIsAdmin = true;  // the desktop's user is an administrator (-adminact)
    bool processIsAdmin = true;      // this process runs with administrator rights (-authorizationact)
    std::wstring installLanguage;
};

class CDownloadInstaller final {
public:
    explicit CDownloadInstaller(StatusCallback windowCallback);
    ~CDownloadInstaller();
    CDownloadInstaller(const CDownloadInstaller&) = delete;
    CDownloadInstaller& operator=(const CDownloadInstaller&) = delete;

    void SetEnvironment(DownloadInstallerEnvironment environment);
    // Takes the request the next Start carries out.
    void Init(InstallRequest request);
    // Runs the sequence on the jobs' worker threads and returns at once. With
    // InsNew and a running product, the window gets UNIST_CODE_WAIT_PRODUCT
    // once the package is downloaded, and the uninstaller starts when the
    // product has ended. A package kept after a failed uninstallation is used
    // again instead of being downloaded anew.
    void Start();
    // Where the package is downloaded: in a folder of this controller's own
    // inside the private temporary folder (made by the first call), never in
    // the installation folder. Empty when no such folder can be made.
    std::wstring GetPackagePath() const;

    // The user gave up retrying after the previous version's uninstaller
    // failed: the package kept for the retry goes.
    void DiscardKeptPackage();

    // Where the previous version's uninstaller is copied before it runs.
    std::wstring GetCopiedUninstallerPath() const;

    // The version the downloaded package's signed statement names; empty
    // when it had none (or no package was verified yet).
    std::string GetVerifiedVersion() const;

    // Makes the installation folder, remembering each level of it that did
    // not exist before; false when it cannot be made.
    bool CreateInstallFolder(const std::wstring& folder);
    // Removes the folders CreateInstallFolder made, deepest first, each only
    // while it is empty: a folder that existed before, or that holds
    // anything, stays.
    void RemoveCreatedFolders();
    // A failed installation that is not tried again: what its download left
    // in its own folder (the package, the side and part files) goes. A
    // partial kept in the resume area stays for the next run, within that
    // area's age and size limits.
    void DiscardDownloadFiles();
    // The user stopped the download: it ends (within the downloader's own
    // bound), nothing starts after it, and its files (the resume area's
    // included) and the folders made for it go. False, with nothing done, once the package is downloaded
    // and the uninstaller or the package installer has its turn.
    bool StopDownload();

private:
    // StopDownload's share of the resume area: the download ends (when it
    // still runs), and nothing it received stays for a later run, which a
    // closed window, a signal or a crash would have kept.
    void DiscardPartialDownload();

    void OnDownloadEvent(int32_t code, double value, const wchar_t* text);
    void OnUninstallEvent(int32_t code, double value, const wchar_t* text);
    void OnInstallEvent(int32_t code, double value, const wchar_t* text);
    void ReleaseAndDeletePackages();
    // Under m_keptMutex.
    void DeleteClosed(std::wstring path);
    void DeletePackages();
    void RememberVerifiedPackage(std::shared_ptr<VerifiedPackage> package);
    bool TakeKeptPackage();
    void SetPackageKept(bool kept);
    void AfterDownload();
    void UninstallOnceProductEnded();
    // Starts the next job unless the controller is going away; false then.
    bool StartNext(const std::function<void()>& start);
    std::unique_ptr<CDownloader> MakeDownloader();
    std::wstring TempFolder() const;  // the private temporary folder

    std::unique_ptr<CUnInstaller> m_uninstaller;
    std::unique_ptr<CDownloader> m_downloader;
    std::unique_ptr<CInstaller> m_installer;
    InstallRequest m_request;
    std::wstring m_packagePath;
    StatusCallback m_windowCallback;
    DownloadInstallerEnvironment m_environment;
    StopSignal m_stop;
    // Held while a job starts the next one, so none starts after the destructor began.
    std::mutex m_chainMutex;
    std::unique_ptr<Utils::Thread> m_productWait;
    // The verified package, open, as it was when its download ended (size
    // and time). It is kept from the start of the previous version's
    // uninstallation until the package installer starts, so a failed
    // uninstallation can be retried without a second download.
    struct KeptPackage {
        std::shared_ptr<VerifiedPackage> package;
        std::wstring path;
        uintmax_t size = 0;
        std::filesystem::file_time_type written;
    };
    std::mutex m_keptMutex;
    std::optional<KeptPackage> m_verifiedPackage;
    // This controller's own folder in the private temporary folder, where its
    // downloads are made; made on first use.
    mutable std::mutex m_stagingMutex;
    mutable std::wstring m_stagingFolder;
    mutable std::mutex m_versionMutex;
    std::string m_verifiedVersion;
    bool m_packageKept = false;
    // Set (under m_chainMutex) once the download of the current start is over
    // and the next job has its turn.
    bool m_downloadDone = false;
    std::mutex m_createdMutex;
    std::vector<std::wstring> m_createdFolders;  // shallowest first
};
