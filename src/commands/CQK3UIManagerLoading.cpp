// The commands that bring outside files in: a custom colour picker, the
// tracing image, stencils and rulers, brush files and resource packages;
// and the manual's pages handed to the system's launcher. The
// loaders that take a file first let the user choose and check it, then run
// their stream command, which calls them again with the open file.
#include <utility>

#include "CFrisketConstructionInfo.h"
#include "CImage8.h"
#include "CQK3FileLocationManager.h"
#include "CQK3FrisketManagerFace.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerTierFilesSupport.h"
#include "CQK3UIManagerTierSupport.h"
#include "CScriptManagerFace.h"
#include "CVTLApp.h"
#include "CVTLBackboneFace.h"
#include "CollectionPaths.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFRelative.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCImageIO.h"
#include "gCProgress.h"
#include "gCString.h"

using namespace tiercommands;
using namespace filecommands;

namespace
{
constexpr uint32_t kLoadCustomPickerFromStream = 0xB2DFA1C8;
constexpr uint32_t kLoadTraceImageFromStream = 0xB2DFA1C9;
constexpr uint32_t kLoadStencilFromStream = 0xB2DFA1CA;
// To the interface: the pod's picker reads a custom picker from the stream.
constexpr uint32_t kLoadCustomPicker = 0xFF00110B;

constexpr long kBrushImportPanel = 128800;
constexpr long kPackageInstallerPanel = 129000;

// The application's texts (wording in the string files).
constexpr uint32_t kNotChosenOrOpenedText = 0xB2D05EF2;
constexpr uint32_t kNotAnImageText = 0xB2D05EEE;
constexpr uint32_t kPackageNotChosenText = 0xB2D05EF0;
constexpr uint32_t kNotAPackageText = 0xB2D05EF1;
// Said when no installer pane is there to list a package: nothing installs.
constexpr uint32_t kPackageInstallUnavailableText = 0xB2D0619C;
constexpr uint32_t kHelpNotOpenedText = 0xB2D05F08;
constexpr uint32_t kSupportNotOpenedText = 0xB2D05F09;
constexpr uint32_t kPageNotOpenedText = 0xB2D05F0A;
constexpr uint32_t kHelpFileNameText = 0xB2D05E02;
constexpr uint32_t kSupportPageText = 0xB2D05E04;
constexpr uint32_t kMemberPageText = 0xB2D05E06;
constexpr uint32_t kForumPageText = 0xB2D05E07;

// A brush file of the image editor: a big-endian 16-bit version first, one
// of those its files are known to carry.
bool IsBrushFile(gCFile& file)
{
    unsigned char head[2] = {};
    if (file.Rewind() || file.ReadBlock(head, 2))
        return false;
    const int version = head[0] << 8 | head[1];
    return version == 1 || version == 2 || version == 6 || version == 7 || version == 10;
}

// An image whose header declares more than the readers decode is refused
// before anything is allocated for it; one that declares no size ahead is
// left to its reader's own limits.
bool TooLarge(gCStream& stream)
{
    int32_t width = 0, height = 0;
    return gCImageIO::GetImageSize(stream, width, height) == 0 && !gCImageIO::WithinSizeLimit(width, height);
}

// An image the loaders take: one the readers know, of a size they decode.
bool LoadableImage(gCStream& stream)
{
    return gCImageIO::IsImage(stream) && !TooLarge(stream);
}

bool Recording()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    return script && script->State() == CScriptManagerFace::kRecording;
}

CScriptManagerFace* ScriptManagerNow()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->ScriptManager() : nullptr;
}

// Opens the manual's page the text names: the chosen language's own copy
// first, else the one shipped under the resource folder. A page in neither
// place is shown with the full path tried last, so it can be put back; one
// the launcher refuses, with the failure's text. A provider's web address in
// the text's place is opened as it is.
long OpenManualPage(uint32_t nameText, uint32_t failure)
{
    const gCString name = ApplicationText(nameText);
    if (CVTLApp::IsWebAddress(name))
    {
        if (long r = gCFileIO::URLExecute(name))
            ShowText(r, failure);
        return 0;
    }
    gCFRef candidate;
    long found = 24;
    auto* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp);
    gCFolderRef language;
    if (app)
        found = app->GetCurrentPigmoraLanguageFolder(&language);
    if (!found && !language.GetFileRef(name, candidate) && gCFileIO::Verify(candidate))
    {
        if (long r = gCFileIO::OSExecute(candidate, gCString()))
            ShowText(r, failure);
        return 0;
    }
    gCString relative = ApplicationText(kResourceFolderText);
    relative += u':';
    relative += name;
    gCFRelative shipped(relative, 0);
    if (!gCFileIO::Verify(shipped))
    {
        gCString message = shipped.Path();
        if (message.IsEmpty() || message[message.GetLength() - 1] != u'/')
            message += u'/';
        message += shipped.FullName();
        message += u"\n\n";
        message += ApplicationText(failure);
        if (CAppBase::m_pApp)
            (void)CAppBase::m_pApp->ShowErrorMessage(found ? found : 22, message);
        return 0;
    }
    if (long r = gCFileIO::OSExecute(shipped, gCString()))
        ShowText(r, failure);
    return 0;
}
} // namespace

