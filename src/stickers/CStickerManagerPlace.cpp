// Placing stickers on the canvas: a drop from the floating sheet or a
// script, and an image turned into a one-sticker sheet.
#include "CStickerManager.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "CCanvasFace.h"
#include "CImage.h"
#include "CLayerManager.h"
#include "CRandom.h"
#include "CScriptManagerFace.h"
#include "CStickerDropInfo.h"
#include "CStickerLayer.h"
#include "CStickerSheet.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "gCImageIO.h"
#include "gCStream.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace stickerplace
{
// The layer manager's command that adds a layer of the type in the value
// above the active one.
constexpr uint32_t msgAddLayerAbove = msgLayerListChanged;

CLayerManager* Layers(CCanvasFace* canvas)
{
    return canvas ? canvas->LayerManager() : nullptr;
}

CStickerLayer* ActiveStickerLayer(CCanvasFace* canvas)
{
    CLayerManager* layers = Layers(canvas);
    CLayerBase* active = layers ? layers->ActiveLayer() : nullptr;
    if (!active || active->LayerType() != CLayerBase::kLayerSticker)
        return nullptr;
    return dynamic_cast<CStickerLayer*>(active);
}

float LargestSide(const CStickerSheet& sheet)
{
    return std::min(CStickerManager::kLargestDropSize,
                    float(std::max(sheet.m_nLargestWidth, sheet.m_nLargestHeight)));
}

void StandardShadow(CStickerInstanceVariationParam& v)
{
    v.m_pxShadowColour = CPixel(0x80000000u);
    v.m_rShadowBlur = 4.0f;
    v.m_ptShadowOffset = gCPoint(2, 2);
}
} // namespace stickerplace
using namespace stickerplace;

long CStickerManager::PlaceInstance(const CStickerInstanceVariationParam& param)
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CCanvasFace* canvas = backbone ? backbone->CurrentCanvas() : nullptr;
    CStickerLayer* layer = ActiveStickerLayer(canvas);
    if (!layer)
        return 5;
    gCRect changed(0, 0, 0, 0);
    if (long r = layer->AddStickerInstance(param, changed, 1))
        return r;
    if (!changed.IsEmpty())
    {
        if (long r = canvas->Render(changed, 0))
            return r;
        layer->AccrueThumbnailChange(changed);
    }
    CLayerManager* layers = Layers(canvas);
    const long index = layers ? layers->LayerIndex(layers->ActiveLayer()) : -1;
    (void)SetBackboneData(msgLayerChanged, canvas, index); // a notice
    return 0;
}

long CStickerManager::DropSticker(const CStickerDropInfo* info)
{
    if (!info)
        return 6;
    static constexpr uint8_t zero[16] = {};
    CStickerSheet* sheet = std::memcmp(info->m_aSheetID, zero, 16) != 0 ? m_Lists.FromID(info->m_aSheetID)
                                                                          : StickerSheet(info->m_nSheetIndex);
    if (!sheet)
        return 6;
    if (long r = sheet->LoadSheet())
        return r;
    // A sticker index the sheet does not have is refused before anything
    // is built from it.
    if (!sheet->Sticker(long(info->m_nSticker)))
        return 6;
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    if (!backbone)
        return 0;
    CCanvasFace* canvas = backbone->CurrentCanvas();
    if (!canvas)
        return 0;
    if (!ActiveStickerLayer(canvas))
        if (long r = SetBackboneData(msgAddLayerAbove, this, CLayerBase::kLayerSticker))
            return r;
    if (!ActiveStickerLayer(canvas))
        return 5;

    CStickerInstanceVariationParam v;
    v.m_pSheet = sheet;
    v.m_nSticker = int32_t(info->m_nSticker);
    if (info->m_ptPosition.x != CStickerDropInfo::kRandomPlace)
    {
        v.m_ptOrigin = info->m_ptPosition;
        v.m_rScale = info->m_rScale;
        v.m_rAngle = info->m_rAngle;
    }
    else
    {
        CRandom random;
        random.Randomize();
        const float r1 = random.NextReal(), r2 = random.NextReal();
        v.m_ptOrigin = gCRPoint(float(canvas->DocumentWidth()) * (0.7f + 0.25f * r1),
                                float(canvas->DocumentHeight()) * (0.2f + 0.25f * r2));
    }
    v.m_rSize = LargestSide(*sheet);
    if (info->m_fShadow)
        StandardShadow(v);
    else
    {
        v.m_pxShadowColour = CPixel(0u);
        v.m_rShadowBlur = 0.0f;
        v.m_ptShadowOffset = gCPoint(0, 0);
    }
    if (long r = AddStickerSheetToDocumentPool(sheet))
        return r;
    if (long r = PlaceInstance(v))
        return r;
    CScriptManagerFace* script = backbone->ScriptManager();
    if (script && script->State() == CScriptManagerFace::kRecording)
    {
        // A random place is recorded where it fell, so that playback puts
        // the sticker where the painter saw it.
        CStickerDropInfo placed = *info;
        placed.m_ptPosition = v.m_ptOrigin;
        return script->ScriptAddSticker(placed, sheet->m_aID);
    }
    return 0;
}

long CStickerManager::LoadImageAsSticker(gCStream* stream)
{
    if (!stream || !gCImageIO::IsImage(*stream))
        return 16;
    std::unique_ptr<CImage> image(new CImage);
    if (!image)
        return 5;
    if (long r = gCImageIO::ReadImage(*stream, image.get()))
        return r;
    return LoadImageAsSticker(image.release());
}

long CStickerManager::LoadImageAsSticker(CImage* image)
{
    std::unique_ptr<CImage> owned(image);
    if (!owned || !owned->HasPixels())
        return 5;
    std::unique_ptr<CStickerSheet> sheet(new CStickerSheet);
    if (!sheet)
        return 5;
    if (long r = sheet->CreateSheetFromImage(owned.get()))
        return r;
    (void)owned.release(); // the sheet's sticker holds it now
    sheet->m_fLoaded = 1;
    if (long r = m_Lists.AddToPool(sheet.get()))
        return r;
    CStickerSheet* made = sheet.release();

    if (long r = SetBackboneData(msgAddLayerAbove, this, CLayerBase::kLayerSticker))
        return r;
    (void)SetUIData(msgPlaySound, this, 6); // a notice
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CCanvasFace* canvas = backbone ? backbone->CurrentCanvas() : nullptr;
    if (!canvas)
        return 0;
    if (!ActiveStickerLayer(canvas))
        return 5;

    CRandom random;
    random.Randomize();
    const float r1 = random.NextReal(), r2 = random.NextReal();
    CStickerInstanceVariationParam v;
    v.m_pSheet = made;
    v.m_nSticker = 0;
    v.m_ptOrigin = gCRPoint(float(canvas->DocumentWidth()) * (0.2f + r1 / 5.0f),
                            float(canvas->DocumentHeight()) * (0.4f + r2 / 5.0f));
    v.m_rScale = 1.0f;
    v.m_rAngle = 0.0f;
    v.m_rSize = LargestSide(*made);
    StandardShadow(v);
    return PlaceInstance(v);
}

long CStickerManager::SelectNewSticker()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CStickerLayer* layer = ActiveStickerLayer(backbone ? backbone->CurrentCanvas() : nullptr);
    if (!layer)
        return 5;
    return layer->SetXFormOverlay(layer->StickerInstanceCount() - 1);
}
