/*
 * Builds, runs and takes down the document side of the program. Two static tables decide what gets
 * made: m_sMakers for the canvas, renderer and managers, and g_apfnToolMakers for the tools, so
 * both must be filled before the objects they describe are wanted. The constructor makes part of
 * the managers; InitBackbone then makes the canvas, the renderer, the sticker manager, the
 * auto-painter and the tools, in that order. Tools pass through NewTool, and those from CreateTool
 * are kept in m_aTools, which owns them. Heartbeat drives the parts that work over time, and
 * HeartbeatDue tells when it is next needed.
 */
#include "CVTLBackbone.h"

#include "CAirBrushNew.h"
#include "CAppBase.h"
#include "CCanvas.h"
#include "CCloneBrush.h"
#include "CCrayonNew.h"
#include "CEraserNew.h"
#include "CGlitterGun.h"
#include "CGloopPen.h"
#include "CGradientManagerFace.h"
#include "CIdleBeat.h"
#include "CImage.h"
#include "CInkPen.h"
#include "COilPaintNew.h"
#include "CPSFilterPluginManagerFace.h"
#include "CPaintRoller.h"
#include "CPaletteKnifeNew.h"
#include "CPenNew.h"
#include "CPencilNew.h"
#include "CQK2PSDIO.h"
#include "CQK3ProjectIO.h"
#include "CQK3Renderer.h"
#include "CQKUTransferManagerFace.h"
#include "CStickerManagerFace.h"
#include "CTextureFillManager.h"
#include "CTubeNew.h"
#include "CVTLPrintManager.h"
#include "CVurerUruda2000Face.h"
#include "CWaterColour.h"
#include "MessageIds.h"

namespace
{
// A null procedure gives a null object, so an unset table slot means "none" and callers must test
// the result. What is made belongs to the caller.
template <class T> T* Make(T* (*maker)())
{
    return maker ? maker() : nullptr;
}

template <class T> T* MakeFace()
{
    return new T;
}

CCanvas* MakeCanvas()
{
    auto* canvas = new CCanvas;
    // The painter tells the layers apart by their names in the layer pane:
    // the program's paintings name every layer they make.
    canvas->LayerManager()->m_fNameNewLayers = 1;
    return canvas;
}

// The table slot needs a function that returns the face: a pointer to a function returning
// CQK3Renderer* would not convert to it.
CQK3RendererFace* MakeRenderer()
{
    return new CQK3Renderer;
}

// The move, rotate and zoom tools: they paint nothing, so they have no
// presets.
bool IsTransformTool(long type)
{
    return type == 4910 || type == 4911 || type == 4912;
}

// One slot for each type: 4923 - 4900 + 1 = 24. The eraser, 4906, has slot 6.
constexpr long kToolMakerCount = CVTLBackbone::kLastToolType - CVTLBackbone::kFirstToolType + 1;
// constinit has the table null before any code runs, so a tool registered during another file's
// static initialisation is not wiped out afterwards.
constinit CVTLBackbone::ToolMaker g_apfnToolMakers[kToolMakerCount] = {};

constexpr long kEraserType = 4906;
} // namespace

CVTLBackbone::SMakers CVTLBackbone::DefaultMakers()
{
    // The braces null every slot. The transform overlay, symmetry and script makers are not set
    // below, so those managers are null unless another library puts in a maker before the backbone
    // is constructed.
    SMakers makers{};
    makers.m_pfnCanvas = MakeCanvas;
    makers.m_pfnRenderer = MakeRenderer;
    makers.m_pfnStickerManager = MakeFace<CStickerManagerFace>;
    makers.m_pfnAutoPainter = MakeFace<CVurerUruda2000Face>;
    makers.m_pfnFilterPluginManager = MakeFace<CPSFilterPluginManagerFace>;
    makers.m_pfnPrintManager = []() -> CVTLPrintManagerFace* { return new CVTLPrintManager; };
    makers.m_pfnTransferManager = MakeFace<CQKUTransferManagerFace>;
    makers.m_pfnGradientManager = MakeFace<CGradientManagerFace>;
    makers.m_pfnTextureFillManager = []() -> CTextureFillManagerFace* { return new CTextureFillManager; };
    return makers;
}

