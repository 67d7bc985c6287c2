#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CCanvas.h"
#include "CColourHi.h"
#include "CGradientManagerFace.h"
#include "CPSFilterPluginManagerFace.h"
#include "CPaintSymmetryManagerFace.h"
#include "CProjectInfo.h"
#include "CQK3RendererFace.h"
#include "CQKUTransferManagerFace.h"
#include "CRichTextFontList.h"
#include "CScriptManagerFace.h"
#include "CStickerManagerFace.h"
#include "CTextureFillManagerFace.h"
#include "CTimer.h"
#include "CToolBase.h"
#include "CVTLBackboneFace.h"
#include "CVTLPrintManagerFace.h"
#include "CVTLUndoManager.h"
#include "CVurerUruda2000Face.h"
#include "CXFormOverlayManagerFace.h"
#include "gCArray.h"
#include "gCMemFile.h"
#include "gCString.h"

class CImage;
class CTabletServices;
struct SDocResize;
class gCFRef;
class gCStream;

// The document side of the application: it owns the open painting's
// description, the canvas, the renderer, every tool, the undo log and the
// document-side managers, keeps the colours, the recent files, the scratch
// folder and the settings of each stylus, makes tools by type and answers
// every request the interface, the panes, the tools and the scripts send
// (ProcessData), relaying what it does not end itself along its managers.
//
// The application object makes it, registers it as the backbone module,
// calls InitBackbone once and gives it the heartbeat. Interface thread only.
class CVTLBackbone : public CVTLBackboneFace
{
public:
    // The settings of one stylus: restored when it comes into use, stored
    // when it goes out of use (CVTLBackboneStylus.cpp).
    class CStylusState : public gCBaseObject
    {
    public:
        // The records of the stored form.
        enum : int32_t
        {
            kTagStylusID = 1,
            kTagEnabled = 2,
            kTagToolType = 3,
            kTagToolData = 4,
            kTagColour = 5,
            kTagLocked = 6,
            kTagName = 7,
            kTagPresetName = 8,
            kTagImage = 9,
            kTagMetallic = 10,
        };

        CStylusState();
        virtual ~CStylusState();
        CStylusState(const CStylusState&) = delete;
        CStylusState& operator=(const CStylusState&) = delete;

        // The records of the state, in their order: 6 without a stream, else
        // the first failing write's code.
        [[nodiscard]] long PersistStylusState(gCStream* stream);
        // Reads records to the end of the stream: 0; 2 for a record header
        // cut short or a length running past the end; 16 for a picture past
        // the end; 24 for a picture that cannot be decoded; a read error as
        // it comes.
        [[nodiscard]] long InitialiseFromStream(gCStream* stream);
        // The display name of the kind of stylus.
        gCString GetStylusTypeName() const;

        uint64_t m_nStylusID = 0;
        int32_t m_fEnabled = 1;
        // 0 when no tool is stored.
        uint32_t m_nToolType = 0;
        gCMemFile m_mfToolData;
        CColourHi m_sColourState;
        int32_t m_fLocked = 0;
        gCString m_csName;
        gCString m_csPresetName;
        std::unique_ptr<CImage> m_pImage;
    };
    using CStylusStates = std::vector<std::unique_ptr<CStylusState>>;
    // msgFindStylusState: the id; the backbone fills the state, when there
    // is one.
    struct SStylusStateRequest
    {
        uint64_t m_nStylusID = 0;
        CStylusState* m_pState = nullptr;
    };

    // The objects the backbone makes, each by a procedure of this table, so
    // that the libraries still to come (and tests) put their own in. A
    // procedure that is null, or answers null, makes none.
    // The managers without a maker of their own are their faces with
    // neutral answers (none for the script manager, which the script
    // library makes). The painting aids make the symmetry manager and the
    // auto-painter, the canvas guides the transform overlay.
    struct SMakers
    {
        CCanvas* (*m_pfnCanvas)();
        CQK3RendererFace* (*m_pfnRenderer)();
        CStickerManagerFace* (*m_pfnStickerManager)();
        CVurerUruda2000Face* (*m_pfnAutoPainter)();
        CPSFilterPluginManagerFace* (*m_pfnFilterPluginManager)();
        CVTLPrintManagerFace* (*m_pfnPrintManager)();
        CQKUTransferManagerFace* (*m_pfnTransferManager)();
        CXFormOverlayManagerFace* (*m_pfnXFormOverlayManager)();
        CPaintSymmetryManagerFace* (*m_pfnSymmetryManager)();
        CScriptManagerFace* (*m_pfnScriptManager)();
        CGradientManagerFace* (*m_pfnGradientManager)();
        CTextureFillManagerFace* (*m_pfnTextureFillManager)();
    };
    static SMakers DefaultMakers();
    static inline SMakers m_sMakers = DefaultMakers();

