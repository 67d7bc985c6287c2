// The painting file's writer: the header, then the selected blocks in their
// fixed order. Blocks whose bodies this writer assembles go through one
// memory stream, so that each length is known before its body is written.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "C3RPoint.h"
#include "CCanvasFace.h"
#include "CFrisketWidgetFace.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CPaintSymmetryManagerFace.h"
#include "CProjectInfo.h"
#include "CQK3ProjectIO.h"
#include "CQK3ReferencePanelFace.h"
#include "CQK3RendererFace.h"
#include "CQK4ToolboxFace.h"
#include "CScriptManagerFace.h"
#include "CStickerManagerFace.h"
#include "CStretcher.h"
#include "CToolBaseFace.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "ProjectIOSupport.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCProgress.h"
#include "gCStream.h"

using namespace ProjectIO;

namespace
{
// The title of the save's progress display.
constexpr uint32_t kSaveProgressTitleID = 3000000204u;
// Counts at or above this are taken for an interface that answered garbage.
constexpr int32_t kMaxOwnedItems = 65536;
// The thumbnail's longer side at most.
constexpr float kThumbnailSide = 200.0f;

// Asks the interface for a count and accepts 0 to 65535. A negative answer, or 65536 and up,
// becomes 0 instead of being clamped, because the number drives the loops in Owned() and a garbage
// count would send them asking for thousands of items that are not there.
int32_t AskCount(uint32_t id)
{
    int32_t count = 0;
    (void)ToInterface(id, nullptr, At(&count), 0); // no interface leaves 0
    return count >= 0 && count < kMaxOwnedItems ? count : 0;
}

// The assembled blocks' scratch: emptied before every block.
class CBlockScratch
{
public:
    // Hands out the one shared memory file, so a body must go out through WriteTo() before the
    // next Begin() wipes it. Emptying here also discards what a failed encoding left half written.
    gCMemFile& Begin()
    {
        (void)m_File.SetLength(0); // shrinking a memory file cannot fail
        (void)m_File.Rewind();
        return m_File;
    }
    // Takes the bytes from the start of the memory file over its full length, wherever its
    // position stands after the body was written. Returns 0 or the write's code.
    [[nodiscard]] long WriteTo(gCStream& stream, uint32_t tag)
    {
        return gCPersistencyUtils::WritePersistencyBlock(&stream, int32_t(tag), m_File.GetBlock()->m_pData,
                                                         m_File.Length());
    }

private:
    gCMemFile m_File;
};

// Encodes the image as PNG at the stream's position, with one resolution for both axes. Callers
// pass the scratch file, so a failure here has not yet touched the painting file.
long WritePng(gCStream& stream, CImage& image, long resolution)
{
    gCImageIO::CParamsForWriteImage params;
    params.m_nHorizontalResolution = resolution;
    params.m_nVerticalResolution = resolution;
    return gCImageIO::WriteImage(stream, image, gCString(u"PNG"), params);
}

// Same grain on both layers: both without one, or both holding the same
// pixels. Each layer keeps a copy of its own, so sameness is in the bytes.
bool SamePaper(CImage8* a, CImage8* b)
{
    // Two missing papers are equal; one missing paper differs from any present one.
    if (!a || !b)
        return a == b;
    if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight())
        return false;
    // Pixels that cannot be reached count as different. Layers() then asks for the paper to be
    // stored again, which costs space but loses no grain.
    CImNav8 na(a), nb(b);
    if (!na.m_pPixels || !nb.m_pPixels)
        return false;
    // Compares one byte per pixel and just the visible width of each row, so bytes past the width
    // cannot make equal papers look different.
    for (int32_t y = 0; y < na.m_nHeight; ++y)
        if (std::memcmp(na.Row(y), nb.Row(y), size_t(na.m_nWidth)) != 0)
            return false;
    return true;
}

// The state of a single save. It borrows the canvas, project, stream and backbone and owns just
// the scratch and the progress display. Its methods return 0 to go on or a code that ends the
// save.
class CWriter
{
public:
    CWriter(CCanvasFace& canvas, CProjectInfo& project, gCStream& stream, uint32_t selection)
        : m_Canvas(canvas), m_Project(project), m_Stream(stream), m_nSelection(selection),
          m_fFull(selection == CQK3ProjectIO::kFullSave), m_pBackbone(CVTLBackboneFace::Current())
    {
    }

