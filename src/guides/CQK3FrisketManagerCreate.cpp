// Stencils made from images, types, layers, painting-file blocks and
// scripts, put on the canvas, shown and hidden together, and kept in place
// over a resized document.
#include <algorithm>
#include <cmath>
#include <memory>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CFrisketWidget.h"
#include "CImage8.h"
#include "CImNav8.h"
#include "CLayerBase.h"
#include "CQK3FrisketManager.h"
#include "CWidgetEffectFrisketShadow.h"
#include "ClearOfPods.h"
#include "FrisketManagerSupport.h"
#include "SDocResize.h"
#include "gCImageIO.h"
#include "gCStream.h"

using frisket::AddressOf;

namespace
{

// A side of the canvas widget; 0 without one.
int32_t WidgetWidth(const CCanvas& canvas)
{
    return canvas.m_pCanvasWidget ? canvas.m_pCanvasWidget->Width() : 0;
}

int32_t WidgetHeight(const CCanvas& canvas)
{
    return canvas.m_pCanvasWidget ? canvas.m_pCanvasWidget->Height() : 0;
}

// A new image of the same pixels; null when it cannot be had.
CImage8* CopyOf(CImage8& image)
{
    auto copy = std::make_unique<CImage8>();
    if (copy->Create(image.GetWidth(), image.GetHeight()) != 0)
        return nullptr;
    CImNav8 from(&image, nullptr), to(copy.get(), nullptr);
    if (!from.m_pPixels || !to.m_pPixels)
        return nullptr;
    for (int32_t y = 0; y < from.m_nHeight; ++y)
        std::copy_n(from.Row(y), from.m_nWidth, to.Row(y));
    return copy.release();
}
} // namespace

float CQK3FrisketManager::ViewShare() const
{
    if (!m_pCanvas || !(m_pCanvas->m_rScale > 0.0f))
        return 0.0f;
    return float(WidgetWidth(*m_pCanvas) + WidgetHeight(*m_pCanvas)) / 6.0f / m_pCanvas->m_rScale;
}

void CQK3FrisketManager::BringIntoClearView(CFrisketWidget* stencil)
{
    const gCRPoint centre = stencil->Centre(), extent = stencil->Extent();
    const gCRPoint a = TranslateCanvasToFrisket(gCRPoint(centre.x - extent.x * 0.5f, centre.y - extent.y * 0.5f));
    const gCRPoint b = TranslateCanvasToFrisket(gCRPoint(centre.x + extent.x * 0.5f, centre.y + extent.y * 0.5f));
    const gCRect box(
        int32_t(std::floor(std::min(a.x, b.x))), int32_t(std::floor(std::min(a.y, b.y))),
        int32_t(std::ceil(std::max(a.x, b.x))), int32_t(std::ceil(std::max(a.y, b.y))));
    const gCRect place = clearofpods::PlaceClearOfPods(box, m_pCanvas);
    const gCRPoint by(float(place.left - box.left), float(place.top - box.top));
    if (by.x == 0.0f && by.y == 0.0f)
        return;
    const gCRPoint from = TranslateFrisketToCanvas(gCRPoint(0.0f, 0.0f)), to = TranslateFrisketToCanvas(by);
    const gCRPoint origin = stencil->Origin();
    const gCRect was = stencil->ClientAreaInCanvas();
    (void)stencil->SetOrigin(gCRPoint(origin.x + to.x - from.x, origin.y + to.y - from.y), 1); // a finite move
    (void)stencil->PassRedraw();
    // The paint it keeps out moves with it, as after a drag.
    if (stencil->Mode() == 0 || stencil->Mode() == 1)
        (void)MaskArea(stencil->ClientAreaInCanvas(), was); // the paint was merged as it went in: 0
    LogStencils();
}

void CQK3FrisketManager::AssignRulerUnit(CFrisketWidget* stencil)
{
    int32_t unit = 0;
    if (GetBackboneData(kMsgUnits, this, AddressOf(&unit)) != 0)
        return; // unanswered: the ruler keeps its unit
    (void)stencil->SetUnit23(unit == 0 ? 1 : unit, 0);
}

CFrisketWidgetFace* CQK3FrisketManager::CreateFrisket(CImage8* image, long type, long mode, int32_t x, int32_t y,
                                                      const gCString& name)
{
    return CreateFrisketWidget(image, type, mode, gCPoint(x, y), name);
}