CVTLBackbone::SProjectFiles CVTLBackbone::DefaultProjectFiles()
{
    // All seven operations are set below; a slot added to the struct stays null until it is given
    // a procedure here.
    SProjectFiles files{};
    files.m_pfnSaveProject = [](CProjectInfo* request) { return CQK3ProjectIO::SaveProject(request); };
    files.m_pfnImportV1Project = CQK3ProjectIO::ImportV1Project;
    files.m_pfnCheckWholePainting = CQK3ProjectIO::CheckWholePainting;
    files.m_pfnExportImage = [](CCanvas* canvas, gCFRef* target) { return CQK3ProjectIO::ExportImage(canvas, target); };
    files.m_pfnGenerationalAdvance = CQK3ProjectIO::GenerationalAdvance;
    files.m_pfnGenerationalGetAvailableCount = CQK3ProjectIO::GenerationalGetAvailableCount;
    files.m_pfnGenerationalLoadGeneration = CQK3ProjectIO::GenerationalLoadGeneration;
    return files;
}

CToolBaseFace* CVTLBackbone::ToolStoreAt(long index)
{
    return index >= 0 && index < m_aTools.GetSize() ? m_aTools[index] : nullptr;
}

// These managers are made from m_sMakers as it stands now, so a replacement maker for one of them
// must be in the table before construction. The canvas, renderer, sticker manager and auto-painter
// makers are read later, in InitBackbone.
CVTLBackbone::CVTLBackbone()
    : m_mgrPrint(Make(m_sMakers.m_pfnPrintManager)),
      m_mgrTransfer(Make(m_sMakers.m_pfnTransferManager)),
      m_mgrXForm(Make(m_sMakers.m_pfnXFormOverlayManager)),
      m_mgrSymmetry(Make(m_sMakers.m_pfnSymmetryManager)),
      m_mgrScript(Make(m_sMakers.m_pfnScriptManager)),
      m_mgrGradient(Make(m_sMakers.m_pfnGradientManager)),
      m_mgrTextureFill(Make(m_sMakers.m_pfnTextureFillManager))
{
    m_piProject.m_nWidth = 800;
    m_piProject.m_nHeight = 600;
    m_piProject.m_csName = u"%%%";
    m_piProject.m_rResolution = 72.0f;
    m_sColourState.m_colMain.SetPixel(CPixel(kStartColour));
    // The table is static and shared by the tools, so it is made before InitBackbone creates the
    // first of them.
    CToolBase::CreateGaussLut();
    // Automatic update checks start off: the program asks no server
    // anything until the painter switches them on.
    if (m_mgrTransfer)
        m_mgrTransfer->m_fAutomaticCheck = 0;
    // The painting-file opener and saver hand PSD documents to the layered
    // import and export.
    CQK3ProjectIO::m_pfnPsdImporter = CQK2PSDIO::ReadImage;
    CQK3ProjectIO::m_pfnPsdExporter = CQK2PSDIO::WriteImage;
}

CVTLBackbone::~CVTLBackbone()
{
    // Released by hand because the members' own reverse order would differ. The canvas was handed
    // the eraser by InitBackbone, so it goes before the tools do.
    m_pCanvas.reset();
    m_pRenderer.reset();
    // Only borrowed from m_aTools, so it is cleared, not deleted, before the loop frees the tools.
    m_pCurrentTool = nullptr;
    for (long k = 0; k < m_aTools.GetSize(); ++k)
        delete m_aTools[k];
    // Leaves no deleted tool in the store while the remaining managers are taken down.
    m_aTools.RemoveAll();
    m_pFilterPluginManager.reset();
    m_pStickerManager.reset();
    m_pAutoPainter.reset();
}

// Without an application object nothing is shown; callers still return a code of their own.
void CVTLBackbone::ShowError(long code, const gCString& text)
{
    if (CAppBase::m_pApp)
        (void)CAppBase::m_pApp->ShowErrorMessage(code, text); // the message is the report
}

// Passes a gradient record to the manager by its tag. For another tag, or without a manager, it
// answers 0 and reads nothing from the stream.
long CVTLBackbone::LoadGradientRecord(uint32_t tag, gCStream& stream, int64_t size)
{
    constexpr uint32_t kListRecord = 0xFF004380u, kCurrentRecord = 0xFF004383u;
    if (!m_mgrGradient)
        return 0;
    if (tag == kListRecord)
        return m_mgrGradient->LoadGradients(stream, size, 0);
    return tag == kCurrentRecord ? m_mgrGradient->LoadCurrentGradient(stream, size) : 0;
}

