#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CCanvasFace.h"
#include "CClipboardService.h"
#include "CDynamicTransformInfo.h"
#include "CImage.h"
#include "CImage16.h"
#include "CImageCodecService.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerManager.h"
#include "CLayerNavs.h"
#include "CMemBlock.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CPasteboard.h"
#include "CQK3RendererFace.h"
#include "CQK3UIManagerFace.h"
#include "CStickerInstanceVariationParam.h"
#include "CStickerLayerFace.h"
#include "CTextLayerFace.h"
#include "CRegion.h"
#include "gCProgress.h"
#include "CUndoRecorder.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "SLayerExport.h"
#include "gCMemFile.h"
#include "gCRect.h"

namespace
{
class CBytesSink : public CImageCodecService::CByteSink
{
public:
    bool Put(const void* bytes, uint64_t count) override
    {
        const auto* p = static_cast<const uint8_t*>(bytes);
        m_aBytes.insert(m_aBytes.end(), p, p + count);
        return true;
    }
    std::vector<uint8_t> m_aBytes;
};

// The clipboard's picture goes into a CImage of its size.
class CImageTarget : public CImageCodecService::CDecodeTarget
{
public:
    explicit CImageTarget(CImage& image) : m_Image(image) {}
    bool Prepare(int32_t width, int32_t height, CImageCodecService::SPixels& pixels) override
    {
        if (width <= 0 || height <= 0 || m_Image.SetSize(width, height))
            return false;
        void* base = nullptr;
        if (m_Image.Lock(base) || !base)
            return false;
        pixels.pPixels = base;
        pixels.nWidth = width;
        pixels.nHeight = height;
        pixels.nRowBytes = m_Image.GetLockedRowBytes();
        pixels.nBitsPerPixel = 32;
        m_fLocked = true;
        return true;
    }
    ~CImageTarget() override
    {
        if (m_fLocked)
            (void)m_Image.Unlock();
    }

private:
    CImage& m_Image;
    bool m_fLocked = false;
};

bool IsEmptyArea(const gCRect& r)
{
    return (r.left == -1 && r.top == -1 && r.right == -1 && r.bottom == -1) || r.IsEmpty();
}

// The layer's picture for the image flavours, pixels in rows without
// padding.
struct SLayerPicture
{
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    std::vector<uint32_t> aPixels;

