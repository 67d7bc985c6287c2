#pragma once
#include <cstdint>
#include <vector>

#include "CFrisketWidgetFace.h"
#include "CImWidget.h"
#include "CTimeStep.h"
#include "gCArray.h"
#include "gCRPoint.h"
#include "gCRect.h"
#include "gCString.h"

class CCanvas;
class CImage;
class CImage8;
class CImage16;
class CImNav;
class CImNav8;
class CImageBase;
class gCFRef;
class CQK3FrisketManager;
class gCStream;

// One stencil of the document: a guide over the canvas that keeps paint out
// of the area it covers (mode 0), also steers strokes along its edges (mode
// 1), or only steers them (mode 2). The widget holds the whole state: type
// and source, placement on the document, mode, pin and visibility. From it
// it fits itself to the canvas view, draws its picture there, and writes its
// coverage into the canvas mask when the stencil manager asks.
//
// Placement: a point p relative to the stencil's centre, in unrotated
// document units, lies at c + R(rotation)·p, where c = origin + half the
// document's size. The manager owns the stencils (it makes them, hangs them
// under the stencil host, and is told when one goes); the widget keeps a
// plain pointer to it.
//
// What the widget asks of its manager: Canvas() (null while there is none),
// TranslateCanvasToFrisket and TranslateFrisketToCanvas (document <-> view
// points), FrisketDeleted(this) from the destructor, and MaskArea and
// OutlineArea (new area, old area) to refresh what a visibility change or
// a replayed placement touched.
class CFrisketWidget : public CImWidget, public CFrisketWidgetFace
{
public:
    // Types.
    enum : long
    {
        kTypeNone = -1,
        kTypeImage = 0, // an 8-bit mask image
        kTypeRuler = 1, // a straight bar with two scales
        kTypeShape = 2, // placed and stored, but draws and masks nothing
    };
    // Modes.
    enum : long
    {
        kModeMask = 0,
        kModeMaskAndGuide = 1,
        kModeGuide = 2,
    };
    // Ruler units.
    enum : long
    {
        kUnitPixels = 0,
        kUnitInches = 1,
        kUnitMillimetres = 2,
        kUnitCentimetres = 3,
    };
    // The items of the stencil block (kBlockTag); each is {tag, 64-bit
    // size, payload}.
    static constexpr uint32_t kTagScale = 0xFF003801u;
    static constexpr uint32_t kTagRotation = 0xFF003802u;
    static constexpr uint32_t kTagPin = 0xFF003803u;
    static constexpr uint32_t kTagOrigin = 0xFF003804u;
    static constexpr uint32_t kTagFlipX = 0xFF003805u;
    static constexpr uint32_t kTagFlipY = 0xFF003806u;
    static constexpr uint32_t kTagInvert = 0xFF003807u;
    static constexpr uint32_t kTagType = 0xFF003808u;
    static constexpr uint32_t kTagMode = 0xFF003809u;
    static constexpr uint32_t kTagRulerLength = 0xFF00380Au;
    static constexpr uint32_t kTagUnit01 = 0xFF00380Bu;
    static constexpr uint32_t kTagUnit23 = 0xFF00380Cu;
    static constexpr uint32_t kTagImage = 0xFF00380Du;
    static constexpr uint32_t kTagVisible = 0xFF00380Eu;
    static constexpr uint32_t kTagAspect = 0xFF00380Fu;
    static constexpr uint32_t kTagName = 0xFF003810u;
    static constexpr uint32_t kTagUniqueID = 0xFF003811u;

    // One turn in radians, as the stencil's angles use it.
    static constexpr float kTurn = 6.2831855f;
    // The pin picture (resource 100914) points at this pixel of itself.
    static constexpr int32_t kPinResID = 100914;
    static constexpr int32_t kPinPointX = 4;
    static constexpr int32_t kPinPointY = 44;
    // Colours and resting opacities of the modes.
    static constexpr uint32_t kMaskColour = 0xFFFF0909u;
    static constexpr uint32_t kMaskAndGuideColour = 0xFFFFFFFFu;
    static constexpr uint32_t kGuideColour = 0xFF4CADFFu;
    // The bounds the setters hold.
    static constexpr float kMinAspect = 0.1f;
    static constexpr float kMaxAspect = 10.0f;
    static constexpr float kMinRulerLength = 10.0f;
    static constexpr float kMaxRulerLength = 10000.0f;
    // The longest ruler a stencil block may hold: the longest side of a
    // painting at the largest scale the interface gives a stencil.
    static constexpr float kMaxStoredRulerLength = 32000.0f * 100.0f;
    // Backbone messages the widget sends: its content changed (the pane and
    // the toolbox refresh their pictures), it is about to be transformed
    // (the history records it first), its visibility changed.
    static constexpr uint32_t kMsgContentChanged = 0xFF0010A4u;
    static constexpr uint32_t kMsgProtectTransform = 0xFF001083u;
    static constexpr uint32_t kMsgVisibilityChanged = 0xFF0010A9u;

