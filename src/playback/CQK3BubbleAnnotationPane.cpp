/*
 * Builds, places and closes the speech bubble. LocalSetup copies the note's record and works out
 * the sizes of text, body, root and outer frame; PrepareForShow then picks the tail's picture and
 * moves the pane so that the tail points at the note's spot, using those sizes, so it has to come
 * second. Keys, clicks, dismiss messages and the end of a script lead to Hide, and
 * DoPostHideOperations lets a waiting script go on. The clickable controls belong to m_aControls.
 */
#include "CQK3BubbleAnnotationPane.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "CBackdropFace.h"
#include "CCanvas.h"
#include "CMLTxEdWidget.h"
#include "CMaskWidget.h"
#include "CPaletteWindow.h"
#include "CQK2Button.h"
#include "CQK3UIManagerFace.h"
#include "CScreenService.h"
#include "CScriptManager.h"
#include "CTestLog.h"
#include "CVTLBackboneFace.h"
#include "CWidgetEffectShadow.h"
#include "CWindowBase.h"
#include "CXFormWidget.h"
#include "MessageIds.h"
#include "PlaybackSupport.h"
#include "gCImageList8.h"

namespace
{
// Halves away from zero.
int32_t NoteRound(double value)
{
    return int32_t(std::lround(value));
}
} // namespace

CQK3BubbleAnnotationPane::CQK3BubbleAnnotationPane()
{
    m_nPanelID = kPanelID;
    m_fDestroyOnHide = 1;
    m_fTitleBar = 0;
    m_fCloseButton = 0;
    m_fMovable = 0;
}

CQK3BubbleAnnotationPane::~CQK3BubbleAnnotationPane()
{
    // The controls go while their widgets are still there.
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        delete m_aControls[k];
    m_aControls.RemoveAll();
}

// --- Geometry ---

int32_t CQK3BubbleAnnotationPane::TailImageIndex(long side, float position)
{
    // From the middle of a side onwards the index is 3, 0, 7 or 4 for sides 0 to 3, exactly the
    // pictures that TailOrigin draws back by their own size. The two methods must be changed
    // together.
    switch (side)
    {
    case 0:
        return position >= 0.5f ? 3 : 2;
    case 1:
        return position < 0.5f ? 1 : 0;
    case 2:
        return position >= 0.5f ? 7 : 6;
    case 3:
        return position < 0.5f ? 5 : 4;
    default:
        return -1;
    }
}

gCPoint CQK3BubbleAnnotationPane::TailOrigin(long side, float position, int32_t index, const gCRect& body,
                                             gCPoint root, gCPoint tail)
{
    // For a body from 25 to 225 and a position of 0.75, the tip is at 25 + 150 = 175. That is
    // picture 3 on the top side, so a tail 30 wide starts at 145.
    const int32_t alongX = body.left + NoteRound(double(body.right - body.left) * position);
    const int32_t alongY = body.top + NoteRound(double(body.bottom - body.top) * position);
    gCPoint at;
    switch (side)
    {
    case 0:
        at = gCPoint(alongX, 0);
        break;
    case 1:
        at = gCPoint(0, alongY);
        break;
    case 2:
        // On the bottom and right sides the tail sits flush with the root's far edge; on the top
        // and left it starts at 0.
        at = gCPoint(alongX, root.y - tail.y);
        break;
    case 3:
        at = gCPoint(root.x - tail.x, alongY);
        break;
    default:
        return at;
    }
    // The pictures whose tip is at their far corner are drawn back from it.
    if (index == 3 || index == 7)
        at.x -= tail.x;
    if (index == 0 || index == 4)
        at.y -= tail.y;
    return at;
}

gCPoint CQK3BubbleAnnotationPane::PanePlace(long side, float position, gCPoint point, gCPoint body, gCPoint root,
                                            gCPoint rootOffset, gCPoint frame, const gCRect& desktop)
{
    // Starts with the root's corner on the point and moves it back by the tip's place inside the
    // root. On the top side with a body 200 wide and a position of 0.25, a point at x 500 gives
    // 500 - 25 - 50 = 425, and y stays, as the tip touches the root's top edge.
    int32_t px = point.x, py = point.y;
    const int32_t alongX = NoteRound(double(body.x) * position), alongY = NoteRound(double(body.y) * position);
    switch (side)
    {
    case 0:
        px += -int32_t(kTailRoom) - alongX;
        break;
    case 1:
        py += -int32_t(kTailRoom) - alongY;
        break;
    case 2:
        px += -int32_t(kTailRoom) - alongX;
        py -= root.y;
        break;
    case 3:
        py += -int32_t(kTailRoom) - alongY;
        px -= root.x;
        break;
    default:
        break;
    }
    // So far the place is the root's; taking off its offset in the frame makes it the frame's.
    px -= rootOffset.x + 2;
    py -= rootOffset.y + 3;
    // The whole note stays on the desktop: pulled back from the right and
    // bottom edges first, so that a note larger than the desktop keeps its
    // top-left corner on it.
    if (desktop.right > desktop.left)
    {
        // On a desktop from 0 to 1920, a frame 300 wide at 1800 is pulled back to 1620. One 2000
        // wide would get -80 and is then set to 0. An empty desktop skips this, and the place
        // stays as worked out.
        px = std::min(px, desktop.right - frame.x);
        px = std::max(px, desktop.left);
    }
    if (desktop.bottom > desktop.top)
    {
        py = std::min(py, desktop.bottom - frame.y);
        py = std::max(py, desktop.top);
    }
    return gCPoint(px, py);
}

