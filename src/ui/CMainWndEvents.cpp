// The main window's reaction to the controller's events: progress, failure
// prompts and the finished page.
#include <cmath>
#include <cstdint>
#include <utility>

#include "download/FailureReason.h"
#include "download/PackageSignature.h"
#include "download/ProgressLength.h"
#include "install/CInstaller.h"
#include "install/ChildSession.h"
#include "install/ConsoleProtocol.h"
#include "install/InstallCodes.h"
#include "install/Records.h"
#include "platform/FileSystem.h"
#include "toolkit/int_format.h"
#include "toolkit/paint_manager.h"
#include "ui/CMainWnd.h"
#include "ui/InstallProgress.h"
#include "ui/UiTexts.h"
#include "utils/Log.h"
#include "utils/Text.h"

using namespace toolkit;

namespace {

bool IsFinalEvent(int32_t code) {
    return code == DL_CODE_FAIL || code == IST_CODE_SUCCESS || code == IST_CODE_FAIL ||
           code == UNIST_CODE_FAIL || code == UNIST_CODE_ERROR;
}

bool IsFolder(const std::wstring& path) {
    return !path.empty() && Platform::IsDirectory(Utils::ToNarrow(path, Utils::kCodePageUtf8));
}

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"/\\");
    if (slash == std::wstring::npos) return path;
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

uint64_t EventValueToUint64(double value) {
    if (!std::isfinite(value) || value <= 0.0) return 0;
    if (value >= 18446744073709551615.0) return UINT64_MAX;
    return static_cast<uint64_t>(value);
}

// The package installer's own failure text is shown as it is; the texts this
// program makes up for it are said in the interface language.
std::wstring InstallFailureText(const std::wstring& text) {
    if (text.empty()) return LocalText(ui_text::kInstallFailed);
    if (text == Install::kInstallFailedText) return LocalText(ui_text::kPackageFailed);
    const auto exit = Install::ChildSession::ReadExitText(CInstaller::kProgramName, text);
    if (!exit) return text;
    if (exit->bySignal) return FillFields(LocalText(ui_text::kPackageSignal), {{L"{signal}", exit->signal}});
    return FormatInteger(LocalText(ui_text::kPackageExitCode), exit->code)
        .value_or(FormatInteger(ui_text::kPackageExitCode.builtIn, exit->code).value_or(text));
}

}  // namespace

