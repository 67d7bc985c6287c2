#pragma once
#include <cstdint>
#include <string>

#include "CQK4XYMeasureFace.h"
#include "gCArray.h"
#include "gCPoint.h"
#include "gCString.h"

class CQK3SizePreset;
class CStringPrompt;
class CTextList;
class CTxEdWidget;
class CWidget;
class gCFRef;

// The size and position control: a width and height (or an x and y inside
// a range) typed in pixels, in percent, or as a print size in inches,
// millimetres or centimetres at a resolution. Every view shows the one
// pixel value; a typed text is applied when its edit loses the focus (Tab,
// Return, Escape or a click elsewhere), never per key. The pixel view and
// the print-size view slide in and out of the same place.
//
// The control drives the tree of resource 150700 under the root it is
// given (building it there when the root does not hold it already) and
// tells its target msgMeasureChanged with the pixel value's address after
// every change. Owners read the pixel value, resolution and units directly
// when they take the answer: they always hold what is shown.
class CQK4XYMeasure : public CQK4XYMeasureFace
{
public:
    static constexpr int32_t kResourceID = 150700;
    static constexpr int32_t kTopStripID = 150701;
    static constexpr int32_t kSizePanelID = 150702;
    static constexpr int32_t kMiddlePanelID = 150703;
    static constexpr int32_t kPixelRowID = 150710;
    static constexpr int32_t kPrintRowID = 150711;
    static constexpr int32_t kBottomPanelID = 150712;
    static constexpr int32_t kPixelInfoID = 150713;
    static constexpr int32_t kPrintInfoID = 150714;
    static constexpr int32_t kTabHostID = 150715;
    static constexpr int32_t kSizeTabsID = 150716;
    static constexpr int32_t kPositionTabsID = 150717;
    static constexpr int32_t kTitle1ID = 150720;
    static constexpr int32_t kTitle2ID = 150721;
    static constexpr int32_t kPercentLabel1ID = 150724;
    static constexpr int32_t kPercentLabel2ID = 150725;
    static constexpr int32_t kUnitsCaptionID = 150727;
    static constexpr int32_t kUnitSuffix1ID = 150728;
    static constexpr int32_t kUnitSuffix2ID = 150729;
    static constexpr int32_t kPixelSummaryID = 150730;
    static constexpr int32_t kPrintSummaryID = 150731;
    static constexpr int32_t kResolutionLabelID = 150732;
    static constexpr int32_t kRangeXID = 150735;
    static constexpr int32_t kRangeYID = 150736;
    static constexpr int32_t kWindowSizeID = 150740;
    static constexpr int32_t kSourceSizeID = 150741;
    static constexpr int32_t kPresetButtonID = 150742;
    static constexpr int32_t kUnitsButtonID = 150743;
    static constexpr int32_t kLockID = 150744;
    // The ten edits.
    static constexpr int32_t kPixelWidthID = 150750;
    static constexpr int32_t kPixelHeightID = 150751;
    static constexpr int32_t kPixelWidthPercentID = 150752;
    static constexpr int32_t kPixelHeightPercentID = 150753;
    static constexpr int32_t kPrintResolutionID = 150754;
    static constexpr int32_t kPrintWidthID = 150755;
    static constexpr int32_t kPrintHeightID = 150756;
    static constexpr int32_t kPrintWidthPercentID = 150757;
    static constexpr int32_t kPrintHeightPercentID = 150758;
    static constexpr int32_t kPixelResolutionID = 150759;
    static constexpr int32_t kUnitsMenuID = 51500;
    // The size presets' menu: the shared list shown, the private list of its
    // fixed items, and the items this control acts on.
    static constexpr int32_t kPresetMenuID = 150760;
    static constexpr int32_t kPresetBaseListID = 51511;
    static constexpr uint32_t kWindowSizeItem = 0xB2D05F54;
    static constexpr uint32_t k640Item = 0xB2D05F55;
    static constexpr uint32_t k800Item = 0xB2D05F56;
    static constexpr uint32_t k1024Item = 0xB2D05F57;
    static constexpr uint32_t kSaveSizeItem = 0xB2D05F58;
    static constexpr uint32_t kManageSizePresets = 0xB2DFA131;
    static constexpr uint32_t kPresetHeading = 0xB2D05E19;
    static constexpr uint32_t kPresetFolderText = 226;
    static constexpr uint32_t kPresetExtensionText = 214;
    static constexpr long kPresetKind = 0xFF00410A;
    static constexpr long kShowStringPrompt = 0xB2DFA190;
    static constexpr long kShowYesNoDialog = 0xB2DFA194;
    static constexpr int32_t kNamePromptTitle = int32_t(0xB2D060B2);
    static constexpr int32_t kNamePromptText = int32_t(0xB2D06012);
    static constexpr int32_t kPromptKey = int32_t(0xB2DFA1DA);
    static constexpr int32_t kOverwriteQuestion = int32_t(0xB2D05FD4);
    static constexpr int32_t kOverwriteYes = int32_t(0xB2D05FD3);
    static constexpr int32_t kOverwriteNo = int32_t(0xB2D05E0E);
    static constexpr uint32_t kOverwriteText = 0xB2D05FD2;
    static constexpr uint32_t kOutOfMemoryText = 0xB2D05EF2;
    static constexpr uint32_t kNoPresetFileText = 0xB2D05EEF;
    // Texts.
    static constexpr uint32_t kLockText = 0xB2D05F40;
    static constexpr uint32_t kWindowSizeText = 0xB2D05F41;
    static constexpr uint32_t kSourceSizeText = 0xB2D05F42;
    static constexpr uint32_t kUnitsPrefix = 0xB2D05F46;
    static constexpr uint32_t kPixelSummarySize = 0xB2D05F47;
    static constexpr uint32_t kPrintSummarySize = 0xB2D05F48;
    static constexpr uint32_t kResolutionWord = 0xB2D05F4A;
    static constexpr uint32_t kPositionTitle1 = 0xB2D060BE;
    static constexpr uint32_t kPositionTitle2 = 0xB2D060BF;
    static constexpr uint32_t kRangeSeparator = 0xB2D060C0;
    static constexpr uint32_t kPixelSummaryPosition = 0xB2D060C1;
    static constexpr uint32_t kPrintSummaryPosition = 0xB2D060C2;
    static constexpr uint32_t kInches = 0xB2D05F0C;
    static constexpr uint32_t kCentimetres = 0xB2D05F0D;
    static constexpr uint32_t kMillimetres = 0xB2D05F0E;
    static constexpr uint32_t kPixels = 0xB2D05F0F;
    static constexpr int64_t kMenuButtonCaption = 130050;
    // The units caption takes the short unit name from this width on.
    static constexpr long kLongCaptionLimit = 151;
    static constexpr long kMinResolution = 10;
    static constexpr long kMaxResolution = 6000;
    // A print-view resolution change keeps pixels in this range when the
    // setup names no limits.
    static constexpr long kMinPixels = 50;
    static constexpr long kMaxPixels = 32000;
    static constexpr uint32_t kSlideMs = 1000;
    static constexpr uint32_t kSlideCapMs = 1500;