gCRect CQK3BubbleAnnotationPane::Desktop()
{
    CScreenService* screens = CScreenService::Current();
    return screens ? screens->WindowScreen(CWindowBase::AppWindow()) : gCRect();
}

// --- Set-up ---

CQK2Control* CQK3BubbleAnnotationPane::AddBodyButton(CWidget* body)
{
    auto* button = new CQK2Button;
    button->m_rIdleOpacity = 255.0f;
    button->m_rRolloverOpacity = 240.0f;
    // Both calls give nonzero on failure. The button enters m_aControls only once it is set up,
    // and from then on the destructor deletes it; before that it is deleted here. It carries the
    // body's ID, which HandleButton looks for.
    if (button->SetupRoot(body, this, 0, kBodyID) || m_aControls.Add(button))
    {
        delete button;
        return nullptr;
    }
    return button;
}

// The value is the record's address. Its fields are copied into m_Note, which the later methods
// read instead of the record.
long CQK3BubbleAnnotationPane::LocalSetup(int64_t value)
{
    const auto* note = reinterpret_cast<const CQK3BubbleAnnotationData*>(static_cast<intptr_t>(value));
    if (!note)
        return 24;
    m_Note.m_nID = note->m_nID;
    m_Note.m_fWait = note->m_fWait;
    m_Note.m_fMadeByRecording = note->m_fMadeByRecording;
    m_Note.m_csText = note->m_csText;
    m_Note.m_ptPosition = note->m_ptPosition;
    m_Note.m_rWidth = note->m_rWidth;
    m_Note.m_rHeight = note->m_rHeight;
    m_Note.m_nSide = note->m_nSide;
    m_Note.m_rTailPosition = note->m_rTailPosition;
    CWidget* body = m_pRoot ? m_pRoot->FindByID(uint32_t(kBodyID)) : nullptr;
    if (!body)
        return 24;
    // The handler gets this pane as its context and ignores the keys unless the note waits.
    if (m_pXForm)
        (void)m_pXForm->SetKeyDown(&CQK3BubbleAnnotationPane::RootKey, this);
    if (m_pPlatter)
        (void)m_pPlatter->SetVisibility(0, 0);

    long extra = 0;
    CWidget* waiting = m_pRoot->FindByID(uint32_t(kWaitingTextID));
    if (m_Note.m_fWait)
    {
        m_fModal = 1;
        // Adds the line below the text to the total height worked out further down.
        extra = kWaitingRoom;
        if (waiting)
        {
            (void)waiting->SetVisibility(1, 0);
            (void)waiting->SetActive(0);
        }
        if (!AddBodyButton(body))
            return 24;
    }
    else if (waiting)
        (void)waiting->SetVisibility(0, 0);

    if (m_pXForm)
        if (auto* shadow = dynamic_cast<CWidgetEffectShadow*>(m_pXForm->EffectUnder(0)))
        {
            (void)shadow->SetRadius(3.0f, 0);
            (void)shadow->ShadowOffset(gCPoint(1, 1), 0);
        }

    // A note 200 wide gives a root of 250, with the body 200 wide at x 25 and the tail's margin on
    // both sides.
    const long rootWidth = NoteRound(double(m_Note.m_rWidth)) + 2 * kTailRoom;
    (void)m_pRoot->SetSize(rootWidth, m_pRoot->Height(), 0);
    (void)body->SetPosition(kTailRoom, kTailRoom, 0);
    (void)body->SetSize(rootWidth - 2 * kTailRoom, body->Height(), 0);

    m_pText = new CMLTxEdWidget;
    CTextRenderer attributes;
    attributes.m_csFontName = gCString(u"QK3_BaseFont");
    attributes.m_pxColour = kTextColour;
    attributes.m_eJustify = CTextRenderer::EJustify(CMLTxEdWidget::kJustifyFull);
    (void)m_pText->SetTextAttributes(attributes, 0);
    (void)m_pText->SetColumnEdgeBufferWidth(0, 0);
    m_pText->SetResourceID(kTextID);
    // Until AddChild succeeds the text widget is still this pane's to delete, and the pointer is
    // cleared so that TextWidget does not hand out a deleted one.
    if (body->AddChild(m_pText, 0))
    {
        delete m_pText;
        m_pText = nullptr;
        return 24;
    }
    (void)m_pText->SetActive(0);
    (void)m_pText->SetMeLowestPriority(0);
    (void)m_pText->SetVisibility(1, 0);
    // The width is set before the text so that the row count below reflects the wrapping at the
    // final width; the height of 20 is only a start.
    const long textWidth = body->Width() - 20;
    (void)m_pText->SetSize(textWidth, 20, 0);
    (void)m_pText->SetPosition((body->Width() - textWidth) / 2, 5, 0);
    (void)m_pText->SetText(m_Note.m_csText.c_str(), 0);
    // Takes 16 when the widget reports no row height, and counts at least one row, so an empty
    // note still has a body.
    const long row = m_pText->GetRowHeight() > 0 ? m_pText->GetRowHeight() : 16;
    long textHeight = std::max(row, row * m_pText->GetRowCount());

    if (CWidget* mark = m_pRoot->FindByID(uint32_t(kDismissMarkID)))
        (void)mark->SetVisibility(m_Note.m_fMadeByRecording ? 1 : 0, 0);
    if (m_Note.m_fMadeByRecording && !AddBodyButton(body))
        return 24;

    // The 60 is the tail's margin of 25 above and below the body plus 5 above and below the text.
    // Three rows of 16 give 48 + 60 = 108, or 130 for a waiting note.
    long total = extra + 60 + textHeight;
    const gCRect desktop = Desktop();
    const long desktopHeight = desktop.bottom - desktop.top;
    if (desktopHeight > 0 && desktopHeight < total)
    {
        // The 84 leaves room for the 60 and for the waiting line of 22, whether or not the note
        // waits. On a desktop 600 high the text gets 516 and the whole note 600.
        textHeight = desktopHeight - 84;
        total = desktopHeight;
    }
    (void)m_pText->SetSize(textWidth, textHeight, 0);
    (void)m_pRoot->SetSize(rootWidth, total, 0);
    (void)body->SetSize(rootWidth - 2 * kTailRoom, total - 2 * kTailRoom, 0);
    // Placed from the body's bottom, so it must follow the final sizing.
    if (waiting && m_Note.m_fWait)
        (void)waiting->SetYPos(body->Height() - kWaitingRoom, 0);
    // PrepareForShow measures this frame to keep the note on the desktop, so it has to match the
    // root.
    if (m_pXForm)
        (void)m_pXForm->SetSize(m_pRoot->Width(), m_pRoot->Height(), 0);
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu), 0);
    return 0;
}