void CMainWnd::OnInstallerEvent(const InstallerEventRecord& record) {
    // The user stopped the download: what its last moments reported is of no
    // interest to a window that is closing.
    if (m_phase == RunPhase::Stopped) return;
    const RunPhase before = m_phase;
    if (record.code == UNIST_CODE_WAIT_PRODUCT)
        m_phase = RunPhase::WaitingForProduct;
    else if (before == RunPhase::WaitingForProduct)
        m_phase = RunPhase::Running;
    // The run is over: the window may start another one from here on.
    if (IsFinalEvent(record.code)) m_phase = RunPhase::Idle;
    // The download is over once it has succeeded or failed, and whenever the
    // uninstaller or the package installer speaks.
    if (record.code == DL_CODE_SUCCESS || record.code == DL_CODE_FAIL || record.code >= IST_CODE_START)
        SetDownloading(false);
    switch (record.code) {
        case DL_CODE_START:
            SetDownloading(true);
            m_meter.Reset();
            if (!m_downloaderStartReported) {
                m_downloaderStartReported = true;
                ReportTask(L"下载器启动");
            }
            m_downloadStopwatch.Start();
            m_packageDamaged = false;
            m_writeFailureNeeds.reset();
            if (m_phase == RunPhase::SignatureRefused || m_phase == RunPhase::OlderPackageRefused)
                m_phase = RunPhase::Running;
            ReportTask(L"开始下载大包");
            break;
        case DL_CODE_PROGRESS: {
            const auto now = DownloadMeter::Clock::now();
            m_meter.Add(record.value, progress_length::Read(record.text.c_str()), now);
            if (m_meter.TakeDisplayTurn(now)) ShowDownloadProgress(m_progress.OnDownload(record.value));
            break;
        }
        case DL_CODE_SUCCESS:
            ReportTask(L"大包下载完毕", m_downloadStopwatch.Elapsed());
            break;
        case DL_CODE_FAIL:
            OnDownloadFailed(record, before);
            break;
        case DL_CODE_WAITING:
            // Until the next attempt brings progress, the page says why nothing
            // moves; the speed is measured afresh then, and shown at once.
            m_meter.Reset();
            if (m_progressLb) m_progressLb->SetText(ServerBusyText(record.value));
            break;
        case DL_CODE_MESSAGE:
            // Why the download is about to fail, remembered for its failure event.
            if (m_phase != RunPhase::Idle && package_signature::IsOlderPackageMessage(record.text))
                m_phase = RunPhase::OlderPackageRefused;
            else if (m_phase != RunPhase::Idle && m_phase != RunPhase::OlderPackageRefused &&
                     package_signature::IsFailureMessage(record.text))
                m_phase = RunPhase::SignatureRefused;
            if (download_report::IsDigestMismatchMessage(record.text)) m_packageDamaged = true;
            if (download_report::IsWriteFailureMessage(record.text))
                m_writeFailureNeeds = EventValueToUint64(record.value);
            if (auto& report = m_env.reports.reportFailureReason) report(record, true, {{L"AB", m_abValue}});
            break;
        case IST_CODE_PROGRESS:
            ShowProgress(m_progress.OnInstall(record.value));
            break;
        case IST_CODE_SUCCESS:
            OnInstallSucceeded();
            break;
        case IST_CODE_FAIL:
            OnInstallFailed(record);
            break;
        case IST_INFO_INST_PATH:
            m_installDir = record.text;
            break;
        case IST_INFO_EXE_PATH:
            m_productExePath = record.text;
            break;
        case IST_INFO_UNINST_EP:
            m_uninstallerEpPath = record.text;
            break;
        case IST_INFO_START_URL:
            m_startUrl = record.text;
            break;
        case IST_INFO_STARTUP_STYLE:
            m_startupStyle = EventValueToInt32(record.value);
            break;
        case IST_INFO_TOP_SHOW_DETENTION:
            m_topShowDelay = EventValueToUint32(record.value);
            break;
        case IST_INFO_FINISH_CLOSE_DETENTION:
            m_finishCloseDelay = EventValueToUint32(record.value);
            break;
        case IST_INFO_MESSAGE:
            ShowBox(L"MessageBox1Wnd.xml", record.text.c_str(), LocalText(ui_text::kMessageCaption).c_str());
            break;
        case UNIST_CODE_FAIL:
        case UNIST_CODE_ERROR:
            OnUninstallFailed(record);
            break;
        case UNIST_CODE_WAIT_PRODUCT:
            OnWaitingForProduct();
            break;
        default:
            break;
    }
}

void CMainWnd::ShowProgress(int percent) {
    const std::wstring pattern = m_progressLb ? m_progressLb->GetUserData() : std::wstring();
    const double seconds = m_downloadStopwatch.Elapsed();
    if (m_progressLb) m_progressLb->SetText(ProgressText(pattern, seconds, percent));
    if (m_installPrg) m_installPrg->SetValue(percent);
}

void CMainWnd::ShowDownloadProgress(int percent) {
    const std::wstring text = DownloadLineText(LocalDownloadWords(), m_meter.Figures(percent));
    if (m_progressLb) m_progressLb->SetText(text);
    if (m_installPrg) m_installPrg->SetValue(percent);
    // Scripts that watch a download read what the page says.
    LEXIVAR_LOG(L"DOWNLOAD_LINE %s\r\n", text.c_str());
}

