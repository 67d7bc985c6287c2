#pragma once
#include <cstdint>
#include <memory>

#include "CCanvasFace.h"
#include "CImage8.h"
#include "CLayerManager.h"
#include "CMemBlockT.h"
#include "CPixel.h"
#include "CTracingManager.h"
#include "gCArray.h"
#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCRect.h"
#include "CWidget.h"

class CBackdrop;
class CCanvasInfo;
class CGestureData;
class CImage;
class CImage16;
class CLayer;
class CLayerBase;
class CLayerNavs;
class CPaintCell;
class CQK3RendererFace;
class CRegion;
struct CStickerInstanceVariationParam;
class CTabletPoint;
class CToolBaseFace;
class CUndoRecorder;
class CVTLBackboneFace;
class CQK3ReferencePanelFace;
class gCFile;
struct CProjectInfo;
struct SLayerExport;

// The document's canvas: everything needed to show a painting and to paint
// on it. It embeds the layer manager (and through it every layer) and the
// tracing image, owns the composite image the renderer lights the painting
// into, the 16-bit selection mask and the two half-size images of the
// renderer's sparkle pass, keeps the dirty area that the next render covers
// and the view transform between the document and the widget that shows it.
// It answers requests by message id (ProcessData) and forwards undo
// protection to the backbone's undo manager. The backbone owns it; the
// preview and scrap canvases derive from it and replace some of its virtual
// operations.
//
// Coordinates: document coordinates are pixels of the painting, y down; view
// coordinates are the canvas widget's own; window coordinates are those of
// the window's root widget. The unturned, scaled document lies at m_rcView in
// view coordinates and is shown turned by m_rRotation turns about its centre.
//
// Threads: the interface thread. Render workers and the tools' stroke
// workers read the fields while a render or a stroke segment runs, and widen
// the dirty area under the tool mutex.
class CCanvas : public CCanvasFace
{
public:
    // One band of threaded screen drawing: the image it draws into, the
    // rectangle of it, the canvas and the band's result.
    struct SRenderProcThreadData
    {
        CImage* m_pTarget = nullptr;
        gCRect m_rcArea;
        CCanvas* m_pCanvas = nullptr;
        long m_nResult = 0;
    };

    // Held by whatever changes the view step by step (a rotation control,
    // for example): while any is alive the backbone's canvas counts as
    // dragging its view (m_fViewDragging), so that a large view turns about
    // the window's centre.
    class CCanvasDragging
    {
    public:
        CCanvasDragging();
        ~CCanvasDragging();
        CCanvasDragging(const CCanvasDragging&) = delete;
        CCanvasDragging& operator=(const CCanvasDragging&) = delete;

        // Set back to 0 whenever a canvas widget is set up.
        static inline long m_nRefCount = 0;
    };

    // Canvas kinds.
    enum : long
    {
        kDocumentCanvas = 0,
        kPreviewCanvas = 1,
        kScrapCanvas = 3,
    };

    // The canvas area widget of the main window.
    static constexpr uint32_t kCanvasWidgetID = 5;
    // The title of the error shown when a project cannot be made.
    static constexpr uint32_t kCreateProjectErrorTitleID = 3000000247u;

    CCanvas();
    ~CCanvas() override;
    CCanvas(const CCanvas&) = delete;
    CCanvas& operator=(const CCanvas&) = delete;

