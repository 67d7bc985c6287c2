#include "CQK3BubbleAnnotationEditor.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvasFace.h"
#include "CMLTxEdWidget.h"
#include "CQK2Button.h"
#include "CQK3BubbleAnnotationData.h"
#include "CQK3BubbleGeometry.h"
#include "CQK3PushButton.h"
#include "CQK3UIManagerFace.h"
#include "CScreenService.h"
#include "CScriptManager.h"
#include "CTestLog.h"
#include "CTextRenderer.h"
#include "CTimeStep.h"
#include "CWindowBase.h"
#include "MessageIds.h"
#include "RecordingSupport.h"
#include "gCStringTable.h"

using namespace bubblegeometry;

namespace
{
// The text editor's place in its area.
constexpr long kTextLeft = 60;
constexpr long kTextTop = 40;
constexpr long kRowHeightFallback = 18;
// The bar's glide takes at most this many frames: a clock that stands
// still never holds the editor in it (the bar then jumps to its corner).
constexpr int kBarGlideFrames = 300;

gCString EditorText(uint32_t id)
{
    const gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString();
}

CCanvasFace* Canvas(CScriptManager& manager)
{
    CCanvasFace* canvas = nullptr;
    (void)manager.GetBackboneData(msgGetCanvas, static_cast<gCCmdTarget*>(&manager),
                                  int64_t(reinterpret_cast<intptr_t>(&canvas))); // none stays null
    return canvas;
}
} // namespace

CQK3BubbleAnnotationEditor::CQK3BubbleAnnotationEditor()
{
    m_nContentsResource = kPanelID;
    m_fDestroyOnHide = 1;
    m_fFrameShown = 0;
    // The note is typed here: while the editor is up, keys are its own and
    // no shortcut of the painting's window takes them.
    m_fModal = 1;
}

long CQK3BubbleAnnotationEditor::CloseModalPane(long id)
{
    return Hide(0, 1, id == kOKID || id == kAcceptID ? kAcceptID : 0);
}

long CQK3BubbleAnnotationEditor::SetupContents(int64_t creator)
{
    const auto* setup = reinterpret_cast<const int32_t*>(creator);
    if (!setup)
        return 6;
    m_fHoldsPlayback = setup[0] ? 1 : 0;
    m_nOpeningState = setup[1];
    m_pBubble = m_pContents->FindByID(uint32_t(kBubbleID));
    m_pButtonBar = m_pContents->FindByID(uint32_t(kButtonBarID));
    if (!m_pBubble || !m_pButtonBar)
        return 24;
    m_nCorner = kBottomLeft;
    (void)m_pBubble->SetButtonDownL(&BubbleClick, this);
    // Every key comes to the pane first: Enter and Escape close it, the
    // rest goes to the note's text.
    if (m_pXForm)
        (void)m_pXForm->SetKeyDown(&CQK3ControlPane::RootKey, this);
    if (CWidget* accept = m_pContents->FindByID(uint32_t(kAcceptID)))
        (void)AddControl(new CQK3PushButton, accept, kAcceptText, kAcceptID);
    if (CWidget* cancel = m_pContents->FindByID(uint32_t(kCancelID)))
        (void)AddControl(new CQK3PushButton, cancel, kCancelText, kCancelID);
    for (int32_t id : {kLeftGripID, kRightGripID, kPointGripID})
        if (CWidget* grip = m_pContents->FindByID(uint32_t(id)))
            (void)AddControl(new CQK2Button, grip, 0, id);
    if (CWidget* label = m_pContents->FindByID(uint32_t(kHoldsLabelID)))
    {
        (void)label->SetVisibility(m_fHoldsPlayback, 0);
        if (m_fHoldsPlayback)
            (void)AddControl(new CQK2Button, label, 0, kHoldsLabelID);
    }
    CWidget* area = m_pContents->FindByID(uint32_t(kTextAreaID));
    if (!area)
        return 24;
    m_pTextEdit = new CMLTxEdWidget;
    (void)area->AddChild(m_pTextEdit, 0);
    CTextRenderer attributes;
    attributes.m_csFontName = gCString(u"QK3_BaseFont");
    attributes.m_pxColour = kTextColour;
    (void)m_pTextEdit->SetTextAttributes(attributes, 0);
    (void)m_pTextEdit->SetColumnEdgeBufferWidth(0, 0);
    (void)m_pTextEdit->SetPosition(kTextLeft, kTextTop, 0);
    (void)m_pTextEdit->SetSize(m_pBubble->Width() - kTextInset, kRowHeightFallback, 0);
    (void)m_pTextEdit->SetVisibility(1, 0);
    // The tail starts at the bottom, near the right.
    gCPoint grip(int32_t(m_pBubble->Width() - 80), int32_t(m_pBubble->Height() - 25));
    int32_t side = kBottom;
    if (GetPOITargetCoordinate(grip, m_pBubble->Width(), m_pBubble->Height(), side) == 0)
    {
        m_ptGrip = grip;
        m_nSide = side;
    }
    SizeAroundTextEdit();
    PositionButtons();
    m_fBuilt = true;
    return 0;
}

