// The paint layer's data block: its parameter record, its paper grains, its
// cells as five stored passes and its content origin; the redundant
// paint-layer copy of text and sticker layers; the undo log's property form.
#include <algorithm>
#include <cmath>
#include <memory>

#include "CCanvasInfo.h"
#include "CImNav16.h"
#include "CImage16.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CQK3ProjectIOFace.h"
#include "DocumentRecordSupport.h"
#include "MessageIds.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCProgress.h"
#include "gCResourceObject.h"
#include "gCStream.h"

namespace
{
constexpr uint32_t kParamsTag = 0xFF003087;
constexpr uint32_t kPaperTag = 0xFF003088;
constexpr uint32_t kOwnPaperTag = 0xFF003E09;
constexpr uint32_t kPassCountTag = 0xFF003089;
constexpr uint32_t kPassTag = 0xFF00308A;
constexpr uint32_t kOriginTag = 0xFF00330D;
constexpr uint32_t kNegativeDepthTag = 0xFF003200;
constexpr uint32_t kPaperHandleTag = 0xFF00330A;
constexpr uint32_t kRedundantCopyTag = 0xFF003480;

constexpr int32_t kPassCount = 5;
// Progress units of passes 0 to 4: the colour pass is the largest.
constexpr long kPassProgress[kPassCount] = {4, 2, 2, 1, 1};
using DocRecords::kHeaderBytes;
// Items 1 to 10 of the parameter record: what every stored layer has.
constexpr int64_t kOldParamsBytes = 40;
// The bottom layer of a painting from this version on carries the canvas
// paper in record 0xFF003088, not a grain of its own.
constexpr int32_t kCanvasPaperVersion = 0x2FFFF;
// The row reader takes no side below this; a smaller box is widened.
constexpr int32_t kMinStoredSide = 8;

using DocRecords::Finite;

// The canvas settings of the document; the defaults when nobody answers.
CCanvasInfo DocumentCanvasInfo(CLayer& layer)
{
    CCanvasInfo info;
    (void)layer.GetBackboneData(msgCanvasInfo, &info, 0); // no answer leaves the defaults
    return info;
}

// The box of the mask pixels that select anything (high byte below 255),
// clipped to the map and widened where the map allows to the least side
// the reader takes. False when nothing is selected.
bool SelectionBox(CImage16& mask, const gCRect& map, gCRect& box)
{
    CImNav16 nav(&mask, nullptr);
    if (!nav.m_pPixels)
        return false;
    const int32_t width = std::min(nav.m_nWidth, map.right), height = std::min(nav.m_nHeight, map.bottom);
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
    for (int32_t y = 0; y < height; ++y)
    {
        const uint16_t* row = nav.Row(y);
        for (int32_t x = 0; x < width; ++x)
            if ((row[x] >> 8) < 255)
            {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    }
    if (x1 < 0)
        return false;
    box = gCRect(x0, y0, x1 + 1, y1 + 1);
    auto widen = [](int32_t& lo, int32_t& hi, int32_t extent) {
        const int32_t want = std::min(kMinStoredSide, extent);
        if (hi - lo >= want)
            return;
        hi = std::min(extent, lo + want);
        lo = hi - want;
    };
    widen(box.left, box.right, std::min(nav.m_nWidth, map.right));
    widen(box.top, box.bottom, std::min(nav.m_nHeight, map.bottom));
    return true;
}

// A record holding an encoded 8-bit image.
long WriteImageRecord(gCStream& stream, uint32_t tag, CImage8* image)
{
    return gCPersistencyUtils::WritePersistencyData(&stream, int32_t(tag), image, gCString(u"PNG"));
}
} // namespace

// --- Writing ---

long CLayer::SaveLayerParams(gCStream* stream, long absoluteDepth, long canvasSettings)
{
    if (!stream)
        return 6;
    const float depth = absoluteDepth ? std::fabs(m_rPaperTextureDepth) : m_rPaperTextureDepth;
    CCanvasInfo info;
    if (canvasSettings)
        info = DocumentCanvasInfo(*this);
    const bool with = canvasSettings != 0;
    if (long r = stream->WriteUint32(with ? info.m_pxPaperColour.Value() : 0u))
        return r;
    const float reals[] = {
        with ? info.m_rPaperShine : 0.0f,
        with ? info.m_rPaperTextureDepth : depth,
        with ? info.m_rPaperReflect : 0.0f,
        with ? info.m_rPaperTextureScale : m_rPaperTextureScale,
        0.0f,
        m_rOpacity,
        with ? float(info.m_nPaperOpacity) / 255.0f : 0.0f,
    };
    for (float value : reals)
        if (long r = stream->WriteReal(value))
            return r;
    if (long r = stream->WriteFlag(m_fVisible))
        return r;
    if (long r = stream->WriteFlag(with ? 1 : 0))
        return r;
    if (long r = stream->WriteReal(depth))
        return r;
    if (long r = stream->WriteReal(m_rPaperTextureScale))
        return r;
    return stream->WriteRPoint(m_ptPaperTextureOffset);
}

long CLayer::SaveExtraLayerData(gCStream*, CImNav16*)
{
    return 0;
}

long CLayer::WriteCellPasses(gCStream& stream, CImNav16* mask, gCProgress* progress)
{
    if (long r = gCPersistencyUtils::WritePersistencyData(&stream, int32_t(kPassCountTag), kPassCount))
        return r;
    for (int32_t pass = 0; pass < kPassCount; ++pass)
    {
        int32_t useRle = 0;
        const uint64_t size = m_mapPaintCells.CalcRLESize(mask, pass, useRle);
        if (long r = stream.WriteUint32(kPassTag))
            return r;
        if (long r = stream.WriteInt64(int64_t(size)))
            return r;
        if (long r = m_mapPaintCells.RLECompress(stream, mask, pass, 1, useRle ? 0 : 1))
            return r;
        if (progress)
            (void)progress->Advance(kPassProgress[pass]); // a cancelled save still finishes its block
    }
    return 0;
}

long CLayer::WriteDataBlock(gCStream& stream, uint32_t id, long b, bool cells, bool plain, CImNav16* mask,
                            const gCRect& saved, gCProgress* progress)
{
    gCMemFile params;
    if (long r = SaveLayerParams(&params, 1, b))
        return r;
    int64_t start = 0;
    if (long r = DocRecords::BeginBlock(stream, id, start))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyBlock(&stream, int32_t(kParamsTag),
                                                           params.GetBlock()->m_pData, params.Length()))
        return r;

