#pragma once
// The installer's main window: four pages (default install, custom install,
// progress, finished), the checks before an installation, and the display of
// the controller's events.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "install/CDownloadInstaller.h"
#include "toolkit/button.h"
#include "toolkit/combo.h"
#include "toolkit/container.h"
#include "toolkit/edit.h"
#include "toolkit/label.h"
#include "toolkit/option.h"
#include "toolkit/progress.h"
#include "ui/CMessageBoxWnd.h"
#include "ui/CSkinFrame.h"
#include "ui/DownloadLine.h"
#include "ui/FolderBrowse.h"
#include "ui/InstallProgress.h"
#include "ui/InstallerEvent.h"
#include "ui/MainWndReports.h"
#include "ui/SequenceControls.h"
#include "ui/UiTexts.h"
#include "utils/Language.h"
#include "utils/Stopwatch.h"
#include "utils/Thread.h"

// What the window takes from the installer's settings, which the entry fills
// in; the defaults are the installer's built-in ones.
struct MainWndSettings {
    std::wstring DownloadUrl;
    std::wstring InstCmd;
    int32_t DownloadType = 1;
    double DownloadScale = 0.7;
    bool IsCheckNet = false;
    bool InsNew = false;
    bool CurlUsable = true;
    std::wstring DlAppVersion;              // the version to download; empty: the server's current one
    bool UsageStatistics = true;            // anonymous usage statistics are sent in this run
    bool UsageStatisticsChangeable = true;  // the user may switch them (off, or on for later runs)
};

// What the window asks of the system; tests replace the parts they fake.
struct MainWndEnvironment {
    std::function<uint32_t(const std::wstring& imageName)> findProcess;  // process id or 0
    std::function<uint64_t(const std::wstring& folder)> freeBytes;       // 0 when unknown
    // Whether files can be made in the folder (or, while it is missing, in
    // its nearest existing parent).
    std::function<bool(const std::wstring& folder)> canWriteInto;
    std::function<uint32_t()> checkNetwork;
    std::function<bool()> consoleUserIsAdmin;
    std::function<bool()> processIsAdmin;
    std::function<void(const std::wstring& url)> openUrl;
    std::function<void(const std::wstring& program, const std::wstring& folder)> startProgram;
    FolderBrowse::Browser browseFolder;               // the desktop's folder dialog
    std::function<std::wstring()> defaultInstallDir;  // empty: from the records and the rights
    std::function<void(DownloadInstallerEnvironment&)> adjustController;
    std::wstring appStore;                     // file name of the running installer, for set.ini
    std::optional<int> languageOption;         // "-language", when given
    std::optional<std::string> desktopLocale;  // nothing: the process's locale variables
    int skinResourceId = 147;
    MainWndReports reports;  // the usage reports; empty: none are made
    // The user ticked (true) or unticked "send usage statistics".
    std::function<void(bool on)> usageStatisticsChanged;
};

class CMainWnd final : public CSkinFrame, public Utils::LanguageView {
public:
    static constexpr unsigned kTopShowTimer = 10;
    static constexpr unsigned kFinishCloseTimer = 11;
    // Sent by another process to say its downloader started.
    static constexpr uint32_t kDownloaderStartedMessage = toolkit::wm::User + 200;

    explicit CMainWnd(MainWndSettings settings, MainWndEnvironment environment = {});
    ~CMainWnd() override;

    bool StartInstall(const std::wstring& folder, bool desktopShortcut, bool quickLaunch);
    void BeginInstall(bool proceed);
    void OnInstallerEvent(const InstallerEventRecord& record);
    std::wstring GetCustomInstallDir();
    std::wstring GetInstallLocale() const;
    void ApplyLanguage(int index);
    void RunProduct();
    void RefreshLanguageLayout() override;

    void Notify(toolkit::Notification& msg) override;

