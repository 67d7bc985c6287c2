// Saving the backbone's painting, exporting its composite picture, and the
// earlier generations kept beside a painting file.
#include <memory>
#include <vector>

#include "CAppBase.h"
#include "CCanvasFace.h"
#include "CLayerBase.h"
#include "CLayerManager.h"
#include "CProjectInfo.h"
#include "CQK3ProjectIO.h"
#include "CScriptManagerFace.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "ProjectIOSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"

using namespace ProjectIO;

namespace
{
// The write type of PSD documents.
constexpr int32_t kPsdWriteType = 9;
// Generation letters run from A to Z.
constexpr long kMaxGenerations = 26;
constexpr char16_t kGenerationMark[] = u"_Gen";

// Every paint layer's cells go to disk for the save, which loads each layer
// only while it writes it; afterwards the layers that were in memory come
// back.
class CSpillScope
{
public:
    explicit CSpillScope(CLayerManager* layers)
    {
        const long count = layers ? layers->m_aLayers.GetSize() : 0;
        for (long i = 0; i < count; ++i)
            if (CLayerBase* layer = layers->Layer(i); layer && layer->IsLoaded())
                if (layer->Unload() == 0)
                    m_aSpilled.push_back(layer);
    }
    ~CSpillScope()
    {
        for (CLayerBase* layer : m_aSpilled)
            (void)layer->Load(); // a layer that stays on disk is loaded when it is next needed
    }
    CSpillScope(const CSpillScope&) = delete;
    CSpillScope& operator=(const CSpillScope&) = delete;

private:
    std::vector<CLayerBase*> m_aSpilled;
};

// The name and file the project had, given back unless the save completes.
class CProjectRollback
{
public:
    explicit CProjectRollback(CProjectInfo& project)
        : m_Project(project), m_csName(project.m_csName), m_frFile(project.m_refFile)
    {
    }
    ~CProjectRollback()
    {
        if (m_fKeep)
            return;
        m_Project.m_csName = m_csName;
        m_Project.m_refFile = m_frFile;
    }
    CProjectRollback(const CProjectRollback&) = delete;
    CProjectRollback& operator=(const CProjectRollback&) = delete;
    void Keep() { m_fKeep = true; }

private:
    CProjectInfo& m_Project;
    gCString m_csName;
    gCFRef m_frFile;
    bool m_fKeep = false;
};

// The file's name with any generation mark cut off: the base a generation
// file counts from.
gCString GenerationBase(const gCString& name)
{
    const long n = name.GetLength();
    if (n >= 5 && gCString::CompareStringsNoCase(name.GetMid(n - 5, 4), gCString(kGenerationMark)) == 0)
        return name.GetLeft(n - 5);
    return name;
}

gCFRef NamedLike(const gCFRef& file, const gCString& name)
{
    gCFRef named(file);
    if (named.SetName(name) != 0)
        named.Invalidate();
    return named;
}

// What the writer needs once the file is open: the painting written whole,
// the script being recorded after it, the file closed.
long WritePainting(gCFile& file, CCanvasFace& canvas, CProjectInfo& project, CVTLBackboneFace& backbone)
{
    CSpillScope spilled(canvas.LayerManager());
    if (long r = CQK3ProjectIO::SaveProject(&canvas, &project, 0, file, CQK3ProjectIO::kFullSave))
        return r;
    if (CScriptManagerFace* script = backbone.ScriptManager())
        if (script->State() == CScriptManagerFace::kRecording ||
            script->State() == CScriptManagerFace::kRecordingPaused)
            if (long r = script->PersistScriptFile(file))
                return r;
    return 0;
}
} // namespace

long CQK3ProjectIO::SaveProject(CProjectInfo* request)
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CCanvasFace* canvas = backbone ? backbone->CurrentCanvas() : nullptr;
    if (!canvas)
        return 0;
    CActiveScope active;
    if (!request)
        return 6;
    (void)SetUIDataStatic(msgEndPendingEdits, nullptr, 0); // a notice
    CProjectInfo* project = CurrentProject();
    if (!project)
        return 6;
    gCFile file;
    gCFRef ref = request->m_refFile;
    if (long r = gCFileIO::InitSaveFile(file, ref, nullptr, 2))
        return r == 2 ? kSaveCancelled : r;
    if (ref.FenwixWriteType() == kPsdWriteType)
    {
        const long r = m_pfnPsdExporter ? m_pfnPsdExporter(file, *canvas, *request) : 10;
        if (r)
        {
            (void)file.Discard(); // the old file stays
            return r;
        }
        if (long closed = file.Close())
            return closed;
        return kSavedAsPSD;
    }

    CProjectRollback rollback(*project);
    project->m_csName = request->m_csName.IsEmpty() ? gCString(u"Untitled") : request->m_csName;
    project->m_refFile = ref;
    if (long r = WritePainting(file, *canvas, *project, *backbone))
    {
        (void)file.Discard(); // the old file stays as it was
        return r;
    }
    // Only now is the new file put in the old one's place.
    if (long r = file.Close())
        return r;
    rollback.Keep();
    if (CAppBase::m_pApp)
        CAppBase::m_pApp->FlushRTS();
    gCString path = ref.FileReference();
    (void)SetBackboneDataStatic(msgAddRecentFile, nullptr, At(&path)); // the list is a courtesy
    return 0;
}

long CQK3ProjectIO::ExportImage(CCanvasFace* canvas, gCFRef* target)
{
    if (!canvas)
        return 6;
    gCFRef ref;
    if (target)
        ref = *target;
    else if (long r = gCFileIO::InitSaveFRef(&ref, nullptr))
        return r == 2 ? 0 : r;
    gCFile file;
    if (long r = gCFileIO::InitSaveFile(file, ref, nullptr, 2))
        return r == 2 ? 0 : r;
    if (long r = canvas->CompositeForExport(file, ref.FenwixWriteType()))
    {
        (void)file.Discard(); // no half picture is left behind
        return r;
    }
    return file.Close();
}

gCFRef CQK3ProjectIO::GenerationFile(const gCFRef& file, long k)
{
    gCString name = file.FileName();
    name += kGenerationMark;
    name += char16_t(u'@' + k);
    return NamedLike(file, name);
}

long CQK3ProjectIO::GenerationalAdvance(CProjectInfo* project, uint32_t n)
{
    if (!project || n == 0)
        return 0;
    gCFRef file = project->m_refFile;
    if (!gCFileIO::Verify(file))
        return 0;
    const long count = long(std::min<uint32_t>(n, kMaxGenerations));
    gCFRef oldest = GenerationFile(file, count);
    if (gCFileIO::Verify(oldest))
        (void)gCFileIO::FileDelete(oldest); // a generation that stays is overwritten by nothing
    for (long k = count; k >= 2; --k)
    {
        gCFRef from = GenerationFile(file, k - 1), to = GenerationFile(file, k);
        if (gCFileIO::Verify(from))
            (void)gCFileIO::FileMove(from, to); // what cannot move stays where it was
    }
    gCFRef first = GenerationFile(file, 1);
    return gCFileIO::FileMove(file, first);
}

long CQK3ProjectIO::GenerationalGetAvailableCount(CProjectInfo* project)
{
    if (!project)
        return 6;
    project->m_nGenerationCount = 0;
    const gCFRef& file = project->m_refFile;
    gCFRef base = NamedLike(file, GenerationBase(file.FileName()));
    for (long k = 1; k <= kMaxGenerations; ++k)
    {
        gCFRef generation = GenerationFile(base, k);
        if (!gCFileIO::Verify(generation))
            break;
        ++project->m_nGenerationCount;
    }
    return 0;
}