    [[nodiscard]] long Run();

private:
    bool Selected(uint32_t bit) const { return (m_nSelection & bit) != 0; }
    [[nodiscard]] long Header();
    [[nodiscard]] long Document();
    [[nodiscard]] long Pictures();
    [[nodiscard]] long Tools();
    [[nodiscard]] long Colours();
    [[nodiscard]] long ViewAndPaper();
    [[nodiscard]] long Layers();
    [[nodiscard]] long Tracing();
    [[nodiscard]] long Owned();
    long StepCount(long layers) const;
    void Advance(long steps) { (void)m_pProgress->Advance(steps); } // the save goes on: it cannot be half undone

    // Writes one value straight to the stream, without the scratch. T is deduced from the
    // argument, so the casts at the call sites settle which type is handed on: without
    // int32_t(...), a test such as shown != 0 would arrive as a bool.
    template <class T> [[nodiscard]] long Record(uint32_t tag, T value)
    {
        return gCPersistencyUtils::WritePersistencyData(&m_Stream, int32_t(tag), value);
    }

    CCanvasFace& m_Canvas;
    CProjectInfo& m_Project;
    gCStream& m_Stream;
    uint32_t m_nSelection;
    // True for exactly kFullSave. A selection that merely has many bits set is a partial save and
    // gets no pictures and no second set of layer data.
    bool m_fFull;
    // May be null, so each use tests it first and either falls back to a default or leaves the
    // block out.
    CVTLBackboneFace* m_pBackbone;
    CBlockScratch m_Scratch;
    // Null until Run() makes it. Advance() and Layers() rely on it without a test.
    std::unique_ptr<gCProgress> m_pProgress;
    int32_t m_nReferences = 0;
    int32_t m_nStencils = 0;
    // Borrowed from whoever answers msgTracingImage. Run() asks once, and both StepCount() and
    // Tracing() use that answer.
    CImage* m_pTracingImage = nullptr;
};

// Reads the counts and the tracing picture that Run() has gathered, so it must not be called
// before them. With layers, tools and references alone selected, 3 layers and 2 panels give 3 * 8
// + 2 + 2 = 28 steps.
long CWriter::StepCount(long layers) const
{
    return (Selected(CQK3ProjectIO::kSelectLayers) ? layers * 8 : 0) +
           (Selected(CQK3ProjectIO::kSelectTracing) && m_pTracingImage ? 1 : 0) +
           (Selected(CQK3ProjectIO::kSelectTools) ? 2 : 0) +
           (Selected(CQK3ProjectIO::kSelectReferences) ? m_nReferences : 0) +
           (Selected(CQK3ProjectIO::kSelectStencils) ? m_nStencils : 0) +
           (Selected(CQK3ProjectIO::kSelectStickers) ? 1 : 0) + (m_fFull ? 1 : 0) +
           (Selected(CQK3ProjectIO::kSelectToolbox) ? 1 : 0);
}