void CQK3BubbleAnnotationEditor::SizeAroundTextEdit(long width, bool animate)
{
    if (!m_pTextEdit || !m_pBubble)
        return;
    const long row = m_pTextEdit->GetRowHeight() > 0 ? m_pTextEdit->GetRowHeight() : kRowHeightFallback;
    const long text = TextHeight(row, m_pTextEdit->GetRowCount());
    long height = BubbleHeight(text, m_fHoldsPlayback != 0);
    // The usable height of the screen this window is on, not the main
    // screen's: a bubble on a second monitor stays on it.
    if (CScreenService* screens = CScreenService::Current())
    {
        const gCRect screen = screens->WindowScreen(CWindowBase::AppWindow());
        if (screen.bottom > screen.top)
            height = std::min<long>(height, screen.bottom - screen.top);
    }
    (void)m_pTextEdit->SetSize(m_pTextEdit->Width(), text, 0);
    if (width < 0)
        width = m_pBubble->Width();
    if (animate && m_fBuilt && height != m_pBubble->Height())
        GlideToHeight(width, height);
    ResizeBubble(width, height);
}

void CQK3BubbleAnnotationEditor::GlideToHeight(long width, long height)
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app)
        return;
    CTimeStep step(float(m_pBubble->Height()), float(height), 2.5f, 1.0f, 1);
    const CLifeToken::CCheck live = LiveCheck();
    for (int frame = 0; frame < kBarGlideFrames; ++frame)
    {
        const long now = std::lround(step.CalcVal());
        if (!step.m_fRunning)
            break;
        if (now != m_pBubble->Height())
        {
            ResizeBubble(width, now);
            (void)m_pContents->InvalidateTotal(1);
        }
        // Keys typed meanwhile stay queued: the glide is over before the
        // next one is typed into the note.
        (void)app->WaitForEvent();
        const long beat = app->AppHeartbeat();
        if (app != CAppBase::m_pApp || !live())
            return; // the editor went with what the beat ran
        if (beat || !Visible())
            break;
    }
}

void CQK3BubbleAnnotationEditor::ResizeBubble(long width, long height)
{
    (void)m_pBubble->SetSize(width, height, 0);
    if (m_pContents != m_pBubble)
        (void)m_pContents->SetSize(width, height, 0);
    // Once built, the pane (and its window) follows the bubble; during the
    // set-up the frame sizes itself around the contents afterwards.
    if (m_fBuilt)
        (void)SetSize(width, height, 0);
    const auto placeGrip = [&](int32_t id, bool right)
    {
        if (CWidget* grip = m_pContents->FindByID(uint32_t(id)))
            (void)grip->SetPosition(right ? width - grip->Width() - 2 : 2, (height - grip->Height()) / 2, 0);
    };
    placeGrip(kLeftGripID, false);
    placeGrip(kRightGripID, true);
    // The tail's grip stays on its side of the new rectangle; a left or
    // right side too short for it sends the tail to the bottom.
    switch (m_nSide)
    {
    case kTop:
    case kBottom:
        m_ptGrip.x = int32_t(std::clamp<long>(m_ptGrip.x, 50, std::max<long>(50, width - 80)));
        if (m_nSide == kBottom)
            m_ptGrip.y = int32_t(height - 40);
        break;
    default:
        if (height < kMinSideHeight)
        {
            gCPoint grip(int32_t(width - 80), int32_t(height - 25));
            int32_t side = m_nSide;
            if (GetPOITargetCoordinate(grip, width, height, side) == 0)
                m_nSide = side;
            m_ptGrip = gCPoint(grip.x, int32_t(height - 40));
        }
        else
        {
            m_ptGrip.y = int32_t(std::clamp<long>(m_ptGrip.y, 50, std::max<long>(50, height - 80)));
            if (m_nSide == kRight)
                m_ptGrip.x = int32_t(width - 40);
        }
        break;
    }
    PlaceTail();
    // The bar keeps its corner while the bubble changes; a new corner is
    // chosen once the change is over.
    (void)m_pButtonBar->SetPosition(
        CornerPosition(m_nCorner, width, height, m_pButtonBar->Width(), m_pButtonBar->Height()), 0);
}