void CMainWnd::DiscardFailedInstallation() {
    m_installController->DiscardDownloadFiles();
    m_installController->RemoveCreatedFolders();
}

void CMainWnd::OnDownloadFailed(const InstallerEventRecord& record, RunPhase refusedAs) {
    if (auto& report = m_env.reports.reportDownloadFailure)
        report(record, m_installController->GetPackagePath(), {{L"AB", m_abValue}});
    // An older release is signed, so "failed its signature check" would
    // mislead: the user is told that the server is behind this machine, and
    // may start again from the page they began on.
    if (refusedAs == RunPhase::OlderPackageRefused) {
        ShowBox(L"MessageBox2Wnd.xml", ui_text::kOlderPackage);
        DiscardFailedInstallation();
        SelectMainPage(m_startPage);
        return;
    }
    // A package its publisher did not sign is no matter of the network: the
    // refused file goes, and a retry fetches the package afresh (what was
    // altered on the way may come through whole the next time).
    if (refusedAs == RunPhase::SignatureRefused) {
        const int answer =
            ShowBox(L"InstalledPathTipWnd.xml", ui_text::kSignatureFailedRetry, RetryOrClose());
        DiscardFailedInstallation();
        const bool restarted = answer == 0 && RetryFromStartPage();
        if (!restarted || CurrentPage() != 2) SelectMainPage(m_startPage);
        return;
    }
    // The server refused the package for good: trying again at once would
    // get the same answer, so this is no network box.
    if (const int status = RefusalStatus(record.value)) {
        const std::wstring text =
            FormatInteger(LocalText(ui_text::kServerRefused), status)
                .value_or(FormatInteger(ui_text::kServerRefused.builtIn, status).value_or(L""));
        ShowBox(L"MessageBox2Wnd.xml", text.c_str(), LocalText(ui_text::kTipCaption).c_str());
        DiscardFailedInstallation();
        SelectMainPage(m_startPage);
        return;
    }
    // Every other failure says what went wrong and what the user can do; the
    // box keeps its retry, as a retry may help once that is done.
    const std::wstring text = DownloadFailureText(record.value);
    const std::wstring caption = LocalText(ui_text::kTipCaption);
    const int answer = text.empty() ? ShowBox(L"NetworkTipWnd.xml", nullptr, nullptr)
                                    : ShowBox(L"NetworkTipWnd.xml", text.c_str(), caption.c_str());
    // The retry goes back to the choices the user made where they began.
    const bool restarted = answer == 0 && RetryFromStartPage();
    // What a retry would have resumed from is of no use to anybody else.
    if (!restarted) DiscardFailedInstallation();
    if (answer == 1 && m_hasInstalledCopy) Close(1);
    // A download that already runs again keeps its progress page: the choice
    // pages would let the user start a second installation over it or close
    // the window halfway.
    if (!restarted || CurrentPage() != 2) SelectMainPage(m_startPage);
}

std::wstring CMainWnd::DownloadFailureText(double value) const {
    if (m_packageDamaged) return LocalText(ui_text::kPackageDamaged);
    switch (download_report::CauseOfFailure(value)) {
        case download_report::FailureCause::WriteFailed: {
            const std::wstring package = m_installController ? m_installController->GetPackagePath() : L"";
            const std::wstring folder = FolderOf(package);
            const uint64_t needs = m_writeFailureNeeds.value_or(0);
            const uint64_t free = m_env.freeBytes ? m_env.freeBytes(folder) : 0;
            // What is free now is what a retry has: the package's file is
            // deleted before the window hears of the failure, while a
            // single-stream side file stays to be resumed from.
            if (needs > 0 && free < needs)
                return FillFields(
                    LocalText(ui_text::kNoSpaceForPackage),
                    {{L"{folder}", folder}, {L"{size}", SizeText(needs)}, {L"{free}", SizeText(free)}});
            return FillFields(LocalText(ui_text::kPackageNotWritable), {{L"{folder}", folder}});
        }
        case download_report::FailureCause::NoNetwork:
            return LocalText(ui_text::kNoNetwork);
        case download_report::FailureCause::Server:
            return LocalText(ui_text::kServerUnreachable);
        case download_report::FailureCause::Unknown:
            break;
    }
    return {};
}