    CImage8* canvasPaper = b ? DocumentCanvasInfo(*this).m_imPaperTexture : nullptr;
    CImage8* own = m_pimPaperTexture.get();
    if (plain)
    {
        // Older readers know one grain record: the canvas paper on the
        // bottom layer, else the layer's own.
        if (CImage8* paper = canvasPaper ? canvasPaper : own)
            if (long r = WriteImageRecord(stream, kPaperTag, paper))
                return r;
    }
    else
    {
        if (canvasPaper)
            if (long r = WriteImageRecord(stream, kPaperTag, canvasPaper))
                return r;
        if (own)
            if (long r = WriteImageRecord(stream, b ? kOwnPaperTag : kPaperTag, own))
                return r;
    }

    if (cells)
    {
        // An empty layer stores no passes at all, only where its content
        // lies.
        if (!m_mapPaintCells.CullEmptyBlocks())
            if (long r = WriteCellPasses(stream, mask, progress))
                return r;
        const gCRPoint origin(float(saved.left + saved.right) / 2.0f - float(Width()) / 2.0f,
                              float(saved.top + saved.bottom) / 2.0f - float(Height()) / 2.0f);
        if (long r = gCPersistencyUtils::WritePersistencyData(&stream, int32_t(kOriginTag), origin))
            return r;
    }
    if (m_rPaperTextureDepth < 0.0f)
        if (long r = gCPersistencyUtils::WritePersistencyData(&stream, int32_t(kNegativeDepthTag), int32_t(1)))
            return r;
    if (!plain)
        if (long r = SaveExtraLayerData(&stream, mask))
            return r;

    return DocRecords::EndBlock(stream, start);
}

long CLayer::SaveLayerData(gCStream* stream, long a, long b, CImage16* mask, gCProgress* progress)
{
    if (!stream)
        return 6;
    const bool wasLoaded = IsLoaded() != 0;
    if (!wasLoaded)
        if (long r = Load())
            return r;
    gCRect saved = m_mapPaintCells.m_rcMap;
    std::unique_ptr<CImNav16> cursor;
    gCRect box;
    if (mask && mask->HasPixels() && SelectionBox(*mask, m_mapPaintCells.m_rcMap, box))
    {
        cursor.reset(new CImNav16(mask, &box));
        if (!cursor || !cursor->m_pPixels)
            cursor.reset();
        else
            saved = cursor->m_rcRect;
    }
    long result = WriteDataBlock(*stream, FileBlockHeaderID(), b, LayerType() == kLayerPaint, false, cursor.get(),
                                 saved, progress);
    if (!result)
        result = CLayerBase::SaveLayerData(stream, a, b, mask, progress);
    cursor.reset();
    // A layer that cannot move out to disk again stays in memory: what was
    // written is whole, and the painting must not pass for unsaved.
    if (!wasLoaded)
        (void)Unload();
    return result;
}

