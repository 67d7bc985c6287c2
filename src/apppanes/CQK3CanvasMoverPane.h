#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "CPixel.h"
#include "CQK3Pane.h"
#include "gCArray.h"
#include "gCRPoint.h"

class CImNav;
class CImWidget;
class CImage;
class CImage8;
class CImageBase;
class CQK2Control;
class CQK3PromptPane;
class CStringPrompt;
class CTimeStep;
class CTxWidget;

// The floating navigator with which the user pans, zooms and turns the view
// of the canvas: a pan control, a zoom control with zoom-in and zoom-out
// buttons, four buttons that turn the view to a quarter turn, texts that
// show the zoom in percent and the rotation in degrees, and in the middle a
// dial whose scale turns with the view; dragging on the dial's ring turns
// the view. The pane only reads and sets the view (scale, rotation,
// position) by backbone messages; it never touches the painting.
//
// The files: CQK3CanvasMoverPane.cpp set-up, messages and indicators,
// CQK3CanvasMoverPaneDrags.cpp the presses, drags and prompts,
// CQK3CanvasMoverPaneDial.cpp the dial's picture.
//
// Interface thread only.
class CQK3CanvasMoverPane : public CQK3Pane
{
public:
    static constexpr int32_t kPanelID = 128000;
    static constexpr int32_t kPersistencyID = int32_t(0xFF003E9A);
    static constexpr int32_t kBackgroundImage = 128001;

    // The contents' widgets.
    static constexpr int32_t kCloseID = 128012;
    static constexpr int32_t kZoomControlID = 128021;
    static constexpr int32_t kZoomInID = 128022;
    static constexpr int32_t kPanControlID = 128023;
    static constexpr int32_t kZoomOutID = 128024;
    static constexpr int32_t kDialID = 128037;
    static constexpr int32_t kZoomTextHolderID = 128040;
    static constexpr int32_t kZoomTextID = 128041;
    static constexpr int32_t kRotationTextID = 128045;
    static constexpr int32_t kTurn90ID = 128050;
    static constexpr int32_t kTurn180ID = 128051;
    static constexpr int32_t kTurn270ID = 128052;
    static constexpr int32_t kTurn0ID = 128053;

    // Texts: the zoom prompt's title (also a string id), the "%" and "°"
    // suffixes (fields of their strings), the rotation prompt's title and
    // the quarter-turn buttons' tooltip.
    static constexpr int32_t kZoomPromptText = 128040;
    static constexpr uint32_t kPercentText = 0xB2D05F10;
    static constexpr uint32_t kDegreesText = 0xB2D05F11;
    static constexpr uint32_t kRotationPromptText = 0xB2D05FA9;
    static constexpr uint32_t kTurnTipText = 0xB2D05FAA;
    // The key of the prompts' custom data: the control that asked.
    static constexpr int32_t kPromptControlKey = int32_t(0xB2DFA1DA);

    // The commands the pane runs.
    static constexpr long kCmdZoomIn = 0xB2DFA08E;
    static constexpr long kCmdZoomOut = 0xB2DFA08F;
    static constexpr long kCmdResetScale = 0xB2DFA090;
    static constexpr long kCmdResetPosition = 0xB2DFA092;
    static constexpr long kCmdShowStringPrompt = 0xB2DFA190;

    // The view scales the pane offers; a zoom drag moves the scale by 1 %
    // a pixel.
    static constexpr float kLeastScale = 0.05f;
    static constexpr float kMostScale = 8.0f;
    static constexpr float kScalePerPixel = 0.01f;
    // A press on a pan or zoom control becomes a drag after this many
    // pixels; one on the rotation text or a quarter-turn button drags the
    // pane after more than kPaneDragSlop.
    static constexpr long kDragSlop = 4;
    static constexpr long kPaneDragSlop = 5;
    // With Shift a ring drag snaps to this many steps a turn.
    static constexpr float kSnapSteps = 24.0f;
    // The pane's opacity during a drag.
    static constexpr float kDragOpacity = 0.35f;

    // The dial's picture: the ring's fractions of the half-size, the idle
    // colour of the scale and the colour of the zero spot.
    static constexpr float kRingOuter = 1.0f;
    static constexpr float kRingInner = 0.735f;
    static constexpr uint32_t kIdleColour = 0xFFEBEBEB;
    static constexpr uint32_t kSpotColour = 0xFF111111;
    static constexpr float kSpotRadius = 3.0f;
    // The labels' font resource and size.
    static constexpr int32_t kLabelFont = 100200;
    static constexpr double kLabelPoints = 12.0;
    // The label images, in this order; the first is never drawn but marks
    // that the set was built.
    static constexpr int kLabelCount = 4;

    CQK3CanvasMoverPane();
    // Deletes the controls, the labels and the ramp.
    ~CQK3CanvasMoverPane() override;

    // --- Overrides (CQK3CanvasMoverPane.cpp) ---
    // The background, the controls, the two indicators and the dial: 0, or
    // the dial's code.
    long LocalSetup(int64_t) override;
    // The frame's picture is the background: only the transform widget is
    // finished again.
    long UpdatePlatterContents() override;
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    long UpdatePanelStyle(CPixel colour, long redraw) override;