long CQK3UIManager::OpenChosenFile(long kind, gCFRef& chosen, gCFile& file)
{
    CQK3FileLocationManager* locations = FileLocationManager();
    if (!locations)
    {
        ReportText(6, kNotChosenOrOpenedText);
        return kCancelled;
    }
    const long r = locations->GetFileReferenceForID(kind, 1, &chosen, gCString(), 0);
    if (r == kCancelled)
        return kCancelled;
    if (r)
    {
        ReportText(r, kNotChosenOrOpenedText);
        return kCancelled;
    }
    if (long opened = file.Open(&chosen, 1))
    {
        ReportText(opened, kNotChosenOrOpenedText);
        return kCancelled;
    }
    return 0;
}

long CQK3UIManager::LoadCustomColourPicker(gCStream* stream)
{
    if (stream)
        return SetUIData(kLoadCustomPicker, this, AddressOf(stream));
    gCFRef chosen;
    gCFile file;
    if (OpenChosenFile(CQK3FileLocationManager::kCustomPickers, chosen, file))
        return 0;
    if (gCImageIO::IsImage(file))
        (void)ExecuteCommand(kLoadCustomPickerFromStream, AddressOf(&file), this, 1); // shown there
    else
        ReportText(24, kNotAnImageText);
    return 0;
}

long CQK3UIManager::LoadTracingImage(gCStream* stream)
{
    if (stream)
    {
        if (TooLarge(*stream))
        {
            ReportText(24, kNotAnImageText);
            return 0;
        }
        gCProgress progress(100, gCString(), 0);
        if (long r = SetBackboneData(msgLoadTracingImage, this, AddressOf(stream)))
            return r;
        (void)progress.SetPos(0.5f); // the load goes on whatever the bar says
        if (STracingStart* start = std::exchange(m_pTracingStart, nullptr))
        {
            // The settings are the tracing manager's: one it does not take
            // leaves the picture shown.
            (void)SetBackboneData(msgTracingScale, this, AddressOf(&start->m_rScale));
            (void)SetBackboneData(msgTracingOffset, this, AddressOf(&start->m_ptOffset));
            (void)SetBackboneData(msgTracingPath, this, AddressOf(&start->m_csPath));
        }
        if (long r = SetBackboneData(msgTracingVisibility, this, 1))
            return r;
        if (Recording())
            return ScriptManagerNow()->ScriptLoadTracingImage(*stream);
        return 0;
    }
    gCFRef chosen;
    gCFile file;
    if (OpenChosenFile(CQK3FileLocationManager::kTracingImages, chosen, file))
        return 0;
    if (!LoadableImage(file))
    {
        ReportText(24, kNotAnImageText);
        return 0;
    }
    // A new tracing image starts at half scale, unmoved, and names its file
    // as the tracing path: all three once it has loaded.
    STracingStart start;
    start.m_csPath = chosen.FileReference();
    m_pTracingStart = &start;
    (void)ExecuteCommand(kLoadTraceImageFromStream, AddressOf(&file), this, 1); // shown there
    m_pTracingStart = nullptr;
    return 0;
}

long CQK3UIManager::LoadStencil(CFrisketConstructionInfo* construction)
{
    if (!construction)
        return 6;
    if (!construction->m_pStream)
    {
        gCFRef chosen;
        gCFile file;
        if (OpenChosenFile(CQK3FileLocationManager::kStencils, chosen, file))
            return 0;
        if (!LoadableImage(file))
        {
            ReportText(24, kNotAnImageText);
            return 0;
        }
        construction->m_pStream = &file;
        (void)ExecuteCommand(kLoadStencilFromStream, AddressOf(construction), this, 1); // shown there
        construction->m_pStream = nullptr; // the file closes here
        return 0;
    }
    CQK3FrisketManagerFace* stencils = FrisketManager();
    if (!stencils)
        return 6;
    if (TooLarge(*construction->m_pStream))
    {
        ReportText(24, kNotAnImageText);
        return 0;
    }
    auto* image = new CImage8;
    if (long r = gCImageIO::ReadImage(*construction->m_pStream, image))
    {
        delete image;
        ReportText(r, kNotAnImageText);
        return 0;
    }
    CFrisketWidgetFace* widget =
        stencils->CreateFrisket(image, 0, construction->m_nKind, construction->m_nX, construction->m_nY,
                                construction->m_csName);
    construction->m_pWidget = widget;
    if (!widget)
        delete image; // the manager takes the image only with the stencil it makes
    else if (construction->WantsPlacementRequest())
        (void)SetBackboneData(msgProtectStencilLoaded, this, AddressOf(widget)); // the stencil stays
    if (Recording())
        (void)ScriptManagerNow()->ScriptFrisketAdded(widget, construction->m_pStream); // the stencil stays
    return 0;
}

