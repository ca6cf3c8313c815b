/*
 * Label adds text layout to Control. SetAttribute turns align, valign, multiline and similar
 * values into text style bits, colours and padding, and passes other names to Control. PaintText
 * draws the control's text inside its position shrunk by the text padding, in the normal or the
 * disabled colour depending on whether the control is enabled.
 */
#include "toolkit/label.h"

#include "toolkit/paint_manager.h"
#include "toolkit/painter.h"
#include "toolkit/text.h"

namespace toolkit {

void* Label::GetInterface(std::wstring_view name) {
    // Lets callers ask any control whether it is a Label; other names are answered by Control.
    return name == L"Label" ? this : Control::GetInterface(name);
}

void Label::SetTextPadding(const Rect& padding) {
    m_textPadding = padding;
    Invalidate();
}

void Label::SetTextColor(uint32_t argb) {
    m_textColor = argb;
    Invalidate();
}

void Label::SetAttribute(std::wstring_view name, std::wstring_view value) {
    if (name == L"align") {
        // Both horizontal bits are cleared first, so repeating the attribute replaces rather than
        // combines. Any value other than center or right leaves left alignment.
        m_textStyle &= ~(kTextCenter | kTextRight);
        if (value == L"center")
            m_textStyle |= kTextCenter;
        else if (value == L"right")
            m_textStyle |= kTextRight;
    } else if (name == L"valign") {
        m_textStyle &= ~(kTextVCenter | kTextBottom);
        if (value == L"center" || value == L"vcenter")
            m_textStyle |= kTextVCenter;
        else if (value == L"bottom")
            m_textStyle |= kTextBottom;
    } else if (name == L"multiline") {
        // Multiline and single-line are kept mutually exclusive: turning one on clears the other.
        if (IsTrue(value)) {
            m_textStyle &= ~kTextSingleLine;
            m_textStyle |= kTextWordBreak;
        } else {
            m_textStyle &= ~kTextWordBreak;
            m_textStyle |= kTextSingleLine;
        }
    } else if (name == L"endellipsis") {
        // Only a true value changes the style.
        if (IsTrue(value)) m_textStyle |= kTextEndEllipsis;
    } else if (name == L"textcolor") {
        if (auto c = ParseColour(value)) m_textColor = *c;
    } else if (name == L"disabledtextcolor") {
        if (auto c = ParseColour(value)) m_disabledTextColor = *c;
    } else if (name == L"textpadding") {
        // The padding must be four integers; anything else keeps the current padding.
        if (auto v = ParseIntList(value, 4)) m_textPadding = {(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
    } else {
        Control::SetAttribute(name, value);
    }
}

uint32_t Label::CurrentTextColor() const { return m_enabled ? m_textColor : m_disabledTextColor; }

void Label::PaintText(Painter& painter) {
    std::wstring text = GetText();
    // Nothing is drawn for empty text, or before the control has a paint manager, which supplies
    // the font.
    if (text.empty() || !m_manager) return;
    painter.DrawText(m_pos.Deflate(m_textPadding), text, m_manager->GetFontInfo(m_font), CurrentTextColor(),
                     m_textStyle);
}

}  // namespace toolkit
