// The painting's file routines: new, open, save, import of an image as a
// painting and export of the painting as an image. The backbone does every
// change to the document; these decide when to ask the user, which dialog
// to run, and what to tell when a step fails. Layer import and export are in
// CQK3UIManagerTierFilesLayers.cpp, drops and the quick flip in
// CQK3UIManagerTierFilesDrops.cpp.
#include <algorithm>

#include "CBackdrop.h"
#include "CCanvasInfo.h"
#include "CHideCursor.h"
#include "CImage.h"
#include "CProjectInfo.h"
#include "CQK3CanvasPreset.h"
#include "CQK3CanvasPresetManagerFace.h"
#include "CQK3FileLocationManager.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerTierFilesSupport.h"
#include "CQK3UIManagerTierSupport.h"
#include "CScriptManagerFace.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCImageIO.h"
#include "gCProgress.h"
#include "gCString.h"

using namespace tiercommands;
using namespace filecommands;

namespace
{
// The painting type among the file kinds' own types.
constexpr int32_t kPaintingTypeID = 27;
// The read type of a Photoshop file: it opens as a painting.
constexpr int32_t kPhotoshopReadType = 9;
// The smallest painting an image makes.
constexpr int32_t kSmallestImportSide = 50;
} // namespace

// --- What the routines share ---

bool CQK3UIManager::RefusedWhileRecording(uint32_t commandID)
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    const long state = script ? script->State() : CScriptManagerFace::kIdle;
    if (state != CScriptManagerFace::kRecording && state != CScriptManagerFace::kRecordingPaused)
        return false;
    gCString name = GetLocalisedStringForCommandID(long(commandID));
    if (name.IsEmpty())
        name = GetCommandStringForCommandID(commandID);
    (void)PromptForRecordCancellation(name); // the answer comes back through the prompt
    return true;
}

long CQK3UIManager::PaintingModified(int32_t& modified)
{
    modified = 0;
    return GetBackboneData(msgModified, this, AddressOf(&modified));
}

long CQK3UIManager::ShowSavePrompt(long purpose, long replace)
{
    // A prompt that cannot show is told by ShowPanel; the painting stays.
    (void)ShowPanel(kSavePromptPanel, purpose, nullptr, replace, 1, nullptr);
    return 0;
}

std::optional<long> CQK3UIManager::WaitsForSavePrompt(long purpose, long force, const gCFRef* file,
                                                      long replace)
{
    // The flag is asked even of a forced command: one that cannot tell
    // whether the painting changed goes no further.
    int32_t modified = 0;
    if (long r = PaintingModified(modified))
        return r;
    if (!modified || force)
        return std::nullopt;
    // The prompt's answer runs the command again with this file, without
    // asking again.
    KeepWaitingFile(file);
    return ShowSavePrompt(purpose, replace);
}

long CQK3UIManager::ChooseFileToOpen(const gCFRef* file, long kind, gCFRef& chosen)
{
    if (file)
    {
        chosen = *file;
        return 0;
    }
    if (m_frPaintingFile.IsValid())
    {
        chosen = m_frPaintingFile;
        m_frPaintingFile.Invalidate();
        return 0;
    }
    CQK3FileLocationManager* locations = FileLocationManager();
    if (!locations)
    {
        ReportText(6, kNoFileKindsText);
        return 2;
    }
    const long r = locations->GetFileReferenceForID(kind, 1, &chosen, gCString(), 0);
    if (r == 0 || r == kCancelled)
        return r;
    if (kind == CQK3FileLocationManager::kPaintings)
        ReportText(r, kFileNotChosenText);
    else
        ShowText(16, kImageNotChosenText);
    return 2;
}

long CQK3UIManager::SetPaintingType(gCFRef& file) const
{
    CQK3FileLocationManager* locations = FileLocationManager();
    if (!locations)
        return 6;
    for (const gCFTypeList::sCustomFileType& type : locations->m_aFileTypes)
        if (type.m_nID == kPaintingTypeID)
            return file.SetType(FirstExtension(type.m_csPCType), 0, type.m_nMacType);
    return 6;
}

// --- New, open, save ---

