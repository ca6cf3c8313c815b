/*
 * Implements the base control: its setters, layout attribute parsing, painting order and the calls
 * it makes to its window's paint manager. Setters that change appearance repaint only the
 * control's own rectangle. Setters that change size or visibility ask the manager for a new layout
 * instead. The shown text comes from the layout's "text", from a language text found through
 * "textid" in ApplyLanguage, or from SetText, which clears the id so later language changes leave
 * it alone. Every call that needs the manager does nothing until SetManager supplies one.
 */
#include "toolkit/control.h"

#include <algorithm>

#include "toolkit/accessibility.h"
#include "toolkit/image_desc.h"
#include "toolkit/language_texts.h"
#include "toolkit/paint_manager.h"
#include "toolkit/painter.h"
#include "toolkit/text.h"

namespace toolkit {

// The accessibility layer is told of the removal before the manager is asked to forget the
// control.
Control::~Control() {
    a11y::ControlGone(*this);
    if (m_manager) m_manager->ForgetControl(this);
}

void* Control::GetInterface(std::wstring_view name) { return name == L"Control" ? this : nullptr; }

void Control::SetText(std::wstring text) {
    // The id is cleared before the equality check, so even an unchanged text detaches the control
    // from language texts and ApplyLanguage stops overwriting it.
    m_textId.clear();
    if (m_text == text) return;
    m_text = std::move(text);
    Invalidate();
    a11y::NameChanged(*this);
}

void Control::ApplyLanguage() {
    // The accessible name is refreshed even when the text has no id, so a control can have a fixed
    // text and a translated accessible name.
    if (!m_accNameId.empty()) {
        std::optional<std::wstring> name = FindLanguageText(m_accNameId);
        m_accName = name && !name->empty() ? std::move(*name) : m_layoutAccName;
    }
    if (m_textId.empty()) return;
    std::optional<std::wstring> text = FindLanguageText(m_textId);
    std::wstring shown = text && !text->empty() ? std::move(*text) : m_layoutText;
    // A language whose text matches the current one causes no repaint and no name-change event.
    if (shown == m_text) return;
    m_text = std::move(shown);
    Invalidate();
    a11y::NameChanged(*this);
}

void Control::SetVisible(bool visible) {
    if (m_visible == visible) return;
    m_visible = visible;
    // Only hiding calls ForgetInput; visibility affects layout, so a parent update is asked for
    // rather than a repaint.
    if (!visible && m_manager) m_manager->ForgetInput(this);
    NeedParentUpdate();
}

void Control::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    if (!enabled && m_manager) m_manager->ForgetInput(this);
    Invalidate();
    a11y::EnabledChanged(*this);
}

void Control::SetFocus() {
    if (m_manager) m_manager->SetFocus(this);
}

void Control::SetBkImage(std::wstring image) {
    if (m_bkImage == image) return;
    m_bkImage = std::move(image);
    Invalidate();
}

void Control::SetBkColor(uint32_t argb) {
    m_bkColor = argb;
    Invalidate();
}

void Control::SetFixedWidth(int cx) {
    // Values above kMaxCoordinate are capped before the check, but negative values are ignored and
    // keep the old width, whereas the "width" attribute clamps them to 0.
    cx = std::min(cx, kMaxCoordinate);
    if (cx < 0 || cx == m_fixedWidth) return;
    m_fixedWidth = cx;
    NeedParentUpdate();
}

void Control::SetFixedHeight(int cy) {
    cy = std::min(cy, kMaxCoordinate);
    if (cy < 0 || cy == m_fixedHeight) return;
    m_fixedHeight = cy;
    NeedParentUpdate();
}

void Control::SetPadding(const Rect& padding) {
    m_padding = padding;
    NeedParentUpdate();
}

void Control::SetFont(int id) {
    m_font = id;
    Invalidate();
}

void Control::SetTextStyle(unsigned style) {
    m_textStyle = style;
    Invalidate();
}

void Control::SetPos(const Rect& rc) {
    // The old rectangle is kept so that both the area left behind and the new one are repainted;
    // an unchanged rectangle repaints nothing.
    Rect old = m_pos;
    m_pos = rc;
    if (m_manager && !(old == rc)) {
        m_manager->Invalidate(old);
        m_manager->Invalidate(rc);
    }
}

void Control::SetManager(PaintManager* manager, Control* parent) {
    m_manager = manager;
    m_parent = parent;
}

// With float="false" the "pos" is only a size hint, so no floating position is reported.
std::optional<Rect> Control::GetFloatPos() const { return m_sizeOnlyPos ? std::nullopt : m_floatPos; }

int Control::GetFixedWidth() const {
    // A size-only "pos" stands in for a width that is not set explicitly; a rectangle with
    // negative Width() gives 0 rather than a negative width.
    if (m_fixedWidth == 0 && m_sizeOnlyPos && m_floatPos) return std::max(0, m_floatPos->Width());
    return m_fixedWidth;
}

int Control::GetFixedHeight() const {
    if (m_fixedHeight == 0 && m_sizeOnlyPos && m_floatPos) return std::max(0, m_floatPos->Height());
    return m_fixedHeight;
}

// The base control has no children, so it tests only itself.
Control* Control::FindControl(const std::function<bool(Control*)>& match) {
    return match(this) ? this : nullptr;
}

// Only visibility is checked, so disabled controls are still hit.
Control* Control::HitTest(Point p) { return m_visible && m_pos.Contains(p) ? this : nullptr; }

