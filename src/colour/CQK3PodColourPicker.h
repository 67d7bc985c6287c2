#pragma once
#include <cstdint>

#include "CColourHi.h"
#include "CPixel.h"
#include "CQK3Pane.h"
#include "CQuarterGeometry.h"
#include "gCArray.h"
#include "gCPoint.h"

class CDiamondPicker;
class CImage;
class CImWidget;
class CMaskWidget;
class CQK2Control;
class CWidget;
class gCStream;

// The main colour picker of the window, the colour pod's pane, opened in the
// window's bottom-right corner. Its controls are quarter-circle shapes on
// the bottom-right corner of their widgets: a main area (a quarter disc), an
// arc round it, a metal slider, a colour sample, a handle and a trace
// button. One of seven styles decides which colour values the main area and
// the arc show and set; in the seventh a diamond picker takes their place.
// A picture can stand in for the main area, its pixels picked from.
//
// The pane keeps no copy of the colour: each drag reads the record from the
// backbone and each redraw follows the backbone's announcement of a change.
// Interface thread only; the drags are nested modal loops, each with a
// gesture form driven one event at a time.
class CQK3PodColourPicker : public CQK3Pane
{
public:
    static constexpr int32_t kPanelID = 122300;
    static constexpr int32_t kPersistencyID = int32_t(0xFF003E85);
    // Widgets of the pane's resource.
    static constexpr int32_t kHandleID = 122303;
    static constexpr int32_t kSampleID = 122310;
    static constexpr int32_t kMetalSliderID = 122315;
    static constexpr int32_t kMainAreaID = 122320;
    static constexpr int32_t kTraceButtonID = 122322;
    static constexpr int32_t kArcID = 122325;
    static constexpr int32_t kTraceOverlayID = 122327;
    static constexpr int32_t kMainIndicatorID = 122330;
    static constexpr int32_t kArcIndicatorID = 122334;
    // Pictures: the background of styles 0 to 5, of style 6, and the
    // template of the main area a custom picture must match.
    static constexpr int32_t kBackgroundImage = 122301;
    static constexpr int32_t kDiamondBackgroundImage = 122302;
    static constexpr int32_t kMainTemplateImage = 122321;
    // The font of the metal slider's label, at 18 points.
    static constexpr int32_t kLabelFont = 100200;
    static constexpr float kLabelPoints = 18.0f;
    // Texts: the diamond picker cannot be made; a picture cannot be read,
    // shown, or scaled; the handle's tip; the metal label; the trace
    // button's two lines; the sample's tip.
    static constexpr uint32_t kNoDiamondText = 3000000215u;
    static constexpr uint32_t kUnreadablePictureText = 3000000238u;
    static constexpr uint32_t kUnusablePictureText = 3000000242u;
    static constexpr uint32_t kUnscalablePictureText = 3000000247u;
    static constexpr uint32_t kHandleTip = 3000000279u;
    static constexpr uint32_t kMetalLabelText = 3000000282u;
    static constexpr uint32_t kTraceLabelText = 3000000283u;
    static constexpr uint32_t kSampleTip = 3000000284u;
    // Menus: the sample's, and the handle's (built from its text list).
    static constexpr int32_t kSampleMenu = 100009;
    static constexpr int32_t kHandleMenu = 200015;
    static constexpr int32_t kHandleMenuList = 200016;
    static constexpr uint32_t kResetScaleItem = 3000000391u;
    static constexpr uint32_t kDockItem = 3000000397u;
    static constexpr uint32_t kFloatItem = 3000000398u;
    static constexpr uint32_t kFloatAloneItem = 3000000399u;
    // The command that turns auto trace off.
    static constexpr uint32_t kSetAutoTrace = 0xB2DFA1A7;
    // Messages handled besides the backbone's: a custom picture to read
    // (a stream) or to show (an image), and the style (set or get).
    static constexpr uint32_t kLoadCustomPicker = 0xFF00110B;
    static constexpr uint32_t kActivateCustomPicker = 0xFF00110C;
    static constexpr uint32_t kPickerStyle = 0xFF00110D;
    // The label mask's id on the metal slider: 'text'.
    static constexpr int32_t kLabelMaskID = 0x74657874;
    // Radii of the quarter shapes: the main area is painted from 94 out and
    // its radial value counts from 96; the arc from 214; the slider's
    // shading from 29; its label between 82 and 100.
    static constexpr double kMainInner = 94.0;
    static constexpr double kMainStart = 96.0;
    static constexpr double kArcInner = 214.0;
    static constexpr double kShadeInner = 29.0;
    static constexpr double kLabelInner = 82.0;
    static constexpr double kLabelOuter = 100.0;
    // The styles: HLS, HSL, LSH, RGB, RBG, BGR, and the diamond.
    static constexpr long kStyleCount = 7;
    static constexpr long kDiamondStyle = 6;
    // The key that ends a drag where it stands.
    static constexpr uint32_t kEscapeKey = 27;
    // The gap between the pane and the window's bottom-right corner.
    static constexpr int32_t kCornerMargin = 10;

