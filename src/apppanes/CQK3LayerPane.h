#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CLayerThumbnailBox.h"
#include "CPixel.h"
#include "CQK3ControlPane.h"
#include "gCArray.h"
#include "gCString.h"

class CImage;
class CQK2Button;
class CQK3MenuManagerFace;
class CQK3ScrollBar;
class CTextList;
class CWidget;
struct CLayerGroupProperties;

// The layers panel: the painting's layer stack as a scrolling list, the top
// layer first. It keeps no layer data: each row remembers only the stack
// index it stands for (widget user data 2) and asks the layer stack for
// everything it shows whenever it is built or refreshed. When the stack's
// structure changes the list is torn down and built again.
//
// Three kinds of row are made from widget resources: a layer row (paint,
// text or sticker layer) with its thumbnail and indicators, a group header
// and a group end. Rows are stacked one pixel apart from one pixel below
// the content's top; layers of a closed group take no space.
//
// The files: CQK3LayerPane.cpp set-up, messages, showing and colours;
// CQK3LayerPaneRows.cpp building, placing and scrolling the rows;
// CQK3LayerPaneIndicators.cpp what a row shows; CQK3LayerPaneInput.cpp
// presses, clicks and menus; CQK3LayerPaneDrag.cpp moving rows by dragging.
//
// Interface thread only.
class CQK3LayerPane : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 113001;
    static constexpr uint32_t kPanelStateID = 0xFF003E92;
    static constexpr int32_t kMinimumHeight = 200;

    // The contents' widgets.
    static constexpr int32_t kShadedAreaID = 113003;
    static constexpr int32_t kViewportID = 113005;
    static constexpr int32_t kContentID = 113006;
    static constexpr int32_t kScrollBarID = 113024;
    static constexpr int32_t kAddLayerButtonID = 113100;
    static constexpr int32_t kListMenuButtonID = 113101;
    static constexpr int32_t kAddGroupButtonID = 113102;
    static constexpr int32_t kDeleteButtonID = 113103;

    // The rows and their widgets.
    static constexpr int32_t kLayerRowID = 113030;
    static constexpr int32_t kThumbnailID = 113032;
    static constexpr int32_t kThumbnailFrameID = 113033;
    static constexpr int32_t kControlHolderID = 113050;
    static constexpr int32_t kVisibilityHolderID = 113053;
    static constexpr int32_t kLayerMenuHolderID = 113054;
    static constexpr int32_t kOpacityHolderID = 113055;
    static constexpr int32_t kLockHolderID = 113056;
    static constexpr int32_t kOpacityIndicatorID = 113057;
    static constexpr int32_t kToggleID = 113075;
    static constexpr int32_t kBlendHolderID = 50200;
    static constexpr int32_t kBlendIconID = 50202;
    static constexpr int32_t kBlendButtonID = 50208;
    static constexpr int32_t kNameID = 53090;
    static constexpr int32_t kGroupRowID = 113080;
    static constexpr int32_t kGroupOptionsID = 53040;
    static constexpr int32_t kGroupArrowID = 53051;
    static constexpr int32_t kGroupNameID = 113086;
    static constexpr int32_t kGroupEndRowID = 53042;
    static constexpr int32_t kGroupEndBarID = 53043;

    // Pictures.
    static constexpr int32_t kAddLayerImage = 130057;
    static constexpr int32_t kMenuArrowImage = 130050;
    static constexpr int32_t kAddGroupImage = 120101;
    static constexpr int32_t kDeleteImage = 120100;
    static constexpr int32_t kOpacityPieImage = 130079;
    static constexpr int32_t kTextLayerImage = 113067;
    static constexpr int32_t kStickerLayerImage = 113068;

    // Texts.
    static constexpr uint32_t kGroupRowTip = 0xB2D05F27;
    static constexpr uint32_t kOpacityTip = 0xB2D05F28;
    static constexpr uint32_t kVisibilityTip = 0xB2D05F29;
    static constexpr uint32_t kLockTipCommand = 0xB2DFA201;

    // Commands.
    static constexpr uint32_t kCmdAddNewLayer = 0xB2DFA053;
    static constexpr uint32_t kCmdDeleteLayer = 0xB2DFA054;
    static constexpr uint32_t kCmdAddLayerGroup = 0xB2DFA061;
    static constexpr uint32_t kCmdSelectSpecificLayer = 0xB2DFA178;
    static constexpr uint32_t kCmdSetLayerOpacity = 0xB2DFA063;
    static constexpr uint32_t kCmdSetLayerName = 0xB2DFA064;
    static constexpr uint32_t kCmdToggleLayerVisibility = 0xB2DFA067;
    static constexpr uint32_t kCmdTransformSpecificLayer = 0xB2DFA16A;
    static constexpr uint32_t kCmdToggleSpecificLayerGroupOpen = 0xB2DFA16C;
    static constexpr uint32_t kCmdDeleteSpecificLayer = 0xB2DFA16E;
    static constexpr uint32_t kCmdMergeSpecificGroup = 0xB2DFA174;
    static constexpr uint32_t kCmdDuplicateLayerWithLayerOp = 0xB2DFA176;
    static constexpr uint32_t kCmdSetSpecificLayerOpacity = 0xB2DFA179;
    static constexpr uint32_t kCmdSetSpecificLayerName = 0xB2DFA17A;
    static constexpr uint32_t kCmdToggleSpecificLayerVisible = 0xB2DFA17B;
    static constexpr uint32_t kCmdRasteriseSpecificLayer = 0xB2DFA17D;
    static constexpr uint32_t kCmdMoveSpecificLayer = 0xB2DFA180;
    static constexpr uint32_t kCmdTextTool = 0xB2DFA079;

    // Menus: blend modes, the layer menu, the list menu, the lock menu, and
    // the text lists of groups, sticker layers, text layers and a sticker
    // layer of one sticker.
    static constexpr int32_t kBlendMenuID = 100014;
    static constexpr int32_t kLayerMenuID = 100030;
    static constexpr int32_t kListMenuID = 100006;
    static constexpr int32_t kLockMenuID = 10056;
    static constexpr int32_t kGroupMenuID = 113105;
    static constexpr int32_t kStickerMenuID = 113106;
    static constexpr int32_t kTextMenuID = 113107;
    static constexpr int32_t kOneStickerMenuID = 113108;
    // The key of the custom record naming the layer a menu is for.
    static constexpr uint32_t kLayerMenuKey = 0xB2DFA1D5;
    // The group menu's items.
    static constexpr uint32_t kItemGroupVisible = 0xB2D05F2B;
    static constexpr uint32_t kItemGroupOpen = 0xB2D05F2C;
    static constexpr uint32_t kItemGroupName = 0xB2D05F2D;
    static constexpr uint32_t kItemGroupOpacity = 0xB2D05F2E;
    static constexpr uint32_t kItemGroupNewLayer = 0xB2D05F2F;
    static constexpr uint32_t kItemGroupDelete = 0xB2D05F30;
    static constexpr uint32_t kItemGroupDuplicate = 0xB2D05F31;
    static constexpr uint32_t kItemGroupMerge = 0xB2D05F32;
    static constexpr uint32_t kItemGroupTransform = 0xB2D05F33;
    static constexpr uint32_t kItemGroupSettings = 0xB2DFA1F8;
    // The sticker and text layer menus' items.
    static constexpr uint32_t kItemStickerTransform = 0xB2D05F34;
    static constexpr uint32_t kItemStickerRasterise = 0xB2D05F35;
    static constexpr uint32_t kItemEditText = 0xB2D05F36;
    static constexpr uint32_t kItemTextRasterise = 0xB2D05F37;
    // The layer menu's item that opens the layer paper pane for its row.
    static constexpr uint32_t kItemLayerPaper = 0xB2DFA1DE;
    static constexpr int32_t kLayerPaperPanel = 124600;
    // The text of a failed new layer in a group.
    static constexpr uint32_t kNewLayerFailedText = 0xB2D05EF7;
    // The opacity drag starts once the pointer has left the press by more
    // than this, and then moves the opacity by a hundredth a pixel.
    static constexpr long kDragSlop = 4;
    static constexpr float kOpacityPerPixel = 0.01f;

    // Row user objects.
    enum ERowObject : uint32_t
    {
        kObjVisibility = 0,
        kObjLayerMenu = 1,
        kObjOpacity = 2,
        kObjLock = 3,
        kObjBlend = 4,
        kObjName = 5,
    };
    // Row user data: the layer type, and the stack index.
    static constexpr uint32_t kDataType = 1;
    static constexpr uint32_t kDataIndex = 2;

    // The thumbnail box and the row heights.
    static constexpr long kThumbBoxWidth = CLayerThumbnailBox::kLayerWidth;
    static constexpr long kThumbBoxHeight = CLayerThumbnailBox::kLayerHeight;
    static constexpr long kRowMargin = 20;
    static constexpr long kMinRowHeight = 66;
    static constexpr long kNameHeight = 14;

    // The layer types of the stack.
    enum ELayerType : int32_t
    {
        kPaint = 0,
        kGroupOpen = 1,
        kGroupClosed = 2,
        kGroupEnd = 3,
        kText = 4,
        kSticker = 5,
    };

    CQK3LayerPane();
    ~CQK3LayerPane() override;

    // --- Overrides, in slot order ---
    long GetDefaultPositionForPane(CWidget::CPositioner* positioner, CXFormWidget::ERelativeScreen* screen) override;
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    long PrepareForHide(long, long, int64_t) override { return 0; }
    long HideAnimationComplete() override;
    long PrepareForClearCanvasEnd() override;
    long HandleLocalPopupSelection(long menu, long item) override;
    long SetupContents(int64_t creator) override;
    long ProcessContentData(uint32_t id, const void* data, int64_t value, long flag) override;
    long HandleLocalButtonDown(CQK2Control* control, int64_t value) override;
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long HandleLocalButtonRightClick(CQK2Control* control, int64_t value) override;
    long ContentsResized() override;
    long UpdateLocalPanelStyle(CPixel colour) override;

    // --- Building and placing rows (CQK3LayerPaneRows.cpp) ---
    // Rebuilds every row from the stack; does nothing while hidden unless
    // forced. 0, a fetch error of the active index or count, or 24.
    long ConstructThumbnails(long redraw, long force);
    // One layer row; the second argument is not read. 6 without
    // properties, 24 when a widget or control cannot be made.
    long SetupPaintLayerEntry(const CLayerGroupProperties* properties, long, const long* isActive);
    long ClearLayers();
    long RecalcLayerPositions(long first, long redraw);
    long EnsureLayerVisible(long index, long redraw, long reveal);
    long UpdateLayerSelection(long index, long redraw);
    CPixel LayerHighlightColour();
    CWidget* GetBaseWidgetForLayerIndex(long index);
    CQK2Button* GetControlForLayer(long holderID, long index);
    long SetupPanelSize(long redraw);
    long SelectLayer(long index, long redraw);
    long AddNewLayer(long, long redraw);
    long AddNewGroup(long, long redraw);
    long DoLiveThumbUpdate(long, const gCRect&) { return 0; }
    // Right-button drag on the content that pans a list taller than its
    // viewport.
    static long ScrollPaneRClick(void* pane, CWidget* widget, CWidget*& handled, gCPoint& point);

    // --- Presses, clicks and menus (CQK3LayerPaneInput.cpp) ---
    // Right button down on a thumbnail: the layer menu once the button
    // comes up over it.
    static long ThumbRClick(void* pane, CWidget* widget, CWidget*& handled, gCPoint& point);
    // The vertical drag on a row's opacity control: 2 when it moved the
    // opacity or was refused, 0 when it is to become a click.
    long OpacityDrag(CQK2Control* control);
    // The group menu for the group: 2 when shown, else 0.
    long ShowGroupMenu(long group);

    // --- Moving layers by dragging (CQK3LayerPaneDrag.cpp) ---
    // The arrow marking where a dragged row would land, and the picture a
    // dragged group shows (with the group's name in kGroupNameID).
    static constexpr int32_t kDropArrowID = 113007;
    static constexpr int32_t kGroupDragImageID = 113087;
    // Under a layer row's thumbnail, hidden until a drag uncovers it.
    static constexpr int32_t kSurpriseID = 113110;
    // Left press on a thumbnail: a drag moves the layer, else the release
    // selects it. Always 0; the thumbnail takes the press.
    static long ThumbClick(void* pane, CWidget* widget, CWidget*& handled, gCPoint& point);
    // A press on a group header: 2 after a drag (the click is then not
    // delivered), 0 when it is to become a click.
    long GroupClick(CQK2Control* control);
    // The stack index a row held at y (content coordinates) would be put
    // at, 0 to the layer count; with a drag image, its place in the
    // viewport decides past either end. The row hit, when asked for.
    long GetDropIndex(long y, CWidget* image, CWidget** hit);
    // Puts the arrow at the drop place of the image's middle; the arrow
    // hides while the drop index lies within range {high, low}.
    long PositionIndicatorArrow(CWidget* arrow, CWidget* image, CWidget* content, long redraw, gCPoint range);
    // The layer's final index when taken from source and put at drop.
    static long MoveDestination(long source, long drop) { return source < drop ? drop - 1 : drop; }
    // The millisecond clock the auto-scroll paces itself by.
    static inline uint64_t (*m_pfnClock)() = nullptr;

    // --- What a row shows (CQK3LayerPaneIndicators.cpp) ---
    // Without a row: every layer row for index -1, else the row of the
    // index.
    long UpdateLayerVisibilityIcon(long index, long redraw, CWidget* row);
    long UpdateLayerPreserveIcon(long index, long redraw, CWidget* row);
    // Opacity -1 is fetched from the layer.
    long UpdateLayerOpacityIndicator(long index, float opacity, long redraw, CWidget* row);
    long UpdateBlendModeIndicator(long index, long redraw, CWidget* holder);
    long UpdateLayerWithName(long index, gCString name, long redraw, CWidget* row);
    // Index -1 is the active layer.
    long UpdateLayerTumbnailContents(long index, long redraw);
    // Negative: every layer row. The count's fetch error, else 0.
    long RedrawLayerThumb(long index, long redraw);
    static long LayerThumbControlHolderHeart(void* pane, CWidget* holder);
    long UpdateLayerButtonTint(CQK2Button* control, CPixel colour, long greyGiven, long grey);
    // The pie: the pixels of the icon outside the share c of a turn,
    // clockwise from twelve o'clock, made transparent with a soft edge.
    static void MaskOpacityPie(CImage* image, float c);

    // The interface colour, and the two colours made from it: the highlight
    // (grey at lightness <= 0.2) and the button tint (grey below 0.2).
    CPixel InterfaceColour() const;
    static CPixel HighlightFor(CPixel colour);
    static CPixel ButtonTintFor(CPixel colour, long& grey);

    // --- Members, in declared order ---
    std::vector<std::unique_ptr<CQK2Button>> m_aRowButtons;
    gCArray<CWidget*> m_aGroupRows;
    CWidget* m_pContent = nullptr;
    CWidget* m_pViewport = nullptr;
    int32_t m_nThumbWidth = -1;
    int32_t m_nThumbHeight = -1;
    gCString m_csLockTip;
    std::unique_ptr<CQK3ScrollBar> m_pScrollBar;
    // A nested drag loop holds a row control: a rebuild asked for meanwhile
    // would delete it under the loop, so it waits for the loop's end.
    int32_t m_nDragDepth = 0;
    int32_t m_fRebuildPending = 0;