void CQK3BubbleAnnotationEditor::PlaceTail()
{
    const long width = m_pBubble->Width(), height = m_pBubble->Height();
    CWidget* grip = m_pContents->FindByID(uint32_t(kPointGripID));
    const long gw = grip ? grip->Width() : 20, gh = grip ? grip->Height() : 20;
    const long left = m_ptGrip.x - gw / 2, top = m_ptGrip.y - gh / 2;
    if (grip)
    {
        (void)grip->SetPosition(left, top, 0);
        grip->SetUserData(0, m_nSide);
    }
    const int32_t index = TailImageIndex(m_nSide, m_ptGrip.x, m_ptGrip.y, width, height);
    if (grip)
        grip->SetUserData(1, index);
    if (CWidget* tail = m_pContents->FindByID(uint32_t(kTailID)))
        (void)tail->SetPosition(TailOrigin(index, left, top, m_ptGrip.x, m_ptGrip.y, width), 0);
}

void CQK3BubbleAnnotationEditor::PositionButtons(bool animate)
{
    const long width = m_pBubble->Width(), height = m_pBubble->Height();
    const int32_t index = TailImageIndex(m_nSide, m_ptGrip.x, m_ptGrip.y, width, height);
    m_nCorner = ButtonCorner(m_nSide, index, m_nCorner, width);
    m_pButtonBar->SetUserData(0, m_nCorner);
    const gCPoint to = CornerPosition(m_nCorner, width, height, m_pButtonBar->Width(), m_pButtonBar->Height());
    CAppBase* app = CAppBase::m_pApp;
    if (animate && app)
    {
        const gCRect from = m_pButtonBar->ClientRect();
        CTimeStep x(float(from.left), float(to.x), 2.5f, 1.0f, 1);
        CTimeStep y(float(from.top), float(to.y), 2.5f, 1.0f, 1);
        const CLifeToken::CCheck live = LiveCheck();
        for (int frame = 0; frame < kBarGlideFrames; ++frame)
        {
            const long px = std::lround(x.CalcVal()), py = std::lround(y.CalcVal());
            if (!x.m_fRunning && !y.m_fRunning)
                break;
            (void)m_pButtonBar->SetPosition(px, py, 1);
            // Waiting for the next event or tick keeps the glide from
            // spinning a core; the ramps go by the clock.
            (void)app->WaitForEvent();
            const long beat = app->AppHeartbeat();
            // What the beat ran may have closed the editor.
            if (app != CAppBase::m_pApp || !live())
                return;
            if (beat || !Visible())
                break;
        }
    }
    (void)m_pButtonBar->SetPosition(to, animate ? 1 : 0);
}

long CQK3BubbleAnnotationEditor::HandleLocalButtonDown(CQK2Control* control, int64_t)
{
    switch (control ? control->ID() : 0)
    {
    case kPointGripID:
        return HandlePOIDrag();
    case kLeftGripID:
    case kRightGripID:
        return HandleGripDrag(control->ID());
    default:
        return 0;
    }
}

