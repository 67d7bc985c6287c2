#pragma once
#include <cstdint>

#include "CQK3Pane.h"
#include "CQK3ReferencePanelFace.h"
#include "gCArray.h"
#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCRect.h"
#include "gCString.h"

class CCanvas;
class CCoWidget;
class CDragNotices;
class CGestureData;
class CImWidget;
class CImage;
class CPixel;
class CQK2Control;
class CTimeStep;
class CWidgetEffectShadow;
class gCStream;

// A reference panel: a picture the painter looks at while painting, in a
// white frame of its own floating over the canvas, slightly tilted. The
// picture zooms and pans inside the frame; the frame moves, grows and
// turns; a tray with the panel's name and three buttons slides out below
// the frame while the pointer is over the panel. Colours can be picked
// from the picture, and the clone brush can take it as its source.
//
// The panel is a pane in a palette window of its own, built when it is
// shown: from an image stream, or from what its block in a painting file
// held. The reference manager makes, lists and removes the panels; hiding
// a panel ends it (the UI manager deletes it later).
//
// Rotation is kept in radians, the frame's widgets in pixels; points of the
// panel are frame points (origin at the frame's top-left corner), points
// of the picture source pixels.
//
// The files: CQK2Reference.cpp state, building and placing,
// CQK2ReferenceGeometry.cpp mapping, zones and the displayed image,
// CQK2ReferenceBlock.cpp the painting-file block, CQK2ReferenceInput.cpp
// pointer, trackpad and tray, CQK2ReferenceMenu.cpp the popup menu and
// scripts.
//
// Interface thread only.
class CQK2Reference : public CQK3Pane, public CQK3ReferencePanelFace
{
public:
    // --- Resources ---
    static constexpr int32_t kPanelID = 100900;
    static constexpr int32_t kPinID = 100901;
    static constexpr int32_t kImageWidgetID = 100903;
    static constexpr int32_t kMenuID = 100905;
    static constexpr int32_t kTrayID = 151030;
    static constexpr int32_t kImageTrayContents = 151032;
    static constexpr int32_t kNameLabelID = 151060;
    static constexpr int32_t kPanButtonID = 151036;
    static constexpr int32_t kZoomButtonID = 151037;
    static constexpr int32_t kMenuButtonID = 151038;
    // The menu's items.
    static constexpr uint32_t kItemResetSize = 0xB2D05F38;
    static constexpr uint32_t kItemRemove = 0xB2D05F39;
    static constexpr uint32_t kItemTrace = 0xB2D05F3A;
    static constexpr uint32_t kItemResetView = 0xB2D05F3B;
    static constexpr uint32_t kItemHide = 0xB2D05F3C;
    static constexpr uint32_t kItemToolbox = 0xB2D060B3;
    // The text a failed hand-over to the tracing image is told with.
    static constexpr uint32_t kTraceFailedText = 0xB2D05EF7;
    // The block of an image reference in a painting file, and its items.
    static constexpr uint32_t kBlockID = 0xFF003500;
    static constexpr uint32_t kTagSource = 0xFF003501;
    static constexpr uint32_t kTagRotation = 0xFF003502;
    static constexpr uint32_t kTagSize = 0xFF003503;
    static constexpr uint32_t kTagLocation = 0xFF003504;
    static constexpr uint32_t kTagZoom = 0xFF003505;
    static constexpr uint32_t kTagOffset = 0xFF003506;
    static constexpr uint32_t kTagUniqueID = 0xFF0035D2;

    // --- Geometry ---
    // The frame's border on every side, the frame's place in the pane, the
    // tray's height, the longest side of a new panel's picture, the least
    // side of a resized frame and the sides a pinch keeps within.
    static constexpr long kBorder = 10;
    static constexpr long kFrameX = 5;
    static constexpr long kFrameY = 32;
    static constexpr long kTrayHeight = 40;
    static constexpr long kDefaultSide = 320;
    static constexpr long kLeastSide = 120;
    static constexpr long kMostPinchSide = 1000;
    // Where the picture ends inside the frame.
    static constexpr uint32_t kBeyondPicture = 0xFFF0F0F8;
    // The frame's colour.
    static constexpr uint32_t kFrameColour = 0xFFFFFFFF;
    // What a block that holds no size or place gives.
    static constexpr int32_t kLoadedSide = 340;
    static constexpr int32_t kMostLoadedSide = 4096;
    // The tray's ramp: fully out at the half, retracting only below it.
    static constexpr float kRampOut = 400.0f;
    static constexpr float kRampFull = 200.0f;
    // A right press opens the menu unless it moves this far first.
    static constexpr long kPopupDragStart = 7;
    // The tools the pointer handling asks about.
    static constexpr int32_t kSamplerTool = 4909;
    static constexpr int32_t kCloneTool = 4923;

