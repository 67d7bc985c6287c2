/*
 * Runs a percentage dial whose value is kept in two parts, the magnitude in the gauge widget and
 * the sign in the control. LocalSetup builds the gauge into the root's tree and sizes the root
 * around it, so it must succeed before the value can be turned or set. A value arrives from the
 * turning loop, the prompt's answer or a value request; it goes into the gauge first, is read back
 * clamped for the text, and is reported as a signed fraction when it was the user's doing. The
 * gauge belongs to the tree, so the control unhooks itself on destruction.
 */
#include "CQK3DialControl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3DialWidget.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3UIManagerFace.h"
#include "CTxWidget.h"
#include "CWidget.h"
#include "CWidgetEffectShadow.h"
#include "MessageIds.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace dialcontrol
{
constexpr uint32_t kShowStringPrompt = 0xB2DFA190u;
// Both radii are fractions of the gauge's larger side less one: at 101 pixels the painted ring
// runs from 0.26 × 100 - 1 = 25 to 0.45 × 100 - 1 = 44 pixels from the centre.
constexpr float kInnerRadius = 0.26f;
constexpr float kOuterRadius = 0.45f;
constexpr int32_t kDialTop = 5;
// The root is the gauge with 5 pixels of room on either side.
constexpr int32_t kRootMargin = 10;
constexpr int32_t kTitleRoom = 6;
// A long title shrinks a point at a time, at most this often and not below
// 10 points.
constexpr int kTitleShrinks = 6;
constexpr float kTitleSmallest = 10.0f;

// Empty without an application or a string table, so callers must check before indexing the
// result.
gCString AppString(uint32_t id, long field)
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, field) : gCString();
}

// A title string starting with two percent signs is not shown; setup then leaves its one-letter
// text in place.
bool BeginsNoText(const gCString& text)
{
    return text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%';
}

// The percentage of a magnitude, half away from zero.
long Percent(float magnitude)
{
    // Rounding matters because a float seldom holds a percentage exactly: 0.29f times 100 is just
    // under 29, and cutting it off would show 28.
    return std::lround(double(magnitude) * 100.0);
}

// The gauge's quarter of a value: 0 to 3.
int Quarter(float v, float minimum, float maximum)
{
    const float f = (v - minimum) / (maximum - minimum);
    if (f <= 0.0f)
        return 0;
    // The factor just under 4 keeps the full value in the last quarter: 1.0 gives 3.9999, so 3.
    // Exactly half gives 1.99995 and counts as quarter 1.
    return std::min(3, int(std::min(f, 1.0f) * 3.9999f));
}
} // namespace dialcontrol

CQK3DialControl::CQK3DialControl()
{
    m_nKind = kKindDial;
}

// The gauge's press handler holds this control as its context, so it must come off before the
// control is gone.
CQK3DialControl::~CQK3DialControl()
{
    // The gauge outlives the control in the root's tree.
    if (m_pDial)
    {
        (void)m_pDial->RemoveHandlersOf(this);
        // Reached when the control is destroyed during a turn: DialClick then returns without
        // touching the gauge, so the modal state has to end here.
        if (CBackdrop::TopModal() == m_pDial && m_pDial->Backdrop())
            (void)m_pDial->Backdrop()->EndModal();
    }
}

CWidget* CQK3DialControl::Find(int32_t id) const
{
    return m_pRoot ? m_pRoot->FindByID(uint32_t(id)) : nullptr;
}

std::unique_ptr<CQK2Button> CQK3DialControl::BindButton(CWidget* widget)
{
    if (!widget)
        return nullptr;
    auto button = std::make_unique<CQK2Button>();
    button->m_rIdleOpacity = 255.0f;
    button->m_rRolloverOpacity = 240.0f;
    button->m_rStepTime = 1.0f;
    button->m_fRolloverHighlight = 1;
    // A nonzero answer is a failure, and the button is freed on the way out.
    if (button->SetupRoot(widget, this, 0, -1))
        return nullptr;
    return button;
}

// ---------------------------------------------------------------------------
// Setup