long CQK3BubbleAnnotationEditor::HandlePOIDrag()
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app || !m_pBubble)
        return 2;
    // The grip keeps where it was taken hold of under the pointer.
    gCPoint press = app->CursorLoc();
    m_pBubble->DesktopToLocal(press);
    const long offsetX = long(press.x) - m_ptGrip.x, offsetY = long(press.y) - m_ptGrip.y;
    const CLifeToken::CCheck live = LiveCheck();
    gCPoint last = app->CursorLoc();
    while (app->LButtonStillDown())
    {
        (void)app->WaitForEvent();
        const long beat = app->AppHeartbeat();
        if (app != CAppBase::m_pApp || !live())
            return 2; // the editor went with what the beat ran
        if (beat || !Visible())
            break;
        const gCPoint now = app->CursorLoc();
        if (now == last)
            continue;
        last = now;
        gCPoint at = now;
        m_pBubble->DesktopToLocal(at);
        at = gCPoint(int32_t(at.x - offsetX), int32_t(at.y - offsetY));
        int32_t side = m_nSide;
        if (GetPOITargetCoordinate(at, m_pBubble->Width(), m_pBubble->Height(), side))
            continue; // a corner, or a side too short: the tail stays
        m_nSide = side;
        m_ptGrip = at;
        PlaceTail();
        (void)m_pContents->InvalidateTotal(1);
    }
    PositionButtons(true);
    return 2;
}

long CQK3BubbleAnnotationEditor::HandleGripDrag(int32_t gripID)
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app || !m_pBubble || !m_pTextEdit)
        return 2;
    const long pressX = app->CursorLoc().x;
    const long pressWidth = m_pBubble->Width();
    // The bubble grows and shrinks about its middle: its window moves by
    // half the change, so that both grips follow the pointer.
    CBackdrop* backdrop = m_pXForm ? m_pXForm->Backdrop() : nullptr;
    CWindowBase* window = backdrop ? backdrop->m_pwndWindow : nullptr;
    const gCPoint pressPlace = window ? window->Position() : gCPoint();
    const CLifeToken::CCheck live = LiveCheck();
    while (app->LButtonStillDown())
    {
        (void)app->WaitForEvent();
        const long beat = app->AppHeartbeat();
        if (app != CAppBase::m_pApp || !live())
            return 2; // as above
        if (beat || !Visible())
            break;
        const long width = GripWidth(pressWidth, app->CursorLoc().x - pressX, gripID == kLeftGripID);
        if (width == m_pBubble->Width())
            continue;
        (void)m_pTextEdit->SetSize(width - kTextInset, m_pTextEdit->Height(), 0);
        SizeAroundTextEdit(width);
        if (window && window != CWindowBase::AppWindow())
            (void)window->SetPosition(pressPlace.x - (width - pressWidth) / 2, pressPlace.y, 0);
        (void)m_pContents->InvalidateTotal(1);
    }
    (void)m_pTextEdit->SetFocus(1);
    PositionButtons(true);
    return 2;
}

long CQK3BubbleAnnotationEditor::BubbleClick(void* context, CWidget* widget, CWidget*& handled, gCPoint& point)
{
    auto* editor = static_cast<CQK3BubbleAnnotationEditor*>(context);
    if (editor->m_pTextEdit)
        (void)editor->m_pTextEdit->SetFocus(1);
    // The pane's own window move: the platform's, with the pane's checks
    // that it still lives while the button is down.
    return CQK3Pane::PlatterClick(editor, widget, handled, point);
}

long CQK3BubbleAnnotationEditor::PrepareForShow(long, long, int64_t)
{
    if (!m_pTextEdit)
        return 0;
    const gCString start = EditorText(kStartText);
    (void)m_pTextEdit->SetText(start.c_str(), 0);
    (void)m_pTextEdit->SetFocus(1);
    (void)m_pTextEdit->SelectText(0);
    return 0;
}

long CQK3BubbleAnnotationEditor::DoPostShowOperations()
{
    if (m_pTextEdit)
        (void)m_pTextEdit->SetFocus(1);
    return 0;
}

long CQK3BubbleAnnotationEditor::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    switch (control->ID())
    {
    case kHoldsLabelID:
    case kAcceptID:
        (void)Hide(0, 1, kAcceptID);
        return 2;
    case kCancelID:
        (void)Hide(0, 1, 0);
        return 2;
    default:
        return 0;
    }
}

