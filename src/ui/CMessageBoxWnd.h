#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "toolkit/button.h"
#include "toolkit/label.h"
#include "ui/CSkinFrame.h"

// What a box offers beyond its layout: other words on its two buttons, and a
// question it keeps asking while it is open, whose "yes" answers the box as
// its "okBtn" would (a box waiting for something that ends by itself).
struct BoxChoices {
    std::wstring okText;      // empty: the layout's own
    std::wstring cancelText;  // empty: the layout's own
    std::function<bool()> settled;
    std::chrono::milliseconds askEvery{1000};
    // After this the box stops asking and waits for the user alone.
    std::chrono::milliseconds askFor{std::chrono::minutes(10)};
};

// Every prompt of the installer: one of the box layouts shown modally.
class CMessageBoxWnd final : public CSkinFrame {
public:
    // 0 when "okBtn" ended the box (or `choices.settled` said yes), 1 for
    // "cancelBtn" or a close that was not a click (Alt+F4), 2 for any other
    // control (the close button), for Escape (which answers as the close
    // button does: no, cancel) and when the program is quitting: a box it
    // takes down has chosen nothing.
    static int ShowModalBox(const WindowDescriptor& descriptor, toolkit::WindowHandle owner,
                            const wchar_t* text, const wchar_t* caption, const BoxChoices& choices = {});

    explicit CMessageBoxWnd(WindowDescriptor descriptor) : CSkinFrame(std::move(descriptor)) {}
    int GetResult() const { return m_result; }

    void Notify(toolkit::Notification& msg) override;

protected:
    void OnWindowReady() override;
    void OnClick(toolkit::Notification& msg) override;
    intptr_t OnMessage(uint32_t id, uintptr_t wParam, intptr_t lParam, bool& handled) override;

private:
    static constexpr unsigned kSettledTimer = 20;
    void SetButtonText(toolkit::Button* button, const std::wstring& text);
    void StartAsking(const BoxChoices& choices);

    int m_result = 1;
    toolkit::Button* m_okBtn = nullptr;
    toolkit::Button* m_cancelBtn = nullptr;
    toolkit::Label* m_textLbl = nullptr;
    toolkit::Label* m_captionLbl = nullptr;
    std::function<bool()> m_settled;
    uint64_t m_askUntil = 0;  // on the window's clock, in milliseconds
};
