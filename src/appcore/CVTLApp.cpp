#include "CVTLApp.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "CBackdrop.h"
#include "CHideCursor.h"
#include "CIdleBeat.h"
#include "CQK2CursorManagerFace.h"
#include "CNativePath.h"
#include "CShinyWidget.h"
#include "CPaletteWindow.h"
#include "CShowSystemCursor.h"
#include "CVTLBackbone.h"
#include "CVTLBackdrop.h"
#include "CStartupUIManager.h"
#include "CStopHeartbeat.h"
#include "CTestLog.h"
#include "CTextLayer.h"
#include "CTextureFillManager.h"
#include "CWidgetConstructor.h"
#include "TextWidgetKinds.h"
#include "gCAppUtils.h"
#include "gCErrors.h"
#include "gCImageIO.h"
#include "gCProgress.h"
#include "gCFRef.h"
#include "gCFont.h"
#include "gCStringTable.h"

CVTLApp::CVTLApp()
{
    (void)SetMacType(long('Q') << 24 | long('K') << 16 | long('A') << 8 | long('P'));
    m_csResourceFolder = gCString(u"Resources");
    // The document's fill texture keeps its temporary copy where the
    // application keeps its temporary files.
    CTextureFillManager::InstallTempFileMaker([this](gCFRef& ref, const gCString& base)
                                              { return CreateTempFileRef(ref, base); });
}

CVTLApp::~CVTLApp()
{
    CTextureFillManager::InstallTempFileMaker(nullptr);
    // A start that failed leaves the splash up until now.
    if (SplashAlive())
        (void)m_pSplashWindow->DestroyWindow();
    m_pSplashWindow = nullptr;
    m_pSplashStatus = nullptr;
    const bool registered = m_pUIManager && gCCmdTarget::m_pUIModule == m_pUIManager;
    delete m_pUIManager;
    m_pUIManager = nullptr;
    if (registered)
        gCCmdTarget::SetUIModule(nullptr);
    if (m_pBackbone && gCCmdTarget::m_pBackboneModule == m_pBackbone)
        gCCmdTarget::SetBackboneModule(nullptr);
    delete m_pBackbone;
    m_pBackbone = nullptr;
    // A backdrop no window took is still ours.
    delete m_pBackdrop;
    m_pBackdrop = nullptr;
    DeleteLanguageFolders();
    if (!m_frTempFolder.Reference().IsEmpty())
    {
        std::error_code error;
        std::filesystem::remove_all(CNativePath::FromString(m_frTempFolder.Reference()), error);
    }
}

CStartupUIManager* CVTLApp::UIManager() const
{
    // The registered manager may be of another kind (a test's double): its
    // calls are then none of the application's, and a static cast would
    // call through the wrong table.
    return dynamic_cast<CStartupUIManager*>(m_pUIManager);
}

gCString CVTLApp::AppString(uint32_t id) const
{
    return m_StringTable.GetString(id, 0);
}

long CVTLApp::InitResFile()
{
    if (m_StringTable.AppendFromRes(gCString(u"Resources:Languages:ImmutableStrings.gsf"), 0))
    {
        ReportError(16, gCString(u"Pigmora failed to load in the ImmutableStrings resource file, you may need to "
                                 u"reinstall the application."));
        return 24;
    }
    if (SetupLanguageCode())
        return 24;
    if (long r = CApp::InitResFile())
        return r;
    if (long r = LoadBaseFont())
        return r;
    return SetupOEMRequirements();
}

long CVTLApp::LoadBaseFont()
{
    // A missing base font is no error: the labels fall back on the system's.
    const gCString name = AppString(202);
    if (name.IsEmpty() || IsMissingText(name))
        return 0;
    gCFRef ref;
    gCFolderRef folder;
    const bool inLanguage = !GetCurrentPigmoraLanguageFolder(&folder) && !folder.GetFileRef(name, ref) && ref.Exists();
    if (!inLanguage &&
        (folder.SetRelativeReference(gCString(u"Resources"), 0) || folder.GetFileRef(name, ref) || !ref.Exists()))
        return 0;
    if (long r = m_fileBaseFont.Open(&ref, 1))
        return r;
    if (long r = m_BaseFontIndex.SetupIndex(&m_fileBaseFont))
        return r;
    return gCFont::LoadFromRes(gCString(u"QK3_BaseFont"), &m_fileBaseFont, &m_BaseFontIndex);
}