long CQK3DialControl::LocalSetup(int64_t creator)
{
    auto* title = dynamic_cast<CTxWidget*>(Find(kTitleID));
    CAppBase* app = CAppBase::m_pApp;
    CImage* base = app ? CImage::CreateSharedFromRes(kBaseImageID, app->GetResourceFile(), app->GetResourceIndex())
                       : nullptr;
    // Checked before the tree is changed. A missing root is caught here too, since Find then gives
    // no title, which is why the root is used unchecked below.
    if (!title || !base)
        return 24;
    auto made = std::make_unique<CQK3DialWidget>();
    CQK3DialWidget* dial = made.get();
    (void)dial->SetSize(base->GetWidth(), base->GetHeight(), 0);
    (void)dial->SetInnerRadius(dialcontrol::kInnerRadius, 0);
    (void)dial->SetOuterRadius(dialcontrol::kOuterRadius, 0);
    CWidget::CPositioner* place = dial->Positioner();
    place->m_fXCentre = 1;
    place->m_rY = float(dialcontrol::kDialTop);
    (void)dial->SetVisibility(1, 0);
    // The tree owns the gauge once this succeeds; on failure it is still freed here, and m_pDial
    // stays null.
    if (long r = m_pRoot->InsertChildAt(dial, 0, 0))
        return r;
    (void)made.release();
    m_pDial = dial;
    (void)dial->RecalcSizePosition(0);
    (void)dial->SetOpaqueThreshold(1);
    (void)dial->SetButtonDownL(&DialClick, this);
    (void)dial->EnableEvent(CWidget::kEventButtonL, 1);

    auto shadow = std::make_unique<CWidgetEffectShadow>();
    (void)shadow->SetRadius(4.0f, 0);
    (void)shadow->ShadowOffset(gCPoint(1, 1), 0);
    (void)shadow->SetOpacity(110, 0);
    // The effect is handed over only on success; otherwise it is freed here and the gauge does
    // without a shadow.
    if (dial->AddEffectU(shadow.get(), 0, 0) == 0)
        (void)shadow.release();
    (void)dial->SetBaseLayerImage(base, 0);

    (void)title->SetText(gCString(u"X"), 1, 0);
    (void)m_pRoot->SetSize(dial->Width() + dialcontrol::kRootMargin,
                           title->Height() + dial->Height() + dialcontrol::kTitleRoom, 0);

    if (creator)
        m_nTitleID = *reinterpret_cast<const int32_t*>(intptr_t(creator));
    // The root took its size from a one-letter title above, so the real text has to fit that width
    // rather than set it.
    const gCString text = m_nTitleID ? dialcontrol::AppString(uint32_t(m_nTitleID), 0) : gCString();
    if (m_nTitleID && !dialcontrol::BeginsNoText(text))
    {
        (void)title->SetText(text, 1, 0);
        // The size is tested before the step, so a 12-point title that stays too wide goes to 11,
        // 10 and then 9, where the loop stops.
        for (int k = 0; k < dialcontrol::kTitleShrinks && title->Width() > m_pRoot->Width() - 6 &&
                        title->FontPointHeight() >= dialcontrol::kTitleSmallest;
             ++k)
            (void)title->SetFontPointHeight(title->FontPointHeight() - 1.0f, 1, 0);
        // The smaller the title ended up, the larger its offset; sizes outside 9 to 13 keep the
        // position they had.
        switch (std::lround(title->FontPointHeight()))
        {
        case 9:
        case 10:
            (void)title->SetYPos(2, 0);
            break;
        case 11:
        case 12:
            (void)title->SetYPos(1, 0);
            break;
        case 13:
            (void)title->SetYPos(0, 0);
            break;
        default:
            break;
        }
    }

    // The offset is the room below the gauge less 2: a root 60 high with the gauge's bottom at 45
    // gives 13. The root's size and the gauge's position must be settled by now.
    if (CWidget* value = Find(kValueTextID))
        (void)value->SetYPos(m_pRoot->Height() - 2 - dial->ClientRect().bottom, 0);

    CWidget* holder = Find(kValueButtonID);
    if (!holder)
        return 0;
    // The holder's height is the distance from the gauge's middle to the root's full height: 60 -
    // (5 + 45) / 2 = 35.
    const gCRect at = dial->ClientRect();
    (void)holder->SetHeight(m_pRoot->Height() - ((at.top + at.bottom) >> 1), 0);
    m_pValueButton = BindButton(holder);
    return 0;
}

// ---------------------------------------------------------------------------
// The value

float CQK3DialControl::SignedValue() const
{
    const float v = m_pDial ? m_pDial->Value() : 0.0f;
    return m_fNegative ? -v : v;
}

void CQK3DialControl::ReportSigned()
{
    // The target gets the address of a local, good only during the call. It may also destroy this
    // control, so callers must not touch members afterwards without checking.
    float v = SignedValue();
    (void)Notify(msgControlValueChanged, &v);
}

