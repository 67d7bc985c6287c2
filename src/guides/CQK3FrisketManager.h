#pragma once
#include <cstdint>
#include <memory>

#include "CFrisketWidgetFace.h"
#include "CQK3FrisketManagerFace.h"
#include "CQK3UIBaseObject.h"
#include "CRandom.h"
#include "gCArray.h"
#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCRRect.h"
#include "gCRect.h"
#include "gCString.h"

#include "CWidget.h"
#include "CXFormOverlayManagerFace.h"

class CCanvas;
class CFrisketWidget;
class CImage8;
class CImNav8;
class CQK3ResourceCategory;
class CQK3ResourceCollection;
class CTextList;
class CVTLBackdrop;
class CWidget;
class gCFile;
class gCFolderRef;
class gCStream;
struct SDocResize;

// The one stencil manager of the interface. It owns the list of stencils
// (CFrisketWidget) that lie over the canvas as children of the stencil host
// widget, makes them from images, layers, painting-file blocks and scripts,
// removes them, answers the stencil messages, keeps the stencil collection
// with its menus, and does the masking of paint and the guidance of strokes:
//
// - masking writes the stencils' coverage into the low byte of the canvas's
//   16-bit mask, and before a stencil changes makes the pending masked paint
//   final by merging the temporary mask layer through that mask;
// - guidance keeps the backdrop's 8-bit edge map (view pixels, 128 or more
//   covered) of the guiding stencils and moves stroke points off it.
//
// Coordinates: document coordinates are paint cells; view coordinates are
// the backdrop's, shared by the stencil host, the stencils' rectangles and
// the edge map. The mappings between them follow the canvas's view (scale,
// turn, mirroring), so masking and guidance agree in a mirrored view.
//
// Interface thread only.
class CQK3FrisketManager : public CQK3UIBaseObject, public CQK3FrisketManagerFace
{
public:
    // The stencil host under the main backdrop, the menu.
    static constexpr uint32_t kHostID = 7;
    static constexpr int32_t kPopupListID = 100025;
    // The collection's persistence id; the files are of kind 0xFF004108.
    static constexpr int32_t kCollectionPersistencyID = int32_t(0xFF003701u);
    static constexpr uint32_t kFileKind = 0xFF004108u;
    // Texts: the guides category's name (its stencils guide strokes), the
    // name of the pane's group of stencils on the canvas (no category may
    // take it), and the failures of adding a stencil file.
    static constexpr uint32_t kGuidesCategoryText = 232;
    static constexpr uint32_t kOnCanvasGroupText = 0xB2D05F5A;
    static constexpr uint32_t kAddFailedText = 0xB2D05EEA;
    static constexpr uint32_t kCopyRefusedText = 0xB2D05EEB;
    static constexpr uint32_t kNotAnImageText = 0xB2D05EEE;
    // Loads the stencil the collection hands over.
    static constexpr long kLoadStencilFromStream = long(0xB2DFA1CA);

    // The messages of the stencils (ProcessData).
    enum : uint32_t
    {
        kMsgNewDocument = 0xFF000002,
        kMsgCanvas = 0xFF001007,
        kMsgWindowResized = 0xFF00105A,
        kMsgCursorQuery = 0xFF00105B,
        kMsgResolution = 0xFF00107C,
        kMsgUnits = 0xFF00107D,
        kMsgMergeNow = 0xFF001082,
        kMsgProtectStencils = 0xFF001083,
        kMsgProtectRemoved = 0xFF001084,
        kMsgProtectLoaded = 0xFF001085,
        kMsgProtectFromLayer = 0xFF001086,
        kMsgStencilAdded = 0xFF001097,
        kMsgCreateStencil = 0xFF001098,
        kMsgViewChange = 0xFF001099,
        kMsgViewChangeNotice = 0xFF00109A,
        kMsgMode = 0xFF00109B,
        kMsgRemove = 0xFF00109C,
        kMsgRemoveAllQuietly = 0xFF00109D,
        kMsgRemoved = 0xFF00109E,
        kMsgDocResize = 0xFF00109F,
        kMsgFromLayer = 0xFF0010A0,
        kMsgFlipX = 0xFF0010A1,
        kMsgFlipY = 0xFF0010A2,
        kMsgInvert = 0xFF0010A3,
        kMsgCount = 0xFF0010A5,
        kMsgAtIndex = 0xFF0010A6,
        kMsgByUniqueID = 0xFF0010A7,
        kMsgRemask = 0xFF0010A8,
        kMsgLoadBlock = 0xFF0010AA,
        kMsgMergePending = 0xFF0010AB,
        kMsgResetPin = 0xFF0010AC,
        kMsgRotation = 0xFF0010AD,
        kMsgScale = 0xFF0010AE,
        kMsgAspect = 0xFF0010AF,
        kMsgResetScale = 0xFF0010B0,
        kMsgFromLayerDone = 0xFF0010B2,
        kMsgWritePersistent = 0xFF001104,
        kMsgPopupChoice = 0xFF001124,
        kMsgCategoryFileAdded = 0xFF001129,
        kMsgGetCanvas = 0xFF001133,
        kMsgDocumentModified = 0xFF00000D,
    };