    // The painting file's operations, by procedure: CQK3ProjectIO's unless a
    // test puts in its own; a missing procedure answers 10.
    struct SProjectFiles
    {
        long (*m_pfnSaveProject)(CProjectInfo*);
        long (*m_pfnImportV1Project)(CProjectInfo*);
        long (*m_pfnCheckWholePainting)(const gCFRef&);
        long (*m_pfnExportImage)(CCanvas*, gCFRef*);
        long (*m_pfnGenerationalAdvance)(CProjectInfo*, uint32_t);
        long (*m_pfnGenerationalGetAvailableCount)(CProjectInfo*);
        long (*m_pfnGenerationalLoadGeneration)(CProjectInfo*);
    };
    static SProjectFiles DefaultProjectFiles();
    static inline SProjectFiles m_sProjectFiles = DefaultProjectFiles();

    // The tool factory's table: the procedure that makes a tool of each type
    // (4900 to 4923). Each tool library registers its tools.
    using ToolMaker = CToolBase* (*)();
    static constexpr long kFirstToolType = 4900;
    static constexpr long kLastToolType = 4923;
    // Registers (or with null removes) the maker of a type; other types are
    // ignored.
    static void RegisterTool(long type, ToolMaker maker);
    static void ClearToolRegistrations();
    // Registers the painting tools of the tools library; the special tools
    // and the sticker spray register from their own libraries.
    static void RegisterPaintingTools();

    // The tools InitBackbone makes, in order.
    static constexpr long kInitialTools[22] = {4900, 4901, 4902, 4904, 4905, 4906, 4913, 4908,
                                               4910, 4911, 4912, 4909, 4914, 4915, 4916, 4917,
                                               4918, 4919, 4920, 4921, 4922, 4923};
    // The main colour at start.
    static constexpr uint32_t kStartColour = 0xFFC6FF00u;
    // The text list of the plug-in menu, made and filled when the filter
    // host is made.
    static constexpr long kPluginMenuList = 100012;

    // Members in their order; the managers of the table above; the main
    // colour from kStartColour; the tools' Gaussian table; the update
    // client checks by itself.
    CVTLBackbone();
    // The canvas, the renderer, the tools, the filter host, the sticker
    // manager, the auto-painter, then the members in reverse order.
    ~CVTLBackbone() override;
    CVTLBackbone(const CVTLBackbone&) = delete;
    CVTLBackbone& operator=(const CVTLBackbone&) = delete;

    // --- Requests (CVTLBackboneRequests.cpp and the files named there) ---
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    // --- Start-up and the heartbeat ---
    // The managers' Initialise, the canvas, the renderer, the sticker
    // manager, the auto-painter, the font list, the tools, the update
    // client. A failure is shown with its message and answered (24, 5 or the
    // canvas's code).
    virtual long InitBackbone();
    // Replaces the renderer: 0; 5 when none can be made; else the set-up's
    // or the first render's code, with no renderer left. 0 and no renderer
    // while no maker is registered.
    [[nodiscard]] long CreateRenderer();
    // The update client (once a transfer began), the auto-painter, the
    // script manager, the finger wheel held back, the current tool.
    virtual long Heartbeat();
    // When Heartbeat is next needed (CIdleBeat's answers): while transfers
    // are reported or a finger wheel's turn is held back, else the earliest
    // of the auto-painter, the script manager and the tool.
    virtual uint64_t HeartbeatDue(uint64_t now);
    // A folder whose path has more than one character, else none.
    void SetScratchDirectoryReference(const gCFolderRef& folder);

    // --- Tools ---
    // Made by the registered maker, set up with InitializeTool; the move,
    // rotate and zoom tools make no presets. Null for an unregistered type.
    static CToolBase* NewTool(long type);
    // NewTool's tool appended to the store; null when none was made.
    CToolBase* CreateTool(long type);
    // NewTool's tool for a caller below the tools (the preview canvas).
    CToolBaseFace* MakeTool(long type) override;
    // The first stored tool of the type; else, with create, CreateTool.
    CToolBase* GetTool(long type, long create);
    // The stored tools, for the painting file's tool blocks.
    long ToolStoreCount() override { return m_aTools.GetSize(); }
    CToolBaseFace* ToolStoreAt(long index) override;
    static CTabletServices* TabletServices();

