// The painting file's reader: the open command's three kinds of file, the
// header check and the block loop. What each block does is in
// CQK3ProjectIOBlocks.cpp.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "CAppBase.h"
#include "CBlockStream.h"
#include "CCanvasFace.h"
#include "CLayerManager.h"
#include "CProjectInfo.h"
#include "CQK3RendererFace.h"
#include "CQK3ProjectIO.h"
#include "CScriptManagerFace.h"
#include "CStagingCanvas.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "ProjectIOSupport.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCProgress.h"
#include "gCPsdIO.h"

using namespace ProjectIO;

namespace
{
// The title of the open's progress display.
constexpr uint32_t kLoadProgressTitleID = 3000000203u;
constexpr long kProgressSteps = 100;
// The bar's share of reading a painting file whole; making the new painting
// and drawing it take the next part, the file's other blocks the rest.
constexpr float kReadShare = 0.6f;
constexpr float kMadeShare = 0.8f;
constexpr float kOwnersShare = 0.9f;
constexpr int64_t kBlockHeaderBytes = 12;

CCanvasFace* BackboneCanvas()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->CurrentCanvas() : nullptr;
}

CScriptManagerFace* ScriptManager()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->ScriptManager() : nullptr;
}

// Header lines are short; a longer one is no header.
constexpr long kMaxHeaderLine = 256;

// One header line as 8-bit text without its line end: 0, or 1 when it
// cannot be read. A painting written to a file ends each line with CR LF, one
// written to memory adds a zero byte; either is read from either kind of
// stream. Whether the first line has the zero says whether the second has
// it, since the version word after the second line may begin with a zero
// byte of its own.
long ReadHeaderLine(gCStream& stream, gCString& line, bool& zeroAfter, bool first)
{
    gCString text;
    for (long n = 0;; ++n)
    {
        uint8_t byte = 0;
        if (n > kMaxHeaderLine || stream.ReadUint8(byte) != 0)
            return 1;
        if (byte == '\n' || byte == 0)
            break;
        text += char16_t(byte);
    }
    if (text.GetLength() > 0 && text[text.GetLength() - 1] == u'\r')
        text = text.GetLeft(text.GetLength() - 1);
    // The zero byte a memory stream puts after the line end.
    if (first)
    {
        const int64_t at = stream.GetFilePos();
        uint8_t next = 1;
        zeroAfter = stream.ReadUint8(next) == 0 && next == 0;
        if (!zeroAfter)
            (void)stream.SetFilePos(at); // not a zero: it belongs to what follows
    }
    else if (zeroAfter)
    {
        uint8_t zero = 0;
        if (stream.ReadUint8(zero) != 0)
            return 1;
    }
    line = text;
    return 0;
}

// The two header lines of a painting of this format: 0; 1 when they cannot
// be read; 17 for another file's.
long ReadPaintingHeader(gCStream& stream)
{
    gCString line;
    bool zero = false;
    if (ReadHeaderLine(stream, line, zero, true))
        return 1;
    if (line != gCString(CQK3ProjectIO::kHeaderLine))
        return 17;
    if (ReadHeaderLine(stream, line, zero, false))
        return 1;
    return line == gCString(CQK3ProjectIO::kProductLine) ? 0 : 17;
}

bool IsTrimmed(char16_t unit)
{
    return unit == u'\t' || unit == u' ' || unit == u'\r' || unit == u'\n';
}

gCString Trimmed(const gCString& text)
{
    long first = 0, last = text.GetLength();
    while (first < last && IsTrimmed(text[first]))
        ++first;
    while (last > first && IsTrimmed(text[last - 1]))
        --last;
    return text.GetMid(first, last - first);
}

void RebuildGroups(CCanvasFace* canvas)
{
    if (CLayerManager* layers = canvas ? canvas->LayerManager() : nullptr)
        layers->RebuildLayerGroupInfo();
}

// The open painting's record takes the size and name of the one that has
// replaced it (the backbone's record has them from the new painting
// already).
void TakeSizeAndName(CProjectInfo& project, const CProjectInfo& incoming)
{
    project.m_nWidth = incoming.m_nWidth;
    project.m_nHeight = incoming.m_nHeight;
    project.m_csName = incoming.m_csName;
}

// The project after an open that failed once its document was replaced:
// it names no file, so that a later save asks for one instead of writing
// over the file that could not be read.
void ForgetFile(CProjectInfo* project)
{
    if (project)
        project->m_refFile.Invalidate();
}
} // namespace

