#pragma once
#include <cstdint>

#include "CPixel.h"
#include "CQK3Pane.h"
#include "gCArray.h"

class CTextList;
class CQK2Control;
class CTxEdWidget;
class CWidget;

// The thin bar in the main window's top-left corner that takes the menu
// pod's place while it is open: a grip, the titles of the application's
// menus when the in-window menu setting is on, the canvas zoom with its
// zoom-out and zoom-in buttons and an entry for a typed zoom, and buttons for
// undo, redo, the canvas mover, hiding the window, the window size and
// closing the application. Its buttons run their commands themselves; the
// titles open their menus as popups. Like any pane it can float in a window
// of its own. Interface thread only.
class CQK3PodMenuBar : public CQK3Pane
{
public:
    static constexpr int32_t kPanelID = 109100;
    static constexpr int32_t kPersistencyID = int32_t(0xFF003E8B);
    static constexpr int32_t kTitleTemplate = 109105;
    static constexpr int32_t kTitleText = 109106;
    static constexpr int32_t kZoomGroup = 109110;
    static constexpr int32_t kCloseLeftover = 109112;
    static constexpr int32_t kZoomOut = 109113;
    static constexpr int32_t kZoomDisplay = 109114;
    static constexpr int32_t kZoomIn = 109115;
    static constexpr int32_t kZoomText = 109116;
    static constexpr int32_t kZoomEntry = 109117;
    static constexpr int32_t kUndo = 109120;
    static constexpr int32_t kRedo = 109121;
    static constexpr int32_t kCanvasMover = 109122;
    static constexpr int32_t kHideWindow = 109123;
    static constexpr int32_t kWindowSize = 109124;
    static constexpr int32_t kClose = 109125;
    static constexpr int32_t kUndoIcon = 109126;
    static constexpr int32_t kRedoIcon = 109127;
    static constexpr int32_t kCloseColour = 109131;
    static constexpr int32_t kGrip = 109135;
    // The application's main menu list: each item "Title>submenu".
    static constexpr int32_t kMenuList = 100013;
    // The menus' title ids, one for each entry of the menu bar list from
    // the first; each opens the list its entry names (TitleMenu).
    static constexpr uint32_t kFirstMenu = 0xB2DFA1E4;
    // The commands of the buttons.
    static constexpr long kZoomInCommand = 0xB2DFA08E;
    static constexpr long kZoomOutCommand = 0xB2DFA08F;
    static constexpr long kUndoCommand = 0xB2DFA09C;
    static constexpr long kRedoCommand = 0xB2DFA09D;
    static constexpr long kCanvasMoverCommand = 0xB2DFA0BB;
    static constexpr long kHideWindowCommand = 0xB2DFA11D;
    static constexpr long kWindowSizeCommand = 0xB2DFA11E;
    static constexpr long kCloseCommand = 0xB2DFA111;
    // The in-window menu setting of the preferences.
    static constexpr uint32_t kInWindowMenuSetting = 0xFF003F8E;
    static constexpr uint32_t kGripTip = 0xB2D05F17;
    // The zoom held in; 99999 asks the backbone for it.
    static constexpr float kMinZoom = 0.05f;
    static constexpr float kMaxZoom = 8.0f;
    static constexpr float kAskZoom = 99999.0f;
    // The opacity of the undo and redo icons, available and not.
    static constexpr uint32_t kIconAvailable = 150;
    static constexpr uint32_t kIconUnavailable = 48;
    static constexpr float kTitleRollover = 150.0f;
    // A title is this much wider than its text.
    static constexpr int32_t kTitlePadding = 20;
    static constexpr long kMixMultiply = 5;
    static constexpr long kMixColour = 27;
    static constexpr uint32_t kDullTint = 0xFFD0D0D0u;
    static constexpr uint32_t kKeyTab = 9;
    static constexpr uint32_t kKeyReturn = 13;
    static constexpr uint32_t kKeyEscape = 27;

    CQK3PodMenuBar();
    ~CQK3PodMenuBar() override;

    long LocalSetup(int64_t) override;
    long UpdatePlatterContents() override;
    long GetDefaultPositionForPane(CWidget::CPositioner* positioner, CXFormWidget::ERelativeScreen* relation) override;
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    long UpdatePanelStyle(CPixel colour, long redraw) override;
    long ScaleChanged() override;

    virtual long HandleButtonDown(CQK2Control* control, int64_t value);
    virtual long HandleButtonClick(CQK2Control* control, int64_t value);
    virtual long HandleButtonRightClick(CQK2Control* control, int64_t value);

    // Makes the controls: 0.
    long SetupCustomControls();
    // Shows the zoom (kAskZoom: the canvas's) as a whole percentage and
    // makes the zoom buttons available within the limits. 0, or the
    // backbone's refusal.
    long UpdateZoomValue(long redraw, float zoom);
    long UpdateUndoRedoButtons(long redraw);
    // Lights the title of the id (-1: none).
    long UpdateMenuButtonHighlights(long menuID, long redraw);
    // Lays the controls out in a row and makes the bar as wide as they are.
    long PositionCustomControls();
    // Opens and closes the typed zoom; closing with accept sets the zoom the
    // text names (in percent, held to 5 to 800) when it is a number.
    long ShowZoomEdit();
    long HideZoomEdit(long accept);
    // The zoom entry's message and key procedures (the bar as context).
    static long EditMessage(void* bar, CWidget* widget, uint32_t id, void* data, uint64_t value);
    static long TextEditKey(void* bar, CWidget* widget, CWidget*& handled, uint32_t key);
    CQK2Control* GetControl(long id) const;
    CTxEdWidget* ZoomEntry() const;
    bool ZoomEditOpen() const { return m_fZoomEditOpen; }

    gCArray<CQK2Control*> m_aControls;

private:
    // Makes a widget from its resource into the root, on top: null when it
    // cannot be made or added.
    CWidget* AddFromRes(int32_t id);
    void SetupMenuTitles(CPixel colour);
    void SetupZoomGroup(CPixel colour);
    void SetupButtons(CPixel colour);
    bool InWindowMenus() const;
    CPixel StyleColour() const;
    // The list the menu bar's entry at the index opens, from the shared
    // lists; null when the bar or the list is not there.
    static CTextList* TitleMenu(long index);

    bool m_fZoomEditOpen = false;
};