long CQK3DialControl::UpdateValue(float magnitude, long redraw)
{
    auto* text = dynamic_cast<CTxWidget*>(Find(kValueTextID));
    if (!m_pRoot || !text)
        return 0;
    // The text carries no minus: -0.25 shows as 25 with image 1 on the sign button.
    if (m_fSigned && m_pSignButton)
        if (auto* sign = dynamic_cast<CImWidget*>(m_pSignButton->Root()))
            (void)sign->SetImage(long(m_fNegative ? 1 : 0), 0, 0);
    gCString shown;
    shown += dialcontrol::Percent(magnitude);
    const gCString percent = dialcontrol::AppString(kPercentString, 0);
    if (!percent.IsEmpty())
        shown += percent[0];
    (void)text->SetText(shown, 0, redraw);
    return 0;
}

long CQK3DialControl::SetAllowNegative(long allow, long)
{
    // Before setup the request is dropped, not remembered.
    if (!m_pDial)
        return 0;
    m_fSigned = allow ? 1 : 0;
    CWidget* holder = Find(kSignButtonID);
    if (m_fSigned)
    {
        if (holder && !m_pSignButton)
        {
            (void)holder->SetVisibility(1, 0);
            // If the binding fails the holder is hidden again, but the dial still counts as signed
            // and accepts negative answers from the prompt.
            m_pSignButton = BindButton(holder);
            if (!m_pSignButton)
                (void)holder->SetVisibility(0, 0);
        }
        return 0;
    }
    m_pSignButton.reset();
    if (holder)
        (void)holder->SetVisibility(0, 0);
    return 0;
}

long CQK3DialControl::SetTitle(const gCString& text, long redraw)
{
    auto* title = dynamic_cast<CTxWidget*>(Find(kTitleID));
    if (!title)
        return 0;
    (void)title->SetText(text, 1, 0);
    if (m_pDial)
        (void)m_pRoot->SetWidth(m_pDial->Width() + dialcontrol::kRootMargin, redraw);
    return 0;
}

