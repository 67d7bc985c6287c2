#pragma once
#include <cstdint>
#include <vector>

#include "CPixel.h"
#include "CQK3MenuInfo.h"
#include "CQK3UIBaseObject.h"
#include "CQK4WorkbenchFace.h"
#include "gCArray.h"
#include "gCPoint.h"
#include "gCString.h"

class CImWidget;
class CQK2Button;
class CQK2Control;
class CQK3SwatchInfo;
class CQK4Toolbox;
class CQK4ToolboxObject;
class CTextList;
class CWidgetEffectTexture;
class gCImageList;
struct CProjectInfo;

// The workbench bar: docked along one edge of the main window while the
// clear-canvas view is on, it shows the tool, the colour (or that the
// tracing image gives it), the tool size, the zoom and the active layer, a
// button per panel, and two trays: the toolbox's pinned objects and the
// pinned swatches. One exists, made by the UI manager on first demand.
//
// Edges: 1 top, 2 bottom, 3 left, 4 right. The root widget's user word 0
// holds the edge (0 before the first layout); tray entries keep their
// object's uid in word 0, their page in word 1, the kind in word 2 and the
// layer, stencil or reference they stand for in word 3; a swatch keeps its
// uid in word 0; the swatch container keeps its page count and page in
// words 3 and 4.
//
// Entries are never held across a nested loop (a drag, a press, a page
// animation): a message heard inside one may remove them, so what is
// needed afterwards is found again by uid. Entries removed while a modal
// loop runs are parked and deleted once no loop holds the modal stack.
//
// Interface thread only.
class CQK4Workbench : public CQK3UIBaseObject, public CQK4WorkbenchFace
{
public:
    // The bar and the pieces of it the code finds by id.
    static constexpr int32_t kRootID = 150350;
    static constexpr int32_t kBandID = 150351;
    static constexpr int32_t kCornerID = 150352;
    static constexpr int32_t kExtendID = 150355;
    static constexpr int32_t kGroupOneID = 150370;
    static constexpr int32_t kGroupTwoID = 150371;
    static constexpr int32_t kTrayID = 150372;
    static constexpr int32_t kTrayStripID = 150373;
    static constexpr int32_t kPageHolderID = 150374;
    static constexpr int32_t kPageBackID = 150375;
    static constexpr int32_t kPageForwardID = 150376;
    static constexpr int32_t kHolderImages = 150377;
    static constexpr int32_t kIconID = 150385;
    static constexpr int32_t kEdgeStripID = 150460;
    static constexpr int32_t kRetractID = 150461;
    static constexpr int32_t kEdgeArrowID = 150462;
    // The buttons.
    static constexpr int32_t kLeaveID = 150420;
    static constexpr int32_t kMenuButtonID = 150421;
    static constexpr int32_t kToolID = 150422;
    static constexpr int32_t kSizeID = 150423;
    static constexpr int32_t kColourID = 150424;
    static constexpr int32_t kLayerID = 150425;
    static constexpr int32_t kTracingID = 150430;
    static constexpr int32_t kZoomID = 150434;
    static constexpr int32_t kLastButtonID = 150435;
    static constexpr int32_t kZoomTextID = 150436;
    static constexpr int32_t kTraceIndicatorID = 150440;
    // Tray entries and swatches.
    static constexpr int32_t kEntryID = 150470;
    static constexpr int32_t kPreviewID = 150471;
    static constexpr int32_t kMarkHolderID = 150472;
    static constexpr int32_t kMarkID = 150475;
    static constexpr int32_t kEntryMenu = 150476;
    static constexpr int32_t kSwatchContainerID = 150477;
    static constexpr int32_t kSwatchStripID = 150478;
    static constexpr int32_t kSwatchID = 150479;
    static constexpr int32_t kSwatchMenu = 150480;
    static constexpr int32_t kSwatchBackID = 150485;
    static constexpr int32_t kSwatchForwardID = 150486;
    // The bar menu.
    static constexpr int32_t kBarMenu = 150359;
    static constexpr uint32_t kDockLeft = 0xB2D060AD;
    static constexpr uint32_t kDockRight = 0xB2D060AE;
    static constexpr uint32_t kDockTop = 0xB2D060AF;
    static constexpr uint32_t kDockBottom = 0xB2D060B0;
    static constexpr uint32_t kPinnedItem = 0xB2D060B5;
    // Texts: the colour labels, the size prompt's title (also its tip and
    // purpose), the zoom prompt's, the percent suffix, the trace tip, and
    // the panel failures.
    static constexpr uint32_t kColourLabelsText = 0xB2D0608A;
    static constexpr uint32_t kSizePromptText = 0xB2D05E80;
    static constexpr uint32_t kZoomPromptText = 128040;
    static constexpr uint32_t kPercentText = 0xB2D05F10;
    static constexpr uint32_t kTraceTipText = 0xB2D05F1B;
    static constexpr uint32_t kPanelNotMadeText = 0xB2D05ED7;
    static constexpr uint32_t kPanelNotShownText = 0xB2D05ED8;
    // Custom-data keys of menus and prompts.
    static constexpr uint32_t kObjectKey = 0xB2DFA206;
    static constexpr uint32_t kTargetKey = 0xB2DFA1D5;
    static constexpr uint32_t kPromptKey = 0xB2DFA1DA;
    // The size setting of msgToolProperty.
    static constexpr uint32_t kSizeSetting = 0xB2D05E64;
    // Limits: the band's thickness pulled back off the edge, the dead zone
    // of a press, the zoom's range, the colour button's hold.
    static constexpr int32_t kRetractOffset = -60;
    static constexpr int32_t kClickSlop = 3;
    static constexpr float kMinZoom = 0.05f;
    static constexpr float kMaxZoom = 8.0f;
    static constexpr uint32_t kColourHoldMs = 200;
    // Paging: the animation's length and its limit.
    static constexpr float kPageMs = 300.0f;
    static constexpr uint32_t kPageLimitMs = 1500;
    // What the pages after the first keep free for the page buttons.
    static constexpr int32_t kPageReserve = 28;