// --- Showing ---

long CQK3BubbleAnnotationPane::PrepareForShow(long, long, int64_t)
{
    CWidget* body = m_pRoot ? m_pRoot->FindByID(uint32_t(kBodyID)) : nullptr;
    if (!body)
        return 24;
    const long side = m_Note.m_nSide;
    const float position = m_Note.m_rTailPosition;
    // An index of -1, for a side outside 0 to 3, hides the tail; the pane is still placed.
    const int32_t index = TailImageIndex(side, position);
    gCPoint tailSize(0, 0);
    if (auto* tail = dynamic_cast<CMaskWidget*>(m_pRoot->FindByID(uint32_t(kTailID))))
    {
        if (index >= 0)
            if (gCImageList8* list = gCImageList8::CreateSharedFromRes(kTailListID, nullptr, nullptr))
            {
                (void)tail->SetImageList(list);
                (void)tail->SetImage(index, 1, 0);
            }
        (void)tail->SetVisibility(index >= 0 ? 1 : 0, 0);
        tailSize = gCPoint(tail->Width(), tail->Height());
        const gCRect bodyRect{int32_t(kTailRoom), int32_t(kTailRoom), int32_t(kTailRoom + body->Width()),
                              int32_t(kTailRoom + body->Height())};
        (void)tail->SetPosition(
            TailOrigin(side, position, index, bodyRect, gCPoint(m_pRoot->Width(), m_pRoot->Height()), tailSize), 0);
    }

    CCanvasFace* face = nullptr;
    (void)GetBackboneData(msgGetCanvas, this, playback::At(&face)); // unanswered: no canvas
    auto* canvas = dynamic_cast<CCanvas*>(face);
    // Without a canvas the point cannot be converted, so the pane stays where it is and this does
    // not count as a failure.
    if (!canvas)
        return 0;
    // Takes the point from the painting's coordinates to the view's. The result is written back,
    // so Note() gives the converted position from here on.
    gCRPoint view = m_Note.m_ptPosition;
    canvas->UnTranslate(view);
    m_Note.m_ptPosition = view;
    gCPoint point(NoteRound(view.x), NoteRound(view.y));
    CWindowBase* window = CWindowBase::AppWindow();
    // Goes on from the view to the desktop, the space PanePlace works in. Without a backdrop the
    // view's coordinates are used as they are.
    if (auto* backdrop = dynamic_cast<CWidget*>(window ? window->GetBackdrop() : nullptr))
        backdrop->LocalToDesktop(point);
    const gCRect frame = m_pXForm ? m_pXForm->ClientRect() : gCRect();
    const gCRect inFrame = m_pRoot->ClientRect();
    const gCPoint place =
        PanePlace(side, position, point, gCPoint(body->Width(), body->Height()),
                  gCPoint(m_pRoot->Width(), m_pRoot->Height()), gCPoint(inFrame.left, inFrame.top),
                  gCPoint(frame.right - frame.left, frame.bottom - frame.top), Desktop());
    // The window is moved when there is one; otherwise the form itself takes the place.
    if (m_pPaletteWindow)
        (void)m_pPaletteWindow->SetPosition(long(place.x), long(place.y), 0);
    else if (m_pXForm)
        (void)m_pXForm->SetPosition(place, 0);
    if (CTestLog::IsOn())
        CTestLog::Line(("notebox " + std::to_string(place.x) + " " + std::to_string(place.y)).c_str());
    return 0;
}