    // A request of the stencil messages: the stencil (none: all of them,
    // when setting) and a value.
    struct SRequest
    {
        CFrisketWidget* m_pStencil = nullptr;
        int32_t m_nValue = 0;
    };
    struct SRealRequest
    {
        CFrisketWidget* m_pStencil = nullptr;
        float m_rValue = 0.0f;
    };
    // A new stencil's place in the list, told to the backbone.
    struct SAnnouncement
    {
        int32_t m_nIndex = 0;
        CFrisketWidgetFace* m_pStencil = nullptr;
    };

    CQK3FrisketManager();
    // Deletes the collection and the popup list; the stencils belong to the
    // host, which deletes them.
    ~CQK3FrisketManager() override;

    // --- Set-up (CQK3FrisketManager.cpp) ---
    // Takes the canvas, the host (widget 7 under the root) and sets up the
    // collection: 0 (also without a root), 24 when the collection cannot be
    // made, else the collection's set-up code.
    long SetupRoot(CWidget* root);
    // Frees what every stencil shares; the main backdrop is going.
    long Shutdown();
    void SetCanvas(CCanvas* canvas) { m_pCanvas = canvas; }
    CCanvas* Canvas() const { return m_pCanvas; }
    void SetHost(CWidget* host) { m_pHost = host; }
    CWidget* Host() const { return m_pHost; }
    CRandom& Random() { return m_Random; }
    CQK3ResourceCollection* Collection() const { return m_pCollection.get(); }
    long PlacingFlag() const { return m_fPlacing; }
    void SetPlacingFlag(long placing) { m_fPlacing = placing ? 1 : 0; }

    // --- Making and removing stencils (CQK3FrisketManagerCreate.cpp) ---
    // Makes, places and announces a stencil of the image (owned by the
    // stencil from then on) or of the type; position (-1, -1) places it at
    // random, (-2, -2) under the pointer, otherwise at that view point.
    // Null when it could not be made (the image is then still the caller's).
    CFrisketWidgetFace* CreateFrisket(CImage8* image, long type, long mode, int32_t x, int32_t y,
                                      const gCString& name) override;
    CFrisketWidget* CreateFrisketWidget(CImage8* image, long type, long mode, const gCPoint& position,
                                        const gCString& name);
    // Puts a constructed stencil on the canvas: 0 or a code (the caller then
    // deletes it).
    long AddFrisketToUI(CFrisketWidget* stencil, float scale, float rotation, const gCRPoint& origin);
    // A stencil covering what the layer leaves unpainted; the record's
    // widget receives it. 0 or a code.
    long CreateFrisketFromLayer(SFrisketFromLayer& record);
    long LoadFrisketFromProjectFile(gCStream* stream, int64_t size);
    long ProcessScriptLoadedFrisket(uint32_t uniqueID, long type, long mode, const gCRPoint& origin, float scale,
                                    float rotation, const gCRPoint& pin, gCStream* stream);
    // Called by a stencil's destructor: it leaves the list.
    void FrisketDeleted(CFrisketWidget* stencil);
    long SetAllStencilVisibilityStates(long show, long) override;
    long AdjustFrisketsForDocResize(const SDocResize& resize);

    // --- Lookups ---
    long FrisketCount() const { return m_aFriskets.GetSize(); }
    CFrisketWidget* FrisketAt(long index) const;
    CFrisketWidget* GetFrisketByUniqueID(uint32_t id) const;
    CFrisketWidget* GetFrisketByOldUID(uint32_t id) const;
    long GetIndexForFrisket(const CFrisketWidget* stencil) const;

    // --- Menus and the collection (CQK3FrisketManager.cpp) ---
    long DoFrisketPopupMenu() override;
    long HandlePopupSelection(long listID, long itemID);
    long AddNewStencil(long categoryUID);
    long RescanStencils() override;
    static long IsObjectValid(gCFile* file, CQK3ResourceCategory* category);
    static long SpecialCategorySetup(gCArray<gCFolderRef*>* folders);
    static long SelectCollectionItem(CQK3ResourceCollection* collection, long categoryUID, long index);
    static long IsCollectionCategoryNameValid(gCString name);

