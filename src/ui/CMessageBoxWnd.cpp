#include "ui/CMessageBoxWnd.h"

#include <algorithm>

#include "toolkit/message_loop.h"
#include "ui/UiTexts.h"
#include "utils/Log.h"

using namespace toolkit;

namespace {

template <class T>
T* Find(PaintManager& manager, const wchar_t* name, const wchar_t* cls) {
    Control* c = manager.FindControl(name);
    return c ? static_cast<T*>(c->GetInterface(cls)) : nullptr;
}

// Room a button's text needs beside it, so that it never touches the border.
constexpr int kButtonTextRoom = 32;

}  // namespace

int CMessageBoxWnd::ShowModalBox(const WindowDescriptor& descriptor, WindowHandle owner, const wchar_t* text,
                                 const wchar_t* caption, const BoxChoices& choices) {
    // A box whose owner is not on the screen yet (the question asked before
    // the main window shows) is the installer's only window: the taskbar
    // names it after the installer.
    const Window* ownerWindow = MessageLoop::Instance().Find(owner);
    const bool alone = !ownerWindow || !ownerWindow->GetNative() || !ownerWindow->GetNative()->IsShown();
    const std::wstring title = LocalText(alone ? ui_text::kSetupTitle : ui_text::kBoxWindowName);
    CMessageBoxWnd box(descriptor);
    box.Create(owner, title.c_str(), ws::Visible | ws::OverlappedWindow, 0);
    if (text && box.m_textLbl) box.m_textLbl->SetText(text);
    if (caption && box.m_captionLbl) box.m_captionLbl->SetText(caption);
    box.SetButtonText(box.m_okBtn, choices.okText);
    box.SetButtonText(box.m_cancelBtn, choices.cancelText);
    if (choices.settled) box.StartAsking(choices);
    box.CenterWindow();
    box.ShowModal();
    // Still there: its loop ended because the program quits, not by an answer.
    if (box.IsWindow()) return 2;
    return box.m_result;
}

void CMessageBoxWnd::SetButtonText(Button* button, const std::wstring& text) {
    if (!button || text.empty()) return;
    button->SetText(text);
    // A longer word than the layout's own widens its button.
    PaintManager& m = GetPaintManager();
    const int needs = m.MeasureText(text, button->GetFont(), button->GetTextStyle()).cx + kButtonTextRoom;
    if (needs > button->GetFixedWidth()) button->SetFixedWidth(needs);
}

void CMessageBoxWnd::StartAsking(const BoxChoices& choices) {
    m_settled = choices.settled;
    m_askUntil =
        GetPaintManager().Now() + static_cast<uint64_t>(std::max<int64_t>(0, choices.askFor.count()));
    Control* root = GetPaintManager().GetRoot();
    if (root)
        GetPaintManager().SetTimer(root, kSettledTimer,
                                   static_cast<uint32_t>(std::max<int64_t>(1, choices.askEvery.count())));
}

void CMessageBoxWnd::Notify(Notification& msg) {
    if (msg.type == L"timer" && msg.wParam == kSettledTimer && m_settled) {
        PaintManager& m = GetPaintManager();
        if (m_settled()) {
            m.KillTimer(m.GetRoot(), kSettledTimer);
            m_settled = nullptr;
            m_result = 0;
            Close(1);
            return;
        }
        // Asked for long enough: the box now waits for its buttons alone.
        if (m.Now() >= m_askUntil) {
            m.KillTimer(m.GetRoot(), kSettledTimer);
            m_settled = nullptr;
            LEXIVAR_LOG(L"box: stopped waiting\r\n");
        }
        return;
    }
    CSkinFrame::Notify(msg);
}

void CMessageBoxWnd::OnWindowReady() {
    CSkinFrame::OnWindowReady();
    SetStyle((GetStyle() & ~(ws::Caption | ws::MaximizeBox)) | ws::ClipSiblings | ws::ClipChildren);
    SetExStyle(GetExStyle() & ~ws::ExTopmost);
    PaintManager& m = GetPaintManager();
    m_okBtn = Find<Button>(m, L"okBtn", L"Button");
    m_cancelBtn = Find<Button>(m, L"cancelBtn", L"Button");
    m_textLbl = Find<Label>(m, L"textLbl", L"Label");
    m_captionLbl = Find<Label>(m, L"captionLbl", L"Label");
}

void CMessageBoxWnd::OnClick(Notification& msg) {
    if (msg.sender && msg.sender == m_okBtn) {
        Close(1);
        m_result = 0;
    } else if (msg.sender && msg.sender == m_cancelBtn) {
        Close(1);
        m_result = 1;
    } else {
        CSkinFrame::OnClick(msg);
        m_result = 2;
    }
}

intptr_t CMessageBoxWnd::OnMessage(uint32_t id, uintptr_t wParam, intptr_t lParam, bool& handled) {
    // Escape is the keyboard's "no": the box goes as its close button would
    // take it, choosing nothing (never the "okBtn" answer, nor a second
    // button that does something of its own, such as opening the product).
    if (id == wm::KeyDown && (wParam & 0xFFFFFFFF) == kKeyEscape) {
        handled = true;
        m_result = 2;
        Close(1);
        return 0;
    }
    return CSkinFrame::OnMessage(id, wParam, lParam, handled);
}
