/*
 * Builds a scroll bar from two buttons and a slider and keeps them working as one control. The
 * slider holds the position, counted from 0, while the bar adds or subtracts its minimum in
 * SetScrollPos and GetScrollPos. Button clicks, wheel turns and keys move the slider, and its
 * change notification comes back through OnEvent, which passes it up as SBN_PositionChanged. A
 * copied bar has no parts, so the methods test the pointers before using them.
 */
#include "gui/Scrollbar.h"

#include <algorithm>

#include "framework/plugins/IRenderer.h"
#include "framework/plugins/KeyCodes.h"
#include "gui/Button.h"
#include "gui/Slider.h"
#include "platform/Win32Types.h"

ScrollbarBehaviour::ScrollbarBehaviour(int x, int y, int width, int height, uint32_t barStyle, int id) : Widget(id)
{
    m_className = "Scrollbar";
    // The bar itself takes the tab stop, since HandleEvent turns its keys into slider moves.
    m_flags |= CF_TabStop;
    this->m_x = x;
    this->m_y = y;
    this->m_width = width;
    this->m_height = height;
    // Must be set before IsHorizontal() is asked below, as that reads the style bit.
    m_style = barStyle;
    UpdateClientRect();
    // Button length along the bar, at most 20 and never more than either side. A vertical bar of
    // 16 by 200 gets b = 16, leaving the slider 168 high from y = 16.
    const int b = std::min({20, width, height});
    if (IsHorizontal()) {
        m_firstButton = new Button(0, 0, b, height, kScrollFirstButtonID, 0);
        m_secondButton = new Button(width - b, 0, b, height, kScrollSecondButtonID, 0);
        m_slider = new Slider(b, 0, width - 2 * b, height, SS_Horizontal, kScrollSliderID);
    } else {
        m_firstButton = new Button(0, 0, width, b, kScrollFirstButtonID, 0);
        m_secondButton = new Button(0, height - b, width, b, kScrollSecondButtonID, 0);
        m_slider = new Slider(0, b, width, height - 2 * b, 0, kScrollSliderID);
    }
    m_firstButton->SetFlags(0, CF_TabStop);
    m_secondButton->SetFlags(0, CF_TabStop);
    m_slider->SetFlags(0, CF_TabStop);
    m_slider->SetEdge(WE_NoBackground, 0);
    AddChild(m_firstButton);
    AddChild(m_secondButton);
    AddChild(m_slider);
    m_firstButton->AddListener(this);
    m_secondButton->AddListener(this);
    m_slider->AddListener(this);
    m_slider->SetRange(m_maximum - m_minimum, 0);
}

// A copy gets no children of its own; it is a plain bar without parts.
ScrollbarBehaviour::ScrollbarBehaviour(const ScrollbarBehaviour& other)
    : Widget(other), m_minimum(other.m_minimum), m_maximum(other.m_maximum)
{}

// Clicks only step the slider; the report upwards waits for the slider's own SN_ValueChanged.
// Returns false in every case.
bool ScrollbarBehaviour::OnEvent(const GuiNotification* n)
{
    if (!n)
        return false;
    if (n->code == BN_Clicked && m_slider) {
        if (n->sender == m_firstButton)
            m_slider->StepBy(-1);
        else if (n->sender == m_secondButton)
            m_slider->StepBy(1);
    } else if (n->code == SN_ValueChanged && m_slider && n->sender == m_slider) {
        NotifyUp(SBN_PositionChanged, m_slider->GetValue(), 0, 0, 0);
    }
    return false;
}

void ScrollbarBehaviour::SetRange(int min, int max, int page)
{
    m_minimum = min;
    m_maximum = max;
    // The page shortens the slider's travel: 0 to 100 with a page of 20 gives it a range of 80.
    if (m_slider)
        m_slider->SetRange(m_maximum - m_minimum - page, 0);
}

void ScrollbarBehaviour::SetScrollPos(int v)
{
    // std::clamp needs its bounds in order, so they are sorted in case the minimum exceeds the
    // maximum. With a range of 10 to 50, v = 70 becomes 50 and the slider gets 40.
    v = std::clamp(v, std::min(m_minimum, m_maximum), std::max(m_minimum, m_maximum));
    if (m_slider)
        m_slider->SetValue(v - m_minimum);
}

int ScrollbarBehaviour::GetScrollPos()
{
    return (m_slider ? m_slider->GetValue() : 0) + m_minimum;
}

void ScrollbarBehaviour::SetSize(int w, int h)
{
    Component::SetSize(w, h);
    // A copy has null parts, so only its own size changes.
    if (!m_firstButton || !m_secondButton || !m_slider)
        return;
    // Same layout rule as in the constructor; the two must stay in step, or the parts would shift
    // on the first resize.
    const int b = std::min({20, w, h});
    if (IsHorizontal()) {
        m_firstButton->Component::SetSize(b, h);
        m_secondButton->SetPosition(w - b, 0);
        m_secondButton->Component::SetSize(b, h);
        m_slider->SetPosition(b, 0);
        m_slider->SetSize(w - 2 * b, h);
    } else {
        m_firstButton->Component::SetSize(w, b);
        m_secondButton->SetPosition(0, h - b);
        m_secondButton->Component::SetSize(w, b);
        m_slider->SetPosition(0, b);
        m_slider->SetSize(w, h - 2 * b);
    }
}

bool ScrollbarBehaviour::HandleEvent(const GuiEvent& e)
{
    if (!IsVisible() && !IsEnabled())
        return true;
    if (e.type == GE_Wheel) {
        // Each unit of e.value moves three steps; the event counts as handled even without a
        // slider.
        if (m_slider)
            m_slider->StepBy(e.value * 3);
        return true;
    }
    if (e.type == GE_KeyDown && m_slider) {
        switch (e.key) {
        case kKeyHome:
        case kKeyPadHome:
            SetScrollPos(m_minimum);
            return true;
        case kKeyEnd:
        case kKeyPadEnd:
            SetScrollPos(m_maximum);
            return true;
        case kKeyUp:
        case kKeyPadUp:
            m_slider->StepBy(-1);
            return true;
        case kKeyPageUp:
        case kKeyPadPageUp:
            m_slider->StepBy(-10);
            return true;
        case kKeyDown:
        case kKeyPadDown:
            m_slider->StepBy(1);
            return true;
        case kKeyPageDown:
        case kKeyPadPageDown:
            m_slider->StepBy(10);
            return true;
        // Other keys leave the switch and go on to Widget::HandleEvent.
        default:
            break;
        }
    }
    return Widget::HandleEvent(e);
}

Scrollbar::Scrollbar(int x, int y, int width, int height, uint32_t barStyle, int id)
    : ScrollbarBehaviour(x, y, width, height, barStyle, id)
{}

// Fills only the ground, in opaque grey; the buttons and slider are children and are not drawn
// here.
void Scrollbar::Paint(IRenderer* renderer, int x, int y)
{
    if (!renderer)
        return;
    RECT client;
    GetClientRect(client);
    renderer->FillRect(x, y, client.right, client.bottom, 0xFF606060u, 0, 0, 0, 0);
}
