/// @file
/// Scroll bar behaviour: two arrow buttons around a slider, mapping the
/// slider's value onto [minimum, maximum] and reporting every change.
#pragma once

#include "gui/Widget.h"

class Button;
class Slider;

enum ScrollbarStyle : uint32_t {
    SBS_Horizontal = 0x80000000u,
};

enum ScrollbarNotification : int32_t {
    SBN_PositionChanged = 0x6000,
};

enum ScrollbarChildID : int {
    kScrollFirstButtonID = -16,
    kScrollSliderID = -15,
    kScrollSecondButtonID = -14,
};

/// Scroll bar behaviour: two arrow buttons around a slider, mapping the slider's value onto a range and reporting each
/// change. Owned by its parent node; it owns its buttons and slider.
class ScrollbarBehaviour : public Widget {
public:
    ScrollbarBehaviour(int x, int y, int width, int height, uint32_t style, int id);

    bool HandleEvent(const GuiEvent& e) override;
    bool OnEvent(const GuiNotification* n) override;

    virtual void SetRange(int minimum, int maximum, int page);
    virtual void SetScrollPos(int v);
    virtual int GetScrollPos();
    virtual void SetSize(int width, int height);

    int GetMinimum() const { return m_minimum; }
    int GetMaximum() const { return m_maximum; }
    Button* GetFirstButton() const { return m_firstButton; }
    Button* GetSecondButton() const { return m_secondButton; }
    Slider* GetSlider() const { return m_slider; }
    bool IsHorizontal() const { return (m_style & SBS_Horizontal) != 0; }

protected:
    ScrollbarBehaviour(const ScrollbarBehaviour& other);

    Button* m_firstButton = nullptr;
    Button* m_secondButton = nullptr;
    Slider* m_slider = nullptr;
    int32_t m_minimum = 0;
    int32_t m_maximum = 100;
};