long CQK3UIManager::DoNewFile(long force)
{
    if (RefusedWhileRecording(cidFileNew))
        return 0;
    if (!force)
    {
        int32_t modified = 0;
        if (long r = PaintingModified(modified))
            return r;
        if (modified)
            return ShowSavePrompt(kNewPaintingPurpose);
    }
    // The pane's answer makes the painting; a pane that cannot show is told
    // by ShowPanel.
    (void)ShowPanel(kNewPaintingPanel, 0, nullptr, 0, 1, nullptr);
    return 0;
}

void CQK3UIManager::KeepWaitingFile(const gCFRef* file)
{
    if (file)
        m_frPaintingFile = *file;
    else
        m_frPaintingFile.Invalidate();
}

long CQK3UIManager::DoLoadFile(const gCFRef* file, long force)
{
    if (RefusedWhileRecording(cidFileOpen))
        return 0;
    if (std::optional<long> answer = WaitsForSavePrompt(kOpenPurpose, force, file))
        return *answer;
    gCFRef chosen;
    if (ChooseFileToOpen(file, CQK3FileLocationManager::kPaintings, chosen))
        return 0;
    (void)OpenPainting(chosen); // shown there
    return 0;
}

long CQK3UIManager::OpenPainting(const gCFRef& file)
{
    CProjectInfo painting;
    painting.m_refFile = file;
    // The painting goes by its file's name.
    painting.m_csName = painting.m_refFile.FileName();
    long r = 0;
    {
        CHideCursor hide;
        r = SetBackboneData(msgOpenProject, this, AddressOf(&painting));
    }
    switch (r)
    {
    case 0:
        if (CBackdrop* backdrop = Backdrop())
            (void)backdrop->PassRedraw();
        break;
    case kCancelled:
        break;
    case 6:
        ShowText(16, kPaintingNotOpenedText);
        break;
    case 17:
        ShowText(17, kPaintingUnknownText);
        break;
    default:
        ShowText(r, kPaintingNotOpenedText);
        break;
    }
    return r;
}

long CQK3UIManager::DoSaveFile(long saveAs, const gCFRef* file, long onlyIfNew, bool* saved)
{
    bool done = false;
    struct SAnswer
    {
        bool* m_pSaved;
        bool& m_rDone;
        ~SAnswer()
        {
            if (m_pSaved)
                *m_pSaved = m_rDone;
        }
    } answer{saved, done};

    CProjectInfo* project = nullptr;
    long r = GetBackboneData(msgGetProjectInfo, this, AddressOf(&project));
    if (r == 0 && !project)
        r = 6;
    if (r != 0 && r != kCancelled)
    {
        ReportText(r, kFileNotChosenText);
        return 0;
    }
    if (!project)
    {
        ReportText(6, kFileNotChosenText);
        return 0;
    }

    CProjectInfo record;
    if (file)
    {
        record.m_refFile = *file;
        record.m_csName = record.m_refFile.FileName();
    }
    else if (!saveAs && !project->m_refFile.Volume().IsEmpty())
    {
        // The painting already has its file: saved again only when it
        // changed.
        if (!project->m_fModified || onlyIfNew)
        {
            done = true;
            return 0;
        }
        // A painting file of the old suffix is written under the painting
        // type from now on.
        if (gCString::CompareStringsNoCase(project->m_refFile.Suffix(), ApplicationText(kOldPaintingSuffixText)) == 0)
            (void)SetPaintingType(project->m_refFile); // the old name still saves
        record.m_refFile = project->m_refFile;
        record.m_csName = project->m_csName;
    }
    else
    {
        CQK3FileLocationManager* locations = FileLocationManager();
        if (!locations)
        {
            ReportText(6, kNoFileKindsText);
            return 0;
        }
        gCFRef chosen;
        // The dialog proposes the painting's own name.
        gCString name = project->m_csName;
        if (IsNoText(name))
            name = gCString();
        r = locations->GetFileReferenceForID(CQK3FileLocationManager::kPaintings, 0, &chosen, name, 0);
        if (r == kCancelled)
            return 0;
        if (r)
        {
            ReportText(r, kFileNotChosenText);
            return 0;
        }
        record.m_refFile = chosen;
        record.m_csName = chosen.FileName();
    }

    // The older generations of the file move aside first; a painting whose
    // generations cannot move is still saved.
    (void)SetBackboneData(msgAdvanceGeneration, this, AddressOf(&record));
    r = SetBackboneData(msgSaveProject, this, AddressOf(&record));
    if (r == 0 || r == kSavedAsPhotoshop)
        done = true;
    else if (r != kSaveCancelled)
        ReportText(r, kPaintingNotSavedText);
    return 0;
}