CProjectInfo* CQK3ProjectIO::CurrentProject()
{
    CProjectInfo* project = nullptr;
    (void)GetBackboneDataStatic(msgGetProjectInfo, nullptr, At(&project)); // no backbone: none
    return project;
}

// ---------------------------------------------------------------------------
// The open command

long CQK3ProjectIO::ImportV1Project(CProjectInfo* request)
{
    CActiveScope active;
    struct CScaleReset
    {
        ~CScaleReset() { CQK3ProjectIO::m_rScriptLoadScale = 1.0f; }
    } scaleReset;
    if (!request)
        return 6;
    m_fLayerDataLoaded = 0;
    m_fDocumentMade = 0;
    gCFile file;
    gCFRef ref = request->m_refFile;
    if (long r = gCFileIO::InitLoadFile(file, ref, nullptr, 1))
        return r;
    gCString path = ref.FileReference();
    (void)SetBackboneDataStatic(msgRemoveRecentFile, nullptr, At(&path)); // the list is a courtesy

    CProjectInfo* project = CurrentProject();
    CCanvasFace* canvas = BackboneCanvas();
    long result = 0;
    const bool psd = canvas && project && gCPsdIO::TypeOf(file);
    if (psd)
    {
        // The document gets a record of its own: the open painting keeps its
        // name and size until the document has been read whole.
        CProjectInfo incoming;
        incoming.m_nWidth = incoming.m_nHeight = 0;
        incoming.m_csName = request->m_csName;
        incoming.m_rResolution = project->m_rResolution;
        incoming.m_nUnits = project->m_nUnits;
        result = m_pfnPsdImporter ? m_pfnPsdImporter(file, *canvas, incoming) : 10;
        if (result)
            return result;
        TakeSizeAndName(*project, incoming);
        (void)canvas->ProcessData(msgClearTracingImage, nullptr, 0, 1); // nothing to clear is fine
        (void)SetBackboneDataStatic(msgAddRecentFile, nullptr, At(&path));
        // An imported picture has no painting file of its own.
        ForgetFile(project);
    }
    else
    {
        (void)file.SetReadWriteTextAsAscii(1);
        gCString line1, line2;
        bool zero = false;
        if (ReadHeaderLine(file, line1, zero, true) || ReadHeaderLine(file, line2, zero, false))
            return 1;
        if (line1 != gCString(kHeaderLine))
            return 17;
        const gCString product = Trimmed(line2);
        if (product == gCString(kProductLine))
        {
            (void)file.Close(); // read only: nothing to lose
            return LoadProject(request);
        }
        if (product != gCString(kFirstGenerationLine) && product != gCString(kFirstGenerationLineOther))
            return 17;
        result = ImportFirstGeneration(file, *request);
        // Nothing was replaced: the painting stays as it was.
        if (result && !m_fDocumentMade)
            return result;
    }
    gCProgress progress(0, gCString(), 1);
    (void)SetBackboneDataStatic(msgColourChanged, nullptr, 0); // notices: nothing to answer
    if (result == 0)
        (void)SetBackboneDataStatic(msgAddRecentFile, nullptr, At(&path));
    RebuildGroups(BackboneCanvas());
    const long shown = SetBackboneDataStatic(msgCanvasRefresh, nullptr, 1);
    if (result)
    {
        ForgetFile(project);
        return result;
    }
    // A first-generation file becomes the painting's file only once it is
    // read whole; an imported PSD has none.
    if (project && !psd)
        project->m_refFile = ref;
    return shown;
}

