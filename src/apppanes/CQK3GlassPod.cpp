/*
 * Tints the pod's water as colours arrive. Set-up finds the tint widget and whitens it; UpdateTint
 * then reads the widget's present colour, steps it and writes it back, so the widget itself holds
 * the mixing state.
 */
#include "CQK3GlassPod.h"

#include "CCoWidget.h"
#include "MessageIds.h"
#include "PaneLookups.h"

namespace glasspod
{
// c + floor((p - c + 1) × step / 256) for one channel, on signed integers:
// a channel never borrows from or carries into its neighbours.
uint32_t Channel(uint32_t c, uint32_t p, int32_t step)
{
    // With step 80, c = 255 and p = 0 give -254 × 80 = -20320, floored to -80, so 175. Equal
    // channels stay put. Rising stops up to 2 short of p, falling up to 1 short.
    const int32_t product = (int32_t(p) - int32_t(c) + 1) * step;
    const int32_t moved = product >= 0 ? product / 256 : -((255 - product) / 256);
    return uint32_t(int32_t(c) + moved);
}
} // namespace glasspod

CPixel CQK3GlassPod::StepToward(CPixel tint, CPixel colour)
{
    return CPixel(255, glasspod::Channel(tint.R(), colour.R(), kStep), glasspod::Channel(tint.G(), colour.G(), kStep),
                  glasspod::Channel(tint.B(), colour.B(), kStep));
}

long CQK3GlassPod::LocalPodSetup(int64_t)
{
    m_pTint = m_pRoot ? dynamic_cast<CCoWidget*>(m_pRoot->FindByID(uint32_t(kTintID))) : nullptr;
    if (m_pTint)
        (void)m_pTint->SetBlendMode(kTintMix, 0);
    return UpdateTint(CPixel(0xFFFFFFFFu), 0, 1);
}

long CQK3GlassPod::UpdateTint(CPixel colour, long redraw, long takeAsIs)
{
    if (!m_pTint)
        return 0;
    // The backbone writes its main colour into the local copy, so the caller's colour is
    // untouched.
    if (colour.A() == 0)
        (void)GetBackboneData(msgMainColourPixel, this, panelookup::At(&colour));
    CPixel tint = takeAsIs ? colour : StepToward(m_pTint->GetClientColour(), colour);
    tint.SetAlpha(255);
    (void)m_pTint->SetClientColour(tint, redraw);
    return 0;
}