    // The next stencil's unique id; the manager sets it to 0 for a new
    // document.
    static int32_t m_nFrisketIDSeed;

    CFrisketWidget();
    // Deletes the source levels and tells the manager.
    ~CFrisketWidget() override;

    // The stencil is an image widget to the toolkit (its TypeID is the image
    // widget's): effects made for image widgets, its shadow among them,
    // take it as one.

    // --- The manager ---
    CQK3FrisketManager* Manager() const { return m_pManager; }
    void SetManager(CQK3FrisketManager* manager) { m_pManager = manager; }

    // --- Source (CFrisketWidgetImages.cpp) ---
    using CImWidget::SetImage;
    // The image becomes level 0 (a shared image is copied; otherwise the
    // stencil owns it from here, also when making the further levels fails)
    // and the pyramid is made down to a level with a side under 8; the
    // type becomes 0. 0, 5 when a level cannot be allocated, 6 for null.
    [[nodiscard]] long SetImage(CImage8* image);
    // Rulers and shapes; 6 for the image type and -1.
    [[nodiscard]] long SetType(long type);
    long Type() const override { return m_nType; }
    long LevelCount() const { return m_aSource.GetSize(); }
    // Null for an index outside the pyramid.
    CImage8* Level(long index) const;
    const gCRect& SourceRect() const { return m_rcSource; }

    // --- Placement (CFrisketWidget.cpp) ---
    // Each ends with RebuildContents(1) when `rebuild` is set; otherwise
    // the caller rebuilds once after several changes.
    // The scale never makes an image stencil shorter than 20 document units
    // on its longer side; about the pin, the pin point stays where it is.
    long SetScale(float scale, long aboutPin, long rebuild);
    // Turns, held to [0, 1); about the pin, the pin point stays put.
    long SetRotation(float turns, long aboutPin, long rebuild);
    // The document turned a quarter: the stencil turns with it.
    long RotateDocument90(long clockwise, long rebuild);
    // Held to 0.1..10.
    long SetAspect(float aspect, long rebuild);
    long SetOrigin(const gCRPoint& origin, long rebuild);
    long SetPin(const gCRPoint& offset, long rebuild);
    long SetRulerLength(float length, long rebuild);
    // Mirrors about the pin's vertical (horizontal) line.
    long SetFlipX(long flip, long rebuild);
    long SetFlipY(long flip, long rebuild);
    long SetInvert(long invert, long rebuild);
    // Mode, colour and opacity, without rebuilding.
    long SetModeBase(long mode);
    long SetMode(long mode, long redraw);
    // Rulers only, units 0..3 only.
    long SetUnit01(long unit, long redraw);
    long SetUnit23(long unit, long redraw);
    // The quick, coarse picture while the stencil is dragged; clearing it
    // draws once at full quality.
    long SetDoFast(long fast, long redraw);
    void SetName(const gCString& name) { m_strName = name; }

    float Scale() const { return m_rScale; }
    float Rotation() const { return m_rRotation; }
    float Aspect() const { return m_rAspect; }
    const gCRPoint& Origin() const { return m_ptOrigin; }
    const gCRPoint& PinOffset() const { return m_ptPin; }
    float RulerLength() const { return m_rRulerLength; }
    long Unit01() const { return m_nUnit01; }
    long Unit23() const { return m_nUnit23; }
    long FlipX() const { return m_fFlipX; }
    long FlipY() const { return m_fFlipY; }
    long Invert() const { return m_fInvert; }
    long Mode() const { return m_nMode; }
    long DoFast() const { return m_fDoFast; }
    uint32_t ModeOpacity() const { return m_nModeOpacity; }
    long NeedsRebuild() const { return m_fRebuild; }
    const gCString& Name() const { return m_strName; }
    // The unique id a loaded block carried; -1 when none.
    int64_t StoredID() const { return m_nStoredID; }
    long VisibleOnLoad() const { return m_fVisibleOnLoad; }
    void SetVisibleOnLoad(long visible) { m_fVisibleOnLoad = visible; }

