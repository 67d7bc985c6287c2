#pragma once
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "CLifeToken.h"
#include "CQK3PaneFace.h"
#include "CQK3UIBaseObject.h"
#include "CWidget.h"
#include "CXFormWidget.h"
#include "gCArray.h"
#include "gCPoint.h"
#include "gCString.h"

class CQK3MenuManagerFace;
class CBackdrop;
class CCoWidget;
class CImWidget;
class CPaletteWindow;
class CPixel;
class CQK2Button;
class CQK2Control;
class CQK3PanelState;
class CShowSystemCursor;
class CTimeStep;
class CTransitionWidget;
class CVTLBackdrop;
class CWindowBase;

// The base of every panel of the interface: tool and colour panels, dialogs,
// prompts, the tooltip, the pod panes and the control panes.
//
// A pane owns a small widget tree: a transform widget that scales and turns
// everything inside it, a platter (the skinned background the user grabs to
// move, turn and scale the pane) with an optional title bar and close box,
// and the root widget loaded from the widget resource whose id is the pane's
// panel id. The transform widget either lives in a floating palette window of
// its own or inside a parent widget (a pod, the workbench, another pane). The
// pane keeps its scale, rotation, position and visibility in a panel state
// record under its persistency id.
//
// It appears at once, by fading its own window (the fade time step on the
// transform widget's heartbeat), or, inside a parent, through a transition
// widget playing over a snapshot of it. Subclasses take part through hooks
// called in a fixed order; a hook answering 2 stops a show or hide quietly.
//
// The files: CQK3Pane.cpp set-up and sizing, CQK3PaneShow.cpp showing,
// hiding and fades, CQK3PaneInput.cpp platter and title presses,
// CQK3PaneDock.cpp docking, popups and the title menu.
//
// A pane is never deleted inside its own handlers: DestroyPane queues it
// with the UI manager. Interface thread only.
class CQK3Pane : public CQK3UIBaseObject, public CQK3PaneFace
{
public:
    // The widget resources of the frame every pane gets.
    static constexpr int32_t kPlatterID = 200000;
    static constexpr int32_t kTitleBarID = 200002;
    static constexpr int32_t kTitleTextID = 200010;
    static constexpr int32_t kCloseButtonID = 200011;
    // The title menu, and the pods' variant of it.
    static constexpr int32_t kTitleMenuID = 200015;
    static constexpr int32_t kPodTitleMenuID = 200016;
    // The platter skins: ordinary, and while the pane is a workbench popup.
    static constexpr int32_t kPlatterSkin = 130011;
    static constexpr int32_t kPopupPlatterSkin = 130012;
    // The text that tells the user that the panel could not be made.
    static constexpr long kPanelNotMade = 0xB2D05ED7;
    // The title menu's items.
    static constexpr uint32_t kItemReset = 0xB2D05F87;
    static constexpr uint32_t kItemScaleHalf = 0xB2D05F88;
    static constexpr uint32_t kItemScale2 = 0xB2D05F8C;
    static constexpr uint32_t kItemTilt = 0xB2D05F8D;
    static constexpr uint32_t kItemUndock = 0xB2D05F8E;
    static constexpr uint32_t kItemDock = 0xB2D05F8F;
    // Room around a pane for what an in-window transition draws beyond it.
    static constexpr long kTransitionMargin = 30;
    // The panel scale a pane follows is held to this range, whatever is
    // announced.
    static constexpr float kMinFollowScale = 0.25f;
    static constexpr float kMaxFollowScale = 200.0f;

    // What m_nFadeAction asks for when the window's fade arrives.
    enum EFadeAction : int32_t
    {
        kFadeNothing = -1,
        kFadeShowComplete = 0,
        kFadeHideComplete = 1,
    };

    CQK3Pane();
    // DeleteContents, then the base unregisters.
    ~CQK3Pane() override;

    // --- The face ---
    int32_t PanelID() const override { return m_nPanelID; }
    void SetDockOwner(gCCmdTarget* owner) override { m_pDockOwner = owner; }
    // Whether the transform widget exists and is visible.
    long Visible() const override;
    // The main window hiding its interface for a while: mode is the
    // animate flag.
    long TemporaryHide(long mode) override { return TemporaryHide(mode, 1, 0); }
    long TemporaryShow(long mode) override { return TemporaryShow(mode, 1, 0, nullptr); }
    // The palette window, and the transform widget.
    CWindowBase* PaneWindow() const override;
    CWidget* PaneWidget() const override { return m_pXForm; }