    CQK4XYMeasure();
    ~CQK4XYMeasure() override;

    // --- Conversions, in single precision, rounding half away from zero ---
    static long Round(float value);
    static float PixelsToUnits(long pixels, long units, float dpi);
    static long UnitsToPixels(float value, long units, float dpi);
    // A typed text as a number: what does not start with one reads as 0,
    // and what does not fit 32 bits is held to the nearest 32-bit bound.
    // The C locale's point, whatever the process's locale.
    static double ParseNumber(const gCString& text);
    static gCString FormatTwoDecimals(float value);

    // --- The control ---
    // The setup record's address (copied), or 0 for the defaults.
    long LocalSetup(int64_t creator) override;
    long ResetAnimations() override { return 0; }
    long SetActive(long active, long apply, long redraw) override;
    long Active() override;
    long ProcessLocalData(uint32_t code, const void* data, int64_t value, long flag) override;
    long UpdateCustomColourItems(CPixel colour, long redraw) override;
    virtual CWidget* TextEditTabTarget(long id, long forward);
    virtual long HandleLocalPopupSelection(long menu, long item);

    // --- The face ---
    int32_t CurrentWidth() const override { return m_ptPixels.x; }
    int32_t CurrentHeight() const override { return m_ptPixels.y; }
    const float* CurrentResolution() const override { return &m_rDPI; }
    const int32_t* CurrentUnits() const override { return &m_nUnits; }
    const CQK4XYMeasureSetup& Setup() const override { return m_Setup; }
    long SetInitialFocus() override;
    // Immediate.
    long SetSizingType(long type, long redraw) override { return SetSizingType(type, 1, redraw); }