void Control::SetAttribute(std::wstring_view name, std::wstring_view value) {
    // An unreadable "pos" clears the float position, while an unreadable "padding" keeps the
    // previous padding through value_or.
    auto rect = [&] {
        auto v = ParseIntList(value, 4);
        return v ? std::optional<Rect>(Rect{(*v)[0], (*v)[1], (*v)[2], (*v)[3]}) : std::nullopt;
    };
    auto colour = [&](uint32_t& target) {
        // An unreadable colour leaves the target colour as it was.
        if (auto c = ParseColour(value)) target = *c;
    };
    if (name == L"name") {
        m_name = value;
    } else if (name == L"text") {
        // The layout text is also kept separately as the fallback ApplyLanguage uses when a
        // language lacks the id.
        m_text = m_layoutText = value;
    } else if (name == L"textid") {
        m_textId = value;
    } else if (name == L"accname") {
        m_accName = m_layoutAccName = value;
    } else if (name == L"accnameid") {
        m_accNameId = value;
    } else if (name == L"userdata") {
        m_userData = value;
    } else if (name == L"width") {
        // For example, "-5" becomes 0, which GetFixedWidth treats as unset and may replace with
        // the size of a size-only "pos".
        m_fixedWidth = std::clamp(ToInt(value), 0, kMaxCoordinate);
    } else if (name == L"height") {
        m_fixedHeight = std::clamp(ToInt(value), 0, kMaxCoordinate);
    } else if (name == L"pos") {
        m_floatPos = rect();
    } else if (name == L"float") {
        // The flag is the inverse of the attribute: any value IsTrue rejects makes "pos" a size
        // only.
        m_sizeOnlyPos = !IsTrue(value);
    } else if (name == L"padding") {
        m_padding = rect().value_or(m_padding);
    } else if (name == L"visible") {
        m_visible = IsTrue(value);
    } else if (name == L"enabled") {
        m_enabled = IsTrue(value);
    } else if (name == L"font") {
        m_font = ToInt(value);
    } else if (name == L"bkcolor") {
        colour(m_bkColor);
    } else if (name == L"bkimage") {
        m_bkImage = value;
    } else if (name == L"bordersize") {
        m_borderSize = std::clamp(ToInt(value), 0, kMaxCoordinate);
    } else if (name == L"bordercolor") {
        colour(m_borderColor);
    } else if (name == L"borderround") {
        if (auto v = ParseIntList(value, 2)) m_borderRound = {(*v)[0], (*v)[1]};
    }
    // Anything else is outside the vocabulary and ignored on purpose.
}

void Control::DoEvent(Event& event) {
    // Timer events are forwarded as a "timer" notification carrying the event's wParam; the base
    // control ignores every other event.
    if (event.type == EventType::Timer && m_manager) m_manager->SendNotify(this, L"timer", event.wParam, 0);
}

void Control::DoPaint(Painter& painter, const Rect& dirty) {
    // A control whose rectangle misses the dirty area paints nothing, not even its focus mark.
    if (m_pos.Intersect(dirty).Empty()) return;
    // The border is drawn after the content, so it lies over the background, image and text and
    // stays outside the rounded clip.
    PaintContent(painter);
    PaintBorder(painter);
    // Marked from the start, not only once the keyboard has moved it: the
    // user sees where Enter and Space go before pressing anything.
    if (m_focused) PaintFocusMark(painter);
}

void Control::PaintFocusRing(Painter& painter, const Rect& rc, int round, bool inner) {
    constexpr uint32_t kRingColour = 0xFF0E63E0;
    constexpr uint32_t kInnerColour = 0xFFFFFFFF;
    constexpr int kWidth = 2;
    painter.DrawBorder(rc, kWidth, kRingColour, round, round);
    // The inner ring sits one ring width further in, with its radius reduced by the same amount
    // but never below 0: a radius of 4 gives 2, and a radius of 1 gives 0.
    if (inner)
        painter.DrawBorder(rc.Deflate({kWidth, kWidth, kWidth, kWidth}), kWidth, kInnerColour,
                           std::max(0, round - kWidth), std::max(0, round - kWidth));
}

void Control::PaintContent(Painter& painter) {
    // The rounded clip is used only when both radii are positive, and it is popped before the
    // border is painted.
    bool round = m_borderRound.cx > 0 && m_borderRound.cy > 0;
    if (round) painter.PushRoundClip(m_pos, m_borderRound.cx, m_borderRound.cy);
    PaintBkColor(painter);
    PaintBkImage(painter);
    PaintStatusImage(painter);
    PaintText(painter);
    if (round) painter.PopClip();
}

void Control::PaintBkColor(Painter& painter) { painter.FillRect(m_pos, m_bkColor); }

void Control::PaintBkImage(Painter& painter) { DrawImage(painter, m_bkImage); }

void Control::PaintBorder(Painter& painter) {
    painter.DrawBorder(m_pos, m_borderSize, m_borderColor, m_borderRound.cx, m_borderRound.cy);
}

bool Control::DrawImage(Painter& painter, const std::wstring& description) {
    // The false result on an empty description, a missing manager, an unreadable description or a
    // missing image lets callers fall back to another image.
    if (description.empty() || !m_manager) return false;
    auto desc = ParseImageDesc(description);
    if (!desc) return false;
    const Surface* image = m_manager->GetImage(desc->file, desc->mask);
    if (!image) return false;
    painter.DrawImage(image, m_pos, *desc);
    return true;
}

void Control::Invalidate() {
    if (m_manager) m_manager->Invalidate(m_pos);
}

void Control::NeedParentUpdate() {
    // Layout is requested from the manager as a whole; the control does not resize itself.
    if (m_manager) m_manager->NeedUpdate();
}

}  // namespace toolkit
