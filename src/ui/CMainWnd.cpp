#include "ui/CMainWnd.h"

#include "install/FolderCharacters.h"
#include "install/InstallCodes.h"
#include "install/Records.h"
#include "platform/Paths.h"
#include "toolkit/int_format.h"
#include "toolkit/language_texts.h"
#include "toolkit/message_loop.h"
#include "ui/CMessageBoxWnd.h"
#include "ui/MainWndSystem.h"
#include "ui/SkinLanguageHost.h"
#include "ui/UiTexts.h"
#include "utils/Files.h"
#include "utils/Log.h"
#include "utils/System.h"
#include "utils/Text.h"

using namespace toolkit;

namespace {

constexpr const wchar_t* kProductName = L"Lexivar";
constexpr const wchar_t* kProductExe = L"lexivar.exe";
constexpr const wchar_t* kUninstallerCopyExe = L"Lexivar_un_asa.exe";
constexpr double kGiB = 1073741824.0;

// The folder with "~" expanded to the home folder; nothing when it is still
// not absolute.
std::optional<std::wstring> AbsoluteFolder(const std::wstring& folder) {
    if (folder == L"~" || folder.rfind(L"~/", 0) == 0) {
        const std::string home = Platform::HomeFolder();
        if (home.empty() || home.front() != '/') return std::nullopt;
        return Utils::ToWide(home, Utils::kCodePageUtf8) + folder.substr(1);
    }
    if (folder.empty() || folder.front() != L'/') return std::nullopt;
    return folder;
}

// The folder a custom installation goes to: the default one untouched, any
// other with a folder of the product's own inside it.
std::wstring FinalInstallDir(const std::wstring& typed, const std::wstring& defaultDir) {
    if (IsDefaultInstallDir(typed, defaultDir)) return defaultDir;
    std::wstring result = typed;
    if (!result.empty() && result.back() != L'/') result += L'/';
    result += kProductName;
    if (result.size() > Utils::kMaxPathChars) result.resize(Utils::kMaxPathChars);
    return result;
}

// The box text naming the character the folder may not hold.
std::wstring UnusableCharacterText(const Install::UnusableCharacter& unusable) {
    switch (unusable.kind) {
        case Install::UnusableKind::Quote:
            return LocalText(ui_text::kFolderHasQuote);
        case Install::UnusableKind::LineBreak:
            return LocalText(ui_text::kFolderHasLineBreak);
        case Install::UnusableKind::Tab:
            return LocalText(ui_text::kFolderHasTab);
        case Install::UnusableKind::Control:
            break;
    }
    // An invisible character is named by its code.
    const auto code = static_cast<long long>(static_cast<uint32_t>(unusable.character));
    if (auto text = FormatInteger(LocalText(ui_text::kFolderHasControl), code)) return *text;
    return FormatInteger(ui_text::kFolderHasControl.builtIn, code).value_or(std::wstring());
}

template <class T>
T* Find(PaintManager& manager, const wchar_t* name, const wchar_t* cls) {
    Control* c = manager.FindControl(name);
    return c ? static_cast<T*>(c->GetInterface(cls)) : nullptr;
}

void SetVisible(Control* c, bool visible) {
    if (c) c->SetVisible(visible);
}

// The fixed width a label needs to show its text in its own font.
void FitWidth(PaintManager& manager, Label* label, int extra) {
    if (!label) return;
    Size size = manager.MeasureText(label->GetText(), label->GetFont(), label->GetTextStyle());
    label->SetFixedWidth(size.cx + extra);
}

WindowDescriptor Descriptor(const wchar_t* layout, int resourceId) {
    WindowDescriptor d = WindowDescriptor::ForLayout(layout);
    d.resourceId = resourceId;
    return d;
}

}  // namespace

CMainWnd::CMainWnd(MainWndSettings settings, MainWndEnvironment environment)
    : CSkinFrame(Descriptor(L"MainWnd.xml", environment.skinResourceId)),
      m_settings(std::move(settings)),
      m_env(std::move(environment)) {
    m_progress.downloadScale = m_settings.DownloadScale;
    FillSystemDefaults(m_env);
    SkinLanguageHost::Attach();
}

CMainWnd::~CMainWnd() {
    // The workers report into this window: end them before anything else goes.
    m_folderBrowse.reset();
    if (m_netCheckThread) m_netCheckThread->Join();
    m_installController.reset();
}