    // What a control's gesture notification (msgControlGesture) points at.
    struct SButtonGesture
    {
        gCPoint m_ptPoint; // in the control's parent
        int32_t m_nState = 0;
    };

    CQK3PodColourPicker();
    ~CQK3PodColourPicker() override;

    long LocalSetup(int64_t) override;
    long UpdatePlatterContents() override { return 0; }
    long GetDefaultPositionForPane(CWidget::CPositioner* positioner,
                                   CXFormWidget::ERelativeScreen* relation) override;
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    long PrepareForShow(long, long, int64_t) override;
    long PrepareForHide(long, long, int64_t) override { return 0; }
    long PrepareForClearCanvasEnd() override { return PrepareForShow(0, 0, 0); }
    long UpdatePanelStyle(CPixel colour, long redraw) override;
    long ScaleChanged() override;

    virtual long HandleButtonDown(CQK2Control* control, int64_t value);
    virtual long HandleButtonGesture(CQK2Control* control, int64_t value);
    virtual long HandleButtonClick(CQK2Control* control, int64_t value);
    virtual long HandleButtonRightClick(CQK2Control* control, int64_t value);

    // --- Styles and rendering ---
    long SetPickerType(long style, long postConstruction);
    long CreateDiamondPicker();
    long RenderOuterArc(long redraw);
    long RenderMain(long redraw);
    long PositionIndicators(long redraw);
    // Shows the colour (0: the current one) in the sample, opaque; the
    // opaque colour is written back.
    long UpdateColourSamples(CPixel* colour, long redraw);
    long UpdateControlsForTraceMode(long autoTrace, long redraw);

    // --- Drags: modal, and one gesture event at a time (state 0 begins,
    // 1 goes on, above 1 ends). Each ends on release, on Escape and when
    // the window loses the pointer, the colour left as the last applied
    // step put it. 2.
    long DoLargeCurveDrag();
    long DoLargeCurveDrag(gCPoint point, long state);
    long DoSmallCurveDrag();
    long DoSmallCurveDrag(gCPoint point, long state);

    // --- The metal slider, curved labels and custom pictures ---
    // Draws the slider's curved percentage label and darkens the slider from
    // its bottom end up to the value. The label's mask and the shading are
    // made on the first call and reused. 0; 5 when either cannot be made.
    long RenderMetallicPercent(float value, long redraw);
    // The metallic value follows the pointer's angle on the slider (0 along
    // its bottom row, 1 along its right column). 2.
    long DoMetalSliderDrag();
    long DoMetalSliderDrag(gCPoint point, long state);
    // Reads a picture from the stream and makes it the main area; a picture
    // that cannot be read or used is reported to the user. 0; 6 for null.
    long LoadCustomPicker(gCStream* stream);
    // The picture, over white and scaled to the main area when its size
    // differs, becomes the main area within the area's own shape; the arc
    // then sets lightness. 0; 24 for no picture, one beyond what can be
    // scaled (reported) or a main area that cannot take it; 22 when the
    // main area's template is missing. A picture that fails to scale is
    // reported and answers 0, the picker unchanged.
    long ActivateCustomPicker(CImage* picture, long redraw);
    // Presses and drags on the picture's opaque pixels set the main colour;
    // transparent pixels and points outside change nothing. 2, a colour
    // set's error, or 0 when the main area has no pixels.
    long DoCustomColourDrag();
    long DoCustomColourDrag(gCPoint point, long state);
    // The metal slider's label for a value: the label text, a blank, the
    // value in percent rounded half away from zero, and "%".
    static gCString MetallicLabel(float value);

    // The owned control of the id, or null.
    CQK2Control* GetControl(long id) const;

    long PickerStyle() const { return m_nPickerStyle; }
    long CustomPictureActive() const { return m_fCustomActive; }
    // 1 while a picture is the main area, else the picker style: which
    // values the arc shows.
    long EffectiveStyle() const { return m_fCustomActive ? 1 : m_nPickerStyle; }
    CDiamondPicker* DiamondPicker() const { return m_pDiamondPicker; }
    CWidget* ColourSample() const { return m_pColourSample; }
    CWidget* MetalSlider() const { return m_pMetalSlider; }
    CImWidget* MainArea() const { return m_pMainArea; }
    CImWidget* Arc() const { return m_pArc; }
    CWidget* MainIndicator() const { return m_pMainIndicator; }
    CWidget* ArcIndicator() const { return m_pArcIndicator; }