void CVTLApp::JoinBaseFont()
{
    // The face joins the platform's fonts before the interface is made, so
    // that it serves any text for which the machine has no font it can
    // draw. A missing one was no error, and gets no substitute here.
    const gCString name(u"QK3_BaseFont");
    if (!FindResourceByName(eResourcePoolFonts, name))
        return;
    gCFont* font = nullptr;
    (void)gCFont::UseFont(font, name);
}

long CVTLApp::MakeTempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/Pigmora-XXXXXX";
    // mkdtemp makes the folder the user's alone (0700) under a name nobody
    // can guess or take first.
    if (!mkdtemp(pattern.data()))
        return 16;
    gCString path;
    if (!CNativePath::ToString(pattern.data(), pattern.size(), path) || m_frTempFolder.SetReference(path))
    {
        std::error_code error;
        std::filesystem::remove(pattern, error);
        return 16;
    }
    return m_frTempFolder.Exists() ? 0 : 16;
}

CStartupUIManager* CVTLApp::NewUIManager()
{
    return m_pfnUIManagerMaker ? m_pfnUIManagerMaker() : new CStartupUIManager;
}

CBackdrop* CVTLApp::NewBackdrop()
{
    return new CVTLBackdrop;
}

CVTLBackbone* CVTLApp::NewBackbone()
{
    return new CVTLBackbone;
}

long CVTLApp::UnwindStart(long code)
{
    if (m_pBackbone)
    {
        if (gCCmdTarget::m_pBackboneModule == m_pBackbone)
            gCCmdTarget::SetBackboneModule(nullptr);
        delete m_pBackbone;
        m_pBackbone = nullptr;
    }
    if (m_pBackdrop && (!m_pMainWnd || m_pMainWnd->GetBackdrop() != m_pBackdrop))
        delete m_pBackdrop;
    m_pBackdrop = nullptr;
    if (m_pUIManager)
    {
        if (gCCmdTarget::m_pUIModule == m_pUIManager)
            gCCmdTarget::SetUIModule(nullptr);
        delete m_pUIManager;
        m_pUIManager = nullptr;
    }
    return code;
}

long CVTLApp::Initialize(gCString paths)
{
    if (m_frTempFolder.Reference().IsEmpty() || !m_frTempFolder.Exists())
    {
        m_frTempFolder = gCFolderRef();
        if (long r = MakeTempFolder())
            return r;
    }
    // The splash is made of widgets: their kinds come first.
    if (long r = CWidgetConstructor::RegisterWidgetKinds())
        return r;
    if (long r = textwidgets::RegisterWidgetKinds())
        return r;
    // The lights every shiny widget shares; a failure is kept in m_errLight
    // and leaves them unlit rather than stopping the start.
    (void)CShinyWidget::SetDefaultLights();
    (void)DoSplash();
    // Parsed once the splash shows, which the painter then sees sooner; the
    // splash's own lines are drawn in a face of the system's.
    JoinBaseFont();
    CVTLBackbone::RegisterPaintingTools();
    RegisterTextLayerMaker();
    // The streams' record writers (texture copies, stored thumbnails) reach
    // the image encoders only through what is installed here.
    gCImageIO::InstallEncoders();
    CStartupUIManager* ui = NewUIManager();
    if (!ui)
        return 24;
    m_pUIManager = ui;
    m_pBackdrop = NewBackdrop();
    if (!m_pBackdrop)
    {
        (void)ShowErrorMessage(24, gCString(u"Error creating the Backdrop."));
        return UnwindStart(24);
    }
    if (long e = m_pBackdrop->GetFromRes(gCString(u"Pigmora"), GetResourceFile(), GetResourceIndex()))
    {
        (void)ShowErrorMessage(e, gCString(u"Error getting Pigmora Backdrop from resources."));
        return UnwindStart(e);
    }
    m_pBackbone = NewBackbone();
    if (!m_pBackbone)
        return UnwindStart(24);
    gCCmdTarget::SetBackboneModule(m_pBackbone);
    gCCmdTarget::SetUIModule(ui);
    ui->SetBackdrop(m_pBackdrop);
    (void)m_pBackbone->InitBackbone();
    if (ui->Setup())
        return UnwindStart(24);
    if (long c = CreateAppWindow(m_pBackdrop))
        return UnwindStart(c);
    // The window owns the backdrop from now on.
    m_pBackdrop = nullptr;
    if (ui->DoBuildTypeSetup() || ui->DoPostConstructionSetup())
        return UnwindStart(24);
    (void)EndSplash();
    // The splash lies over the painting's window until now: a check that
    // clicks or drops earlier meets the splash.
    if (CTestLog::IsOn())
        CTestLog::Line("interface ready");
    StartHeartbeat();
    (void)HandlePostLaunchEvents();
    if (!paths.IsEmpty())
    {
        // The framework's own list keeps a name holding '%' whole.
        const bool launched = LaunchPaths().GetSize() > 0 && JoinPaths(LaunchPaths()) == paths;
        if (launched)
            (void)ui->HandleDropFiles(LaunchPaths());
        else if (const gCArray<gCString> files = SplitLaunchPaths(paths); files.GetSize() > 0)
            (void)ui->HandleDropFiles(files);
    }
    // Events ran meanwhile (the splash pumps them): a quit may have closed
    // the window, and its backdrop with it. Every piece of the window drew
    // its own area as it was built or changed, so the image already holds
    // the whole window: it is shown whole again, not composited again.
    if (CWindowBase* window = CWindowBase::AppWindow())
    {
        if (CBackdropFace* backdrop = window->GetBackdrop())
        {
            if (auto* own = dynamic_cast<CBackdrop*>(backdrop))
                (void)own->RedrawShowingClient();
            else
                (void)backdrop->InvalidateClient(1);
        }
        (void)window->BringToFront();
    }
    // Asked last, over the window as the painter will use it.
    if (CStartupUIManager* manager = UIManager(); manager && !IsAppClosing())
        (void)manager->OfferRestartPainting();
    return 0;
}

