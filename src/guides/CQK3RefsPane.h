#pragma once
#include <cstdint>

#include "CPixel.h"
#include "CQK3ControlPane.h"
#include "gCArray.h"

class CQK2Button;
class CQK2Control;
class CQK2Reference;
class CQK3ReferenceManager;
class CQK3ScrollBar;
class CWidget;

// The references pane: four buttons that load a picture, add a scrap or a
// view and open the command menu, over a scrolling list with one row per
// reference panel in the reference manager's order. A row shows the panel's
// thumbnail, a button that hides or shows the panel and a button that shows
// the panel's kind and opens its menu.
//
// The pane keeps no list of panels of its own: each row remembers the panel
// it stands for (user data 0 and 1 of the row and of its two buttons hold
// the panel's address) and is built, refreshed and removed as the manager
// and the panels announce their changes. While hidden the pane ignores
// those announcements and builds the whole list again when it shows.
//
// The files: CQK3RefsPane.cpp set-up, messages, clicks and colours;
// CQK3RefsPaneRows.cpp building, refreshing, placing and removing rows and
// the rows' hover fade.
//
// Interface thread only.
class CQK3RefsPane : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 124200;
    static constexpr uint32_t kPanelStateID = 0xFF003E8F;
    static constexpr int32_t kMinimumHeight = 143;

    // The contents' widgets.
    static constexpr int32_t kShadedAreaID = 113003;
    static constexpr int32_t kLoadButtonID = 124220;
    static constexpr int32_t kMenuButtonID = 124221;
    static constexpr int32_t kScrapButtonID = 124222;
    static constexpr int32_t kViewButtonID = 124223;
    static constexpr int32_t kListHolderID = 124209;
    static constexpr int32_t kListContentID = 124210;
    static constexpr int32_t kScrollBarID = 124225;

    // A row and its widgets.
    static constexpr int32_t kRowID = 124211;
    static constexpr int32_t kPictureID = 124212;
    static constexpr int32_t kControlHolderID = 124215;
    static constexpr int32_t kVisibilityButtonID = 124216;
    static constexpr int32_t kKindButtonID = 124217;

    // Pictures: one per panel kind (picture, scrap, view), the menu arrow
    // (a text) and the shown and hidden eye.
    static constexpr int32_t kKindIcons[3] = {124230, 124231, 124232};
    static constexpr int32_t kMenuArrow = 130050;
    static constexpr int32_t kVisibilityIcons = 130053;

    // The command menu, and the texts.
    static constexpr int32_t kMenuID = 100036;
    static constexpr uint32_t kVisibilityText = 0xB2D05F3D;
    static constexpr uint32_t kNotMadeText = 0xB2D05ED7;

    // The top buttons' commands.
    static constexpr uint32_t kCmdLoadReference = 0xB2DFA04C;
    static constexpr uint32_t kCmdAddScrap = 0xB2DFA050;
    static constexpr uint32_t kCmdAddView = 0xB2DFA051;

    // Where a row keeps what it needs: the panel's address in user data 0
    // (low word) and 1 (high word) of the row and its buttons, the
    // visibility button as the row's user object 6, and the icon the
    // visibility button shows as user data 5 of its widget, which keeps a
    // hidden panel's button out of the hover fade.
    static constexpr uint32_t kDataPanelLow = 0;
    static constexpr uint32_t kDataPanelHigh = 1;
    static constexpr uint32_t kDataIcon = 5;
    static constexpr uint32_t kObjVisibility = 6;

    // The picture is square: the row's height less this, at most the
    // largest side.
    static constexpr long kPictureMargin = 20;
    static constexpr long kLargestPicture = 100;

    CQK3RefsPane();
    // The buttons first, while their widgets are still there, then the
    // scroll bar, then the control pane.
    ~CQK3RefsPane() override;

    // --- Overrides, in slot order ---
    long GetDefaultPositionForPane(CWidget::CPositioner* positioner, CXFormWidget::ERelativeScreen* screen) override;
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    long PrepareForClearCanvasEnd() override;
    // The four top buttons, the list and its scroll bar: 0, or 24 when a
    // top button's widget is missing or a button or the scroll bar cannot
    // be bound.
    long SetupContents(int64_t creator) override;
    // New paintings, panels added, changed, removed, shown and hidden. 0.
    long ProcessContentData(uint32_t id, const void* data, int64_t value, long flag) override;
    // The visibility and kind buttons (2), the menu button (0).
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long ContentsResized() override;
    long UpdateLocalPanelStyle(CPixel colour) override;

    // --- The rows (CQK3RefsPaneRows.cpp) ---
    // Every row removed, then one per panel of the manager. 0.
    long UpdateListContents(long redraw);
    // A row for the panel at the end of the list: 0 (also without a list,
    // without a panel or when the panel has a row), or 24 when the row or
    // one of its buttons cannot be made.
    long AddReferenceThumbnail(CQK2Reference* panel, long redraw);
    // The rows of the panel, or every row for none, with their buttons. 0.
    long RemoveReferenceThumbnail(CQK2Reference* panel, long redraw);
    // The panel's picture drawn again (a row made first when it has none).
    // 0.
    long UpdateRefThumbnailContents(CQK2Reference* panel, long redraw);
    // The visibility button (given, or the row's) shows whether the panel
    // is shown. 0.
    long UpdateRefVisibilityIcon(CQK2Reference* panel, CQK2Control* button, long redraw);
    // Stacks the rows from the given thumbnail button's row (none: from the
    // top) and keeps the list inside its holder. 0.
    long PositionThumbnails(CQK2Control* from, long redraw);
    // The row's thumbnail button, null when none.
    CQK2Control* ReferenceThumb(CQK2Reference* panel) const;
    // The row of the panel, null when none.
    CWidget* GetEntryForReference(CQK2Reference* panel) const;
    // The panel hidden or shown, the opposite of what it is. 0.
    long ToggleRefVisibility(CQK2Reference* panel);
    // A left press on a control holder brings its panel to the front.
    static long ControlHolderButton(void* pane, CWidget* widget, CWidget*& handled, gCPoint& point);
    // The control holder's hover fade of its second child.
    static long ControlHolderHeart(void* pane, CWidget* holder);

    // The panel a widget of a row stands for, null when none; and the
    // address written into one.
    static CQK2Reference* PanelOf(const CWidget* widget);
    static void SetPanel(CWidget* widget, CQK2Reference* panel);

    long RowCount() const { return m_aThumbButtons.GetSize(); }
    CWidget* RowAt(long index) const;
    CWidget* ListContent() const { return m_pListContent; }
    CWidget* ListHolder() const { return m_pListHolder; }
    CQK3ScrollBar* ScrollBar() const { return m_pScrollBar; }

    // --- Members, in declared order ---
    gCArray<CQK2Control*> m_aThumbButtons;
    gCArray<CQK2Control*> m_aItemButtons;
    CWidget* m_pListContent = nullptr;
    CWidget* m_pListHolder = nullptr;
    CQK3ScrollBar* m_pScrollBar = nullptr;
    // Rows taken out of the list but not yet deleted: a row may go while
    // its own button's press is still being handled (its kind button's
    // menu removes its panel), so it is deleted at the list's next change.
    gCArray<CWidget*> m_aRemovedRows;

private:
    // Deletes the rows taken out before.
    void DropRemovedRows();
    // The UI manager's reference manager, null without one.
    CQK3ReferenceManager* Manager() const;
    // The panel a removal names in its value.
    static CQK2Reference* PanelFrom(int64_t value);
    CPixel StyleColour() const;
    // One of the row's two buttons bound and listed: 0 or 24.
    long AddRowButton(CWidget* row, CWidget* widget, CQK2Reference* panel);
    void RedrawContainer();
};
