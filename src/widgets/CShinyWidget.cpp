// The shiny widget: its sources and lights, the height field, and the
// per-pixel lighting in fixed point.
#include "CShinyWidget.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "CAppBase.h"
#include "CBlur.h"
#include "CImNav.h"
#include "CImage.h"
#include "MessageIds.h"
#include "gCMaths.h"

namespace
{
// The pointer is cleared in both cases, so the caller cannot reach a deleted or pool-owned picture
// through it afterwards.
void DropUnlessPooled(CImage*& image)
{
    if (image && !image->IsPoolOwned())
        delete image;
    image = nullptr;
}

} // namespace

CShinyWidget::~CShinyWidget()
{
    DropUnlessPooled(m_imSource);
    DropUnlessPooled(m_imEnvironment);
    // The height field is created by SetSourceImage and never comes from a pool, so it needs no
    // ownership check.
    delete m_imBlurMap;
    m_imBlurMap = nullptr;
    m_aWorkLight.RemoveAll();
    m_aLocalLight.RemoveAll();
}

long CShinyWidget::SetDefaultLights()
{
    m_aLight.RemoveAll();
    CLight key;
    m_errLight = m_aLight.Add(key);
    if (m_errLight == 0)
    {
        // Copying the key light keeps its other settings; only direction and colour differ.
        CLight fill(key);
        fill.SetDirection(C3RPoint(100.0f, -100.0f, 10.0f));
        fill.SetColour(CPixel(0x80D0D0FFu));
        m_errLight = m_aLight.Add(fill);
    }
    return m_errLight;
}

long CShinyWidget::SetSourceImage(CImage* source, long redraw)
{
    // Setting the same picture again must not delete it, but the steps below still run, so the
    // height field is resized and marked stale.
    if (source != m_imSource)
    {
        DropUnlessPooled(m_imSource);
        m_imSource = source;
    }
    if (m_imSource)
    {
        if (!m_imBlurMap)
        {
            m_imBlurMap = new CImage();
            if (!m_imBlurMap)
                return 5;
        }
        if (long r = m_imBlurMap->SetSize(m_imSource->GetWidth(), m_imSource->GetHeight()))
            return r;
        if (m_imSource->IsCompressed())
            if (long r = m_imSource->Decompress())
                return r;
    }
    m_fBlurMapStale = 1;
    (void)InvalidateClient(redraw); // the new source shows at the next drawing whatever this finds
    return 0;
}

long CShinyWidget::SetEnvironmentMap(CImage* map, long redraw)
{
    if (map != m_imEnvironment)
    {
        DropUnlessPooled(m_imEnvironment);
        m_imEnvironment = map;
    }
    // The environment enters only at the lighting step, so the blurred height field stays valid.
    m_fContentsStale = 1;
    (void)InvalidateClient(redraw);
    return 0;
}

long CShinyWidget::AddLight(CLight& light, long redraw)
{
    if (m_aLight.Add(light))
        return 5;
    return NotifyLightChanged(redraw);
}

long CShinyWidget::DeleteLight(long index, long redraw)
{
    // An index out of range removes nothing, yet the change is still announced.
    if (index >= 0 && index < m_aLight.GetSize())
        m_aLight.RemoveAt(index, 1);
    return NotifyLightChanged(redraw);
}

long CShinyWidget::NotifyLightChanged(long redraw)
{
    // The stale flag is set by Message when the announcement arrives, not here. A non-zero answer
    // ends the call before any redraw.
    if (CAppBase::m_pApp)
        if (long r = CAppBase::m_pApp->PassMessage(msgLightsChanged, this, ~uint64_t(0)))
            return r;
    return redraw ? PassRedraw() : 0;
}

long CShinyWidget::AddLocalLight(CLight& light, long redraw)
{
    if (m_aLocalLight.Add(light))
        return 5;
    return NotifyLocalLightChanged(redraw);
}

long CShinyWidget::DeleteLocalLight(long index, long redraw)
{
    if (index >= 0 && index < m_aLocalLight.GetSize())
        m_aLocalLight.RemoveAt(index, 1);
    return NotifyLocalLightChanged(redraw);
}

long CShinyWidget::NotifyLocalLightChanged(long redraw)
{
    // No other widget reads these lights, so the flag is set directly and nothing is announced.
    m_fContentsStale = 1;
    (void)InvalidateClient(redraw);
    return 0;
}

long CShinyWidget::Message(uint32_t id, void*, uint64_t)
{
    if (id == msgLightsChanged)
        m_fContentsStale = 1;
    return 0;
}

long CShinyWidget::RenderArea(const gCRect& rect, CImage* image, uint32_t opacity)
{
    if (m_fBlurMapStale || m_fContentsStale)
        if (long r = MakeContents())
            return r;
    return CImWidget::RenderArea(rect, image, opacity);
}

long CShinyWidget::MakeContents()
{
    // The flags stay set here, so the work is tried again at the next drawing once all three
    // pictures have pixels.
    if (!m_imImage || !m_imImage->HasPixels() || !m_imBlurMap || !m_imBlurMap->HasPixels() || !m_imSource ||
        !m_imSource->HasPixels())
        return 0;
    // The height field comes first because the lighting takes its slopes from it. Each flag is
    // cleared only after its step succeeds, so a failed step is repeated.
    if (m_fBlurMapStale)
    {
        if (long r = MakeBlurMap())
            return r;
        m_fBlurMapStale = 0;
    }
    if (long r = MakeSourceImage())
        return r;
    m_fContentsStale = 0;
    return 0;
}

// The blur radius is multiplied by m_rScale (7 at scale 2 blurs by 14), so a changed scale needs
// m_fBlurMapStale, while a changed angle needs only m_fContentsStale.
long CShinyWidget::MakeBlurMap()
{
    if (!m_imSource || !m_imBlurMap)
        return 5;
    {
        CImNav from(m_imSource);
        CImNav to(m_imBlurMap);
        if (!from.IsLocked() || !to.IsLocked())
            return 5;
        const int32_t w = std::min(from.m_nWidth, to.m_nWidth), h = std::min(from.m_nHeight, to.m_nHeight);
        // Alpha 128 becomes 0x8080, or 32896, and 255 becomes 65535. LightSurface reads the whole
        // pixel value as the height, so the upper two bytes must stay 0.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                to.Row(y)[x] = CPixel(from.Row(y)[x].A() * 257u);
    }
    // Both low bytes carry the alpha, so the byte-wise blur of the low half
    // leaves (blurred alpha) × 257.
    return CBlur::GaussianBlur(m_imBlurMap, m_rBlurRadius * m_rScale, 0) ? 0 : 5;
}