    // Read by tests and the demo.
    const std::wstring& GetInstallDir() const { return m_installDir; }
    int GetStartPage() const { return m_startPage; }
    uint32_t GetFinishCloseDelay() const { return m_finishCloseDelay; }
    CDownloadInstaller* GetController() const { return m_installController.get(); }

protected:
    void OnWindowReady() override;
    void OnClick(toolkit::Notification& msg) override;
    intptr_t OnMessage(uint32_t id, uintptr_t wParam, intptr_t lParam, bool& handled) override;
    intptr_t OnCustomMessage(uint32_t id, uintptr_t wParam, intptr_t lParam, bool& handled) override;
    std::unique_ptr<toolkit::Control> CreateControl(std::wstring_view className) override;
    intptr_t OnTimerMessage(uintptr_t wParam, intptr_t lParam);

private:
    // Where the installation the window handed over stands.
    enum class RunPhase {
        Idle,                 // nothing handed over, or its final event has come
        CheckingNetwork,      // the connectivity check runs before the hand-over
        Running,              // the controller works
        WaitingForProduct,    // nothing started yet: the window may still be closed
        SignatureRefused,     // the download was refused for its signature; its failure follows
        OlderPackageRefused,  // refused as older than the installed version; its failure follows
        Stopped,              // the user stopped the download; the window only waits to close
    };
    void FindControls();
    void CreateController();
    void PromptForInstalledCopy();
    void OnTabSelect();
    void OnSelectChanged(toolkit::Control* sender);
    void OnTimer(const toolkit::Notification& msg);
    void OnCheckNet(uintptr_t result);
    void OnCloseButton();
    // Close during the download: asks, and on yes stops it and leaves.
    void AskToStopDownload();
    // The close button is there wherever the window may be closed: not while
    // the package installer or the uninstaller runs.
    void UpdateCloseButton();
    void SetDownloading(bool downloading);
    void StartFolderBrowse();
    // The box of a folder that cannot be written; its next step takes the
    // user to the folder choice.
    void ShowFolderNotWritable(const std::wstring& folder);
    void ChooseAnotherFolder();
    // True once no process of `imageName` runs. While one does, a box asks
    // the user to close it and goes on by itself when it has ended; Retry
    // looks again at once, Close gives up (false).
    bool WaitForProgramToEnd(const wchar_t* imageName);
    // The installation again, with the choices of where the user began.
    bool RetryFromStartPage();
    // The main window is not on the screen yet: a box is all the user sees.
    bool ShownYet() const { return GetNative() && GetNative()->IsShown(); }
    // The first page's line about the product: its version and publisher.
    void UpdateProductInfo();
    // The line under the folder field: where the product goes.
    void UpdateFolderHint();
    void OnFolderChosen();
    void StartNetworkCheck();
    void SendInstall(bool proceed);
    void SelectMainPage(int page);
    void ShowProgress(int percent);
    void ShowDownloadProgress(int percent);
    // A failed installation that is not tried again leaves nothing behind.
    void DiscardFailedInstallation();
    // `refusedAs`: the phase the download was in when it failed, which says
    // whether (and why) its package was refused.
    void OnDownloadFailed(const InstallerEventRecord& record, RunPhase refusedAs);
    // The box text of a failed download that is not refused for good: what
    // went wrong and what the user can do; empty when the cause is unknown
    // (the network box then keeps its own words).
    std::wstring DownloadFailureText(double value) const;
    void OnInstallFailed(const InstallerEventRecord& record);
    void OnInstallSucceeded();
    void OnUninstallFailed(const InstallerEventRecord& record);
    void OnWaitingForProduct();
    void WriteSetIni();
    std::wstring DefaultInstallDir();
    int ShowBox(const wchar_t* layout, const wchar_t* text, const wchar_t* caption,
                const BoxChoices& choices = {});
    // A box with a text of the interface language under the usual caption.
    int ShowBox(const wchar_t* layout, const UiText& text, const BoxChoices& choices = {});
    // "Retry" and "Close" on a box's two buttons.
    static BoxChoices RetryOrClose();
    bool IsRunning(const wchar_t* imageName) const;
    void ReportTask(const wchar_t* name, float elapsed = 0.0f);
    void ReportClick(const wchar_t* name);
    bool IsChecked(toolkit::CheckBox* box) const { return box && box->GetCheck(); }
    int CurrentPage() const { return m_mainTabLt ? m_mainTabLt->GetCurSel() : -1; }