    // --- Virtual operations, in the order the derived canvases know them ---
    // The request table (CCanvasRequests.cpp): after its own handling every
    // request goes on to the tracing manager and then the layer manager,
    // whose answer is the result.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    // Gives the layer and tracing managers this canvas and the flat paper
    // its 4 × 4 size: 0, or 5.
    [[nodiscard]] virtual long Initialise();
    virtual void SetEraserPointer(CToolBaseFace* tool) { m_pEraserTool = tool; }
    // Takes the widget that shows the painting: the given one, or the
    // interface's widget 5; 6 when there is none. A canvas that has its
    // widget fits the view into it instead.
    [[nodiscard]] virtual long SetupCanvasWidget(CWidget* widget);
    // Relights the dirty area into the composite image and invalidates the
    // rectangle (document pixels) on screen, after growing it by one to the
    // right and the bottom: 0 or the renderer's failure.
    [[nodiscard]] virtual long Render(gCRect& rect, long flag);
    // The pixels of the composite a dirty render over the area changed
    // (the area's last row and column included): lit, its glint reaches a
    // little past it.
    gCRect RenderedArea(const gCRect& grown, bool lit) const;
    // Lights the whole composite image: every visible layer for a negative
    // selector (-1 over a checkerboard, -2 keeping transparency in the
    // alpha), else that layer alone, opaque and shown whatever its settings
    // (a layer without relief copied straight, without lighting). 6 for a
    // selector that names no layer; 0 or the renderer's failure.
    [[nodiscard]] long PrelightLayer(long selector, long fullOpacityPaper, long option) override;
    // Lights the area of one layer (the record's index, held to the stack)
    // into the record's image, opaque and shown whatever its settings and
    // its group's: 0 (also for an area outside the document), 6 without
    // layers or image, or the renderer's failure.
    [[nodiscard]] virtual long ExportLayer(SLayerExport* layerExport, gCRect area);
    // Writes the composite image to the open file in that file type, with
    // the paper made opaque for formats that keep no transparency, then
    // lights the composite for the screen again: 0, or the first failure.
    [[nodiscard]] long CompositeForExport(gCFile& file, long fileType) override;
    // Renders the layer's painted blocks one at a time, then has the
    // interface refresh: 0, 6 for no layer, or the first failed render.
    [[nodiscard]] long RenderOnlyActiveLayerBlocks(CLayer* layer) override;
    // The layer manager's screen tiles of the live transform.
    [[nodiscard]] long GetDynamicTiles(CRegion& region, long index, CQK3RendererFace* renderer) override;
    float ViewScale() const override { return m_rScale; }
    // The whole painting to a new size, or turned a quarter (clockwise for a
    // non-zero flag); recorded for undo with the protect flag (the undo
    // manager replays without it). 0 also without layers (nothing done); 6
    // for no record; the failure of the canvas or the layers, the canvas
    // then back at its old size with its old images.
    [[nodiscard]] long ResizeDocument(SDocResize* resize, long protect) override;
    [[nodiscard]] long RotateDocument90(long clockwise, long protect) override;
    [[nodiscard]] virtual long HandleCanvasInfoRequest(CCanvasInfo* info, long set);
    // Undo forwarding (CCanvasUndo.cpp). ProtectAreaSafe is the form for the
    // stroke's worker threads.
    [[nodiscard]] long ProtectArea(CLayerNavs* navs, const gCRect& rect) override;
    [[nodiscard]] virtual long ProtectAreaSafe(CLayerNavs* navs, const gCRect& rect);
    virtual void StartProtect(long type);
    [[nodiscard]] virtual long EndProtect();
    [[nodiscard]] virtual long ProtectLayerParamData(long index);
    [[nodiscard]] virtual long ProtectStickerAdded(CLayerBase* layer, long index, const CStickerInstanceVariationParam* param);
    [[nodiscard]] virtual long ProtectStickerDeleted(CLayerBase* layer, long index, const CStickerInstanceVariationParam* param);
    [[nodiscard]] virtual long ProtectStickerChanged(CLayerBase* layer, long index, const CStickerInstanceVariationParam* param);
    [[nodiscard]] virtual long ProtectStickerZOrderChanged(CLayerBase* layer, long oldIndex, long newIndex,
                                                           const CStickerInstanceVariationParam* param);
    long Type() const override { return m_nType; }
    virtual void SetType(long type) { m_nType = type; }
    // A new or opened painting (CCanvasProject.cpp): its images, tables and
    // layers are all made before the open painting's go, so that one that
    // cannot be made leaves the open painting as it was. 6 for no project or
    // a negative side; 5 when the system cannot give a document of that
    // size (CLayerManager::RoomForDocument) or the tables; 24 when an image
    // cannot be made; the layer manager's failure; else the tracing image's
    // and the refresh's result, the painting then made.
    [[nodiscard]] virtual long CreateProject(CProjectInfo* project);
    // Pointer input
    // --- The widget's handlers (context: the canvas), installed by
    // SetupCanvasWidget (CCanvasInput.cpp) ---
    // The left press: its decisions and the stroke's modal loop
    // (CCanvasPress.cpp, CCanvasStroke.cpp); the code of the stroke's
    // release or of the step that ended the press.
    static long CanvasLDown(void* context, CWidget* widget, CWidget*& capture, gCPoint& point);
    // The left release: input for a waiting script only; 0.
    static long CanvasLUp(void* context, CWidget* widget, CWidget*& capture, gCPoint& point);
    // Hover: the tool's cursor feedback; the tool's code.
    static long CanvasMouseMove(void* context, CWidget* widget, CWidget*& capture, gCPoint& point);
    // The view gestures (CCanvasGestures.cpp): the right press drags, turns
    // or zooms the view or opens the context menu; the middle press fits
    // the view; the wheel zooms or scrolls; trackpad gestures zoom, turn and
    // move together; the heartbeat animates the caret and the selection.
    static long CanvasRDown(void* context, CWidget* widget, CWidget*& capture, gCPoint& point);
    static long CanvasMDown(void* context, CWidget* widget, CWidget*& capture, gCPoint& point);
    static long MouseWheelProc(void* context, CWidget* widget, CWidget*& capture, gCPoint& point, gCPoint delta);
    static long HeartbeatProc(void* context, CWidget* widget);
    // The caret of a text layer and the selection's ants move with the
    // beat; a painting with neither needs it only after an event.
    static uint64_t HeartbeatDueProc(void* context, CWidget* widget, uint64_t now);
    static long GestureProc(void* context, CWidget* widget, CWidget*& capture, const gCPoint& point,
                            const CGestureData& data, CWidget::EGestureState state);
    // View gestures and tool loops
    // (CCanvasGestures.cpp, CCanvasToolLoops.cpp, CCanvasLineLoop.cpp)
    [[nodiscard]] long PressRight(CWidget* widget, CWidget*& capture, gCPoint& point);
    [[nodiscard]] long PressMiddle();
    [[nodiscard]] long Wheel(CWidget* widget, CWidget*& capture, const gCPoint& delta);
    [[nodiscard]] long Gesture(CWidget* widget, CWidget*& capture, const CGestureData& data,
                               CWidget::EGestureState state);
    [[nodiscard]] long ViewHeartbeat();
    // The modal loops a left press hands on: colour sampling, the move,
    // rotate and zoom tools (on the view, one layer or all layers) and the
    // brush-size drag. 0 or the code that ended the loop.
    [[nodiscard]] long HandleCanvasSampleLoop();
    [[nodiscard]] long DragCanvas(CToolBaseFace* tool);
    [[nodiscard]] long HandleCanvasRotationLoop(CToolBaseFace* tool);
    [[nodiscard]] long HandleCanvasZoomLoop(CToolBaseFace* tool);
    [[nodiscard]] long HandleBrushScaleLoop();
    // The renderer's live transform of the layer (-1: all layers) set from
    // a screen delta and shown: 0, the locked-layer notice's answer, or the
    // failure of collecting or rendering the covered rectangles.
    [[nodiscard]] long PanLayer(long index, const gCRPoint& start, const gCRPoint& delta);
    [[nodiscard]] long RotateLayer(long index, float turns);
    [[nodiscard]] long ScaleLayer(long index, float startX, float startY, const gCRPoint& delta, const gCRPoint&);
    // A straight line from the press to the release, painted at the
    // release: the code of the tool's release or of the failing step.
    [[nodiscard]] long HandleLineDrawLoop(CToolBaseFace* tool, CLayer* layer);
    // A Linux wheel reports whole notches (5 units each); the view's wheel
    // formulas want the finer, accelerated units they were made for.
    static constexpr int32_t kWheelDeltaFactor = 24;
    // A trackpad gesture's state from its beginning.
    struct STrackpad
    {
        gCRPoint m_ptPrevious;
        float m_rStartScale = 1.0f;
        float m_rStartAngle = 0.0f;
        long m_fXFormWasVisible = 0;
        long m_fSymmWasVisible = 0;
    };
    STrackpad m_Trackpad;
    // The live transform's whole: the layer moved, turned or scaled and
    // the covered rectangles shown.
    [[nodiscard]] long ApplyLayerTransform(long index, void (*change)(CCanvas&, void*), void* context);
    // What a view gesture hides and shows again.
    void ShowGuidesAgain(long overlayWasVisible, long symmetryWasVisible);
    // A showing highlight's area invalidated.
    void InvalidateHighlight();
    // The pointer in window coordinates.
    gCPoint WindowPointer() const;
    // The sample loop's round: the colour at the window point (document
    // point given) becomes the current colour.
    void TakeColourAt(const gCPoint& window, const gCRPoint& document);
    // The view's pivot for turning: the window's centre for a view that
    // nearly fills the window or more, else the view's centre.
    gCPoint ViewPivot() const;
    void RecordView();