    // The centre on the document (origin + half the document); the origin
    // alone without a canvas.
    gCRPoint Centre() const;
    // The unrotated width and height on the document (see the extents of
    // the types); a ruler keeps at least 10 × 2 view pixels at the zoom.
    gCRPoint Extent() const;
    // The bounding rectangle on the document, 2 units of margin, halves
    // rounded away from zero: what the manager masks and refreshes.
    gCRect ClientAreaInCanvas() const;

    // --- Fitting to the view ---
    // Places, sizes and redraws the widget for the current view; the
    // picture is drawn again when something asked for it. 0 or the
    // content-changed notice's result.
    long RebuildContents(long redraw) override;
    // A stencil's picture starts clear: filled with the widget's colour, as
    // a plain image widget's is, it would only be cleared and drawn again
    // by the rebuild that follows.
    long MakeContents() override { return 0; }
    // Held while a rebuild changes the widget's size: the picture is not
    // drawn yet, and its effects (the shadow) are made once it is.
    long UpdateAllEffects() override;
    // Invalidates the quad (four view corners) in the parent in ten
    // horizontal slices.
    long InvalidateSlices(const gCRPoint* quad);
    long InvalidateAreas(const gCRPoint* first, const gCRPoint* second, long redraw);
    // The corners last invalidated, shadow margin included.
    const gCRPoint* LastQuad() const { return m_aLastQuad; }

    // --- Visibility, activity and the pin ---
    // Raises the stencil and its pin; with flash, the stencil shows fully
    // for a moment and settles at its mode's opacity.
    long MakeActive(long flash);
    long SetShow(long show, long flash, long redraw);
    // Keeps the pin, makes its press drag it, starts its fade.
    long AttachPin(CWidget* pin);
    CWidget* PinWidget() const { return m_pPin; }
    long SetPinVisibility(long visible, long redraw);
    void BoostPin() override;
    void HidePin() override;
    // The pin's left-button-down callback; the context is the stencil.
    static long PinMoveProc(void* context, CWidget* pin, CWidget*& target, gCPoint& point);
    CTimeStep& PinFade() { return m_tsPinFade; }
    CTimeStep& OpacityRamp() { return m_tsOpacity; }
    long Heartbeat() override;
    // Its fades and its pin follow the beat.
    uint64_t HeartbeatDue(uint64_t now) override;
    // Rulers: 1 or 0 for a point (widget coordinates) in the grip at the
    // positive or negative end, -1 elsewhere.
    long PointInGrip(const gCPoint& point);
    // Takes the pin, then the stencil, out of the parent (which deletes
    // them); 0 without a parent.
    long DeleteMe(long redraw) override;

    // --- Rulers (CFrisketWidgetRuler.cpp) ---
    static constexpr int32_t kGripResID = 124032;
    // The font resource the ruler labels are drawn in.
    static constexpr int32_t kLabelFontID = 100200;
    static constexpr uint32_t kTickColour = 0xFF202020u;
    static constexpr uint32_t kRimColour = 0xFF969696u;
    // Pixels per inch when the document does not say.
    static constexpr float kDefaultResolution = 75.0f;
    // Label images: the digits at 0..9, "." at 10, the unit names from 11
    // on in the order pixels, inches, millimetres, centimetres.
    static constexpr long kLabelCount = 15;
    static constexpr long kLabelPoint = 10;
    static constexpr long kLabelUnitNames = 11;
    // The unit names in the string table.
    static constexpr uint32_t kUnitNameTexts[4] = {3000000271u, 3000000268u, 3000000270u, 3000000269u};