    // --- Stylus settings (CVTLBackboneStylus.cpp) ---
    // The address of the new 64-bit id.
    virtual long StylusIDChanged(const void* id);
    virtual long StylusFingerWheelChanged(float wheel);
    [[nodiscard]] long AssignSettingsToStylus(uint64_t id);
    long ClearStylusSettings(uint64_t id);
    long RemoveStylusState(uint64_t id);
    // The container record of every state; nothing without states.
    [[nodiscard]] long PersistStylusSettings(gCStream* stream);
    // Replaces the states with those of the stream; 0.
    long ReadPersistedStylusSettings(gCStream* stream, long notify);

    // --- Version check and the restart painting (CVTLBackboneVersion.cpp) ---
    [[nodiscard]] long CheckVersion();
    [[nodiscard]] long DownloadNewVersion();
    // 1 when the restart painting is there.
    static long TestForQKRestart();
    // The answer to the offer of the restart painting, given once: with
    // reopen, a whole restart painting replaces the painting open now as a
    // recovered painting (named by kRecoveredNameID, changed, with no file,
    // so that saving asks where); one that is cut short or cannot be read
    // leaves the painting open now as it was and answers why. Without
    // reopen nothing of the painting changes. Either way the file then
    // moves to "QKRestart_Old.ptg" (an older one deleted first), where File
    // > Open still reads it. 0, 17 without a restart painting, or the
    // reopen's failure. An older file that cannot be deleted is reported,
    // and both files stay: the next start offers the painting again.
    [[nodiscard]] long ProcessQKRestart(long reopen);
    static constexpr uint32_t kRecoveredNameID = 0xB2D05FE1u;
    // The version request: server, '|', path and query.
    gCString VersionRequest() const;

    // --- The backbone face ---
    CCanvasFace* CurrentCanvas() override;
    CQK3RendererFace* CurrentRenderer() override { return m_pRenderer.get(); }
    CUndoRecorder* UndoManager() override { return &m_mgrUndo; }
    CXFormOverlayManagerFace* XFormOverlayManager() override { return m_mgrXForm.get(); }
    CPaintSymmetryManagerFace* SymmetryManager() override { return m_mgrSymmetry.get(); }
    CScriptManagerFace* ScriptManager() override { return m_mgrScript.get(); }
    CGradientManagerFace* GradientManager() const { return m_mgrGradient.get(); }
    CTextureFillManagerFace* TextureFillManager() const { return m_mgrTextureFill.get(); }
    [[nodiscard]] long LoadGradientRecord(uint32_t tag, gCStream& stream, int64_t size) override;
    CToolBaseFace* CurrentTool() override;
    CStickerManagerFace* StickerManager() override { return m_pStickerManager.get(); }
    // The transform overlay's host, which covers the canvas view.
    CWidget* CanvasOverlayWidget() override { return m_mgrXForm ? m_mgrXForm->Host() : nullptr; }
    CPixel CurrentColour() override { return m_sColourState.m_colMain.Pixel(); }
    void SetCurrentColour(CPixel colour) override { m_sColourState.m_colMain.SetPixel(colour); }
    float CurrentMetallicity() override { return m_sColourState.m_rMetallic; }
    void SetCurrentMetallicity(float metallicity) override
    {
        m_sColourState.m_rMetallic = metallicity;
    }
    // The application's setting; 0.85 without the application.
    float ExportQuality() override;

