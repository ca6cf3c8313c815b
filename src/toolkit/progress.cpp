/*
 * Progress is a label that draws its foreground picture only over the share of its width that its
 * value covers between min and max. The attributes set the range, value and picture as written.
 * SetValue clamps the value and repaints, and PaintStatusImage turns the value into a clipped
 * width.
 */
#include "toolkit/progress.h"

#include <algorithm>

#include "toolkit/accessibility.h"
#include "toolkit/painter.h"
#include "toolkit/text.h"

namespace toolkit {

void* Progress::GetInterface(std::wstring_view name) {
    return name == L"Progress" ? this : Label::GetInterface(name);
}

void Progress::SetAttribute(std::wstring_view name, std::wstring_view value) {
    if (name == L"foreimage")
        m_foreImage = value;
    else if (name == L"min")
        m_min = ToInt(value);
    else if (name == L"max")
        m_max = ToInt(value);
    else if (name == L"value")
        m_value = ToInt(value);
    else
        Label::SetAttribute(name, value);
}

void Progress::SetValue(int value) {
    // The upper bound is never below m_min, which keeps std::clamp's precondition when max < min;
    // the value then becomes m_min.
    value = std::clamp(value, m_min, std::max(m_min, m_max));
    if (value == m_value) return;
    m_value = value;
    Invalidate();
    a11y::ValueChanged(*this);
}

void Progress::SetForeImage(std::wstring image) {
    m_foreImage = std::move(image);
    Invalidate();
}

void Progress::PaintStatusImage(Painter& painter) {
    if (m_max <= m_min || m_foreImage.empty()) return;
    long long span = static_cast<long long>(m_max) - m_min;
    long long done = std::clamp(static_cast<long long>(m_value) - m_min, 0ll, span);
    // Values are widened so that max - min and width * done cannot overflow; e.g. min 0, max 200,
    // value 50, width 120 gives 120 * 50 / 200 = 30 pixels.
    int fill = static_cast<int>(m_pos.Width() * done / span);
    if (fill <= 0) return;
    // Clipping keeps the picture at its full-width layout while showing only the filled left part.
    painter.PushClip({m_pos.left, m_pos.top, m_pos.left + fill, m_pos.bottom});
    DrawImage(painter, m_foreImage);
    painter.PopClip();
}

}  // namespace toolkit
