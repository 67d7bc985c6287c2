#pragma once
#include <cstdint>
#include <memory>

#include "CQK3ControlPane.h"

class CCanvasInfo;
class CImage;
class CImage8;
class CProxyCanvas;
class CQK2Control;
class CQK3Pane;
class gCFRef;

// The modal pane in which the painter decides whether one layer paints on
// the painting's paper or on a grain of its own, and if so which grain, at
// what scale and depth, over a preview of a crayon stroke on it. The pane
// edits its own copy: nothing reaches the painting until confirm, which
// writes the layer's paper in one step; cancel writes nothing.
//
// Shown by the layer paper command with the layer's index as the show
// value (negative: the active layer).
class CQK4LayerCanvasControls : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 151200;

    // The contents' widgets.
    static constexpr int32_t kShadeID = 150299;
    static constexpr int32_t kPreviewID = 151203;
    static constexpr int32_t kCoverID = 151204;
    static constexpr int32_t kCanvasPaperToggleID = 151205;
    static constexpr int32_t kGrainPickerID = 150866;
    static constexpr int32_t kGrainScaleID = 150869;
    static constexpr int32_t kGrainDepthID = 150870;
    static constexpr int32_t kSampleID = 150822;

    static constexpr uint32_t kToggleText = 124602;
    static constexpr uint32_t kGrainScaleTitle = 119123;
    static constexpr uint32_t kGrainDepthTitle = 119122;
    // The shared frame the preview is drawn into.
    static constexpr int32_t kPreviewFrame = 130046;

    // The grain picker's menu and its items.
    static constexpr long kGrainMenuID = 124612;
    static constexpr long kGrainPickerItem = 124500;
    static constexpr long kCanvasPickerItem = long(0xB2D05F9B);
    static constexpr long kLoadGrainItem = long(0xB2D060C4);
    static constexpr long kShowPickerEntry = long(0xB2D060C5);
    static constexpr long kPickerOwnMenu = 150825;

    static constexpr uint32_t kPickerMenuAsked = 0xFF001043;
    static constexpr uint32_t kPickerLoad = 0xFF001044;
    static constexpr uint32_t kPickerShowPane = 0xFF001045;
    static constexpr int32_t kGrainPickerPanel = 124500;
    static constexpr int32_t kCanvasPickerPanel = 124400;
    static constexpr long kCmdShowGrainPicker = long(0xB2DFA18C);

    static constexpr uint32_t kCrayonColour = 0xFF6060FF;
    static constexpr float kCrayonReach = 0.75f;

    CQK4LayerCanvasControls();
    ~CQK4LayerCanvasControls() override;

    // --- Overrides ---
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    // The value is the layer's index (negative: the active layer). 0; 24
    // when the painting has no layer or the layer's paper cannot be read.
    long PrepareForShow(long animate, long redraw, int64_t layer) override;
    long SetupContents(int64_t creator) override;
    long ProcessContentData(uint32_t id, const void* data, int64_t value, long flag) override;
    long HandleLocalButtonClick(CQK2Control*, int64_t) override { return 0; }
    long UpdateLocalPanelStyle(CPixel) override { return 0; }
    long HandlePopupSelection(long menu, long item) override;
    long CloseModalPane(long button) override;

    // --- The pane's own ---
    long UpdateControls(CQK2Control* control, long redraw);
    long UpdateGrainSample(long redraw);
    long UpdateLocalPreview(long redraw);
    long SetOverrideState(long on, long redraw);
    long HandleSliderChanged(CQK2Control* control, float value, long);
    // Without a file the open dialog asks for one: 0, or the dialog's
    // failure other than a cancel. A file that is no picture is ignored.
    long LoadCanvasGrain(const gCFRef* file, long redraw);
    long SetDataFromCanvasInfo(const CCanvasInfo* info, long redraw);
    long DoCanvasPicker();

    int32_t LayerIndex() const { return m_nLayerIndex; }
    int32_t Override() const { return m_fOverride; }
    float Depth() const { return m_rDepth; }
    float Scale() const { return m_rScale; }
    CImage8* Grain() const { return m_pGrain.get(); }
    CImage* GrainSample() const { return m_pGrainSample.get(); }
    CImage* Preview() const;

    // The layer the pane edits; -1 until shown.
    int32_t m_nLayerIndex = -1;

protected:
    CImage* PreviewPicture() const;
    void ShowSample(long redraw);
    void Redraw();

    std::unique_ptr<CImage> m_pGrainSample;
    std::unique_ptr<CProxyCanvas> m_pProxyCanvas;
    int32_t m_fOverride = 0;
    float m_rDepth = 0.5f;
    float m_rScale = 0.5f;
    std::unique_ptr<CImage8> m_pGrain;
    CQK3Pane* m_pCanvasPicker = nullptr;
};
