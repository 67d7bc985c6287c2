// The document's paper: its exchange with canvas settings and the coloured
// paper, the base paper block of the painting file, and the paper commands.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CCanvasFace.h"
#include "CCanvasInfo.h"
#include "CColouredPaperInfo.h"
#include "CImage.h"
#include "CImage8.h"
#include "CImNav8.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerManager.h"
#include "CQK3ProjectIOFace.h"
#include "CQK3RendererFace.h"
#include "CScriptManagerFace.h"
#include "CStretcher.h"
#include "CUndoRecorder.h"
#include "CVTLBackboneFace.h"
#include "DocumentRecordSupport.h"
#include "MessageIds.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCStream.h"
#include "gCString.h"

namespace
{
using DocRecords::Finite;
using DocRecords::kHeaderBytes;
using DocRecords::kMinBlockBytes;
using DocRecords::RoundHalfAway;
using DocRecords::Wrap;

// The reduced copy of the coloured paper is never narrower than this.
constexpr int32_t kMinScaledSide = 5;

// The command's data record: its 64-bit value carries the address.
template <class T> T* At(int64_t value)
{
    return reinterpret_cast<T*>(static_cast<intptr_t>(value));
}

// The stored preset name: UTF-16 units up to a NUL, bounded by the record's
// own size whatever the stream holds after it, trimmed of tabs, spaces and
// line ends at both ends (the writer ends it with CR LF).
long ReadPresetName(gCStream& stream, int64_t size, gCString& name)
{
    std::vector<char16_t> units(size_t(size / 2));
    if (!units.empty())
        if (long r = stream.ReadBlock(units.data(), int64_t(units.size()) * 2))
            return r;
    const auto end = std::find(units.begin(), units.end(), char16_t(0));
    gCString text(std::u16string(units.begin(), end).c_str());
    text.Trim(gCString(u" \t\r\n"));
    name = text;
    return 0;
}
} // namespace

// --- Exchange with canvas settings and coloured paper ---

long CLayerManager::HandleCanvasInfoRequest(CCanvasInfo* info, long set)
{
    if (!info)
        return 6;
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CQK3RendererFace* renderer = backbone ? backbone->CurrentRenderer() : nullptr;
    long result = 0;
    if (set)
    {
        m_rPaperTextureScale = info->m_rPaperTextureScale;
        m_pxPaperColour = info->m_pxPaperColour;
        m_rPaperShine = info->m_rPaperShine;
        m_rPaperReflect = info->m_rPaperReflect;
        m_rPaperTextureDepth = info->m_rPaperTextureDepth;
        m_rPaperOpacity = float(info->m_nPaperOpacity) / 255.0f;
        m_csCanvasPresetName = info->m_csPresetName;
        if (renderer)
            renderer->m_fLightingEnabled = info->m_fRenderRelief;
        // Settings without a grain leave the document's grain as it is.
        if (info->m_imPaperTexture)
            result = SetPaperTexture(info->m_imPaperTexture);
    }
    else
    {
        info->m_rPaperTextureScale = m_rPaperTextureScale;
        info->m_pxPaperColour = m_pxPaperColour;
        info->m_rPaperShine = m_rPaperShine;
        info->m_rPaperReflect = m_rPaperReflect;
        info->m_rPaperTextureDepth = m_rPaperTextureDepth;
        info->m_nPaperOpacity = RoundHalfAway(double(m_rPaperOpacity * 255.0f));
        info->m_csPresetName = m_csCanvasPresetName;
        // Shared, not copied: handing the same pointer back leaves the
        // grain alone (SetPaperTexture).
        info->m_imPaperTexture = m_imPaperTexture.get();
        if (renderer)
            info->m_fRenderRelief = renderer->m_fLightingEnabled;
    }
    if (info->m_pColouredPaper)
        if (long r = ColourPaperBitmapInfo(info->m_pColouredPaper, set, 1); r && !result)
            result = r;
    return result;
}

