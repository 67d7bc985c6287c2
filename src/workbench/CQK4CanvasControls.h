#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CQK4CanvasControlsFace.h"

class CCanvasInfo;
class CColouredPaperInfo;
class CImage;
class CImage8;
class CProxyCanvas;
class CQK2Control;
class CQK3CanvasPresetManagerFace;
class CQK3Pane;
class CQK3PaneFace;
class gCFRef;

// The paper panel: the canvas preset the paper came from, the paper colour,
// lighting, opacity and reflectance, the grain with its scale and depth and
// the coloured paper with its opacity and scale, over a preview of a crayon
// stroke on that paper that follows every change, drags included.
//
// Opened by the UI manager as panel 150850 it edits the open painting: a
// slider drag only previews, its release writes the paper through the
// backbone once. Made by the new-painting pane (the modal flag set before
// set-up) it edits a private copy of the preset it is handed and answers
// the copy on confirm; the painting is never touched then.
class CQK4CanvasControls : public CQK4CanvasControlsFace
{
public:
    static constexpr int32_t kPanelID = 150850;
    static constexpr int32_t kPersistencyID = int32_t(0xFF003EA2);

    // The contents' widgets.
    static constexpr int32_t kPresetPickerID = 150855;
    static constexpr int32_t kLightingID = 150856;
    static constexpr int32_t kOpacityID = 150857;
    static constexpr int32_t kReflectanceID = 150858;
    static constexpr int32_t kTabsID = 150859;
    static constexpr int32_t kTabTexts = 150860;
    static constexpr int32_t kColourButtonID = 150861;
    static constexpr int32_t kColourSwatchID = 150862;
    static constexpr int32_t kGrainPageID = 150865;
    static constexpr int32_t kGrainPickerID = 150866;
    static constexpr int32_t kGrainScaleID = 150869;
    static constexpr int32_t kGrainDepthID = 150870;
    static constexpr int32_t kPatternPageID = 150875;
    static constexpr int32_t kPatternPickerID = 150876;
    static constexpr int32_t kPatternOpacityID = 150880;
    static constexpr int32_t kPatternScaleID = 150881;
    static constexpr int32_t kSpareSliderID = 150882;
    static constexpr int32_t kLastSpareSliderID = 150883;
    // The picture area inside each picker.
    static constexpr int32_t kSampleID = 150822;

    // Slider titles; the opacity, reflectance and coloured paper sliders
    // take the texts of their own ids.
    static constexpr uint32_t kGrainScaleTitle = 119123;
    static constexpr uint32_t kGrainDepthTitle = 119122;
    // The lighting toggle is labelled with this command's name.
    static constexpr uint32_t kLightingCommand = 0xB2DFA094;

    // Menus: the preset menu, and the grain and pattern pickers' own.
    static constexpr long kPresetMenuID = 150882;
    static constexpr long kGrainMenuID = 150825;
    static constexpr long kPatternMenuID = 150826;
    static constexpr long kResetColourItem = long(0xB2D05F82);
    static constexpr long kMakeDefaultItem = long(0xB2D05F83);
    static constexpr long kBuiltInDefaultItem = long(0xB2D05F84);
    static constexpr long kCanvasPickerItem = long(0xB2D05F9B);
    static constexpr long kSaveAsPresetItem = long(0xB2D060CB);
    static constexpr long kApplyDefaultItem = long(0xB2D060E6);

    // What a picker reports: its menu asked for, load, its picker pane,
    // clear.
    static constexpr uint32_t kPickerMenuAsked = 0xFF001043;
    static constexpr uint32_t kPickerLoad = 0xFF001044;
    static constexpr uint32_t kPickerShowPane = 0xFF001045;
    static constexpr uint32_t kPickerClear = 0xFF001046;
    // The panes that answer with a file.
    static constexpr int32_t kGrainPickerPanel = 124500;
    static constexpr int32_t kPatternPanel = 150950;
    static constexpr int32_t kCanvasPickerPanel = 124400;

    // Commands run for this pane.
    static constexpr long kCmdSetCanvasColour = long(0xB2DFA18A);
    static constexpr long kCmdShowGrainPicker = long(0xB2DFA18C);
    static constexpr long kCmdShowPatternPane = long(0xB2DFA1BB);
    static constexpr long kCmdPreciseColour = long(0xB2DFA197);
    static constexpr long kCmdFloatingColour = long(0xB2DFA1A4);
    static constexpr long kCmdAddToCategory = long(0xB2DFA19F);

    // Failures reported.
    static constexpr uint32_t kLoadFailedText = 0xB2D05EEE;
    static constexpr uint32_t kDefaultFailedText = 0xB2D05EEC;

    // The paper the painting's grain is read from: the current grain.
    static constexpr uint32_t kCurrentGrain = 0xFF00100A;

