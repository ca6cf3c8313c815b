/*
 * Adds a selected state to a button. Activate, run when the option is clicked, picks the new
 * state, and Selected applies it. When an option in a group is selected, every other option of
 * that group under the root is cleared, then the control repaints, tells accessibility and, if
 * asked, notifies listeners. The paint overrides use the selected background, picture and text
 * colour where these are set, and otherwise fall back to the button's own.
 */
#include "toolkit/option.h"

#include <algorithm>

#include "toolkit/accessibility.h"
#include "toolkit/container.h"
#include "toolkit/paint_manager.h"
#include "toolkit/painter.h"
#include "toolkit/text.h"

namespace toolkit {

void* Option::GetInterface(std::wstring_view name) {
    return name == L"Option" ? this : Button::GetInterface(name);
}

void Option::SetAttribute(std::wstring_view name, std::wstring_view value) {
    if (name == L"selected")
        m_selected = IsTrue(value);
    else if (name == L"group")
        m_group = value;
    else if (name == L"selectedimage")
        m_selectedImage = value;
    else if (name == L"selectedhotimage")
        m_selectedHotImage = value;
    else if (name == L"selectedtextcolor") {
        if (auto c = ParseColour(value)) m_selectedTextColor = *c;
    } else if (name == L"selectedbkcolor") {
        if (auto c = ParseColour(value)) m_selectedBkColor = *c;
    } else
        Button::SetAttribute(name, value);
}

void Option::Activate() {
    Button::Activate();
    // An option with no group toggles like a check box. One in a group only ever becomes selected,
    // so clicking the selected radio changes nothing.
    Selected(m_group.empty() ? !m_selected : true);
}

void Option::Selected(bool selected, bool notify) {
    if (m_selected == selected) return;
    m_selected = selected;
    if (selected && !m_group.empty() && m_manager && m_manager->GetRoot()) {
        // Only one option of a group is selected at a time.
        m_manager->GetRoot()->FindControl([&](Control* c) {
            auto* other = static_cast<Option*>(c->GetInterface(L"Option"));
            if (other && other != this && other->m_group == m_group) other->Selected(false, notify);
            return false;
        });
    }
    Invalidate();
    a11y::CheckChanged(*this);
    if (notify && m_manager) m_manager->SendNotify(this, L"selectchanged");
}

void Option::PaintBkColor(Painter& painter) {
    // A colour value of 0 counts as unset, so the button's own background is painted instead.
    if (m_selected && m_selectedBkColor)
        painter.FillRect(m_pos, m_selectedBkColor);
    else
        Button::PaintBkColor(painter);
}

// Around the words, leaving the box's own picture beside them untouched.
void Option::PaintFocusMark(Painter& painter) {
    constexpr int kMargin = 4;
    Rect ring = m_pos;
    const std::wstring text = GetText();
    if (m_manager && !text.empty()) {
        const int width = m_manager->MeasureText(text, m_font, m_textStyle).cx;
        // The ring spans the text plus 4 px on each side, clamped to the control. For a control
        // from 10 to 110, with left padding 20 and text 50 wide, the ring runs from 26 to 84.
        ring.left = std::max(m_pos.left, m_pos.left + m_textPadding.left - kMargin);
        ring.right = std::min(m_pos.right, m_pos.left + m_textPadding.left + width + kMargin);
    }
    PaintFocusRing(painter, ring, 3, false);
}

void Option::PaintStatusImage(Painter& painter) {
    if (m_selected) {
        if (m_hot && m_enabled && DrawImage(painter, m_selectedHotImage)) return;
        if (DrawImage(painter, m_selectedImage)) return;
    }
    Button::PaintStatusImage(painter);
}

uint32_t Option::CurrentTextColor() const {
    if (m_selected && m_enabled && m_selectedTextColor) return m_selectedTextColor;
    return Button::CurrentTextColor();
}

void* CheckBox::GetInterface(std::wstring_view name) {
    return name == L"CheckBox" ? this : Option::GetInterface(name);
}

// Unlike Option::Activate, it ignores any group and always toggles.
void CheckBox::Activate() {
    Button::Activate();
    Selected(!m_selected);
}

}  // namespace toolkit