long CLayerManager::ColourPaperBitmapInfo(CColouredPaperInfo* info, long set, long replaceImage)
{
    if (!info)
        return 0;
    if (!set)
    {
        // The image pointer is the manager's own: whoever asks must not
        // delete it.
        *info = m_cpColouredPaper;
        return 0;
    }

    long result = 0;
    // The copy comes first: the record may hold the manager's own image (a
    // record fetched with a get and sent back), which goes below.
    std::unique_ptr<CImage> copy;
    if (replaceImage && info->m_imImage && info->m_imImage->HasPixels())
    {
        copy.reset(new CImage());
        if (!copy)
            result = 5;
        else if (long r = copy->Copy(info->m_imImage))
            result = r;
        if (copy && !copy->HasPixels())
        {
            copy.reset();
            if (!result)
                result = 5;
        }
    }

    const float previousScale = m_cpColouredPaper.m_rScale;
    if (replaceImage)
    {
        m_cpColouredPaper.ReleaseImage();
        m_imColouredPaperScaled.reset();
    }
    // The record may be the manager's own paper: its fields are read before
    // anything is written over them.
    const float scale = info->m_rScale;
    const gCRPoint offset = info->m_ptOffset;
    const float opacity = info->m_rOpacity;
    m_cpColouredPaper.m_rScale = scale;
    m_cpColouredPaper.m_ptOffset = offset;
    m_cpColouredPaper.m_rOpacity = DocRecords::Limit(opacity, 0.0f, 1.0f);
    if (replaceImage)
        m_cpColouredPaper.m_imImage = copy.release();

    // The reduced copy is a cache of the image at its scale: a new scale
    // stales it as much as a new image does.
    if (replaceImage || !(scale == previousScale))
        if (long r = RebuildColouredPaperScaled(); r && !result)
            result = r;
    return result;
}

long CLayerManager::RebuildColouredPaperScaled()
{
    m_imColouredPaperScaled.reset();
    CImage* image = m_cpColouredPaper.m_imImage;
    if (!image || !image->HasPixels())
        return 0;
    const float factor = CCanvasInfo::ScaleFactor(m_cpColouredPaper.m_rScale);
    // The curve gives 0.5 only at its bottom, so the renderer draws a
    // reduced copy only for the smallest scale.
    if (!(factor <= 0.5f))
        return 0;
    auto side = [factor](int32_t extent) {
        const int32_t wanted = std::max(kMinScaledSide, RoundHalfAway(double(float(extent) * factor)));
        return std::min(wanted, extent);
    };
    std::unique_ptr<CImage> scaled(new CImage(side(image->GetWidth()), side(image->GetHeight())));
    if (!scaled || !scaled->HasPixels())
        return 5;
    if (long r = CStretcher::StretchHiQ(scaled.get(), image))
        return r;
    m_imColouredPaperScaled = std::move(scaled);
    return 0;
}

long CLayerManager::SetPaperTexture(CImage8* texture)
{
    if (texture == m_imPaperTexture.get())
        return 0;
    m_imPaperTexture.reset();
    if (!texture || !texture->HasPixels())
        return 0;
    std::unique_ptr<CImage8> copy(new CImage8(texture->GetWidth(), texture->GetHeight()));
    if (!copy || !copy->HasPixels())
        return 5;
    if (long r = CStretcher::Blit(copy.get(), texture))
        return r;
    m_imPaperTexture = std::move(copy);
    return 0;
}

void CLayerManager::SetQK3PaperTextureOffset()
{
    const CImage8* texture = m_imPaperTexture.get();
    if (!m_pCanvas || !texture || texture->GetWidth() <= 0 || texture->GetHeight() <= 0)
        return;
    const int64_t tw = texture->GetWidth(), th = texture->GetHeight();
    const int64_t x = RoundHalfAway(double(tw - m_pCanvas->DocumentWidth()) * 0.5);
    const int64_t y = RoundHalfAway(double(th - m_pCanvas->DocumentHeight()) * 0.5);
    m_ptPaperTextureOffset = gCRPoint(float(Wrap(x, tw)), float(Wrap(y, th)));
}

