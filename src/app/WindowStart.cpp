#include "app/WindowStart.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/InstallerSettings.h"
#include "toolkit/message.h"
#include "toolkit/message_loop.h"
#include "toolkit/startup.h"
#include "ui/CMainWnd.h"
#include "ui/MessagePump.h"

bool OpenInstallerDisplay() {
    if (toolkit::Startup(toolkit::BackendKind::Display)) return true;
    // Windows are shown through X (a Wayland session offers it as well).
    const char* display = std::getenv("DISPLAY");
    const std::string line =
        display && *display
            ? "lexivar-setup: cannot open the display \"" + std::string(display) + "\"\n"
            : std::string("lexivar-setup: no display to show the installer on (DISPLAY is not set)\n");
    std::fputs(line.c_str(), stderr);
    return false;
}

std::shared_ptr<void> RunMainWindow() {
    if (!toolkit::MessageLoop::Instance().HasBackend()) return nullptr;
    AttachMessagePump();
    const InstallerSettings& settings = InstallerSettings::Instance();
    MainWndEnvironment environment;
    if (settings.LanguageGiven) environment.languageOption = settings.LanguageIndex;
    auto* wnd = new CMainWnd(settings, std::move(environment));
    std::shared_ptr<CMainWnd> owner(wnd, [](CMainWnd* w) {
        delete w;
        toolkit::Shutdown();
    });
    wnd->Create(0, kWindowName, toolkit::ws::Visible | toolkit::ws::OverlappedWindow, 0);
    wnd->CenterWindow();
    wnd->ShowModal();
    return owner;
}
