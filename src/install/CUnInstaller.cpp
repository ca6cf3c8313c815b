#include "install/CUnInstaller.h"

#include "install/InstallCodes.h"
#include "install/OutputDecoder.h"
#include "platform/CommandLineSplit.h"
#include "utils/Files.h"
#include "utils/System.h"
#include "utils/Text.h"

CUnInstaller::CUnInstaller(StatusCallback callback, std::wstring uninstallerPath,
                           std::wstring oldInstallFolder)
    : m_callback(std::move(callback)),
      m_uninstallerPath(std::move(uninstallerPath)),
      m_oldInstallFolder(std::move(oldInstallFolder)),
      m_consoleUserIsAdmin([] {
          std::wstring user;
          return Utils::GetConsoleUserName(user) && Utils::IsAdminAccount(user);
      }),
      m_processIsAdmin(&Utils::IsProcessAdmin) {}

CUnInstaller::~CUnInstaller() {
    if (m_worker) m_worker->Join();
}

void CUnInstaller::SetAdminQueries(AdminQuery consoleUserIsAdmin, AdminQuery processIsAdmin) {
    m_consoleUserIsAdmin = std::move(consoleUserIsAdmin);
    m_processIsAdmin = std::move(processIsAdmin);
}

std::wstring CUnInstaller::BuildCommandLine() const {
    // A program path with blanks would be split apart, so only then is it quoted.
    const std::wstring program = Platform::QuoteArguments({m_uninstallerPath});
    const bool consoleUserIsAdmin = m_consoleUserIsAdmin && m_consoleUserIsAdmin();
    const bool processIsAdmin = m_processIsAdmin && m_processIsAdmin();
    // The folder goes last, where the uninstaller reads it, and quoted as
    // needed: it comes from the records, and whatever it holds (blanks,
    // quotes, a trailing backslash) must arrive as that one folder rather
    // than as switches or another folder.
    std::wstring cmd = program + L" /S -adminact=" + (consoleUserIsAdmin ? L"true" : L"false") +
                       L" -authorizationact=" + (processIsAdmin ? L"true" : L"false") +
                       L" -console=show _?=" + Platform::QuoteArgument(m_oldInstallFolder);
    // Never cut to the launcher's buffer: a cut folder would name another
    // folder. Too long a line fails to start and is reported as such.
    return cmd;
}

void CUnInstaller::Start() {
    m_commandLine = BuildCommandLine();
    // A runner is normally started once; a second start waits for the first run
    // rather than letting two workers share the child.
    if (m_worker) m_worker->Join();
    m_worker = std::make_unique<Utils::Thread>(this, L"UnInstaller",
                                               [](void* self) { static_cast<CUnInstaller*>(self)->Run(); });
    if (m_worker->IsValid())
        m_worker->Resume();
    else
        Send(UNIST_CODE_FAIL, 2.0);  // no worker, no child: the run ends here
}

void CUnInstaller::Send(int32_t code, double value, const wchar_t* text) const {
    if (m_callback) m_callback(code, value, text);
}

void CUnInstaller::Run() {
    if (!Utils::IsFile(m_uninstallerPath)) {
        Send(UNIST_CODE_FAIL, 1.0, L"可执行卸载文件不存在");
        return;
    }
    Send(UNIST_CODE_PROGRESS, 0.0);
    if (!m_child.Launch(m_commandLine)) {
        Send(UNIST_CODE_FAIL, 2.0);
        return;
    }
    // Reading goes on after a final line until the child ends, so later
    // progress still shows; only the first outcome is reported, as a run
    // ends with exactly one.
    bool finalSeen = false;
    const StatusCallback filtered = [this, &finalSeen](int32_t code, double value, const wchar_t* text) {
        const bool final = code == UNIST_CODE_SUCCESS || code == UNIST_CODE_ERROR;
        if (final && finalSeen) return;
        if (final) {
            finalSeen = true;
            // Progress after the outcome is still shown, but a child that
            // never ends must not keep this worker (and the next start) waiting.
            m_child.StopReadingAt(std::chrono::steady_clock::now() + m_exitGrace);
        }
        Send(code, value, text);
    };
    m_child.StopReadingAt(std::chrono::steady_clock::now() + m_silenceLimit);
    const auto end = m_child.Follow([&](std::string_view lines) {
        if (!finalSeen) m_child.StopReadingAt(std::chrono::steady_clock::now() + m_silenceLimit);
        return Install::DecodeLines(lines, m_protocol.codePage, [&](std::wstring_view line) {
            Install::ParseLine(Install::Dialect::Uninstaller, line, m_protocol, filtered);
            return false;
        });
    });
    const bool hung = !finalSeen && end == Install::ChildSession::End::Stopped && !m_child.IsAbandoned();
    // A hung uninstaller is ended, so that a retry does not find it still
    // running; the old version stays as far as it had got.
    if (hung) m_child.Terminate();
    m_child.Finish(m_exitGrace);
    if (hung) {
        Send(UNIST_CODE_FAIL, 0.0, L"卸载程序无响应");
        return;
    }
    // An abandoned child reports nothing, as nobody waits for its outcome any more.
    if (finalSeen || end != Install::ChildSession::End::ChildExited) return;
    // Without a final line the child's own exit decides: only a clean 0 removed the old version.
    const auto exit = m_child.LastExit();
    if (exit && exit->Succeeded()) {
        Send(UNIST_CODE_SUCCESS, 1.0);
    } else {
        const Install::ChildSession::Exit how = exit.value_or(Install::ChildSession::Exit{});
        Send(UNIST_CODE_FAIL, static_cast<double>(how.code),
             Install::ChildSession::ExitText(L"卸载程序", how).c_str());
    }
}