    // --- Messages (CQK3FrisketManagerMessages.cpp) ---
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    // --- Masking (CQK3FrisketManagerMask.cpp) ---
    // Rewrites the stencil byte of the mask over the old area and the parts
    // of the new area outside it (document coordinates), merging pending
    // masked paint first; sets or clears the canvas's masking flag. 0, 5,
    // or the first failure of a merge or a stencil's mask.
    long MaskArea(const gCRect& newArea, const gCRect& oldArea);
    // The same for the edge map (view coordinates) and the guidance flag.
    long OutlineArea(const gCRect& newArea, const gCRect& oldArea);
    // Pending masked paint merged through the mask into the active layer,
    // the temporary mask layer emptied: 0, or 5.
    long MergeCurrentAndTempLayer();
    // One stencil's own areas refreshed: 0, 6 for none.
    long RemaskFrisket(CFrisketWidget* stencil);
    // Whether MaskArea may read the stencils' pictures straight (an
    // unscaled, unturned, unmirrored view).
    bool UseDirectMaskPath() const;
    // A stencil's rectangle in view coordinates.
    static gCRect WidgetRectInView(const CWidget* widget);

    // --- Points (CQK3FrisketManagerMask.cpp) ---
    // Document to view, and view to document, in place; each also answers
    // the point. Unchanged without a canvas.
    gCRPoint TranslateCanvasToFrisket(gCRPoint& point) const;
    gCRPoint TranslateCanvasToFrisket(const gCRPoint& point) const;
    gCRPoint TranslateFrisketToCanvas(gCRPoint& point) const;
    gCRPoint TranslateFrisketToCanvas(const gCRPoint& point) const;
    // A rectangle relative to the view's top-left corner: the document
    // bounds of its four corners.
    gCRRect TranslateFrisketToCanvas(const gCRRect& rect) const;

    // --- Guidance (CQK3FrisketManagerGuide.cpp) ---
    // Moves a stroke's first point (document coordinates) off the guiding
    // stencils and remembers it for the stroke index. 0; 2 when the whole
    // edge map is covered (the point stays, the stroke gets no segment).
    long FirstUnmaskedPoint(gCRPoint& point, long strokeIndex);
    // The document points the stroke passes toward the target: 0, 6 for a
    // stroke index never started, or the array's failure.
    long PathUnmaskedPoints(const gCRPoint& target, gCArray<gCRPoint>& points, long strokeIndex);
    long FirstUnmaskedPoint(CCanvas& canvas, CTabletPoint& point, long copyIndex) override;
    long PathUnmaskedPoints(CCanvas& canvas, const gCRPoint& target, gCArray<gCRPoint>& points,
                            long copyIndex) override;
    // Squared distance from a view point to the nearer long edge of a
    // guiding ruler; -1 outside its band.
    float DistSqToRulerEdge(const CFrisketWidget* stencil, const gCRPoint& point, long checkLength) const;
    // Moves a point (edge-map space) on a free pixel next to the covering
    // neighbours inside that pixel.
    static void TweakOutlinePoint(gCRPoint& point, const CImNav8& edges);
    // The last guided position (edge-map space) per stroke index.
    const gCArray<gCRPoint>& GuidedPoints() const { return m_aGuided; }

    // The backdrop whose edge map guidance uses: the canvas widget's, when
    // it is the application's main backdrop; tests may give one.
    CVTLBackdrop* EdgeMapBackdrop() const;
    void SetEdgeMapBackdrop(CVTLBackdrop* backdrop) { m_pEdgeBackdrop = backdrop; }