    // --- Showing the view (CQK3CanvasMoverPane.cpp) ---
    long ResetAnimations();
    // -9999 or less reads the scale from the canvas. 0.
    long UpdateZoomIndicator(float scale, long redraw);
    // -1 reads the rotation from the canvas. 0 or the dial's code.
    long UpdateRotateIndicator(float turns, long redraw);
    // The scale redrawn on the dial's picture at the rotation, in the
    // colour, and the dial invalidated. 0 or the dial's code.
    long RedrawScale(float turns, CPixel colour);
    // The highlight of the dial (its user data 0, 0 to 255): the colour of
    // the scale between idle and the tick colour of the base.
    static CPixel HighlightColour(CPixel base, uint32_t level);
    // "250%": the scale in whole percent, 5 to 800, and the suffix.
    static long ZoomPercent(float scale);
    static long RotationDegrees(float turns);
    gCString ZoomText(float scale) const;
    gCString RotationText(float turns) const;
    // A decimal number read the same in every locale: false for any other
    // text.
    static bool ReadNumber(const gCString& text, double& value);

    // --- Presses, drags and prompts (CQK3CanvasMoverPaneDrags.cpp) ---
    // 2 when the press was used up (the click does not follow), else 0.
    long HandleButtonDown(CQK2Control* control);
    long HandleButton(CQK2Control* control);
    // Follow the pointer until the button comes up; `moved` is set once it
    // moved enough to count as a drag. 0.
    long HandleCanvasMoveDrag(CQK2Control* control, long& moved);
    long HandleCanvasZoomDrag(CQK2Control* control, long& moved);
    // The dial's press and heartbeat.
    static long RingProc(void* pane, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long RingHeartbeatProc(void* pane, CWidget* widget);
    // Whether the script manager records: then the view is written down.
    // Needs no pane, so that a gesture whose pane went still records.
    static void RecordView();
    // Opens the zoom or the rotation prompt for the control.
    long OpenPrompt(long controlID);
    // The answer of one of the pane's prompts. 0.
    long TakePromptAnswer(const CQK3PromptPane* prompt, const gCString* text);
    // The view turned to the rotation as one change, recorded. 0.
    long SetRotation(float turns);
    // Refuses a text that is not a number, so the prompt stays open.
    static int32_t NumberOnly(CStringPrompt* prompt, gCString text, int32_t& messageID, int32_t& questionID);

    // --- The dial's picture (CQK3CanvasMoverPaneDial.cpp) ---
    // The ring's alpha mask into the image's alpha (the byte of an 8-bit
    // image, the top byte of a 32-bit one), sized by the larger half-size.
    // 0; 5 when the image cannot be locked.
    static long AlphaCircle(CImageBase* image, float outer, float inner);
    // Redraws the scale for the rotation (turns) in place on the dial's
    // image: every pixel that is not fully transparent takes the colour,
    // then the ticks, the zero mark, the spot and the labels, sized by the
    // smaller half-size. Allocates nothing once the labels exist. 0, 5
    // when the image cannot be locked, or the labels' code.
    long DoGradeLines(CImage* image, float inner, float turns, CPixel colour);
    // Renders "0", "270", "180" and "90" into new 8-bit images. 0, 5 when
    // an image cannot be made, or the text renderer's code.
    long BuildAngleTextBitmaps();
    // A round spot with a soft one-pixel rim.
    static void DrawSpot(CImNav* nav, float x, float y, float radius, CPixel colour);
    // The image centred on the point, turned by the angle whose cosine and
    // sine are the direction. 8-bit images darken the target toward black
    // by their coverage; 32-bit images are composited by their alpha; the
    // target's alpha stays. 0; 5 when the image cannot be locked.
    static long RenderImage(CImNav* nav, CImageBase* image, gCRPoint centre, gCRPoint direction);
    // The colour the scale is drawn in for a base colour: darkened to
    // 235/256 and, for a base that is not opaque, blended toward 235 by its
    // alpha. Opaque.
    static CPixel TickColour(CPixel base);
    // A rotation brought into 0 <= r < 1.
    static float NormalTurns(float turns);

    // The controls the pane made, owned.
    gCArray<CQK2Control*> m_aControls;
    // In the pane's tree.
    CTxWidget* m_pZoomText = nullptr;
    CTxWidget* m_pRotateText = nullptr;
    CImWidget* m_pDial = nullptr;
    // The label images, owned.
    std::array<std::unique_ptr<CImage8>, kLabelCount> m_apLabels;
    // The dial's highlight, 0 (idle) to 255.
    std::unique_ptr<CTimeStep> m_pHighlight;
    // The colour the highlight heads for.
    CPixel m_pxAccent{0xFF000000u};

protected:
    // The control of the widget id, or null.
    CQK2Control* Control(long id) const;
    // The interface's panel colour.
    CPixel PanelColour() const;
};