long CQK3ProjectIO::LoadProject(CProjectInfo* request)
{
    CActiveScope active;
    if (!request)
        return 6;
    m_fLayerDataLoaded = 0;
    m_fDocumentMade = 0;
    gCFile file;
    gCFRef ref = request->m_refFile;
    if (long r = gCFileIO::InitLoadFile(file, ref, nullptr, 1))
        return r;
    CProjectInfo* project = CurrentProject();
    CCanvasFace* canvas = BackboneCanvas();
    if (!project || !canvas)
        return 6;

    // The painting is read whole into a canvas of its own first: a file cut
    // short, or one whose layers cannot be read, leaves the open painting
    // as it was, its history and its name with it.
    gCProgress progress(kProgressSteps, TableText(kLoadProgressTitleID), 0);
    CStagingCanvas staged;
    CProjectInfo incoming;
    incoming.m_rResolution = project->m_rResolution;
    incoming.m_nUnits = project->m_nUnits;
    std::vector<SDeferredBlock> deferred;
    const long read = ReadBlocks(file, file.GetFileLength(), request->m_csName, &incoming, &staged, progress,
                                 &deferred, kReadShare);
    m_rScriptLoadScale = 1.0f;
    if (read)
        return read;
    // Without a document block the file holds no painting to open.
    if (!m_fDocumentMade)
        return 17;
    if (CScriptManagerFace* script = ScriptManager())
        if (long r = script->PrepareForUnpersistency())
            return r;
    if (long r = ReplaceDocument(incoming, staged, *canvas))
    {
        if (r != 5)
            return r;
        // Replaced without its coloured paper: said, and the rest is read.
        ReportError(r);
    }
    TakeSizeAndName(*project, incoming);
    (void)progress.SetPos(kMadeShare); // the open goes on whatever the bar says

    // The painting is the file's now; its other blocks go to their owners.
    const long loaded = ReadDeferredBlocks(file, deferred, request->m_csName, project, canvas, progress);
    (void)progress.SetPos(kOwnersShare);
    m_rScriptLoadScale = 1.0f;
    if (loaded)
    {
        // What was read shows, under no file.
        ForgetFile(project);
        RebuildGroups(canvas);
        (void)SetBackboneDataStatic(msgCanvasRefresh, nullptr, 1); // the failure is the one to answer
        return loaded;
    }
    // Only a complete load makes the painting the file's.
    project->m_refFile = ref;
    gCString path = ref.FileReference();
    (void)SetBackboneDataStatic(msgFitView, nullptr, 0);                // notices: nothing to answer
    (void)SetBackboneDataStatic(msgColourChanged, nullptr, 0);
    (void)SetBackboneDataStatic(msgAddRecentFile, nullptr, At(&path));
    RebuildGroups(BackboneCanvas());
    (void)SetBackboneDataStatic(msgCanvasRefresh, nullptr, 1); // a render failure shows on screen, not here
    (void)progress.SetPos(1.0f);
    if (CAppBase::m_pApp)
        CAppBase::m_pApp->FlushRTS();
    CScriptManagerFace* script = ScriptManager();
    return script ? script->ApplyUnpersistency() : 0;
}

long CQK3ProjectIO::CheckWholePainting(const gCFRef& file)
{
    gCFile stream;
    gCFRef ref = file;
    if (long r = gCFileIO::InitLoadFile(stream, ref, nullptr, 1))
        return r;
    if (long r = ReadPaintingHeader(stream))
        return r;
    uint32_t version = 0;
    if (stream.ReadUint32(version))
        return 17;
    const int64_t end = stream.GetFileLength();
    bool document = false;
    for (int64_t at = stream.GetFilePos(); at < end;)
    {
        uint32_t tag = 0;
        int64_t size = 0;
        if (end - at < kBlockHeaderBytes || stream.ReadUint32(tag) != 0 || stream.ReadInt64(size) != 0)
            return 17;
        if (size < 0 || size > end - at - kBlockHeaderBytes)
            return 17;
        const int64_t next = at + kBlockHeaderBytes + size;
        // The document comes first: everything after it is read into it.
        if (!document)
        {
            if (tag != tagDocument)
                return 17;
            CBlockStream body(stream, at + kBlockHeaderBytes, next);
            for (uint16_t unit = 1; unit != 0;)
                if (body.ReadUint16(unit))
                    return 17;
            int32_t width = 0, height = 0;
            if (body.ReadInt32(width) || body.ReadInt32(height) || width < kMinDocumentSide ||
                width > kMaxDocumentSide || height < kMinDocumentSide || height > kMaxDocumentSide)
                return 17;
            document = true;
        }
        if (stream.SetFilePos(next))
            return 17;
        at = next;
    }
    return document ? 0 : 17;
}