CFrisketWidget* CQK3FrisketManager::CreateFrisketWidget(CImage8* image, long type, long mode,
                                                        const gCPoint& position, const gCString& name)
{
    if (!m_pCanvas || !m_pCanvas->m_pCanvasWidget)
        return nullptr;
    auto* stencil = new CFrisketWidget;
    stencil->SetManager(this);
    stencil->SetName(name);
    // The stencil works on a copy until it is on the canvas: a stencil that
    // cannot be made leaves the caller its image.
    CImage8* copy = nullptr;
    if (image)
    {
        copy = CopyOf(*image);
        const long r = copy ? stencil->SetImage(copy) : 5;
        if (r && (!copy || stencil->Level(0) != copy))
            delete copy;
        if (r)
        {
            stencil->SetManager(nullptr);
            delete stencil;
            return nullptr;
        }
    }
    else if (stencil->SetType(type) != 0)
    {
        stencil->SetManager(nullptr);
        delete stencil;
        return nullptr;
    }
    (void)stencil->SetMode(mode, 0);

    const float share = ViewShare();
    float scale = 1.0f / m_pCanvas->m_rScale;
    if (stencil->Type() == CFrisketWidget::kTypeImage)
    {
        const float side = image ? float(std::max(image->GetWidth(), image->GetHeight())) : 400.0f;
        scale = share / std::max(side, 1.0f);
    }
    if (stencil->Type() == CFrisketWidget::kTypeRuler)
    {
        (void)stencil->SetRulerLength(float(std::clamp(int32_t(share * 1.219f), 100, 1000)), 0);
        AssignRulerUnit(stencil);
    }

    gCRPoint place(float(position.x), float(position.y));
    const bool atRandom = position.x == -1 || position.y == -1;
    if (atRandom)
    {
        const float r1 = m_Random.NextReal(), r2 = m_Random.NextReal(), r3 = m_Random.NextReal();
        const float width = float(WidgetWidth(*m_pCanvas)), height = float(WidgetHeight(*m_pCanvas));
        place = gCRPoint(width * (0.5f + 0.3f * r1), height * (0.5f + 0.3f * r2));
        // In the window the panes gather on the left: new stencils keep to
        // the right.
        if (m_pCanvas->m_pCanvasWidget->Backdrop())
            place.x = width * (0.7f + 0.2f * r3);
        gCPoint corner(0, 0);
        m_pCanvas->m_pCanvasWidget->LocalToBackdrop(corner);
        place.x += float(corner.x);
        place.y += float(corner.y);
    }
    else if (position.x == -2 || position.y == -2)
    {
        gCPoint pointer = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint(0, 0);
        if (m_pHost)
        {
            m_pHost->DesktopToLocal(pointer);
            m_pHost->LocalToBackdrop(pointer);
        }
        place = gCRPoint(float(pointer.x), float(pointer.y));
    }
    TranslateFrisketToCanvas(place);
    const gCRPoint origin(place.x - float(m_pCanvas->m_nWidth) * 0.5f, place.y - float(m_pCanvas->m_nHeight) * 0.5f);

    if (AddFrisketToUI(stencil, scale, 0.0f, origin) != 0)
    {
        Discard(stencil);
        return nullptr;
    }
    // A place drawn at random keeps all of the stencil on the painting's
    // visible part and clear of the pods: a new ruler would often start off
    // the window's edge, and one drawn by the right edge lay under the
    // colour picker.
    if (atRandom)
        BringIntoClearView(stencil);
    delete image; // the stencil holds its copy
    SAnnouncement announcement{int32_t(GetIndexForFrisket(stencil)), stencil};
    (void)SetBackboneData(kMsgStencilAdded, this, AddressOf(&announcement)); // a notice
    (void)SetBackboneData(kMsgDocumentModified, this, 0);
    return stencil;
}

