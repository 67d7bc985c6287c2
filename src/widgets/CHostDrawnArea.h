#pragma once

#include "CWidgetFace.h"

class CWidget;

// A host widget as the line code invalidates it, for what the host draws
// itself over its children (guides, frames): a plain container passes its
// own invalidations to its children alone, so the areas go straight to its
// parent instead.
class CHostDrawnArea : public CWidgetFace
{
public:
    explicit CHostDrawnArea(CWidget* host) : m_pHost(host) {}
    int32_t Width() override;
    int32_t Height() override;
    long InvalidateArea(const gCRect& rect, long redraw) override;
    long PassRedraw() override;

private:
    CWidget* m_pHost;
};