// Calls the steps in the order their blocks take in the file. The first non-zero code stops the
// save and goes to the caller; blocks written before it stay in the stream, as nothing here takes
// them back.
long CWriter::Run()
{
    // Asked once and kept, so that the progress total and the loops in Owned() work from the same
    // numbers.
    m_nReferences = AskCount(msgReferenceCount);
    m_nStencils = AskCount(msgFrisketCount);
    (void)ToBackbone(msgTracingImage, nullptr, At(&m_pTracingImage), 0); // none answered: no picture
    CLayerManager* layers = m_Canvas.LayerManager();
    // Made after the counts, which StepCount() needs, and before the first step that advances it.
    // Without a layer manager the layers add nothing to the total.
    m_pProgress.reset(new gCProgress(StepCount(layers ? layers->m_aLayers.GetSize() : 0),
                                     TableText(kSaveProgressTitleID), 0));
    if (long r = Header())
        return r;
    // The document block is written for its own bit, or when all sixteen low bits of the selection
    // are set.
    if (Selected(CQK3ProjectIO::kSelectDocument) || (m_nSelection & 0xFFFFu) == 0xFFFFu)
        if (long r = Document())
            return r;
    if (m_fFull)
        if (long r = Pictures())
            return r;
    if (long r = Tools())
        return r;
    if (Selected(CQK3ProjectIO::kSelectStickers))
    {
        if (CStickerManagerFace* stickers = m_pBackbone ? m_pBackbone->StickerManager() : nullptr)
            if (long r = stickers->SaveData(m_Stream))
                return r;
        Advance(1);
    }
    if (long r = Colours())
        return r;
    // The tools' bit also covers which tool is current, stored by its type. This record stands
    // after the colours, apart from the tool blocks that Tools() writes; without a current tool it
    // is left out.
    if (Selected(CQK3ProjectIO::kSelectTools) && m_pBackbone && m_pBackbone->CurrentTool())
        if (long r = Record(CQK3ProjectIO::tagCurrentTool, int32_t(m_pBackbone->CurrentTool()->Type())))
            return r;
    if (long r = ViewAndPaper())
        return r;
    if (long r = Layers())
        return r;
    if (long r = Tracing())
        return r;
    return Owned();
}

// Written whatever the selection is, so even a save of a single part starts with both lines and
// the version.
long CWriter::Header()
{
    if (long r = m_Stream.WriteAsciiString(gCString(CQK3ProjectIO::kHeaderLine), 1))
        return r;
    if (long r = m_Stream.WriteAsciiString(gCString(CQK3ProjectIO::kProductLine), 1))
        return r;
    return m_Stream.WriteUint32(CQK3ProjectIO::kFormatVersion);
}

long CWriter::Document()
{
    gCMemFile& body = m_Scratch.Begin();
    const gCString& name = m_Project.m_csName;
    // The name goes out as 16-bit units with no length in front, so the zero after it marks its
    // end. A three-letter name makes a body of 3 * 2 + 2 + 4 + 4 = 16 bytes.
    for (long i = 0; i < name.GetLength(); ++i)
        if (long r = body.WriteUint16(uint16_t(name[i])))
            return r;
    if (long r = body.WriteUint16(0))
        return r;
    if (long r = body.WriteUint32(uint32_t(m_Project.m_nWidth)))
        return r;
    if (long r = body.WriteUint32(uint32_t(m_Project.m_nHeight)))
        return r;
    return m_Scratch.WriteTo(m_Stream, CQK3ProjectIO::tagDocument);
}

long CWriter::Pictures()
{
    CImage* composite = m_Canvas.CompositeImage();
    if (!composite || !composite->HasPixels())
        return 0;
    // The PNG parameters take whole numbers, so a resolution of 299.7 is given as 300.
    const long dpi = std::lround(m_Project.m_rResolution);
    const int32_t width = composite->GetWidth(), height = composite->GetHeight();
    // The factor that brings the longer side down to 200; the floor of 1 keeps small paintings
    // from being enlarged. 1600 by 1000 gives max(8, 5) = 8 and a thumbnail of 200 by 125, while
    // 150 by 100 stays as it is.
    const float t = std::max(1.0f, std::max(float(width) / kThumbnailSide, float(height) / kThumbnailSide));
    // The pictures are a courtesy to previews: whatever fails here leaves
    // the block out and the save goes on.
    CImage thumbnail(int32_t(std::lround(float(width) / t)), int32_t(std::lround(float(height) / t)));
    // A very long painting can round a side to 0: 32000 by 50 gives t = 160, and 50 / 160 rounds
    // to 0. The pixels are therefore checked before stretching. Stretching and encoding may fail
    // quietly, but a failed write to the stream still ends the save, since the block may be partly
    // there.
    if (thumbnail.HasPixels() && CStretcher::StretchBlit(&thumbnail, composite, 1) == 0)
        if (WritePng(m_Scratch.Begin(), thumbnail, dpi) == 0)
            if (long r = m_Scratch.WriteTo(m_Stream, CQK3ProjectIO::tagThumbnail))
                return r;
    Advance(1);
    if (WritePng(m_Scratch.Begin(), *composite, dpi) == 0)
        if (long r = m_Scratch.WriteTo(m_Stream, CQK3ProjectIO::tagComposite))
            return r;
    Advance(1);
    // The marker is written just while a script is being recorded or its recording is paused. In
    // any other state there is no record, not a record of 0.
    if (CScriptManagerFace* script = m_pBackbone ? m_pBackbone->ScriptManager() : nullptr)
        if (script->State() == CScriptManagerFace::kRecording ||
            script->State() == CScriptManagerFace::kRecordingPaused)
            return Record(CQK3ProjectIO::tagRecordingMarker, int32_t(1));
    return 0;
}

