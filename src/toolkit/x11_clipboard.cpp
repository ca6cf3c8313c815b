/*
 * Implements the CLIPBOARD selection for one display. Copy stores the text as UTF-8 and makes a
 * hidden input-only window its owner, and Answer serves other programs' SelectionRequest events
 * from that stored copy. Request starts a paste, and only one runs at a time. Handle then advances
 * it through SelectionNotify (UTF-8 first, then STRING) and, for INCR transfers, PropertyNotify,
 * gathering bytes through Append up to kMaxBytes. Each paste ends in Finish or Deliver, which
 * store the text or its absence in m_done and call the ready callback; Take collects the result,
 * and Expire must be called with the current time for the Deadline to take effect.
 */
#include "toolkit/x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

#include "platform/CodePage.h"
#include "toolkit/text.h"

namespace toolkit {
namespace {

// Each byte becomes the code point of the same value, which is exactly Latin-1: 0xE9 becomes
// U+00E9.
std::wstring FromLatin1(const std::string& bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) out += static_cast<wchar_t>(c);
    return out;
}

std::string ToLatin1(std::wstring_view text) {
    std::string out;
    // Characters beyond Latin-1 become '?', so a copied "é€" is served to STRING requestors as the
    // bytes 0xE9 and '?'.
    for (wchar_t c : text) out += c <= 0xFF ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace

X11Clipboard::X11Clipboard(Display* display, std::function<void(WindowHandle)> ready)
    : m_display(display), m_ready(std::move(ready)) {
    // All seven names are interned in one call; the last names the property on the requestor
    // window where pasted data is asked to arrive.
    char* names[] = {const_cast<char*>("CLIPBOARD"),    const_cast<char*>("UTF8_STRING"),
                     const_cast<char*>("STRING"),       const_cast<char*>("TEXT"),
                     const_cast<char*>("TARGETS"),      const_cast<char*>("INCR"),
                     const_cast<char*>("LEXIVAR_PASTE")};
    Atom atoms[7] = {};
    // only_if_exists is False, so missing atoms are created rather than returned as None.
    XInternAtoms(m_display, names, 7, False, atoms);
    m_clipboard = atoms[0];
    m_utf8 = atoms[1];
    m_string = atoms[2];
    m_text = atoms[3];
    m_targets = atoms[4];
    m_incr = atoms[5];
    m_property = atoms[6];
}

X11Clipboard::~X11Clipboard() {
    if (m_owner) XDestroyWindow(m_display, m_owner);
}

void X11Clipboard::Copy(const std::wstring& text, unsigned long time) {
    if (!m_owner) {
        // Unmapped and input-only: it exists to own the selection, and so
        // the copy outlives the box it was made in.
        XSetWindowAttributes attrs{};
        m_owner = XCreateWindow(m_display, DefaultRootWindow(m_display), -10, -10, 1, 1, 0, 0, InputOnly,
                                CopyFromParent, 0, &attrs);
    }
    // The stored copy is limited to kMaxBytes bytes of UTF-8, the same bound a paste keeps.
    m_copied = Platform::WideToUtf8(text).substr(0, kMaxBytes);
    XSetSelectionOwner(m_display, m_clipboard, m_owner, time);
    // The server can refuse ownership, for instance for a time older than the current owner's;
    // then nothing is kept, so Request and Answer treat the clipboard as another program's.
    if (XGetSelectionOwner(m_display, m_clipboard) != m_owner) m_copied.clear();
}

void X11Clipboard::Request(unsigned long requestor, WindowHandle window, unsigned long time, uint64_t now) {
    // While a non-empty copy of ours still owns the selection, the result is stored and m_ready
    // runs before Request returns.
    if (!m_copied.empty() && m_owner && XGetSelectionOwner(m_display, m_clipboard) == m_owner) {
        m_done[window] = Platform::Utf8ToWide(m_copied);  // our own copy needs no round trip
        m_ready(window);
        return;
    }
    // Assigning a new Paste drops any running one without delivering it, so the older window gets
    // no ready call.
    m_paste = Paste{};
    m_paste->requestor = requestor;
    m_paste->window = window;
    m_paste->target = m_utf8;
    m_paste->deadline = now + kTimeoutMs;
    // The old property is removed first, so a leftover value from an earlier paste is not read as
    // this answer.
    XDeleteProperty(m_display, requestor, m_property);
    XConvertSelection(m_display, m_clipboard, m_utf8, m_property, requestor, time);
}

std::optional<uint64_t> X11Clipboard::Deadline() const {
    return m_paste ? std::optional<uint64_t>(m_paste->deadline) : std::nullopt;
}

void X11Clipboard::Expire(uint64_t now) {
    // An expired paste ends with no text unless enough was already delivered.
    if (m_paste && now >= m_paste->deadline) Finish(false);
}

std::optional<std::wstring> X11Clipboard::Take(WindowHandle window) {
    auto it = m_done.find(window);
    if (it == m_done.end()) return std::nullopt;
    // A found entry may itself be nullopt, meaning the paste ended without text; it is erased
    // either way, so a second Take for the same window returns nullopt.
    std::optional<std::wstring> text = std::move(it->second);
    m_done.erase(it);
    return text;
}

void X11Clipboard::Forget(unsigned long requestor) {
    // The paste is dropped without a ready call, since no window of ours is left to receive it.
    if (m_paste && m_paste->requestor == requestor) m_paste.reset();
}

bool X11Clipboard::ReadProperty(unsigned long& type, std::string& bytes) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Only what a paste can use is read; deleting drops the rest and tells
    // an incremental owner to send the next part.
    const long longs = static_cast<long>(kMaxBytes / 4 + 1);
    const int rc = XGetWindowProperty(m_display, m_paste->requestor, m_property, 0, longs, True,
                                      AnyPropertyType, &actualType, &format, &count, &after, &data);
    if (rc != Success) return false;
    type = actualType;
    bytes.clear();
    // Only 8-bit data is kept; a 32-bit value such as an INCR reply leaves bytes empty while its
    // type is still reported.
    if (data && format == 8) bytes.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return true;
}

void X11Clipboard::Append(const std::string& bytes) {
    // Once delivered, later parts are still read, and so deleted, but are not kept.
    if (m_paste->delivered) return;
    // Only the room left is appended; the min keeps the subtraction from wrapping once bytes has
    // reached kMaxBytes.
    m_paste->bytes.append(bytes, 0, kMaxBytes - std::min(kMaxBytes, m_paste->bytes.size()));
    // Enough for any field: hand it over now; the owner finishes sending
    // into a property nobody keeps.
    if (m_paste->bytes.size() >= kMaxBytes) Deliver(true);
}

void X11Clipboard::Deliver(bool withText) {
    std::optional<std::wstring> text;
    // The bytes are decoded by the target that produced them: STRING as Latin-1, UTF8_STRING (also
    // asked for TEXT) as UTF-8.
    if (withText)
        text =
            m_paste->target == m_string ? FromLatin1(m_paste->bytes) : Platform::Utf8ToWide(m_paste->bytes);
    // The flag stops Finish and later Append calls from delivering a second result, while the
    // Paste stays until the transfer ends.
    m_paste->delivered = true;
    m_paste->bytes.clear();
    m_done[m_paste->window] = std::move(text);
    m_ready(m_paste->window);
}

void X11Clipboard::Finish(bool withText) {
    if (!m_paste) return;
    if (!m_paste->delivered) Deliver(withText);
    m_paste.reset();
}

bool X11Clipboard::Handle(XEvent& e) {
    switch (e.type) {
        case SelectionRequest:
            // Requests addressed to any other owner window are left to the caller.
            if (!m_owner || e.xselectionrequest.owner != m_owner) return false;
            Answer(e);
            return true;
        case SelectionClear:
            if (!m_owner || e.xselectionclear.window != m_owner) return false;
            // Losing CLIPBOARD empties the copy, so the next Request asks the new owner instead of
            // returning our old text.
            if (e.xselectionclear.selection == m_clipboard) m_copied.clear();
            return true;
        case SelectionNotify: {
            if (!m_paste || e.xselection.requestor != m_paste->requestor ||
                e.xselection.selection != m_clipboard)
                return false;
            // A property of None is the owner's refusal of the target asked for.
            if (e.xselection.property == None) {
                // No UTF-8 from this owner: Latin-1 is the one text every owner has.
                if (m_paste->target == m_utf8) {
                    m_paste->target = m_string;
                    XConvertSelection(m_display, m_clipboard, m_string, m_property, m_paste->requestor,
                                      e.xselection.time);
                } else {
                    Finish(false);
                }
                return true;
            }
            unsigned long type = None;
            std::string bytes;
            if (!ReadProperty(type, bytes)) {
                Finish(false);
            } else if (type == m_incr) {
                // Nothing is appended yet; the deadline set in Request still bounds the whole
                // incremental transfer.
                m_paste->incremental = true;  // the parts follow as new property values
            } else {
                Append(bytes);
                // A reply in one piece is complete, so the paste ends with its text.
                Finish(true);
            }
            return true;
        }
        case PropertyNotify: {
            // Only new values of our property on the requestor count; the deletions that
            // ReadProperty causes arrive with another state and are ignored.
            if (!m_paste || !m_paste->incremental || e.xproperty.window != m_paste->requestor ||
                e.xproperty.atom != m_property || e.xproperty.state != PropertyNewValue)
                return false;
            unsigned long type = None;
            std::string bytes;
            if (!ReadProperty(type, bytes)) {
                Finish(false);
            } else if (bytes.empty()) {
                Finish(true);  // a part of length zero ends the transfer
            } else {
                Append(bytes);
            }
            return true;
        }
        default:
            return false;
    }
}

void X11Clipboard::Answer(XEvent& request) {
    const XSelectionRequestEvent& r = request.xselectionrequest;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    // Old clients name no property: the target stands for it.
    Atom property = r.property != None ? r.property : r.target;
    const auto put = [&](Atom type, int format, const void* data, size_t count) {
        XChangeProperty(m_display, r.requestor, property, type, format, PropModeReplace,
                        static_cast<const unsigned char*>(data), static_cast<int>(count));
    };
    // A refusal is a SelectionNotify whose property is None; it is sent for other selections, for
    // an empty copy and for targets not listed below.
    if (r.selection != m_clipboard || m_copied.empty()) {
        property = None;
    } else if (r.target == m_targets) {
        const Atom targets[] = {m_targets, m_utf8, m_string, m_text};
        // TEXT is offered among the targets and answered with UTF-8 data.
        put(XA_ATOM, 32, targets, 4);
    } else if (r.target == m_utf8 || r.target == m_text) {
        put(m_utf8, 8, m_copied.data(), m_copied.size());
    } else if (r.target == m_string) {
        // The STRING form is made anew for each request, by widening the UTF-8 and narrowing it to
        // Latin-1.
        const std::string latin1 = ToLatin1(Platform::Utf8ToWide(m_copied));
        put(m_string, 8, latin1.data(), latin1.size());
    } else {
        property = None;
    }
    reply.xselection.property = property;
    // With no event mask the reply goes to the client that made the requestor window; the flush
    // sends it without waiting for the next request.
    XSendEvent(m_display, r.requestor, False, NoEventMask, &reply);
    XFlush(m_display);
}

}  // namespace toolkit