    // A press on the colour button held longer than this opens the floating
    // colour picker.
    static constexpr uint64_t kHoldMilliseconds = 500;
    // The preview's crayon and where its stroke ends, as a share of the
    // preview's width.
    static constexpr uint32_t kCrayonColour = 0xFF6060FF;
    static constexpr float kCrayonReach = 0.9f;
    // Below the last control in document mode.
    static constexpr long kDocumentMargin = 20;

    CQK4CanvasControls();
    ~CQK4CanvasControls() override;

    // --- The face ---
    // 0; 6 without a preset or when the copy cannot be made. Outside local
    // mode nothing changes.
    long SetLocalCanvasInfo(const CQK3CanvasPreset* preset) override;

    // --- Overrides ---
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    long PrepareForShow(long, long, int64_t) override { return 0; }
    long SetupContents(int64_t creator) override;
    long ProcessContentData(uint32_t id, const void* data, int64_t value, long flag) override;
    long HandleLocalButtonDown(CQK2Control* control, int64_t value) override;
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long UpdateLocalPanelStyle(CPixel) override { return 0; }
    long HandlePopupSelection(long menu, long item) override;
    long CloseModalPane(long button) override;

    // --- The pane's own ---
    // One control (null: all) from the current paper, then the preview. 0.
    long UpdateControls(CQK2Control* control, long redraw);
    long SelectContentPage(long page, long redraw);
    // Flags: 1 the preset picker, 2 the grain picker, 4 the pattern
    // picker, -1 all. 0.
    long UpdateCurrentPreset(long flags, long redraw);
    long ClearCurrentPreset(long flags, long redraw);
    long UpdateGrainSample(const CCanvasInfo* paper, long redraw);
    long UpdatePatternSample(const CColouredPaperInfo* paper, long redraw);
    long UpdateLocalPreview(const CCanvasInfo* paper, long redraw);
    // The slider's 0 .. 1 value; final on release. 0.
    long HandleSliderChanged(CQK2Control* control, float value, long redraw, long final);
    // Without a file the open dialog asks for one: 0, or the dialog's
    // failure other than a cancel.
    long LoadCanvasGrain(const gCFRef* file, long redraw);
    long LoadCanvasPattern(const gCFRef* file, long redraw);
    long HandleCanvasPickerSelection(const gCFRef* presetFile);
    long DoCanvasPicker();

    bool LocalMode() const { return m_fModal != 0; }
    int32_t CurrentPage() const { return m_nCurrentPage; }
    CQK3CanvasPreset* LocalPreset() const { return m_pLocalPreset.get(); }
    CImage* Preview() const { return m_pPreview.get(); }
    CImage* GrainSample() const { return m_pGrainSample.get(); }
    CImage* PatternSample() const { return m_pPatternSample.get(); }
    CProxyCanvas* ProxyCanvas() const { return m_pProxyCanvas.get(); }

protected:
    // The paper the controls show: the local preset's, or the painting's
    // with its coloured paper (the default record when it has none). The
    // info's coloured paper points at `paper`.
    void CurrentPaper(CCanvasInfo& info, CColouredPaperInfo& paper);
    // The paper colour of a colour point, made opaque, written to the
    // paper.
    long TakeColour(const void* point);
    // Holds a press on the colour button: 2 when it became the floating
    // colour, 0 when released first (a click follows).
    long HoldColourButton();
    // A grain or pattern file read into the local preset, or handed to the
    // painting. 0, or 16 when it does not load.
    long TakeGrainFile(const gCFRef& file);
    long TakePatternFile(const gCFRef& file);
    // The file of the kind chosen in the open dialog: 0; 2 cancelled; else
    // the failure.
    long AskForFile(long kind, gCFRef& file);
    // The picture shown in a picker: through the picker control, or, with
    // no picker control made, into its picture area.
    void ShowInPicker(int32_t pickerID, CImage* image, long redraw);
    // The picker area's picture area, its size the sample's.
    CWidget* SampleArea(int32_t pickerID) const;
    CQK3CanvasPresetManagerFace* Presets() const;
    // The UI manager's open panel of the id, or null.
    CQK3PaneFace* OpenPanel(int32_t panel) const;
    void LinkSliders(long page);
    void Redraw();

    int32_t m_nCurrentPage = -1;
    std::unique_ptr<CImage> m_pPreview;
    std::unique_ptr<CImage> m_pGrainSample;
    std::unique_ptr<CImage> m_pPatternSample;
    std::unique_ptr<CProxyCanvas> m_pProxyCanvas;
    std::unique_ptr<CQK3CanvasPreset> m_pLocalPreset;
    CQK3Pane* m_pCanvasPicker = nullptr;
};