    // The same stroke driven by events instead of a modal loop
    // (CCanvasDynamic.cpp). SetupCanvasWidget does not install them; whoever
    // chooses this mode installs all three in place of the modal ones.
    static long CanvasLDownDynamic(void* context, CWidget* widget, CWidget*& capture, gCPoint& point);
    static long CanvasMouseMoveDynamic(void* context, CWidget* widget, CWidget*& capture, gCPoint& point);
    static long CanvasLUpDynamic(void* context, CWidget* widget, CWidget*& capture, gCPoint& point);
    // The same event-driven stroke run from a reference panel that shows
    // this canvas (CCanvasPanelStroke.cpp): the points are document points
    // and `modal` (the panel's widget) takes the input between the events.
    // The press makes the document press's layer decisions and starts the
    // stroke: 0 also when it ends quietly. A release with `finish` 0 closes
    // the stroke's record without the tool's end (the clone brush taking
    // the panel as its source).
    [[nodiscard]] long PanelPress(CToolBaseFace* tool, const gCRPoint& point, CWidget* modal);
    [[nodiscard]] long PanelMove(const gCRPoint& point);
    [[nodiscard]] long PanelRelease(const gCRPoint& point, long finish);
    // The reference panel this canvas belongs to; the document has none.
    virtual CQK3ReferencePanelFace* ReferencePanel() { return nullptr; }
    // Readies the active layer for the tool at a press: 2 when the press has
    // nothing more to do, another non-zero code for a failure, 0 to go on.
    [[nodiscard]] long EnsureLayerSafeForTool(CToolBaseFace* tool, CWidget*& capture, gCPoint& point);
    // A press handed to a text layer (or to the text layers under the point,
    // or to a new text layer): 2 when a new text was begun, else the first
    // non-zero answer, or 0.
    [[nodiscard]] long HandleTextToolLoop(CLayerBase* layer, CWidget*& capture, gCPoint point);
    // The mouse's pressure for the tool by the tablet's weights, for the
    // first sample of a stroke or a later one.
    static float MousePressureFor(const CToolBaseFace* tool, long firstSample);
    // The current stylus sample in the canvas widget's coordinates, its tilt
    // turned with the view; for mouse input the pressure is `mousePressure`.
    // False without tablet services.
    bool ReadSample(CTabletPoint& sample, float mousePressure, bool& mouse) const;
    // --- Strokes along stencils, and the colour under a point
    // (CCanvasSample.cpp) ---
    // With stencil guides in the view the stencil manager may move the
    // sample (document coordinates) onto a guide; without them nothing.
    [[nodiscard]] virtual long FirstUnmaskedPoint(CTabletPoint& point, long copyIndex);
    // The path from `from` along the guides; without them the single point.
    [[nodiscard]] virtual long PathUnmaskedPoints(const gCRPoint& from, gCArray<gCRPoint>& points, long copyIndex);
    // The colour shown at a document point: 0xFF000000 without a renderer.
    CPixel SampleCanvasAtPoint(const gCPoint& point);
    // The colour shown at a document point becomes the current colour
    // (and, unlit, its metallicity); a transparent pixel changes nothing. 0.
    [[nodiscard]] virtual long SampleColourAtCanvasPoint(const gCRPoint& point);
    // Strokes follow the stencils' guides.
    long RoutesStrokesAlongStencils() const { return m_fStencilGuides; }

private:
    // The sample behind SampleCanvasAtPoint: the cell the renderer read
    // (untouched off the painting) and whether it was lit.
    CPixel SampleCell(const gCPoint& point, CPaintCell& cell, long& lit);
    // The handlers' work, with the press's point in the widget's pixels.
    [[nodiscard]] long PressLeft(CWidget* widget, CWidget*& capture, gCPoint& point);
    [[nodiscard]] long ReleaseLeft(CWidget* widget, CWidget*& capture, gCPoint& point);
    [[nodiscard]] long Hover(CWidget* widget, CWidget*& capture, gCPoint& point);
    [[nodiscard]] long PressLeftDynamic(CWidget* widget, CWidget*& capture, gCPoint& point);
    [[nodiscard]] long MoveDynamic(CWidget* widget, CWidget*& capture, gCPoint& point);
    [[nodiscard]] long ReleaseLeftDynamic(CWidget* widget, CWidget*& capture, gCPoint& point);
    // The steps of the press: a press a waiting or playing script takes
    // (true when it did); the selection brush's overlay put away when
    // another tool presses; the move, rotate and zoom tools; the checks of the
    // layer to paint (`out` receives it when the stroke may run); a refusal
    // told to the interface (2); the type of a new layer settled; a point of
    // the widget in document coordinates.
    bool TakeScriptPress();
    void HideSelectionOverlay();
    [[nodiscard]] long PressTransformTool(long type, CLayerBase* layer);
    [[nodiscard]] long PrepareStrokeLayer(CToolBaseFace* tool, bool dynamic, CLayer*& out);
    // The press of either kind: modal (the stroke's loop runs inside) or
    // driven by events.
    [[nodiscard]] long Press(CWidget* widget, CWidget*& capture, gCPoint& point, bool dynamic);
    // The event-driven stroke's start: `started` tells whether it runs on
    // after the press. 0 or the failing step's code.
    [[nodiscard]] long BeginDynamicStroke(CToolBaseFace* tool, CLayer& layer, CLayerNavs* navs, long undoType,
                                          bool& started);
    // The sample's place: the panel's document point while a panel drives
    // the stroke, else the sample translated from the window.
    void PlaceSample(CTabletPoint& sample) const;
    // The widget that is modal during an event-driven stroke.
    CWidget* StrokeWidget() const { return m_pPanelWidget ? m_pPanelWidget : m_pCanvasWidget; }
    // The event-driven sampler's press: on the painting it takes the colour
    // there and returns true, and each move until the release takes the
    // colour under the pointer again.
    bool BeginDynamicSample(CToolBaseFace* sampler);
    // The colour under the pointer now.
    void TakeColourAtPointer();
    long Refuse(uint32_t notice);
    [[nodiscard]] long FixLayerType(CToolBaseFace& tool, bool stickersOnly, CLayerBase*& layer);
    gCRPoint WidgetToDocument(const gCPoint& point) const;
    // The stroke's modal loop from the press to the release, inside one
    // undo record of the type: the release's code or the failing step's.
    [[nodiscard]] long RunStroke(CToolBaseFace* tool, CLayerNavs* navs, long undoType);
    // The stroke's release: the final sample handed to the symmetry manager
    // and the tool, the undo record closed, the layer announced.
    [[nodiscard]] long FinishStroke(CToolBaseFace* tool, CLayerNavs* navs);
    // The pointer-input requests (CCanvasInputRequests.cpp).
    long SelectToolRequest(const void* sender);
    long PressAtStylusRequest(bool& done);
    long RefreshHoverRequest();

public:
    // --- What the document and its history call (CCanvasFace) ---
    int32_t DocumentWidth() const override { return m_nWidth; }
    int32_t DocumentHeight() const override { return m_nHeight; }
    long LayerCount() const override { return m_LayerManager.m_aLayers.GetSize(); }
    long ActiveLayerIndex() const override { return m_LayerManager.m_nActiveLayer; }
    void SetActiveLayerIndex(long index) override { m_LayerManager.SetActiveLayer(index); }
    CPaintCellMap* ActiveLayerCells() override;
    CImage16* SelectionMask() override { return m_pSelectionMask.get(); }
    long HasSelectionMask() const override { return m_fHasSelectionMask; }
    long InStrokeOrViewGesture() const override
    {
        return m_fInStroke || m_fViewDragging || !m_fAcceptRightButton ? 1 : 0;
    }
    long NothingSelected() const override { return m_fNothingSelected; }
    CLayerManager* LayerManager() override { return &m_LayerManager; }
    [[nodiscard]] long Render(const gCRect& rect, long flag) override;
    // Stores the flag; a change is announced with msgSelectionMaskChanged.
    void SetHasSelectionMask(long flag) override;
    CVTLBackdropFace* Backdrop() override;
    void PassRedraw() override;
    void InvalidateClient(long flag) override;
    CImage* CompositeImage() override { return m_pComposite.get(); }
    gCPoint ViewPosition() const override { return gCPoint(m_rcView.left, m_rcView.top); }

