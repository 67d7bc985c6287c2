#pragma once
#include <cstdint>

#include "CQK3Pane.h"
#include "gCArray.h"

class CImage;
class CImWidget;
class CQK2Control;
class CQK4XYMeasureFace;
struct SDocResize;

// The modal pane in which the user crops or expands the canvas of the
// current painting: a width-and-height measure for the new size, a box of
// the new canvas's proportions with the painting's thumbnail inside it at
// the same scale (dragged, or placed with a menu of nine positions, to say
// where the old painting lands), and OK and Cancel. OK hands the backbone a
// resize request, or only the resolution or units when the size is the
// same. The UI manager shows panel 102000 with show mode 1; the pane is
// destroyed once hidden.
class CQK2ResizePane : public CQK3Pane
{
public:
    static constexpr int32_t kPanelID = 102000;
    static constexpr uint32_t kShowCommand = 0xB2DFA0A6;
    static constexpr uint32_t kStretchCommand = 0xB2DFA0A5;
    // The widgets of the root.
    static constexpr int32_t kMeasureID = 102009;
    static constexpr int32_t kBelowMeasureID = 102010;
    static constexpr int32_t kAnchorAreaID = 102050;
    static constexpr int32_t kButtonRowID = 102035;
    static constexpr int32_t kTooWideNoteID = 102058;
    static constexpr int32_t kOKID = 102032;
    static constexpr int32_t kCancelID = 102033;
    static constexpr int32_t kAnchorButtonID = 102034;
    static constexpr int32_t kCanvasPreviewID = 102053;
    static constexpr int32_t kPaintingPreviewID = 102054;
    // The anchor menu's text list and its items, top-left to bottom-right.
    static constexpr int32_t kAnchorMenuID = 102055;
    static constexpr uint32_t kFirstAnchorItem = 0xB2D05E4B;
    static constexpr uint32_t kLastAnchorItem = 0xB2D05E53;
    // Reported with the size when OK is given a width or height below 1.
    static constexpr uint32_t kResizeFailedText = 0xB2D05EFA;
    static constexpr uint32_t kOKLabel = 0xB2D05E0F;
    static constexpr uint32_t kCancelLabel = 0xB2D05E0E;
    static constexpr int64_t kAnchorButtonImage = 130050;
    // The painting is previewed from a thumbnail this wide.
    static constexpr long kThumbnailWidth = 400;
    static constexpr long kMaxPreviewHeight = 134;
    // What the canvas preview leaves of the platter's width.
    static constexpr long kPreviewMargin = 100;
    // The size the offsets are worked out for is held to this range.
    static constexpr long kMinOffsetSize = 50;
    static constexpr long kMaxOffsetSize = 32000;
    static constexpr int64_t kAppearSound = 2;

    CQK2ResizePane();
    ~CQK2ResizePane() override;

    // 0; the backbone's error; 24 without a painting or when the measure
    // cannot be made; 22 without the canvas or painting preview.
    long LocalSetup(int64_t creator) override;
    long ProcessLocalData(uint32_t code, const void* data, int64_t value, long flag) override;
    // The thumbnail (24 when it cannot be made), the mode and the place.
    long PrepareForShow(long, long, int64_t mode) override;
    long DoPostHideOperations(int64_t value) override;
    long DoPostShowOperations() override;
    long HandleLocalPopupSelection(long menuID, long itemID) override;
    long UpdatePanelStyle(CPixel colour, long redraw) override;
    virtual long AdjustForShowMode(int64_t mode);
    virtual long HandleButton(CQK2Control* button);

    CQK2Control* GetControl(long id) const;
    CQK4XYMeasureFace* Measure() const;
    long SetCanvasPreviewSizes(long redraw);
    // Places the painting preview's top-left in the canvas preview, at once
    // or animated.
    long MovePaintingPreviewInCanvasPreview(gCPoint to, long immediate);
    // The drag's end: the painting preview put at `topLeft`, held to the
    // range the new size allows, and the anchors read from where it lies.
    long PlacePaintingPreview(gCPoint topLeft, long redraw);
    long CurrentSizeUnits() const;
    long ResetAnimations() { return 0; }
    // The request OK sends for the measure's size: false when the size is
    // unchanged.
    bool FillResize(SDocResize& resize, int32_t oldWidth, int32_t oldHeight) const;

    static long RootKey(void* pane, CWidget* widget, CWidget*& handled, uint32_t key);
    static long PreviewClick(void* pane, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long PreviewRClick(void* pane, CWidget* widget, CWidget*& handled, gCPoint& point);

    gCArray<CQK2Control*> m_aControls;
    int32_t m_fMeasureToggle = 1;
    CWidget* m_pCanvasPreview = nullptr;
    CImWidget* m_pPaintingPreview = nullptr;
    int32_t m_nShowMode = 0;
    CImage* m_pThumbnail = nullptr;
    int32_t m_fSizing = 1;
    float m_rAnchorX = 0.5f;
    float m_rAnchorY = 0.5f;

private:
    // OK with a width or height below 1 keeps the pane open and says so.
    long Accept();
    void OpenAnchorMenu(CWidget* anchor);
    void ReadAnchors();
};