// --- The base paper block ---

long CLayerManager::SaveBasePaperInfo(gCStream* stream, long withTexture)
{
    if (!stream)
        return 6;
    int64_t sizeAt = 0;
    if (long r = DocRecords::BeginBlock(*stream, kBasePaperBlockTag, sizeAt))
        return r;

    using Utils = gCPersistencyUtils;
    if (withTexture && m_imPaperTexture && m_imPaperTexture->HasPixels())
        if (long r = Utils::WritePersistencyData(stream, int32_t(kPaperTextureTag), m_imPaperTexture.get(),
                                                 gCString(u"PNG")))
            return r;
    if (long r = Utils::WritePersistencyData(stream, int32_t(kPaperColourTag), m_pxPaperColour.Value()))
        return r;
    if (long r = Utils::WritePersistencyData(stream, int32_t(kPaperShineTag), m_rPaperShine))
        return r;
    if (long r = Utils::WritePersistencyData(stream, int32_t(kPaperReflectTag), m_rPaperReflect))
        return r;
    if (long r = Utils::WritePersistencyData(stream, int32_t(kPaperOpacityTag), m_rPaperOpacity))
        return r;
    if (long r = Utils::WritePersistencyData(stream, int32_t(kPaperDepthTag), m_rPaperTextureDepth))
        return r;
    if (long r = Utils::WritePersistencyData(stream, int32_t(kPaperScaleTag), m_rPaperTextureScale))
        return r;
    if (long r = Utils::WritePersistencyData(stream, int32_t(kPaperFlagTag), m_fPaperFlag))
        return r;
    if (m_cpColouredPaper.m_imImage)
        if (long r = m_cpColouredPaper.SaveData(stream, 1))
            return r;
    if (long r = Utils::WritePersistencyData(stream, int32_t(kPaperOffsetTag), m_ptPaperTextureOffset))
        return r;
    if (long r = Utils::WritePersistencyData(stream, int32_t(kCanvasPresetNameTag), m_csCanvasPresetName))
        return r;

    return DocRecords::EndBlock(*stream, sizeAt);
}

long CLayerManager::LoadBasePaperInfo(gCStream* stream)
{
    m_imColouredPaperScaled.reset();
    m_ptPaperTextureOffset = gCRPoint(0.0f, 0.0f);
    m_fPaperTextureOffsetLoaded = 0;
    if (!stream)
        return 6;

    int32_t tag = 0;
    int64_t size = 0;
    if (long r = stream->ReadInt32(tag))
        return r;
    if (long r = stream->ReadInt64(size))
        return r;
    int64_t start = 0;
    if (long r = stream->GetFilePos(start))
        return r;
    if (size < kMinBlockBytes || size > stream->Length() - start)
        return 16;
    const int64_t end = start + size;

    // Every step moves forward by at least a header, and every size is
    // checked against what remains of the block before it is trusted: a
    // negative size would step backwards and read the same records for ever.
    for (int64_t at = start; at < end;)
    {
        int32_t recordTag = 0;
        int64_t recordSize = 0;
        if (gCPersistencyUtils::ReadPersistencyHeader(stream, recordTag, recordSize, end) != 0)
        {
            if (long r = stream->SetFilePos(end))
                return r;
            return 16;
        }
        // A record that cannot be read loses that record, not the paper:
        // the next one starts where its size says, whatever this one held.
        (void)ParseLoadBlock(stream, recordTag, recordSize);
        at += kHeaderBytes + recordSize;
        if (long r = stream->SetFilePos(at))
            return r;
    }
    if (long r = stream->SetFilePos(end))
        return r;

    long result = RebuildColouredPaperScaled();
    if (!m_fPaperTextureOffsetLoaded)
        SetQK3PaperTextureOffset();
    return result;
}