// --- Import and export of the painting ---

long CQK3UIManager::DoFileImport(long force, const gCFRef* file)
{
    if (RefusedWhileRecording(cidFileImport))
        return 0;
    if (std::optional<long> answer = WaitsForSavePrompt(kImportPurpose, force, file))
        return *answer;
    gCFRef chosen;
    if (ChooseFileToOpen(file, CQK3FileLocationManager::kImages, chosen))
        return 0;

    if (chosen.FenwixReadType() == kPhotoshopReadType)
    {
        // A Photoshop file opens as a painting that was never saved as one.
        if (OpenPainting(chosen) == 0)
            (void)SetBackboneData(msgDocumentModified, this, 0); // a mark; nothing to fail
        return 0;
    }

    gCProgress progress(100, ApplicationText(kImportProgressText), 0);
    gCImageIO::CParamsForReadImage params;
    params.m_nHorizontalResolution = 72;
    params.m_nVerticalResolution = 72;
    gCFile in;
    if (long r = in.Open(&chosen, 1))
        return r;
    CImage image;
    if (gCImageIO::ReadImage(in, &image, &params))
    {
        ShowText(16, kImageNotReadText);
        return 0;
    }
    (void)in.Close(); // read only: nothing to lose
    return DoFileImport(image, chosen.FileName(), float(params.m_nHorizontalResolution), progress);
}

long CQK3UIManager::DoFileImport(CImage& image, const gCString& name, float dpi, gCProgress& progress)
{
    (void)progress.SetPos(0.2f); // the import goes on whatever the bar says
    const int32_t width = std::max(image.GetWidth(), kSmallestImportSide);
    const int32_t height = std::max(image.GetHeight(), kSmallestImportSide);
    CProjectInfo project(width, height, nullptr);
    project.m_csName = name;
    project.m_csSecondName = gCString();
    project.m_rResolution = dpi;

    CCanvasInfo canvas;
    const CQK3CanvasPresetManagerFace* presets = CanvasPresetManager();
    if (const CQK3CanvasPreset* current = presets ? presets->CurrentPreset() : nullptr)
        canvas = current->CanvasInfo();
    else
        (void)GetBackboneData(msgCanvasInfo, &canvas, -1); // none: the default canvas
    // The image is the painting: no paper shows through it.
    canvas.m_nPaperOpacity = 0;
    project.m_pCanvasInfo = &canvas;

    (void)SetUIData(msgNewDocumentPending, this, 0); // a notice
    CBackdrop* backdrop = Backdrop();
    if (backdrop)
    {
        (void)backdrop->InvalidateClient(1);
        backdrop->SetRedrawPrevented(1);
    }
    long r = SetBackboneData(msgCreateProject, this, AddressOf(&project));
    if (!r)
    {
        (void)progress.SetPos(0.4f);
        r = SetBackboneData(msgLoadPaintImage, this, AddressOf(&image));
    }
    if (!r)
    {
        (void)progress.SetPos(0.75f);
        r = SetBackboneData(msgCanvasRefresh, this, 1);
    }
    if (!r)
        (void)progress.SetPos(1.0f);
    if (backdrop)
    {
        backdrop->SetRedrawPrevented(0);
        if (!r)
            (void)backdrop->InvalidateClient(1);
    }
    return r;
}

long CQK3UIManager::DoFileExport()
{
    CQK3FileLocationManager* locations = FileLocationManager();
    if (!locations)
    {
        ReportText(6, kNoFileKindsText);
        return 0;
    }
    CProjectInfo* project = nullptr;
    (void)GetBackboneData(msgGetProjectInfo, this, AddressOf(&project)); // none: no name
    gCString name = project ? project->m_csName : gCString();
    if (IsNoText(name))
        name = gCString();
    gCFRef chosen;
    const long r = locations->GetFileReferenceForID(CQK3FileLocationManager::kImages, 0, &chosen, name, 0);
    if (r == kCancelled)
        return 0;
    if (r)
    {
        ShowText(16, kLayerExportFailedText);
        return 0;
    }
    return SetBackboneData(msgExportImage, this, AddressOf(&chosen));
}