long CWriter::Tools()
{
    if (!Selected(CQK3ProjectIO::kSelectTools))
        return 0;
    // Without a backbone the count is 0, so the loop body can use the pointer untested.
    const long count = m_pBackbone ? m_pBackbone->ToolStoreCount() : 0;
    for (long i = 0; i < count; ++i)
    {
        CToolBaseFace* tool = m_pBackbone->ToolStoreAt(i);
        if (!tool)
            continue;
        // Each tool gets a block of its own under the same tag, in the order of the store; empty
        // places are passed over. Unlike the preview pictures, a tool that fails to save ends the
        // whole save.
        if (long r = tool->SaveToolData(m_Scratch.Begin()))
            return r;
        if (long r = m_Scratch.WriteTo(m_Stream, CQK3ProjectIO::tagTool))
            return r;
    }
    Advance(1);
    return 0;
}

long CWriter::Colours()
{
    if (!Selected(CQK3ProjectIO::kSelectColours))
        return 0;
    // Without a backbone the colour is opaque black. The alpha is forced to 255 in either case, so
    // the stored colour is never transparent.
    CPixel colour = m_pBackbone ? m_pBackbone->CurrentColour() : CPixel(0xFF000000u);
    colour.SetAlpha(0xFF);
    const float metallic = m_pBackbone ? m_pBackbone->CurrentMetallicity() : 0.0f;
    int32_t realBlending = 0;
    (void)ToBackbone(msgRealBlending, nullptr, At(&realBlending), 0); // no tool answers: plain mixing
    // The requests receive the address of the first float and fill all three in place, so these
    // arrays must keep three elements.
    float main[3] = {}, second[3] = {};
    (void)ToBackbone(msgMainColourHLS, nullptr, At(main), 0);       // unanswered: black
    (void)ToBackbone(msgSecondaryColourHLS, nullptr, At(second), 0); // unanswered: black
    if (long r = Record(CQK3ProjectIO::tagColour, colour.Value()))
        return r;
    if (long r = Record(CQK3ProjectIO::tagMetallic, metallic))
        return r;
    if (long r = Record(CQK3ProjectIO::tagRealBlending, int32_t(realBlending != 0)))
        return r;
    if (long r = Record(CQK3ProjectIO::tagMainColourHLS, C3RPoint(main[0], main[1], main[2])))
        return r;
    return Record(CQK3ProjectIO::tagSecondaryColourHLS, C3RPoint(second[0], second[1], second[2]));
}

long CWriter::ViewAndPaper()
{
    if (Selected(CQK3ProjectIO::kSelectView))
    {
        // Despite the names of the two messages, the last argument of 0 sends them as get
        // requests: the answers are written into these locals, and the view is not asked to
        // change.
        float scale = 1.0f, rotation = 0.0f;
        (void)ToBackbone(msgSetViewScale, nullptr, At(&scale), 0);       // unanswered: the defaults
        (void)ToBackbone(msgSetViewRotation, nullptr, At(&rotation), 0); // unanswered: the defaults
        if (long r = Record(CQK3ProjectIO::tagViewScale, scale))
            return r;
        if (long r = Record(CQK3ProjectIO::tagViewRotation, rotation))
            return r;
        if (long r = Record(CQK3ProjectIO::tagViewPosition, m_Canvas.ViewPosition()))
            return r;
    }
    if (Selected(CQK3ProjectIO::kSelectBasePaper))
        if (CLayerManager* layers = m_Canvas.LayerManager())
            if (long r = layers->SaveBasePaperInfo(&m_Stream, 1))
                return r;
    // Leaving here skips the units and the symmetry data as well, since both go with the
    // resolution's bit.
    if (!Selected(CQK3ProjectIO::kSelectResolution))
        return 0;
    // Starts from the project's values, which an answer from the backbone overrides.
    float resolution = m_Project.m_rResolution;
    int32_t units = m_Project.m_nUnits;
    (void)ToBackbone(msgResolution, nullptr, At(&resolution), 0); // unanswered: the project's
    (void)ToBackbone(msgUnits, nullptr, At(&units), 0);           // unanswered: the project's
    if (long r = Record(CQK3ProjectIO::tagResolution, resolution))
        return r;
    if (long r = Record(CQK3ProjectIO::tagUnits, units))
        return r;
    if (CPaintSymmetryManagerFace* symmetry = m_pBackbone ? m_pBackbone->SymmetryManager() : nullptr)
        return symmetry->SaveData(m_Stream, 0);
    return 0;
}

