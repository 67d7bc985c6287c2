// Painting files of the first generation: one paint layer described by
// pictures (the cells' colours, heights and shine), the paper and a few tool
// settings, in the block structure of today's files.
#include <algorithm>

#include "CBlockStream.h"
#include "CCanvasFace.h"
#include "CImNav.h"
#include "CImage.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CPaintCellNav.h"
#include "CProjectInfo.h"
#include "CQK3ProjectIO.h"
#include "CToolBaseFace.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "ProjectIOSupport.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCProgress.h"

using namespace ProjectIO;

// Named, so that its helpers never meet another file's in a unity build.
namespace projectiov1
{
constexpr int64_t kBlockHeaderBytes = 12;

CVTLBackboneFace* Backbone()
{
    return CVTLBackboneFace::Current();
}

CCanvasFace* Canvas()
{
    return Backbone() ? Backbone()->CurrentCanvas() : nullptr;
}

CLayerManager* Layers()
{
    CCanvasFace* canvas = Canvas();
    return canvas ? canvas->LayerManager() : nullptr;
}

// The active layer when it holds paint cells.
CLayer* ActivePaintLayer()
{
    CLayerManager* layers = Layers();
    CLayerBase* layer = layers ? layers->ActiveLayer() : nullptr;
    return layer && layer->LayerHasPaintMap() ? dynamic_cast<CLayer*>(layer) : nullptr;
}

// The first generation's tool numbers as today's tool types.
long ToolTypeOf(int32_t number)
{
    switch (number)
    {
    case 1:
        return 4901;
    case 3:
    case 4:
        return 4902;
    case 5:
        return 4906;
    case 6:
        return 4905;
    case 7:
        return 4904;
    default:
        return 4900;
    }
}

long ReadUnitReal(gCStream& stream, float& value)
{
    if (long r = stream.ReadReal(value))
        return r;
    value = value == value ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    return 0;
}

// Which part of the cells a picture carries.
enum class ECellPart
{
    kColour,
    kHeight,
    kShine,
};

// A picture of the layer's size into one part of every cell. Tiles are made
// only where the picture carries something; cells of tiles already there are
// written for every pixel.
long ReadCellPicture(gCStream& stream, uint64_t length, ECellPart part)
{
    CLayer* layer = Canvas() ? ActivePaintLayer() : nullptr;
    if (!layer)
        return 0;
    CImage picture;
    // Heights are written in the green and blue of pixels whose alpha means
    // nothing and is often 0: the decoder must not clear them.
    gCImageIO::CParamsForReadImage params;
    params.m_fKeepTransparentColour = part == ECellPart::kHeight;
    if (long r = ReadPictureBlock(stream, length, picture, &params))
        return r;
    const int32_t width = int32_t(layer->Width()), height = int32_t(layer->Height());
    if (picture.GetWidth() != width || picture.GetHeight() != height)
        return 17;
    if (part == ECellPart::kColour)
        layer->AccrueThumbnailChange(gCRect(0, 0, width, height));
    CImNav pixels(&picture);
    if (!pixels.m_pPixels)
        return 5;
    CPaintCellNav cells(&layer->PaintCellMap(), nullptr);
    for (int32_t y = 0; y < height; ++y)
    {
        const CPixel* row = pixels.Row(y);
        cells.StartAt(0, y);
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t p = row[x].Value();
            const uint32_t height16 = (p & 0xFFFFu) / 3;
            const bool carries = part == ECellPart::kHeight ? height16 > 0 : (p >> 24) > 0;
            CPaintCell* cell = cells.GetNext(carries ? 0 : 1);
            if (!cell)
                continue;
            switch (part)
            {
            case ECellPart::kColour:
                cell->m_pxColour = CPixel(p);
                break;
            case ECellPart::kHeight:
                cell->m_nHeight = uint16_t(height16);
                break;
            case ECellPart::kShine:
                // Dry: the wet flag is bit 0.
                cell->m_nShine = uint8_t((p >> 24) & 0xFE);
                break;
            }
        }
    }
    return 0;
}

