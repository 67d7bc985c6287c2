// What each block of a painting file does when it is read: settings go to
// the backbone as its requests, layers fill the canvas's stack from the
// bottom, and owners read their own blocks. Every handler reads through a
// window of exactly its block, so a block shorter than its values fails the
// read instead of reading the next block.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "C3RPoint.h"
#include "CCanvasFace.h"
#include "CImage.h"
#include "CLayer.h"
#include "CLayerFactory.h"
#include "CLayerManager.h"
#include "CPaintCellNav.h"
#include "CPaintSymmetryManagerFace.h"
#include "CProjectInfo.h"
#include "CQK3ProjectIO.h"
#include "CStickerManagerFace.h"
#include "CQK3RendererFace.h"
#include "CQK4ToolboxFace.h"
#include "CQK3SwatchManagerFace.h"
#include "CScriptManagerFace.h"
#include "CStagingCanvas.h"
#include "CToolBaseFace.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "ProjectIOSupport.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCProgress.h"

using namespace ProjectIO;

namespace
{
// Text and sticker layers this reader cannot make yet: their own blocks are
// stepped over and the plain paint-layer copy a full save keeps of each
// stands in for them.
struct SPlacement
{
    // The next redundancy marker belongs to a layer that was not made: the
    // copy after it is read.
    int32_t m_fReadNextCopy = 0;
    // The next properties block belongs to a layer that was not made.
    int32_t m_fSkipNextProperties = 0;
    // The paint layer read from such a copy, until its properties are read:
    // it stays a paint layer whatever type they name.
    long m_nStandIn = -1;
};
SPlacement g_Placement;

CVTLBackboneFace* Backbone()
{
    return CVTLBackboneFace::Current();
}

template <class T> [[nodiscard]] long ReadValue(gCStream& stream, T& value);
template <> long ReadValue(gCStream& stream, int32_t& value)
{
    return stream.ReadInt32(value);
}
template <> long ReadValue(gCStream& stream, float& value)
{
    return stream.ReadReal(value);
}
template <> long ReadValue(gCStream& stream, gCPoint& value)
{
    return stream.ReadPoint(value);
}

// Reads the value and, when that worked, sends it by address.
template <class T> long ForwardByAddress(gCStream& stream, uint32_t id)
{
    T value{};
    if (ReadValue(stream, value) != 0)
        return 0;
    return SetBackboneDataStatic(id, nullptr, At(&value));
}

// The stored string record: UTF-16 units, a line end, and on a memory stream
// a closing zero, all of which are left off.
long ReadStringRecord(gCStream& stream, uint64_t length, gCString& text)
{
    gCString read;
    for (uint64_t i = 0; i + 2 <= length; i += 2)
    {
        uint16_t unit = 0;
        if (long r = stream.ReadUint16(unit))
            return r;
        read += char16_t(unit);
    }
    long n = read.GetLength();
    while (n > 0 && (read[n - 1] == 0 || read[n - 1] == u'\r' || read[n - 1] == u'\n'))
        --n;
    text = read.GetLeft(n);
    return 0;
}

long ReadTracingPicture(gCStream& stream, uint64_t length);
} // namespace

long CQK3ProjectIO::ReadDocumentBlock(gCStream& stream, CProjectInfo& project, CCanvasFace* canvas)
{
    CQK3ProjectIO::m_rScriptLoadScale = 1.0f;
    for (;;)
    {
        uint16_t unit = 0;
        if (long r = stream.ReadUint16(unit))
            return r;
        if (unit == 0)
            break;
    }
    int32_t width = 0, height = 0;
    if (long r = stream.ReadInt32(width))
        return r;
    if (long r = stream.ReadInt32(height))
        return r;
    project.m_nWidth = width;
    project.m_nHeight = height;
    if (width < kMinDocumentSide || width > kMaxDocumentSide || height < kMinDocumentSide ||
        height > kMaxDocumentSide)
        return 17;
    CQK3RendererFace* renderer = Backbone() ? Backbone()->CurrentRenderer() : nullptr;
    const int32_t suspended = renderer ? renderer->m_fSuspended : 0;
    if (renderer)
        renderer->m_fSuspended = 1;
    long result = 0;
    // A scrap panel's painting, and one read whole before it replaces the
    // open one, are made by their own canvas, never by the backbone.
    if (canvas && (canvas->Type() == 3 || canvas->Type() == CStagingCanvas::kStagingCanvas))
        result = canvas->ProcessData(msgCreateProject, Backbone(), At(&project), 1);
    else
    {
        (void)gCCmdTarget::SetUIDataStatic(msgNewDocumentPending, nullptr, 0); // a notice
        result = SetBackboneDataStatic(msgCreateProject, nullptr, At(&project));
    }
    if (renderer)
        renderer->m_fSuspended = suspended;
    if (result == 0)
    {
        CQK3ProjectIO::m_fLayerDataLoaded = 1;
        CQK3ProjectIO::m_fDocumentMade = 1;
    }
    return result;
}

