/*
 * Button turns pointer and keyboard input into a hot/pushed state and a "click" notification, and
 * paints its background, image and text colour from that state. DoEvent sets m_hot on enter and
 * leave and m_pushed/m_captured between button down and up, and calls Invalidate on every change.
 * The paint methods only read those flags and m_enabled, so that redraw shows the new state.
 * Activate is the single exit for both a completed mouse click and Space/Enter, so a subclass
 * overrides it to change what a click does.
 */
#include "toolkit/button.h"

#include "toolkit/paint_manager.h"
#include "toolkit/painter.h"
#include "toolkit/text.h"

namespace toolkit {

void* Button::GetInterface(std::wstring_view name) {
    return name == L"Button" ? this : Label::GetInterface(name);
}

// Colour attributes go through the lambda, so a value that does not parse leaves the old colour in
// place. Any name not listed falls back to Label, so attributes shared with labels still apply.
void Button::SetAttribute(std::wstring_view name, std::wstring_view value) {
    auto colour = [&](uint32_t& target) {
        if (auto c = ParseColour(value)) target = *c;
    };
    if (name == L"normalimage")
        m_normalImage = value;
    else if (name == L"hotimage")
        m_hotImage = value;
    else if (name == L"pushedimage")
        m_pushedImage = value;
    else if (name == L"disabledimage")
        m_disabledImage = value;
    else if (name == L"focusedimage")
        m_focusedImage = value;
    else if (name == L"hottextcolor")
        colour(m_hotTextColor);
    else if (name == L"pushedtextcolor")
        colour(m_pushedTextColor);
    else if (name == L"hotbkcolor")
        colour(m_hotBkColor);
    else if (name == L"pushedbkcolor")
        colour(m_pushedBkColor);
    else if (name == L"default")
        m_default = IsTrue(value);
    else
        Label::SetAttribute(name, value);
}

// Unlike the "normalimage" attribute, this setter also invalidates, so a change at run time is
// repainted.
void Button::SetNormalImage(std::wstring image) {
    m_normalImage = std::move(image);
    Invalidate();
}

void Button::DoEvent(Event& event) {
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
            m_captured = m_pushed = true;
            Invalidate();
            break;
        case EventType::MouseMove:
            // While captured, dragging off the button drops its pushed look and coming back
            // restores it. The comparison makes this fire only when containment actually changes,
            // not on every move.
            if (m_captured && m_pushed != m_pos.Contains(event.mouse)) {
                m_pushed = !m_pushed;
                Invalidate();
            }
            break;
        case EventType::ButtonUp: {
            // Containment is read before the flags are cleared. A release outside the button, or
            // one with no ButtonDown on this button before it, does not activate.
            bool inside = m_captured && m_pos.Contains(event.mouse);
            m_captured = m_pushed = false;
            Invalidate();
            if (inside && m_enabled) Activate();
            break;
        }
        case EventType::KeyDown:
            // Space and Enter press the focused button, as a click would.
            if ((event.key == kKeySpace || event.key == kKeyReturn) &&
                (event.keyState & (kStateControl | kStateAlt)) == 0 && m_enabled) {
                // Marking the event handled reports that the key was used. Combinations with Ctrl
                // or Alt, or any key on a disabled button, fall through unhandled.
                event.handled = true;
                Activate();
            }
            break;
        default:
            Label::DoEvent(event);
    }
}

void Button::Activate() {
    if (m_manager) m_manager->SendNotify(this, L"click");
}

void Button::PaintBkColor(Painter& painter) {
    uint32_t colour = m_bkColor;
    // A state colour of 0 counts as unset, so a hot button with no "hotbkcolor" keeps m_bkColor.
    // Pushed wins over hot, and a disabled button always gets the plain colour.
    if (m_enabled && m_pushed && m_pushedBkColor)
        colour = m_pushedBkColor;
    else if (m_enabled && m_hot && m_hotBkColor)
        colour = m_hotBkColor;
    painter.FillRect(m_pos, colour);
}

void Button::PaintStatusImage(Painter& painter) {
    // The image for the current state is tried first, and the normal image is drawn only when
    // DrawImage returns false for it. The focused overlay is reached only on that fallback path,
    // so a hot or pushed image that draws leaves the focus image out.
    if (!m_enabled) {
        if (DrawImage(painter, m_disabledImage)) return;
    } else if (m_pushed) {
        if (DrawImage(painter, m_pushedImage)) return;
    } else if (m_hot) {
        if (DrawImage(painter, m_hotImage)) return;
    }
    DrawImage(painter, m_normalImage);
    if (m_focused) DrawImage(painter, m_focusedImage);
}

void Button::PaintFocusMark(Painter& painter) {
    // The ring's rounding is the smaller border radius but never below 8, so even a
    // square-cornered button gets a rounded ring.
    const int round = std::max(8, std::min(m_borderRound.cx, m_borderRound.cy));
    // Buttons come in the blue as well: the white ring shows on those.
    PaintFocusRing(painter, m_pos, round, true);
}

// Uses the same priority as PaintBkColor: pushed, then hot, with 0 meaning unset, and otherwise
// the label's own colour.
uint32_t Button::CurrentTextColor() const {
    if (m_enabled && m_pushed && m_pushedTextColor) return m_pushedTextColor;
    if (m_enabled && m_hot && m_hotTextColor) return m_hotTextColor;
    return Label::CurrentTextColor();
}

}  // namespace toolkit