    CImageCodecService::SPixels Pixels()
    {
        CImageCodecService::SPixels out;
        out.pPixels = aPixels.data();
        out.nWidth = nWidth;
        out.nHeight = nHeight;
        out.nRowBytes = nWidth * 4;
        out.nBitsPerPixel = 32;
        return out;
    }
};

// The layer as the canvas lights it: an image the canvas makes and hands
// over, covering the selection's bounding box with the selection in its
// alpha, or the whole document without a selection. Empty when the canvas
// cannot light it; the copy then goes without the picture.
SLayerPicture LayerPicture(CLayerManager& manager, long index)
{
    SLayerExport request;
    request.m_nLayer = int32_t(index);
    request.m_pImage = nullptr;
    const long r = manager.SetBackboneData(msgExportLayerImage, &manager, int64_t(reinterpret_cast<intptr_t>(&request)));
    // Whatever image the canvas put in the record is the requester's.
    const std::unique_ptr<CImage> image(request.m_pImage);
    if (r || !image)
        return {};
    const int32_t width = image->GetWidth();
    const int32_t height = image->GetHeight();
    void* base = nullptr;
    if (width <= 0 || height <= 0 || image->Lock(base) || !base)
        return {};
    const int32_t rowBytes = image->GetLockedRowBytes();
    SLayerPicture picture;
    picture.nWidth = width;
    picture.nHeight = height;
    picture.aPixels.resize(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(&picture.aPixels[size_t(y) * size_t(width)], static_cast<const uint8_t*>(base) + int64_t(rowBytes) * y,
                    size_t(width) * 4);
    (void)image->Unlock();
    return picture;
}

std::vector<uint8_t> PNGOf(SLayerPicture& picture)
{
    CImageCodecService::SResolution resolution;
    resolution.rHorizontal = 72;
    resolution.rVertical = 72;
    CBytesSink sink;
    if (CImageCodecService::Current()->Encode(picture.Pixels(), CPasteboard::kPNGType, CPasteboard::kPNGQuality, resolution,
                                                  sink))
        return {};
    return std::move(sink.m_aBytes);
}

// The PDF page takes colours multiplied by alpha; the picture is not used
// after this, so it is changed in place.
std::vector<uint8_t> PDFOf(SLayerPicture& picture)
{
    for (uint32_t& px : picture.aPixels)
    {
        const uint32_t a = px >> 24;
        if (a == 0 || a == 255)
            continue;
        const uint32_t r = ((px >> 16) & 0xFF) * a / 255;
        const uint32_t g = ((px >> 8) & 0xFF) * a / 255;
        const uint32_t b = (px & 0xFF) * a / 255;
        px = (a << 24) | (r << 16) | (g << 8) | b;
    }
    std::vector<uint8_t> pdf;
    if (CClipboardService::Current()->WritePDFPage(picture.Pixels(), pdf))
        return {};
    return pdf;
}
// The title of the progress while stickers are drawn again.
constexpr uint32_t kStickerProgressTitle = 0xB2D05ECA;
// "CID_TransformSpecificLayer".
constexpr uint32_t kCIDTransformSpecificLayer = 0xB2DFA16Au;

int32_t RoundHalfAway(float v)
{
    return int32_t(v < 0 ? std::ceil(v - 0.5f) : std::floor(v + 0.5f));
}

// Shows the pasted layer (at the index) under the live transform that will
// place it. The transform starts where the layer was copied from, unless
// that lies more than half the document away, as when the copy came from a
// larger document; it then starts in place. 0 or the live render's error.
long ShowPastedLayer(const CLayer& layer, CCanvasFace* canvas, long index)
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CQK3RendererFace* renderer = backbone ? backbone->CurrentRenderer() : nullptr;
    if (!renderer)
        return 0;
    renderer->ResetDynamicRenderer();
    const gCRPoint origin = layer.LayerOrigin();
    if ((origin.x != 0.0f || origin.y != 0.0f) && canvas &&
        std::fabs(origin.x) <= float(canvas->DocumentWidth() / 2) &&
        std::fabs(origin.y) <= float(canvas->DocumentHeight() / 2))
    {
        CDynamicTransformInfo live;
        renderer->GetDynamicTransform(live);
        live.m_rOffsetX = origin.x;
        live.m_rOffsetY = origin.y;
        renderer->SetDynamicTransform(live);
    }
    CImage* composite = canvas ? canvas->CompositeImage() : nullptr;
    if (!composite)
        return 0;
    // The live render's last argument marks the layer as newly added, so
    // that no selection limits it and a cancel takes it away again.
    gCRect whole(0, 0, composite->GetWidth(), composite->GetHeight());
    if (const long r = renderer->RenderDynamic(composite, canvas, whole, index, 1))
        return r;
    const float scale = canvas->ViewScale();
    canvas->InvalidateVCanvasArea(gCRect(0, 0, RoundHalfAway(float(composite->GetWidth()) * scale),
                                         RoundHalfAway(float(composite->GetHeight()) * scale)),
                                  1);
    return 0;
}
// Deletes, with undo, the stickers whose position lies on a cell selected
// more than half (mask value below 0x8000), from the top of the stacking
// order down, and redraws what they covered.
long CutStickers(CStickerLayerFace& stickers, long index, CImage16& mask, const void* maskPixels,
                 const gCString& title)
{
    const int32_t rowBytes = mask.GetLockedRowBytes();
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CUndoRecorder* undo = backbone ? backbone->UndoManager() : nullptr;
    CRegion region;
    bool any = false;
    for (long i = stickers.StickerInstanceCount() - 1; i >= 0; --i)
    {
        const CStickerInstanceVariationParam* param = stickers.StickerVariation(i);
        if (!param)
            continue;
        const int32_t x = RoundHalfAway(param->m_ptOrigin.x);
        const int32_t y = RoundHalfAway(param->m_ptOrigin.y);
        if (x < 0 || y < 0 || x >= mask.GetWidth() || y >= mask.GetHeight())
            continue;
        const auto* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(maskPixels) +
                                                            int64_t(rowBytes) * y);
        if (row[x] >= 0x8000)
            continue;
        if (!any && undo)
            undo->StartProtect(28, index, 0);
        any = true;
        gCRect bounds;
        if (stickers.DeleteStickerInstance(i, bounds, 1) == 0)
            (void)region.AddRect(bounds);
    }
    if (!any)
        return 0;
    if (undo)
        (void)undo->EndProtect();
    gCProgress progress(2 * (stickers.StickerInstanceCount() + region.GetCount()), title, 0);
    (void)progress.Advance(stickers.StickerInstanceCount() + region.GetCount());
    (void)stickers.RenderChangedStickerRegion(region, &progress);
    return 0;
}
} // namespace

