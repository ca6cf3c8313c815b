/*
 * Ties one toolkit window to the message loop, its skin layout, its paint manager and, when a
 * backend exists, a native window. Create registers the handle, wires the manager's clock, wake-up
 * and clipboard to the loop, builds the layout and sizes a surface in screen pixels. Dispatch
 * serves timers, paint and the modal rules first, then the subclass's OnMessage, then
 * HandleMessage for input, close and system commands. A Close stores its code and calls Destroy,
 * which unregisters the handle and so ends a ShowModal loop.
 */
#include "toolkit/window.h"

#include <algorithm>
#include <cstdlib>

#include "platform/CodePage.h"
#include "platform/Resources.h"
#include "toolkit/accessibility.h"
#include "toolkit/layout_builder.h"
#include "toolkit/message_loop.h"
#include "toolkit/offscreen.h"
#include "toolkit/skin_archive.h"
#include "toolkit/text.h"

namespace toolkit {
namespace {

constexpr const char* kSkinResourceType = "ZIPRES";
constexpr Size kEmptyWindowSize{320, 240};

MessageLoop& Loop() { return MessageLoop::Instance(); }

// These are the messages that an owner disabled by a modal window must not act on. Dispatch drops
// them, except keys, which it hands to the modal window.
bool IsInput(uint32_t id) {
    return id == wm::MouseMove || id == wm::LButtonDown || id == wm::LButtonUp || id == wm::KeyDown ||
           id == wm::SysKeyDown || id == wm::Char || id == wm::MouseLeave || id == wm::ClipboardText ||
           id == wm::Composition;
}

// Input that a modal window takes over from its owner: what is typed.
bool IsKeyboard(uint32_t id) { return id == wm::KeyDown || id == wm::SysKeyDown || id == wm::Char; }

}  // namespace

// Shows the fixed skin error only when a backend exists to show it, then ends the process with
// code 1, so it never returns.
void FailSkin() {
    if (Loop().HasBackend()) Loop().GetBackend().ShowErrorBox(kSkinErrorText, kSkinErrorCaption);
    std::exit(1);
}

Window::Window() = default;

// After Destroy m_handle is 0, so this does nothing and the loop and accessibility are never told
// twice.
Window::~Window() {
    if (m_handle) {
        a11y::WindowGone(*this);
        m_manager.RemoveNotifier(this);
        Loop().Unregister(m_handle);
    }
}

WindowHandle Window::Create(WindowHandle parent, const std::wstring& name, uint32_t style, uint32_t exStyle,
                            int x, int y, int cx, int cy) {
    if (m_handle) return m_handle;
    m_handle = Loop().Register(this);
    m_parent = parent;
    m_title = name;
    // Whatever the caller asks for, the caption style is dropped and both clip styles are added.
    m_style = (style & ~ws::Caption) | ws::ClipSiblings | ws::ClipChildren;
    m_exStyle = exStyle;
    m_manager.SetClock([] { return Loop().Now(); });
    WindowHandle self = m_handle;
    // The callbacks capture the handle rather than this and reach the window through the loop. The
    // wake-up posts AsyncNotify, which HandleMessage answers by draining the manager's async
    // notifications.
    m_manager.SetWakeUp([self] { Loop().Post(self, wm::AsyncNotify, 0, 0); });
    m_manager.SetClipboard({[self](const std::wstring& text) {
                                if (Loop().HasBackend()) Loop().GetBackend().SetClipboardText(self, text);
                            },
                            [self] {
                                if (Loop().HasBackend()) Loop().GetBackend().RequestClipboardText(self);
                            }});

    // Without a backend the scale is 1. The manager works in layout pixels and the surface is
    // scale times larger, so a 400x300 layout at scale 2 gets an 800x600 surface.
    const int scale = Loop().HasBackend() ? Loop().GetBackend().Scale() : 1;
    m_manager.SetScale(scale);
    bool built = LoadSkin();
    // The skin's own window size replaces the empty-window default. A caller's size replaces both,
    // but only when both sides are given and positive.
    Size size = built ? m_manager.GetWindowInfo().size : kEmptyWindowSize;
    if (cx != kUseDefault && cy != kUseDefault && cx > 0 && cy > 0) size = {cx, cy};
    m_manager.SetClientSize(size);
    // Drawn in layout pixels onto a surface of screen pixels.
    m_surface = std::make_unique<Surface>(size.cx * scale, size.cy * scale, scale);
    if (Loop().HasBackend()) {
        const WindowInfo& info = m_manager.GetWindowInfo();
        WindowShape shape{{size.cx * scale, size.cy * scale},
                          {info.roundCorner.cx * scale, info.roundCorner.cy * scale},
                          scale,
                          Shadow::FromWindow(info)};
        m_native = Loop().GetBackend().CreateNativeWindow(m_handle, name, shape);
        if (Window* owner = Loop().Find(parent); owner && owner->m_native) {
            // A dialog of a window the desktop does not show yet would be
            // nowhere to find once covered (no taskbar entry of its own, kept
            // with an owner that is not there): it stands on its own until
            // the owner shows.
            if (owner->m_native->IsShown()) m_native->SetOwner(owner->m_native.get());
            if (owner->m_iconResource != 0) SetIcon(owner->m_iconResource);
        }
        if (x != kUseDefault && y != kUseDefault)
            m_native->Move({x, y, x + size.cx * scale, y + size.cy * scale});
    }
    if (built) {
        m_manager.AddNotifier(this);
        OnWindowReady();
        m_manager.FocusDefaultButton();
    }
    // A visible window is not shown here; the first Paint shows it after drawing the surface in
    // full.
    m_showPending = (style & ws::Visible) != 0;
    return m_handle;
}

// A missing or unreadable skin leaves the window empty; a skin whose layout
// cannot be built is fatal, because no window of the program works without it.
bool Window::LoadSkin() {
    std::shared_ptr<SkinArchive> archive;
    // A packed skin comes from a linked resource and is opened once for the process. Otherwise the
    // files below the skin folder under the resource path are read on each call and become the
    // current archive.
    if (GetResourceType() == kSkinResource) {
        auto bytes = Platform::FindResourceBytes(kSkinResourceType, GetResourceID());
        if (bytes.empty()) return false;
        archive = OpenSharedSkinArchive(std::as_bytes(bytes));
    } else {
        archive = SkinArchive::FromDirectory(
            Platform::WideToUtf8(PaintManager::GetResourcePath() + GetSkinFolder()));
        if (archive) SetCurrentSkinArchive(archive);
    }
    if (!archive) return false;
    m_manager.SetArchive(archive);
    // From here on every failure is fatal: the archive opened, so a missing layout or one the
    // builder rejects ends the process.
    auto xml = archive->ReadLayout(GetSkinFile());
    if (!xml) FailSkin();
    BuildOptions options;
    options.factory = [this](std::wstring_view cls) { return CreateControl(cls); };
    options.loader = [archive](std::wstring_view file) { return archive->ReadLayout(file); };
    auto root = BuildLayout(*xml, m_manager, options);
    if (!root) FailSkin();
    m_manager.AttachRoot(std::move(root));
    return true;
}

void Window::ShowWindow(bool show) {
    m_showPending = false;
    if (m_native) m_native->Show(show);
    a11y::WindowShown(*this, show);
}

void Window::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    a11y::WindowEnabled(*this);
}

