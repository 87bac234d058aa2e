/// @file
/// Text field behaviour: single- or multi-line text with a caret, selection by
/// pointer or Shift and the cursor keys, number filters, case conversion, a
/// length limit, word wrap, scroll bars and the clipboard as plain text.
#pragma once

#include <string>
#include <vector>

#include "gui/Widget.h"

class Scrollbar;

enum EditStyle : uint32_t {
    ES_Decimal = 0x1,
    ES_Integer = 0x2,
    ES_Upper = 0x4,
    ES_Lower = 0x8,
    ES_NoMinus = 0x10,
    ES_SubmitOnEnter = 0x100,
    ES_MultiLine = 0x200,
    ES_ReadOnly = 0x400,
    ES_WordWrap = 0x800,
    ES_KeepCaretVisible = 0x1000,
};

enum EditNotification : int32_t {
    EN_Changed = 0x5000,
    EN_Submitted = 0x5001,
};

enum EditScrollbarID : int {
    kEditVerticalBarID = 2000000,
    kEditHorizontalBarID = 2000001,
};

// A text position: the caret stands before the character at column.
/// A position in a text field's text: column and line. A plain value.
struct TextPos {
    int column;
    int line;
};

/// Text field behaviour without drawing: single- or multi-line text with caret and selection, number filters, a length
/// limit, word wrap and the clipboard. Owned by its parent node; it owns its text and scroll bars.
class EditBehaviour : public Widget {
public:
    EditBehaviour(int x, int y, int width, int height, uint32_t style, int id);

    bool HandleEvent(const GuiEvent& e) override;
    std::string GetCaption() const override;
    uint32_t SetStyle(uint32_t bits, uint32_t mask) override;
    void Tick(float seconds) override;
    void SetCaption(const std::string& text) override;
    void SetCaption(const char* text) override;
    bool OnEvent(const GuiNotification* n) override;

    virtual void SetMaxLength(int n) { m_maxLength = n; }
    virtual bool GetCaretRect(varnek::Rect& r);
    virtual void UpdateCaret(bool keepScroll);
    virtual std::string GetSelectedText() const;
    virtual bool HasSelection() const;
    virtual void SetSelection(TextPos start, TextPos end);

    /// Inserts text at position (line breaks make lines, other control
    /// characters are dropped); the caret ends after the inserted text.
    void InsertText(TextPos position, const std::string& text);
    /// Replaces the selected text with text; nothing without a selection.
    void ReplaceSelection(const std::string& text);
    /// Characters a typed character must be one of (empty: any).
    void SetAllowedChars(const std::string& chars) { m_allowedChars = chars; }

    const std::vector<std::string>& GetLines() const { return m_lines; }
    TextPos GetCaret() const { return {m_caretColumn, m_caretLine}; }
    TextPos GetAnchor() const { return {m_anchorColumn, m_anchorLine}; }
    int GetMaxLength() const { return m_maxLength; }
    int GetCaretX() const { return m_caretX; }
    int GetFirstVisibleColumn() const { return m_firstVisibleColumn; }
    int GetFirstVisibleLine() const { return m_firstVisibleLine; }
    int GetVisibleLines() const { return m_visibleLines; }
    float GetBlinkPhase() const { return m_blinkPhase; }
    Scrollbar* GetHorizontalBar() const { return m_horizontalBar; }
    Scrollbar* GetVerticalBar() const { return m_verticalBar; }

protected:
    EditBehaviour(const EditBehaviour& other);

    bool HandleKey(const GuiEvent& e);
    bool HandleChar(const GuiEvent& e);
    /// Whether the number styles let character c be typed at column of a line
    /// that holds a point already or not; true without a number style.
    bool PassesNumberFilter(int c, int column, bool lineHasPoint) const;
    /// Whether text could have been typed where a paste would put it.
    bool PasteAllowed(const std::string& text) const;
    void PlaceCaret(varnek::Point p);
    bool BeginCaretMove(bool shift);
    void AfterCaretMove();
    void AfterTextChange();
    void KeepCaretInView();
    void UpdateScrollbars();
    void LayoutScrollbars();
    void ClearAnchor() { m_anchorColumn = m_anchorLine = -1; }
    bool HasAnchor() const { return m_anchorColumn != -1 && m_anchorLine != -1; }
    /// The selection's ends in text order, clamped to the text.
    void OrderedSelection(TextPos& start, TextPos& end) const;
    TextPos Clamp(TextPos p) const;
    int CharWidth(char c) const;
    int Spacing() const;
    int FontLineHeight() const;
    bool CopyToClipboard(const std::string& text);
    bool ReadClipboard(std::string& text);

    bool m_mouseSelecting = false;
    std::string m_allowedChars;
    int32_t m_caretX = 0;
    int32_t m_anchorColumn = -1;
    int32_t m_anchorLine = -1;
    int32_t m_maxLength = -1;
    int32_t m_firstVisibleColumn = 0;
    int32_t m_firstVisibleLine = 0;
    int32_t m_caretColumn = 0;
    int32_t m_caretLine = 0;
    int32_t m_visibleLines = 1;
    float m_blinkPhase = 0.0f;
    Scrollbar* m_horizontalBar = nullptr;
    Scrollbar* m_verticalBar = nullptr;
    std::vector<std::string> m_lines;
};
