#pragma once
#include <cstdint>
#include <memory>

#include "CQK3Pane.h"
#include "gCArray.h"

class CImage;
class CProxyCanvas;
class CQK2Button;
class CQK2Control;
class CQK3CanvasPreset;
class CQK3CanvasPresetManagerFace;
class CQK4CanvasControlsFace;
class CQK4XYMeasureFace;
class gCFRef;

// The modal pane in which the user describes a new painting before it is
// made: its size, resolution and units (a width-and-height measure), its
// paper (shown with a short crayon stroke on a live preview, chosen from
// the canvas preset menu or the canvas picker) and an optional tracing
// image. OK (or Return) hands the backbone the new painting's description;
// Cancel (or Escape) puts the document's modified flag back as it was when
// the pane showed. The UI manager makes panel 2000 for each new painting;
// the pane is deleted once hidden.
//
// The files: CQK3NewFile.cpp set-up, showing, buttons and closing;
// CQK3NewFileTracing.cpp the paper preview and the tracing image.
class CQK3NewFile : public CQK3Pane
{
public:
    static constexpr int32_t kPanelID = 2000;
    // The widgets of the root.
    static constexpr int32_t kMeasureID = 102009;
    static constexpr int32_t kBelowMeasureID = 102010;
    static constexpr int32_t kOKID = 102032;
    static constexpr int32_t kCancelID = 102033;
    static constexpr int32_t kPaperSectionID = 2001;
    static constexpr int32_t kPaperPreviewID = 2012;
    static constexpr int32_t kTracingPreviewID = 2013;
    static constexpr int32_t kPresetMenuButtonID = 2014;
    static constexpr int32_t kTracingMenuButtonID = 2015;
    static constexpr int32_t kNoTracingNoteID = 2016;
    static constexpr int32_t kButtonRowID = 102035;
    // The tracing menu's text list and menu id, and its two items.
    static constexpr int32_t kTracingMenuID = 2017;
    static constexpr uint32_t kChooseTracingItem = 0xB2D05F99;
    static constexpr uint32_t kClearTracingItem = 0xB2D05F9A;
    // The menu id the canvas preset menu is shown under.
    static constexpr int32_t kPresetMenuID = 2018;
    // Texts: the buttons' captions, the previews' tips, the failures, and
    // the new painting's name.
    static constexpr uint32_t kOKLabel = 0xB2D05E0F;
    static constexpr uint32_t kCancelLabel = 0xB2D05E0E;
    static constexpr int64_t kMenuArrowLabel = 130050;
    static constexpr uint32_t kPaperTip = 0xB2D05F9B;
    static constexpr uint32_t kTracingTip = 0xB2D05F99;
    static constexpr uint32_t kPresetFailedText = 0xB2D05EEC;
    static constexpr uint32_t kTracingFailedText = 0xB2D05EEE;
    static constexpr uint32_t kTracingMemoryText = 0xB2D05EEF;
    static constexpr uint32_t kNewPaintingFailedText = 0xB2D05EF7;
    // The text of a painting too large for the memory left.
    static constexpr uint32_t kNoRoomText = 3000000961u;
    static constexpr uint32_t kNewPaintingName = 0xB2D06012;
    // The sizes the measure offers.
    static constexpr int32_t kMinSide = 50;
    static constexpr int32_t kMaxSide = 32000;
    // The paper preview's crayon: its colour, and how far right of the
    // middle it starts.
    static constexpr uint32_t kCrayonColour = 0xFF6060FFu;
    static constexpr float kCrayonOffset = 20.0f;
    // The tracing preview's ground.
    static constexpr uint32_t kTracingGround = 0xFFE6E6E6u;
    // The canvas kind of the paper preview: a preview that holds no tool.
    static constexpr long kPaperPreviewCanvas = 2;
    // The images a painting cannot be made without, per pixel: the
    // composite (4 bytes), the selection mask (2) and the two half-size
    // sparkle images (2 between them).
    static constexpr uint64_t kBytesPerPixel = 8;
    static constexpr uint32_t kKeyReturn = 13;
    static constexpr uint32_t kKeyEscape = 27;

    CQK3NewFile();
    // Controls, preset, preview, tracing file and picker go before the
    // widgets.
    ~CQK3NewFile() override;

    // The keys, the painting's description (the backbone's failure, or 24
    // without one), the paper, the measure (24 when it cannot be made), the
    // buttons and the sections laid out one below the other.
    long LocalSetup(int64_t creator) override;
    long ProcessLocalData(uint32_t code, const void* data, int64_t value, long flag) override;
    // The modified flag, the paper, its preview and an empty tracing image.
    long PrepareForShow(long, long, int64_t) override;
    // The canvas picker goes with the pane. 0.
    long PrepareForHide(long, long, int64_t) override;
    // OK makes the new painting; anything else puts the modified flag back.
    long DoPostHideOperations(int64_t value) override;
    long DoPostShowOperations() override;
    long HandleLocalPopupSelection(long menuID, long itemID) override;
    virtual long AdjustForShowMode(int64_t) { return 0; }
    virtual long HandleButton(CQK2Control* button);
    virtual long HandleCanvasPickerSelection(const CQK3CanvasPreset* preset);
    // 24 when there is no preset to read into. A file that cannot be read
    // is reported and the paper stays.
    virtual long HandlePopupCanvasPresetSelection(const gCFRef* file);

    CQK2Control* GetControl(long id) const;
    CQK4XYMeasureFace* Measure() const;
    // --- The paper preview and the tracing image (CQK3NewFileTracing.cpp) ---
    long UpdateCanvasProxy(long redraw);
    long ClearTracingPaper(long redraw);
    // Runs the open dialog for a tracing image and takes it when it reads.
    long PreloadTracingPaper();
    long UpdateTracePreview(CImage* image, long redraw);
    long DoCanvasPicker();

    static long RootKey(void* pane, CWidget* widget, CWidget*& handled, uint32_t key);

    gCArray<CQK2Control*> m_aControls;
    int32_t m_fSavedModified = 0;
    std::unique_ptr<CQK3CanvasPreset> m_pCanvasPreset;
    std::unique_ptr<CProxyCanvas> m_pPreviewCanvas;
    CQK4CanvasControlsFace* m_pCanvasPicker = nullptr;
    std::unique_ptr<gCFRef> m_pTracingFile;
    long m_nTracingWidth = -1;
    long m_nTracingHeight = -1;

protected:
    // The open dialog of the tracing images' file kind: 0 with the chosen
    // file in `file`, 2 when the user cancelled, else the failure.
    virtual long ChooseTracingFile(gCFRef& file);

private:
    CQK3CanvasPresetManagerFace* CanvasPresetManager() const;
    // Section 2001 with its buttons and previews, placed at `top`: the
    // top of what follows.
    long SetUpPaperSection(long top);
    CQK2Button* AddPreviewButton(CWidget* widget, uint32_t tip);
    long SetUpPreview();
    // The paper the painting will get: the current preset, else the
    // document's own. 24 when the document's settings cannot be taken.
    long TakeCurrentPaper();
    // The new painting from the measure and the paper: 0, or the failure
    // that was shown.
    long MakeNewPainting();
    // Whether a painting of the size could be had now: the memory the system
    // says it can give holds it (CLayerManager::RoomForDocument), and its
    // images could be had.
    static bool RoomForPainting(int64_t width, int64_t height);
    void OpenTracingMenu(CWidget* anchor);
    void DropCanvasPicker();
    // Shows the failure under the text.
    static void ShowFailure(long code, uint32_t text);
};