namespace
{
long ReadTracingPicture(gCStream& stream, uint64_t length)
{
    auto* image = new CImage();
    if (!image)
        return 5;
    long r = ReadPictureBlock(stream, length, *image);
    if (r == 0)
        r = SetBackboneDataStatic(msgCloneSourceChanged, nullptr, At(image));
    else
        delete image;
    return r;
}

long ReadTool(gCStream& stream)
{
    const int64_t at = stream.GetFilePos();
    int32_t type = 0;
    if (long r = stream.ReadInt32(type))
        return r;
    if (long r = stream.SetFilePos(at))
        return r;
    if (CToolBaseFace* tool = CQK3ProjectIO::FindToolByType(type))
        (void)tool->LoadToolData(stream, 1); // a tool keeps what it could not read
    return 0;
}

// The layer at the stack index the next block fills, of the type wanted
// (a paint layer for type 0): a layer appended past the top, and one of
// another kind replaced. Null with the error when it cannot be had.
CLayerBase* PlaceLayer(CLayerManager& layers, long type, long& error)
{
    error = 0;
    long index = CQK3ProjectIO::m_nLoadingLayer;
    const long count = layers.m_aLayers.GetSize();
    if (index >= count)
    {
        if ((error = layers.AddNewLayer(0, 0, type, count, 0)) != 0)
            return nullptr;
        index = layers.m_aLayers.GetSize() - 1;
    }
    if (index < 0)
        index = 0;
    CLayerBase* layer = layers.Layer(index);
    const bool paint = dynamic_cast<CLayer*>(layer) != nullptr;
    const bool fits = type == CLayerBase::kLayerPaint
                          ? paint && layer->LayerType() <= CLayerBase::kLayerPaint
                          : (type == CLayerBase::kLayerGroupOpen ? layer && !paint : layer && layer->LayerType() == type);
    if (!fits)
    {
        layers.DeleteLayerNoUndo(index);
        if ((error = layers.AddNewLayer(0, 0, type, index, 0)) != 0)
            return nullptr;
        layer = layers.Layer(index);
    }
    CQK3ProjectIO::m_nLoadingLayer = int32_t(index);
    return layer;
}

// Paper of the previous generation, kept on each paint layer: on the bottom
// layer it is the document's paper, on a higher one a paint layer of the
// paper's colour below it.
long ConvertPreviousPaper(CLayerManager& layers, CLayer& layer)
{
    if (uint32_t(CQK3ProjectIO::m_nUnpersistFileVersion) > CQK3ProjectIO::kLastPreviousVersion ||
        CQK3ProjectIO::m_fBasePaperLoaded || !(layer.m_rSavedPaperOpacity > 0.0f) ||
        layer.m_pxSavedPaperColour.A() == 0)
        return 0;
    CPixel colour = layer.m_pxSavedPaperColour;
    colour.SetAlpha(0xFF);
    const long i = CQK3ProjectIO::m_nLoadingLayer;
    if (i == 0)
    {
        layers.m_pxPaperColour = colour;
        layers.m_rPaperOpacity = layer.m_rSavedPaperOpacity;
        layers.m_rPaperShine = layer.m_rSavedPaperShine;
        layers.m_rPaperReflect = layer.m_rSavedPaperReflect;
        layers.m_rPaperTextureDepth = layer.m_rSavedPaperDepth;
        layers.m_rPaperTextureScale = layer.m_rSavedPaperScale;
        if (long r = layers.SetPaperTexture(layer.PaperTexture()))
            return r;
        return layer.SetPaperTexture(nullptr);
    }
    if (long r = layers.AddNewLayer(0, 0, CLayerBase::kLayerPaint, i, 0))
        return r;
    auto* paper = dynamic_cast<CLayer*>(layers.Layer(i));
    if (paper && paper->LayerType() <= CLayerBase::kLayerPaint)
    {
        paper->SetLayerOpacity(layer.m_rSavedPaperOpacity);
        CPaintCell cell;
        cell.m_pxColour = colour;
        cell.m_nShine = uint8_t(std::lround(std::clamp(layer.m_rSavedPaperShine, 0.0f, 1.0f) * 255.0f) & 0xFE);
        cell.m_nMetal = uint8_t(std::lround(std::clamp(layer.m_rSavedPaperReflect, 0.0f, 1.0f) * 255.0f));
        {
            CPaintCellNav nav(&paper->PaintCellMap(), nullptr);
            nav.Fill(cell);
        }
        paper->SetPaperTextureDepth(layer.m_rSavedPaperDepth);
        paper->SetPaperTextureScale(layer.m_rSavedPaperScale);
        if (long r = paper->SetPaperTexture(layer.PaperTexture()))
            return r;
        paper->SetLayerTypeUnfixed(0);
    }
    ++CQK3ProjectIO::m_nLoadingLayer;
    return 0;
}

long ReadPaintLayer(gCStream& stream, uint64_t length, CCanvasFace& canvas, gCProgress& progress)
{
    CQK3ProjectIO::m_fLayerDataLoaded = 1;
    if (CQK3ProjectIO::m_fNextPaintLayerRedundant)
    {
        CQK3ProjectIO::m_fNextPaintLayerRedundant = 0;
        return 0;
    }
    CLayerManager* layers = canvas.LayerManager();
    if (!layers)
        return 0;
    const bool standIn = g_Placement.m_fReadNextCopy != 0;
    g_Placement.m_fReadNextCopy = 0;
    long error = 0;
    auto* layer = dynamic_cast<CLayer*>(PlaceLayer(*layers, CLayerBase::kLayerPaint, error));
    if (!layer)
        return error ? error : 5;
    if (uint32_t(CQK3ProjectIO::m_nUnpersistFileVersion) >= CQK3ProjectIO::kFormatVersion)
        if (long r = layer->SetPaperTexture(nullptr))
            return r;
    if (long r = layer->LoadLayerData(&stream, int64_t(length), &progress))
        return r;
    if (layer->PaintCellMap().Width() < canvas.DocumentWidth() ||
        layer->PaintCellMap().Height() < canvas.DocumentHeight())
        return 2;
    if (long r = ConvertPreviousPaper(*layers, *layer))
        return r;
    (void)layer->PaintCellMap().CullEmptyBlocks(); // the answer says only whether any tile is left
    layer->SetLayerTypeUnfixed(0);
    if (standIn)
        g_Placement.m_nStandIn = CQK3ProjectIO::m_nLoadingLayer;
    ++CQK3ProjectIO::m_nLoadingLayer;
    // Read layers go to disk so that a large painting never holds all its
    // cells at once; a layer that cannot spill simply stays in memory.
    (void)layer->Unload();
    return 0;
}

// Lists the block for the layer while a painting is read whole: true when
// listed. A list that cannot grow leaves it to be read now.
bool Defer(gCStream& stream, uint32_t tag, uint64_t length, CLayerBase* layer)
{
    std::vector<CQK3ProjectIO::SDeferredBlock>* deferred = CQK3ProjectIO::m_pDeferredBlocks;
    if (!deferred)
        return false;
    try
    {
        deferred->push_back({tag, stream.GetFilePos(), int64_t(length), layer});
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

// Whether a block was listed for the layer.
bool IsDeferredLayer(const CLayerBase* layer)
{
    const std::vector<CQK3ProjectIO::SDeferredBlock>* deferred = CQK3ProjectIO::m_pDeferredBlocks;
    if (!deferred || !layer)
        return false;
    for (const CQK3ProjectIO::SDeferredBlock& block : *deferred)
        if (block.m_pLayer == layer)
            return true;
    return false;
}

// The layer whose block was listed takes its place in the stack.
long Deferred(CLayerBase* layer)
{
    layer->SetLayerTypeUnfixed(0);
    ++CQK3ProjectIO::m_nLoadingLayer;
    return 0;
}

long ReadOtherLayer(gCStream& stream, uint32_t tag, uint64_t length, long type, CCanvasFace& canvas,
                    gCProgress& progress)
{
    CQK3ProjectIO::m_fLayerDataLoaded = 1;
    CLayerManager* layers = canvas.LayerManager();
    if (!layers)
        return 0;
    if (!CLayerFactory::MakerFor(type))
    {
        g_Placement.m_fReadNextCopy = 1;
        g_Placement.m_fSkipNextProperties = 1;
        return 0;
    }
    long error = 0;
    CLayerBase* layer = PlaceLayer(*layers, type, error);
    if (!layer)
        return error ? error : 5;
    // A sticker layer read with its painting whole is kept in its place and
    // filled once the painting's sheets have come with its pool, which the
    // open painting's pool must not take in before.
    if (type == CLayerBase::kLayerSticker && Defer(stream, tag, length, layer))
        return Deferred(layer);
    if (long r = layer->LoadLayerData(&stream, int64_t(length), &progress))
        return r;
    layer->SetLayerTypeUnfixed(0);
    ++CQK3ProjectIO::m_nLoadingLayer;
    return 0;
}

long ReadLayerProperties(gCStream& stream, uint32_t tag, uint64_t length, CCanvasFace& canvas, gCProgress& progress)
{
    CQK3ProjectIO::m_fLayerDataLoaded = 1;
    if (g_Placement.m_fSkipNextProperties)
    {
        g_Placement.m_fSkipNextProperties = 0;
        return 0;
    }
    CLayerManager* layers = canvas.LayerManager();
    if (!layers)
        return 0;
    const long i = --CQK3ProjectIO::m_nLoadingLayer;
    CLayerBase* layer = layers->Layer(i);
    if (!layer)
        return 0;
    // The properties of a layer filled later come after its data.
    if (IsDeferredLayer(layer) && Defer(stream, tag, length, layer))
        return Deferred(layer);
    if (long r = layer->LoadLayerData(&stream, int64_t(length), &progress))
        return r;
    layer->SetLayerTypeUnfixed(0);
    if (i == g_Placement.m_nStandIn)
    {
        layer->SetLayerType(CLayerBase::kLayerPaint);
        g_Placement.m_nStandIn = -1;
    }
    ++CQK3ProjectIO::m_nLoadingLayer;
    return 0;
}

// The blocks that carry one value to the backbone.
long ForwardSetting(gCStream& stream, uint32_t tag)
{
    switch (tag)
    {
    case CQK3ProjectIO::tagCurrentTool:
    {
        int32_t type = 0;
        return ReadValue(stream, type) == 0 ? SetBackboneDataStatic(msgSelectTool, nullptr, type) : 0;
    }
    case CQK3ProjectIO::tagTracingShown:
    {
        int32_t shown = 0;
        return ReadValue(stream, shown) == 0 ? SetBackboneDataStatic(msgTracingVisibility, nullptr, shown) : 0;
    }
    case CQK3ProjectIO::tagTracingAutoTrace:
        return ForwardByAddress<int32_t>(stream, msgTracingAutoTrace);
    case CQK3ProjectIO::tagTracingFitMode:
        return ForwardByAddress<int32_t>(stream, msgTracingTransformMode);
    case CQK3ProjectIO::tagMetallic:
        return ForwardByAddress<float>(stream, msgSetCurrentMetallicity);
    case CQK3ProjectIO::tagTracingOpacity:
        return ForwardByAddress<float>(stream, msgTracingOpacity);
    case CQK3ProjectIO::tagTracingScale:
    {
        float scale = 0.0f;
        if (ReadValue(stream, scale) != 0)
            return 0;
        if (uint32_t(CQK3ProjectIO::m_nUnpersistFileVersion) <= CQK3ProjectIO::kLastPreviousVersion)
            scale = CQK3ProjectIO::ConvertPreviousTracingScale(scale) * CQK3ProjectIO::m_rScriptLoadScale;
        return SetBackboneDataStatic(msgTracingScale, nullptr, At(&scale));
    }
    case CQK3ProjectIO::tagTracingExtra:
        return ForwardByAddress<float>(stream, msgTracingExtra);
    case CQK3ProjectIO::tagTracingOffset:
        return ForwardByAddress<gCPoint>(stream, msgTracingOffset);
    case CQK3ProjectIO::tagResolution:
        return ForwardByAddress<float>(stream, msgResolution);
    case CQK3ProjectIO::tagUnits:
        return ForwardByAddress<int32_t>(stream, msgUnits);
    case CQK3ProjectIO::tagRealBlending:
    {
        int32_t on = 0;
        if (ReadValue(stream, on) != 0)
            return 0;
        on = on != 0;
        return SetBackboneDataStatic(msgRealBlending, nullptr, At(&on));
    }
    default:
        return 0;
    }
}
} // namespace

void CQK3ProjectIO::ResetLayerPlacement()
{
    g_Placement = SPlacement();
}

float CQK3ProjectIO::ConvertPreviousTracingScale(float v)
{
    return v < 0.5f ? 2.0f * v * v + 0.5f : 4.0f * (v * v - 0.25f) + 1.0f;
}

CToolBaseFace* CQK3ProjectIO::FindToolByType(long type)
{
    CVTLBackboneFace* backbone = Backbone();
    const long count = backbone ? backbone->ToolStoreCount() : 0;
    for (long i = 0; i < count; ++i)
        if (CToolBaseFace* tool = backbone->ToolStoreAt(i))
            if (tool->Type() == type)
                return tool;
    return nullptr;
}

namespace
{
// The painting's swatches replace the local set. The block is copied out of
// the stream first, so that its reader cannot run past the record.
long ReadSwatches(gCStream& stream, uint64_t length)
{
    CQK3SwatchManagerFace* swatches = CQK3SwatchManagerFace::Current();
    if (!swatches)
        return 0;
    if (length > uint64_t(Remaining(stream)))
        return 16;
    gCMemFile body;
    if (length > 0)
    {
        if (long r = body.SetLength(length))
            return r;
        if (long r = stream.ReadBlock(body.GetBlock()->m_pData, int64_t(length)))
            return r;
        (void)body.Rewind(); // a memory file always rewinds
    }
    (void)swatches->RemoveSwatch(-1, 1, 0);
    // The swatches are the painting's least part: a damaged block leaves
    // the painting without them rather than unopened.
    (void)swatches->LoadSwatchBlock(1, &body, nullptr);
    return 0;
}

// The painting's toolbox replaces the toolbox's content. The block stands
// after the layers, so its layer objects find their layers; a payload that
// cannot be copied is passed over without a word.
long ReadToolbox(gCStream& stream, uint64_t length)
{
    CQK4ToolboxFace* box = CQK4ToolboxFace::Installed();
    if (!box || length > uint64_t(Remaining(stream)))
        return 0;
    gCMemFile body;
    if (length > 0)
    {
        if (body.SetLength(length) || stream.ReadBlock(body.GetBlock()->m_pData, int64_t(length)))
            return 0;
        (void)body.Rewind(); // a memory file always rewinds
    }
    (void)box->ParsePersistencyData(&body);
    return 0;
}
} // namespace

long CQK3ProjectIO::ParseBlock(gCStream& stream, uint32_t tag, uint64_t length, CProjectInfo* project,
                               CCanvasFace* canvas, gCProgress& progress)
{
    if (!project)
        return 6;
    CVTLBackboneFace* backbone = Backbone();
    switch (tag)
    {
    case tagDocument:
        return ReadDocumentBlock(stream, *project, canvas);
    case tagColour:
    {
        uint32_t colour = 0;
        if (stream.ReadUint32(colour) == 0 && backbone)
            backbone->SetCurrentColour(CPixel(colour | 0xFF000000u));
        return 0;
    }
    case tagTracingFitMode:
    case tagTracingOpacity:
    case tagTracingScale:
    case tagTracingExtra:
    case tagTracingOffset:
        m_fLayerDataLoaded = 1;
        return ForwardSetting(stream, tag);
    case tagCurrentTool:
    case tagTracingShown:
    case tagTracingAutoTrace:
    case tagMetallic:
    case tagResolution:
    case tagUnits:
    case tagRealBlending:
        return ForwardSetting(stream, tag);
    case tagTracingPath:
    {
        gCString path;
        if (ReadStringRecord(stream, length, path) != 0)
            return 0;
        return SetBackboneDataStatic(msgTracingPath, nullptr, At(&path));
    }
    case tagTracingPicture:
        return ReadTracingPicture(stream, length);
    case tagTool:
        return ReadTool(stream);
    case tagPaintLayer:
        return canvas ? ReadPaintLayer(stream, length, *canvas, progress) : 0;
    case tagGroupLayer:
        return canvas ? ReadOtherLayer(stream, tag, length, CLayerBase::kLayerGroupOpen, *canvas, progress) : 0;
    case tagTextLayer:
        return canvas ? ReadOtherLayer(stream, tag, length, CLayerBase::kLayerText, *canvas, progress) : 0;
    case tagStickerLayer:
        return canvas ? ReadOtherLayer(stream, tag, length, CLayerBase::kLayerSticker, *canvas, progress) : 0;
    case tagPaintLayerProperties:
    case tagOtherLayerProperties:
        return canvas ? ReadLayerProperties(stream, tag, length, *canvas, progress) : 0;
    case tagRedundantMarker:
        if (g_Placement.m_fReadNextCopy)
            return 0;
        m_fNextPaintLayerRedundant = 1;
        return 0;
    case tagActiveLayer:
    {
        m_fLayerDataLoaded = 1;
        int32_t index = 0;
        if (stream.ReadInt32(index) != 0)
            return 0;
        if (CLayerManager* layers = canvas ? canvas->LayerManager() : nullptr)
            layers->SetActiveLayer(index);
        else if (canvas)
            canvas->SetActiveLayerIndex(index);
        return 0;
    }
    case tagReference:
    case tagScrapReference:
    case tagSubCanvasReference:
    case tagStencil:
    {
        const uint32_t id = tag == tagReference        ? msgLoadReference
                            : tag == tagScrapReference ? msgLoadScrapReference
                            : tag == tagStencil        ? msgLoadFrisket
                                                       : msgLoadSubCanvasReference;
        return SetBackboneDataStatic(id, &stream, int64_t(length));
    }
    case tagRendererOption:
        if (CQK3RendererFace* renderer = backbone ? backbone->CurrentRenderer() : nullptr)
        {
            int32_t option = 0;
            if (stream.ReadInt32(option) == 0)
                renderer->m_fOptionFlag = option != 0;
        }
        return 0;
    case tagBasePaper:
    {
        m_fLayerDataLoaded = 1;
        CLayerManager* layers = canvas ? canvas->LayerManager() : nullptr;
        if (!layers)
            return 0;
        if (long r = stream.SetFilePos(stream.GetFilePos() - 12))
            return r;
        if (long r = layers->LoadBasePaperInfo(&stream))
            return r;
        m_fBasePaperLoaded = 1;
        return 0;
    }
    case tagMainColourHLS:
    case tagSecondaryColourHLS:
    {
        C3RPoint hls;
        if (stream.Read3RPoint(hls) != 0)
            return 0;
        float values[3] = {hls.x, hls.y, hls.z};
        return SetBackboneDataStatic(tag == tagMainColourHLS ? msgMainColourHLS : msgSecondaryColourHLS, nullptr,
                                     At(values));
    }
    case tagScript:
        if (CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr)
            return script->RestoreScriptFile(stream, int64_t(length));
        return 0;
    case tagSymmetry:
        if (CPaintSymmetryManagerFace* symmetry = backbone ? backbone->SymmetryManager() : nullptr)
            (void)symmetry->LoadData(stream, int64_t(length)); // symmetry keeps what it could not read
        return 0;
    case tagSwatches:
        return ReadSwatches(stream, length);
    case tagGradients:
        // A damaged list costs the painting its gradients, never the
        // painting; the list keeps what was read.
        if (backbone)
            (void)backbone->LoadGradientRecord(tag, stream, int64_t(length));
        return 0;
    case tagCurrentGradient:
        if (backbone)
        {
            (void)backbone->LoadGradientRecord(tag, stream, int64_t(length)); // keeps what it read
            void* current = nullptr;
            (void)GetBackboneDataStatic(msgCurrentGradient, nullptr, At(&current)); // unanswered: null
            (void)SetBackboneDataStatic(msgGradientChanged, nullptr, int64_t(reinterpret_cast<intptr_t>(current)));
        }
        return 0;
    case tagStickerPool:
        // A damaged pool costs the painting its stored sheets, never the
        // painting; the pool keeps what was read.
        if (CStickerManagerFace* stickers = backbone ? backbone->StickerManager() : nullptr)
            (void)stickers->LoadData(stream, length > uint64_t(std::numeric_limits<int64_t>::max()) ? -1 : int64_t(length));
        return 0;
    case tagToolbox:
        return ReadToolbox(stream, length);
    default:
        // View blocks and the recording marker are read by nobody; fill
        // textures wait for their owner; unknown tags are someone else's.
        return 0;
    }
}