    // --- Members, in their order ---
    // The colours the tools paint with and the paint's metallic value;
    // msgColourState copies it whole.
    CColourHi m_sColourState;
    CProjectInfo m_piProject;
    std::unique_ptr<CQK3RendererFace> m_pRenderer;
    std::unique_ptr<CCanvas> m_pCanvas;
    std::unique_ptr<CStickerManagerFace> m_pStickerManager;
    CToolBase* m_pCurrentTool = nullptr;
    // Owned: the backbone deletes the tools.
    CToolBase::CToolStore m_aTools;
    std::unique_ptr<CVTLPrintManagerFace> m_mgrPrint;
    CVTLUndoManager m_mgrUndo;
    CRichTextFontList m_flFonts;
    std::unique_ptr<CQKUTransferManagerFace> m_mgrTransfer;
    // Most recent first.
    gCArray<gCString> m_aRecentFiles;
    int32_t m_nRecentFileLimit = 5;
    std::unique_ptr<CPSFilterPluginManagerFace> m_pFilterPluginManager;
    std::unique_ptr<CXFormOverlayManagerFace> m_mgrXForm;
    std::unique_ptr<CPaintSymmetryManagerFace> m_mgrSymmetry;
    // Set once a version check or a download began: the heartbeat then
    // pumps the update client.
    int32_t m_fUpdateTransfersActive = 0;
    std::unique_ptr<CVurerUruda2000Face> m_pAutoPainter;
    std::unique_ptr<CScriptManagerFace> m_mgrScript;
    std::unique_ptr<CGradientManagerFace> m_mgrGradient;
    std::unique_ptr<CTextureFillManagerFace> m_mgrTextureFill;
    // (The scratch folder is the face's m_ScratchDirectory.)
    CStylusStates m_aStylusStates;
    // kNoFingerWheel until the wheel first moves.
    float m_rLastFingerWheel = kNoFingerWheel;
    // 0: no stylus in use.
    uint64_t m_nCurrentStylusID = 0;
    int32_t m_fPerStylusSettings = 1;
    // 0 .. 26.
    uint32_t m_nGenerationLimit = 0;
    // The finger wheel's hold-back: when a value was last applied, and
    // which.
    CTimer m_timWheelDelay;
    bool m_fWheelTimerStarted = false;
    float m_rPreviousWheel = -1.0f;

    static constexpr float kNoFingerWheel = -1000.0f;
    // The wheel values closer together than this are held back.
    static constexpr uint32_t kWheelDelayMs = 21;

protected:
    // The relay: the managers in their order, then for a set the interface
    // and the script manager; the first non-zero answer ends it. `own` is
    // the request's own result. Nothing is relayed while the application
    // closes.
    long Relay(uint32_t id, const void* data, int64_t value, long flag, long own = 0);
    // The request to the backbone itself, as a set or a get.
    long Own(uint32_t id, int64_t value, long flag = 1, const void* data = nullptr);
    // A notice to the interface, from the backbone (or with no data).
    long Notify(uint32_t id, int64_t value, bool withData = true);
    // One step of the undo log: back (undo non-zero) or forward.
    virtual long StepHistory(long undo) { return m_mgrUndo.DoUndoRedo(undo); }
    // Shows an error through the application object.
    static void ShowError(long code, const gCString& text);

private:
    // The request groups (each in its own file).
    bool HandleDocumentRequest(uint32_t id, const void* data, int64_t value, long flag,
                               long& result);
    bool HandleToolRequest(uint32_t id, const void* data, int64_t value, long flag, long& result);
    bool HandleColourRequest(uint32_t id, const void* data, int64_t value, long flag, long& result);
    bool HandleListRequest(uint32_t id, const void* data, int64_t value, long flag, long& result);
    bool HandleStylusRequest(uint32_t id, const void* data, int64_t value, long flag, long& result);
    bool HandleUpdateRequest(uint32_t id, const void* data, int64_t value, long flag, long& result);

    long NewProject(CProjectInfo* record, const void* data, int64_t value, long flag);
    // Ends a script that plays on the painting about to be replaced.
    void StopScriptPlayback();
    long SaveProject(CProjectInfo* record, const void* data, int64_t value, long flag);
    long OpenProject(CProjectInfo* record, const void* data, int64_t value, long flag);
    long UndoRedo(uint32_t id, const void* data, int64_t value, long flag);
    long PrintRequest(const void* data, int64_t value, long flag);
    // A resize (record) or a quarter turn (no record, the direction).
    long ChangeGeometry(uint32_t id, SDocResize* record, long clockwise, const void* data,
                        int64_t value, long flag);
    // Undoes the step a failed change of the painting recorded, if any.
    void BackOutChange(long code, long fileIndex, int64_t filePos);
    long SelectTool(long type, const void* data, long flag);
    long CanvasLighting(int32_t* payload, const void* data, int64_t value, long flag);
    void AddRecentFile(const gCString& path);
    // ProcessQKRestart's reopen: 0, or the failure, the painting open before
    // then being as it was.
    long ReopenRestartPainting(const gCFRef& restart);
    void RemoveRecentFile(const gCString& path);
    void CutRecentFiles();
    // The current settings into the state: 0 or the tool's writing error.
    [[nodiscard]] long StoreSettings(CStylusState& state);
    CStylusState* FindStylusState(uint64_t id) const;
    void RestoreStylusState(CStylusState& state);
};