long CLayerManager::CopyLayerToClipboard(long index)
{
    (void)SetUIData(msgEndPendingEdits, this, 0);
    const long count = m_aLayers.GetSize();
    if (count == 0)
        return 0;
    index = std::clamp(index, 0L, count - 1);
    CLayer* layer = dynamic_cast<CLayer*>(Layer(index));
    if (!layer || !layer->LayerHasPaintMap())
        return 0;
    CImage16* mask = m_pCanvas && m_pCanvas->HasSelectionMask() ? m_pCanvas->SelectionMask() : nullptr;
    const gCRect area = layer->GetLayerActiveArea(mask);
    if (IsEmptyArea(area))
    {
        (void)SetUIData(msgNothingToCopy, this, 0);
        return 0;
    }

    std::vector<CClipboardService::SFlavour> flavours;
    gCProgress progress(12, gCString(), 0);
    SLayerPicture picture = LayerPicture(*this, index);
    if (!picture.aPixels.empty())
    {
        (void)progress.Advance(1);
        std::vector<uint8_t> png = PNGOf(picture);
        if (!png.empty())
            flavours.push_back({CPasteboard::kPNGType, std::move(png)});
        (void)progress.Advance(1);
        // A platform without a PDF writer leaves the flavour out.
        (void)progress.Advance(1);
        std::vector<uint8_t> pdf = PDFOf(picture);
        if (!pdf.empty())
            flavours.push_back({CPasteboard::kPDFType, std::move(pdf)});
    }

    gCMemFile stream;
    if (layer->SaveLayerData(&stream, 1, 0, mask, &progress))
        return 2;
    const CMemBlock* block = stream.GetBlock();
    if (!block || !block->m_pData)
        return 2;
    const uint8_t* bytes = block->m_pData;
    flavours.push_back({kLayerClipboardType, std::vector<uint8_t>(bytes, bytes + stream.GetSize())});
    return CClipboardService::Current()->Put(flavours) ? 2 : 0;
}

long CLayerManager::CanPasteFromClipboard()
{
    // An edited text layer pastes text, as the rich text judges it.
    if (auto* text = dynamic_cast<CTextLayerFace*>(ActiveLayer()); text && text->TextEditable())
        return ClipboardHoldsText() ? 1 : 0;
    std::vector<std::string> types;
    if (CClipboardService::Current()->Types(types))
        return 2;
    static const char* const kPasteable[] = {CPasteboard::kPDFType, kLayerClipboardType, "image/tiff",
                                             CPasteboard::kPNGType, "image/jp2", "image/jpeg"};
    for (const char* wanted : kPasteable)
        for (const std::string& type : types)
            if (type == wanted)
                return 1;
    return 0;
}

long CLayerManager::ImportFromClipboardToNewLayer()
{
    (void)SetUIData(msgEndPendingEdits, this, 0);
    CClipboardService* clipboard = CClipboardService::Current();
    std::vector<std::string> types;
    if (clipboard->Types(types))
        return 2;
    // A text layer being edited drops its selection highlight before the
    // new layer goes above it.
    if (CTextLayerFace* text = dynamic_cast<CTextLayerFace*>(ActiveLayer()))
        (void)text->InvalidateSelectionArea(0);

    bool hasPrivate = false;
    for (const std::string& type : types)
        hasPrivate = hasPrivate || type == kLayerClipboardType;
    std::vector<uint8_t> data;
    // Damaged or short private data fall back to the picture.
    if (hasPrivate && clipboard->Data(kLayerClipboardType, data) == 0 && data.size() > 16)
    {
        const long count = m_aLayers.GetSize();
        const long insertion = count ? std::clamp<long>(m_nActiveLayer, 0, count - 1) + 1 : 0;
        NotifyDocumentModified();
        auto layer = std::make_unique<CLayer>();
        if (m_aLayers.InsertAt(insertion, layer.get()) == 0)
        {
            CLayer* pasted = layer.release();
            CMemBlock block;
            long r = block.Resize(static_cast<unsigned long>(data.size()), 0) ? 0 : 5;
            if (r == 0)
            {
                std::memcpy(block.m_pData, data.data(), data.size());
                gCMemFile stream(&block);
                gCProgress progress(long(std::min<size_t>(data.size(), size_t(LONG_MAX))), gCString(), 0);
                // The block's own lengths are held within the bytes there are.
                r = pasted->LoadLayerData(&stream, int64_t(data.size()), &progress);
            }
            if (r)
            {
                m_aLayers.RemoveAt(insertion, 1);
                delete pasted;
            }
            else if (IsEmptyArea(pasted->GetLayerActiveArea(nullptr)))
            {
                m_aLayers.RemoveAt(insertion, 1);
                delete pasted;
                (void)SetUIData(msgNothingToCopy, this, 0);
                return 0;
            }
            else
            {
                (void)pasted->SetThumbnailSize(CLayerBase::m_szDefaultThumbnailSize.x,
                                               CLayerBase::m_szDefaultThumbnailSize.y);
                const gCString loaded = pasted->LayerName();
                pasted->SetLayerName(gCString());
                pasted->SetLayerName(CreateUniqueLayerName(loaded, 0));
                (void)pasted->BuildThumbnailForPaste();
                RebuildLayerGroupInfo();
                m_nActiveLayer = int32_t(insertion);
                // A failed live render leaves the new layer in place,
                // active, for the user to see or delete.
                if (const long r = ShowPastedLayer(*pasted, m_pCanvas, m_nActiveLayer))
                    return r;
                const int32_t zero = 0;
                (void)SetBackboneData(msgMoveToolMode, this, int64_t(reinterpret_cast<intptr_t>(&zero)));
                // The transform overlay takes the new layer so that it can be
                // placed at once.
                if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
                    (void)ui->ExecuteCommand(long(kCIDTransformSpecificLayer), m_nActiveLayer, this, 1);
                return SetUIData(msgCanvasRefresh, this, 1);
            }
        }
    }

    CImage image;
    long r = 0;
    {
        gCProgress progress(100, gCString(), 1);
        CImageTarget target(image);
        r = CPasteboard::PasteImage(target);
    }
    if (r == 0)
        r = SetBackboneData(msgImportImage, this, int64_t(reinterpret_cast<intptr_t>(&image)));
    if (r == 2)
    {
        (void)SetUIData(msgNothingToCopy, this, 0);
        return 0;
    }
    if (r == 0)
        (void)SetUIData(msgCanvasRefresh, this, 1);
    return r;
}