long CLayerManager::ParseLoadBlock(gCStream* stream, int32_t tag, int64_t size)
{
    if (!stream)
        return 6;
    const float loadScale = CQK3ProjectIOFace::m_rScriptLoadScale;
    auto readReal = [&](float& field) -> long {
        float v = 0.0f;
        if (size < 4)
            return 0;
        if (long r = stream->ReadReal(v))
            return r;
        field = v;
        return 0;
    };
    switch (uint32_t(tag))
    {
    case kPaperTextureTag:
    {
        std::unique_ptr<CImage8> grain;
        const long r = DocRecords::ReadEncodedImage(*stream, size, grain);
        m_imPaperTexture = std::move(grain);
        return r;
    }
    case kPaperColourTag:
    {
        uint32_t v = 0;
        if (size < 4)
            return 0;
        if (long r = stream->ReadUint32(v))
            return r;
        m_pxPaperColour = CPixel(v);
        return 0;
    }
    case kPaperShineTag:
        return readReal(m_rPaperShine);
    case kPaperReflectTag:
        return readReal(m_rPaperReflect);
    case kPaperOpacityTag:
        return readReal(m_rPaperOpacity);
    case kPaperDepthTag:
        return readReal(m_rPaperTextureDepth);
    case kPaperScaleTag:
    {
        float v = m_rPaperTextureScale;
        if (long r = readReal(v))
            return r;
        if (size >= 4)
            m_rPaperTextureScale = CCanvasInfo::RescaleSlider(v, loadScale);
        return 0;
    }
    case kPaperFlagTag:
    {
        int32_t v = 0;
        if (size < 4)
            return 0;
        if (long r = stream->ReadInt32(v))
            return r;
        m_fPaperFlag = v;
        return 0;
    }
    case kPaperOffsetTag:
    {
        gCRPoint p;
        if (size < 8)
            return 0;
        if (long r = stream->ReadRPoint(p))
            return r;
        m_ptPaperTextureOffset = gCRPoint(Finite(p.x) * loadScale, Finite(p.y) * loadScale);
        m_fPaperTextureOffsetLoaded = 1;
        return 0;
    }
    case kCanvasPresetNameTag:
        return ReadPresetName(*stream, size, m_csCanvasPresetName);
    case CColouredPaperInfo::kBlockTag:
        // That reader applies the load scale itself.
        return m_cpColouredPaper.LoadData(stream, size);
    default:
        return 0;
    }
}

// --- The paper commands ---

bool CLayerManager::IsPaperCommand(uint32_t id)
{
    return id == msgCanvasInfo || id == msgDefaultPaperColour || id == msgCanvasPresetChanged ||
           (id >= msgColouredPaper && id <= msgApplyColouredPaper);
}

long CLayerManager::ProcessPaperCommand(uint32_t id, const void* data, int64_t value, long flag)
{
    switch (id)
    {
    case msgCanvasInfo:
        return ProcessCanvasInfoCommand(data, value, flag);
    case msgDefaultPaperColour:
        if (CPixel* colour = At<CPixel>(value))
        {
            if (flag)
            {
                CPixel opaque = *colour;
                opaque.SetAlpha(255);
                m_pxDefaultPaperColour = opaque;
            }
            else
                *colour = m_pxDefaultPaperColour;
        }
        return 0;
    case msgCanvasPresetChanged:
        m_csCanvasPresetName = gCString();
        return 0;
    default:
        return ProcessColouredPaperCommand(id, data, value, flag);
    }
}