    // One scale of a ruler as it is drawn, in the widget's pixels: where it
    // starts, the unit vectors along it and into the bar, its step in the
    // unit and every tick and number.
    struct SRulerTick
    {
        gCRPoint m_ptEdge;
        gCRPoint m_ptInner;
    };
    struct SRulerNumber
    {
        gCString m_csText;
        gCRPoint m_ptCentre;
    };
    struct SRulerScale
    {
        long m_nUnit = 0;
        float m_rStep = 0.0f;
        float m_rCount = 0.0f;
        float m_rHalfStep = 0.0f;
        gCRPoint m_ptStart;
        gCRPoint m_ptAlong;
        gCRPoint m_ptInward;
        std::vector<SRulerTick> m_aTicks;
        std::vector<SRulerNumber> m_aNumbers;
        bool m_fUnitName = false;
        gCRPoint m_ptUnitCentre;
    };
    // The smallest step of the table at least `least` long (1000 beyond it).
    static float RulerStep(float least);
    // Long numbers are never drawn side by side.
    static bool IsLongRulerNumber(const gCString& text);
    // The document's pixels per inch, 75 when the backbone does not answer.
    float RulerResolution() const;
    // The ruler's corners in the widget's pixels, in order round it: 0-1 is
    // the long edge on top when the ruler is not turned.
    void RulerCorners(gCRPoint* corners) const;
    // Pass 0 plans the first unit's scale, pass 1 the second's: false when
    // the pass draws nothing (the second on a bar under 50 pixels). Only the
    // ticks and numbers that can show in an image of that size at the
    // widget's corner are planned; without a size, the widget's own.
    bool PlanRulerScale(long pass, float resolution, SRulerScale& plan) const;
    bool PlanRulerScale(long pass, float resolution, SRulerScale& plan, int32_t width, int32_t height) const;
    // Draws the ruler into the image: 0 without image or pixels, the label
    // images' failure, 5 when a navigator cannot be made.
    long MakeSourceRuler(CImage* image);
    // The label images every ruler shares: 0, 5 or the text renderer's
    // failure (making stops there).
    static long CreateCharImageArray();
    static long DestroyCharImageArray();
    static const gCArray<CImage8*>& CharImages() { return m_aCharMap; }
    // A number drawn from the label images, centred on the point and
    // running along the unit direction: 0, or 6 without the images.
    static long RenderText(const gCString& text, const gCRPoint& centre, const gCRPoint& direction, CImNav& nav);
    // An 8-bit image darkens toward black, a 32-bit one is laid over by its
    // alpha; its x axis along the direction. 0, 5 without pixels.
    static long RenderImage(CImNav& nav, CImageBase* image, const gCRPoint& centre, const gCRPoint& direction);

    // --- Menus, messages and pictures (CFrisketWidgetMenus.cpp) ---
    static constexpr long kStencilMenu = 0xC800;
    static constexpr long kRulerMenu = 0xC801;
    static constexpr long kFirstUnitMenu = 0xC802;
    static constexpr long kSecondUnitMenu = 0xC803;
    // The cursor answer that leaves the pointer to whatever lies below.
    static constexpr int32_t kNoCursor = 0x6E6F7065;
    static constexpr uint32_t kRotationPromptID = 3000000363u;
    static constexpr uint32_t kSaveMaskSetupID = 3000000355u;
    long MenuID() const { return m_nType == kTypeRuler ? kRulerMenu : kStencilMenu; }
    // 0, or the failure of what the choice ran.
    long HandlePopupSelection(long menu, long item);
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    // The stencil as it shows, fitted into the image.
    long GetThumbnail(CImage* image);
    // Level 0 as an 8-bit PNG; the old file is replaced only by a complete
    // one. 0; 2 without a file or a source; else the failure.
    long SaveFrisketMaskToFile(gCFRef* file);
    // The prompt's text as a whole number of degrees; false for anything
    // else.
    static bool ParseWholeDegrees(const gCString& text, long& degrees);

    // --- Scripts ---
    // Records the placement while a script is recorded.
    long ScriptXForm();
    // The mode and placement as a script records them.
    SFrisketPlacement Placement() const override;
    // Replays a recorded placement, held as the setters hold it; values
    // that are not finite refuse the whole placement with 6.
    long UpdateFromScript(long mode, const gCRPoint& origin, float scale, float rotation, float aspect, long flipX,
                          long flipY, long invert, float rulerLength, long unit01, long unit23, const gCRPoint& pin);

    // --- The stencil block (CFrisketWidgetBlock.cpp) ---
    [[nodiscard]] long SaveData(gCStream& stream, long withImage) override;
    // Items are checked against the bytes left in the block: 17 for a size
    // that is not positive or runs past the block or the stream.
    [[nodiscard]] long LoadData(gCStream& stream, int64_t length) override;

    // --- What the history sees ---
    uint32_t UniqueID() const override { return m_nUniqueID; }
    // A stencil the history brings back takes its old id after it shows:
    // the tests' list of stencils is told again.
    void SetUniqueID(uint32_t id) override;
    using CImWidget::SetVisibility;
    long IsVisible() const override { return Visible(); }
    void SetVisibility(long visible) override;
    // The visibility a block carried (the manager shows the stencil by it).
    long RememberedVisibility() const override { return m_fVisibleOnLoad; }
    void SetRememberedVisibility(long remembered) override { m_fVisibleOnLoad = remembered; }

