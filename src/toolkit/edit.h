#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/label.h"

namespace toolkit {

// What of a pasted text a one-line field takes: the first line, without
// control characters or undecodable bytes (U+FFFD), at most `room` characters.
std::wstring PastableText(std::wstring_view text, size_t room);

// One-line text entry: a caret and a selection moved by the arrows, Home and
// End (with Shift to select) and the mouse (a double click selects a word),
// Ctrl+A/C/X/V through the clipboard, and the text an input method is
// composing shown in place until it is committed.
class Edit : public Label {
public:
    Edit() { m_textStyle = kDefaultStyle | kTextNoEllipsis; }
    std::wstring_view GetClass() const override { return L"Edit"; }
    void* GetInterface(std::wstring_view name) override;
    void SetAttribute(std::wstring_view name, std::wstring_view value) override;
    bool IsClickable() const override { return true; }
    bool IsFocusable() const override { return true; }
    void DoEvent(Event& event) override;
    void SetText(std::wstring text) override;
    std::optional<Rect> GetTextInputRect() const override;

    size_t GetCaret() const { return m_caret; }
    // The selected characters as [start, end); empty when start == end.
    std::pair<size_t, size_t> GetSelection() const;
    void SetSelection(size_t anchor, size_t caret);
    // Puts the text where the selection is, as typing it would.
    void Type(std::wstring_view text);
    size_t GetMaxChar() const { return m_maxChar; }
    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

protected:
    void PaintStatusImage(Painter& painter) override;
    // The whole field, not only its caret, which may be out of sight or blink off.
    void PaintFocusMark(Painter& painter) override;
    void PaintText(Painter& painter) override;

private:
    // Puts `text` where the selection is (cut to the length limit).
    void Replace(std::wstring_view text);
    bool OnKey(uint32_t key, unsigned keyState);
    void MoveCaret(size_t to, bool extend);
    void SelectWordAt(size_t index);
    size_t WordEdge(size_t from, bool forward) const;
    void Changed();
    // Where each caret position of the text is, from the text's left edge.
    std::vector<int> Stops() const;
    // The caret position nearest to a window x, and the character under it.
    size_t CaretFromX(int x) const;
    size_t CharFromX(int x) const;
    // The text as shown: the composition sits at the caret.
    std::wstring Shown() const;

    std::wstring m_normalImage;
    std::wstring m_hotImage;
    std::wstring m_focusedImage;
    std::wstring m_disabledImage;
    std::wstring m_composition;
    size_t m_compositionCaret = 0;
    size_t m_caret = 0;
    size_t m_anchor = 0;  // the selection's other end
    size_t m_maxChar = 255;
    int m_scroll = 0;  // pixels of text hidden on the left
    bool m_readOnly = false;
    bool m_hot = false;
    bool m_selecting = false;  // the mouse button is down over the text
};

}  // namespace toolkit
