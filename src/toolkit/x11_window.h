#pragma once
// One window of the X11 backend, and what the backend's files share about
// the display. Only the toolkit's X11 files include this: it brings Xlib in.

#include <X11/Xlib.h>

#include <array>
#include <memory>
#include <span>
#include <string>

#include "toolkit/backend.h"
#include "toolkit/surface.h"
#include "toolkit/x11_present.h"

namespace toolkit {

class X11Backend;

// A window that vanished between a request and its processing (a box closed
// by the click it waited for, a desktop that destroyed its frame) answers
// BadWindow; from now on that no longer ends the program the way Xlib's
// default reaction would. Every other error still does.
void TolerateVanishedWindows();

// What a window is made of on the display.
struct Frame {
    bool translucent = false;  // an ARGB window with its shadow around it
    Rect margins;              // of the shadow, in screen pixels
    Visual* visual = nullptr;
    Colormap colormap = 0;  // made for an ARGB visual; 0 for the screen's own
};

class X11Window final : public NativeWindow {
public:
    // `frame` is the window with the shadow's margins when the desktop
    // composites, and `visual` the one it was made with.
    X11Window(X11Backend& backend, ::Window window, const WindowShape& shape, const Frame& frame);
    ~X11Window() override;

    void Show(bool show) override;
    // Positions are the window's own, without the shadow around it.
    void Move(const Rect& rc) override;
    Rect GetRect() const override;
    void Present(const Surface& surface, const Rect& dirty) override;
    // A window with an owner is its dialog: kept above it, and no entry of
    // its own in the taskbar or pager. Set before it is first mapped.
    void SetOwner(NativeWindow* owner) override;
    void Minimize() override;
    void Raise() override;
    void SetIcon(std::span<const uint8_t> png) override;
    void SetTitle(const std::wstring& title) override;
    bool IsShown() const override { return m_shown; }
    unsigned long SystemId() const override { return m_window; }
    std::wstring GetComposition(size_t& caret) const override;
    void SetTextInputRect(const Rect& rc) override;

    ::Window Id() const { return m_window; }
    // The next frame paints the shadow too (the desktop lost the window's pixels).
    void MarkFrameDirty() { m_frameDirty = true; }
    // A point of the X window in layout pixels of the content.
    Point ToLayout(int x, int y) const;
    // Text arrives through the desktop's input method once the window has
    // the keyboard; it is made then, not at start-up, where opening it would
    // cost the first frame several milliseconds. The method draws what it
    // composes in our field when it can (its text comes through the
    // callbacks below), else at the caret's place, else where it likes.
    XIC InputContext(WindowHandle handle);
    XIC ExistingInputContext() const { return m_ic; }
    // The desktop moves the window while the button is held, as it does
    // with a title bar.
    void BeginMove(int rootX, int rootY);

private:
    // The method composes: its text replaces part of what it showed before.
    static Bool PreeditStart(XIC, XPointer self, XPointer);
    static Bool PreeditDone(XIC, XPointer self, XPointer);
    static Bool PreeditDraw(XIC, XPointer self, XPointer data);
    static Bool PreeditCaret(XIC, XPointer self, XPointer data);
    void SetPreedit(std::wstring text, size_t caret);
    void SendToRoot(unsigned long type, std::array<long, 5> data);
    // The window region (or the part that takes input): a rounded
    // rectangle, set through the X shape extension row by row.
    void ApplyShape(int kind, Size round);

    X11Backend& m_backend;
    Display* m_display;
    ::Window m_window;
    Size m_size;  // without the shadow's margins
    int m_scale;
    Rect m_margins;
    Visual* m_visual;
    Colormap m_colormap;
    SurfacePtr m_shadow;  // only where the desktop composites
    bool m_frameDirty = true;
    std::unique_ptr<X11Presenter> m_presenter;  // made with the first frame
    XIC m_ic = nullptr;
    XIMStyle m_style = 0;
    XICCallback m_callbacks[4] = {};
    WindowHandle m_handle = 0;
    std::wstring m_preedit;
    size_t m_preeditCaret = 0;
    Rect m_inputRect;
    bool m_shown = false;
};

}  // namespace toolkit