    // The one place that sets the value: pixels when inPixels, else percent.
    long UpdateSizeEdits(long inPixels, gCPoint value, long redraw);
    long SetAbsSize(float value, long isX, long redraw, long inPixels);
    long SetPercentSize(float percent, long isX, long redraw);
    long SetPercentPosition(float percent, long isX, long redraw);
    long UpdateDPIOnLostFocus(long dpi, long redraw);
    // 1 the pixel view, 0 the print-size view; 22 without its rows and
    // panels (nothing changes).
    long SetSizingType(long type, long immediate, long redraw);
    long SetCurrentSize(gCPoint pixels, long redraw) override { return UpdateSizeEdits(1, pixels, redraw); }
    long CurrentSizeUnits() const { return m_nSizingType == 1 ? 0 : m_nUnits; }
    long SetTraceButtonActive(long active, long redraw) override;

    // --- Size presets ---
    // Builds the preset menu: the fixed items, "Manage Size Presets", and,
    // under a heading, the presets read from the shipped and the user's
    // folders. 0; 24 when a list cannot be made, the folder text is missing
    // or memory runs out (no menu then).
    long SetupSizePresetList();
    void ApplyInternalSizePreset(long id);
    void ApplyCustomSizePreset(long index);
    // Null asks for a name; a file gets the current size.
    long AddSizePreset(gCFRef* file);
    // The user's preset file of the name: 0; 6 for an empty or unsafe name
    // or no output; 24 when the folder or the reference cannot be had.
    long GetFileRefForSizePreset(const gCString& name, gCFRef* out);
    // Refuses names that would leave the preset folder, before the prompt
    // closes.
    static int32_t IsPresetNameValid(CStringPrompt* prompt, gCString name, int32_t& messageID,
                                     int32_t& titleID);
    static bool IsSafePresetName(const gCString& name);
    void ShowPresetMenu(CWidget* anchor);

    CTextList* m_pPresetMenuBase = nullptr;
    CTextList* m_pPresetMenu = nullptr;
    gCArray<CQK3SizePreset*> m_aPresets;
    gCFRef* m_pPendingPresetFile = nullptr;

    CQK2Control* GetLocalControl(long id) const;
    // Reads the edit's text and applies it as its losing the focus does.
    long ApplyEdit(long id);
    // The editor of one of the ten edits, null when missing.
    CTxEdWidget* Editor(long id) const;
    // A named widget under the root, null when missing.
    CWidget* Find(long id) const;
    long GenerateShadedArea(CWidget* panel, long flag);

    static long EditKey(void* measure, CWidget* widget, CWidget*& handled, uint32_t key);
    static long EditClick(void* measure, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long RootMessage(void* measure, CWidget* widget, uint32_t id, void* data,
                            uint64_t value);

    CQK4XYMeasureSetup m_Setup;
    gCArray<CQK2Control*> m_aControls;
    gCPoint m_ptReference;
    gCPoint m_ptPixels;
    gCPoint m_ptPercent{100, 100};
    int32_t m_nSizingType = 1;
    int32_t m_fConstrain = 0;
    int32_t m_nUnits = 1;
    float m_rDPI = 72.0f;
    int32_t m_fDPIReadOnly = 0;
    // The percent edits are shown but inactive while a reference size or a
    // range is empty.
    int32_t m_fPercentUsable = 1;
    // The tree this control built under its root, removed with it.
    CWidget* m_pBuilt = nullptr;

private:
    bool SizeMode() const { return m_Setup.m_fSizeMode != 0; }
    bool Limited(long isX) const;
    long AxisMin(long isX) const { return isX ? m_Setup.m_nMinWidth : m_Setup.m_nMinHeight; }
    long AxisMax(long isX) const { return isX ? m_Setup.m_nMaxWidth : m_Setup.m_nMaxHeight; }
    long EditID(CWidget* editor) const;
    void SetEditText(long id, const gCString& text);
    void SetLabel(long id, const gCString& text);
    void ShowUnits(long units);
    void LayOutSummaries(float ux, float uy);
    void ClickButton(CQK2Control* button);
    void OpenUnitsMenu(CWidget* anchor);
    void RefreshPercentActivity();
    void ClearPresets();
    long ReadPresetFolder(long kind, long user, gCArray<gCFRef*>& files);
    long HandlePromptAnswer(const void* prompt, int64_t textAddress);
    long HandleOverwriteAnswer(const void* dialog, int64_t answer);
    void ReportError(long code, uint32_t text) const;
    long Slide(CWidget* inRow, CWidget* outRow, CWidget* inPanel, CWidget* outPanel);
    gCString Text(uint32_t id, long field) const;
};
