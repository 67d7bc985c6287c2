#include <algorithm>
#include <memory>

#include "CPSBrushImport.h"
#include "CStickerGun.h"
#include "CStretcher.h"
#include "gCMaths.h"

long CPSBrushImport::SetStickerSpray(CStickerGun* spray, CPSBrushStruct& brush)
{
    // A tip too small to be a sticker leaves the spray as it was; the caller
    // must hear of it, or it would keep the unchanged spray as the brush.
    const CImage8* tip = brush.m_pTip.get();
    if (!spray || !tip || !tip->HasPixels() || tip->GetWidth() < 3 || tip->GetHeight() < 3)
        return 6;
    const int32_t width = tip->GetWidth(), height = tip->GetHeight();

    (void)spray->ResetTool(1);
    if (brush.m_nSpacing > 1)
    {
        const float spacing = std::clamp(1.0f - float(brush.m_nSpacing) / 100.0f, 0.0f, 1.0f);
        (void)spray->SetToolProperty(CStickerGun::kSettingSpacing, spacing); // a known setting of its own
    }

    int32_t headWidth = width, headHeight = height;
    if (width < kSprayHeadSide && height < kSprayHeadSide)
    {
        const double factor = std::min(double(kSprayHeadSide) / height, double(kSprayHeadSide) / width);
        headWidth = int32_t(RoundToLong(width * factor));
        headHeight = int32_t(RoundToLong(height * factor));
    }
    // The spray takes over the image it is given, so a head of the tip's own
    // size is a copy: the brush list still owns and shows its tip. (Our
    // objects' new gives null without memory.)
    std::unique_ptr<CImage8> head(new CImage8(headWidth, headHeight));
    if (!head || !head->HasPixels())
        return 5;
    if (long r = CStretcher::StretchPointSample(head.get(), brush.m_pTip.get()))
        return r;
    return spray->SetBitmapHead(head.release(), brush.m_csName);
}