    // --- Pointer handling (CQK3FrisketManagerPointer.cpp) ---
    // Installed on every stencil with the manager as context. Each makes
    // the stencil the widget that took the press, except a plain click
    // that no tool takes. The drags run a modal loop until the button is
    // released; the mask and the edge map are refreshed once, at the end.
    // A left press: with the move tool the transform overlay attaches;
    // with the space bar, Alt or Ctrl held, or on a ruler's end, a drag.
    static long FriskClickProc(void* context, CWidget* widget, CWidget*& handled, gCPoint& point);
    // A left drag (the stencil pane calls it too): moves, turns, scales or
    // stretches the stencil, or moves a ruler's end. 0, or the failure of
    // the final refresh.
    static long FriskMoveProc(void* context, CWidget* widget, CWidget*& handled, gCPoint& point);
    // A right press: a drag once the pointer leaves the dead zone, else
    // the stencil's menu (24 when a ruler's unit menus cannot be had).
    // Ctrl+Shift during the drag removes the stencil.
    static long FriskRButtonProc(void* context, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long GestureProc(void* context, CWidget* widget, CWidget*& handled, const gCPoint& point,
                            const CGestureData& data, CWidget::EGestureState state);
    // The transform overlay on the stencil at that index: 0, 6 for an index
    // outside the list.
    long SetXFormOverlay(long index);
    // The overlay's change callback; the object is the manager, the cookie
    // the stencil's index. 6 for an index outside the list.
    static long XFormCallbackProc(void* object, int64_t cookie, CXFormOverlayManagerFace::CXFormParams& params,
                                  long code);
    // Right-drag dead zone, on each axis, in view pixels.
    static constexpr int32_t kDeadZone = 4;
    static constexpr uint32_t kOverlayFlags = 175;
    // The stencils' menus: a stencil's, a ruler's, and the ruler's two unit
    // submenus.
    static constexpr int32_t kStencilMenuID = 51200;
    static constexpr int32_t kRulerMenuID = 51201;
    static constexpr int32_t kFirstUnitMenuID = 51202;
    static constexpr int32_t kSecondUnitMenuID = 51203;
    // For the tests of the running program: the stencils' ends in the view
    // (the ends of a ruler's bar), after every change by hand.
    void LogStencils() const;

private:
    // The map of a paint layer with nothing on it; null for any other layer.
    std::unique_ptr<CImage8> EmptyLayerMap(long index, int32_t border, gCPoint& corner) const;
    // One drag of a stencil by the pointer (defined with the handlers).
    struct SPointerDrag;
    void InstallPointerHandlers(CFrisketWidget* stencil);
    void BeginDrag(SPointerDrag& drag) const;
    // The pointer in view coordinates; the pass's heartbeat first.
    gCPoint DragPass(SPointerDrag& drag) const;
    // The changes of one pass, made final: the first change is protected
    // for the undo log (the stencil put back for that moment) and the
    // stencil rebuilt when anything changed.
    void CommitPass(SPointerDrag& drag, const SFrisketPlacement& before, long rebuild);
    long EndDrag(SPointerDrag& drag);
    long PopupStencilMenu(CFrisketWidget* stencil);
    long CurrentToolType();

    // The steps of ProcessData.
    long SetRequest(uint32_t id, const void* data, int64_t value);
    long GetRequest(uint32_t id, int64_t value);
    long RemoveStencils(CFrisketWidget* stencil);
    void RemoveAllQuietly();
    // A stencil the person deleted goes into the script being recorded.
    void RecordStencilDeleted(uint32_t id);
    long ViewChange(int64_t value);
    long WindowResized();
    void Protect(CFrisketWidget* stencil);
    long Refresh(CFrisketWidget* stencil, const gCRect& oldArea, const gCRect& oldRect, long mode);
    // The listed stencil a message's value names, as the widget or as its
    // face; null for any other value.
    CFrisketWidget* Listed(const void* address) const;
    void RedrawCanvasWidget();
    // Deletes a stencil that could not be put on the canvas.
    static void Discard(CFrisketWidget* stencil);
    long ChangeReal(uint32_t id, CFrisketWidget* stencil, float value);
    // The placement a ruler takes from the view.
    float ViewShare() const;
    void AssignRulerUnit(CFrisketWidget* stencil);
    // Moves a new stencil to the nearest place on the painting's visible
    // part of the window clear of the pods (centred on that part when it is
    // the larger).
    void BringIntoClearView(CFrisketWidget* stencil);
    // Guidance on the given canvas.
    long FirstUnmaskedPointOn(CCanvas* canvas, gCRPoint& point, long strokeIndex);
    long PathUnmaskedPointsOn(CCanvas* canvas, const gCRPoint& target, gCArray<gCRPoint>& points,
                              long strokeIndex);
    bool StoreGuided(long index, const gCRPoint& point);

    CCanvas* m_pCanvas = nullptr;
    gCArray<CFrisketWidget*> m_aFriskets;
    gCArray<gCRPoint> m_aGuided;
    CRandom m_Random;
    CWidget* m_pHost = nullptr;
    int32_t m_fPlacing = 0;
    std::unique_ptr<CQK3ResourceCollection> m_pCollection;
    std::unique_ptr<CTextList> m_pPopupList;
    CVTLBackdrop* m_pEdgeBackdrop = nullptr;
    // Set while the stencils are hidden for a change of the view: a second
    // start of a change must not take the hidden state for the painter's.
    int32_t m_fHiddenForView = 0;
};
