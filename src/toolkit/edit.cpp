/*
 * Implements the one-line field. The caret and an anchor bound the selection, and every edit goes
 * through Replace, which enforces read-only and maxchar and sends the change notifications.
 * Keyboard, mouse, paste and composition input reach the field through DoEvent. Paste works in two
 * steps: Ctrl+V only asks the manager, and the text is inserted when a Paste event arrives. Pixel
 * positions come from caret stops measured with the control's font, and PaintText updates the
 * horizontal scroll that the hit tests and the input-method rectangle then use.
 */
#include "toolkit/edit.h"

#include <algorithm>
#include <cwctype>

#include "toolkit/accessibility.h"
#include "toolkit/paint_manager.h"
#include "toolkit/painter.h"
#include "toolkit/text.h"

namespace toolkit {
namespace {

constexpr uint32_t kSelectionColour = 0xFFCCE0FF;

// Every character from 0x80 up counts as a word character whatever its class, and so does the
// underscore, so it joins a word.
bool IsWordChar(wchar_t c) {
    if (std::iswspace(static_cast<wint_t>(c))) return false;
    return c >= 0x80 || c == L'_' || !std::iswpunct(static_cast<wint_t>(c));
}

}  // namespace

std::wstring PastableText(std::wstring_view text, size_t room) {
    std::wstring out;
    for (wchar_t c : text) {
        // Stops at the first line break, so "ab\ncd" gives "ab"; `room` limits the characters
        // kept, not those read.
        if (out.size() >= room || c == L'\r' || c == L'\n') break;
        // C0 and C1 control characters and U+FFFD are dropped without using up room.
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        if (!control && c != 0xFFFD) out += c;
    }
    return out;
}

void* Edit::GetInterface(std::wstring_view name) {
    return name == L"Edit" ? this : Label::GetInterface(name);
}

void Edit::SetAttribute(std::wstring_view name, std::wstring_view value) {
    if (name == L"readonly")
        m_readOnly = IsTrue(value);
    else if (name == L"maxchar")
        m_maxChar = static_cast<size_t>(std::max(0, ToInt(value)));
    else if (name == L"normalimage")
        m_normalImage = value;
    else if (name == L"hotimage")
        m_hotImage = value;
    else if (name == L"focusedimage")
        m_focusedImage = value;
    else if (name == L"disabledimage")
        m_disabledImage = value;
    else if (name == L"text") {
        Label::SetAttribute(name, value);
        // A layout text puts the caret at its end with nothing selected.
        m_caret = m_anchor = m_text.size();
    } else
        Label::SetAttribute(name, value);
}

void Edit::SetText(std::wstring text) {
    Label::SetText(std::move(text));
    m_caret = m_anchor = m_text.size();
    m_scroll = 0;
}

std::pair<size_t, size_t> Edit::GetSelection() const {
    return {std::min(m_anchor, m_caret), std::max(m_anchor, m_caret)};
}

void Edit::SetSelection(size_t anchor, size_t caret) {
    m_anchor = std::min(anchor, m_text.size());
    m_caret = std::min(caret, m_text.size());
    Invalidate();
}

void Edit::Type(std::wstring_view text) { Replace(text); }

void Edit::Changed() {
    Invalidate();
    a11y::TextChanged(*this);
    if (m_manager) m_manager->SendNotify(this, L"textchanged");
}

void Edit::Replace(std::wstring_view text) {
    if (m_readOnly) return;
    const auto [start, end] = GetSelection();
    // The characters that survive the replacement: with a limit of 255, 250 characters and 3
    // selected, kept is 247 and at most 8 new characters are taken.
    const size_t kept = m_text.size() - (end - start);
    const std::wstring_view added = text.substr(0, m_maxChar > kept ? m_maxChar - kept : 0);
    // With nothing to insert and nothing selected, nothing changes and no notification is sent;
    // deleting a selection with empty text still goes ahead.
    if (added.empty() && start == end) return;
    m_text.replace(start, end - start, added);
    m_caret = m_anchor = start + added.size();
    Changed();
}

void Edit::MoveCaret(size_t to, bool extend) {
    m_caret = std::min(to, m_text.size());
    if (!extend) m_anchor = m_caret;
    Invalidate();
}

size_t Edit::WordEdge(size_t from, bool forward) const {
    // Going forward skips non-word characters and then a word: in "foo  bar", starting at 3 it
    // passes the spaces to 5 and stops after "bar" at 8.
    size_t i = from;
    if (forward) {
        while (i < m_text.size() && !IsWordChar(m_text[i])) ++i;
        while (i < m_text.size() && IsWordChar(m_text[i])) ++i;
    } else {
        while (i > 0 && !IsWordChar(m_text[i - 1])) --i;
        while (i > 0 && IsWordChar(m_text[i - 1])) --i;
    }
    return i;
}

void Edit::SelectWordAt(size_t index) {
    if (m_text.empty()) return;
    // An index past the end selects around the last character, so a double click right of the text
    // selects the last word or run.
    index = std::min(index, m_text.size() - 1);
    // A word, or the run of blanks and punctuation between two words.
    const bool word = IsWordChar(m_text[index]);
    // In "ab, cd" at index 2 the run is ", ", so the selection is 2 to 4.
    size_t start = index, end = index + 1;
    while (start > 0 && IsWordChar(m_text[start - 1]) == word) --start;
    while (end < m_text.size() && IsWordChar(m_text[end]) == word) ++end;
    SetSelection(start, end);
}

bool Edit::OnKey(uint32_t key, unsigned keyState) {
    const bool shift = (keyState & kStateShift) != 0;
    const bool ctrl = (keyState & kStateControl) != 0;
    const auto [start, end] = GetSelection();
    switch (key) {
        case kKeyLeft:
            if (ctrl)
                MoveCaret(WordEdge(m_caret, false), shift);
            else
                MoveCaret(!shift && start != end ? start : (m_caret > 0 ? m_caret - 1 : 0), shift);
            return true;
        case kKeyRight:
            if (ctrl)
                MoveCaret(WordEdge(m_caret, true), shift);
            else
                MoveCaret(!shift && start != end ? end : m_caret + 1, shift);
            return true;
        case kKeyHome:
            MoveCaret(0, shift);
            return true;
        case kKeyEnd:
            MoveCaret(m_text.size(), shift);
            return true;
        case kKeyBack:
        case kKeyDelete:
            if (start == end) {
                // With no selection, the anchor is moved one character so Replace deletes it; at
                // the text's edges nothing is selected and Replace returns early.
                if (key == kKeyBack && m_caret > 0) m_anchor = m_caret - 1;
                if (key == kKeyDelete && m_caret < m_text.size()) m_anchor = m_caret + 1;
            }
            Replace({});
            return true;
        default:
            break;
    }
    // Shortcuts need Ctrl without Shift or Alt; any other combination is reported unhandled.
    if (!ctrl || shift || (keyState & kStateAlt)) return false;
    switch (key) {
        case kKeyA:
            SetSelection(0, m_text.size());
            return true;
        case kKeyC:
        case kKeyX:
            // Copying with nothing selected still counts as handled, so the key goes no further.
            if (start == end || !m_manager) return true;
            m_manager->CopyText(m_text.substr(start, end - start));
            // Cutting goes through Replace, so a read-only field copies the selection but keeps
            // its text.
            if (key == kKeyX) Replace({});
            return true;
        case kKeyV:
            if (!m_readOnly && m_manager) m_manager->RequestPaste();
            return true;
        default:
            return false;
    }
}

void Edit::DoEvent(Event& event) {
    switch (event.type) {
        case EventType::MouseEnter:
            m_hot = true;
            Invalidate();
            break;
        case EventType::MouseLeave:
            m_hot = false;
            Invalidate();
            break;
        case EventType::ButtonDown:
            // A double click selects a word and does not start a drag selection.
            if (event.clicks == 2) {
                SelectWordAt(CharFromX(event.mouse.x));
                break;
            }
            m_selecting = true;
            // Shift extends the selection from the existing anchor.
            MoveCaret(CaretFromX(event.mouse.x), (event.keyState & kStateShift) != 0);
            break;
        case EventType::MouseMove:
            if (m_selecting) MoveCaret(CaretFromX(event.mouse.x), true);
            break;
        case EventType::ButtonUp:
            m_selecting = false;
            break;
        case EventType::Char:
            // Characters below the space and DEL are not typed; Backspace and Delete arrive as
            // KeyDown instead.
            if (event.key >= 0x20 && event.key != 0x7F) {
                const wchar_t c = static_cast<wchar_t>(event.key);
                Replace(std::wstring_view(&c, 1));
            }
            break;
        case EventType::Paste: {
            const auto [start, end] = GetSelection();
            const size_t kept = m_text.size() - (end - start);
            // The paste is first cut to the room left after the selection goes, so dropped control
            // characters use none of that room.
            Replace(PastableText(event.text, m_maxChar > kept ? m_maxChar - kept : 0));
            break;
        }
        case EventType::Composition:
            // The composition is capped at 1024 characters and its caret is clamped into it;
            // m_text is not changed.
            m_composition = PastableText(event.text, 1024);
            m_compositionCaret = std::min(event.caret, m_composition.size());
            Invalidate();
            break;
        case EventType::KeyDown:
            event.handled = OnKey(event.key, event.keyState);
            break;
        case EventType::KillFocus:
            // Losing focus ends any drag and discards an uncommitted composition.
            m_selecting = false;
            m_composition.clear();
            Invalidate();
            break;
        case EventType::SetFocus:
            Invalidate();
            break;
        default:
            Label::DoEvent(event);
    }
}

std::wstring Edit::Shown() const {
    if (m_composition.empty()) return m_text;
    std::wstring shown = m_text;
    // The composition is inserted at the caret, beside any selection rather than over it.
    shown.insert(m_caret, m_composition);
    return shown;
}

std::vector<int> Edit::Stops() const {
    // Without a manager there is no font, so the only stop is 0.
    return m_manager ? Painter::CaretStops(m_text, m_manager->GetFontInfo(m_font)) : std::vector<int>{0};
}

size_t Edit::CaretFromX(int x) const {
    // The window x is turned into an offset from the text's left edge, adding back the pixels
    // scrolled out of sight.
    const int target = x - m_pos.left - m_textPadding.left + m_scroll;
    const std::vector<int> stops = Stops();
    size_t best = 0;
    for (size_t i = 1; i < stops.size(); ++i)
        if (target >= (stops[i - 1] + stops[i]) / 2) best = i;
    return best;
}

size_t Edit::CharFromX(int x) const {
    const int target = x - m_pos.left - m_textPadding.left + m_scroll;
    const std::vector<int> stops = Stops();
    size_t under = 0;
    // The last stop is the end of the text, not a character, so it is excluded: with stops 0, 10,
    // 20 and a target of 14 the character is 1.
    for (size_t i = 1; i + 1 < stops.size(); ++i)
        if (target >= stops[i]) under = i;
    return under;
}

std::optional<Rect> Edit::GetTextInputRect() const {
    if (!m_manager) return std::nullopt;
    const Rect rc = m_pos.Deflate(m_textPadding);
    const std::vector<int> stops = Stops();
    // The scroll used here is the one the last paint computed.
    const int x = rc.left + stops[std::min(m_caret, stops.size() - 1)] - m_scroll;
    const int h = std::min(rc.Height(), m_manager->GetFontInfo(m_font).size + 4);
    const int top = rc.top + (rc.Height() - h) / 2;
    return Rect{x, top, x + 1, top + h};
}

void Edit::PaintFocusMark(Painter& painter) {
    // The ring follows the smaller border radius, but never goes below 4.
    const int round = std::max(4, std::min(m_borderRound.cx, m_borderRound.cy));
    PaintFocusRing(painter, m_pos, round, false);
}

void Edit::PaintStatusImage(Painter& painter) {
    // The order is disabled, focused, hot, then normal; a missing or unreadable image falls
    // through to the next one.
    if (!m_enabled && DrawImage(painter, m_disabledImage)) return;
    if (m_focused && DrawImage(painter, m_focusedImage)) return;
    if (m_hot && DrawImage(painter, m_hotImage)) return;
    DrawImage(painter, m_normalImage);
}

void Edit::PaintText(Painter& painter) {
    if (!m_manager) return;
    const Rect rc = m_pos.Deflate(m_textPadding);
    const FontInfo& font = m_manager->GetFontInfo(m_font);
    const std::wstring shown = Shown();
    const std::vector<int> stops = Painter::CaretStops(shown, font);
    // During composition the caret sits inside the composed text, at the input method's own caret.
    const size_t caret = m_caret + m_compositionCaret;
    // Keep the caret inside the box by sliding the text sideways.
    const int caretX = stops[std::min(caret, stops.size() - 1)];
    // For example, with a width of 100, a caretX of 150 and a scroll of 0, the scroll becomes 51,
    // which puts the caret on the last pixel column.
    if (caretX - m_scroll > rc.Width() - 1) m_scroll = caretX - rc.Width() + 1;
    if (caretX < m_scroll) m_scroll = caretX;
    const int h = std::min(rc.Height(), font.size + 4);
    const int top = rc.top + (rc.Height() - h) / 2;
    auto x = [&](size_t index) { return rc.left - m_scroll + stops[std::min(index, stops.size() - 1)]; };

    painter.PushClip(rc);
    const auto [start, end] = GetSelection();
    // The selection highlight is hidden during composition and while the field is unfocused.
    if (start != end && m_composition.empty() && m_focused)
        painter.FillRect({x(start), top, x(end), top + h}, kSelectionColour);
    Rect textRc{rc.left - m_scroll, rc.top, rc.right + 4096, rc.bottom};
    // The text rectangle runs far to the right and centring and right alignment are removed, so
    // long text starts at the scrolled left edge and the clip trims it.
    unsigned style = (m_textStyle & ~(kTextCenter | kTextRight)) | kTextNoEllipsis;
    painter.DrawText(textRc, shown, font, CurrentTextColor(), style);
    if (!m_composition.empty())  // what the input method composes is underlined
        painter.FillRect({x(m_caret), top + h - 1, x(m_caret + m_composition.size()), top + h},
                         CurrentTextColor());
    // The caret is a one-pixel bar, drawn only while the field is focused and enabled.
    if (m_focused && m_enabled) painter.FillRect({x(caret), top, x(caret) + 1, top + h}, CurrentTextColor());
    painter.PopClip();
}

}  // namespace toolkit