long CLayerManager::CutLayer(long index)
{
    const long count = m_aLayers.GetSize();
    if (count == 0)
        return 0;
    index = std::clamp(index, 0L, count - 1);
    CLayerBase* base = Layer(index);
    // Preserve pixels forbids erasing paint as much as the other two locks
    // forbid moving or changing it.
    if (base->LayerLockAll() || base->PreservePosition() || base->PreservePixels())
        return RefuseLocked();
    if (!m_pCanvas || !m_pCanvas->HasSelectionMask())
    {
        (void)SetBackboneData(msgClearLayerCommand, this, index);
        return 0;
    }
    CImage16* mask = m_pCanvas->SelectionMask();
    void* maskPixels = nullptr;
    if (!mask || mask->Lock(maskPixels) || !maskPixels)
        return 5;
    if (base->LayerType() == CLayerBase::kLayerSticker)
    {
        CStickerLayerFace* stickers = dynamic_cast<CStickerLayerFace*>(base);
        const long r =
            stickers ? CutStickers(*stickers, index, *mask, maskPixels, SystemText(kStickerProgressTitle)) : 0;
        (void)mask->Unlock();
        return r;
    }
    CLayer* layer = base->LayerType() == CLayerBase::kLayerPaint ? dynamic_cast<CLayer*>(base) : nullptr;
    if (!layer)
    {
        (void)mask->Unlock();
        return 0;
    }
    const int32_t maskRowBytes = mask->GetLockedRowBytes();
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CUndoRecorder* undo = backbone ? backbone->UndoManager() : nullptr;
    if (undo)
        undo->StartProtect(0, index, 0);
    gCRect changed(0, 0, 0, 0);
    bool any = false;
    {
        CPaintCellNav nav(&layer->PaintCellMap(), nullptr);
        // The undo record reads the cells it saves through the layer's cursor.
        CLayerNavs navs;
        navs.m_pLayer = layer;
        navs.m_pLayerCells = &nav;
        const CPaintCell empty{};
        for (int32_t y = 0; y < mask->GetHeight(); ++y)
        {
            const auto* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(maskPixels) +
                                                                int64_t(maskRowBytes) * y);
            for (int32_t x = 0; x < mask->GetWidth(); ++x)
            {
                const uint32_t m = row[x] >> 8;
                if (m >= 255)
                    continue;
                CPaintCell* cell = nav.GetRandomCell(x, y);
                if (!cell || cell->m_pxColour.Value() <= 0x00FFFFFFu)
                    continue;
                // Paint whose undo could not be saved stays.
                if (undo && undo->ProtectArea(gCRect(x, y, x + 1, y + 1), &navs))
                    continue;
                CPaintCell faded = *cell;
                faded.Lerp255(empty, 255 - m);
                nav.SetRandomCell(x, y, &faded);
                const gCRect one(x, y, x + 1, y + 1);
                changed = any ? gCRect(std::min(changed.left, one.left), std::min(changed.top, one.top),
                                       std::max(changed.right, one.right), std::max(changed.bottom, one.bottom))
                              : one;
                any = true;
            }
        }
    }
    if (undo)
        (void)undo->EndProtect();
    (void)mask->Unlock();
    (void)layer->PaintCellMap().CullEmptyBlocks();
    if (any)
    {
        m_pCanvas->AddMinMaxX(changed.left, changed.right);
        m_pCanvas->AddMinMaxY(changed.top, changed.bottom);
        if (long r = m_pCanvas->Render(changed, 0))
            return r;
    }
    (void)SetBackboneData(msgLayerChanged, m_pCanvas, index);
    return 0;
}
