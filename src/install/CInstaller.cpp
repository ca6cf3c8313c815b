#include "install/CInstaller.h"

#include "install/FolderCharacters.h"
#include "install/InstallCodes.h"
#include "install/OutputDecoder.h"
#include "platform/CommandLineSplit.h"
#include "utils/Text.h"

namespace {

const wchar_t* Bool(bool value) { return value ? L"true" : L"false"; }

}  // namespace

CInstaller::CInstaller(StatusCallback callback, std::wstring packageArgument, std::wstring installFolder,
                       bool desktop, bool quickLaunch, bool adminAccount)
    : m_callback(std::move(callback)),
      m_packageArgument(std::move(packageArgument)),
      m_installFolder(std::move(installFolder)),
      m_quickLaunch(quickLaunch),
      m_desktop(desktop),
      m_adminAccount(adminAccount) {}

CInstaller::~CInstaller() {
    if (m_worker) m_worker->Join();
}

std::wstring CInstaller::BuildCommandLine() const {
    std::wstring cmd = m_packageArgument;
    cmd += L" /S -console=show -version=1.0.0";
    cmd += std::wstring(L" -adminact=") + Bool(m_adminAccount);
    cmd += std::wstring(L" -authorizationact=") + Bool(m_authorization);
    cmd += std::wstring(L" -dsc=") + Bool(m_desktop);
    cmd += std::wstring(L" -ssc=") + Bool(m_quickLaunch);
    // Each value reaches the package installer as exactly the text given:
    // pasted between quotes, a quote in it would end the value and start
    // options of its own, a trailing backslash would escape the closing quote,
    // and unquoted, runs of blanks would be split away.
    using Platform::QuoteArgument;
    if (!m_installLanguage.empty()) cmd += L" -inslang=" + QuoteArgument(m_installLanguage);
    // The settings' extra text is meant to add switches of its own, so it goes in as written.
    if (!m_instCmd.empty()) cmd += L" " + m_instCmd;
    if (!m_installFolder.empty()) {
        cmd += L" -instdir=" + QuoteArgument(m_installFolder);
        // Always last: the package installer reads what follows "/D=" as the folder.
        cmd += L" /D=" + QuoteArgument(m_installFolder);
    }
    return cmd;
}

void CInstaller::Start() {
    if (m_worker) m_worker->Join();
    m_commandLine = BuildCommandLine();
    m_folderUnusable = Install::FindUnusableCharacter(m_installFolder).has_value();
    m_worker = std::make_unique<Utils::Thread>(this, L"ABDEF",
                                               [](void* self) { static_cast<CInstaller*>(self)->Run(); });
    if (m_worker->IsValid())
        m_worker->Resume();
    else
        Send(IST_CODE_FAIL, 2.0);  // no worker, no child: the run ends here
}

int32_t CInstaller::Parse(const std::wstring& text) {
    return Install::ParseBlock(Install::Dialect::Installer, text, m_protocol, m_callback);
}

void CInstaller::Send(int32_t code, double value) const {
    if (m_callback) m_callback(code, value, L"");
}

void CInstaller::Run() {
    Send(IST_CODE_START, 0.0);
    // Without a package there is nothing to run: going on would start whatever
    // the rest of the command line names and report a second outcome. A
    // folder the installation may not use is refused by the window before
    // anything is made; a caller that did not ask still gets no child, as
    // the package path in it could name another program.
    const bool withoutFile = m_packageFileRequired && !(m_packageFile && *m_packageFile);
    if (m_packageArgument.empty() || m_folderUnusable || withoutFile) {
        Send(IST_CODE_FAIL, 1.0);
        return;
    }
    Send(IST_CODE_PROGRESS, 0.0);
    if (!m_child.Launch(m_commandLine, m_packageFile ? m_packageFile->Native() : Utils::kNullHandle)) {
        Send(IST_CODE_FAIL, 2.0);
        return;
    }
    // An "Encode=" line governs the very next line.
    const auto end = m_child.Follow([this](std::string_view lines) {
        return Install::DecodeLines(lines, m_protocol.codePage, [this](std::wstring_view line) {
            return Install::ParseLine(Install::Dialect::Installer, line, m_protocol, m_callback) !=
                   kParseContinue;
        });
    });
    m_child.Finish(m_exitGrace);
    if (end != Install::ChildSession::End::ChildExited) return;
    // Without a final line the child's own exit decides: only a clean 0 is an
    // installation; a crash or an error status is not.
    const auto exit = m_child.LastExit();
    if (exit && exit->Succeeded()) {
        Send(IST_CODE_SUCCESS, 1.0);
    } else if (m_callback) {
        const Install::ChildSession::Exit how = exit.value_or(Install::ChildSession::Exit{});
        m_callback(IST_CODE_FAIL, static_cast<double>(how.code),
                   Install::ChildSession::ExitText(kProgramName, how).c_str());
    }
}