long CLayerManager::ProcessCanvasInfoCommand(const void* data, int64_t value, long flag)
{
    // A get fills the record the sender passed: it is the sender's own and
    // writable, only the protocol's pointer is const.
    auto* info = static_cast<CCanvasInfo*>(const_cast<void*>(data));
    if (!info)
        return 6;
    // The recorded line goes before the change, so that playing it back
    // meets the paper as it was.
    if (flag && m_pCanvas && m_pCanvas->Type() == 0)
        if (CScriptManagerFace* script = RecordingScript())
        {
            long grainChanged = 0;
            if (value == -1)
                grainChanged = info->m_imPaperTexture != m_imPaperTexture.get();
            else
            {
                CLayerBase* layer = Layer(long(value));
                if (IsLayerLocked(layer))
                    return RefuseLocked();
                if (auto* paint = dynamic_cast<CLayer*>(layer); paint && paint->LayerHasPaintMap())
                    grainChanged = info->m_imPaperTexture != paint->PaperTexture();
            }
            (void)script->ScriptCanvasPropChange(long(value), info, grainChanged);
        }
    if (value == -1)
    {
        if (flag)
            ProtectPaper();
        const long result = HandleCanvasInfoRequest(info, flag);
        if (!flag)
            return result;
        const long redraw = SetBackboneData(msgCanvasRefresh, this, 0);
        NotifyDocumentModified();
        return result ? result : redraw;
    }
    // Only a layer inside the stack answers; no index is brought into it.
    CLayerBase* layer = Layer(long(value));
    if (!layer)
        return 0;
    if (flag)
        (void)ProtectLayerParamData(long(value));
    if (long r = layer->ProcessData(msgCanvasInfo, data, value, flag))
        return r;
    if (flag)
        NotifyDocumentModified();
    return 0;
}

long CLayerManager::ProcessColouredPaperCommand(uint32_t id, const void* data, int64_t value, long flag)
{
    // What the undo record keeps: the image, or only the numbers.
    constexpr long kWithImage = 1, kWithoutImage = 0;
    if (id == msgApplyColouredPaper)
    {
        // The undo replay's own way in: the sender is the paper to apply.
        auto* paper = static_cast<CColouredPaperInfo*>(const_cast<void*>(data));
        if (!flag || !paper)
            return 0;
        const long r = ColourPaperBitmapInfo(paper, 1, value);
        NotifyRerender();
        return r;
    }
    if (!value)
        return 0;

    switch (id)
    {
    case msgColouredPaper:
    {
        auto* paper = At<CColouredPaperInfo>(value);
        if (!flag)
            return ColourPaperBitmapInfo(paper, 0, 1);
        ProtectColouredPaper(kWithImage);
        const long r = ColourPaperBitmapInfo(paper, 1, 1);
        NotifyRerender();
        return r;
    }
    case msgColouredPaperImage:
    {
        CImage** image = At<CImage*>(value);
        if (!flag)
        {
            *image = m_cpColouredPaper.m_imImage;
            return 0;
        }
        ProtectColouredPaper(kWithImage);
        // The copy is made before the old image goes: the pointer sent may
        // be the manager's own image, fetched with a get.
        std::unique_ptr<CImage> copy(new CImage(*image));
        // Pixels that could not be had are as much a failed copy as the
        // object itself: the paper is then left without an image, and the
        // failure is told.
        const bool failed = !copy || (*image && (*image)->HasPixels() && !copy->HasPixels());
        if (copy && !copy->HasPixels())
            copy.reset();
        m_cpColouredPaper.ReleaseImage();
        m_cpColouredPaper.m_imImage = copy.release();
        const long r = RebuildColouredPaperScaled();
        NotifyRerender();
        return failed ? 24 : r;
    }
    case msgColouredPaperScale:
    {
        float* scale = At<float>(value);
        if (!flag)
        {
            *scale = m_cpColouredPaper.m_rScale;
            return 0;
        }
        ProtectColouredPaper(kWithoutImage);
        m_cpColouredPaper.m_rScale = *scale;
        const long r = RebuildColouredPaperScaled();
        NotifyRerender();
        return r;
    }
    case msgColouredPaperOffset:
    {
        float* offset = At<float>(value);
        if (!flag)
        {
            offset[0] = m_cpColouredPaper.m_ptOffset.x;
            offset[1] = m_cpColouredPaper.m_ptOffset.y;
            return 0;
        }
        ProtectColouredPaper(kWithoutImage);
        m_cpColouredPaper.m_ptOffset = gCRPoint(offset[0], offset[1]);
        NotifyRerender();
        return 0;
    }
    case msgColouredPaperOpacity:
    {
        float* opacity = At<float>(value);
        if (!flag)
        {
            *opacity = m_cpColouredPaper.m_rOpacity;
            return 0;
        }
        ProtectColouredPaper(kWithoutImage);
        // Held to 0 .. 1 as a stored paper is: the renderer mixes with it
        // unchecked.
        m_cpColouredPaper.m_rOpacity = DocRecords::Limit(*opacity, 0.0f, 1.0f);
        NotifyRerender();
        return 0;
    }
    default:
        return 0;
    }
}