    // --- Pictures and masks (CFrisketWidgetImages.cpp) ---
    // The picture of an image stencil at the widget's size and position in
    // the view. 0, 5 when a navigator cannot be made.
    long MakeSourceImage(CImage* image);
    // Raises the low byte of the canvas mask to the stencil's coverage
    // inside the area (document coordinates); the high byte is never
    // touched. Shapes write nothing. 0 or 5.
    long CreateMask(CImage16* mask, gCRect area);
    // Bilinear sample (16.16 position) of the inverted level, fading to
    // free at its outermost pixels and free outside it.
    static long InverseSubSample(CImNav8& nav, int32_t x, int32_t y);
    // The relief pass of the quick picture: `half` holds the 2 × 2 block
    // averages over the area's top-left quarter, `area` the picture, whose
    // covered pixels take their colour from the relief and the stencil's
    // colour.
    static long FastPassTwo(CImNav& half, CImNav& area, CPixel colour);
    // The pyramid level that suits the scales (source pixels per target
    // pixel across and down).
    long ChooseLevel(float scaleX, float scaleY) const;

    // --- What the transform overlay hands back ---
    // The mirror flags stored as they come: the overlay has placed the
    // mirrored stencil itself, so nothing moves; the picture is drawn again
    // at the next rebuild. True when either changed.
    bool SetFlipFlags(long flipX, long flipY)
    {
        const int32_t x = flipX ? 1 : 0, y = flipY ? 1 : 0;
        if (x == m_fFlipX && y == m_fFlipY)
            return false;
        m_fFlipX = x;
        m_fFlipY = y;
        m_fRebuild = 1;
        return true;
    }

protected:
    // Colour and opacity of the mode (none for an unknown mode).
    void ApplyModeLook();
    // The stencil's corners in the view, and the same enlarged by the
    // shadow's margins.
    void Quads(gCRPoint* quad, gCRPoint* shadowQuad) const;
    // A whole-number item of a block into its field.
    void StoreLoadedInt(uint32_t tag, int32_t value);
    // The image item (`size` bytes at the stream's position) as the source.
    [[nodiscard]] long LoadImageItem(gCStream& stream, int64_t size);
    // The two kinds of mask.
    long CreateImageMask(CImage16* mask, const gCRect& area);
    long CreateRulerMask(CImage16* mask, const gCRect& area);
    // The canvas of the manager, or null.
    CCanvas* Canvas() const;
    // The view scale and turn (1 and 0 without a canvas).
    float ViewScale() const;
    float ViewRotation() const;
    // Document <-> view through the manager (unchanged without one).
    gCRPoint ToView(const gCRPoint& document) const;
    gCRPoint ToDocument(const gCRPoint& view) const;

    CQK3FrisketManager* m_pManager = nullptr;
    gCArray<CImage8*> m_aSource;
    int32_t m_fRebuild = 1;
    float m_rScale = 1.0f;
    float m_rRotation = 0.0f;
    gCRPoint m_ptPin;
    gCRPoint m_ptOrigin;
    gCRect m_rcSource;
    float m_rAspect = 1.0f;
    int32_t m_fFlipX = 0;
    int32_t m_fFlipY = 0;
    int32_t m_fInvert = 0;
    CWidget* m_pPin = nullptr;
    CTimeStep m_tsPinFade{0.0f, 1.0f, 40.0f, 0.1f, 1};
    CTimeStep m_tsOpacity{0.0f, 1.0f, 40.0f, 0.1f, 1};
    int32_t m_fDoFast = 0;
    int32_t m_fLastFast = 1;
    // Set while RebuildContents resizes the widget (UpdateAllEffects).
    int32_t m_fHoldEffects = 0;
    uint32_t m_nModeOpacity = 180;
    int32_t m_nType = kTypeNone;
    int32_t m_nMode = kModeMask;
    float m_rRulerLength = 350.0f;
    int32_t m_nUnit01 = kUnitPixels;
    int32_t m_nUnit23 = kUnitInches;
    uint32_t m_nUniqueID = 0;
    int64_t m_nStoredID = -1;
    gCRPoint m_aLastQuad[4];
    int32_t m_fVisibleOnLoad = 1;
    gCString m_strName;

    static gCArray<CImage8*> m_aCharMap;
    // The cursor query's answer for the pointer over this stencil.
    int32_t CursorFor();
};