    // --- The dirty area ---
    // Empties it, touching only the rows it held.
    void ResetInvLut() override;
    // Widen one row's extent, the dirty rows and the dirty columns; each is
    // held to the document.
    void AddRowExtent(int32_t row, int32_t left, int32_t right) override;
    void AddMinMaxY(int32_t top, int32_t bottom) override;
    void AddMinMaxX(int32_t left, int32_t right) override;
    // Makes the rectangle (document pixels, right and bottom exclusive) the
    // dirty area on top of what it holds.
    void AddDirtyRect(const gCRect& rect);

    // --- The view transform (CCanvasView.cpp) ---
    // Window to document, and document to view coordinates, in place; a
    // sample's other members are untouched.
    void Translate(gCRPoint& point) const override;
    gCRect CanvasWidgetRect() const override;
    CWidget* CanvasWidget() const override { return m_pCanvasWidget; }
    void UnTranslate(gCRPoint& point) const;
    void Translate(CTabletPoint& point) const;
    void UnTranslate(CTabletPoint& point) const;
    // A scale that is not a positive, finite number (or would make the view
    // larger than any screen could need) is refused with 6 and the view
    // stays as it was; so is a rotation that is not finite.
    bool ScaleAcceptable(float scale) const;
    [[nodiscard]] long SetScale(float scale, long redraw);
    [[nodiscard]] long SetRotation(float turns, long redraw);
    // Keeps the turned painting reaching at least the middle of the window.
    void ConstrainCanvasToBackdrop(long redraw) override;
    // Moves the view's top-left corner, its size kept, unconstrained.
    void SetVirtualCanvasPos(long x, long y, long redraw);
    // One zoom step in (non-zero) or out, through the backbone: 0 or the
    // scale request's failure.
    [[nodiscard]] long DoZoom(long in);
    void InvalidateXFormOverlay(long redraw);
    void InvalidateVCanvasClient(long redraw);
    // A recorded view, as script playback applies it.
    [[nodiscard]] long ScriptProcessXForm(float scale, float turns, const gCRPoint& position);
    // Fits the document into the canvas widget, unturned and unmirrored.
    [[nodiscard]] long FitView();

