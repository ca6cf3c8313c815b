/*
 * Shared base of the installer's windows: a layout file name gives the window class and skin,
 * clicks reach OnClick through Notify and are routed by the sender's name, and Escape is
 * swallowed.
 */
#include "ui/CSkinFrame.h"

using namespace toolkit;

WindowDescriptor WindowDescriptor::ForLayout(const std::wstring& layoutFile) {
    WindowDescriptor d;
    d.layoutFile = layoutFile;
    // "box.xml" gives class "box"; a name with no dot is kept whole, since rfind yields npos.
    d.className = layoutFile.substr(0, layoutFile.rfind(L'.'));
    return d;
}

void CSkinFrame::OnWindowReady() {
    // The toolkit draws the layout's shadow where the desktop composites.
    SetStyle(GetStyle() & ~(ws::Caption | ws::MaximizeBox));
}

void CSkinFrame::Notify(Notification& msg) {
    if (msg.type == L"click") OnClick(msg);
}

void CSkinFrame::OnClick(Notification& msg) {
    if (!msg.sender) return;
    const std::wstring& name = msg.sender->GetName();
    if (name == L"closebtn")
        Close(1);
    else if (name == L"minbtn")
        SendMessage(wm::SysCommand, sc::Minimize, 0);
    else if (name == L"maxbtn")
        SendMessage(wm::SysCommand, sc::Maximize, 0);
    else if (name == L"restorebtn")
        SendMessage(wm::SysCommand, sc::Restore, 0);
}

// Only an Escape key-down is marked handled; every other message returns 0 unhandled.
intptr_t CSkinFrame::OnMessage(uint32_t id, uintptr_t wParam, intptr_t /*lParam*/, bool& handled) {
    // Escape never closes an installer window.
    handled = id == wm::KeyDown && (wParam & 0xFFFFFFFF) == kKeyEscape;
    return 0;
}