void Window::CenterWindow() {
    if (!m_native || !Loop().HasBackend()) return;
    Rect rc = m_native->GetRect();
    Rect work = Loop().GetBackend().WorkArea(rc);
    // A dialog goes over the middle of its owner, kept on the owner's screen.
    Rect around = work;
    if (Window* owner = Loop().Find(m_parent); owner && owner->m_native) around = owner->m_native->GetRect();
    int x = around.left + (around.Width() - rc.Width()) / 2;
    int y = around.top + (around.Height() - rc.Height()) / 2;
    // The centred spot is clamped into the work area, with the left and top bounds applied last,
    // so a window wider than the work area is pinned to its left edge. For example, with work
    // 0..1920, an owner at 1800..2200 and a window 600 wide: x = 1800 + (400 - 600) / 2 = 1700,
    // which is clamped to 1920 - 600 = 1320.
    x = std::max<int>(work.left, std::min<int>(x, work.right - rc.Width()));
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - rc.Height()));
    m_native->Move({x, y, x + rc.Width(), y + rc.Height()});
}

int Window::ShowModal() {
    WindowHandle self = m_handle;
    if (!self) return m_closeCode;
    ShowWindow(true);
    Window* owner = Loop().Find(m_parent);
    // A box opened while another one of the same owner is up goes over it;
    // the owner comes back only when the last of them is gone.
    const WindowHandle covered = owner ? owner->m_modal : 0;
    if (owner) {
        owner->m_modal = self;
        owner->SetEnabled(false);
    }
    // A nested loop dispatches messages for every window until this handle is unregistered, which
    // Destroy does once a Close is handled.
    while (Loop().IsWindow(self)) {
        Message msg;
        if (!Loop().GetMessage(msg)) {
            // A quit ends every loop: pass it on to the outer one.
            Loop().PostQuit(Loop().QuitCode());
            break;
        }
        Loop().Dispatch(msg);
    }
    // The owner is looked up again because it may be gone by now. It stays disabled while the box
    // this one covered is still a window, and it is enabled and raised only when none is.
    if ((owner = Loop().Find(m_parent)) != nullptr) {
        owner->m_modal = Loop().IsWindow(covered) ? covered : 0;
        if (owner->m_modal == 0) {
            owner->SetEnabled(true);
            owner->SetForeground();
        }
    }
    return m_closeCode;
}

