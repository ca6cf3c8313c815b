#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/backend.h"
#include "toolkit/x11_clipboard.h"

struct _XDisplay;
struct _XIM;
struct _XIC;
union _XEvent;

namespace toolkit {

class X11Window;

// Real windows on an X display (directly, or through the desktop's X server
// on Wayland): borderless, with the rounded window region, dragging by the
// layout's caption area, and mouse, keyboard and text input turned into window
// messages. Xlib is on every desktop, so the installer needs no window library
// of its own and opens its first window without loading one.
class X11Backend final : public Backend {
public:
    // Null when no display can be opened.
    static std::unique_ptr<X11Backend> Open();
    // Size of the primary display in pixels; works before and after Open().
    static std::optional<Size> PrimaryScreenSize();
    static bool RaiseWindowOfOtherProcess(const char* resName, const char* resClass, const char* title,
                                          std::chrono::milliseconds bound);
    ~X11Backend() override;

    std::unique_ptr<NativeWindow> CreateNativeWindow(WindowHandle handle, const std::wstring& title,
                                                     const WindowShape& shape) override;
    void Wait(MessageLoop& loop, std::optional<uint64_t> timeoutMs) override;
    void Wake() override;
    uint64_t Now() override;
    int Scale() const override { return m_scale; }
    Rect WorkArea(const Rect& near) override;
    void ShowErrorBox(const std::wstring& text, const std::wstring& caption) override;
    void SetClipboardText(WindowHandle window, const std::wstring& text) override;
    void RequestClipboardText(WindowHandle window) override;
    std::optional<std::wstring> TakeClipboardText(WindowHandle window) override;

    _XDisplay* GetDisplay() const { return m_display; }
    _XIM* GetInputMethod() const { return m_im; }
    unsigned long Intern(const char* name);
    void Forget(unsigned long xid);

private:
    X11Backend(_XDisplay* display, int wakeFd);
    void Translate(MessageLoop& loop, _XEvent& event);
    bool WaitReadable(std::optional<uint64_t> timeoutMs);
    // Made on first use: most runs never copy or paste.
    X11Clipboard& Clipboard();
    // Whether windows with an alpha channel blend with what is beneath them.
    bool Composited();

    _XDisplay* m_display;
    int m_wakeFd;
    int m_scale = 1;
    _XIM* m_im = nullptr;
    std::map<std::string, unsigned long> m_atoms;
    std::vector<unsigned long> m_monitorNames;  // atoms, as the display gave them at start
    std::optional<bool> m_xwayland;             // whether the X server is a Wayland desktop's
    std::map<unsigned long, std::pair<WindowHandle, X11Window*>> m_windows;  // X window → ours
    std::unique_ptr<X11Clipboard> m_clipboard;
    unsigned long m_lastInputTime = 0;  // of the user's last key or button, for the selection requests
};

}  // namespace toolkit