    // Zones of the frame and tray.
    enum EZone : long
    {
        kZoneNone = -1,
        kZoneTopLeft = 0,
        kZoneTop = 1,
        kZoneTopRight = 2,
        kZoneRight = 3,
        kZoneBottomRight = 4,
        kZoneBottom = 5,
        kZoneBottomLeft = 6,
        kZoneLeft = 7,
        kZoneImage = 8,
        kZoneBand = 9,
    };

    explicit CQK2Reference(const gCString& name);
    // The source image unless pool-owned, the tray controls, then the pane.
    ~CQK2Reference() override;
    // The panel a notice names: panels send themselves as their face, which
    // lies elsewhere in the object than the panel, so it is found through
    // the face; null for anything else.
    static CQK2Reference* FromNotice(const void* data);

    // --- The face ---
    long Kind() const override { return m_nKind; }
    CImage* Image() override { return m_pSourceImage; }
    CCanvasFace* Canvas(long) override { return nullptr; }
    gCRPoint GetUnTranslatedLocation(const gCRPoint& point, long clamp) override;
    // A frame point into desktop coordinates.
    void PanelLocalToDesktop(gCPoint& point) override;
    [[nodiscard]] long SaveData(gCStream& stream) override;

    // --- Its own virtual operations, in slot order ---
    virtual long RebuildRef(CImage* displayed, CImage* source);
    virtual long RebuildRef(CImage* displayed, CImage* source, const gCRect& changed);
    // The scrap and view kinds follow their canvas; an image does not.
    virtual long UpdateSubCanvasReferences(CCanvas*, const gCRect&, long) { return 0; }
    virtual long UpdateSubCanvasResizeCanvas(CCanvas*) { return 0; }
    virtual uint32_t FileHeaderBlockID() const { return kBlockID; }
    virtual long DoReferencePopupMenu();
    virtual gCString Name() const { return m_csName; }
    virtual int32_t MenuID() const { return kMenuID; }
    [[nodiscard]] virtual long PersistReferenceSource(gCStream& stream);
    [[nodiscard]] virtual long ParseBlock(gCStream& stream, uint32_t tag, int64_t& size);
    virtual CPixel FrameColour() const;
    virtual long SetupLocalTrayControls();
    virtual long HandleLocalButtonDown(CQK2Control*, const gCPoint&) { return 0; }
    virtual long HandleLocalButtonClick(CQK2Control* control, const gCPoint& point);

    // --- Pane operations ---
    long LocalSetup(int64_t value) override;
    long UpdatePlatterContents() override { return 0; }
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    long HideAnimationComplete() override;
    long DoPostShowOperations() override;
    long HandleLocalPopupSelection(long, long) override { return 0; }
    // The main window changed size: the panel keeps its place as fractions
    // of the backdrop.
    long SetLocalPositionForNewWindowSize(gCPoint, long) override;

    // --- Geometry (CQK2ReferenceGeometry.cpp) ---
    // Frame point to image point; (-1, 0) while the image widget, frame or
    // tray is missing.
    gCRPoint GetTranslatedLocation(const gCRPoint& point) const;
    // The zone under a frame point; zone 8 also turns the point into the
    // image point.
    long GetHitLocation(gCRPoint& point) const;
    // The content offset held within its limits for the displayed image.
    gCRPoint GetClampedContentOffset(const CImage* displayed) const;
    // Draws the displayed image centred into the target, keeping its
    // aspect.
    void GetThumbnail(CImage* target) const;

    // --- Building and state (CQK2Reference.cpp) ---
    // Deletes the old source unless it is pool-owned and keeps the image. 0.
    long SetSourceImage(CImage* image);
    // The menu's reset: no tilt, the default size (at least 120 a side).
    long SetDefaultSizeAndRotation(long);
    // Shows or hides the panel without ending it, and announces it. 0.
    long SetTemporaryVisibilityState(long visible, long animate);
    // Fits the pane around the frame and tray. 0.
    long UpdateContainerSize(long redraw);
    long SetupTrayControls();
    CQK2Control* GetControl(long id) const;
    // A picture's size fitted into 320 a side, keeping its aspect.
    static void DefaultSizeFor(int32_t width, int32_t height, int32_t& outWidth, int32_t& outHeight);
    // The tilt of a new panel from three draws of the C library's
    // generator: -0.1 up to 0.1 radians.
    static float TiltFromDraws(uint32_t r1, uint32_t r2, uint32_t r3);
    // Where a new panel goes: half its size plus half the margins from the
    // backdrop's top-left corner, as fractions of the backdrop; its first
    // placing then moves it clear of the pods.
    void CalcUnpersistLocation();
    // Moves the window so that the root's centre lies at the location; the
    // first placing of a new panel takes the nearest place on the
    // painting's visible part clear of the pods, and the location with it.
    void PlaceAtLocation();
    // The frame becomes the size (at least 120 a side, keeping the default
    // size's aspect), with the tray, the image widget, the displayed image
    // and the shadow following: 0 or the failing step's code.
    long ResizeFrameFromDefaultAspect(long width, long height);
    // The frame takes exactly the size; everything inside follows.
    long ApplyFrameSize(long width, long height);
    // The location of the window's centre as fractions of the backdrop.
    gCRPoint CurrentLocation() const;

