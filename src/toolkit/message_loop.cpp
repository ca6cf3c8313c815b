/*
 * Runs the one message queue shared by the window thread's windows. Post and PostQuit append under
 * the mutex from any thread and wake the backend. TakeMessage, on the window thread, pops posted
 * messages first and only then makes timer ticks and paint requests from the registered windows.
 * When there is nothing to take, it has the backend wait until the next timer or the caller's
 * deadline. Dispatch routes each message to its window by handle.
 */
#include "toolkit/message_loop.h"

#include <chrono>

#include "toolkit/window.h"

namespace toolkit {

MessageLoop& MessageLoop::Instance() {
    static MessageLoop loop;
    return loop;
}

void MessageLoop::SetBackend(std::unique_ptr<Backend> backend) { m_backend = std::move(backend); }

Backend& MessageLoop::GetBackend() { return *m_backend; }

uint64_t MessageLoop::Now() {
    if (m_backend) return m_backend->Now();
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool MessageLoop::Post(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam) {
    {
        std::lock_guard lock(m_mutex);
        // Handle 0 addresses no window, as quit does, and is accepted without a check. Any other
        // handle must still be registered.
        if (window != 0 && !m_live.count(window)) return false;
        m_queue.push_back({window, id, wParam, lParam});
    }
    if (m_backend) m_backend->Wake();
    return true;
}

void MessageLoop::PostQuit(int code) { Post(0, wm::Quit, static_cast<uintptr_t>(code), 0); }

bool MessageLoop::IsWindow(WindowHandle window) {
    std::lock_guard lock(m_mutex);
    return window != 0 && m_live.count(window) > 0;
}

void MessageLoop::PostInput(const Message& msg) {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(msg);
}

WindowHandle MessageLoop::Register(Window* window) {
    std::lock_guard lock(m_mutex);
    WindowHandle handle = m_nextHandle++;
    m_live.insert(handle);
    m_windows[handle] = window;
    return handle;
}

// Once the handle leaves m_live, later Post calls to it fail. Messages already queued for it stay,
// and Dispatch drops them because Find no longer knows the handle.
void MessageLoop::Unregister(WindowHandle window) {
    std::lock_guard lock(m_mutex);
    m_live.erase(window);
    m_windows.erase(window);
}

Window* MessageLoop::Find(WindowHandle window) const {
    auto it = m_windows.find(window);
    return it == m_windows.end() ? nullptr : it->second;
}

// Due timers first, then windows that need painting.
bool MessageLoop::TakeSynthetic(Message& msg) {
    // Makes one synthetic message per call: a TimerTick for the first window, in handle order,
    // whose timer is due. Only when no timer is due is a Paint made, for the first window that
    // needs painting.
    uint64_t now = Now();
    for (auto& [handle, window] : m_windows) {
        auto due = window->GetPaintManager().NextTimerDue();
        if (due && *due <= now) {
            msg = {handle, wm::TimerTick, 0, 0};
            return true;
        }
    }
    for (auto& [handle, window] : m_windows)
        if (window->NeedsPaint()) {
            msg = {handle, wm::Paint, 0, 0};
            return true;
        }
    return false;
}

std::optional<uint64_t> MessageLoop::NextTimeout() {
    std::optional<uint64_t> next;
    for (auto& [handle, window] : m_windows) {
        auto due = window->GetPaintManager().NextTimerDue();
        if (due && (!next || *due < *next)) next = due;
    }
    if (!next) return std::nullopt;
    uint64_t now = Now();
    return *next > now ? *next - now : 0;
}

bool MessageLoop::GetMessage(Message& msg) { return TakeMessage(msg, std::nullopt) == Taken::Message; }

MessageLoop::Taken MessageLoop::TakeMessage(Message& msg, std::optional<uint64_t> deadline) {
    while (true) {
        {
            std::lock_guard lock(m_mutex);
            if (!m_queue.empty()) {
                msg = m_queue.front();
                m_queue.pop_front();
                if (msg.id == wm::Quit) {
                    m_quitCode = static_cast<int>(msg.wParam);
                    return Taken::Quit;
                }
                return Taken::Message;
            }
        }
        if (TakeSynthetic(msg)) return Taken::Message;
        if (!m_backend) return Taken::Quit;  // nothing could ever arrive
        // The wait ends at whichever comes first, the next timer or the deadline. For example, a
        // timer due in 50 ms with 20 ms left before the deadline waits 20 ms.
        std::optional<uint64_t> timeout = NextTimeout();
        if (deadline) {
            const uint64_t now = Now();
            if (now >= *deadline) return Taken::Nothing;
            if (!timeout || *timeout > *deadline - now) timeout = *deadline - now;
        }
        m_backend->Wait(*this, timeout);
    }
}

void MessageLoop::Dispatch(const Message& msg) {
    if (Window* window = Find(msg.window)) window->Dispatch(msg.id, msg.wParam, msg.lParam);
}

bool MessageLoop::PumpFor(WindowHandle window, uint64_t budgetMs) {
    // The deadline is fixed at entry, so dispatching counts against the budget. With 100 ms, a
    // handler that runs for 80 ms leaves only 20 ms for waiting.
    const uint64_t deadline = Now() + budgetMs;
    while (true) {
        if (window != 0 && !IsWindow(window)) return false;
        Message msg;
        switch (TakeMessage(msg, deadline)) {
            case Taken::Quit:
                // TakeMessage consumed the quit message, so it is posted again with the same code
                // for an enclosing GetMessage loop to see.
                PostQuit(m_quitCode);
                return false;
            case Taken::Nothing:
                return true;
            case Taken::Message:
                Dispatch(msg);
                break;
        }
    }
}

}  // namespace toolkit