long CQK3ProjectIO::ReplaceDocument(CProjectInfo& incoming, CStagingCanvas& staged, CCanvasFace& canvas)
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CQK3RendererFace* renderer = backbone ? backbone->CurrentRenderer() : nullptr;
    const int32_t suspended = renderer ? renderer->m_fSuspended : 0;
    if (renderer)
        renderer->m_fSuspended = 1;
    (void)SetUIDataStatic(msgNewDocumentPending, nullptr, 0); // a notice
    const long made = SetBackboneDataStatic(msgCreateProject, nullptr, At(&incoming));
    if (renderer)
        renderer->m_fSuspended = suspended;
    if (made)
        return made;
    m_fLayerDataLoaded = 1;
    (void)canvas.ProcessData(msgClearTracingImage, nullptr, 0, 1); // nothing to clear is fine
    CLayerManager* layers = canvas.LayerManager();
    return layers ? layers->TakeDocument(staged.m_LayerManager, true) : 6;
}

long CQK3ProjectIO::ReadDeferredBlocks(gCStream& stream, const std::vector<SDeferredBlock>& deferred,
                                       const gCString& name, CProjectInfo* project, CCanvasFace* canvas,
                                       gCProgress& progress)
{
    CLayerManager* layers = canvas ? canvas->LayerManager() : nullptr;
    long failure = 0;
    const float step = (kOwnersShare - kMadeShare) / float(std::max<size_t>(deferred.size(), 1));
    float reached = kMadeShare;
    for (const SDeferredBlock& block : deferred)
    {
        // A layer read here reports its own way through its block as its
        // share of this part of the bar.
        progress.SetSpan(reached, reached + step);
        reached += step;
        const int64_t at = block.m_nBody - kBlockHeaderBytes, next = block.m_nBody + block.m_nLength;
        if (stream.SetFilePos(block.m_nBody))
        {
            progress.SetSpan(0.0f, 1.0f);
            return 16;
        }
        long r = 0;
        long index = m_nLoadingLayer;
        {
            CBlockStream body(stream, at, next);
            if (!block.m_pLayer)
                r = ParseBlock(body, block.m_nTag, uint64_t(block.m_nLength), project, canvas, progress);
            else if ((index = layers ? layers->LayerIndex(block.m_pLayer) : -1) >= 0)
            {
                // A sticker layer's data or properties, into the layer kept
                // for them: its sheets have come with the painting's pool.
                r = block.m_pLayer->LoadLayerData(&body, block.m_nLength, &progress);
                block.m_pLayer->SetLayerTypeUnfixed(0);
            }
        }
        progress.SetSpan(0.0f, 1.0f);
        if (r)
        {
            gCString text(u"File = ");
            text += name;
            text += u"     Layer = ";
            text += index;
            ReportError(16, text);
            failure = 16;
        }
    }
    return failure;
}

// ---------------------------------------------------------------------------
// A painting in a stream

long CQK3ProjectIO::LoadProjectDocumentData(gCStream& stream, int64_t length, const gCString& name,
                                            CProjectInfo* project, CCanvasFace* canvas)
{
    gCProgress progress(kProgressSteps, TableText(kLoadProgressTitleID), 0);
    return ReadBlocks(stream, length, name, project, canvas, progress, nullptr, 1.0);
}

namespace
{
// The blocks of the painting itself, read into the staging canvas; any other
// waits until the painting has replaced the open one.
bool IsPaintingBlock(uint32_t tag)
{
    switch (tag)
    {
    case CQK3ProjectIO::tagDocument:
    case CQK3ProjectIO::tagPaintLayer:
    case CQK3ProjectIO::tagGroupLayer:
    case CQK3ProjectIO::tagTextLayer:
    case CQK3ProjectIO::tagStickerLayer:
    case CQK3ProjectIO::tagPaintLayerProperties:
    case CQK3ProjectIO::tagOtherLayerProperties:
    case CQK3ProjectIO::tagRedundantMarker:
    case CQK3ProjectIO::tagActiveLayer:
    case CQK3ProjectIO::tagBasePaper:
        return true;
    default:
        return false;
    }
}

// Sets the list of blocks left for later for a read's length.
class CDeferring
{
public:
    explicit CDeferring(std::vector<CQK3ProjectIO::SDeferredBlock>* deferred)
        : m_pBefore(CQK3ProjectIO::m_pDeferredBlocks)
    {
        CQK3ProjectIO::m_pDeferredBlocks = deferred;
    }
    ~CDeferring() { CQK3ProjectIO::m_pDeferredBlocks = m_pBefore; }
    CDeferring(const CDeferring&) = delete;
    CDeferring& operator=(const CDeferring&) = delete;

private:
    std::vector<CQK3ProjectIO::SDeferredBlock>* m_pBefore;
};
} // namespace