    // --- Screen invalidation (CCanvasInvalidate.cpp) ---
    // A rectangle in view pixels relative to the painting's corner, before
    // mirroring and turning.
    void InvalidateVCanvasArea(const gCRect& rect, long redraw) override;
    // Invalidates a rectangle of the widget (its pixels) turned with the
    // view, in ten slices when the view is turned: 0 or the region's failure.
    [[nodiscard]] long SliceInvalidationArea(const gCRect& rect, long redraw);
    // The region receives the rectangle turned with the view, cut into ten
    // horizontal slices; with the corner flag each slice takes in the
    // corners that lie in it. 0 or the region's failure.
    [[nodiscard]] long GetSlices(const gCRect& rect, CRegion& region, long withCorners) const;
    // The whole painting with its shadow.
    void InvalidateVCanvasTotal(long redraw);
    // Scrolls the view so that the painting's corner lies at the point
    // (widget pixels), copying what the window shows: 0 or a failure.
    [[nodiscard]] long DirectBlitCanvasTo(const gCPoint& corner);

    // --- Screen drawing (CCanvasDraw.cpp) ---
    // The canvas widget's render procedure (context: the canvas): desk,
    // shadow, the composite image under the view transform and the tracing
    // image over the rectangle of the window image, in bands when it is
    // large, then the overlays. 0.
    static long CanvasRenderProc(void* context, CWidget* widget, const gCRect& rect, CImage* image,
                                 uint32_t opacity);
    // One band: nothing without a composite image; 0 or 5.
    [[nodiscard]] long CanvasRenderProcChunk(const gCRect& rect, CImage* image);
    static void RenderChunkThreadEntry(void* data);
    // The rectangle of the window image drawn with the view unturned or
    // turned: 0, or 5 when an image cannot be locked.
    [[nodiscard]] long CanvasRenderNoRotation(const gCRect& rect, CImage* image);
    [[nodiscard]] long CanvasRenderWithRotation(const gCRect& rect, CImage* image);
    // The bands CanvasRenderProc cuts a rectangle into: one piece unless
    // the rectangle is more than 79 pixels each way and there are workers.
    static long ScreenBandCount(const gCRect& rect);

