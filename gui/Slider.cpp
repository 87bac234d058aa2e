/*
 * Turns pointer, wheel and program input into a slider's value and thumb position, and paints
 * track and thumb. Value and position describe one state: SetValue clamps the value and derives
 * the position, SetThumbPos does the reverse, and both send SN_ValueChanged when the value
 * differs. Dragging and paging work in pixels through SetThumbPos, the wheel in value units
 * through SetValue. A drag lasts from press to release, held in the SS_Dragging style bit and the
 * mouse capture.
 */
#include "gui/Slider.h"

#include "framework/plugins/IRenderer.h"
#include "platform/Win32Types.h"

namespace {
const uint32_t kTrackColour = 0xFF606060u;

// Scales a by b / c in 64 bits, rounding toward zero.
int32_t ScaleRatio(int32_t a, int32_t b, int32_t c)
{
    return static_cast<int32_t>(static_cast<int64_t>(a) * b / c);
}
} // namespace

SliderBehaviour::SliderBehaviour(int x, int y, int width, int height, uint32_t sliderStyle, int id) : Widget(id)
{
    m_className = "Slider";
    m_flags |= CF_TabStop;
    this->m_x = x;
    this->m_y = y;
    this->m_width = width;
    this->m_height = height;
    m_style = sliderStyle;
    m_thumbLength = height;
    m_range = height;
    // IsHorizontal reads m_style, so the style is stored first. A horizontal slider 200 wide pages
    // by 20 pixels; below 10 the division gives 0, which would never move the thumb, hence the
    // minimum of 1.
    m_step = (IsHorizontal() ? width : height) / 10;
    if (m_step == 0)
        m_step = 1;
    // The base constructor computed the client area before the size was stored, so it is done
    // again here.
    UpdateClientRect();
}

void SliderBehaviour::GetThumbRect(RECT& r)
{
    if (m_range == 0)
        r = {0, 0, m_width, m_height};
    else if (IsHorizontal())
        r = {m_thumbPos, 0, m_thumbPos + m_thumbLength, m_height};
    else
        r = {0, m_thumbPos, m_width, m_thumbPos + m_thumbLength};
}

void SliderBehaviour::SetValue(int v)
{
    if (v < 0)
        v = 0;
    if (v > m_range)
        v = m_range;
    const int old = m_value;
    m_value = v;
    // With 180 pixels of free travel and a range of 100, value 50 puts the thumb at 180 * 50 / 100
    // = 90. A range of 0 would divide by zero.
    m_thumbPos = m_range == 0 ? 0 : ScaleRatio(FreeTravel(), m_value, m_range);
    if (m_value != old)
        NotifyUp(SN_ValueChanged, m_value, 0, 0, 0);
}

void SliderBehaviour::SetThumbPos(int p)
{
    const int free = FreeTravel();
    if (p < 0)
        p = 0;
    if (p > free)
        p = free;
    m_thumbPos = p;
    const int old = m_value;
    m_value = free == 0 ? 0 : ScaleRatio(m_thumbPos, m_range, free);
    if (m_value != old)
        NotifyUp(SN_ValueChanged, m_value, 0, 0, 0);
}

void SliderBehaviour::StepBy(int d)
{
    SetValue(m_value + d);
}

void SliderBehaviour::SetRange(int newRange, int newThumbLength)
{
    m_range = newRange;
    if (newThumbLength != 0)
        m_thumbLength = newThumbLength;
    else
        m_thumbLength = m_range == 0 ? 0 : 20;
    // Keeps the thumb where it is, within the new travel, and derives the value from it, so
    // changing the range can itself send SN_ValueChanged.
    SetThumbPos(m_thumbPos);
}

void SliderBehaviour::SetSize(int w, int h)
{
    Component::SetSize(w, h);
}

bool SliderBehaviour::HandleEvent(const GuiEvent& e)
{
    // Only pointer and key input is refused: enabling, moving and resizing a
    // hidden or disabled slider must still reach it.
    if ((!IsVisible() || !IsEnabled()) && IsPointerOrKeyEvent(e.type))
        return true;
    const bool dragging = (m_style & SS_Dragging) != 0;
    const int along = IsHorizontal() ? e.x : e.y;
    switch (e.type) {
    case GE_LeftDown:
        if (IsHovered() && !dragging) {
            RECT r;
            GetThumbRect(r);
            if (e.x >= r.left && e.x < r.right && e.y >= r.top && e.y < r.bottom) {
                GetRoot()->SetCapture(this);
                SetStyle(SS_Dragging, 0);
                // A press at 95 on a thumb at 90 stores 5; a move to 120 then puts the thumb at
                // 115, so it does not jump under the pointer.
                m_grabOffset = m_range == 0 ? 0 : along - m_thumbPos;
            } else if (IsHorizontal()) {
                SetThumbPos(e.x >= r.left ? m_thumbPos + m_step : m_thumbPos - m_step);
            } else {
                SetThumbPos(e.y < r.top ? m_thumbPos - m_step : m_thumbPos + m_step);
            }
        }
        break;
    case GE_MouseMove:
        if ((e.buttons & 1) && dragging)
            SetThumbPos(along - m_grabOffset);
        break;
    case GE_LeftUp:
        if (dragging) {
            Notify(SN_ThumbReleased, 0, 0, 0, 0);
            SetStyle(0, SS_Dragging);
            ReleaseCapture();
        }
        break;
    case GE_Wheel:
        if (IsHovered())
            StepBy(e.value * 3);
        break;
    default:
        break;
    }
    return Widget::HandleEvent(e);
}

Slider::Slider(int x, int y, int width, int height, uint32_t sliderStyle, int id)
    : SliderBehaviour(x, y, width, height, sliderStyle, id)
{}

void Slider::Paint(IRenderer* renderer, int x, int y)
{
    if (!renderer)
        return;
    RECT client;
    GetClientRect(client);
    renderer->SetBlendMode(kBlendAlphaTest);
    renderer->FillRect(x, y, client.right, client.bottom, kTrackColour, 0, 0, 0, 0);
    RECT t;
    GetThumbRect(t);
    renderer->FillRect(x + t.left, y + t.top, t.right - t.left, t.bottom - t.top, m_colours[WC_Selection], 0, 0, 0, 0);
}