long CWriter::Layers()
{
    CLayerManager* layers = m_Canvas.LayerManager();
    if (!Selected(CQK3ProjectIO::kSelectLayers) || !layers)
        return 0;
    const long count = layers->m_aLayers.GetSize();
    for (long i = 0; i < count; ++i)
    {
        CLayerBase* layer = layers->Layer(i);
        if (!layer)
            continue;
        // Tells the layer whether to store its paper. The bottom layer always does, and a higher
        // one when its grain differs from the layer just below. Papers A, A, B on three paint
        // layers give 1, 0, 1.
        long paper = i == 0 ? 1 : 0;
        if (i > 0)
        {
            // dynamic_cast yields null for a missing layer and for one of another type, so the
            // condition below covers both before any paper is read.
            auto* here = dynamic_cast<CLayer*>(layer);
            auto* below = dynamic_cast<CLayer*>(layers->Layer(i - 1));
            if (here && below && layer->LayerHasPaintMap() && below->LayerHasPaintMap() &&
                !SamePaper(here->PaperTexture(), below->PaperTexture()))
                paper = 1;
        }
        // Set for the bottom layer of a full save and nowhere else. Both save calls below get the
        // same paper and first values and must stay in step.
        const long first = i == 0 && m_fFull ? 1 : 0;
        // The layer is lent the progress display, which is why this loop makes no Advance() call
        // of its own.
        if (long r = layer->SaveLayerData(&m_Stream, paper, first, nullptr, m_pProgress.get()))
            return r;
        if (m_fFull)
            if (long r = layer->SaveRedundantLayerDataForQK2(&m_Stream, paper, first, m_pProgress.get()))
                return r;
    }
    // An index a deletion left outside the stack is brought back and kept.
    const int32_t active = count > 0 ? std::clamp<int32_t>(layers->m_nActiveLayer, 0, int32_t(count - 1)) : 0;
    // std::clamp needs its low bound not above its high one, hence the separate 0 for an empty
    // stack. With 3 layers an index of 5 becomes 2 and -1 becomes 0. The result is also put back
    // into the live layer manager, so a save can change the active layer.
    layers->m_nActiveLayer = active;
    return Record(CQK3ProjectIO::tagActiveLayer, active);
}