    // --- The document's images (CCanvasProject.cpp) ---
    // New images and row tables for a document of that size; the scale is
    // kept, the rotation goes back to 0. 6 when neither side is positive;
    // 24 or 5 when an image or a table cannot be had, with the canvas as it
    // was.
    [[nodiscard]] long ResizeBase(long width, long height) override;
    void SetAppRedrawPrevented(long prevent) override;
    void TellReferencesResized() override;

    // --- Class-wide ---
    // The backbone's renderer; null without one.
    static CQK3RendererFace* CurrentRenderer();
    // Units: 0 pixels, 1 inches, 2 millimetres, 3 centimetres; resolution in
    // pixels per inch. Any other unit gives 0.
    static long GetPixelsFromOtherUnit(float value, float resolution, long unit);
    static float GetUnitValueFromPixels(long pixels, float resolution, long unit);

    // --- Fields ---
    long m_nType = kDocumentCanvas;
    // Not owned.
    CWidget* m_pCanvasWidget = nullptr;
    // Not owned: the backbone's current tool, the tool for the stylus's
    // eraser end.
    CToolBaseFace* m_pCurrentTool = nullptr;
    CToolBaseFace* m_pEraserTool = nullptr;
    // The pressure of the last stroke sample.
    float m_rLastPressure = 0.75f;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    // Screen pixels per document pixel.
    float m_rScale = 1.0f;
    // Turns, always in [0, 1).
    float m_rRotation = 0.0f;
    // m_nWidth × m_nHeight; the renderer fills it.
    std::unique_ptr<CImage> m_pComposite;
    // (m_nWidth / 2 + 2) × (m_nHeight / 2 + 2): the source and result of
    // the renderer's sparkle pass.
    std::unique_ptr<CImage> m_pSparkleSource;
    std::unique_ptr<CImage> m_pSparkleImage;
    // One value per document pixel; 0xFF00 or more is unselected. The
    // stencils write their coverage into the low byte.
    std::unique_ptr<CImage16> m_pSelectionMask;
    // The layer and tool of a stroke run by events; not owned.
    CLayerBase* m_pStrokeLayer = nullptr;
    CToolBaseFace* m_pStrokeTool = nullptr;
    int32_t m_fInStroke = 0;
    // While a panel drives the stroke: the document point of the current
    // event, and the panel's widget that is modal in place of the canvas's.
    const gCRPoint* m_pPanelPoint = nullptr;
    CWidget* m_pPanelWidget = nullptr;
    // Per document row, the smallest and largest dirty column; 0x7FFFFFFF
    // and -1 when the row is clean.
    CMemBlockT<int32_t> m_aRowMinX;
    CMemBlockT<int32_t> m_aRowMaxX;
    int32_t m_nDirtyTop = kEmptyMin;
    int32_t m_nDirtyBottom = kEmptyMax;
    int32_t m_nDirtyLeft = kEmptyMin;
    int32_t m_nDirtyRight = kEmptyMax;
    // 0 while a left press is handled, so that a right press waits.
    int32_t m_fAcceptRightButton = 1;
    gCRect m_rcView;
    // The painting and its shadow as last invalidated whole.
    gCRect m_rcLastTotal;
    int32_t m_fViewDragging = 0;
    int32_t m_fFlipHorizontal = 0;
    int32_t m_fFlipVertical = 0;
    // The painting's drop shadow: its colour (the alpha is its strength),
    // blur size and offset, the falloff per column and per row of the
    // shadow rectangle (0 .. 65536 and 0 .. strength × 257), whether the
    // falloff must be made again, and the rectangle it covers.
    CPixel m_pxShadowColour{0x60000000u};
    float m_rShadowSize = 4.0f;
    gCPoint m_ptShadowOffset{2, 2};
    CMemBlockT<uint32_t> m_aShadowX;
    CMemBlockT<uint32_t> m_aShadowY;
    int32_t m_fShadowDirty = 1;
    gCRect m_rcShadow;
    // The grain of paper that has none of its own; 4 × 4 after Initialise.
    CImage8 m_imFlatPaper;
    // Written by the stencil manager.
    int32_t m_fStencilMask = 0;
    int32_t m_fHasSelectionMask = 0;
    int32_t m_fStencilGuides = 0;
    // Written by the selection utilities: the mask leaves nothing selected.
    int32_t m_fNothingSelected = 0;
    CLayerManager m_LayerManager;
    CTracingManager m_TracingManager;
    gCArray<SRenderProcThreadData> m_aRenderBands;