    // --- Virtual operations, in slot order ---
    // Offers the message to ProcessLocalData, then the pane's own table.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    CWidget* ControlRoot() override { return m_pRoot; }
    // Builds the pane once: 0, LocalSetup's or ConstructPaletteForPane's
    // answer, or kPanelNotMade with every partly built widget deleted.
    long SetupRoot(gCCmdTarget* target, CWidget* parent, int64_t value) override;
    // Trailing full stops go; nothing without a platter or title widget. 0.
    virtual long SetTitle(const gCString& title, long redraw);
    virtual long LocalCreateRoot(int64_t) { return 0; }
    virtual long LocalSetup(int64_t) { return 0; }
    virtual long SetSize(long width, long height, long redraw);
    virtual long LocalSetSize(long, long) { return 0; }
    virtual long UpdatePlatterContents();
    virtual long LocalUpdatePlatterContents() { return 0; }
    // 0 centres the pane; a subclass that fills both in answers 2.
    virtual long GetDefaultPositionForPane(CWidget::CPositioner*, CXFormWidget::ERelativeScreen*) { return 0; }
    virtual long ProcessLocalData(uint32_t, const void*, int64_t, long) { return 0; }
    virtual long LocalPlatterClick(CWidget*, gCPoint&) { return 0; }
    virtual long CanShow() { return 1; }
    virtual long PrepareForShow(long, long, int64_t) { return 0; }
    virtual long PrepareForHide(long, long, int64_t) { return 0; }
    // 3: the pane is gone already, skip the completion hooks.
    virtual long DoPostHideOperations(int64_t) { return 0; }
    virtual long HideAnimationComplete() { return 0; }
    virtual long DoPostShowOperations() { return 0; }
    virtual long ShowAnimationComplete() { return 0; }
    // 0, 2 without transform widget, or a hook's code.
    long Show(long animate, long redraw, int64_t value, gCCmdTarget* target) override;
    long Hide(long animate, long redraw, int64_t value) override;
    virtual long TemporaryShow(long animate, long redraw, int64_t value, gCCmdTarget* target);
    virtual long TemporaryHide(long animate, long redraw, int64_t value);
    virtual long StoreBackdropClientRects(CVTLBackdrop* backdrop);
    virtual long DockPane(gCCmdTarget* owner, CWidget* parent, long redraw);
    virtual long LocalDockPane(gCCmdTarget*, CWidget*) { return 0; }
    virtual long UndockPane(long);
    virtual long LocalUndockPane() { return 0; }
    virtual long TargetOpacityReached();
    virtual long PrepareForClearCanvasEnd() { return 0; }
    virtual long LocalDoWorkbenchModalDisplay() { return 0; }
    virtual long LocalEndWorkbenchModalDisplay() { return 0; }
    // 2: no redraw needed.
    virtual long SetLocalPositionForNewWindowSize(gCPoint, long) { return 0; }
    virtual long SetExpandedSize(long width, long height, long redraw);
    virtual long HandleLocalPopupSelection(long, long) { return 0; }
    virtual long UpdatePanelStyle(CPixel colour, long redraw);
    virtual long UpdatePanelStateData();
    virtual long UpdateLocalPanelState(CQK3PanelState*) { return 0; }
    virtual long ScaleChanged() { return 0; }

    // --- Set-up and sizing (CQK3Pane.cpp) ---
    void DeleteContents();
    // A floating window of the size (10 by 10 for none): 0, 24 when it
    // cannot be made, or kPanelNotMade when the tree cannot go into it.
    long ConstructPaletteForPane(const gCPoint* size);
    long SetPositionForNewWindowSize(gCPoint size, long redraw);
    // Tells the target, takes the heartbeat and key procedures off the
    // pane's widgets, and hands the pane to the UI manager, which deletes it
    // later. 0.
    long DestroyPane();
    long SetWidth(long width, long redraw);
    long SetHeight(long height, long redraw);
    // Keeps a pane with a window of its own on a screen, below the main
    // window's menu bar. 0.
    long ClampToWindow(long redraw);
    CImWidget* Platter() const { return m_pPlatter; }
    CXFormWidget* Root() const { return m_pXForm; }
    // Lays the resources' frame picture on the platter, presses falling
    // through wherever its alpha is below the threshold (a viewfinder's
    // clear middle). The platter stays bare when the picture is missing.
    void DressPlatterWithFrame(int32_t imageID, int32_t opaqueThreshold);
    // A push button with the icon on each widget of the tree the pairs
    // {widget id, icon} name, kept in the list the pane owns; a widget the
    // tree lacks is passed over.
    void AddPushButtons(std::initializer_list<std::pair<long, int64_t>> buttons, gCArray<CQK2Control*>& controls);
    CPaletteWindow* PaletteWindow() const { return m_pPaletteWindow; }
    CQK2Button* CloseButton() const { return m_pCloseButton; }
    // The fade time step on the transform widget, or null.
    CTimeStep* FadeStep() const;