// ---------------------------------------------------------------- start-up

void CMainWnd::OnWindowReady() {
    CSkinFrame::OnWindowReady();
    SetStyle((GetStyle() & ~(ws::Caption | ws::MaximizeBox)) | ws::ClipSiblings | ws::ClipChildren);
    SetExStyle(GetExStyle() & ~ws::ExTopmost);
    SetIcon(145);
    FindControls();

    const InstallRecords records = ReadInstallRecords();
    m_registeredInstallPath = records.registeredInstallPath;
    m_registeredUninstEp = records.registeredUninstEp;
    // Only a product that is still there can be opened or updated.
    m_hasInstalledCopy = HoldsProduct(m_registeredInstallPath);

    // An update keeps the language the installed product already speaks,
    // unless the command line asks for another one.
    m_languageIndex =
        Utils::ChooseLanguageIndex(m_env.languageOption, m_registeredInstallPath, *m_env.desktopLocale);
    if (m_languageCombo) m_languageCombo->SelectItem(m_languageIndex, false);
    ApplyLanguage(m_languageIndex);

    PaintManager& m = GetPaintManager();
    for (Label* label : {m_softNameLbl, m_bTitleLbl[0], m_bTitleLbl[1], m_bTitleLbl[2]}) {
        if (!label) continue;
        label->SetText(kProductName);
        FitWidth(m, label, 0);
    }
    CreateController();

    m_shownDefaultDir = DefaultInstallDir();
    if (m_installDirEdit) m_installDirEdit->SetText(m_shownDefaultDir);
    if (m_usageStatsCb) m_usageStatsCb->SetCheck(m_settings.UsageStatistics, false);
    // Off from outside (the publisher, the command line, DO_NOT_TRACK), the
    // box could not turn them on: a line says they are off instead.
    if (!m_settings.UsageStatisticsChangeable) {
        SetVisible(m_usageStatsCb, false);
        SetVisible(Find<Label>(GetPaintManager(), L"usageStatsOffLbl", L"Label"), true);
    }
    LEXIVAR_LOG(L"USAGE_STATISTICS %s\r\n", m_settings.UsageStatistics ? L"on" : L"off");
    CenterWindow();
    if (m_hasInstalledCopy) PromptForInstalledCopy();
}

void CMainWnd::FindControls() {
    PaintManager& m = GetPaintManager();
    m_winCtn = Find<VerticalLayout>(m, L"winCtn", L"VerticalLayout");
    m_titleTabLt = Find<TabLayout>(m, L"titleTabLt", L"TabLayout");
    m_backBtn = Find<Button>(m, L"backBtn", L"Button");
    m_titleGrpCtn = Find<HorizontalLayout>(m, L"titleGrpCtn", L"HorizontalLayout");
    m_closeBtn = Find<Button>(m, L"closebtn", L"Button");
    m_mainTabLt = Find<TabLayout>(m, L"mainTabLt", L"TabLayout");
    m_defaultInstallBtn = Find<Button>(m, L"defaultInstallBtn", L"Button");
    m_customeBtn = Find<Button>(m, L"customeBtn", L"Button");
    m_tipLbl = Find<Label>(m, L"tipLbl", L"Label");
    m_treatyCb = Find<CheckBox>(m, L"treatyCb", L"CheckBox");
    m_treatyBtn = Find<CheckBox>(m, L"treatyBtn", L"CheckBox");
    m_installDirEdit = Find<Edit>(m, L"installDirEdit", L"Edit");
    m_installDirHint = Find<Label>(m, L"installDirHint", L"Label");
    m_createDSCb = Find<CheckBox>(m, L"createDSCb", L"CheckBox");
    m_createQSCb = Find<CheckBox>(m, L"createQSCb", L"CheckBox");
    m_usageStatsCb = Find<CheckBox>(m, L"usageStatsCb", L"CheckBox");
    m_customeInstallBtn = Find<Button>(m, L"customeInstallBtn", L"Button");
    m_progressAnLb = Find<CSequenceLabelUI>(m, L"progressAnLb", L"SequenceLabel");
    m_progressLb = Find<Label>(m, L"progressLb", L"Label");
    m_installPrg = Find<Progress>(m, L"installPrg", L"Progress");
    m_openProduceBtn = Find<Button>(m, L"openProduceBtn", L"Button");
    m_installedInLbl = Find<Label>(m, L"installedInLbl", L"Label");
    m_productInfoLbl = Find<Label>(m, L"productInfoLbl", L"Label");
    m_serviceCb = Find<CheckBox>(m, L"serviceCb", L"CheckBox");
    m_softNameLbl = Find<Label>(m, L"softNameLbl", L"Label");
    m_bTitleLbl[0] = Find<Label>(m, L"bTitleLbl1", L"Label");
    m_bTitleLbl[1] = Find<Label>(m, L"bTitleLbl2", L"Label");
    m_bTitleLbl[2] = Find<Label>(m, L"bTitleLbl3", L"Label");
    m_installLogo = m.FindControl(L"installLogo");
    m_finishedLbl = Find<CSequenceLabelUI>(m, L"finishedLbl", L"SequenceLabel");
    m_languageCombo = Find<Combo>(m, L"languageCombo", L"Combo");
}