    // Whether the mouse wheel zooms only with Control held.
    static inline long m_fMouseWheelZoomWithControlKey = 1;

    static constexpr int32_t kEmptyMin = 0x7FFFFFFF;
    static constexpr int32_t kEmptyMax = -1;

private:
    // The request table's rows; `done` set means the result is the row's
    // own and the request goes no further.
    long HandleRequest(uint32_t id, const void* data, int64_t value, long flag, bool& done);
    long HandleViewRequest(uint32_t id, int64_t value, long flag, bool& done);
    long HandleSelectionRequest(uint32_t id, int64_t value, long flag, bool& done);
    void ShowNewSelectionTint(int64_t value, long flag);
    long CreateProjectRequest(int64_t value, bool& done);
    long RenderAreaRequest(const void* layer, int64_t value);
    long CanvasRefreshRequest();
    long CropToSelectionRequest(bool& done);
    long ViewChangeRequest(int64_t value);
    long SetViewOriginRequest(const gCPoint& origin);
    long TurnViewHalfRequest();

    // The four images of a document, made together.
    struct SImages
    {
        std::unique_ptr<CImage> m_pComposite;
        std::unique_ptr<CImage16> m_pSelectionMask;
        std::unique_ptr<CImage> m_pSparkleSource;
        std::unique_ptr<CImage> m_pSparkleImage;
    };