void Window::Close(int code) { PostMessage(wm::Close, static_cast<uintptr_t>(code), 0); }

bool Window::PostMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    return m_handle && Loop().Post(m_handle, id, wParam, lParam);
}

intptr_t Window::SendMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    return m_handle ? Dispatch(id, wParam, lParam) : 0;
}

void Window::SetIcon(int resourceId) {
    m_iconResource = resourceId;
    auto png = Platform::FindResourceBytes(Platform::kIconResourceType, resourceId);
    if (m_native && !png.empty()) m_native->SetIcon(png);
}

void Window::SetTitle(const std::wstring& title) {
    m_title = title;
    if (m_native) m_native->SetTitle(title);
}

void Window::SetForeground() {
    if (m_native) m_native->Raise();
}

bool Window::NeedsPaint() const { return m_showPending || m_manager.IsUpdateNeeded(); }

void Window::Paint() {
    Rect dirty = RepaintDirty(m_manager, m_surface.get());
    if (m_showPending) {
        // The first showing presents the whole client area rather than only the dirty part,
        // because none of the window was on screen before.
        dirty = {0, 0, m_manager.GetClientSize().cx, m_manager.GetClientSize().cy};
        ShowWindow(true);
    }
    if (m_native && !dirty.Empty()) m_native->Present(*m_surface, dirty);
    if (m_native)
        if (std::optional<Rect> input = m_manager.GetTextInputRect()) m_native->SetTextInputRect(*input);
}

// Teardown runs in order: accessibility and the notifier, then the native window, then the loop
// registration. Clearing m_handle makes a repeated call and the destructor do nothing, and
// OnFinalMessage runs last.
void Window::Destroy() {
    if (!m_handle) return;
    WindowHandle handle = m_handle;
    a11y::WindowGone(*this);
    m_manager.RemoveNotifier(this);
    m_native.reset();
    Loop().Unregister(handle);
    m_handle = 0;
    OnFinalMessage();
}