    CQK4Workbench();
    // Deletes every control it made, then the root.
    ~CQK4Workbench() override;

    // --- The face ---
    CWidget* ControlRoot() override { return m_pRoot; }
    long DoBarLayout(long edge, long redraw) override;
    long Show(long edge, long redraw) override;
    long SetRetracted(long retract, long animate) override;
    long Retracted() const override { return m_fRetracted; }
    long ShowPopupPanel(CQK2Button* button) override;
    long SetupWorkbench(CWidget* parent) override { return SetupRoot(parent); }
    long Hide(long redraw) override;

    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    // --- The bar (CQK4Workbench.cpp) ---
    // Builds the bar on the parent: 0 (also when built already); 24 when the
    // resource, the insertion or the image list fails, 22 for a missing
    // group; the half-built root is deleted then.
    long SetupRoot(CWidget* parent);
    long Visible() const;
    long BarVisible() const override { return Visible(); }
    long DockedEdge() const override;
    CQK2Control* GetFixedControl(long id) const;

    // --- Refreshing (CQK4WorkbenchRefresh.cpp): -1 or null fetches the
    // value, a null control takes the bar's own; 0, or 22 when the control
    // is missing ---
    long UpdateColour(const CPixel* colour, CQK2Control* control, long redraw);
    long UpdateTraceIndicator(const int32_t* autoTrace, CQK2Control* control, long redraw);
    long UpdateToolSize(float size, CQK2Control* control, long redraw);
    // 6 for a command outside the tools, or Rotate and Scale, which have no
    // picture.
    long UpdateSelectedTool(long command, CQK2Control* control, long redraw);
    long UpdateZoomLevel(float zoom, CQK2Control* control, long redraw);
    long UpdateLayerThumb(long index, CQK2Control* control, long redraw, long resize, CProjectInfo* info);
    long UpdateLayerThumbSizes(CProjectInfo* info, long redraw);

    // --- The tool tray (CQK4WorkbenchTrays.cpp) ---
    CQK2Control* GetToolTrayObject(CQK4ToolboxObject* object);
    long AddToWorkbench(CQK4ToolboxObject* object, long layout, long redraw);
    long RemoveFromWorkbench(CQK4ToolboxObject* object, long redraw, long layout);
    long RemoveFromWorkbenchByID(uint32_t uid, long redraw, long layout);
    CQK2Control* GetObjectByUID(uint32_t uid) const;
    CQK2Control* GetReferenceObjectWithUID(uint32_t referenceUID) const;
    long UpdateRefContents(uint32_t referenceUID, long redraw);
    long UpdateStencil(uint32_t stencilUID, long redraw);
    long UpdateActiveLayerObject(long index);
    long ClearToolTray();
    long UpdatePinboardContents(long redraw);
    // Rebuilds both trays from what a toolbox block kept: 6 without objects.
    long SetupToolTrayWithItems(const gCArray<CQK4ToolboxObject*>* objects, const gCArray<long>* swatches,
                                long swatchSlot, long redraw);
    long DoTrayLayout(long first, long redraw);
    // Direction 0 back, 1 forward.
    long PageToolTray(long direction, long immediate);
    long UpdateScrollButtonStates(long redraw);
    long ToolTrayCount() const { return m_aToolTray.GetSize(); }
    CQK2Control* ToolTrayEntry(long index) const;
    long ToolTrayPage() const { return m_nToolTrayPage; }
    long ToolTrayPageCount() const { return m_nToolTrayPageCount; }
    CQK2Control* ActiveLayerEntry() const { return m_pActiveLayerEntry; }