    gCArray<CQK2Control*> m_aControls;

protected:
    // The style's change of the record's main colour for a point of the main
    // area or the arc (angle value v, radial value u). Shared by both forms
    // of each drag.
    void ApplyMainAreaPoint(CColourHi& colour, double v, double u) const;
    void ApplyArcPoint(CColourHi& colour, double v) const;
    // One modal drag over the widget: each pass of the loop that moves the
    // point applies it to the record read at the start and writes the
    // record back. Ends on release, Escape or when the pane goes. 2.
    long RunCurveDrag(CImWidget* widget, bool mainArea);
    // One pass of a modal drag: with the button still down, the heartbeat
    // runs, and the drag goes on unless Escape is down or the pane went
    // meanwhile (then nothing of it may be touched).
    enum class EDragPass
    {
        kGoOn,
        kEnd,
        kGone
    };
    EDragPass NextDragPass(const CLifeToken::CCheck& live) const;
    // One gesture event of a drag over the widget, with its kept point and
    // record. 2.
    long CurveGesture(CImWidget* widget, bool mainArea, gCPoint point, long state, gCPoint& old,
                      CColourHi& result);
    // Applies a point of the widget (its own coordinates) to the record.
    void ApplyPoint(CImWidget* widget, bool mainArea, gCPoint point, CColourHi& colour) const;
    // Shows or hides the main area, the arc and their indicators.
    void ShowQuarterWidgets(long visible);
    // Places an indicator's centre at a point of a widget.
    static void CentreIndicatorAt(CWidget* indicator, CWidget* widget, double x, double y);
    // The trace button's curved two-line label, made in the set-up. 0, or
    // the button keeps no label.
    long AddTraceLabel(CWidget* button);
    // The metal slider's label mask, found or made; null when it cannot be.
    CMaskWidget* MetalLabelMask();
    long DrawMetalLabel(const gCString& text);
    long DrawMetalShading(float value);
    // Sets the metallic value from the pointer held to the slider, when the
    // point differs from the previous one (which it becomes): whether it did.
    bool SetMetalFromPointer(gCPoint& previous);
    // As ActivateCustomPicker; `reported` tells whether the user was
    // already told why the picture was refused.
    long ActivateCustomPicker(CImage* picture, long redraw, bool& reported);
    // Sets the main colour from the main area's pixel at the point (its own
    // coordinates) unless it lies outside or is transparent: 0 or the set's
    // error.
    long SetColourFromPicture(gCPoint point);
    // Copies a background picture onto the platter.
    long CopyBackground(int32_t imageID);
    // Whether the pane floats in a palette window of its own.
    bool Floats() const;

    CWidget* m_pColourSample = nullptr;
    CWidget* m_pMetalSlider = nullptr;
    CImWidget* m_pMainArea = nullptr;
    CImWidget* m_pArc = nullptr;
    CWidget* m_pMainIndicator = nullptr;
    CWidget* m_pArcIndicator = nullptr;
    long m_nPickerStyle = 2;
    long m_fCustomActive = 0;
    CDiamondPicker* m_pDiamondPicker = nullptr;
    // The trace button that holds its label: the label is made when the
    // button first shows, as most panes never enter trace mode.
    CWidget* m_pLabelledTrace = nullptr;

    // What the gesture forms keep between events: the previous point and
    // the record each drag writes back.
    gCPoint m_ptLargeOld{-1, -1};
    gCPoint m_ptSmallOld{-1, -1};
    gCPoint m_ptMetalOld{-1, -1};
    gCPoint m_ptCustomOld{-1, -1};
    CColourHi m_colLargeResult;
    CColourHi m_colSmallResult;

    // The painted pixels of the main area and the arc with their geometry,
    // kept between repaints.
    CQuarterRing m_MainRing;
    CQuarterRing m_ArcRing;

    // What a picture was last painted from: the picture, its size, the
    // style, and the colour values that style's picture follows (the others
    // 0). A picture with no image was not painted, or may since have been
    // drawn into otherwise.
    struct SPainted
    {
        const CImage* m_pImage = nullptr;
        int32_t m_nWidth = 0;
        int32_t m_nHeight = 0;
        long m_nStyle = -1;
        float m_aFollowed[2] = {0.0f, 0.0f};

        bool operator==(const SPainted&) const = default;
    };
    // What the main area's or the arc's picture would be painted from now.
    SPainted MainPaintedFrom(const float* hls) const;
    SPainted ArcPaintedFrom(const float* hls) const;
    // Whether the picture holds what it would be painted from now.
    bool MainIsCurrent();
    bool ArcIsCurrent();

    SPainted m_MainPainted;
    SPainted m_ArcPainted;
};