long ReadV1Setting(gCStream& stream, uint32_t tag)
{
    CVTLBackboneFace* backbone = Backbone();
    CToolBaseFace* tool = backbone ? backbone->CurrentTool() : nullptr;
    CLayerManager* layers = Layers();
    switch (tag)
    {
    case CQK3ProjectIO::tagColour:
    {
        uint32_t colour = 0;
        if (long r = stream.ReadUint32(colour))
            return r;
        if (backbone)
            backbone->SetCurrentColour(CPixel(colour | 0xFF000000u));
        return 0;
    }
    case CQK3ProjectIO::tagCurrentTool:
    {
        int32_t number = 0;
        if (long r = stream.ReadInt32(number))
            return r;
        return gCCmdTarget::SetBackboneDataStatic(msgSelectTool, nullptr, ToolTypeOf(number));
    }
    case CQK3ProjectIO::tagV1ToolSize:
    {
        int32_t size = 0;
        if (long r = stream.ReadInt32(size))
            return r;
        if (tool)
            tool->SetToolSize(float(size) / 100.0f);
        return 0;
    }
    case CQK3ProjectIO::tagV1StrokeCount:
    {
        int32_t count = 0;
        if (long r = stream.ReadInt32(count))
            return r;
        if (tool)
            tool->SetStrokeNum(count);
        return 0;
    }
    case CQK3ProjectIO::tagV1PaperColour:
    {
        uint32_t colour = 0;
        if (long r = stream.ReadUint32(colour))
            return r;
        if (layers)
            layers->m_pxPaperColour = CPixel(colour | 0xFF000000u);
        return 0;
    }
    default:
        break;
    }
    float value = 0.0f;
    if (long r = ReadUnitReal(stream, value))
        return r;
    if (tag == CQK3ProjectIO::tagV1PaperDepth)
    {
        if (CLayer* layer = ActivePaintLayer())
            layer->SetPaperTextureDepth(value);
    }
    else if (layers)
        (tag == CQK3ProjectIO::tagV1PaperShine ? layers->m_rPaperShine : layers->m_rPaperReflect) = value;
    return 0;
}
} // namespace projectiov1

long CQK3ProjectIO::ParseV1Block(gCStream& stream, uint32_t tag, uint64_t length)
{
    CProjectInfo* project = CurrentProject();
    if (!project)
        return 6;
    switch (tag)
    {
    case tagDocument:
        m_rScriptLoadScale = 1.0f;
        // One document per file.
        if (project->m_nWidth != 0 || project->m_nHeight != 0)
            return 17;
        return ReadDocumentBlock(stream, *project, projectiov1::Canvas());
    case tagColour:
    case tagCurrentTool:
    case tagV1ToolSize:
    case tagV1StrokeCount:
        return projectiov1::ReadV1Setting(stream, tag);
    case tagV1Ignored:
        return 0;
    default:
        break;
    }
    m_fLayerDataLoaded = 1;
    switch (tag)
    {
    case tagV1PaperColour:
    case tagV1PaperDepth:
    case tagV1PaperShine:
    case tagV1PaperReflect:
        return projectiov1::ReadV1Setting(stream, tag);
    case tagV1CellColours:
        return projectiov1::ReadCellPicture(stream, length, projectiov1::ECellPart::kColour);
    case tagV1CellHeights:
        return projectiov1::ReadCellPicture(stream, length, projectiov1::ECellPart::kHeight);
    case tagV1CellShine:
        return projectiov1::ReadCellPicture(stream, length, projectiov1::ECellPart::kShine);
    case tagTracingShown:
    case tagTracingAutoTrace:
    case tagTracingPicture:
    case tagTracingFitMode:
    {
        gCProgress quiet(0, gCString(), 1);
        return ParseBlock(stream, tag, length, project, projectiov1::Canvas(), quiet);
    }
    default:
        return 0;
    }
}

long CQK3ProjectIO::ImportFirstGeneration(gCStream& file, CProjectInfo& request)
{
    CProjectInfo* project = CurrentProject();
    if (!project)
        return 6;
    if (CCanvasFace* canvas = projectiov1::Canvas())
        (void)canvas->ProcessData(msgClearTracingImage, nullptr, 0, 1); // nothing to clear is fine
    project->m_nWidth = project->m_nHeight = 0;
    project->m_csName = request.m_csName;
    uint32_t version = 0;
    if (long r = file.ReadUint32(version))
        return r;
    m_nUnpersistFileVersion = int32_t(version);
    gCProgress progress(100, gCString(), 0);
    const int64_t total = file.Length();
    for (;;)
    {
        const int64_t at = file.GetFilePos();
        uint32_t tag = 0;
        int64_t size = 0;
        if (total - at < projectiov1::kBlockHeaderBytes || file.ReadUint32(tag) != 0 || file.ReadInt64(size) != 0)
            break;
        if (size <= 0 || size > total - at - projectiov1::kBlockHeaderBytes)
            break;
        const int64_t next = at + projectiov1::kBlockHeaderBytes + size;
        long r = 0;
        {
            CBlockStream body(file, at, next);
            r = ParseV1Block(body, tag, uint64_t(size));
        }
        // A failing block ends the import; the caller decides what the
        // painting then is.
        if (r)
            return r;
        if (file.SetFilePos(next))
            break;
        (void)progress.SetPos(float(double(next) / double(total))); // a cancelled import goes on
    }
    return 0;
}
