// Lighting one layer or the whole painting for other parts of the program,
// and the exports of a layer and of the composite image.
#include <algorithm>
#include <memory>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImage.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerGroupProperties.h"
#include "CPaintCellNav.h"
#include "CProjectInfo.h"
#include "CQK3RendererFace.h"
#include "CRegion.h"
#include "CVTLBackboneFace.h"
#include "CWidget.h"
#include "CanvasSupport.h"
#include "MessageIds.h"
#include "SLayerExport.h"
#include "gCFTypeList.h"
#include "gCFile.h"
#include "gCImageIO.h"
#include "gCProgress.h"
#include "gCStringTable.h"

namespace
{
// A selection value at or above this leaves the pixel unselected.
constexpr uint16_t kUnselected = 0xFF00;

// The export progress's title: the string table's text, or the text the
// resources ship with.
gCString ExportProgressTitle()
{
    if (CAppBase::m_pApp)
        if (const gCStringTable* table = CAppBase::m_pApp->GetStringTable())
        {
            gCString text = table->GetString(CCanvas::kExportProgressTitleID, 0);
            if (!(text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%'))
                return text;
        }
    return gCString(u"Exporting");
}

// A layer loaded for the length of a scope, and unloaded again afterwards
// when it was not loaded before.
class CLoadedLayer
{
public:
    explicit CLoadedLayer(CLayerBase& layer) : m_Layer(layer), m_fWasLoaded(layer.IsLoaded()) {}
    ~CLoadedLayer()
    {
        // A layer that cannot go back to disk stays in memory, whole.
        if (!m_fWasLoaded)
            (void)m_Layer.Unload();
    }
    CLoadedLayer(const CLoadedLayer&) = delete;
    CLoadedLayer& operator=(const CLoadedLayer&) = delete;
    [[nodiscard]] long Load() { return m_Layer.Load(); }

private:
    CLayerBase& m_Layer;
    long m_fWasLoaded;
};

// A layer's opacity and visibility (and, when asked, its group's) made full
// for the length of a scope, and put back afterwards.
class CFullyShownLayer
{
public:
    CFullyShownLayer(CLayerBase& layer, bool withGroup)
        : m_Layer(layer), m_rOpacity(layer.LayerOpacity()), m_fVisible(layer.LayerVisible()),
          m_fWithGroup(withGroup)
    {
        if (m_fWithGroup)
        {
            layer.GetLayerGroupProperties(m_Group);
            CLayerGroupProperties full = m_Group;
            full.m_rGroupOpacity = 1.0f;
            full.m_fGroupVisible = 1;
            (void)layer.SetLayerGroupProperties(full); // fields of the layer only
        }
        layer.SetLayerOpacity(1.0f);
        (void)layer.SetLayerVisible(1); // a flag of the layer only
    }
    ~CFullyShownLayer()
    {
        if (m_fWithGroup)
            (void)m_Layer.SetLayerGroupProperties(m_Group);
        (void)m_Layer.SetLayerVisible(m_fVisible);
        m_Layer.SetLayerOpacity(m_rOpacity);
    }
    CFullyShownLayer(const CFullyShownLayer&) = delete;
    CFullyShownLayer& operator=(const CFullyShownLayer&) = delete;

private:
    CLayerBase& m_Layer;
    float m_rOpacity;
    long m_fVisible;
    bool m_fWithGroup;
    CLayerGroupProperties m_Group;
};

// The bounds of the selected values of the mask (right and bottom
// exclusive); empty when none is selected.
gCRect SelectedBounds(CImNav16& mask)
{
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    for (int32_t y = 0; y < mask.m_nHeight; ++y)
    {
        const uint16_t* row = mask.Row(y);
        for (int32_t x = 0; x < mask.m_nWidth; ++x)
            if (row[x] < kUnselected)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
    }
    return right < 0 ? gCRect() : gCRect(left, top, right + 1, bottom + 1);
}
} // namespace

// ---------------------------------------------------------------------------
// Lighting

long CCanvas::RenderCompositeWhole(long fullOpacityPaper, long selector, long option)
{
    CQK3RendererFace* renderer = CurrentRenderer();
    if (!renderer || !m_pComposite)
        return 6;
    return renderer->Render(m_pComposite.get(), this, 1, fullOpacityPaper, selector, nullptr, option);
}

long CCanvas::PrelightLayer(long selector, long fullOpacityPaper, long option)
{
    if (selector < 0)
        return RenderCompositeWhole(fullOpacityPaper, selector, 0);
    // Asked for a layer that is not there, nothing is lit.
    CLayerBase* layer = m_LayerManager.Layer(selector);
    if (!layer)
        return 6;
    CLoadedLayer loaded(*layer);
    if (long r = loaded.Load())
        return r;
    if (!layer->LayerHasPaintMap())
        return 0;
    // A layer without relief needs no lighting; layer 0 is shown over the
    // paper, so only without paper does it count as flat.
    auto* paint = dynamic_cast<CLayer*>(layer);
    if (paint && (selector != 0 || m_LayerManager.m_rPaperOpacity == 0.0f) &&
        paint->PaintCellMap().TestForFlatness())
        return PrelightFlat(*paint);
    return PrelightLit(*layer, selector, fullOpacityPaper, option);
}

long CCanvas::PrelightFlat(CLayer& layer)
{
    if (!m_pComposite || !m_pComposite->HasPixels())
        return 5;
    // Layer 0 takes this way only without paper, so nothing is ever laid
    // over the paper colour here.
    CImNav target(m_pComposite.get());
    if (!target.IsLocked())
        return 5;
    CPaintCellNav cells(&layer.PaintCellMap(), nullptr);
    return cells.BlitToImNav(target);
}

long CCanvas::PrelightLit(CLayerBase& layer, long selector, long fullOpacityPaper, long option)
{
    CFullyShownLayer shown(layer, false);
    return RenderCompositeWhole(fullOpacityPaper, selector, option);
}

// ---------------------------------------------------------------------------
// Exporting one layer

long CCanvas::ExportLayer(SLayerExport* layerExport, gCRect area)
{
    if (!layerExport || !layerExport->m_pImage)
        return 6;
    const gCRect rect = area.Intersection(gCRect(0, 0, m_nWidth, m_nHeight));
    if (rect.IsEmpty())
        return 0;
    // Without layers there is nothing to export.
    const long count = LayerCount();
    if (count <= 0)
        return 6;
    const long index = std::clamp<long>(layerExport->m_nLayer, 0, count - 1);
    CLayerBase* layer = m_LayerManager.Layer(index);
    if (!layer)
        return 6;
    CQK3RendererFace* renderer = CurrentRenderer();
    if (!renderer)
        return 6;
    CLoadedLayer loaded(*layer);
    if (long r = loaded.Load())
        return r;
    CFullyShownLayer shown(*layer, true);
    // Exactly the area is rendered.
    ResetInvLut();
    AddDirtyRect(rect);
    return renderer->Render(layerExport->m_pImage, this, 0, layerExport->m_fFullOpacityPaper, index, nullptr,
                            0);
}

long CCanvas::ExportLayerImageRequest(int64_t value, bool& done)
{
    auto* layerExport = reinterpret_cast<SLayerExport*>(value);
    if (!layerExport)
        return 0;
    layerExport->m_pImage = nullptr;
    gCRect area(0, 0, m_nWidth, m_nHeight);
    std::unique_ptr<CImage> selected;
    if (m_fHasSelectionMask)
    {
        if (!m_pSelectionMask)
            return 5;
        {
            CImNav16 mask(m_pSelectionMask.get());
            if (!mask.IsLocked())
                return 5;
            if (gCRect bounds = SelectedBounds(mask); !bounds.IsEmpty())
                area = bounds.Intersection(area);
        }
        selected = std::make_unique<CImage>(area.Width(), area.Height());
        layerExport->m_pImage = m_pComposite.get();
    }
    else
        // The record's holder owns it from here on.
        layerExport->m_pImage = new CImage(m_nWidth, m_nHeight);

    // A failed export is reported, and never leaves the record pointing at
    // the composite image, which its holder would take for its own.
    if (!layerExport->m_pImage || !layerExport->m_pImage->HasPixels() || (selected && !selected->HasPixels()))
    {
        if (selected)
            layerExport->m_pImage = nullptr;
        done = true;
        return 5;
    }
    if (long r = ExportLayer(layerExport, area))
    {
        if (selected)
            layerExport->m_pImage = nullptr;
        done = true;
        return r;
    }
    ResetInvLut();
    AddDirtyRect(area);
    if (!selected)
        return 0;

    {
        CImNav composite(m_pComposite.get(), &area);
        CImNav16 mask(m_pSelectionMask.get(), &area);
        CImNav out(selected.get());
        if (!composite.IsLocked() || !mask.IsLocked() || !out.IsLocked())
        {
            layerExport->m_pImage = nullptr;
            done = true;
            return 5;
        }
        // The alpha is scaled by the selection: an unselected pixel keeps
        // at most 1/256 of it.
        for (int32_t y = 0; y < out.m_nHeight; ++y)
        {
            const CPixel* c = composite.Row(y);
            const uint16_t* m = mask.Row(y);
            CPixel* o = out.Row(y);
            for (int32_t x = 0; x < out.m_nWidth; ++x)
            {
                const uint32_t v = c[x].Value();
                o[x] = CPixel((v & 0x00FFFFFFu) | (((v >> 8) * (256u - (m[x] >> 8))) & 0xFF000000u));
            }
        }
    }
    layerExport->m_pImage = selected.release();
    // The composite image is lit for the screen again.
    gCRect shown = area;
    if (long r = Render(shown, 1))
    {
        done = true;
        return r;
    }
    ResetInvLut();
    return 0;
}

// ---------------------------------------------------------------------------
// Exporting the composite image

long CCanvas::CompositeForExport(gCFile& file, long fileType)
{
    CVTLBackboneFace* backbone = Backbone();
    CProjectInfo* project = nullptr;
    if (backbone)
        (void)GetBackboneData(msgGetProjectInfo, this, CanvasSupport::AsValue(&project)); // none: 72 dpi
    gCImageIO::CParamsForWriteImage params;
    params.m_nQuality = CWidget::R((backbone ? backbone->ExportQuality() : 0.85f) * 100.0f);
    const long dpi = CWidget::R(project ? project->m_rResolution : 72.0f);
    params.m_nHorizontalResolution = dpi;
    params.m_nVerticalResolution = dpi;
    if (!m_pComposite)
        return 6;

    float& paperOpacity = m_LayerManager.m_rPaperOpacity;
    if (paperOpacity == 1.0f)
    {
        gCProgress progress(3, ExportProgressTitle(), 0);
        if (long r = gCImageIO::WriteImage(file, m_pComposite.get(), fileType, params))
            return r;
        (void)progress.Advance(1); // the file is written; there is nothing left to cancel
        return PrelightLayer(-1, 0, 1);
    }

    sCustomFileType type;
    if (long r = gCFTypeList::GetFileInfoByFenwixOrOSType(int32_t(fileType), type))
        return r;
    gCString name = type.m_csName;
    gCFTypeList::CleanFormatName(name);
    const bool keepsTransparency = name == u"psd" || name == u"png";
    gCProgress progress(3, ExportProgressTitle(), 0);
    long r;
    if (keepsTransparency)
        r = PrelightLayer(-2, 0, 1);
    else
    {
        // A format without alpha gets the paper at full strength.
        const float saved = paperOpacity;
        paperOpacity = 1.0f;
        r = PrelightLayer(-1, 0, 1);
        paperOpacity = saved;
    }
    if (r)
        return r;
    (void)progress.Advance(1);
    const long written = gCImageIO::WriteImage(file, m_pComposite.get(), fileType, params);
    (void)progress.Advance(1);
    if (long shown = PrelightLayer(-1, 0, 1))
        return shown;
    (void)progress.Advance(1);
    return written;
}

// ---------------------------------------------------------------------------
// A layer's painted blocks

long CCanvas::RenderOnlyActiveLayerBlocks(CLayer* layer)
{
    if (!layer)
        return 6;
    CRegion region;
    layer->GetLayerActiveBlocks(region);
    const gCRect bounds = m_pComposite ? gCRect(0, 0, m_pComposite->GetWidth(), m_pComposite->GetHeight()) : gCRect();
    for (long i = 0; i < region.GetCount(); ++i)
    {
        gCRect rect = region.Rects()[i].Intersection(bounds);
        if (rect.IsEmpty())
            continue;
        ResetInvLut();
        AddDirtyRect(rect);
        if (long r = Render(rect, 0))
            return r;
    }
    (void)SetUIData(msgCanvasRefresh, this, 0); // panes refresh as they can
    return 0;
}