intptr_t Window::Dispatch(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    // Timers and painting are served before the disabled check, so an owner under a modal box
    // keeps firing its timers and repainting.
    if (id == wm::TimerTick) {
        m_manager.FireDueTimers(Loop().Now());
        return 0;
    }
    if (id == wm::Paint) {
        Paint();
        return 0;
    }
    if (IsInput(id) && !m_enabled) {
        // The owner of a modal window. Keys belong to the modal window, which
        // keeps the keyboard while it is up, wherever the desktop sends them
        // (the user clicked the owner, or no window manager moves the focus).
        if (IsKeyboard(id))
            if (Window* modal = Loop().Find(m_modal); modal && modal != this)
                return modal->Dispatch(id, wParam, lParam);
        return 0;
    }
    if (id == wm::AccessibleAction) {
        // As a click would: not while a modal box holds the window.
        if (m_enabled) a11y::RunAction(wParam);
        return 0;
    }
    bool handled = false;
    intptr_t result = OnMessage(id, wParam, lParam, handled);
    if (handled || !m_handle) return result;
    return HandleMessage(id, wParam, lParam);
}

bool Window::HandleInput(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    Point p = PointFromParam(lParam);
    // The key state travels in the upper 32 bits of wParam and the key code in the lower 32; only
    // KeyDown passes the key state on.
    auto keyState = static_cast<unsigned>(wParam >> 32);
    switch (id) {
        case wm::MouseMove:
            m_manager.OnMouseMove(p);
            return true;
        case wm::LButtonDown:
            m_manager.OnButtonDown(p);
            return true;
        case wm::LButtonUp:
            m_manager.OnButtonUp(p);
            return true;
        case wm::MouseLeave:
            m_manager.OnMouseLeaveWindow();
            return true;
        case wm::Char:
            m_manager.OnChar(static_cast<char32_t>(wParam));
            return true;
        case wm::ClipboardText:
            if (Loop().HasBackend())
                if (std::optional<std::wstring> text = Loop().GetBackend().TakeClipboardText(m_handle))
                    m_manager.OnPaste(std::move(*text));
            return true;
        case wm::Composition:
            if (m_native) {
                size_t caret = 0;
                std::wstring text = m_native->GetComposition(caret);
                m_manager.OnComposition(std::move(text), caret);
            }
            return true;
        case wm::KeyDown:
            m_manager.OnKeyDown(static_cast<uint32_t>(wParam & 0xFFFFFFFF), keyState);
            return true;
        case wm::SysKeyDown:
            // Alt+F4 asks the window to close like the system menu's Close.
            // Sent, so that the window sees it as it sees the desktop's close.
            if ((wParam & 0xFFFFFFFF) == kKeyF4) SendMessage(wm::SysCommand, sc::Close, 0);
            return true;
        default:
            return false;
    }
}

// Close is sent on as wm::Close with code 0, so it ends the window at once. Maximise and restore
// only swap which of maxbtn and restorebtn is visible, and do so only when the skin has both.
void Window::OnSysCommand(uintptr_t command) {
    switch (command) {
        case sc::Close:
            SendMessage(wm::Close, 0, 0);
            break;
        case sc::Minimize:
            if (m_native) m_native->Minimize();
            break;
        case sc::Maximize:
        case sc::Restore: {
            Control* maxBtn = m_manager.FindControl(L"maxbtn");
            Control* restoreBtn = m_manager.FindControl(L"restorebtn");
            if (maxBtn && restoreBtn) {
                maxBtn->SetVisible(command == sc::Restore);
                restoreBtn->SetVisible(command == sc::Maximize);
            }
            break;
        }
        default:
            break;
    }
}

intptr_t Window::HandleMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    if (HandleInput(id, wParam, lParam)) return 0;
    switch (id) {
        case wm::Close:
            // The close code arrives in wParam and is stored before Destroy, so ShowModal can
            // return it after its loop ends.
            m_closeCode = static_cast<int>(wParam);
            Destroy();
            return 0;
        case wm::SysCommand:
            OnSysCommand(wParam);
            return 0;
        case wm::AsyncNotify:
            m_manager.DrainAsyncNotify();
            return 0;
        default:
            break;
    }
    bool handled = false;
    return OnCustomMessage(id, wParam, lParam, handled);
}

}  // namespace toolkit