long CQK3BubbleAnnotationEditor::HandleLocalKey(void*, CWidget*, CWidget*&, uint32_t key)
{
    // Enter accepts and Escape cancels; every other key, Return included
    // (a new line of the note), is the text editor's, which takes the
    // focus first.
    if (key == 3)
    {
        (void)Hide(0, 1, kAcceptID);
        return 2;
    }
    if (key == 27)
    {
        (void)Hide(0, 1, 0);
        return 2;
    }
    if (!m_pTextEdit)
        return 0;
    (void)m_pTextEdit->SetFocus(1);
    // The root has already claimed the key by the time it gets here; the
    // editor types only a key nobody has claimed, so it is offered afresh.
    CWidget* typed = nullptr;
    (void)m_pTextEdit->KeyDown(typed, key); // a key it does not take is dropped
    // A row more or less: the bubble grows or shrinks to it in a glide.
    const CLifeToken::CCheck live = LiveCheck();
    SizeAroundTextEdit(-1, true);
    if (!live())
        return 2;
    PositionButtons();
    (void)m_pContents->InvalidateTotal(0);
    return 2;
}

int32_t CQK3BubbleAnnotationEditor::TakeNoteID(CScriptManager& manager, bool holdsPlayback)
{
    return holdsPlayback ? -1 : manager.m_nNoteCounter++;
}

long CQK3BubbleAnnotationEditor::Accept(CScriptManager& manager, const gCString& text, bool holdsPlayback,
                                        long width, long height, int32_t side, float position,
                                        const gCRPoint& point)
{
    if (text.IsEmpty())
        return 0;
    const gCPoint size{int32_t(width), int32_t(height)};
    if (holdsPlayback)
        return manager.ScriptNoteBox(text, size, point, side, position, -1);
    const int32_t id = TakeNoteID(manager, false);
    CQK3BubbleAnnotationData note(id, 0, text);
    note.m_fMadeByRecording = 1;
    note.m_nSide = side;
    note.m_rWidth = float(width);
    note.m_rHeight = float(height);
    note.m_rTailPosition = position;
    note.m_ptPosition = point;
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    if (!ui || ui->ScriptDoNoteBox(&note))
        return 0;
    return manager.ScriptNoteBox(text, size, point, side, position, id);
}

long CQK3BubbleAnnotationEditor::DoPostHideOperations(int64_t result)
{
    CScriptManager* manager = recording::ScriptManager();
    if (!manager)
        return 0;
    if (result == kAcceptID && m_pTextEdit && m_pBubble)
    {
        if (CTestLog::IsOn())
            CTestLog::Line((std::string("note ") + m_pTextEdit->GetString().Ascii().c_str()).c_str());
        const long width = m_pBubble->Width(), height = m_pBubble->Height();
        // The note points at the middle of the window unless the tail's
        // grip says where on the canvas.
        gCRPoint point(0.0f, 0.0f);
        if (CWindowBase* window = CWindowBase::AppWindow())
        {
            const gCRect client = window->ClientArea();
            point = gCRPoint(float(client.right - client.left) / 2.0f, float(client.bottom - client.top) / 2.0f);
        }
        CCanvasFace* canvas = Canvas(*manager);
        const float position = TailPosition(m_nSide, m_ptGrip.x, m_ptGrip.y, width, height);
        if (canvas)
        {
            gCPoint grip = m_ptGrip;
            m_pBubble->LocalToDesktop(grip);
            if (CBackdrop* backdrop = canvas->CanvasWidget() ? canvas->CanvasWidget()->Backdrop() : nullptr)
                backdrop->DesktopToLocal(grip);
            point = gCRPoint(float(grip.x), float(grip.y));
            canvas->Translate(point);
        }
        (void)Accept(*manager, m_pTextEdit->GetString(), m_fHoldsPlayback != 0, width, height, m_nSide, position,
                     point); // a failed write is kept by the recorder
    }
    if (m_nOpeningState != CScriptManager::kStateRecordingPaused)
        (void)manager->Pause(0); // always 0
    return 0;
}
