#pragma once
#include <cstdint>

#include "CImWidget.h"

// Freezes what lies beneath it: GoStatic redraws its area once, copying the
// result into the widget's picture (which the owner sizes to the widget),
// and from then on the widget draws that snapshot opaquely, so the widgets
// beneath are not drawn. Live (before GoStatic and after UnStatic) it draws
// nothing.
class CStaticWidget : public CImWidget
{
public:
    // 'stwg'.
    static constexpr uint32_t kTypeID = 0x73747767;

    CStaticWidget() = default;
    ~CStaticWidget() override = default;

    uint32_t TypeID() const override { return kTypeID; }

    // Without a parent or backdrop nothing is captured and the widget stays
    // live; a failing pre-render notification or redraw is answered and
    // leaves it live too.
    long GoStatic();
    long UnStatic();
    long IsStatic() const { return m_fStatic; }

    long RenderArea(const gCRect& rect, CImage* image, uint32_t opacity) override;

protected:
    int32_t m_fStatic = 0;
    int32_t m_fCapturing = 0;
};
