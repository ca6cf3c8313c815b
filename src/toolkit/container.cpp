/*
 * Container owns its child controls and passes them its manager, hit testing, painting and layout.
 * VerticalLayout, HorizontalLayout and TabLayout change only where children go or which one is
 * shown. SetPos places the container and then calls the virtual LayoutChildren with its rect minus
 * the inset; a child with a float position is placed relative to the container instead.
 * IsChildShown decides both which children paint and which can be hit, so TabLayout shows a single
 * page just by overriding it.
 */
#include "toolkit/container.h"

#include <algorithm>

#include "toolkit/accessibility.h"
#include "toolkit/paint_manager.h"
#include "toolkit/painter.h"
#include "toolkit/text.h"

namespace toolkit {
namespace {

// Keeps positions of absurd layouts (huge sizes, thousands of children) in a
// range where further arithmetic cannot overflow.
int ClampCoord(long long v) { return static_cast<int>(std::clamp(v, -(1ll << 24), 1ll << 24)); }

}  // namespace

void* Container::GetInterface(std::wstring_view name) {
    return name == L"Container" ? this : Control::GetInterface(name);
}

void Container::Add(std::unique_ptr<Control> child) {
    // A null child is ignored. The child gets the manager and its parent link before it is stored,
    // and NeedParentUpdate asks for a new layout.
    if (!child) return;
    child->SetManager(m_manager, this);
    m_items.push_back(std::move(child));
    NeedParentUpdate();
}

int Container::GetItemIndex(const Control* child) const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == child) return static_cast<int>(i);
    return -1;
}

void Container::SetManager(PaintManager* manager, Control* parent) {
    Control::SetManager(manager, parent);
    // Passing the manager down keeps the whole subtree attached to the same manager.
    for (auto& item : m_items) item->SetManager(manager, this);
}

Control* Container::FindControl(const std::function<bool(Control*)>& match) {
    // Searches depth first, the container before its children and children in order; the first
    // match wins.
    if (match(this)) return this;
    for (auto& item : m_items)
        if (Control* found = item->FindControl(match)) return found;
    return nullptr;
}

Control* Container::HitTest(Point p) {
    if (!m_visible || !m_pos.Contains(p)) return nullptr;
    // Later children paint over earlier ones, so they are asked first.
    for (size_t i = m_items.size(); i-- > 0;)
        if (IsChildShown(i))
            if (Control* hit = m_items[i]->HitTest(p)) return hit;
    // A point inside the container but on no shown child hits the container itself.
    return this;
}