long CVTLBackbone::InitBackbone()
{
    // Their results are not needed to go on.
    if (m_mgrScript)
        (void)m_mgrScript->Initialise();
    if (m_mgrGradient)
        (void)m_mgrGradient->Initialise();
    if (m_mgrTextureFill)
        (void)m_mgrTextureFill->Initialise();

    if (m_pCanvas)
    {
        // Dropped before the announcement, so that whoever hears it and asks for the current
        // canvas gets null and not the old one.
        m_pCanvas.reset();
        (void)Own(msgCanvasChanged, 0); // an announcement
    }
    m_pCanvas.reset(Make(m_sMakers.m_pfnCanvas));
    if (!m_pCanvas)
    {
        ShowError(24, u"Failed to create the canvas object.");
        return 24;
    }
    if (long r = m_pCanvas->Initialise())
    {
        ShowError(r, u"Failed to initialise the canvas object.");
        return r;
    }
    (void)Own(msgCanvasChanged,
              int64_t(reinterpret_cast<intptr_t>(m_pCanvas.get()))); // an announcement

    // Needs the canvas in place, since CreateRenderer ends with a canvas refresh. The message
    // carries the exact code, while the caller gets 24.
    if (long r = CreateRenderer())
    {
        ShowError(r, u"Failed to select the standard renderer.");
        return 24;
    }
    m_pStickerManager.reset(Make(m_sMakers.m_pfnStickerManager));
    if (!m_pStickerManager)
        return 5;
    m_pAutoPainter.reset(Make(m_sMakers.m_pfnAutoPainter));
    if (!m_pAutoPainter)
    {
        ShowError(5, u"Failed to create auto painter.");
        return 24;
    }
    (void)m_flFonts.RebuildFontList(); // an empty list still serves

    // A type with no registered maker gives null and is passed over, so a tool library that is not
    // there does not stop the start.
    for (long type : kInitialTools)
    {
        CToolBase* tool = CreateTool(type);
        // The canvas only borrows the eraser; m_aTools goes on owning it.
        if (tool && type == kEraserType)
            m_pCanvas->SetEraserPointer(tool);
    }
    // The update client's own code becomes the result, so a non-zero answer here can come with
    // everything else already made.
    return m_mgrTransfer ? m_mgrTransfer->Initialise() : 0;
}

long CVTLBackbone::CreateRenderer()
{
    m_pRenderer.reset();
    // A test that makes no renderer runs the backbone without one.
    if (!m_sMakers.m_pfnRenderer)
        return 0;
    m_pRenderer.reset(m_sMakers.m_pfnRenderer());
    if (!m_pRenderer)
        return 5;
    // The renderer is already in m_pRenderer when the refresh request runs. If the set-up or that
    // first refresh fails, it is released again, so a half-prepared renderer does not stay behind.
    long r = m_pRenderer->SetupRenderer();
    if (r == 0)
        r = ProcessData(msgCanvasRefresh, this, 0, 0);
    if (r != 0)
        m_pRenderer.reset();
    return r;
}

// One beat of the parts that work over time. A non-zero code from the auto-painter or the script
// manager ends the beat at once, and the finger wheel and the current tool then wait for the next;
// results of the update client and the tool are ignored.
long CVTLBackbone::Heartbeat()
{
    if (m_fUpdateTransfersActive && m_mgrTransfer)
        (void)m_mgrTransfer->Heartbeat(); // the client reports through its own pane
    if (m_pAutoPainter)
        if (long r = m_pAutoPainter->Heartbeat())
            return r;
    if (m_mgrScript)
        if (long r = m_mgrScript->Heartbeat())
            return r;
    (void)StylusFingerWheelChanged(m_rLastFingerWheel);
    if (m_pCurrentTool)
        (void)m_pCurrentTool->Heartbeat(); // the tool's own business
    return 0;
}

// Mirrors Heartbeat: work added there must be counted here too, or the beat it waits for may come
// late or not at all.
uint64_t CVTLBackbone::HeartbeatDue(uint64_t now)
{
    if (m_fUpdateTransfersActive && m_mgrTransfer)
        return CIdleBeat::kNow;
    // A wheel value is waiting when it differs from the one last applied: 0.5 against -1 is due
    // now, 0.5 against 0.5 is not. The untouched wheel's -1000 is excluded, since it also differs
    // from the starting -1 and would ask for beats without end.
    if (m_rLastFingerWheel != kNoFingerWheel && m_rLastFingerWheel != m_rPreviousWheel)
        return CIdleBeat::kNow;
    // With no auto-painter, script manager or current tool this stays the answer.
    uint64_t due = CIdleBeat::kNever;
    if (m_pAutoPainter)
        due = CIdleBeat::Earlier(due, m_pAutoPainter->HeartbeatDue(now));
    if (m_mgrScript)
        due = CIdleBeat::Earlier(due, m_mgrScript->HeartbeatDue(now));
    if (m_pCurrentTool)
        due = CIdleBeat::Earlier(due, m_pCurrentTool->HeartbeatDue(now));
    return due;
}