void CMainWnd::CreateController() {
    const WindowHandle self = GetHWND();
    std::shared_ptr<InstallerEventMailbox> mailbox = m_mailbox;
    // Runs on the jobs' threads: it only hands the event over to the window thread.
    StatusCallback callback = [self, mailbox](int32_t code, double value, const wchar_t* text) {
        mailbox->Post(self, code, value, text);
    };
    m_installController = std::make_unique<CDownloadInstaller>(callback);
    DownloadInstallerEnvironment environment;
    environment.downloadType = m_settings.DownloadType;
    environment.insNew = m_settings.InsNew;
    environment.instCmd = m_settings.InstCmd;
    environment.downloadOptions.curlUsable = m_settings.CurlUsable;
    environment.downloadOptions.reportFailureReason = m_env.reports.reportLengthFailure;
    environment.downloadOptions.requestedVersion =
        Utils::ToNarrow(m_settings.DlAppVersion, Utils::kCodePageUtf8);
    if (m_env.adjustController) m_env.adjustController(environment);
    m_installController->SetEnvironment(std::move(environment));
}

void CMainWnd::PromptForInstalledCopy() {
    if (m_settings.InsNew) {
        StartInstall(m_registeredInstallPath, true, true);
        return;
    }
    // The product in use is waited for; the user who gives up ends the
    // installer, which has shown nothing else yet.
    if (!WaitForProgramToEnd(kProductExe)) {
        Close(1);
        return;
    }
    switch (ShowBox(L"InstalledPathTipWnd.xml", nullptr, nullptr)) {
        case 0:
            StartInstall(m_registeredInstallPath, true, true);
            break;
        case 1:
            m_productExePath = m_registeredInstallPath + L"/" + kProductExe;
            m_env.startProgram(m_productExePath, m_registeredInstallPath);
            Close(1);
            break;
        default:
            Close(1);
            break;
    }
}

std::wstring CMainWnd::DefaultInstallDir() {
    m_consoleUserIsAdmin = m_env.consoleUserIsAdmin();
    m_processIsAdmin = m_env.processIsAdmin();
    if (m_env.defaultInstallDir) return m_env.defaultInstallDir();
    return GetDefaultInstallDir({m_registeredInstallPath, m_registeredUninstEp}, m_consoleUserIsAdmin,
                                m_processIsAdmin);
}

std::unique_ptr<Control> CMainWnd::CreateControl(std::wstring_view className) {
    return CreateSequenceControl(className);
}

// ---------------------------------------------------------------- notifications

void CMainWnd::Notify(Notification& msg) {
    if (msg.type == L"tabselect")
        OnTabSelect();
    else if (msg.type == L"selectchanged")
        OnSelectChanged(msg.sender);
    else if (msg.type == L"timer")
        OnTimer(msg);
    else if (msg.type == L"checknet")
        OnCheckNet(msg.wParam);
    else if (msg.type == L"install")
        BeginInstall(msg.wParam != 0);
    else if (msg.type == L"folderchosen")
        OnFolderChosen();
    else if (msg.type == L"chooseanotherfolder")
        ChooseAnotherFolder();
    else if (msg.type == L"textchanged" && msg.sender && msg.sender == m_installDirEdit)
        UpdateFolderHint();
    else if (msg.type == L"itemselect" && msg.sender && msg.sender == m_languageCombo)
        ApplyLanguage(m_languageCombo->GetCurSel());
    CSkinFrame::Notify(msg);
}

