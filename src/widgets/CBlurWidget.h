#pragma once
#include <cstdint>

#include "CImWidget.h"

// A frosted-glass panel: draws no picture of its own but blurs the colour of
// whatever the widgets behind it drew, at full strength whenever it is drawn
// at all.
class CBlurWidget : public CImWidget
{
public:
    // 'blwg'.
    static constexpr uint32_t kTypeID = 0x626C7767;

    CBlurWidget() = default;
    ~CBlurWidget() override = default;

    uint32_t TypeID() const override { return kTypeID; }

    virtual float BlurRadius() const { return m_rBlurRadius; }
    virtual long VariableWidthBlur() const { return m_fVariableWidthBlur; }
    virtual long SetBlurRadius(float radius, long redraw);
    // Stored and answered; the drawing does not use it.
    virtual long SetVariableWidthBlur(long flag, long redraw);

    long RenderArea(const gCRect& rect, CImage* image, uint32_t opacity) override;

protected:
    float m_rBlurRadius = 4.0f;
    int32_t m_fVariableWidthBlur = 0;
};