void Container::SetAttribute(std::wstring_view name, std::wstring_view value) {
    if (name == L"inset") {
        // A value that does not parse as four integers leaves the inset unchanged.
        if (auto v = ParseIntList(value, 4)) m_inset = {(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
    } else if (name == L"childpadding") {
        m_childPadding = std::clamp(ToInt(value), 0, kMaxCoordinate);
    } else {
        Control::SetAttribute(name, value);
    }
}

void Container::SetPos(const Rect& rc) {
    Control::SetPos(rc);
    LayoutChildren(rc.Deflate(m_inset));
}

bool Container::PlaceFloating(Control& child) {
    auto pos = child.GetFloatPos();
    if (!pos) return false;
    // Float positions are relative to the container's own top-left corner, not to its inset area.
    child.SetPos(pos->Offset(m_pos.left, m_pos.top));
    return true;
}

// The base layout puts every child over the same inner rect. A fixed size only shortens that side
// from the top-left and never grows past the rect.
void Container::LayoutChildren(const Rect& inner) {
    for (auto& item : m_items) {
        if (PlaceFloating(*item)) continue;
        Rect rc = inner.Deflate(item->GetPadding());
        if (item->GetFixedWidth() > 0) rc.right = std::min(rc.right, rc.left + item->GetFixedWidth());
        if (item->GetFixedHeight() > 0) rc.bottom = std::min(rc.bottom, rc.top + item->GetFixedHeight());
        item->SetPos(rc);
    }
}

void Container::DoPaint(Painter& painter, const Rect& dirty) {
    Rect clip = m_pos.Intersect(dirty);
    if (clip.Empty()) return;
    // Content paints before the clip is pushed and the border after the children, so the border
    // stays on top of them. Children get only the part of the dirty rect inside this container.
    PaintContent(painter);
    painter.PushClip(clip);
    for (size_t i = 0; i < m_items.size(); ++i)
        if (IsChildShown(i)) m_items[i]->DoPaint(painter, clip);
    painter.PopClip();
    PaintBorder(painter);
}

void* VerticalLayout::GetInterface(std::wstring_view name) {
    return name == L"VerticalLayout" ? this : Container::GetInterface(name);
}

// Fixed sizes first; the remaining length is shared evenly by the children
// without one, the last of them taking the rounding remainder. The cross axis
// fills the parent unless the child has a fixed size there.
void Container::Stack(const Rect& inner, bool vertical) {
    auto length = [&](const Control& c) { return vertical ? c.GetFixedHeight() : c.GetFixedWidth(); };
    auto breadth = [&](const Control& c) { return vertical ? c.GetFixedWidth() : c.GetFixedHeight(); };
    auto leading = [&](const Rect& r) { return vertical ? r.top : r.left; };
    auto trailing = [&](const Rect& r) { return vertical ? r.bottom : r.right; };
    auto crossLead = [&](const Rect& r) { return vertical ? r.left : r.top; };
    auto crossTrail = [&](const Rect& r) { return vertical ? r.right : r.bottom; };
    // used adds up fixed lengths, the padding along the axis, and one childPadding gap between
    // each pair of stacked children.
    long long used = 0;
    int flexible = 0, stacked = 0;
    for (auto& item : m_items) {
        if (!item->IsVisible() || item->GetFloatPos()) continue;
        used += leading(item->GetPadding()) + trailing(item->GetPadding()) + length(*item);
        if (length(*item) == 0) ++flexible;
        if (stacked++ > 0) used += m_childPadding;
    }
    // For example, inner length 100, one child fixed at 30 and two flexible children with
    // childPadding 5: used is 30 + 5 + 5 = 40, so the remaining 60 gives each flexible child 30.
    // With 61 left, the last one gets 31.
    int remaining = ClampCoord(std::max(0ll, (trailing(inner) - leading(inner)) - used));
    long long at = leading(inner);
    for (auto& item : m_items) {
        // Invisible children are skipped. Floating ones are placed by PlaceFloating and take no
        // space in the stack.
        if (!item->IsVisible() || PlaceFloating(*item)) continue;
        const Rect& pad = item->GetPadding();
        int size = length(*item);
        if (size == 0) {
            size = flexible > 1 ? remaining / flexible : remaining;
            remaining -= size;
            --flexible;
        }
        int cross = breadth(*item) > 0
                        ? breadth(*item)
                        : crossTrail(inner) - crossLead(inner) - crossLead(pad) - crossTrail(pad);
        at += leading(pad);
        int from = ClampCoord(at), to = ClampCoord(at + size);
        // A cross size squeezed below zero by padding becomes 0 rather than a reversed rect.
        int crossFrom = crossLead(inner) + crossLead(pad), crossTo = crossFrom + std::max(0, cross);
        item->SetPos(vertical ? Rect{crossFrom, from, crossTo, to} : Rect{from, crossFrom, to, crossTo});
        at = ClampCoord(at + size + trailing(pad) + m_childPadding);
    }
}

void VerticalLayout::LayoutChildren(const Rect& inner) { Stack(inner, true); }

void* HorizontalLayout::GetInterface(std::wstring_view name) {
    return name == L"HorizontalLayout" ? this : Container::GetInterface(name);
}

void HorizontalLayout::LayoutChildren(const Rect& inner) { Stack(inner, false); }

void* TabLayout::GetInterface(std::wstring_view name) {
    return name == L"TabLayout" ? this : Container::GetInterface(name);
}

void TabLayout::SetAttribute(std::wstring_view name, std::wstring_view value) {
    if (name == L"selectedid")
        m_curSel = std::max(0, ToInt(value));
    else
        Container::SetAttribute(name, value);
}

bool TabLayout::IsChildShown(size_t index) const {
    // Only the selected page can paint or be hit, and only while it is visible.
    return static_cast<int>(index) == m_curSel && m_items[index]->IsVisible();
}

bool TabLayout::SelectItem(int index, bool notify) {
    // An index out of range gives false and changes nothing; selecting the current page returns
    // true without notifying.
    if (index < 0 || static_cast<size_t>(index) >= m_items.size()) return false;
    if (index == m_curSel) return true;
    int old = m_curSel;
    m_curSel = index;
    if (m_manager) {
        a11y::TreeChanged(*m_manager);
        // Input state is forgotten for the old page before focus moves to the new page's default
        // button.
        m_manager->ForgetInput(m_items[static_cast<size_t>(old)].get());
        // The keyboard goes to the new page's default button.
        m_manager->FocusDefaultButton();
        m_manager->Invalidate(m_pos);
        if (notify) m_manager->SendNotify(this, L"tabselect", static_cast<uintptr_t>(index), old);
    }
    return true;
}

}  // namespace toolkit