void CMainWnd::OnTabSelect() {
    static const wchar_t* const kBackgrounds[] = {L"res\\mainWnd\\bg1.png", L"res\\mainWnd\\bg2.png",
                                                  L"res\\mainWnd\\bg3.png", L"res\\mainWnd\\bg4.png"};
    const int page = CurrentPage();
    if (page < 0 || page > 3) return;
    if (m_winCtn) m_winCtn->SetBkImage(kBackgrounds[page]);
    const bool installing = page == 2;
    if (m_titleTabLt && page != 2) m_titleTabLt->SelectItem(page == 3 ? 2 : 1, true);
    // Minimise stays on every page; close only where the window may close.
    SetVisible(m_titleGrpCtn, true);
    UpdateCloseButton();
    SetVisible(m_installLogo, installing);
    SetVisible(m_backBtn, page == 1);
    if (page == 1) UpdateFolderHint();
    if (page == 2 && m_progressAnLb) m_progressAnLb->Start();
    if (page == 3) {
        if (m_progressAnLb) m_progressAnLb->Stop();
        if (m_finishedLbl) m_finishedLbl->Start();
    }
    if (m_winCtn) m_winCtn->Invalidate();
}

void CMainWnd::OnSelectChanged(Control* sender) {
    if (!sender) return;
    const std::wstring& name = sender->GetName();
    if (name == L"treatyCb") {
        const bool a = IsChecked(m_treatyCb);
        const bool b = m_serviceCb ? m_serviceCb->GetCheck() : true;
        if (m_treatyBtn) m_treatyBtn->Selected(a, true);
        if (m_customeBtn) m_customeBtn->SetEnabled(a && b);
        if (a && b) SetVisible(m_tipLbl, false);
    } else if (name == L"serviceCb") {
        const bool selected = IsChecked(m_serviceCb);
        if (m_customeBtn) m_customeBtn->SetEnabled(selected && IsChecked(m_treatyCb));
        if (m_defaultInstallBtn) m_defaultInstallBtn->SetEnabled(selected);
    } else if (name == L"treatyBtn") {
        // Clicking the agreement link never changes its own tick.
        if (m_treatyBtn) m_treatyBtn->Selected(IsChecked(m_treatyCb), true);
    } else if (sender == m_usageStatsCb) {
        const bool on = IsChecked(m_usageStatsCb);
        LEXIVAR_LOG(L"USAGE_STATISTICS %s\r\n", on ? L"on" : L"off");
        if (m_env.usageStatisticsChanged) m_env.usageStatisticsChanged(on);
    }
}

void CMainWnd::OnTimer(const Notification& msg) {
    if (!msg.sender || msg.sender != m_winCtn) return;
    PaintManager& m = GetPaintManager();
    if (msg.wParam == kTopShowTimer) {
        SetForeground();
        m.KillTimer(m_winCtn, kTopShowTimer);
    } else if (msg.wParam == kFinishCloseTimer) {
        Close(1);
        m.KillTimer(m_winCtn, kFinishCloseTimer);
    }
}

void CMainWnd::OnClick(Notification& msg) {
    const std::wstring name = msg.sender ? msg.sender->GetName() : L"";
    if (name == L"defaultInstallBtn") {
        ReportClick(L"立即安装");
        if (IsChecked(m_treatyCb))
            StartInstall(DefaultInstallDir(), true, true);
        else
            SetVisible(m_tipLbl, true);
    } else if (name == L"customeBtn") {
        ReportClick(L"自定义安装");
        SelectMainPage(1);
        if (m_customeInstallBtn) m_customeInstallBtn->SetFocus();
    } else if (name == L"customeInstallBtn") {
        ReportClick(L"自定义安装_立即安装");
        StartInstall(GetCustomInstallDir(), IsChecked(m_createDSCb), IsChecked(m_createQSCb));
    } else if (name == L"backBtn") {
        SelectMainPage(0);
    } else if (name == L"chDirBtn") {
        StartFolderBrowse();
    } else if (name == L"treatyBtn") {
        // The agreement has no address of its own; there is nothing to open.
    } else if (name == L"openProduceBtn") {
        // Clicks that arrive while the product starts belong to the same
        // request; the window closes right after it.
        if (m_productRequested) return;
        m_productRequested = true;
        ReportClick(L"立即体验");
        if (m_startupStyle == 2) RunProduct();
        Close(1);
    } else if (name == L"closebtn") {
        OnCloseButton();
    } else {
        CSkinFrame::OnClick(msg);
    }
}