    // --- The block (CQK2ReferenceBlock.cpp) ---
    [[nodiscard]] long LoadData(gCStream& stream, int64_t length);

    // --- Input (CQK2ReferenceInput.cpp) ---
    static long ImageClick(void* panel, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long PopupClick(void* panel, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long PinClick(void* panel, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long GestureProc(void* panel, CWidget* widget, CWidget*& handled, const gCPoint& point,
                            const CGestureData& data, CWidget::EGestureState state);
    static long RootHeart(void* panel, CWidget* widget);
    long HandleButtonDown(CQK2Control* control, const gCPoint& point);
    long RefButtonClick(CWidget* button, long id);
    void PanReferenceContents(const gCRPoint& by);
    void ScaleReferenceContents(const gCRPoint& by);
    // The cursor id for the pointer over the widget: 3, 4, 6, 7, or -1.
    long CursorFor(CWidget* widget);

    // --- Menu and scripts (CQK2ReferenceMenu.cpp) ---
    long HandlePopupSelection(long menu, long item);
    long UseAsTracingImage();
    long ScriptChange();
    long UpdateFromScript(const gCRPoint& location, const gCRPoint& size, float zoom, float rotation,
                          const gCRPoint& offset);

    // Gives every new panel its unique id; nothing resets it.
    static inline int32_t m_nNextRefUID = 1;

    // --- State, in the order it has always had ---
    CImWidget* m_pImageWidget = nullptr;
    CCoWidget* m_pFrame = nullptr;
    CCoWidget* m_pTray = nullptr;
    CWidget* m_pTrayContents = nullptr;
    float m_rRotation = 1.0f;
    float m_rDisplayScale = 1.0f;
    CImage* m_pSourceImage = nullptr;
    int32_t m_nKind = 0;
    gCString m_csName;
    float m_rZoom = 1.0f;
    gCRPoint m_ptContentOffset;
    float m_rBaseTilt = 0.0f;
    int32_t m_nDefaultWidth = 0;
    int32_t m_nDefaultHeight = 0;
    gCRPoint m_ptLocation;
    float m_rRestoreZoom = 1.0f;
    gCRPoint m_ptRestoreOffset;
    int32_t m_nTrayResourceID = kImageTrayContents;
    gCArray<CQK2Control*> m_aTrayControls;
    int32_t m_nUniqueID = 0;
    uint32_t m_nStoredUniqueID = 0;
    // A new panel not yet placed.
    bool m_fPlaceClear = false;

protected:
    // The frame's and tray's shadows, with the exclusions that keep each
    // off the other widget.
    long AddShadows();
    void RenewFrameExclusion();
    void SetTrayExclusion(long visibleHeight);
    // The displayed image remade at the image widget's size and filled.
    long RemakeDisplayed();
    // The ramp of the tray, or null.
    CTimeStep* Ramp() const;
    CWidget* Pin() const;
    // The pointer's desktop place in frame coordinates.
    gCRPoint PointerInFrame() const;
    // Tells the interface the panel changed (thumbnails follow).
    void Announce();
    // The current tool's type, or 0.
    int32_t ToolType();
    // The drags of a left press by zone; each tells the interface of every
    // move, so that the panes and pods under the pointer step aside.
    long DragByZone(CWidget* pressed, const gCRPoint& press);
    long ColourPick(CWidget* pressed);
    long ResizeDrag(const gCPoint& press, CDragNotices& notices);
    long RotateDrag(const gCPoint& press, CDragNotices& notices);
    long ContentDrag(CWidget* pressed, gCPoint& previous, CDragNotices& notices);
    long WindowDrag(CWidget* pressed, CDragNotices& notices);
    // Builds the frame, the tray and its contents around the displayed
    // image; the steps 8 to 13 of a show.
    long BuildFrameAndTray(CImage* displayed);
};