long CQK3FrisketManager::AddFrisketToUI(CFrisketWidget* stencil, float scale, float rotation, const gCRPoint& origin)
{
    if (!stencil)
        return 6;
    if (!m_pHost)
        return 6;
    if (long r = MergeCurrentAndTempLayer())
        return r;
    stencil->SetManager(this);
    (void)stencil->SetScale(scale, 0, 0);
    (void)stencil->SetRotation(rotation, 0, 0);
    (void)stencil->SetOrigin(origin, 0);
    (void)stencil->SetOpaqueThreshold(10);
    (void)stencil->CWidget::SetVisibility(stencil->VisibleOnLoad() ? 1 : 0, 0);
    stencil->SetVisibleOnLoad(1);
    // A light shadow at rest, a wider and farther one while it is dragged.
    auto* shadow = new CWidgetEffectFrisketShadow;
    (void)shadow->SetShadowRadiusA(1.5f, 0);
    (void)shadow->SetShadowOffsetA(gCPoint(1, 1), 0);
    (void)shadow->SetShadowRadiusB(4.0f, 0);
    (void)shadow->SetShadowOffsetB(gCPoint(3, 3), 0);
    (void)shadow->SetOpacity(148, 0);
    if (stencil->AddEffectU(shadow, 0, 0) != 0)
        return 24; // the stencil keeps the effect and deletes it with itself
    InstallPointerHandlers(stencil);
    (void)stencil->SetCanGetFocus(0);
    (void)stencil->DisableEvent(0x204);

    if (long r = m_aFriskets.Add(stencil))
        return r;
    if (long r = m_pHost->AddChild(stencil, 0))
    {
        m_aFriskets.RemoveAt(GetIndexForFrisket(stencil), 1);
        return r;
    }
    if (CWidget* pin = CWidget::CreateFromRes(CFrisketWidget::kPinResID, nullptr, nullptr))
    {
        pin->SetResourceID(0);
        (void)pin->SetVisibility(stencil->Visible(), 0);
        if (m_pHost->AddChild(pin, 0) == 0)
            (void)stencil->AttachPin(pin);
        else
            delete pin; // the stencil stays without a pin
    }

    if (long r = stencil->RebuildContents(1))
        return r;
    if (stencil->Mode() == 1 || stencil->Mode() == 2)
    {
        const gCRect rect = WidgetRectInView(stencil);
        if (long r = OutlineArea(rect, rect))
            return r;
    }
    if (stencil->Mode() == 0 || stencil->Mode() == 1)
    {
        const gCRect area = stencil->ClientAreaInCanvas();
        if (long r = MaskArea(area, area))
            return r;
    }
    LogStencils();
    return stencil->MakeActive(0);
}

// The layer manager has no map for a paint layer with nothing on it; the
// stencil from such a layer still covers the whole painting, so its map is
// the painting with the same border, unpainted throughout.
std::unique_ptr<CImage8> CQK3FrisketManager::EmptyLayerMap(long index, int32_t border, gCPoint& corner) const
{
    const CLayerBase* layer = m_pCanvas->m_LayerManager.Layer(index);
    if (!layer || !layer->LayerHasPaintMap())
        return nullptr;
    auto map = std::make_unique<CImage8>(m_pCanvas->m_nWidth + 2 * border, m_pCanvas->m_nHeight + 2 * border);
    if (!map->HasPixels())
        return nullptr;
    CImNav8 nav(map.get(), nullptr);
    if (!nav.m_pPixels)
        return nullptr;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        std::fill_n(nav.Row(y), nav.m_nWidth, uint8_t(0));
    corner = gCPoint(-border, -border);
    return map;
}

long CQK3FrisketManager::CreateFrisketFromLayer(SFrisketFromLayer& record)
{
    record.m_pWidget = nullptr;
    if (!m_pCanvas || !m_pCanvas->m_pCanvasWidget)
        return 0;
    gCPoint corner(0, 0);
    std::unique_ptr<CImage8> map = m_pCanvas->m_LayerManager.CreateAlphaMapFromLayer(record.m_nLayer, 30, corner);
    if (!map)
        map = EmptyLayerMap(record.m_nLayer, 30, corner);
    if (map && map->HasPixels())
    {
        {
            CImNav8 nav(map.get(), nullptr);
            if (!nav.m_pPixels)
                return 5;
            // Covered where the layer has no paint, free where it is painted.
            for (int32_t y = 0; y < nav.m_nHeight; ++y)
            {
                unsigned char* row = nav.Row(y);
                for (int32_t x = 0; x < nav.m_nWidth; ++x)
                    row[x] = (unsigned char)(255 - row[x]);
            }
        }
        const long before = m_aFriskets.GetSize();
        auto* stencil = new CFrisketWidget;
        stencil->SetManager(this);
        CImage8* image = map.release();
        const int32_t width = image->GetWidth(), height = image->GetHeight();
        if (long r = stencil->SetImage(image))
        {
            if (stencil->Level(0) != image)
                delete image;
            stencil->SetManager(nullptr);
            delete stencil;
            return r;
        }
        // Stencils sample their source at pixel centres: the map's pixels
        // land exactly on the layer's when its centre is the map's.
        const gCRPoint origin(float(corner.x) - float(m_pCanvas->m_nWidth - width) * 0.5f,
                              float(corner.y) - float(m_pCanvas->m_nHeight - height) * 0.5f);
        if (long r = AddFrisketToUI(stencil, 1.0f, 0.0f, origin))
        {
            Discard(stencil);
            return r;
        }
        if (record.m_nFlag)
            (void)SetBackboneData(kMsgProtectFromLayer, static_cast<CFrisketWidgetFace*>(stencil),
                                  record.m_nLayer); // the stencil stays
        if (m_aFriskets.GetSize() != before + 1)
            return 5;
        record.m_pWidget = stencil;
    }
    (void)SetBackboneData(kMsgDocumentModified, this, 0);
    (void)SetUIData(kMsgFromLayerDone, this, 0);
    return 0;
}