void CMainWnd::OnCloseButton() {
    if (CurrentPage() == 3) {
        Close(1);
        return;
    }
    if (CurrentPage() == 2) {
        if (m_downloading) AskToStopDownload();
        return;
    }
    if (ShowBox(L"ExitTipWnd.xml", nullptr, nullptr) == 0) Close(1);
}

void CMainWnd::AskToStopDownload() {
    if (m_phase == RunPhase::Stopped) return;
    if (ShowBox(L"ExitTipWnd.xml", ui_text::kStopDownloadQuestion) != 0) return;
    // The download may have ended while the question was open: the
    // installation that follows it cannot be abandoned halfway.
    if (!m_downloading || !m_installController->StopDownload()) return;
    m_phase = RunPhase::Stopped;
    ReportTask(L"下载中退出", m_downloadStopwatch.Elapsed());
    LEXIVAR_LOG(L"DOWNLOAD_STOPPED\r\n");
    Close(1);
}

void CMainWnd::UpdateCloseButton() { SetVisible(m_closeBtn, CurrentPage() != 2 || m_downloading); }

void CMainWnd::SetDownloading(bool downloading) {
    if (m_downloading == downloading) return;
    m_downloading = downloading;
    UpdateCloseButton();
}

void CMainWnd::StartFolderBrowse() {
    if (m_folderBrowse) return;  // one dialog at a time; the open one keeps the question
    PaintManager* manager = &GetPaintManager();
    Control* root = manager->GetRoot();
    FolderBrowse::Question question;
    question.title = LocalText(ui_text::kChooseFolder);
    // The dialog starts where the field points (what cannot be read as a
    // folder leaves the start to the dialog), and belongs to this window.
    if (m_installDirEdit)
        question.startFolder = AbsoluteFolder(m_installDirEdit->GetText()).value_or(std::wstring());
    if (GetNative()) question.parentWindow = GetNative()->SystemId();
    m_folderBrowse = std::make_unique<FolderBrowse>(m_env.browseFolder, std::move(question), [manager, root] {
        manager->SendNotify(root, L"folderchosen", 0, 0, true);
    });
}

void CMainWnd::ShowFolderNotWritable(const std::wstring& folder) {
    BoxChoices choices;
    choices.okText = LocalText(ui_text::kChooseAnotherButton);
    choices.cancelText = LocalText(ui_text::kCloseButton);
    const std::wstring text = FillFields(LocalText(ui_text::kFolderNotWritable), {{L"{folder}", folder}});
    const std::wstring caption = LocalText(ui_text::kTipCaption);
    const int answer = ShowBox(L"InstalledPathTipWnd.xml", text.c_str(), caption.c_str(), choices);
    SendInstall(false);
    // Once whoever asked for the installation has finished with its refusal
    // (a retry goes back to its own page): the choice comes last.
    if (answer == 0) {
        PaintManager& m = GetPaintManager();
        m.SendNotify(m.GetRoot(), L"chooseanotherfolder", 0, 0, true);
    }
}

void CMainWnd::ChooseAnotherFolder() {
    if (m_phase != RunPhase::Idle) return;
    SelectMainPage(1);
    if (m_installDirEdit) GetPaintManager().SetFocus(m_installDirEdit);
    StartFolderBrowse();
}

bool CMainWnd::WaitForProgramToEnd(const wchar_t* imageName) {
    // Each round is a box the user sees: it ends when the program does, or
    // when the user answers; only "Retry" with the program still there
    // asks again.
    while (IsRunning(imageName)) {
        BoxChoices choices = RetryOrClose();
        choices.settled = [this, imageName] { return !IsRunning(imageName); };
        if (ShowBox(L"InstalledPathTipWnd.xml", ui_text::kProductRunningWait, choices) != 0) return false;
    }
    return true;
}

BoxChoices CMainWnd::RetryOrClose() {
    BoxChoices choices;
    choices.okText = LocalText(ui_text::kRetryButton);
    choices.cancelText = LocalText(ui_text::kCloseButton);
    return choices;
}