    // --- The swatch tray (CQK4WorkbenchSwatches.cpp) ---
    CQK2Control* SwatchContainerControl(long create);
    CWidget* SwatchContainer(long create);
    CQK2Control* CreateSwatchContainer(long insert);
    long AddSwatchToTray(long uid, long redraw, long layout, CQK3SwatchInfo* info);
    long UpdateSwatchContents(CQK3SwatchInfo* info, CQK2Control* control);
    CQK2Control* SwatchByUID(long uid) const;
    long IndexForSwatchWithID(long uid) const;
    long RemoveSwatchFromTray(long uid, long redraw, long layout);
    long RemoveAllSwatches(long flag) { return RemoveSwatchFromTray(-1, flag, flag); }
    long RemoveSwatchContainerFromTray();
    long SetupSwatches(long layout, long first);
    long DoSwatchLayout(long redraw);
    long PageSwatchTray(long direction, long immediate);
    long UpdateSwatchScrollButtonStates(long redraw);
    long UpdateSwatchScrollers(long edge);
    long ToolTraySwatchSlot() const;
    long SwatchTrayCount() const { return m_aSwatchTray.GetSize(); }

    // --- Gestures and menus (CQK4WorkbenchGestures.cpp) ---
    long HandleButtonDown(CQK2Control* control, int64_t value);
    long HandleButtonClick(CQK2Control* control, int64_t value);
    long HandleButtonRClick(CQK2Control* control, int64_t value);
    long HandlePopupSelection(long menu, long item);
    long DoSizeDrag(CQK2Control* control);
    long DoZoomDrag(CQK2Control* control);

    // The root went with the window it stood in (the window may close
    // before the UI manager lets the bar go): the controls go with it, and
    // the bar is as before set-up.
    void ForgetRoot();

    // The bar menu's list once it has been filled (owned), or null.
    CTextList* BarMenu() const { return m_pBarMenu; }

    // Prompt answers, turned into the value they set: a zoom kept within
    // 5 % .. 800 %, a size within 0 .. 100 % (so within the drag's range).
    static float ZoomFromPrompt(long percent);
    static float SizeFromPrompt(long percent);

private:
    // --- The bar ---
    void MakeFixedControls(CWidget* groupOne, CWidget* groupTwo);
    void PlaceButtons(long edge);
    void SwapDecorations(long edge);
    void PlacePageButtons(long edge);
    void PlaceCorner(long edge);
    void PlaceBand();
    CWidget* Find(int32_t id) const;
    CQK2Button* MakeButton(CWidget* widget, long id);

    // --- Refreshing ---
    void ColourTip(CQK2Control* control, CPixel colour);

    // --- Trays ---
    CQK4Toolbox* Toolbox() const;
    void DeleteEntry(CQK2Control* entry);
    void DeleteControls();
    void ReapParked();
    void AddKindMark(CWidget* widget, CQK4ToolboxObject* object);
    void RenderPreview(CQK2Control* entry, CQK4ToolboxObject* object);
    static long PageButtonState(long page, long count, bool back);
    long PageStrip(bool swatches, long direction, long immediate);

    // --- Gestures ---
    long ShowBarMenu(CQK2Control* control);
    long ShowEntryMenu(CQK2Control* control);
    long ShowSwatchMenu(CQK2Control* control);
    long HoldColour(CQK2Control* control);
    long DragValue(CQK2Control* control, bool zoom);
    long PromptFor(bool zoom);
    long TakePromptAnswer(const void* prompt, int64_t value);
    long EntryClick(CQK2Control* control);
    long SwatchClick(CQK2Control* control);
    long ModalPopupPanel(CQK2Control* control);
    long Placement() const;

    CWidget* m_pRoot = nullptr;
    gCArray<CQK2Control*> m_aFixedControls;
    CQK2Control* m_pRetractButton = nullptr;
    CQK2Control* m_pExtendButton = nullptr;
    gCString m_csRedLabel;
    gCString m_csGreenLabel;
    gCString m_csBlueLabel;
    CQK2Control* m_pLayerThumbButton = nullptr;
    int32_t m_fRetracted = 0;
    CWidget* m_pTray = nullptr;
    gCArray<CQK2Control*> m_aToolTray;
    gCArray<CQK2Control*> m_aSwatchTray;
    int32_t m_nToolTrayPage = 0;
    int32_t m_nToolTrayPageCount = 1;
    CQK2Control* m_pPageBack = nullptr;
    CQK2Control* m_pPageForward = nullptr;
    gCImageList* m_pButtonImages = nullptr;
    CQK2Control* m_pSwatchBack = nullptr;
    CQK2Control* m_pSwatchForward = nullptr;
    CQK2Control* m_pActiveLayerEntry = nullptr;
    // The texture effects of the two groups, the edge strip and the tray
    // (owned by their widgets).
    CWidgetEffectTexture* m_apTextures[4] = {};
    // The bar menu's list, filled the first time it shows (owned).
    CTextList* m_pBarMenu = nullptr;
    // Entries (control and widget) taken out while a modal loop ran.
    gCArray<CQK2Control*> m_aParked;
    gCArray<CWidget*> m_aParkedWidgets;
    // The list of the last layer entry's menu (owned), and the custom data
    // of the last menu the bar showed, read when its item comes back.
    CTextList* m_pEntryMenu = nullptr;
    std::vector<CQK3MenuCustomData> m_aLastCustom;
    // How deep control notifications are nested: parked entries are never
    // deleted inside one.
    int32_t m_nNotifyDepth = 0;
};