    const MainWndSettings m_settings;
    MainWndEnvironment m_env;

    toolkit::VerticalLayout* m_winCtn = nullptr;
    toolkit::TabLayout* m_titleTabLt = nullptr;
    toolkit::Button* m_backBtn = nullptr;
    toolkit::HorizontalLayout* m_titleGrpCtn = nullptr;
    toolkit::Button* m_closeBtn = nullptr;
    toolkit::TabLayout* m_mainTabLt = nullptr;
    toolkit::Button* m_defaultInstallBtn = nullptr;
    toolkit::Button* m_customeBtn = nullptr;
    toolkit::Label* m_tipLbl = nullptr;
    toolkit::CheckBox* m_treatyCb = nullptr;
    toolkit::CheckBox* m_treatyBtn = nullptr;
    toolkit::Edit* m_installDirEdit = nullptr;
    toolkit::Label* m_installDirHint = nullptr;  // says the folder can be typed, once no dialog exists
    toolkit::CheckBox* m_createDSCb = nullptr;
    toolkit::CheckBox* m_createQSCb = nullptr;
    toolkit::CheckBox* m_usageStatsCb = nullptr;  // "send anonymous usage statistics"
    toolkit::Button* m_customeInstallBtn = nullptr;
    CSequenceLabelUI* m_progressAnLb = nullptr;
    toolkit::Label* m_progressLb = nullptr;
    toolkit::Progress* m_installPrg = nullptr;
    toolkit::Button* m_openProduceBtn = nullptr;
    toolkit::Label* m_installedInLbl = nullptr;  // the finished page's line
    toolkit::Label* m_productInfoLbl = nullptr;  // the first page's version and publisher
    // Optional: the shipped layout has none of these.
    toolkit::CheckBox* m_serviceCb = nullptr;
    toolkit::Label* m_softNameLbl = nullptr;
    toolkit::Label* m_bTitleLbl[3] = {};
    toolkit::Control* m_installLogo = nullptr;
    CSequenceLabelUI* m_finishedLbl = nullptr;
    toolkit::Combo* m_languageCombo = nullptr;

    std::wstring m_productExePath;
    std::wstring m_uninstallerEpPath;
    std::wstring m_installDir;
    // The shortcut choices of the last installation, for its retry.
    bool m_desktopShortcut = true;
    bool m_quickLaunch = true;
    bool m_productRequested = false;  // "立即体验" was clicked
    std::wstring m_registeredUninstEp;
    std::wstring m_registeredInstallPath;
    std::wstring m_startUrl;
    int32_t m_startupStyle = 0;
    uint32_t m_topShowDelay = 3000;
    uint32_t m_finishCloseDelay = 0xFFFFFFFFu;
    std::unique_ptr<CDownloadInstaller> m_installController;
    Utils::Stopwatch m_downloadStopwatch;
    std::unique_ptr<Utils::Thread> m_netCheckThread;
    std::unique_ptr<FolderBrowse> m_folderBrowse;  // while a folder dialog is open
    bool m_showFolderHint = false;                 // no folder dialog exists on this desktop
    std::wstring m_shownDefaultDir;                // the default folder the field started with
    int m_startPage = 0;
    int m_languageIndex = 0;
    // Outside Idle, another install click starts nothing.
    RunPhase m_phase = RunPhase::Idle;
    // What the download's messages said about the failure that follows them:
    // a package whose MD5 was wrong, or a file that could not be written (with
    // the package's length, 0 when unknown).
    bool m_packageDamaged = false;
    std::optional<uint64_t> m_writeFailureNeeds;
    InstallProgress m_progress;
    DownloadMeter m_meter;
    // The package is being downloaded: the user may stop it.
    bool m_downloading = false;
    bool m_hasInstalledCopy = false;
    bool m_consoleUserIsAdmin = false;
    bool m_processIsAdmin = false;
    std::wstring m_abValue = L"IN";
    bool m_downloaderStartReported = false;
    std::shared_ptr<InstallerEventMailbox> m_mailbox = std::make_shared<InstallerEventMailbox>();
};