bool CMainWnd::RetryFromStartPage() {
    if (m_startPage == 0) return StartInstall(DefaultInstallDir(), true, true);
    if (m_startPage == 1)
        return StartInstall(GetCustomInstallDir(), IsChecked(m_createDSCb), IsChecked(m_createQSCb));
    return false;
}

void CMainWnd::UpdateProductInfo() {
    if (!m_productInfoLbl) return;
    // Before the download only the version asked for is known; without one
    // the server's current release is what comes.
    const std::wstring text =
        m_settings.DlAppVersion.empty()
            ? LocalText(ui_text::kLatestVersion)
            : FillFields(LocalText(ui_text::kProductVersion), {{L"{version}", m_settings.DlAppVersion}});
    m_productInfoLbl->SetText(text);
}

void CMainWnd::OnFolderChosen() {
    if (!m_folderBrowse) return;
    const FolderBrowse::Answer answer = m_folderBrowse->TakeAnswer();
    m_folderBrowse.reset();
    if (answer.folder && m_installDirEdit) m_installDirEdit->SetText(*answer.folder);
    if (answer.shown || !m_installDirEdit) {
        UpdateFolderHint();
        return;
    }
    // No dialog on this desktop: the button can do nothing, the field can.
    m_showFolderHint = true;
    UpdateFolderHint();
    GetPaintManager().SetFocus(m_installDirEdit);
}

void CMainWnd::UpdateFolderHint() {
    if (!m_installDirHint || !m_installDirEdit) return;
    // Said before the installation, so that a chosen ".../Lexivar" does not
    // silently become ".../Lexivar/Lexivar".
    const std::wstring text =
        m_showFolderHint
            ? LocalText(ui_text::kFolderTypedHint)
            : FillFields(LocalText(ui_text::kFinalFolder),
                         {{L"{folder}", FinalInstallDir(m_installDirEdit->GetText(), m_shownDefaultDir)}});
    m_installDirHint->SetText(text);
}

intptr_t CMainWnd::OnMessage(uint32_t id, uintptr_t wParam, intptr_t lParam, bool& handled) {
    // Alt+F4 and the desktop's close on the choice pages ask what the close
    // button asks.
    if (id == wm::SysCommand && wParam == sc::Close &&
        (CurrentPage() == 0 || CurrentPage() == 1 || (CurrentPage() == 2 && m_downloading))) {
        handled = true;
        OnCloseButton();
        return 0;
    }
    // The installation cannot be abandoned halfway: its page has no way out,
    // except while it only waits for the product to end, and the question
    // of the download.
    if (id == wm::Close && CurrentPage() == 2 && m_phase != RunPhase::WaitingForProduct &&
        m_phase != RunPhase::Stopped) {
        handled = true;
        return 0;
    }
    if (id == kDownloaderStartedMessage && !m_downloaderStartReported) {
        m_downloaderStartReported = true;
        ReportTask(L"下载器启动");
    }
    return CSkinFrame::OnMessage(id, wParam, lParam, handled);
}

intptr_t CMainWnd::OnCustomMessage(uint32_t id, uintptr_t wParam, intptr_t lParam, bool& handled) {
    if (id == wm::Timer) {
        handled = true;
        return OnTimerMessage(wParam, lParam);
    }
    if (id != kInstallerEventMessage) return CSkinFrame::OnCustomMessage(id, wParam, lParam, handled);
    handled = true;
    // Taking the record back makes this handler its owner; it is freed on
    // return whatever the code was.
    if (std::unique_ptr<InstallerEventRecord> record = m_mailbox->Take(lParam)) OnInstallerEvent(*record);
    return 0;
}

intptr_t CMainWnd::OnTimerMessage(uintptr_t /*wParam*/, intptr_t /*lParam*/) { return 0; }

// ---------------------------------------------------------------- installing