    // The steps of CreateProject, ResizeBase and SetupCanvasWidget.
    void ResetViewForProject(const CProjectInfo& project);
    // 0, or 24 when an image or its pixels cannot be had.
    [[nodiscard]] static long MakeImages(int32_t width, int32_t height, SImages& images);
    void AdoptImages(SImages& images);
    [[nodiscard]] long SettleTracingImage(CProjectInfo& project);
    [[nodiscard]] long FitViewToWidget();
    void ClearSelectionMaskFlag();
    // The whole composite image lit again; 0 without a composite image or a
    // renderer.
    [[nodiscard]] long RenderWhole();

    // The shadow's rectangle for the view as it stands, and the falloff
    // tables made again when they must be.
    gCRect ShadowRect() const;
    void RebuildShadowProfiles();
    // The falloff tables are made and fit the shadow's rectangle.
    bool ShadowTablesReady() const;
    // The bounds of the painting and its shadow.
    gCRect TotalRect() const;
    void InvalidateOverlayPosition();
    void RebuildSelectionOutline();

    // Neighbours, each null when missing.
    static CVTLBackboneFace* Backbone();
    static CUndoRecorder* UndoManager();
    // The root widget of the application window, and of the canvas widget.
    static CBackdrop* AppBackdrop();
    CBackdrop* WidgetBackdrop() const;
    long BackdropColourRequest(int64_t value, long flag, bool& done);
    // Redraws the window's root widget now, when the flag is set.
    void RedrawRoot(long redraw) const;
    // The window area's centre, relative to its own top-left corner, of the
    // canvas widget's root widget; (0, 0) without one.
    gCPoint WindowCentre() const;
    // The active layer when it holds paint cells.
    CLayer* ActivePaintLayer();
    // Fills empty tables for a height, every row clean; false without
    // memory. Adopting them empties the dirty area.
    static bool MakeRowTables(int32_t height, CMemBlockT<int32_t>& minX, CMemBlockT<int32_t>& maxX);
    void AdoptRowTables(CMemBlockT<int32_t>& minX, CMemBlockT<int32_t>& maxX);

    // --- Whole-document operations (CCanvasDocOps.cpp, CCanvasExport.cpp) ---
public:
    // The image as a new paint layer above the active one, shown under a
    // live transform with the "Transform Layer" command started on it; the
    // active layer is the one before afterwards. 0; 2 when the image leaves
    // nothing visible (no layer, no command), which is no failure but lets
    // the sender tell the user; 6 for no image; the import's or the
    // render's failure. The image stays the caller's: its pixels are copied
    // into the layer, and the caller frees it whatever the answer.
    [[nodiscard]] long ImportImageToLayer(CImage* image);
    // The progress title of an export.
    static constexpr uint32_t kExportProgressTitleID = 3000000204u;
    // The command that starts transforming the active layer.
    static constexpr long kTransformLayerCommand = long(0xB2DFA059u);

private:
    // What ResizeBase replaces, kept so that a resize or turn the layers
    // refuse can put the canvas back as it was.
    struct SBaseState
    {
        SImages m_Images;
        CMemBlockT<int32_t> m_aRowMinX;
        CMemBlockT<int32_t> m_aRowMaxX;
        int32_t m_nWidth = 0;
        int32_t m_nHeight = 0;
        float m_rRotation = 0.0f;
        gCRect m_rcView;
    };
    [[nodiscard]] long ResizeBaseKeeping(long width, long height, SBaseState& old);
    void RestoreBase(SBaseState& old);
    long ExportLayerImageRequest(int64_t value, bool& done);
    long ImportImageRequest(int64_t value);
    // PrelightLayer's two ways for one layer.
    [[nodiscard]] long PrelightFlat(CLayer& layer);
    [[nodiscard]] long PrelightLit(CLayerBase& layer, long selector, long fullOpacityPaper, long option);
    // The whole composite lit through the renderer with those settings: 6
    // without a renderer or a composite image.
    [[nodiscard]] long RenderCompositeWhole(long fullOpacityPaper, long selector, long option);
    // The view after a quarter turn: fitted into the canvas widget at most
    // unscaled, centred in the widget's parent, unturned and unmirrored.
    void FitViewAfterTurn();
    // The things shown over the painting that follow its size.
    static void HideTransformOverlay();
};