void CLayerManager::ProtectPaper()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CUndoRecorder* undo = backbone ? backbone->UndoManager() : nullptr;
    if (!undo)
        return;
    // Like every event record: when it cannot be written the change still
    // goes ahead, only without undo.
    gCMemFile state;
    if (SavePaperState(&state) == 0)
        (void)undo->ProtectPaperChange(&state);
}

long CLayerManager::SavePaperState(gCStream* stream)
{
    if (long r = SaveBasePaperInfo(stream, 0))
        return r;
    const CImage8* grain = m_imPaperTexture && m_imPaperTexture->HasPixels() ? m_imPaperTexture.get() : nullptr;
    const int32_t width = grain ? grain->GetWidth() : 0, height = grain ? grain->GetHeight() : 0;
    if (long r = stream->WriteInt32(width))
        return r;
    if (long r = stream->WriteInt32(height))
        return r;
    if (!grain)
        return 0;
    CImNav8 nav(const_cast<CImage8*>(grain));
    for (int32_t y = 0; y < height; ++y)
        if (long r = stream->WriteBlock(nav.Row(y), width))
            return r;
    return 0;
}

long CLayerManager::RestorePaperState(gCStream* stream)
{
    if (!stream)
        return 6;
    // The state holds a coloured paper image only where the paper had one.
    m_imPaperTexture.reset();
    m_cpColouredPaper.ReleaseImage();
    long result = LoadBasePaperInfo(stream);
    int32_t width = 0, height = 0;
    if (result == 0)
        result = stream->ReadInt32(width);
    if (result == 0)
        result = stream->ReadInt32(height);
    if (result == 0 && (width != 0 || height != 0))
    {
        int64_t at = 0;
        result = stream->GetFilePos(at);
        if (result == 0 && (width <= 0 || height <= 0 || int64_t(width) * height > stream->Length() - at))
            result = 16;
        auto grain = result == 0 ? std::make_unique<CImage8>(width, height) : nullptr;
        if (grain && !grain->HasPixels())
            result = 5;
        if (result == 0)
        {
            CImNav8 nav(grain.get());
            for (int32_t y = 0; y < height && result == 0; ++y)
                result = stream->ReadBlock(nav.Row(y), width);
        }
        if (result == 0)
            m_imPaperTexture = std::move(grain);
    }
    if (result == 0 && !m_fPaperTextureOffsetLoaded)
        SetQK3PaperTextureOffset();
    const long redraw = SetBackboneData(msgCanvasRefresh, this, 0);
    NotifyDocumentModified();
    return result ? result : redraw;
}

void CLayerManager::ProtectColouredPaper(long withImage)
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CUndoRecorder* undo = backbone ? backbone->UndoManager() : nullptr;
    // Like every event record: when it cannot be written the change still
    // goes ahead, only without undo.
    if (undo)
        (void)undo->ProtectColouredPaperChange(&m_cpColouredPaper, withImage);
}
