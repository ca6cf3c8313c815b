// The main window's reaction to the controller's events: progress, failure
// prompts and the finished page.
#include <utility>

#include "download/PackageSignature.h"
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

}  // namespace

void CMainWnd::OnInstallerEvent(const InstallerEventRecord& record) {
    const RunPhase before = m_phase;
    if (record.code == UNIST_CODE_WAIT_PRODUCT)
        m_phase = RunPhase::WaitingForProduct;
    else if (before == RunPhase::WaitingForProduct)
        m_phase = RunPhase::Running;
    // The run is over: the window may start another one from here on.
    if (IsFinalEvent(record.code)) m_phase = RunPhase::Idle;
    switch (record.code) {
        case DL_CODE_START:
            if (!m_downloaderStartReported) {
                m_downloaderStartReported = true;
                ReportTask(L"下载器启动");
            }
            m_downloadStopwatch.Start();
            if (m_phase == RunPhase::SignatureRefused || m_phase == RunPhase::OlderPackageRefused)
                m_phase = RunPhase::Running;
            ReportTask(L"开始下载大包");
            break;
        case DL_CODE_PROGRESS:
            ShowProgress(m_progress.OnDownload(record.value));
            break;
        case DL_CODE_SUCCESS:
            ReportTask(L"大包下载完毕", m_downloadStopwatch.Elapsed());
            break;
        case DL_CODE_FAIL:
            OnDownloadFailed(record, before);
            break;
        case DL_CODE_WAITING:
            // Until the next attempt brings progress, the page says why nothing moves.
            if (m_progressLb) m_progressLb->SetText(ServerBusyText(record.value));
            break;
        case DL_CODE_MESSAGE:
            // Why the download is about to fail, remembered for its failure event.
            if (m_phase != RunPhase::Idle && package_signature::IsOlderPackageMessage(record.text))
                m_phase = RunPhase::OlderPackageRefused;
            else if (m_phase != RunPhase::Idle && m_phase != RunPhase::OlderPackageRefused &&
                     package_signature::IsFailureMessage(record.text))
                m_phase = RunPhase::SignatureRefused;
            if (auto& report = MainWndReportPoints().reportFailureReason)
                report(record, true, {{L"AB", m_abValue}});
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

void CMainWnd::OnDownloadFailed(const InstallerEventRecord& record, RunPhase refusedAs) {
    if (auto& report = MainWndReportPoints().reportDownloadFailure)
        report(record, m_installController->GetPackagePath(), {{L"AB", m_abValue}});
    // A package its publisher did not sign is no matter of the network, and
    // trying again at once would fetch the same one: the user is told, and
    // may start again from the page they began on.
    if (refusedAs == RunPhase::SignatureRefused || refusedAs == RunPhase::OlderPackageRefused) {
        // An older release is signed, so "failed its signature check" would
        // mislead: the user is told that the server is behind this machine.
        const UiText& text =
            refusedAs == RunPhase::OlderPackageRefused ? ui_text::kOlderPackage : ui_text::kSignatureFailed;
        ShowBox(L"MessageBox2Wnd.xml", LocalText(text).c_str(), LocalText(ui_text::kTipCaption).c_str());
        SelectMainPage(m_startPage);
        return;
    }
    // The server refused the package for good: trying again at once would
    // get the same answer, so this is no network box.
    if (const int status = RefusalStatus(record.value)) {
        const std::wstring text =
            FormatInteger(LocalText(ui_text::kServerRefused), status)
                .value_or(FormatInteger(ui_text::kServerRefused.builtIn, status).value_or(L""));
        ShowBox(L"MessageBox2Wnd.xml", text.c_str(), LocalText(ui_text::kTipCaption).c_str());
        SelectMainPage(m_startPage);
        return;
    }
    const int answer = ShowBox(L"NetworkTipWnd.xml", nullptr, nullptr);
    if (answer == 1 && m_hasInstalledCopy) Close(1);
    bool restarted = false;
    if (answer == 0) {
        // The retry goes back to the choices the user made where they began.
        if (m_startPage == 0)
            restarted = StartInstall(DefaultInstallDir(), true, true);
        else if (m_startPage == 1)
            restarted = StartInstall(GetCustomInstallDir(), IsChecked(m_createDSCb), IsChecked(m_createQSCb));
    }
    // A download that already runs again keeps its progress page: the choice
    // pages would let the user start a second installation over it or close
    // the window halfway.
    if (!restarted || CurrentPage() != 2) SelectMainPage(m_startPage);
}

void CMainWnd::OnInstallFailed(const InstallerEventRecord& record) {
    if (auto& report = MainWndReportPoints().reportFailureReason) report(record, false, {{L"AB", m_abValue}});
    const std::wstring text = record.text.empty() ? LocalText(ui_text::kInstallFailed) : record.text;
    ShowBox(L"MessageBox2Wnd.xml", text.c_str(), LocalText(ui_text::kTipCaption).c_str());
    if (m_installPrg && m_installPrg->GetValue() >= 70) {
        if (m_progressLb) m_progressLb->SetText(LocalText(ui_text::kInitialProgress));
        m_installPrg->SetValue(0);
    }
    SelectMainPage(0);
}

// The new package is already downloaded and stays for a retry, which goes
// straight to the removal of the old version again; the old version stays
// as far as its uninstaller had got.
void CMainWnd::OnUninstallFailed(const InstallerEventRecord& record) {
    LEXIVAR_LOG(L"CMainWnd::OnUninstallFailed", L"%d %s\r\n", record.code, record.text.c_str());
    const int answer = ShowBox(L"NetworkTipWnd.xml", ui_text::kOldVersionNotRemoved);
    const bool restarted = answer == 0 && StartInstall(m_installDir, m_desktopShortcut, m_quickLaunch);
    if (!restarted) m_installController->DiscardKeptPackage();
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
    // A folder that does not exist was not installed into, whatever the
    // package installer said; recording it would send the next run there.
    if (IsFolder(m_installDir)) WriteInstallRegistry(m_installDir, m_uninstallerEpPath);
    WriteSetIni();
    LEXIVAR_LOG(L"CMainWnd::OnInstallSucceeded", L"FINISHED_PAGE %s\r\n", m_installDir.c_str());
    if (m_startupStyle == 1) RunProduct();
    PaintManager& m = GetPaintManager();
    if (!m_winCtn) return;
    if (m_topShowDelay != 0) m.SetTimer(m_winCtn, kTopShowTimer, m_topShowDelay);
    if (m_finishCloseDelay != 0) m.SetTimer(m_winCtn, kFinishCloseTimer, m_finishCloseDelay);
}

void CMainWnd::WriteSetIni() {
    if (IsFolder(m_installDir)) ::WriteSetIni(m_installDir, m_env.appStore);
}
