/*
 * The display-less backend behind the toolkit's window loop. Each native window only records its
 * rectangle and shown flag, so painting and presenting go nowhere. Wait does one of three things:
 * it lets the idle handler feed the loop, it jumps the virtual clock by the requested timeout, or
 * it blocks until another thread calls Wake. The clipboard is a single string. A paste request
 * copies it into a per-window slot and posts a ClipboardText input, and the window later collects
 * the text with TakeClipboardText.
 */
#include "toolkit/headless_backend.h"

#include <cstdio>

#include "platform/CodePage.h"
#include "toolkit/message_loop.h"
#include "toolkit/text.h"

namespace toolkit {
namespace {

class HeadlessWindow final : public NativeWindow {
public:
    explicit HeadlessWindow(Size size) : m_rect{0, 0, size.cx, size.cy} {}
    void Show(bool show) override { m_shown = show; }
    void Move(const Rect& rc) override { m_rect = rc; }
    Rect GetRect() const override { return m_rect; }
    void Present(const Surface& /*surface*/, const Rect& /*dirty*/) override {}
    void SetOwner(NativeWindow* /*owner*/) override {}
    void Minimize() override {}
    void Raise() override {}
    void SetIcon(std::span<const uint8_t> /*png*/) override {}
    bool IsShown() const override { return m_shown; }

private:
    Rect m_rect;
    bool m_shown = false;
};

}  // namespace

std::unique_ptr<NativeWindow> HeadlessBackend::CreateNativeWindow(WindowHandle /*handle*/,
                                                                  const std::wstring& /*title*/,
                                                                  const WindowShape& shape) {
    return std::make_unique<HeadlessWindow>(shape.size);
}

void HeadlessBackend::Wait(MessageLoop& /*loop*/, std::optional<uint64_t> timeoutMs) {
    // The idle handler is asked first; true means it posted input, so Wait returns at once to let
    // the loop dispatch it, without advancing time.
    if (m_idle && m_idle()) return;
    if (timeoutMs) {
        // Instead of sleeping for the timeout, the clock jumps by it, so a timer due in 500 ms is
        // due on the next pass of the loop.
        m_now += *timeoutMs;
        return;
    }
    std::unique_lock lock(m_mutex);
    // The predicate ignores spurious wakeups, and a Wake that came before this Wait is not lost.
    // Resetting the flag afterwards makes each Wake release one wait.
    m_cv.wait(lock, [this] { return m_woken; });
    m_woken = false;
}

void HeadlessBackend::Wake() {
    std::lock_guard lock(m_mutex);
    m_woken = true;
    m_cv.notify_one();
}

void HeadlessBackend::ShowErrorBox(const std::wstring& text, const std::wstring& caption) {
    ++m_errorBoxes;
    std::fprintf(stderr, "%s: %s\n", Platform::WideToUtf8(caption).c_str(),
                 Platform::WideToUtf8(text).c_str());
}

void HeadlessBackend::SetClipboardText(WindowHandle /*window*/, const std::wstring& text) {
    m_clipboard = text;
}

void HeadlessBackend::RequestClipboardText(WindowHandle window) {
    // The text is copied now, so later changes to the clipboard do not alter what this window
    // receives when the posted input arrives.
    m_pasted[window] = m_clipboard;
    MessageLoop::Instance().PostInput({window, wm::ClipboardText, 0, 0});
}

std::optional<std::wstring> HeadlessBackend::TakeClipboardText(WindowHandle window) {
    auto it = m_pasted.find(window);
    if (it == m_pasted.end()) return std::nullopt;
    // Taking removes the entry, so a second take for the same request returns nothing.
    std::wstring text = std::move(it->second);
    m_pasted.erase(it);
    return text;
}

}  // namespace toolkit
