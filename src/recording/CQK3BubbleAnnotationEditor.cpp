#include "CQK3BubbleAnnotationEditor.h"

#include <algorithm>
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
    return 0;
}

void CQK3BubbleAnnotationEditor::SizeAroundTextEdit()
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
    (void)m_pBubble->SetSize(m_pBubble->Width(), height, 0);
    if (m_nSide == kBottom)
        m_ptGrip.y = int32_t(height - 40);
    PlaceTail();
    PositionButtons();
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

void CQK3BubbleAnnotationEditor::PositionButtons()
{
    const long width = m_pBubble->Width(), height = m_pBubble->Height();
    const int32_t index = TailImageIndex(m_nSide, m_ptGrip.x, m_ptGrip.y, width, height);
    m_nCorner = ButtonCorner(m_nSide, index, m_nCorner, width);
    m_pButtonBar->SetUserData(0, m_nCorner);
    (void)m_pButtonBar->SetPosition(
        CornerPosition(m_nCorner, width, height, m_pButtonBar->Width(), m_pButtonBar->Height()), 0);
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
    SizeAroundTextEdit();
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