    // --- Showing, hiding and fades (CQK3PaneShow.cpp) ---
    // Starts a fade of the pane's window; the fourth argument is not read.
    long SetTargetOpacity(float target, long action, long immediate, long = 0);
    long BasePanelHideAnimationComplete();
    static long RootHeart(void* pane, CWidget* widget);
    // While the window's fade runs or is still to be shown or finished.
    static uint64_t RootHeartDue(void* pane, CWidget* widget, uint64_t now);
    static long PanelAnimationHeart(void* pane, CWidget* widget);
    static long TransitionKey(void* pane, CWidget* widget, CWidget*& handled, uint32_t key);

    // --- Presses (CQK3PaneInput.cpp) ---
    static long PlatterClick(void* pane, CWidget* widget, CWidget*& handled, gCPoint& point);
    // The platter's press, with the pane following the pointer from
    // `pressedAt` (on the desktop) when given: a press on a control that
    // becomes the pane's drag only once the pointer has gone some way.
    long PlatterPress(CWidget* widget, CWidget*& handled, gCPoint& point, const gCPoint* pressedAt);
    // The gesture form of the platter's press, for a control that stands in
    // for the platter: a pane floating in its own window moves the window
    // with the pointer, step by step (state 0 begins, 1 moves, 2 ends; the
    // point in the window's backdrop). 2 when the gesture was the pane's, 0
    // when the pane does not float or may not move, or a report's failure.
    long PlatterGesture(CWidget* widget, const gCPoint& point, long state);
    static long TitlebarClick(void* pane, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long TitlebarRClick(void* pane, CWidget* widget, CWidget*& handled, gCPoint& point);

    // --- Docking, popups and the title menu (CQK3PaneDock.cpp) ---
    long DoWorkbenchModalDisplay(gCPoint anchor, long edge, long animate, int64_t value, gCCmdTarget* target);
    long EndWorkbenchModalDisplay();
    long HandlePanelButtonClick(CQK2Button* button);
    // 2 when the item was the pane's, else the subclass's answer; 0 for
    // undocking a pane that floats already and for docking one that is not
    // floating or has nothing to dock into.
    long HandlePopupSelection(long menu, long item);
    // The light section background control panes group their controls on:
    // a new widget from the positioner, or the existing one, given a white
    // to light grey gradient (light grey to white flipped) and added to the
    // parent when it has none. Null when there is nothing to make it from or
    // it cannot be added.
    static CCoWidget* GenerateShadedArea(const CWidget::CPositioner* positioner, CWidget* parent, long flip, CCoWidget* existing);
    // The transform widget's message and key procedures while the pane is a
    // workbench popup.
    static long PopupMessage(void* pane, CWidget* widget, uint32_t message, void* data, uint64_t value);
    static long PopupRootKey(void* pane, CWidget* widget, CWidget*& handled, uint32_t key);
    // The title menu's tilt for a seed of the generator: a turn within a
    // twentieth of a turn of upright either way (so 0 to 0.05 or 0.95 to 1).
    static float TiltForSeed(uint32_t seed);
    // The seed of the tilt: the generator seeded from the clock.
    virtual uint32_t TiltSeed();

    // --- Members, in the order they have always had ---
    int32_t m_nPanelID = -1;
    int32_t m_nPlatterAreaID = -1;
    gCCmdTarget* m_pTarget = nullptr;
    float m_rDefaultScale = 1.0f;
    // In turns.
    float m_rDefaultRotation = 0.0f;
    int32_t m_fShadow = 1;
    int32_t m_fFollowScale = 1;
    int32_t m_fFollowRotation = 1;
    int32_t m_fMovable = 1;
    int32_t m_fModal = 0;
    int32_t m_fSoftModal = 0;
    CShowSystemCursor* m_pShowCursor = nullptr;
    int32_t m_fDestroyOnHide = 0;
    int32_t m_fShown = 0;
    int32_t m_fTitleBar = 1;
    int32_t m_nTitleID = -1;
    int32_t m_fTitleMenu = 1;
    int32_t m_fCloseButton = 1;
    CQK2Button* m_pCloseButton = nullptr;
    // Seconds.
    float m_rShowTime = 0.25f;
    float m_rHideTime = 0.2f;
    // 0 wibble, 1 spin, 2 fade.
    int32_t m_nShowTransition = 2;
    int32_t m_nFadeAction = kFadeNothing;
    CXFormWidget* m_pXForm = nullptr;
    CImWidget* m_pPlatter = nullptr;
    CWidget* m_pRoot = nullptr;
    CPaletteWindow* m_pPaletteWindow = nullptr;
    int32_t m_nPersistencyID = 0;
    gCCmdTarget* m_pDockOwner = nullptr;
    int32_t m_fFixedInParent = 0;
    int32_t m_fWorkbenchPopup = 0;
    CWidget::MessageProcType m_pSavedMessageProc = nullptr;
    // This pane raised the application's count of modal displays and has
    // not lowered it yet: only it may lower it, so that hiding an ordinary
    // panel never counts a dialog that is still up as gone.
    int32_t m_fCountedModal = 0;
    // The opacity the fade last gave the pane's window. The window keeps
    // its opacity in 255 steps: compared with what it reads back, a fade
    // out would stop one step short of 0 and never finish its hide.
    float m_rWindowOpacity = 1.0f;

protected:
    // A question the user must answer is showing: the system's arrow shows
    // at once (the canvas may have hidden it) and, with `flash`, the main
    // window asks for attention.
    static void ShowArrowForQuestion(bool flash);
    // Whether the pane is still there: what every press loop of the pane
    // asks after each heartbeat (a command run from one may close and delete
    // the pane) before it touches the pane again.
    CLifeToken::CCheck LiveCheck() const { return m_Life.Check(); }
    // Gives the root and the transform widget's container the new size:
    // false when there is nothing to resize or the size is the same.
    bool ResizeRoot(long width, long height);
    // The main window's backdrop, or null.
    static CBackdrop* MainBackdrop();
    // The UI manager the pane registered with, or the application's.
    CQK3UIManagerFace* UIManager() const;
    // The UI manager's menu manager; null without either.
    CQK3MenuManagerFace* MenuManager() const;
    // Whether the UI manager's panel animation preference is on (on without
    // a manager).
    bool AnimationOn() const;
    // Enters the modal state the pane needs with the widget: soft for soft
    // modal panes and workbench popups, else hard.
    void EnterModal(CWidget* widget);
    // The cursor treatment of a modal pane that is fully up: the system
    // cursor kept visible and the application's modal count raised once.
    void TakeModalCursor();
    // Ends the modal states above and including the transform widget, when
    // it is on the stack at all.
    void EndOwnModal();
    // The transition widget of an in-window show or hide, added to the main
    // backdrop over the transform widget and holding its snapshot; null
    // when it could not be made, added or filled (then nothing of it stays).
    CTransitionWidget* MakeTransition(bool show, bool& made);
    // The end of a hide: saved state, popup ended, completion hook,
    // destroy-on-hide.
    long FinishHide();
    // Loads the widget tree; steps 3 to 8 of the set-up.
    long BuildTree(float& rotation, CQK3PanelState* state);
    long BuildTitleBar();
    void PlacePane(CQK3PanelState* state);
    // Deletes root, transform and platter after a failed build.
    void DropTree();
    // The floating window ConstructPaletteForPane makes the pane's home.
    virtual CPaletteWindow* NewPaletteWindow();

private:
    // A pane in a window of its own, once shown, above the painting's window
    // and the panes before it; not over a pane whose show began after its
    // own, which the painter opened last.
    void RaiseOwnWindow();
    // The shows of panes begun, in order, and this pane's place among them.
    static uint64_t s_nShowsBegun;
    uint64_t m_nShowBegun = 0;
    // A pane in a window of its own placed where nothing kept puts it first
    // appears inside the painting's part of the main window, clear of the
    // pods (clearofpods).
    void AppearClearOfPods();
    // Gone with the pane: the loops' sign that it was deleted under them.
    CLifeToken m_Life;
};