// --- Closing ---

long CQK3BubbleAnnotationPane::RootKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    auto* pane = static_cast<CQK3BubbleAnnotationPane*>(context);
    (void)widget;
    // Other keys, and all keys on a note that does not wait, leave handled untouched.
    if (!pane->m_Note.m_fWait || (key != kKeyEnter && key != kKeyReturn && key != kKeyEscape))
        return 0;
    // Set before Hide, because the pane is destroyed once hidden and its members must not be read
    // afterwards.
    handled = pane->m_pXForm;
    return pane->Hide(0, 1, 0);
}

long CQK3BubbleAnnotationPane::HandleButton(CQK2Control* control)
{
    if (!control || control->ID() != kBodyID)
        return 0;
    // Must come before Hide, as it needs the note's ID. Outside a recording, the click only closes
    // the note.
    if (m_Note.m_fMadeByRecording && playback::ScriptState() == CScriptManager::kStateRecording)
        if (CScriptManager* script = playback::ScriptManager())
            (void)script->ScriptDismissNoteBox(m_Note.m_nID); // a failed write is the recording's to tell
    return Hide(0, 1, 0);
}

long CQK3BubbleAnnotationPane::ProcessLocalData(uint32_t id, const void* data, int64_t value, long)
{
    switch (id)
    {
    case msgControlClicked:
        return HandleButton(static_cast<CQK2Control*>(const_cast<void*>(data)));
    case msgDismissNoteBox:
        // A value of -1 closes whatever note is up; any other closes only the note with that ID.
        if (value == -1 || value == m_Note.m_nID)
            (void)Hide(0, 1, 0);
        return 0;
    case CScriptManager::kMsgScriptState:
        // A script stopped from the playback controls takes its notes with
        // it; the wait of a waiting note has ended with the script.
        if (value == CScriptManager::kStateEnded || value == CScriptManager::kStateIdle ||
            value == CScriptManager::kStateLoaded)
            (void)Hide(0, 1, 0);
        return 0;
    case msgDeleteAllPanels:
        (void)DeleteContents();
        return 0;
    default:
        return 0;
    }
}

long CQK3BubbleAnnotationPane::DoPostHideOperations(int64_t)
{
    // The one place here that releases the script, so the key, click and message handlers only
    // need to call Hide. Notes that do not wait leave the script alone.
    if (m_Note.m_fWait && CVTLBackboneFace::Current())
        if (CScriptManager* script = playback::ScriptManager())
            (void)script->ReturnFromInput(1); // nothing when the script no longer waits
    return 0;
}

long CQK3BubbleAnnotationPane::UpdatePanelStyle(CPixel colour, long redraw)
{
    // The controls take the colour without redrawing, then the root is redrawn once if asked.
    // LocalSetup passes 0, as the note is not shown yet.
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        (void)m_aControls[k]->UpdateCustomColourItems(colour, 0);
    if (redraw && m_pRoot)
        (void)m_pRoot->PassRedraw();
    return 0;
}