void CVTLBackbone::SetScratchDirectoryReference(const gCFolderRef& folder)
{
    // A reference of one character or none clears the folder; the earlier one is not kept.
    if (folder.Reference().GetLength() > 1)
        m_ScratchDirectory = folder;
    else
        m_ScratchDirectory = gCFolderRef();
}

void CVTLBackbone::RegisterTool(long type, ToolMaker maker)
{
    // The range test keeps the index inside the table. Registering a type again replaces its
    // maker; tools already made are not touched.
    if (type >= kFirstToolType && type <= kLastToolType)
        g_apfnToolMakers[type - kFirstToolType] = maker;
}

// Registers 14 of the 22 types in kInitialTools, so it must run before InitBackbone, which skips
// types without a maker. The casts give each lambda the return type CToolBase*, without which it
// would not convert to ToolMaker.
void CVTLBackbone::RegisterPaintingTools()
{
    RegisterTool(4900, [] { return static_cast<CToolBase*>(new COilPaintNew); });
    RegisterTool(4901, [] { return static_cast<CToolBase*>(new CPencilNew); });
    RegisterTool(4902, [] { return static_cast<CToolBase*>(new CCrayonNew); });
    RegisterTool(4904, [] { return static_cast<CToolBase*>(new CPenNew); });
    RegisterTool(4906, [] { return static_cast<CToolBase*>(new CEraserNew); });
    RegisterTool(4905, [] { return static_cast<CToolBase*>(new CPaletteKnifeNew); });
    RegisterTool(4908, [] { return static_cast<CToolBase*>(new CTubeNew); });
    RegisterTool(4913, [] { return static_cast<CToolBase*>(new CGlitterGun); });
    RegisterTool(4914, [] { return static_cast<CToolBase*>(new CAirBrushNew); });
    RegisterTool(4915, [] { return static_cast<CToolBase*>(new CPaintRoller); });
    RegisterTool(4916, [] { return static_cast<CToolBase*>(new CWaterColour); });
    RegisterTool(4917, [] { return static_cast<CToolBase*>(new CInkPen); });
    RegisterTool(4918, [] { return static_cast<CToolBase*>(new CGloopPen); });
    RegisterTool(4923, [] { return static_cast<CToolBase*>(new CCloneBrush); });
}

void CVTLBackbone::ClearToolRegistrations()
{
    // From here on NewTool answers null for each type until it is registered again.
    for (ToolMaker& maker : g_apfnToolMakers)
        maker = nullptr;
}

// Makes a tool without storing it, so the caller owns the result.
CToolBase* CVTLBackbone::NewTool(long type)
{
    // 4903 was the old crayon and 4907 never was a tool.
    if (type < kFirstToolType || type > kLastToolType || type == 4903 || type == 4907)
        return nullptr;
    CToolBase* tool = Make(g_apfnToolMakers[type - kFirstToolType]);
    if (!tool)
        return nullptr;
    // The type is written here for these three, and before InitializeTool, so that the set-up
    // already sees it and the preset flag.
    if (IsTransformTool(type))
    {
        tool->m_nType = int32_t(type);
        tool->m_fCanCreatePresets = 0;
    }
    tool->InitializeTool();
    return tool;
}

// The tool does not enter m_aTools: the caller must delete it, and GetTool will not find it.
CToolBaseFace* CVTLBackbone::MakeTool(long type)
{
    return NewTool(type);
}

// Appends without looking for a tool of the same type; GetTool is the call that avoids a second
// one. The store owns the tool, so the pointer returned must not be deleted.
CToolBase* CVTLBackbone::CreateTool(long type)
{
    CToolBase* tool = NewTool(type);
    if (!tool)
        return nullptr;
    if (m_aTools.Add(tool) != 0)
    {
        // A tool the store cannot hold would be lost to everyone.
        delete tool;
        return nullptr;
    }
    return tool;
}

CToolBase* CVTLBackbone::GetTool(long type, long create)
{
    if (CToolBase* tool = m_aTools.FindByType(type))
        return tool;
    // With create zero this is a plain lookup, and null means that no such tool is stored.
    return create ? CreateTool(type) : nullptr;
}

CTabletServices* CVTLBackbone::TabletServices()
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->TabletServices() : nullptr;
}

CCanvasFace* CVTLBackbone::CurrentCanvas()
{
    return m_pCanvas.get();
}

CToolBaseFace* CVTLBackbone::CurrentTool()
{
    // Null until a tool is selected: InitBackbone makes the tools but picks none.
    return m_pCurrentTool;
}
