#pragma once
// Runs (a temporary copy of) the installed version's uninstaller silently
// against its folder and follows it through the uninstaller dialect.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "install/ChildSession.h"
#include "install/ConsoleProtocol.h"
#include "utils/StatusCallback.h"
#include "utils/Thread.h"

class CUnInstaller final {
public:
    static constexpr std::chrono::milliseconds kDefaultExitGrace{30000};
    // An uninstaller that writes nothing for this long before its final line
    // is taken for hung: it is ended and the run fails.
    static constexpr std::chrono::milliseconds kDefaultSilenceLimit{120000};
    // The two administrator checks, asked at each start: whether the console
    // user has an administrator account, whether this process is elevated.
    using AdminQuery = std::function<bool()>;

    CUnInstaller(StatusCallback callback, std::wstring uninstallerPath, std::wstring oldInstallFolder);
    ~CUnInstaller();
    CUnInstaller(const CUnInstaller&) = delete;
    CUnInstaller& operator=(const CUnInstaller&) = delete;

    // Builds the command line and starts the worker (after an earlier one has ended).
    void Start();
    // Any thread: the worker stops following the child and ends without an
    // outcome; the child itself runs to its end on its own.
    void Abandon() { m_child.Abandon(); }
    std::wstring BuildCommandLine() const;

    void SetAdminQueries(AdminQuery consoleUserIsAdmin, AdminQuery processIsAdmin);
    void SetExitGrace(std::chrono::milliseconds grace) { m_exitGrace = grace; }
    void SetSilenceLimit(std::chrono::milliseconds limit) { m_silenceLimit = limit; }
    const std::wstring& GetCommandLine() const { return m_commandLine; }

private:
    void Run();
    void Send(int32_t code, double value, const wchar_t* text = L"") const;

    StatusCallback m_callback;
    std::wstring m_commandLine;
    std::wstring m_uninstallerPath;
    std::wstring m_oldInstallFolder;
    Install::ProtocolState m_protocol;
    std::unique_ptr<Utils::Thread> m_worker;
    Install::ChildSession m_child;
    AdminQuery m_consoleUserIsAdmin;
    AdminQuery m_processIsAdmin;
    std::chrono::milliseconds m_exitGrace = kDefaultExitGrace;
    std::chrono::milliseconds m_silenceLimit = kDefaultSilenceLimit;
};