long CQK3FrisketManager::LoadFrisketFromProjectFile(gCStream* stream, int64_t size)
{
    if (!stream)
        return 6;
    auto* stencil = new CFrisketWidget;
    stencil->SetManager(this);
    long r = stencil->LoadData(*stream, size);
    if (!r)
        r = AddFrisketToUI(stencil, stencil->Scale(), stencil->Rotation(), stencil->Origin());
    if (r)
        Discard(stencil);
    return r;
}

long CQK3FrisketManager::ProcessScriptLoadedFrisket(uint32_t uniqueID, long type, long mode, const gCRPoint& origin,
                                                    float scale, float rotation, const gCRPoint& pin,
                                                    gCStream* stream)
{
    if ((type != 0) == (stream != nullptr))
        return 6;
    std::unique_ptr<CImage8> image;
    if (stream)
    {
        image = std::make_unique<CImage8>();
        if (long r = gCImageIO::ReadImage(*stream, image.get()))
            return r;
    }
    auto* stencil = new CFrisketWidget;
    stencil->SetManager(this);
    long r = 0;
    if (image)
    {
        CImage8* taken = image.release();
        r = stencil->SetImage(taken);
        if (r && stencil->Level(0) != taken)
            delete taken;
        else if (r && stencil->LevelCount() >= 1)
            r = 0; // the stencil took the image; it shows what levels it has
    }
    else
        r = stencil->SetType(type);
    if (r)
    {
        stencil->SetManager(nullptr);
        delete stencil;
        return 5;
    }
    (void)stencil->SetMode(mode, 0);
    (void)stencil->SetPin(pin, 0);
    if (stencil->Type() == CFrisketWidget::kTypeRuler)
    {
        (void)stencil->SetRulerLength(float(std::clamp(int32_t(ViewShare() * 1.219f), 10, 10000)), 0);
        AssignRulerUnit(stencil);
    }
    stencil->SetUniqueID(uniqueID);
    if (long added = AddFrisketToUI(stencil, scale, rotation, origin))
    {
        Discard(stencil);
        return added;
    }
    SAnnouncement announcement{int32_t(GetIndexForFrisket(stencil)), stencil};
    (void)SetBackboneData(kMsgStencilAdded, this, AddressOf(&announcement)); // a notice
    (void)SetBackboneData(kMsgProtectLoaded, this, AddressOf(static_cast<CFrisketWidgetFace*>(stencil))); // stays
    return 0;
}

long CQK3FrisketManager::SetAllStencilVisibilityStates(long show, long)
{
    (void)SetBackboneData(kMsgProtectStencils, this, 0); // one record for every stencil; the change goes on
    CBackdrop* backdrop = m_pHost ? m_pHost->Backdrop() : nullptr;
    if (backdrop)
        backdrop->SetRedrawPrevented(1);
    for (long i = 0; i < m_aFriskets.GetSize(); ++i)
        (void)m_aFriskets[i]->SetShow(show ? 1 : 0, 0, 0); // each refreshes its own areas
    if (backdrop)
    {
        backdrop->SetRedrawPrevented(0);
        (void)backdrop->PassRedraw();
    }
    return 0;
}

long CQK3FrisketManager::AdjustFrisketsForDocResize(const SDocResize& resize)
{
    if (!m_pCanvas)
        return 0;
    const float oldWidth = float(m_pCanvas->m_nWidth), oldHeight = float(m_pCanvas->m_nHeight);
    const float newWidth = float(resize.m_nWidth), newHeight = float(resize.m_nHeight);
    for (long i = 0; i < m_aFriskets.GetSize(); ++i)
    {
        CFrisketWidget* stencil = m_aFriskets[i];
        gCRPoint origin = stencil->Origin();
        if (resize.m_fStretch)
        {
            if (!(oldWidth > 0.0f) || !(oldHeight > 0.0f))
                continue;
            const float e = newWidth / oldWidth;
            (void)stencil->SetScale(stencil->Scale() * e, 0, 0);
            (void)stencil->SetPin(gCRPoint(stencil->PinOffset().x * e, stencil->PinOffset().y * e), 0);
            origin = gCRPoint(origin.x * e, origin.y * (newHeight / oldHeight));
        }
        else
            origin = gCRPoint(origin.x - ((newWidth - oldWidth) * 0.5f - float(resize.m_ptOffset.x)),
                              origin.y - ((newHeight - oldHeight) * 0.5f - float(resize.m_ptOffset.y)));
        (void)stencil->SetOrigin(origin, 0);
    }
    return 0;
}