void CMainWnd::OnInstallFailed(const InstallerEventRecord& record) {
    if (auto& report = m_env.reports.reportFailureReason) report(record, false, {{L"AB", m_abValue}});
    const std::wstring text = InstallFailureText(record.text);
    ShowBox(L"MessageBox2Wnd.xml", text.c_str(), LocalText(ui_text::kTipCaption).c_str());
    if (m_installPrg && m_installPrg->GetValue() >= 70) {
        if (m_progressLb) m_progressLb->SetText(LocalText(ui_text::kInitialProgress));
        m_installPrg->SetValue(0);
    }
    DiscardFailedInstallation();
    SelectMainPage(0);
}

// The new package is already downloaded and stays for a retry, which goes
// straight to the removal of the old version again; the old version stays
// as far as its uninstaller had got.
void CMainWnd::OnUninstallFailed(const InstallerEventRecord& record) {
    LEXIVAR_LOG(L"%d %s\r\n", record.code, record.text.c_str());
    const int answer = ShowBox(L"NetworkTipWnd.xml", ui_text::kOldVersionNotRemoved);
    const bool restarted = answer == 0 && StartInstall(m_installDir, m_desktopShortcut, m_quickLaunch);
    if (!restarted) DiscardFailedInstallation();
    if (!restarted || CurrentPage() != 2) SelectMainPage(m_startPage);
}

void CMainWnd::OnWaitingForProduct() {
    if (m_progressLb) m_progressLb->SetText(LocalText(ui_text::kWaitingForProduct));
}

void CMainWnd::OnInstallSucceeded() {
    ReportTask(L"安装成功");
    if (m_installPrg) {
        m_installPrg->SetValue(100);
        const std::wstring fill = L"res\\mainWnd\\installPrg3.png";
        std::wstring onDisk = PaintManager::GetResourcePath() + L"res/mainWnd/installPrg3.png";
        if (Platform::PathExists(Utils::ToNarrow(onDisk, Utils::kCodePageUtf8))) {
            m_installPrg->SetForeImage(fill);
            m_installPrg->Invalidate();
        }
    }
    if (m_softNameLbl) {
        m_softNameLbl->SetText(L"Lexivar");
        m_softNameLbl->SetVisible(true);
    }
    SelectMainPage(3);
    if (m_installedInLbl && IsFolder(m_installDir))
        m_installedInLbl->SetText(
            FillFields(LocalText(ui_text::kInstalledIn), {{L"{folder}", m_installDir}}));
    // A folder that does not exist was not installed into, whatever the
    // package installer said; recording it would send the next run there.
    if (IsFolder(m_installDir)) WriteInstallRegistry(m_installDir, m_uninstallerEpPath);
    WriteSetIni();
    LEXIVAR_LOG(L"FINISHED_PAGE %s\r\n", m_installDir.c_str());
    if (m_startupStyle == 1) RunProduct();
    PaintManager& m = GetPaintManager();
    if (!m_winCtn) return;
    if (m_topShowDelay != 0) m.SetTimer(m_winCtn, kTopShowTimer, m_topShowDelay);
    if (m_finishCloseDelay != 0) m.SetTimer(m_winCtn, kFinishCloseTimer, m_finishCloseDelay);
}

void CMainWnd::WriteSetIni() {
    // The product sends usage statistics only when the user left them on here.
    const bool usageStatistics = m_usageStatsCb ? IsChecked(m_usageStatsCb) : m_settings.UsageStatistics;
    if (IsFolder(m_installDir)) ::WriteSetIni(m_installDir, m_env.appStore, usageStatistics);
}
