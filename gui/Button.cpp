/*
 * Turns pointer and key events into push button notifications and draws the result. The state
 * lives in style bits: pushed means the button is down now, tracking means a pointer press began
 * here and has not yet ended. HandleEvent updates these bits and then passes the event on to the
 * widget, while Paint reads them to choose the edge and the caption offset. On a release the click
 * is sent before the pushed bit is cleared, so its handler still finds the button pushed.
 */
#include "gui/Button.h"

#include "framework/plugins/KeyCodes.h"
#include "gui/GuiRoot.h"
#include "platform/Win32Types.h"

ButtonBehaviour::ButtonBehaviour(int x, int y, int width, int height, int id, uint32_t buttonStyle)
    : Widget(x, y, width, height, id)
{
    m_className = "Button";
    m_style = buttonStyle;
    m_flags |= CF_TabStop;
    m_textAlignment = 15;
    UpdateClientRect();
    m_colours[WC_Outline] = GuiRoot::Instance().GetSysColour(15);
}

bool ButtonBehaviour::HandleEvent(const GuiEvent& e)
{
    if (!IsDead()) {
        const bool usable = IsUsable();
        switch (e.type) {
        case GE_MouseEnter:
            if (e.buttons & 1)
                SetStyle(0, BS_EnteredUp);
            else
                SetStyle(BS_EnteredUp, BS_EnteredUp);
            // The pointer was dragged out and has come back: tracking outlived the leave, so the
            // button goes down again without a new press.
            if ((m_style & BS_Tracking) && usable && !IsPushed()) {
                NotifyUp(BN_Pushed, 0, 0, 0, 0);
                SetStyle(BS_Pushed | BS_EnteredUp | BS_Tracking, BS_Pushed | BS_EnteredUp | BS_Tracking);
            }
            break;
        case GE_MouseLeave:
            if (IsPushed()) {
                NotifyUp(BN_Released, 0, 0, 0, 0);
                // Tracking stays set here. Clearing it too would stop the button from going down
                // again on re-entry and would keep the release from giving up the capture.
                SetStyle(0, BS_Pushed);
            }
            break;
        case GE_LeftDown:
        case GE_NcLeftDown:
            if (usable && !IsPushed()) {
                NotifyUp(BN_Pushed, 0, 0, 0, 0);
                SetStyle(BS_Pushed | BS_Tracking, BS_Pushed | BS_Tracking);
                GetRoot()->SetCapture(this);
            }
            break;
        case GE_LeftUp:
        case GE_NcLeftUp:
            if (usable) {
                if (m_style & BS_Tracking)
                    ReleaseCapture();
                // After a drag out the leave has already cleared the pushed bit, so letting go
                // outside sends no second BN_Released.
                if (IsPushed())
                    NotifyUp(IsHovered() ? BN_Clicked : BN_Released, 0, 0, 0, 0);
                SetStyle(0, BS_Pushed | BS_Tracking);
            }
            break;
        case GE_KeyDown:
            if (usable) {
                if (e.key == kKeySpace) {
                    // A held key repeats its key down event; this test keeps BN_Pushed to one per
                    // press.
                    if (!IsPushed()) {
                        NotifyUp(BN_Pushed, 0, 0, 0, 0);
                        SetStyle(BS_Pushed, BS_Pushed);
                    }
                } else if (e.key == kKeyEnter) {
                    NotifyUp(BN_Clicked, 0, 0, 0, 0);
                }
            }
            break;
        case GE_KeyUp:
            if (usable && e.key == kKeySpace && IsPushed()) {
                NotifyUp(BN_Clicked, 0, 0, 0, 0);
                SetStyle(0, BS_Pushed | BS_Tracking);
            }
            break;
        default:
            break;
        }
    }
    return Widget::HandleEvent(e);
}

Button::Button(int x, int y, int width, int height, int id, uint32_t buttonStyle)
    : ButtonBehaviour(x, y, width, height, id, buttonStyle)
{
    if (!(m_style & BS_NoAutoEdge))
        SetEdge(WE_Raised, WE_Raised);
    m_colours[WC_HighlightText] = m_colours[WC_Text];
}

void Button::Paint(IRenderer* renderer, int x, int y)
{
    RECT client;
    GetClientRect(client);
    RECT r = client;
    if (!(m_style & BS_NoAutoEdge)) {
        // The mask removes the opposite edge's bits, which would otherwise stay set beside the new
        // ones.
        if (IsPushed())
            SetEdge(WE_Sunken, WE_Raised);
        else
            SetEdge(WE_Raised, WE_Sunken);
    }
    if (m_font) {
        if (IsPushed()) {
            r.left += 1;
            r.top += 1;
            r.right += 1;
            r.bottom += 1;
        }
        const uint32_t colour = (IsHovered() || IsActive()) ? m_colours[WC_HighlightText] : m_colours[WC_Text];
        const std::string text = GetCaption();
        DrawCaption(renderer, x, y, text.c_str(), 15, colour, &r);
    }
    if (IsActive())
        DrawOutline(renderer, x, y, {1, 1, client.right - 1, client.bottom - 1});
}