long CWriter::Tracing()
{
    if (!Selected(CQK3ProjectIO::kSelectTracing))
        return 0;
    int32_t shown = 0, autoTrace = 0, fitMode = 1;
    float opacity = 1.0f, scale = 1.0f, extra = 0.0f;
    gCPoint offset;
    gCString path;
    // Each value the tracing manager does not answer is written at its
    // default.
    (void)ToBackbone(msgTracingVisibility, nullptr, At(&shown), 0);
    (void)ToBackbone(msgTracingAutoTrace, nullptr, At(&autoTrace), 0);
    (void)ToBackbone(msgTracingTransformMode, nullptr, At(&fitMode), 0);
    (void)ToBackbone(msgTracingOpacity, nullptr, At(&opacity), 0);
    (void)ToBackbone(msgTracingScale, nullptr, At(&scale), 0);
    (void)ToBackbone(msgTracingExtra, nullptr, At(&extra), 0);
    (void)ToBackbone(msgTracingOffset, nullptr, At(&offset), 0);
    (void)ToBackbone(msgTracingPath, nullptr, At(&path), 0);
    // The visibility is reduced to 0 or 1, while the other values go out as they were answered.
    if (long r = Record(CQK3ProjectIO::tagTracingShown, int32_t(shown != 0)))
        return r;
    if (long r = Record(CQK3ProjectIO::tagTracingAutoTrace, autoTrace))
        return r;
    if (long r = Record(CQK3ProjectIO::tagTracingFitMode, fitMode))
        return r;
    if (long r = Record(CQK3ProjectIO::tagTracingOpacity, opacity))
        return r;
    if (long r = Record(CQK3ProjectIO::tagTracingScale, scale))
        return r;
    if (long r = Record(CQK3ProjectIO::tagTracingExtra, extra))
        return r;
    if (long r = Record(CQK3ProjectIO::tagTracingOffset, offset))
        return r;
    // Without a picture this block is left out, but the settings around it and the path are still
    // written. Here a failed encoding ends the save, unlike in Pictures(), where the images are
    // just previews.
    if (m_pTracingImage && m_pTracingImage->HasPixels())
    {
        const long dpi = gCImageIO::m_sDefaultSaveParams.m_nHorizontalResolution;
        if (long r = WritePng(m_Scratch.Begin(), *m_pTracingImage, dpi))
            return r;
        if (long r = m_Scratch.WriteTo(m_Stream, CQK3ProjectIO::tagTracingPicture))
            return r;
    }
    if (long r = Record(CQK3ProjectIO::tagTracingPath, path))
        return r;
    Advance(1);
    return 0;
}

long CWriter::Owned()
{
    if (Selected(CQK3ProjectIO::kSelectReferences))
        for (int32_t i = 0; i < m_nReferences; ++i)
        {
            // Made anew for each index, so that an unanswered request cannot leave the previous
            // panel in place and save it twice.
            SReferenceAtIndex ask;
            ask.m_nIndex = i;
            (void)ToInterface(msgReferenceAtIndex, nullptr, At(&ask), 0); // no answer: no panel
            if (ask.m_pPanel)
                if (long r = ask.m_pPanel->SaveData(m_Stream))
                    return r;
            // Advances for a missing panel too, because StepCount() counted every index.
            Advance(1);
        }
    if (Selected(CQK3ProjectIO::kSelectStencils))
        for (int32_t i = 0; i < m_nStencils; ++i)
        {
            SFrisketAtIndex ask;
            ask.m_nIndex = i;
            (void)ToInterface(msgFrisketAtIndex, nullptr, At(&ask), 0); // no answer: no stencil
            if (ask.m_pWidget)
                if (long r = ask.m_pWidget->SaveData(m_Stream, 1))
                    return r;
            Advance(1);
        }
    // Without a renderer no record is written, in contrast to the colours, where defaults stand in
    // for a missing backbone.
    if (Selected(CQK3ProjectIO::kSelectRenderer))
        if (CQK3RendererFace* renderer = m_pBackbone ? m_pBackbone->CurrentRenderer() : nullptr)
            if (long r = Record(CQK3ProjectIO::tagRendererOption, int32_t(renderer->m_fOptionFlag != 0)))
                return r;
    // The toolbox comes last, so that its layer objects find their layers
    // when the painting is read; without a toolbox nothing is written.
    if (Selected(CQK3ProjectIO::kSelectToolbox))
    {
        if (CQK4ToolboxFace* box = CQK4ToolboxFace::Installed())
            if (long r = box->WritePersistencyData(&m_Stream, 0))
                return r;
        Advance(1);
    }
    return 0;
}
} // namespace

// Returns 6 for a missing canvas or project, before anything reaches the stream; otherwise the
// result of Run(). The unnamed argument has no effect.
long CQK3ProjectIO::SaveProject(CCanvasFace* canvas, CProjectInfo* project, long, gCStream& stream,
                                uint32_t selection)
{
    // Raised before the arguments are checked and held through the whole save. Its destructor
    // restores the former value on each way out, so a save inside another painting-file operation
    // does not clear the outer one's flag.
    CActiveScope active;
    if (!canvas || !project)
        return 6;
    CWriter writer(*canvas, *project, stream, selection);
    return writer.Run();
}
