/// @file
/// Slider behaviour: a thumb on a track selects a value from 0 to a range.
/// The thumb is dragged, a click beside it pages, the wheel steps by three.
#pragma once

#include "gui/Widget.h"

enum SliderStyle : uint32_t {
    SS_Dragging = 0x1,
    SS_Horizontal = 0x80000000u,
};

enum SliderNotification : int32_t {
    SN_ThumbReleased = 0x4001,
    SN_ValueChanged = 0x4002,
};

/// Slider behaviour: a thumb on a track selects a value from 0 to a range, by dragging, paging and the wheel. Owned by
/// its parent node.
class SliderBehaviour : public Widget {
public:
    SliderBehaviour(int x, int y, int width, int height, uint32_t style, int id);

    bool HandleEvent(const GuiEvent& e) override;

    virtual void GetThumbRect(varnek::Rect& r);
    virtual void SetValue(int v);
    virtual void SetThumbPos(int p);
    virtual void StepBy(int d);
    virtual int GetValue() const { return m_value; }
    virtual void SetRange(int range, int thumbLength);
    virtual void SetSize(int width, int height);

    int GetRange() const { return m_range; }
    int GetThumbPos() const { return m_thumbPos; }
    int GetThumbLength() const { return m_thumbLength; }
    int GetStep() const { return m_step; }
    bool IsHorizontal() const { return (m_style & SS_Horizontal) != 0; }

protected:
    int TrackLength() const { return IsHorizontal() ? m_width : m_height; }
    int FreeTravel() const { return TrackLength() - m_thumbLength; }

    int32_t m_thumbLength = 0;
    int32_t m_range = 0;
    int32_t m_thumbPos = 0;
    int32_t m_value = 0;
    int32_t m_grabOffset = 0;
    int32_t m_step = 1;
};
