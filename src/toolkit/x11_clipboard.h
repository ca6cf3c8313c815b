#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "toolkit/message.h"

struct _XDisplay;
union _XEvent;

namespace toolkit {

// The desktop's clipboard on an X display (the CLIPBOARD selection).
//
// Copying makes a hidden window of ours the selection's owner and answers
// other programs' requests for its text. Pasting asks the owner for UTF-8
// text (Latin-1 when it has none), following an incremental transfer when
// the owner sends a large text in parts. Whatever the owner does, a paste
// takes at most kMaxBytes of it and ends within kTimeoutMs: a transfer
// that is still running then is dropped, and a text already long enough is
// delivered while the rest drains without being kept.
class X11Clipboard final {
public:
    static constexpr size_t kMaxBytes = 256 * 1024;
    static constexpr uint64_t kTimeoutMs = 3000;

    // `ready` is told which window's paste has finished (text or not).
    X11Clipboard(_XDisplay* display, std::function<void(WindowHandle)> ready);
    ~X11Clipboard();
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    void Copy(const std::wstring& text, unsigned long time);
    // Asks for the clipboard's text on behalf of `window`, whose X window
    // `requestor` receives the answer. A newer request replaces an older one.
    void Request(unsigned long requestor, WindowHandle window, unsigned long time, uint64_t now);
    // Takes the clipboard's events; true when `e` was one of them.
    bool Handle(_XEvent& e);
    // When the running paste gives up; nothing when none runs.
    std::optional<uint64_t> Deadline() const;
    void Expire(uint64_t now);
    // The text of a finished paste; nothing when the clipboard had none.
    std::optional<std::wstring> Take(WindowHandle window);
    // An X window of ours is going away: no paste can be answered there.
    void Forget(unsigned long requestor);

private:
    struct Paste {
        unsigned long requestor = 0;
        WindowHandle window = 0;
        unsigned long target = 0;
        uint64_t deadline = 0;
        bool incremental = false;
        bool delivered = false;  // enough arrived; the rest drains unkept
        std::string bytes;
    };
    void Answer(_XEvent& request);
    // Reads and deletes the paste property; false when nothing could be read.
    bool ReadProperty(unsigned long& type, std::string& bytes);
    void Append(const std::string& bytes);
    // Hands the paste's text (or its lack) to its window.
    void Deliver(bool withText);
    // Ends the paste, delivering it unless that happened already.
    void Finish(bool withText);

    _XDisplay* m_display;
    std::function<void(WindowHandle)> m_ready;
    unsigned long m_owner = 0;  // hidden window owning our copies
    unsigned long m_clipboard, m_utf8, m_string, m_text, m_targets, m_incr, m_property;
    std::string m_copied;  // UTF-8 of what we own; empty when another program owns it
    std::optional<Paste> m_paste;
    std::map<WindowHandle, std::optional<std::wstring>> m_done;
};

}  // namespace toolkit
