#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "toolkit/geometry.h"
#include "toolkit/message.h"
#include "toolkit/shadow.h"
#include "toolkit/surface.h"

namespace toolkit {

class MessageLoop;

// One native window: where a painted surface is shown and input comes from.
class NativeWindow {
public:
    virtual ~NativeWindow() = default;
    virtual void Show(bool show) = 0;
    // Where the window is on the screen, in screen pixels.
    virtual void Move(const Rect& rc) = 0;
    virtual Rect GetRect() const = 0;
    // Shows the dirty part (in layout pixels) of the window's content, drawn
    // at the backend's scale (the surface's own).
    virtual void Present(const Surface& surface, const Rect& dirty) = 0;
    virtual void SetOwner(NativeWindow* owner) = 0;
    virtual void Minimize() = 0;
    virtual void Raise() = 0;
    virtual void SetIcon(std::span<const uint8_t> png) = 0;
    // The name the desktop shows for the window (its taskbar entry).
    virtual void SetTitle(const std::wstring& /*title*/) {}
    virtual bool IsShown() const = 0;
    // The text an input method is composing for the window, with its caret;
    // empty when nothing is being composed.
    virtual std::wstring GetComposition(size_t& caret) const {
        caret = 0;
        return {};
    }
    // Where text is being edited, in window pixels, so that an input method
    // shows its candidates beside it.
    virtual void SetTextInputRect(const Rect& /*rc*/) {}
    // The desktop's id of the window, for dialogs of other programs that
    // belong to it; 0 where the desktop has none (off-screen windows).
    virtual unsigned long SystemId() const { return 0; }
};

// How a window meets the desktop: its size and corner rounding in screen
// pixels, the scale its content is drawn at, and its layout's drop shadow
// (in layout pixels), which a desktop that composites windows shows.
struct WindowShape {
    Size size;
    Size roundCorner;
    int scale = 1;
    std::optional<Shadow> shadow;
};

// Where windows live: a real display, or an off-screen stand-in for tests.
class Backend {
public:
    virtual ~Backend() = default;
    // `client` lets the backend ask the window (caption drag) while it runs.
    virtual std::unique_ptr<NativeWindow> CreateNativeWindow(WindowHandle handle, const std::wstring& title,
                                                             const WindowShape& shape) = 0;
    // Blocks until input arrived, the time is up (when given) or Wake() was
    // called; input is handed to the loop as messages.
    virtual void Wait(MessageLoop& loop, std::optional<uint64_t> timeoutMs) = 0;
    // Any thread: makes a Wait return.
    virtual void Wake() = 0;
    virtual uint64_t Now() = 0;
    // Screen pixels per layout pixel (1 to 4): windows, their text and their
    // pictures are drawn this many times larger, and input comes back in
    // layout pixels.
    virtual int Scale() const { return 1; }
    virtual Rect WorkArea(const Rect& near) = 0;
    virtual void ShowErrorBox(const std::wstring& text, const std::wstring& caption) = 0;

    // The desktop's clipboard. Copying makes the text the clipboard's; asking
    // for its text answers later with wm::ClipboardText to the window, whose
    // text TakeClipboardText then gives (nothing when there was none).
    virtual void SetClipboardText(WindowHandle window, const std::wstring& text) = 0;
    virtual void RequestClipboardText(WindowHandle window) = 0;
    virtual std::optional<std::wstring> TakeClipboardText(WindowHandle window) = 0;
};

}  // namespace toolkit