long CVTLApp::HandlePostLaunchEvents()
{
    // Without a settings store the defaults stay.
    if (!UIManager() || !UIManager()->HasSettingsStore())
        return 0;
    return 0;
}

gCArray<gCString> CVTLApp::SplitLaunchPaths(const gCString& paths)
{
    gCArray<gCString> pieces, files;
    if (paths.IsEmpty())
        return files;
    (void)paths.SplitString(pieces, u'%');
    for (long k = 0; k < pieces.GetSize(); ++k)
    {
        gCString piece = pieces[k];
        piece.Trim(gCString(u"\t \n\r"));
        if (!piece.IsEmpty())
            (void)files.Add(piece);
    }
    return files;
}

long CVTLApp::ShowErrorMessage(long code, gCString message)
{
    const gCString title = AppString(uint32_t(1010000 + code));
    if (IsMissingText(title))
        return 0;
    gCProgress::CloseShownDisplays();
    CHideCursor hide;
    CShowSystemCursor show;
    CStopHeartbeat stop;
    (void)gMessageBox(message, title);
    return 0;
}

long CVTLApp::Heartbeat()
{
    // Panes removed in their own handlers go now, outside them.
    if (UIManager())
        UIManager()->IdleStep();
    QuitAfterStroke();
    return m_pBackbone ? m_pBackbone->Heartbeat() : 0;
}

uint64_t CVTLApp::HeartbeatDue(uint64_t now)
{
    if (m_fQuitAfterStroke || (UIManager() && UIManager()->IdleStepWaits()))
        return CIdleBeat::kNow;
    return m_pBackbone ? m_pBackbone->HeartbeatDue(now) : CIdleBeat::kNever;
}

void CVTLApp::RaiseModalDisplays()
{
    ++m_nModalDisplays;
}

void CVTLApp::LowerModalDisplays()
{
    if (m_nModalDisplays > 0)
        --m_nModalDisplays;
}

void CVTLApp::KeepAlive()
{
    if (m_pBackbone)
        (void)m_pBackbone->StylusFingerWheelChanged(m_pBackbone->m_rLastFingerWheel); // always 0
}

void CVTLApp::StylusIDChanged(uint64_t id)
{
    if (m_pBackbone)
        (void)m_pBackbone->StylusIDChanged(&id); // switches settings; nothing to report
}

void CVTLApp::StylusFingerWheelChanged(float wheel)
{
    if (m_pBackbone)
        (void)m_pBackbone->StylusFingerWheelChanged(wheel); // always 0
}

long CVTLApp::OSFilesDropped(const gCArray<gCString>& paths)
{
    if (UIManager())
        (void)UIManager()->HandleDropFiles(paths);
    return 0;
}

void CVTLApp::DoCustomCursor()
{
    if (m_pUIManager)
        if (CQK2CursorManagerFace* cursors = m_pUIManager->CursorManager())
            cursors->DoCustomCursor();
}