bool CMainWnd::StartInstall(const std::wstring& chosenFolder, bool desktopShortcut, bool quickLaunch) {
    if (m_phase != RunPhase::Idle) return false;
    // An update forced from the command line skips both lookups: each one walks
    // every process on the machine. Otherwise the installer waits for the
    // product (and the previous version's uninstaller) to end; the user who
    // gives up stays where they were, or, when nothing but the box was on
    // the screen, ends the installer.
    if (!m_settings.InsNew &&
        (!WaitForProgramToEnd(kUninstallerCopyExe) || !WaitForProgramToEnd(kProductExe))) {
        if (!ShownYet()) Close(1);
        return false;
    }
    if (m_customeInstallBtn) m_customeInstallBtn->SetEnabled(false);
    // A relative folder would be made below wherever the installer was
    // started from; "~" is the user's home. Nothing is created before this,
    // nor before the check of the characters the folder holds.
    const std::optional<std::wstring> absolute = AbsoluteFolder(chosenFolder);
    if (!absolute) {
        ShowBox(L"MessageBox2Wnd.xml", ui_text::kFolderNotAbsolute);
        SendInstall(false);
        return false;
    }
    const std::wstring& folder = *absolute;
    if (const auto unusable = Install::FindUnusableCharacter(folder)) {
        const std::wstring text = UnusableCharacterText(*unusable), caption = LocalText(ui_text::kTipCaption);
        ShowBox(L"MessageBox2Wnd.xml", text.c_str(), caption.c_str());
        SendInstall(false);
        return false;
    }
    const bool made = m_installController->CreateInstallFolder(folder);
    // A folder this user may not write into is no invalid folder: the user
    // is told so, and offered another.
    if (!m_env.canWriteInto(folder)) {
        ShowFolderNotWritable(folder);
        return false;
    }
    if (!made) {
        ShowBox(L"MessageBox2Wnd.xml", ui_text::kInvalidFolder);
        SendInstall(false);
        return false;
    }
    if (static_cast<double>(m_env.freeBytes(folder)) / kGiB < 1.0) {
        ShowBox(L"MessageBox2Wnd.xml", ui_text::kLowDiskSpace);
        SendInstall(false);
        return false;
    }
    m_installDir = folder;
    m_desktopShortcut = desktopShortcut;
    m_quickLaunch = quickLaunch;
    const std::wstring previous =
        KeepsPreviousVersion(m_registeredInstallPath, folder) ? std::wstring() : m_registeredUninstEp;
    m_installController->Init({.downloadUrl = m_settings.DownloadUrl,
                               .existingInstallFolder = m_registeredInstallPath,
                               .previousUninstaller = previous,
                               .installFolder = folder,
                               .desktopShortcut = desktopShortcut,
                               .quickLaunch = quickLaunch,
                               .consoleUserIsAdmin = m_consoleUserIsAdmin,
                               .processIsAdmin = m_processIsAdmin,
                               .installLanguage = GetInstallLocale()});
    if (m_settings.IsCheckNet)
        StartNetworkCheck();
    else
        SendInstall(true);
    return true;
}

void CMainWnd::StartNetworkCheck() {
    m_phase = RunPhase::CheckingNetwork;
    if (m_netCheckThread) {
        m_netCheckThread->Join();
        m_netCheckThread.reset();
    }
    PaintManager* manager = &GetPaintManager();
    Control* root = manager->GetRoot();
    auto check = m_env.checkNetwork;
    // The worker only queues a notification; the window thread acts on it.
    m_netCheckThread = std::make_unique<Utils::Thread>(nullptr, L"ABDEF", [manager, root, check](void*) {
        const uint32_t result = check();
        manager->SendNotify(root, L"checknet", result, 0, true);
    });
    if (m_netCheckThread->IsValid())
        m_netCheckThread->Resume();
    else
        OnCheckNet(check());  // no thread to spare: the check, which is bounded, runs here
}

void CMainWnd::OnCheckNet(uintptr_t result) {
    m_phase = RunPhase::Idle;
    const bool bad = ((result >> 16) & 0xFFFF) != 0;
    if (!bad) {
        SendInstall(true);
        return;
    }
    // Offline: the box offers to try again once the user has seen to the
    // connection; the check then runs afresh.
    const int answer = ShowBox(L"NetworkTipWnd.xml", ui_text::kPoorNetwork);
    SendInstall(false);
    if (answer == 0) StartInstall(m_installDir, m_desktopShortcut, m_quickLaunch);
}

void CMainWnd::SendInstall(bool proceed) {
    PaintManager& m = GetPaintManager();
    m.SendNotify(m.GetRoot(), L"install", proceed ? 1 : 0, 0);
}

