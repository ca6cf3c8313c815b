/*
 * Holds one window's control tree and routes its input, focus, timers, notifications and repaints.
 * Layout is lazy: NeedUpdate only sets a flag, and hit tests, TakeDirty and MoveFocus lay the tree
 * out first, marking the whole client area dirty. The mouse and key handlers keep track of the
 * hover, capture and focus controls. ForgetControl clears these fields, and the control's timers
 * and queued notifications, so none of them keeps pointing at that control. Notifications go at
 * once to a copy of the listener list, or are queued from any thread and delivered later by
 * DrainAsyncNotify.
 */
#include "toolkit/paint_manager.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "toolkit/accessibility.h"
#include "toolkit/button.h"
#include "toolkit/container.h"
#include "toolkit/skin_archive.h"
#include "toolkit/text.h"

namespace toolkit {
// Shown means the control and all its ancestors are visible, and every tab
// on the way has it on its current page.
bool IsControlShown(Control* c) {
    // Walks up to the root. A control whose parent is a TabLayout must be that tab's current item,
    // so the page at index 2 of a tab showing page 0 is hidden along with all its children.
    for (; c; c = c->GetParent()) {
        if (!c->IsVisible()) return false;
        auto* tab =
            c->GetParent() ? static_cast<TabLayout*>(c->GetParent()->GetInterface(L"TabLayout")) : nullptr;
        if (tab && tab->GetItemIndex(c) != tab->GetCurSel()) return false;
    }
    return true;
}

namespace {

// The longest period a timer may have (about 24.8 days); longer requests,
// such as an all-bits-set delay, are shortened to it.
constexpr uint32_t kMaxTimerPeriod = 0x7FFFFFFF;
// Timers faster than 10 ms are raised to 10 ms, so a zero delay cannot leave a timer due again on
// every pass of the loop.
constexpr uint32_t kMinTimerPeriod = 10;

// True when c is the ancestor itself as well. A null c is within nothing.
bool IsWithin(const Control* c, const Control* ancestor) {
    for (; c; c = c->GetParent())
        if (c == ancestor) return true;
    return false;
}

bool IsShown(Control* c) { return IsControlShown(c); }

}  // namespace

const std::wstring* WindowInfo::Attribute(const std::wstring& name) const {
    auto it = attributes.find(name);
    return it == attributes.end() ? nullptr : &it->second;
}

PaintManager::PaintManager() = default;

PaintManager::~PaintManager() {
    // Controls report their own destruction; nothing may point back here.
    auto root = std::move(m_root);
    // The tree is moved out first, so m_root is already empty while the controls' destructors
    // report back to this manager.
    root.reset();
}

uint64_t PaintManager::Now() const {
    if (m_clock) return m_clock();
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void PaintManager::SetArchive(std::shared_ptr<const SkinArchive> archive) {
    m_archive = archive;
    m_images.SetArchive(std::move(archive));
}

void PaintManager::AddFont(int id, FontInfo font, bool isDefault) {
    if (isDefault) m_defaultFont = font;
    m_fonts[id] = std::move(font);
}

const FontInfo& PaintManager::GetFontInfo(int id) const {
    auto it = m_fonts.find(id);
    return it == m_fonts.end() ? m_defaultFont : it->second;
}

Size PaintManager::MeasureText(const std::wstring& text, int font, unsigned style) const {
    return Painter::MeasureText(text, GetFontInfo(font), style);
}

const Surface* PaintManager::GetImage(const std::wstring& name, std::optional<uint32_t> mask) {
    return m_images.Get(name, mask);
}

void PaintManager::AttachRoot(std::unique_ptr<Control> root) {
    // The old hover, capture and focus pointers belong to the tree being replaced, so they are
    // cleared before it goes.
    m_hover = m_capture = m_focus = nullptr;
    m_root = std::move(root);
    if (!m_root) return;
    m_root->SetManager(this, nullptr);
    if (m_client.cx == 0 && m_client.cy == 0) m_client = m_info.size;
    // Languages are applied before the first layout, so sizes are computed for the translated
    // texts. DoInit runs only after every control has its position.
    m_root->FindControl([](Control* c) {
        c->ApplyLanguage();
        return false;
    });
    Layout();
    m_root->FindControl([](Control* c) {
        c->DoInit();
        return false;
    });
}

void PaintManager::ApplyLanguage() {
    if (!m_root) return;
    m_root->FindControl([](Control* c) {
        c->ApplyLanguage();
        return false;
    });
    // Texts of another length may need other widths.
    NeedUpdate();
}

Control* PaintManager::FindControl(std::wstring_view name) const {
    if (!m_root || name.empty()) return nullptr;
    return m_root->FindControl([&](Control* c) { return c->GetName() == name; });
}

Control* PaintManager::FindControlAt(Point p) {
    if (m_needUpdate) Layout();
    return m_root ? m_root->HitTest(p) : nullptr;
}

void PaintManager::SetClientSize(Size size) {
    m_client = size;
    NeedUpdate();
}

void PaintManager::AddNotifier(INotifyListener* listener) {
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void PaintManager::RemoveNotifier(INotifyListener* listener) { std::erase(m_listeners, listener); }

void PaintManager::SendNotify(Control* sender, std::wstring type, uintptr_t wParam, intptr_t lParam,
                              bool async) {
    Notification msg;
    msg.type = std::move(type);
    msg.sender = sender;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotify(std::move(msg), async);
}

void PaintManager::SendNotify(Notification msg, bool async) {
    if (async) {
        // May run on any thread: only the queue and the wake-up are touched.
        {
            std::lock_guard lock(m_asyncMutex);
            m_async.push_back(std::move(msg));
        }
        if (m_wake) m_wake();
        return;
    }
    // The timestamp is set at delivery, so a queued notification carries the time it was drained,
    // not the time it was posted.
    msg.timestamp = Now();
    // A copy: a listener may add or remove listeners while being told.
    auto listeners = m_listeners;
    for (auto* l : listeners) l->Notify(msg);
}

void PaintManager::DrainAsyncNotify() {
    std::vector<Notification> pending;
    {
        std::lock_guard lock(m_asyncMutex);
        // Swapping under the lock keeps the lock short. Notifications that listeners queue during
        // delivery wait for the next drain.
        pending.swap(m_async);
    }
    for (auto& msg : pending) SendNotify(std::move(msg), false);
}

bool PaintManager::SetTimer(Control* control, unsigned id, uint32_t elapse) {
    if (!control) return false;
    // An existing timer with the same control and id is left untouched, keeping its old period and
    // due time.
    if (HasTimer(control, id)) return true;
    uint32_t period = std::clamp(elapse, kMinTimerPeriod, kMaxTimerPeriod);
    m_timers.push_back({control, id, period, Now() + period});
    return true;
}

bool PaintManager::KillTimer(Control* control, unsigned id) {
    return std::erase_if(m_timers, [&](const Timer& t) { return t.control == control && t.id == id; }) > 0;
}

void PaintManager::KillTimers(Control* control) {
    std::erase_if(m_timers, [&](const Timer& t) { return t.control == control; });
}

bool PaintManager::HasTimer(const Control* control, unsigned id) const {
    return std::any_of(m_timers.begin(), m_timers.end(),
                       [&](const Timer& t) { return t.control == control && t.id == id; });
}

std::optional<uint64_t> PaintManager::NextTimerDue() const {
    std::optional<uint64_t> next;
    for (const auto& t : m_timers)
        if (!next || t.due < *next) next = t.due;
    return next;
}

void PaintManager::FireDueTimers(uint64_t now) {
    std::vector<std::pair<Control*, unsigned>> due;
    // Due timers are collected before any is sent, because a handler may set or kill timers and so
    // change the vector being walked.
    for (auto& t : m_timers)
        if (t.due <= now) {
            // A late timer fires once, not once per missed period.
            t.due = now + t.period;
            due.emplace_back(t.control, t.id);
        }
    for (auto [control, id] : due)
        if (HasTimer(control, id)) Send(control, EventType::Timer, {}, 0, 0, id);
}

void PaintManager::Invalidate(const Rect& rc) {
    m_dirty = m_dirty.Union(rc.Intersect({0, 0, m_client.cx, m_client.cy}));
}

void PaintManager::NeedUpdate() { m_needUpdate = true; }

void PaintManager::Layout() {
    m_needUpdate = false;
    if (m_root) m_root->SetPos({0, 0, m_client.cx, m_client.cy});
    m_dirty = {0, 0, m_client.cx, m_client.cy};
    a11y::TreeChanged(*this);
}

Rect PaintManager::TakeDirty() {
    if (m_needUpdate) Layout();
    Rect dirty = m_dirty;
    m_dirty = {};
    return dirty;
}

void PaintManager::Paint(Painter& painter, const Rect& dirty) {
    if (m_root && !dirty.Empty()) m_root->DoPaint(painter, dirty);
}

bool PaintManager::Send(Control* control, EventType type, Point p, uint32_t key, unsigned keyState,
                        uintptr_t wParam) {
    Event e;
    e.type = type;
    e.mouse = p;
    e.key = key;
    e.keyState = keyState;
    e.wParam = wParam;
    return Send(control, e);
}

bool PaintManager::Send(Control* control, Event& e) {
    if (!control) return false;
    e.sender = control;
    e.timestamp = Now();
    control->DoEvent(e);
    return e.handled;
}

void PaintManager::OnMouseMove(Point p, unsigned keyState) {
    // While a button is held, the captured control gets every move and the hover control does not
    // change.
    if (m_capture) {
        Send(m_capture, EventType::MouseMove, p, 0, keyState);
        return;
    }
    Control* hit = FindControlAt(p);
    // A disabled control under the pointer counts as empty space: it gets no enter or move.
    if (hit && !hit->IsEnabled()) hit = nullptr;
    if (hit != m_hover) {
        Control* old = m_hover;
        m_hover = hit;
        // Leave is sent before enter. Send ignores null, so moving from or onto empty space sends
        // only one of the two.
        Send(old, EventType::MouseLeave, p);
        Send(hit, EventType::MouseEnter, p);
    }
    Send(hit, EventType::MouseMove, p, 0, keyState);
}

void PaintManager::OnButtonDown(Point p, unsigned keyState) {
    Control* hit = FindControlAt(p);
    if (!hit || !hit->IsEnabled()) return;
    if (hit->IsFocusable()) SetFocus(hit);
    m_capture = hit;
    // A second press soon after the first, on the same control and near the
    // same place, is a double click.
    constexpr uint64_t kDoubleClickMs = 500;
    constexpr int kDoubleClickSlop = 4;
    const uint64_t now = Now();
    // Presses at (10,10) and (13,12), 300 ms apart on the same control, make a double click.
    // Presses at (10,10) and (16,10) do not, since 6 exceeds the slop of 4.
    const bool twice = hit == m_lastPress && now - m_lastPressTime <= kDoubleClickMs &&
                       std::abs(p.x - m_lastPressAt.x) <= kDoubleClickSlop &&
                       std::abs(p.y - m_lastPressAt.y) <= kDoubleClickSlop;
    m_lastPress = twice ? nullptr : hit;  // a third press starts again
    m_lastPressAt = p;
    m_lastPressTime = now;
    Event e;
    e.type = EventType::ButtonDown;
    e.mouse = p;
    e.keyState = keyState;
    e.clicks = twice ? 2 : 1;
    Send(hit, e);
}

void PaintManager::OnButtonUp(Point p, unsigned keyState) {
    // The release goes to the pressed control even if the pointer has left it. Without a capture,
    // no control gets it.
    Control* target = m_capture;
    m_capture = nullptr;
    Send(target, EventType::ButtonUp, p, 0, keyState);
}

void PaintManager::OnMouseLeaveWindow() {
    // While a control holds the capture, leaving the window keeps the hover control until the
    // release.
    if (m_capture) return;
    Control* old = m_hover;
    m_hover = nullptr;
    Send(old, EventType::MouseLeave);
}

void PaintManager::OnKeyDown(uint32_t key, unsigned keyState) {
    const bool plain = (keyState & (kStateControl | kStateAlt)) == 0;
    // Tab and Shift+Tab move focus only without Ctrl or Alt, and they never reach the focused
    // control.
    if (key == kKeyTab && plain) {
        MoveFocus((keyState & kStateShift) == 0);
        return;
    }
    // Return activates the default button only when the focused control left it unhandled and no
    // Ctrl or Alt is held.
    if (Send(m_focus, EventType::KeyDown, {}, key, keyState) || key != kKeyReturn || !plain) return;
    Control* button = FindDefaultButton();
    if (auto* b = button ? static_cast<Button*>(button->GetInterface(L"Button")) : nullptr) b->Activate();
}

void PaintManager::OnChar(char32_t ch) { Send(m_focus, EventType::Char, {}, ch); }

void PaintManager::OnPaste(std::wstring text) {
    Event e;
    e.type = EventType::Paste;
    e.text = std::move(text);
    Send(m_focus, e);
}

void PaintManager::OnComposition(std::wstring text, size_t caret) {
    Event e;
    e.type = EventType::Composition;
    e.text = std::move(text);
    e.caret = caret;
    Send(m_focus, e);
}

void PaintManager::CopyText(const std::wstring& text) {
    if (m_clipboard.copy) m_clipboard.copy(text);
}

void PaintManager::RequestPaste() {
    if (m_clipboard.requestPaste) m_clipboard.requestPaste();
}

std::optional<Rect> PaintManager::GetTextInputRect() const {
    return m_focus ? m_focus->GetTextInputRect() : std::nullopt;
}

bool PaintManager::IsCaptionDrag(Point p) {
    const Rect& c = m_info.caption;
    // The caption's right is an inset from the client's right edge, and its bottom is measured
    // from the top. A caption {0,0,100,30} in a 400-wide client spans x 0 to 300 and y 0 to 30.
    Rect area{c.left, c.top, m_client.cx - c.right, c.bottom};
    if (!area.Contains(p)) return false;
    // An enabled clickable control at the point, or any of its ancestors, keeps the press for
    // itself, so a caption button does not start a drag.
    for (Control* hit = FindControlAt(p); hit; hit = hit->GetParent())
        if (hit->IsClickable() && hit->IsEnabled()) return false;
    return true;
}

void PaintManager::SetFocus(Control* control) {
    if (control == m_focus) return;
    // Focus requests for another manager's control, or for one that is unfocusable or hidden, are
    // ignored. Null clears focus.
    if (control && (control->GetManager() != this || !control->IsFocusable() || !IsShown(control))) return;
    Control* old = m_focus;
    m_focus = control;
    // m_focus already names the new control, so the old control's KillFocus handler sees where
    // focus went.
    if (old) {
        old->m_focused = false;
        old->Invalidate();
        Send(old, EventType::KillFocus);
    }
    if (control) {
        control->m_focused = true;
        control->Invalidate();
        Send(control, EventType::SetFocus);
    }
    a11y::FocusMoved(*this, old, control);
}

namespace {

// Rows from the top, each from the left: a control joins the row of the one
// above it in the list when its middle is level with that one's height. The
// layout's own order may differ (a title bar's button written after the page,
// a control placed with "pos"); the user reads the window, not the layout.
void SortInReadingOrder(std::vector<Control*>& controls) {
    std::stable_sort(controls.begin(), controls.end(),
                     [](Control* a, Control* b) { return a->GetPos().top < b->GetPos().top; });
    std::vector<Control*> sorted;
    sorted.reserve(controls.size());
    for (size_t first = 0; first < controls.size();) {
        const Rect& lead = controls[first]->GetPos();
        size_t end = first + 1;
        while (end < controls.size()) {
            const Rect& r = controls[end]->GetPos();
            // A control starts a new row once its vertical middle reaches the lead's bottom. With
            // a lead from y 10 to 30, a control from 12 to 40 (middle 26) joins the row, and one
            // from 25 to 45 (middle 35) begins the next.
            if ((r.top + r.bottom) / 2 >= lead.bottom) break;
            ++end;
        }
        std::vector<Control*> row(controls.begin() + static_cast<ptrdiff_t>(first),
                                  controls.begin() + static_cast<ptrdiff_t>(end));
        std::stable_sort(row.begin(), row.end(),
                         [](Control* a, Control* b) { return a->GetPos().left < b->GetPos().left; });
        sorted.insert(sorted.end(), row.begin(), row.end());
        first = end;
    }
    controls = std::move(sorted);
}

}  // namespace

void PaintManager::MoveFocus(bool forward) {
    std::vector<Control*> order;
    if (m_needUpdate) Layout();
    if (m_root)
        m_root->FindControl([&](Control* c) {
            if (c->IsFocusable() && c->IsEnabled() && !c->GetPos().Empty() && IsShown(c)) order.push_back(c);
            return false;
        });
    if (order.empty()) return;
    SortInReadingOrder(order);
    auto at = std::find(order.begin(), order.end(), m_focus);
    size_t next = 0;
    // Without a focused control in the list, forward starts at the first and backward at the last.
    // Otherwise focus wraps around, so going backward from index 0 of 5 reaches index 4.
    if (at == order.end())
        next = forward ? 0 : order.size() - 1;
    else {
        const size_t i = static_cast<size_t>(at - order.begin());
        next = forward ? (i + 1) % order.size() : (i + order.size() - 1) % order.size();
    }
    SetFocus(order[next]);
}

Control* PaintManager::FindDefaultButton() const {
    if (!m_root) return nullptr;
    return m_root->FindControl([](Control* c) {
        auto* b = static_cast<Button*>(c->GetInterface(L"Button"));
        return b && b->IsDefault() && b->IsEnabled() && IsShown(c);
    });
}

void PaintManager::FocusDefaultButton() {
    if (m_focus && IsShown(m_focus)) return;
    if (Control* button = FindDefaultButton()) SetFocus(button);
}

// Clears input state held by the control or any of its descendants. Focus is removed through
// SetFocus, so KillFocus is still sent.
void PaintManager::ForgetInput(Control* control) {
    if (IsWithin(m_hover, control)) m_hover = nullptr;
    if (IsWithin(m_capture, control)) m_capture = nullptr;
    if (IsWithin(m_focus, control)) SetFocus(nullptr);
}

// Unlike ForgetInput, only exact matches are cleared, and focus is dropped without KillFocus. The
// control's timers and queued notifications go too, and the last press is cleared so a later press
// is not matched against it.
void PaintManager::ForgetControl(Control* control) {
    if (m_lastPress == control) m_lastPress = nullptr;
    if (m_hover == control) m_hover = nullptr;
    if (m_capture == control) m_capture = nullptr;
    if (m_focus == control) m_focus = nullptr;
    KillTimers(control);
    std::lock_guard lock(m_asyncMutex);
    std::erase_if(m_async, [&](const Notification& n) { return n.sender == control; });
}

std::wstring PaintManager::GetResourcePath() {
    std::string exe = Platform::ExecutablePath();
    // Without a known executable path the current directory is used. Either way the result ends
    // with a slash.
    if (exe.empty()) return L"./";
    return Platform::Utf8ToWide(std::filesystem::path(exe).parent_path().string()) + L"/";
}

}  // namespace toolkit