long CQK3UIManager::CreateRuler(CFrisketConstructionInfo* construction)
{
    const int32_t x = construction ? construction->m_nX : CFrisketConstructionInfo::kUnplaced;
    const int32_t y = construction ? construction->m_nY : CFrisketConstructionInfo::kUnplaced;
    CQK3FrisketManagerFace* stencils = FrisketManager();
    if (!stencils)
        return 6;
    CFrisketWidgetFace* widget = stencils->CreateFrisket(nullptr, 1, 1, x, y, gCString());
    if (widget)
        (void)SetBackboneData(msgProtectStencilLoaded, this, AddressOf(widget)); // the ruler stays
    if (construction)
        construction->m_pWidget = widget;
    if (Recording())
        (void)ScriptManagerNow()->ScriptFrisketAdded(widget, nullptr); // the ruler stays
    return 0;
}

long CQK3UIManager::DoPSBrushImport()
{
    gCFRef chosen;
    gCFile file;
    if (OpenChosenFile(CQK3FileLocationManager::kPhotoshopBrushes, chosen, file))
        return 0;
    // The pane copies the file into the brushes: only a brush file under a
    // name that stays inside a folder gets that far.
    const bool brushes = IsBrushFile(file);
    (void)file.Close(); // read only: nothing to lose
    if (!brushes || !CollectionPaths::IsSafeName(chosen.FileName()))
    {
        ReportText(24, kNotChosenOrOpenedText);
        return 0;
    }
    // The pane takes its own copy while it is set up.
    (void)ShowPanel(kBrushImportPanel, AddressOf(&chosen), this, 0, 1, nullptr); // told there
    return 0;
}

long CQK3UIManager::InstallPackageFile(const gCFRef* given)
{
    gCFRef chosen;
    if (given)
    {
        if (chosen.SetFileReference(given->FileReference()))
        {
            ReportText(17, kNotChosenOrOpenedText);
            return 0;
        }
    }
    else
    {
        CQK3FileLocationManager* locations = FileLocationManager();
        const long r = locations ? locations->GetFileReferenceForID(CQK3FileLocationManager::kResourcePackages, 1,
                                                                      &chosen, gCString(), 0)
                                 : 6;
        if (r == kCancelled)
            return 0;
        if (r)
        {
            ReportText(r, kPackageNotChosenText);
            return 0;
        }
    }
    if (!gCFileIO::Verify(chosen))
    {
        ReportText(17, kNotChosenOrOpenedText);
        return 0;
    }
    gCFile file;
    if (long r = file.Open(&chosen, 1))
    {
        ReportText(r, kNotChosenOrOpenedText);
        return 0;
    }
    // The installer copies what the package holds: only a package, under a
    // name that stays inside a folder, gets that far.
    const bool package = m_pfnIsPackageFile && m_pfnIsPackageFile(file);
    (void)file.Close(); // read only: nothing to lose
    if (!package || !CollectionPaths::IsSafeName(chosen.FileName()))
    {
        ReportText(17, kNotAPackageText);
        return 0;
    }
    // Without the installer pane nothing may look installed.
    if (!PanelMaker(kPackageInstallerPanel))
    {
        ReportText(10, kPackageInstallUnavailableText);
        return 0;
    }
    // The pane takes its own copy while it is set up.
    (void)ShowPanel(kPackageInstallerPanel, AddressOf(&chosen), this, 0, 1, nullptr); // told there
    return 0;
}

long CQK3UIManager::ShowHelp()
{
    return OpenManualPage(kHelpFileNameText, kHelpNotOpenedText);
}

long CQK3UIManager::ShowSupport()
{
    return OpenManualPage(kSupportPageText, kSupportNotOpenedText);
}

long CQK3UIManager::ShowForums()
{
    return OpenManualPage(kForumPageText, kPageNotOpenedText);
}

long CQK3UIManager::ShowMemberArea()
{
    return OpenManualPage(kMemberPageText, kPageNotOpenedText);
}