void CMainWnd::BeginInstall(bool proceed) {
    if (proceed) {
        const int page = CurrentPage();
        if (page == 0 || page == 1) m_startPage = page;
        m_phase = RunPhase::Running;
        SetDownloading(true);
        m_meter.Reset();
        SelectMainPage(2);
        ShowDownloadProgress(0);
        if (auto& report = m_env.reports.reportInstallingView) report({{L"AB", m_abValue}});
        m_installController->Start();
    } else {
        // Nothing was handed over: a folder made for it goes again.
        m_installController->RemoveCreatedFolders();
        // A retry from the progress page that could not start (a failed
        // network check, a refused folder): back where the user began, where
        // the window can be used and closed again.
        if (CurrentPage() == 2) SelectMainPage(m_startPage);
    }
    if (m_customeInstallBtn) m_customeInstallBtn->SetEnabled(true);
}

std::wstring CMainWnd::GetCustomInstallDir() {
    const std::wstring defaultDir = DefaultInstallDir();
    return FinalInstallDir(m_installDirEdit ? m_installDirEdit->GetText() : std::wstring(), defaultDir);
}

std::wstring CMainWnd::GetInstallLocale() const {
    const auto& table = Utils::LocaleTable();
    auto it = table.find(m_languageCombo ? m_languageCombo->GetCurSel() : m_languageIndex);
    return it == table.end() ? L"" : Utils::ToWide(it->second, Utils::kCodePageUtf8);
}

void CMainWnd::ApplyLanguage(int index) {
    // The choice holds even when the skin has no texts for it: the package
    // installer is still told the language.
    m_languageIndex = Utils::LocaleTable().count(index) ? index : 0;
    Utils::LoadLanguage(m_languageIndex, L"");
    RefreshLanguageLayout();
    // The installer's own name, in its language: never the product's, so
    // that the desktop tells the two apart.
    SetTitle(LocalText(ui_text::kSetupTitle));
    UpdateFolderHint();
    UpdateProductInfo();
    PaintManager& m = GetPaintManager();
    for (const wchar_t* name : {L"lbLanguage", L"lbInstallPath", L"backBtn"}) {
        auto* label = Find<Label>(m, name, L"Label");
        if (label) FitWidth(m, label, label->GetTextPadding().left);
    }
}

void CMainWnd::RefreshLanguageLayout() { GetPaintManager().ApplyLanguage(); }

void CMainWnd::RunProduct() {
    if (m_startUrl.size() > 5) m_env.openUrl(m_startUrl);
    if (Utils::IsFile(m_productExePath)) {
        // Let the finished page paint before the product's window covers it.
        Utils::PumpMessages(static_cast<Window*>(this));
        // The product finds its data beside itself, wherever the installer was started.
        m_env.startProgram(m_productExePath, m_productExePath.substr(0, m_productExePath.find_last_of(L'/')));
    }
}

// ---------------------------------------------------------------- helpers

void CMainWnd::SelectMainPage(int page) {
    // Scripts that drive the window wait for this line instead of guessing.
    LEXIVAR_LOG(L"page %d\r\n", page);
    if (m_mainTabLt) m_mainTabLt->SelectItem(page, true);
}

int CMainWnd::ShowBox(const wchar_t* layout, const wchar_t* text, const wchar_t* caption,
                      const BoxChoices& choices) {
    // What the user is told, for the log and the scripts that read it.
    LEXIVAR_LOG(L"box %s: %s\r\n", layout, text ? text : L"(its own text)");
    return CMessageBoxWnd::ShowModalBox(Descriptor(layout, m_env.skinResourceId), GetHWND(), text, caption,
                                        choices);
}

int CMainWnd::ShowBox(const wchar_t* layout, const UiText& text, const BoxChoices& choices) {
    const std::wstring shown = LocalText(text), caption = LocalText(ui_text::kTipCaption);
    return ShowBox(layout, shown.c_str(), caption.c_str(), choices);
}

bool CMainWnd::IsRunning(const wchar_t* imageName) const { return m_env.findProcess(imageName) != 0; }

void CMainWnd::ReportTask(const wchar_t* name, float elapsed) {
    if (auto& report = m_env.reports.reportTaskEvent) report(name, {{L"AB", m_abValue}}, L"", elapsed);
}

void CMainWnd::ReportClick(const wchar_t* name) {
    if (auto& report = m_env.reports.reportClickEvent) report({{L"AB", m_abValue}}, name);
}
