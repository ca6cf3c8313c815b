/*
 * Chooses the window backend at start and removes it at the end, and passes the display queries
 * that need no Startup straight to the X11 backend. A real display is tried unless headless is
 * asked for; only a Display request fails when none opens, otherwise an off-screen backend stands
 * in.
 */
#include "toolkit/startup.h"

#include "toolkit/accessibility.h"
#include "toolkit/headless_backend.h"
#include "toolkit/message_loop.h"
#include "toolkit/x11_backend.h"

namespace toolkit {

bool Startup(BackendKind kind) {
    auto& loop = MessageLoop::Instance();
    if (kind != BackendKind::Headless) {
        if (auto display = X11Backend::Open()) {
            loop.SetBackend(std::move(display));
            a11y::Start([] { MessageLoop::Instance().GetBackend().Wake(); });
            return true;
        }
        if (kind == BackendKind::Display) return false;
    }
    loop.SetBackend(std::make_unique<HeadlessBackend>());
    return true;
}

void Shutdown() {
    // Accessibility stops first, because its wake callback reaches the loop's backend, which the
    // next line removes.
    a11y::Stop();
    MessageLoop::Instance().SetBackend(nullptr);
}

std::optional<Size> PrimaryScreenSize() { return X11Backend::PrimaryScreenSize(); }

bool RaiseWindowOfOtherProcess(const char* resName, const char* resClass, const char* title,
                               std::chrono::milliseconds bound) {
    return X11Backend::RaiseWindowOfOtherProcess(resName, resClass, title, bound);
}

}  // namespace toolkit
