#include "gui/Scrollbar.h"

#include <algorithm>

#include "framework/plugins/IRenderer.h"
#include "framework/plugins/KeyCodes.h"
#include "gui/Button.h"
#include "gui/Slider.h"

ScrollbarBehaviour::ScrollbarBehaviour(int x, int y, int width, int height, uint32_t barStyle, int id) : Widget(id)
{
    m_className = "Scrollbar";
    m_flags |= CF_TabStop;
    this->m_x = x;
    this->m_y = y;
    this->m_width = width;
    this->m_height = height;
    m_style = barStyle;
    UpdateClientRect();
    const int b = std::min({20, width, height});
    if (IsHorizontal()) {
        firstButton = new Button(0, 0, b, height, kScrollFirstButtonID, 0);
        secondButton = new Button(width - b, 0, b, height, kScrollSecondButtonID, 0);
        slider = new Slider(b, 0, width - 2 * b, height, SS_Horizontal, kScrollSliderID);
    } else {
        firstButton = new Button(0, 0, width, b, kScrollFirstButtonID, 0);
        secondButton = new Button(0, height - b, width, b, kScrollSecondButtonID, 0);
        slider = new Slider(0, b, width, height - 2 * b, 0, kScrollSliderID);
    }
    firstButton->SetFlags(0, CF_TabStop);
    secondButton->SetFlags(0, CF_TabStop);
    slider->SetFlags(0, CF_TabStop);
    slider->SetEdge(WE_NoBackground, 0);
    AddChild(firstButton);
    AddChild(secondButton);
    AddChild(slider);
    firstButton->AddListener(this);
    secondButton->AddListener(this);
    slider->AddListener(this);
    slider->SetRange(maximum - minimum, 0);
}

// A copy gets no children of its own; it is a plain bar without parts.
ScrollbarBehaviour::ScrollbarBehaviour(const ScrollbarBehaviour& other)
    : Widget(other), minimum(other.minimum), maximum(other.maximum)
{}

bool ScrollbarBehaviour::OnEvent(const GuiNotification* n)
{
    if (!n)
        return false;
    if (n->code == BN_Clicked && slider) {
        if (n->sender == firstButton)
            slider->StepBy(-1);
        else if (n->sender == secondButton)
            slider->StepBy(1);
    } else if (n->code == SN_ValueChanged && slider && n->sender == slider) {
        NotifyUp(SBN_PositionChanged, slider->GetValue(), 0, 0, 0);
    }
    return false;
}

void ScrollbarBehaviour::SetRange(int min, int max, int page)
{
    minimum = min;
    maximum = max;
    if (slider)
        slider->SetRange(maximum - minimum - page, 0);
}

void ScrollbarBehaviour::SetScrollPos(int v)
{
    v = std::clamp(v, std::min(minimum, maximum), std::max(minimum, maximum));
    if (slider)
        slider->SetValue(v - minimum);
}

int ScrollbarBehaviour::GetScrollPos()
{
    return (slider ? slider->GetValue() : 0) + minimum;
}

void ScrollbarBehaviour::SetSize(int w, int h)
{
    Component::SetSize(w, h);
    if (!firstButton || !secondButton || !slider)
        return;
    const int b = std::min({20, w, h});
    if (IsHorizontal()) {
        firstButton->Component::SetSize(b, h);
        secondButton->SetPosition(w - b, 0);
        secondButton->Component::SetSize(b, h);
        slider->SetPosition(b, 0);
        slider->SetSize(w - 2 * b, h);
    } else {
        firstButton->Component::SetSize(w, b);
        secondButton->SetPosition(0, h - b);
        secondButton->Component::SetSize(w, b);
        slider->SetPosition(0, b);
        slider->SetSize(w, h - 2 * b);
    }
}

bool ScrollbarBehaviour::HandleEvent(const GuiEvent& e)
{
    if (!IsVisible() && !IsEnabled())
        return true;
    if (e.type == GE_Wheel) {
        if (slider)
            slider->StepBy(e.value * 3);
        return true;
    }
    if (e.type == GE_KeyDown && slider) {
        switch (e.key) {
        case kKeyHome:
        case kKeyPadHome:
            SetScrollPos(minimum);
            return true;
        case kKeyEnd:
        case kKeyPadEnd:
            SetScrollPos(maximum);
            return true;
        case kKeyUp:
        case kKeyPadUp:
            slider->StepBy(-1);
            return true;
        case kKeyPageUp:
        case kKeyPadPageUp:
            slider->StepBy(-10);
            return true;
        case kKeyDown:
        case kKeyPadDown:
            slider->StepBy(1);
            return true;
        case kKeyPageDown:
        case kKeyPadPageDown:
            slider->StepBy(10);
            return true;
        default:
            break;
        }
    }
    return Widget::HandleEvent(e);
}

Scrollbar::Scrollbar(int x, int y, int width, int height, uint32_t barStyle, int id)
    : ScrollbarBehaviour(x, y, width, height, barStyle, id)
{}

void Scrollbar::Paint(IRenderer* renderer, int x, int y)
{
    if (!renderer)
        return;
    RECT client;
    GetClientRect(client);
    renderer->FillRect(x, y, client.right, client.bottom, 0xFF606060u, 0, 0, 0, 0);
}