protected:
    // How a drag loop ended.
    enum EDragEnd
    {
        kDragRefused,  // nothing was started: no drag, and no click
        kDragNone,     // let go before the threshold: a click
        kDragDropped,  // let go after a drag; the drop index is given
        kDragGone,     // the pane went meanwhile: touch nothing
    };
    // The nested loop shared by both drags, from the press to the release.
    // Makes and moves the image (the thumbnail's copy, or the group
    // picture), the arrow and the auto-scroll, and removes them again.
    EDragEnd RunDrag(CWidget* held, CWidget* pressed, long pressY, bool group, gCPoint range, long& drop);
    // Scrolls while the image is held past the viewport's edge.
    bool AutoScroll(CWidget* image, CWidget* arrow, long pressY, bool up, bool group);
    // The index of the group's end marker in end, -1 when none; a
    // properties fetch's error.
    long GroupEndOf(long group, long& end);
    static int64_t At(const void* record) { return int64_t(reinterpret_cast<intptr_t>(record)); }
    // The backbone's answer to a get or set of a layer request.
    static long Get(uint32_t id, int64_t value);
    static long Set(uint32_t id, int64_t value);
    long FetchProperties(long index, CLayerGroupProperties& properties) const;
    // The row height of the current thumbnail, without a name.
    long RowHeight() const;
    // The first layer row whose index is the index; null when none.
    CWidget* LayerRowFor(long index) const;
    // Fits the painting into the thumbnail box, tells the stack and keeps
    // the size.
    void TakeThumbnailSize(long width, long height);
    // Shrinks a too wide group name a little, then sets its top by its size.
    void FitGroupName(CWidget* row, CWidget* text);
    // A group row of the resource put at the list's end for the stack
    // index; null when it cannot be made.
    CWidget* AddGroupRow(int32_t resourceID, long index);
    long BuildGroupRow(const CLayerGroupProperties& properties, CPixel highlight, long grey);
    long BuildGroupEndRow(const CLayerGroupProperties& properties, CPixel highlight);
    // The menu manager, or null.
    CQK3MenuManagerFace* Menus() const;
    // A popup of the menu resource or shared text list, with the custom
    // record naming the layer when the index is not negative.
    long Popup(int32_t menu, CTextList* list, long layer, const std::vector<uint32_t>& ticked);
    long Command(uint32_t id, int64_t value, bool withTarget = true);
    CQK2Button* MakeButton(CWidget* widget, long id, float rolloverOpacity, long fading);
    // The row's holder and its toggle (the blend button for the blend
    // holder); pinned holders stay opaque through the hover fade.
    static void Pin(CWidget* holder, long pinned);
    void Redraw();
    // The application window, redrawn whole.
    static void RedrawWindow();
};