long CLayer::SaveRedundantLayerDataForQK2(gCStream* stream, long, long b, gCProgress* progress)
{
    if (LayerType() == kLayerPaint)
        return 0;
    if (!stream)
        return 6;
    const bool wasLoaded = IsLoaded() != 0;
    if (!wasLoaded)
        if (long r = Load())
            return r;
    long result = gCPersistencyUtils::WritePersistencyData(stream, int32_t(kRedundantCopyTag), int32_t(1));
    if (!result)
        result = WriteDataBlock(*stream, kFileBlockHeaderID, b, true, true, nullptr, m_mapPaintCells.m_rcMap,
                                progress);
    if (!result)
        result = PrivateSaveLayerData(stream, 0);
    if (!wasLoaded)
        (void)Unload(); // as in SaveLayerData
    return result;
}

long CLayer::PersistLayerPropertyUndoData(gCStream* stream)
{
    if (!stream)
        return 6;
    gCMemFile params;
    if (long r = SaveLayerParams(&params, 0, 0))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyBlock(stream, int32_t(kParamsTag), params.GetBlock()->m_pData,
                                                           params.Length()))
        return r;
    // The grain object's identity, which only the document can vouch for
    // when it is read back.
    const uint64_t handle = uint64_t(reinterpret_cast<uintptr_t>(m_pimPaperTexture.get()));
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, int32_t(kPaperHandleTag), handle))
        return r;
    return PrivateSaveLayerData(stream, 1);
}

// --- Reading ---

long CLayer::ReadLayerParams(gCStream& stream, int64_t length)
{
    if (length < kOldParamsBytes)
        return 16;
    uint32_t colour = 0;
    float reals[7] = {};
    int32_t visible = 0, withCanvas = 0;
    if (long r = stream.ReadUint32(colour))
        return r;
    for (float& value : reals)
        if (long r = stream.ReadReal(value))
            return r;
    if (long r = stream.ReadFlag(visible))
        return r;
    if (long r = stream.ReadFlag(withCanvas))
        return r;
    m_pxSavedPaperColour = CPixel(colour);
    m_rSavedPaperShine = reals[0];
    m_rSavedPaperDepth = reals[1];
    m_rSavedPaperReflect = reals[2];
    m_rSavedPaperScale = reals[3];
    m_rOpacity = std::isnan(reals[5]) ? 0.0f : std::clamp(reals[5], 0.0f, 1.0f);
    m_rSavedPaperOpacity = reals[6];
    m_fVisible = visible != 0 ? 1 : 0;

    const float loadScale = CQK3ProjectIOFace::m_rScriptLoadScale;
    int64_t left = length - kOldParamsBytes;
    if (left >= 8)
    {
        float depth = 0.0f, scale = 0.0f;
        if (long r = stream.ReadReal(depth))
            return r;
        if (long r = stream.ReadReal(scale))
            return r;
        m_rPaperTextureDepth = Finite(depth);
        m_rPaperTextureScale = CCanvasInfo::RescaleSlider(Finite(scale), loadScale);
        left -= 8;
    }
    if (left >= 8)
    {
        gCRPoint offset;
        if (long r = stream.ReadRPoint(offset))
            return r;
        m_ptPaperTextureOffset = gCRPoint(Finite(offset.x) * loadScale, Finite(offset.y) * loadScale);
        m_fPaperOffsetKnown = 1;
    }
    m_rcThumbnailChange = m_mapPaintCells.m_rcMap;
    if (!m_fPaperOffsetKnown)
        SetQK3PaperTextureOffset();
    return 0;
}

long CLayer::ReadPaperTexture(gCStream& stream, int64_t length)
{
    if (length <= 0)
        return 0;
    std::unique_ptr<CImage8> image;
    if (long r = DocRecords::ReadEncodedImage(stream, length, image))
        return r;
    // Bytes that are no picture leave the grain as it was.
    if (!image)
        return 0;
    // Loading restores a stored state: the locks, which arrive with the
    // base block, do not refuse it.
    if (long r = TakePaperTexture(image.get()))
        return r;
    if (!m_fPaperOffsetKnown)
        SetQK3PaperTextureOffset();
    return 0;
}