long CQK3DialControl::SetActive(long active, long, long redraw)
{
    // Compared as truth values, so going from 1 to 2 is no change.
    if (!m_pRoot || (Active() != 0) == (active != 0))
        return 0;
    (void)m_pRoot->SetActive(active);
    if (redraw)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

long CQK3DialControl::Active()
{
    return RootActive();
}

long CQK3DialControl::UpdateCustomColourItems(CPixel colour, long)
{
    // This marks the gauge's picture as out of date; RenderArea rebuilds it in the new ink at the
    // next painting.
    if (m_pDial)
        (void)m_pDial->SetInkColour(colour, 0);
    return 0;
}

// ---------------------------------------------------------------------------
// Turning

long CQK3DialControl::DialClick(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    auto* self = static_cast<CQK3DialControl*>(context);
    handled = widget;
    CQK3DialWidget* dial = self->m_pDial;
    CAppBase* app = CAppBase::m_pApp;
    CBackdrop* backdrop = widget->Backdrop();
    // A gauge that is already the top modal is in a turn, so a second press arriving through the
    // heartbeat does not start a nested loop.
    if (!dial || !app || !backdrop || CBackdrop::TopModal() == dial || backdrop->DoModal(dial))
        return 0;
    const CLifeToken::CCheck live = self->m_Life.Check();
    const float minimum = dial->RangeMinimum(), maximum = dial->RangeMaximum();
    // Which quarter of the range was visited last, by a counter: a turn
    // that leaves one end into the gap must not jump to the other end.
    int64_t counter = 0;
    int64_t stamps[4] = {0, 0, 0, 0};
    gCPoint last(-100, -100);
    bool first = true;
    // The press's own place comes first: a heartbeat before it would take
    // the moves a busy machine has queued behind the press, and the turn
    // would start where the pointer had got to instead.
    for (bool pressed = true;; pressed = false)
    {
        if (!pressed)
        {
            if (!app->LButtonStillDown() || app->AppHeartbeat() != 0)
                break;
            // The heartbeat or the target may have closed the pane and
            // this dial with it.
            if (app != CAppBase::m_pApp || !live())
                return 0;
        }
        gCPoint at = app->CursorLoc();
        dial->DesktopToLocal(at);
        // A resting pointer causes no update and no report.
        if (at == last)
            continue;
        float v = dial->ValueFromPoint(at);
        int q = dialcontrol::Quarter(v, minimum, maximum);
        if (!first)
        {
            // Quarter 3 visited later than quarter 1 means the pointer crossed the gap from the
            // top end. Pressed in 2 (stamp 1), moved to 3 (stamp 2), then into 0: 2 > 0 holds the
            // value at the maximum. Stamping quarter 3 again keeps it held until the pointer
            // reaches quarter 1 or 2. The other branch mirrors this at the minimum.
            if (q == 0 && stamps[3] > stamps[1])
            {
                v = maximum;
                q = 3;
            }
            else if (q == 3 && stamps[0] > stamps[2])
            {
                v = minimum;
                q = 0;
            }
        }
        else
            stamps[q] = counter++;
        first = false;
        // On the first pass this is the second stamp. The first wrote 0, which looks like never
        // visited; this writes 1, so the pressed quarter outranks the untouched ones.
        stamps[q] = counter++;
        (void)dial->SetValue(v, 0);
        (void)self->UpdateValue(dial->Value(), 1);
        last = at;
        if (self->m_fLive)
        {
            self->ReportSigned();
            // The target may have destroyed the control, whose destructor ended the modal state,
            // so nothing but locals may be used here.
            if (!live())
                return 0;
        }
    }
    if (CBackdrop::TopModal() == dial)
        (void)backdrop->EndModal();
    // Comes last, after the modal state has ended, so the target may close the control without a
    // further check.
    if (!self->m_fLive)
        self->ReportSigned();
    return 0;
}

// ---------------------------------------------------------------------------
// Buttons and requests

long CQK3DialControl::HandleButtonClick(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    if (control->ID() == kSignButtonID)
    {
        if (!m_fSigned)
            return 0;
        m_fNegative = m_fNegative ? 0 : 1;
        ReportSigned();
        return 0;
    }
    if (control->ID() != kValueButtonID || !m_pDial)
        return 0;
    // No prompt while the root, something in its hierarchy such as a gauge being turned, or the
    // blocking widget is modal.
    if (CWidget* top = CBackdrop::TopModal())
        if (top == m_pRoot || top->IsInHierarchy(m_pRoot) || uint32_t(top->GetResourceID()) == kBlockingModalID)
            return 0;
    CQK3UIManagerFace* ui = UIManager();
    CWidget* holder = control->Root();
    if (!ui || !holder)
        return 0;
    const gCRect area = holder->ClientRect();
    gCPoint centre((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    if (CWidget* parent = holder->Parent())
        parent->LocalToBackdrop(centre);
    // Signed whole percent, the same scale the answer is read in: -0.25 is offered as -25.
    gCString initial;
    initial += m_fNegative ? -dialcontrol::Percent(m_pDial->Value()) : dialcontrol::Percent(m_pDial->Value());
    gCString title = dialcontrol::AppString(uint32_t(m_nTitleID), 0);
    title += u" ";
    title += dialcontrol::AppString(kPercentString, 0);
    // The setup is a local, so the command must take what it needs from it before returning.
    CQK3StringPromptSetup setup(-1, centre, initial, CQK3StringPromptSetup::kWholeNumbers, title, -1, 0);
    // The prompt's answer comes back later as its own message.
    (void)ui->ExecuteCommand(long(dialcontrol::kShowStringPrompt), int64_t(reinterpret_cast<intptr_t>(&setup)), this,
                             1);
    return 0;
}

long CQK3DialControl::ProcessLocalData(uint32_t code, const void* data, int64_t value, long flag)
{
    switch (code)
    {
    case msgControlClicked:
        return HandleButtonClick(const_cast<CQK2Control*>(static_cast<const CQK2Control*>(data)), value);
    case msgPromptAccepted:
    {
        const auto* text = reinterpret_cast<const gCString*>(intptr_t(value));
        if (!text || !text->IsInteger() || !m_pDial)
            return 0;
        // Read wide, so that a long run of digits is held at the end
        // instead of wrapping into some other number.
        const int64_t n = std::clamp<int64_t>(text->Int64(), m_fSigned ? -100 : 0, 100);
        // An answer of -250 on a signed dial is held at -100, giving the sign and a magnitude of
        // 1.0; on an unsigned dial it becomes 0.
        m_fNegative = n < 0 ? 1 : 0;
        (void)m_pDial->SetValue(float(n < 0 ? -n : n) / 100.0f, 0);
        (void)UpdateValue(m_pDial->Value(), 1);
        float v = float(n) / 100.0f;
        (void)Notify(msgControlValueChanged, &v);
        return 0;
    }
    case msgControlValue:
    {
        if (!m_pDial)
            return 2;
        auto* at = reinterpret_cast<float*>(intptr_t(value));
        if (!at)
            return 6;
        // Setting sends no notification, so an owner's own change does not come back to it as the
        // user's.
        if (flag)
        {
            m_fNegative = *at < 0.0f ? 1 : 0;
            (void)m_pDial->SetValue(std::fabs(*at), 0);
            (void)UpdateValue(m_pDial->Value(), 0);
        }
        else
            *at = SignedValue();
        return 0;
    }
    default:
        return 0;
    }
}