long CQK3ProjectIO::ReadBlocks(gCStream& stream, int64_t length, const gCString& name, CProjectInfo* project,
                               CCanvasFace* canvas, gCProgress& progress, std::vector<SDeferredBlock>* deferred,
                               double share)
{
    if (!project)
        return 6;
    CDeferring deferring(deferred);
    m_fLayerDataLoaded = 0;
    const int64_t start = stream.GetFilePos();
    const int64_t end = start + std::max<int64_t>(0, std::min(length, Remaining(stream)));
    if (long r = ReadPaintingHeader(stream))
        return r;
    // A painting read whole leaves the open one's tracing image until it
    // replaces it.
    if (canvas && !deferred)
        (void)canvas->ProcessData(msgClearTracingImage, nullptr, 0, 1); // nothing to clear is fine
    project->m_nWidth = project->m_nHeight = 0;
    project->m_csName = name;
    m_fBasePaperLoaded = 0;
    uint32_t version = 0;
    if (long r = stream.ReadUint32(version))
        return r;
    m_nUnpersistFileVersion = int32_t(version);
    m_nLoadingLayer = 0;
    m_fNextPaintLayerRedundant = 0;
    ResetLayerPlacement();

    long failure = 0;
    for (;;)
    {
        const int64_t at = stream.GetFilePos();
        if (stream.FileEnd() || at >= end || end - at < kBlockHeaderBytes)
            break;
        uint32_t tag = 0;
        int64_t size = 0;
        if (stream.ReadUint32(tag) != 0 || stream.ReadInt64(size) != 0)
            break;
        // A block running past the painting ends it: what came before stays,
        // unless the painting is to be read whole.
        if (size < 0 || size > end - at - kBlockHeaderBytes)
        {
            if (deferred)
                return 16;
            break;
        }
        const int64_t next = at + kBlockHeaderBytes + size;
        long r = 0;
        if (deferred && !IsPaintingBlock(tag))
        {
            try
            {
                deferred->push_back({tag, at + kBlockHeaderBytes, size, nullptr});
            }
            catch (const std::bad_alloc&)
            {
                return 5;
            }
        }
        else
        {
            // A layer reports how far it stands through its own block, as a
            // fraction of the block's end: that is its share of the
            // painting, so its end is not the painting's and the bar goes on
            // growing over the layers after it.
            const double whole = double(end - start);
            progress.SetSpan(float(share * double(-start) / whole), float(share * double(next - start) / whole));
            CBlockStream body(stream, at, next);
            r = ParseBlock(body, tag, uint64_t(size), project, canvas, progress);
            progress.SetSpan(0.0f, 1.0f);
        }
        if (r)
        {
            // A refused document leaves nothing to read the rest into.
            if (tag == tagDocument)
                return r;
            // A painting read whole is refused whole.
            if (deferred)
                return 16;
            gCString text(u"File = ");
            text += name;
            text += u"     Layer = ";
            text += long(m_nLoadingLayer);
            ReportError(16, text);
            failure = 16;
        }
        if (stream.SetFilePos(next))
        {
            if (deferred)
                return 16;
            break;
        }
        (void)progress.SetPos(float(share * double(next - start) / double(end - start))); // a cancelled load goes on
    }
    return failure;
}

long CQK3ProjectIO::LoadProject(gCStream& stream, int64_t length, float scale, CProjectInfo* project,
                                CCanvasFace* canvas)
{
    CActiveScope active;
    m_rScriptLoadScale = scale;
    m_fDocumentMade = 0;
    const long loaded = LoadProjectDocumentData(stream, length, gCString(), project, canvas);
    m_rScriptLoadScale = 1.0f;
    if (loaded)
        return loaded;
    if (canvas && project->m_nWidth == 0)
        project->m_nWidth = canvas->DocumentWidth();
    if (canvas && project->m_nHeight == 0)
        project->m_nHeight = canvas->DocumentHeight();
    if (!m_fLayerDataLoaded)
        return 0;
    RebuildGroups(canvas);
    if (canvas && canvas->Type() != 0)
        (void)canvas->ProcessData(msgCanvasRefresh, CVTLBackboneFace::Current(), 0, 1); // shows on screen
    else
        (void)SetBackboneDataStatic(msgCanvasRefresh, nullptr, 1); // shows on screen
    return 0;
}