long CLayer::ReadCellPasses(gCStream& stream, int64_t& length, gCProgress* progress)
{
    if (length < 4)
        return 16;
    int64_t payload = 0;
    if (long r = stream.GetFilePos(payload))
        return r;
    int32_t count = 0;
    if (long r = stream.ReadInt32(count))
        return r;
    if (count < 0 || count > kPassCount)
        return 17;
    m_rcThumbnailChange = m_mapPaintCells.m_rcMap;
    const int64_t total = stream.Length();
    const int64_t limit = m_nLoadLimit >= 0 && m_nLoadLimit < total ? m_nLoadLimit : total;
    // The passes follow the count's record.
    int64_t at = payload + length;
    for (int32_t pass = 0; pass < count; ++pass)
    {
        if (long r = stream.SetFilePos(at))
            return r;
        if (limit - at < kHeaderBytes)
            return 16;
        uint32_t tag = 0;
        int64_t size = 0;
        if (long r = stream.ReadUint32(tag))
            return r;
        // Anything else is not a pass and is left for the caller.
        if (tag != kPassTag)
            break;
        if (long r = stream.ReadInt64(size))
            return r;
        if (size < 0 || size > limit - at - kHeaderBytes)
            return 17;
        if (long r = m_mapPaintCells.RLEExpand(stream, pass, 1))
            return r;
        // Rows that ran on into the bytes after the pass were never its own.
        int64_t after = 0;
        if (long r = stream.GetFilePos(after))
            return r;
        if (after > at + kHeaderBytes + size)
            return 16;
        at += kHeaderBytes + size;
        length += kHeaderBytes + size;
        if (progress && total > 0)
            (void)progress->SetPos(float(double(at) / double(total))); // a cancelled load still finishes
    }
    if (long r = stream.SetFilePos(at))
        return r;
    m_nWidth = m_mapPaintCells.Width();
    m_nHeight = m_mapPaintCells.Height();
    m_rcThumbnailChange = m_mapPaintCells.m_rcMap;
    return UpdateThumbnailImage(m_rcThumbnailChange,
                                gCRPoint(float(m_rcThumbnailChange.Width()), float(m_rcThumbnailChange.Height())),
                                nullptr, nullptr);
}

long CLayer::ParseLoadLayerDataBlock(gCStream* stream, uint32_t tag, int64_t& length, gCProgress* progress)
{
    if (!stream)
        return 6;
    switch (tag)
    {
    case kParamsTag:
        return ReadLayerParams(*stream, length);
    case kPaperTag:
        if (CQK3ProjectIOFace::m_nLoadingLayer == 0 &&
            CQK3ProjectIOFace::m_nUnpersistFileVersion > kCanvasPaperVersion)
            return 0;
        return ReadPaperTexture(*stream, length);
    case kOwnPaperTag:
        return ReadPaperTexture(*stream, length);
    case kPassCountTag:
        return ReadCellPasses(*stream, length, progress);
    case kNegativeDepthTag:
    {
        int32_t negative = 0;
        if (length < 4)
            return 0;
        if (long r = stream->ReadFlag(negative))
            return r;
        if (negative)
            m_rPaperTextureDepth = -std::fabs(m_rPaperTextureDepth);
        return 0;
    }
    case kPaperHandleTag:
    {
        uint64_t handle = 0;
        if (length < 8)
            return 0;
        if (long r = stream->ReadUint64(handle))
            return r;
        if (!handle)
            return 0;
        // A stored address is trusted only once the document has said that
        // it names a resource it holds.
        int64_t held = 0;
        auto* object = reinterpret_cast<gCResourceObject*>(uintptr_t(handle));
        (void)GetBackboneData(msgResourceHeld, object, int64_t(reinterpret_cast<intptr_t>(&held))); // the answer is `held`
        if (held != 1)
            return 0;
        if (auto* image = dynamic_cast<CImage8*>(object))
            return SetPaperTexture(image);
        return 0;
    }
    case kOriginTag:
    {
        gCRPoint origin;
        if (length < 8 || stream->ReadRPoint(origin) != 0)
            origin = gCRPoint(0.0f, 0.0f);
        m_ptOrigin = gCRPoint(Finite(origin.x), Finite(origin.y));
        return 0;
    }
    default:
        return CLayerBase::ParseLoadLayerDataBlock(stream, tag, length, progress);
    }
}
