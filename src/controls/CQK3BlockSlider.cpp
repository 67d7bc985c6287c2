/*
 * Turns a widget into a slider whose filled part shows a value, set by dragging or by typing into
 * a box inside its value button. The value is kept as a fraction in m_rValue; DisplayValue and
 * InternalValue convert to and from the units the user sees. Drags, typed entry and accepted
 * prompts go through UpdateValue, which refreshes text and fill, and then notify the target. That
 * notification may end the slider, so the drag and typing handlers test a life token before
 * touching it again. The button and box are controls with this slider as target, so the button's
 * click returns through ProcessLocalData.
 */
#include "CQK3BlockSlider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCLocale.h"
#include "CIdleBeat.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3BlockSliderCreator.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3TextEdit.h"
#include "CQK3UIManagerFace.h"
#include "CStretcher.h"
#include "CTimeStep.h"
#include "CTxEdWidget.h"
#include "CTxWidget.h"
#include "CWidget.h"
#include "CWidgetEffectBase.h"
#include "MessageIds.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace blockslider
{
constexpr uint32_t kShowStringPrompt = 0xB2DFA190u;
constexpr float kValueBoxPoints = 12.0f;
constexpr uint32_t kKeyTab = 9;
constexpr uint32_t kKeyReturn = 13;
constexpr uint32_t kKeyEscape = 27;

gCString AppString(uint32_t id, long field)
{
    // Without an application or a table the answer is an empty text, which callers treat like a
    // string that is not there.
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, field) : gCString();
}

bool BeginsNoText(const gCString& text)
{
    // A leading "%%" marks a string that stands for no text at all; callers replace it with an
    // empty one.
    return text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%';
}

// A text read the C way whatever the user's locale: false when it holds no
// number.
bool ReadReal(const gCString& text, double& read)
{
    // Kept in a named string because the parser's end pointer is compared with its buffer below; a
    // temporary would be gone by then.
    const std::string digits = text.Ascii().c_str();
    char* end = nullptr;
    read = CCLocale::ParseDouble(digits.c_str(), &end);
    // It is enough that the parser moved past the start, so characters after a number do not
    // refuse it. Infinities and NaN are refused, since neither can be placed in a range.
    return end != digits.c_str() && std::isfinite(read);
}
} // namespace blockslider

CQK3BlockSlider::CQK3BlockSlider()
{
    m_nKind = kKindSlider;
}

CQK3BlockSlider::~CQK3BlockSlider()
{
    // The widgets outlive their controls; none may call this slider again.
    if (m_pRoot)
        (void)m_pRoot->RemoveHandlersOf(this);
    // The destructor's body runs before members are destroyed, so the edit control and its editor
    // can still be reached here.
    if (CTxEdWidget* editor = Editor())
    {
        (void)editor->RemoveHandlersOf(this);
        // An edit still open must leave the modal stack, or the editor would go on holding it with
        // no slider to close it.
        if (CBackdrop::TopModal() == editor && editor->Backdrop())
            (void)editor->Backdrop()->EndModal();
    }
}

CWidget* CQK3BlockSlider::Find(int32_t id) const
{
    return m_pRoot ? m_pRoot->FindByID(uint32_t(id)) : nullptr;
}

CTxEdWidget* CQK3BlockSlider::Editor() const
{
    return m_pValueBox ? m_pValueBox->TextEdit() : nullptr;
}

int32_t CQK3BlockSlider::Travel() const
{
    // The strip on the right is kept for the value button, so a drag covers only the rest of the
    // width. The result can be zero or negative, which RootClick tests before dividing by it.
    return m_pRoot ? m_pRoot->Width() - kButtonRoom : 0;
}

// ---------------------------------------------------------------------------
// Setup

long CQK3BlockSlider::LocalSetup(int64_t creator)
{
    m_pRecord.reset(new CQK3BlockSliderCreator);
    if (!m_pRecord)
        return 24;
    // The creator arrives as an address in an integer, 0 meaning the defaults. It is copied, so
    // the caller's record need not outlive the setup.
    if (creator)
        *m_pRecord = *reinterpret_cast<const CQK3BlockSliderCreator*>(intptr_t(creator));
    CQK3BlockSliderCreator& r = *m_pRecord;
    // From here on the minimum lies below the maximum. InternalValue and the prompt's answer
    // divide by the difference, so an empty range such as 5 to 5 becomes 0 to 1.
    if (r.m_rMinimum > r.m_rMaximum)
        std::swap(r.m_rMinimum, r.m_rMaximum);
    else if (r.m_rMinimum == r.m_rMaximum)
    {
        r.m_rMinimum = 0.0f;
        r.m_rMaximum = 1.0f;
    }

    // The first source that applies wins: percent mode, then the record's literal text, then its
    // string id (field 2), and last the percent string again.
    if (r.m_fPercent)
        m_csUnits = blockslider::AppString(kPercentUnits, 0);
    else if (!r.m_csUnits.IsEmpty())
        m_csUnits = r.m_csUnits;
    else if (r.m_nUnitsID != -1)
        m_csUnits = blockslider::AppString(uint32_t(r.m_nUnitsID), 2);
    else
        m_csUnits = blockslider::AppString(kPercentUnits, 0);
    if (blockslider::BeginsNoText(m_csUnits))
        m_csUnits = gCString();
    m_fLive = r.m_fLive;

    // A block no wider than the value button's room has nothing to drag
    // along: presses are refused then, and the resource is named once.
    static bool told = false;
    if (Travel() <= 0 && !told)
    {
        told = true;
        std::fprintf(stderr, "Pigmora: block slider %ld is too narrow to be dragged.\n",
                     long(m_pRoot->GetResourceID()));
    }

    (void)m_pRoot->SetButtonDownL(&RootClick, this);
    // The heartbeat comes only with a fill, so a root without this effect gets neither the
    // rollover nor the tooltip step.
    if (CWidgetEffectBase* fill = m_pRoot->EffectOver(0))
    {
        (void)fill->SetOpacity(long(kFillIdle), 0);
        // The root owns the ramp from here.
        (void)m_pRoot->SetUserObject(0, new CTimeStep(kFillIdle, kFillIdle, 1.0f, 1.0f, 1));
        (void)m_pRoot->SetHeartbeat(&ButtonHeart, this);
        (void)m_pRoot->SetHeartbeatDue(&ButtonHeartDue);
    }

    if (auto* label = dynamic_cast<CTxWidget*>(Find(kLabelID)))
    {
        // Without a label of its own the slider uses the string under its id. A colon is added
        // only when missing: "Size" becomes "Size:" and "Size:" stays. The empty test comes first
        // so that the index never falls below 0.
        gCString text = r.m_csLabel.IsEmpty() ? blockslider::AppString(uint32_t(m_nID), 0) : r.m_csLabel;
        if (blockslider::BeginsNoText(text))
            text = gCString();
        else if (text.IsEmpty() || text[text.GetLength() - 1] != u':')
            text += u":";
        (void)label->SetText(text, 1, 0);
        // A string can move the label down from where the resource put it: "3" moves it by 3,
        // while an empty text, one starting with "%" or a 0 leaves it alone.
        const gCString offset = blockslider::AppString(kLabelOffset, 0);
        if (offset.IsEmpty() || offset[0] != u'%')
            if (const int32_t down = offset.Int32())
                (void)label->SetYPos(label->ClientRect().top + down, 0);
    }

    CWidget* holder = Find(kValueButtonID);
    if (holder)
    {
        auto button = std::make_unique<CQK2Button>();
        // Equal opacities: the pointer passing over the button does not change its look.
        button->m_rIdleOpacity = 255.0f;
        button->m_rRolloverOpacity = 255.0f;
        button->m_rStepTime = 1.0f;
        button->m_fRolloverHighlight = 1;
        // Kept only when its setup succeeded; otherwise it is deleted here, and its destructor
        // takes its handlers off the widget.
        if (button->SetupRoot(holder, this, 0, -1) == 0)
            m_pValueButton = std::move(button);
    }

    if (CWidget* box = holder ? holder->FindByID(uint32_t(kValueBoxID)) : nullptr)
    {
        auto edit = std::make_unique<CQK3TextEdit>();
        if (edit->SetupRoot(box, this, 0, -1) == 0)
        {
            // Moved into the member first, because Editor() below reaches the editor through
            // m_pValueBox.
            m_pValueBox = std::move(edit);
            (void)m_pValueBox->SetNumeric(1, r.m_fWholeNumbers);
            if (CTxEdWidget* editor = Editor())
            {
                (void)editor->SetMessage(&TextEditMessage, this);
                (void)editor->SetKeyDown(&TextEditKey, this);
                (void)editor->SetFontPointHeight(blockslider::kValueBoxPoints, 1, 0);
                // One pixel up, so that the typed digits sit where the shown
                // ones did.
                (void)editor->SetYPos(editor->ClientRect().top - 1, 0);
                (void)editor->SetJustify(CTextRenderer::eJustifyRight, 1, 0);
            }
        }
    }

    (void)RebuildContents(0);
    // Neither a missing skin nor a missing UI manager fails the setup: the rebuild's answer is
    // dropped, and a fixed colour stands in for the panel's.
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdateCustomColourItems(CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu), 0);
    return 0;
}

long CQK3BlockSlider::RebuildContents(long redraw)
{
    CAppBase* app = CAppBase::m_pApp;
    CImage* skin = app ? CImage::CreateSharedFromRes(kSkinID, app->GetResourceFile(), app->GetResourceIndex())
                       : nullptr;
    if (!skin)
        return 24;
    auto* root = dynamic_cast<CImWidget*>(m_pRoot);
    const int32_t w = root ? root->Width() : 0, h = root ? root->Height() : 0;
    // A root that shows no image, or has no area, has nothing to build, and that is not an error.
    if (!root || w <= 0 || h <= 0)
        return 0;
    // The pixels are about to be written, so a compressed picture is opened first and compressed
    // again once the skin has been stretched into it.
    if (root->Compressed())
        (void)root->DecompressImage();
    CImage* picture = root->Image();
    // The present picture is reused while its size fits; only a change of size makes a new one.
    if (!picture || picture->GetWidth() != w || picture->GetHeight() != h)
    {
        auto made = std::make_unique<CImage>();
        // Ownership is given up only after SetImage succeeds; on either failure the new image is
        // freed on return.
        if (made->Create(w, h) || root->SetImage(made.get(), 0, 0))
            return 0;
        picture = made.release();
    }
    (void)CStretcher::ConstructFromEdges(picture, skin, 1, 1);
    (void)root->CompressImage();
    (void)root->AlphaChanged(redraw);
    return 0;
}

// ---------------------------------------------------------------------------
// The value

float CQK3BlockSlider::DisplayValue() const
{
    if (!m_pRecord)
        return m_rValue;
    // Percent mode ignores the record's range, so 0.25 shows as 25. Otherwise the fraction is laid
    // over the range: 0.25 in 10 to 50 shows as 20.
    if (m_pRecord->m_fPercent)
        return m_rValue * 100.0f;
    const float a = m_pRecord->m_rMinimum, b = m_pRecord->m_rMaximum;
    return a + std::fabs(b - a) * m_rValue;
}

float CQK3BlockSlider::InternalValue(float x) const
{
    if (!m_pRecord)
        return 0.0f;
    // The reverse of DisplayValue, with the input held inside the range: in 10 to 50, 20 gives
    // 0.25 and 60 gives 1, and in percent mode 150 gives 1.
    if (m_pRecord->m_fPercent)
        return x <= 0.0f ? 0.0f : std::min(x, 100.0f) / 100.0f;
    const float a = m_pRecord->m_rMinimum, b = m_pRecord->m_rMaximum;
    return (std::clamp(x, a, b) - a) / std::fabs(b - a);
}

gCString CQK3BlockSlider::ValueText(bool units) const
{
    const float shown = DisplayValue();
    gCString text;
    // Whole numbers round half away from zero, so 2.5 shows as 3. Only the text changes; m_rValue
    // keeps its fraction.
    if (!m_pRecord || m_pRecord->m_fWholeNumbers)
        text += long(std::lround(double(shown)));
    else
        // The C way whatever the user's locale: typed entry reads it back
        // the same way.
        text.SetReal(shown, 1);
    // DoValueEdit asks for the text without units, because its box is numeric.
    if (units)
        text += m_csUnits;
    return text;
}

long CQK3BlockSlider::UpdateValue(float value, long redraw)
{
    // Stored as given, without clamping, so callers must pass 0 to 1. Nobody is notified from
    // here; callers that act for the user do that themselves.
    m_rValue = value;
    if (!m_pRoot)
        return 0;
    if (auto* text = dynamic_cast<CTxWidget*>(Find(kValueTextID)))
        (void)text->SetText(ValueText(true), 0, 0);
    if (CWidgetEffectBase* fill = m_pRoot->EffectOver(0))
    {
        const int32_t w = m_pRoot->Width(), h = m_pRoot->Height();
        (void)fill->ResetExclusion(0);
        // The fill is cut away from the value's position to the right edge. With a travel of 120
        // and a value of 0.25 the cut starts at 30. The reset before it is needed because
        // exclusions add up, and an old one would keep the fill from growing.
        const int32_t from = int32_t(std::lround(double(w - kButtonRoom) * double(value)));
        (void)fill->AddExclusion(gCRect(from, 0, w, h), 0);
    }
    if (redraw)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// ---------------------------------------------------------------------------
// Drags and the rollover

long CQK3BlockSlider::RootClick(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    auto* self = static_cast<CQK3BlockSlider*>(context);
    handled = widget;
    CAppBase* app = CAppBase::m_pApp;
    CBackdrop* backdrop = widget->Backdrop();
    const int32_t travel = self->Travel();
    // Without travel there is no value for a point.
    if (!app || !backdrop || travel <= 0 || backdrop->DoModal(widget))
        return 0;
    // Taken before the loop, since the heartbeats and the target's answer can run code that
    // deletes the slider.
    const CLifeToken::CCheck live = self->m_Life.Check();
    // Remembered so that a slider that is not live reports only a drag that really changed the
    // value.
    const float start = self->m_rValue;
    // The first pass must not be skipped: lastX holds no real position yet, and a press without
    // movement also sets the value.
    bool first = true;
    int32_t lastX = 0;
    while (app->LButtonStillDown())
    {
        if (app->AppHeartbeat() != 0)
            break;
        // Leaves at once, without touching the slider, widget or backdrop, which may be gone.
        if (app != CAppBase::m_pApp || !live())
            return 0;
        gCPoint at = app->CursorLoc();
        widget->DesktopToLocal(at);
        if (!first && at.x == lastX)
            continue;
        first = false;
        lastX = at.x;
        // A pointer beyond either end counts as the end. With a travel of 120, x = 150 gives 1, x
        // = -5 gives 0 and x = 30 gives 0.25.
        const int32_t x = std::max(0, std::min(at.x, travel));
        const float v = float(x) / float(travel);
        if (v != self->m_rValue)
            (void)self->UpdateValue(v, 1);
        // A live slider reports each new pointer column, even one past an end where the value
        // stays the same.
        if (self->m_fLive)
        {
            (void)self->Notify(msgControlValueChanged, &self->m_rValue);
            if (!live())
                return 0;
        }
    }
    if (CBackdrop::TopModal() == widget)
        (void)backdrop->EndModal();
    // The single report of a drag that is not live, sent after the modal state has ended so that
    // the target may open something of its own.
    if (!self->m_fLive && self->m_rValue != start)
        (void)self->Notify(msgControlValueChanged, &self->m_rValue);
    return 0;
}

uint64_t CQK3BlockSlider::ButtonHeartDue(void* context, CWidget* widget, uint64_t now)
{
    auto* self = static_cast<CQK3BlockSlider*>(context);
    // Predicts whether ButtonHeart would have work; a condition changed there must change here
    // too, or the fill stops following or beats for nothing. Without a ramp or a fill only the tip
    // can need a beat.
    const uint64_t tip = self->TipCheckDue(now);
    auto* ramp = dynamic_cast<CTimeStep*>(widget->GetUserObject(0));
    CWidgetEffectBase* fill = widget->EffectOver(0);
    if (!ramp || !fill)
        return tip;
    if (ramp->m_fRunning)
        return CIdleBeat::kNow;
    const bool locked = self->m_nLockState == 1 || self->m_nLockState == 2;
    if (!locked)
    {
        CBackdrop* backdrop = widget->Backdrop();
        const bool over = backdrop && backdrop->WidgetRollover() == widget;
        // The pointer has crossed the edge since the ramp last turned, so a beat is needed to turn
        // it.
        if (ramp->m_rEnd != (over ? kFillRollover : kFillIdle))
            return CIdleBeat::kNow;
    }
    // A ramp at rest still needs one beat while the opacity shown differs from its rounded value.
    return std::lround(ramp->m_rCurrent) != fill->Opacity() ? CIdleBeat::kNow : tip;
}

long CQK3BlockSlider::ButtonHeart(void* context, CWidget* widget)
{
    auto* self = static_cast<CQK3BlockSlider*>(context);
    // Comes before the ramp test, so the tip works whether or not there is anything to animate.
    self->DoTipCheck();
    auto* ramp = dynamic_cast<CTimeStep*>(widget->GetUserObject(0));
    CWidgetEffectBase* fill = widget->EffectOver(0);
    if (!ramp || !fill)
        return 0;
    const bool locked = self->m_nLockState == 1 || self->m_nLockState == 2;
    if (!locked)
    {
        CBackdrop* backdrop = widget->Backdrop();
        const bool over = backdrop && backdrop->WidgetRollover() == widget;
        // Comparing with the end value makes SetEndVal run once per crossing; called at every
        // beat, it would keep setting the ramp off anew. The target is not told, unlike in
        // FollowPointer.
        if (over && ramp->m_rEnd != kFillRollover)
            ramp->SetEndVal(kFillRollover);
        else if (!over && ramp->m_rEnd != kFillIdle)
            ramp->SetEndVal(kFillIdle);
    }
    const float now = ramp->m_fRunning ? ramp->CalcVal() : ramp->m_rCurrent;
    const long opacity = std::lround(now);
    // Several beats may round to the same opacity, and those cost no repaint.
    if (opacity != fill->Opacity())
    {
        (void)fill->SetOpacity(opacity, 0);
        if (!locked)
            (void)widget->InvalidateTotal(1);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Typed entry

long CQK3BlockSlider::DoValueEdit(long select)
{
    CTxEdWidget* editor = Editor();
    if (!editor || !m_pRecord)
        return 0;
    (void)editor->SetText(ValueText(false), 1, 0);
    (void)m_pValueBox->Root()->SetVisibility(1, 0);
    // The button holds its highlighted look and hides its child 1 while the box is in use;
    // RestoreButton undoes both.
    if (m_pValueButton)
    {
        (void)m_pValueButton->LockState(1, 1, 0);
        if (CWidget* label = m_pValueButton->Root()->Child(1))
            (void)label->SetVisibility(0, 0);
    }
    (void)editor->SetFocus(1);
    if (select)
        (void)editor->SelectText(0);
    // From here the editor holds the modal stack until CloseEdit, the Tab key or the destructor
    // takes it off.
    if (CBackdrop* backdrop = editor->Backdrop())
        (void)backdrop->DoSoftModal(editor);
    return 0;
}

bool CQK3BlockSlider::TypedValue(bool emptyAsMinimum, float& shown) const
{
    const gCString text = m_pValueBox ? m_pValueBox->String() : gCString();
    // An empty box counts as a number. In a range of -50 to 50, Return or Tab takes it as -50, the
    // low end, while a press elsewhere takes it as 0, the middle.
    if (text.IsEmpty())
    {
        shown = emptyAsMinimum && m_pRecord ? m_pRecord->m_rMinimum : 0.0f;
        return true;
    }
    double read = 0.0;
    if (!blockslider::ReadReal(text, read))
        return false;
    shown = float(read);
    return true;
}

void CQK3BlockSlider::Commit(bool emptyAsMinimum)
{
    // The backdrop is fetched up front because Notify may delete the slider. Only this local is
    // used afterwards to allow redraws again, and callers test their life token before going on.
    CTxEdWidget* editor = Editor();
    CBackdrop* backdrop = editor ? editor->Backdrop() : nullptr;
    if (backdrop)
        backdrop->SetRedrawPrevented(1);
    float shown = 0.0f;
    // A text that is no number leaves the value as it was: it must not pass
    // for 0.
    if (TypedValue(emptyAsMinimum, shown))
    {
        (void)UpdateValue(InternalValue(shown), 0);
        (void)Notify(msgControlValueChanged, &m_rValue);
    }
    if (backdrop)
        backdrop->SetRedrawPrevented(0);
}

void CQK3BlockSlider::RestoreButton()
{
    if (!m_pValueButton)
        return;
    (void)m_pValueButton->UnlockState();
    if (CWidget* label = m_pValueButton->Root()->Child(1))
        (void)label->SetVisibility(1, 0);
}

void CQK3BlockSlider::CloseEdit(long redraw)
{
    // Closes without storing anything, so a caller that wants the typed value must Commit first.
    // An editor implies a value box, which is why m_pValueBox is used below without a test.
    CTxEdWidget* editor = Editor();
    if (!editor)
        return;
    if (CBackdrop* backdrop = editor->Backdrop())
    {
        // Only the editor's own modal state is ended; whatever was opened on top of it stays.
        if (CBackdrop::TopModal() == editor)
            (void)backdrop->EndModal();
        backdrop->ForgetFocus();
    }
    RestoreButton();
    (void)m_pValueBox->Root()->SetVisibility(0, redraw);
}

long CQK3BlockSlider::TextEditKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    auto* self = static_cast<CQK3BlockSlider*>(context);
    // Taken before Commit, whose notification may delete the slider.
    const CLifeToken::CCheck live = self->m_Life.Check();
    // The keys that end or move typed entry are spent here: passed on, they
    // would reach the main window as well.
    switch (key)
    {
    case blockslider::kKeyReturn:
        handled = widget;
        self->Commit(true);
        if (live())
            self->CloseEdit(1);
        return 0;
    // No Commit here: the typed text is dropped and the value stays as it was.
    case blockslider::kKeyEscape:
        handled = widget;
        self->CloseEdit(1);
        return 0;
    case blockslider::kKeyTab:
    {
        handled = widget;
        // This edit leaves the modal stack and its box is hidden before the neighbour opens, so
        // two editors never hold the stack together.
        CBackdrop* backdrop = widget->Backdrop();
        if (backdrop && CBackdrop::TopModal() == widget)
            (void)backdrop->EndModal();
        (void)self->m_pValueBox->Root()->SetVisibility(0, 0);
        self->Commit(true);
        if (!live())
            return 0;
        CAppBase* app = CAppBase::m_pApp;
        // Read only after Commit and the life test, so a neighbour that the target has just
        // changed or unlinked is seen as it is now.
        CQK3BlockSlider* other = app && app->IsShiftKeyDown() ? self->m_pPreviousSlider : self->m_pNextSlider;
        if (backdrop)
            backdrop->ForgetFocus();
        self->RestoreButton();
        // Without a neighbour, or with one that has no editor, Tab simply ends typed entry.
        if (other && other->Editor())
        {
            (void)other->DoValueEdit(1);
            return widget->InvalidateClient(1);
        }
        if (self->m_pRoot)
            (void)self->m_pRoot->InvalidateTotal(1);
        return 0;
    }
    default:
        return widget->KeyDown(handled, key);
    }
}

long CQK3BlockSlider::TextEditMessage(void* context, CWidget* widget, uint32_t id, void*, uint64_t)
{
    auto* self = static_cast<CQK3BlockSlider*>(context);
    // Only presses that nothing else claimed matter here; they end typed entry as a click outside
    // the box.
    if (id != msgUnclaimedButtonDownL && id != msgUnclaimedButtonDownM && id != msgUnclaimedButtonDownR)
        return 0;
    // A hidden box means that no edit is open, so a stray press must not commit the old text.
    if (!self->m_pValueBox || !self->m_pValueBox->Root()->Visible())
        return 0;
    const CLifeToken::CCheck live = self->m_Life.Check();
    (void)widget;
    self->Commit(false);
    if (live())
        self->CloseEdit(1);
    return 0;
}

long CQK3BlockSlider::RootRightClick(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    auto* self = static_cast<CQK3BlockSlider*>(context);
    handled = widget;
    CAppBase* app = CAppBase::m_pApp;
    CBackdrop* backdrop = widget->Backdrop();
    if (!app || !backdrop || backdrop->DoModal(widget))
        return 0;
    // The wait serves the application's events: the button's state is only
    // learnt from them, and a bare spin would never see the release.
    while (app->RButtonStillDown())
        if (app->AppHeartbeat() != 0)
            break;
    if (CBackdrop::TopModal() == widget)
        (void)backdrop->EndModal();
    CQK3UIManagerFace* ui = UIManager();
    // Letting go away from the slider cancels the prompt, as it cancels a click on a button.
    if (!ui || !self->m_pRecord || backdrop->WidgetRollover() != widget)
        return 0;
    const CQK3BlockSliderCreator& r = *self->m_pRecord;
    gCString initial;
    if (r.m_fWholeNumbers)
        initial += long(std::lround(double(self->DisplayValue())));
    else
        initial.SetReal(self->DisplayValue(), -1);
    gCString title;
    if (auto* label = dynamic_cast<CTxWidget*>(self->Find(kLabelID)))
        title = label->String();
    // The units follow the label in brackets, so "Size:" with "px" makes "Size: (px)"; empty units
    // or a lone space add nothing.
    if (!self->m_csUnits.IsEmpty() && self->m_csUnits != gCString(u" "))
    {
        title += u" (";
        title += self->m_csUnits;
        title += u")";
    }
    const int32_t numeric = !r.m_fWholeNumbers && !r.m_fPercent ? CQK3StringPromptSetup::kRealNumbers
                                                               : CQK3StringPromptSetup::kWholeNumbers;
    // Lives on this stack frame, so the address handed to the command holds only for the length of
    // the call.
    CQK3StringPromptSetup setup(-1, gCPoint(-1, -1), initial, numeric, title, -1, 0);
    (void)ui->ExecuteCommand(long(blockslider::kShowStringPrompt), int64_t(reinterpret_cast<intptr_t>(&setup)), self,
                             1);
    return 0;
}

// ---------------------------------------------------------------------------
// Requests and state

long CQK3BlockSlider::ProcessLocalData(uint32_t code, const void* data, int64_t value, long flag)
{
    switch (code)
    {
    case msgControlValue:
    {
        // The value is the address of a float, and the flag gives the direction: nonzero stores it
        // in the slider, zero reads the slider into it. Storing neither repaints nor notifies, so
        // a target that sets the value does not hear of its own change.
        auto* at = reinterpret_cast<float*>(intptr_t(value));
        if (!at)
            return 6;
        if (flag)
            (void)UpdateValue(*at, 0);
        else
            *at = m_rValue;
        return 0;
    }
    case msgPromptAccepted:
    {
        const auto* text = reinterpret_cast<const gCString*>(intptr_t(value));
        if (!text || !m_pRecord)
            return 0;
        const CQK3BlockSliderCreator& r = *m_pRecord;
        // An empty answer means the minimum; one that is no number leaves the slider untouched.
        double x = r.m_rMinimum;
        if (!text->IsEmpty() && !blockslider::ReadReal(*text, x))
            return 0;
        // The prompt answers in the units shown. In a range of 10 to 50, 20 gives 0.25, while 60
        // gives 1.25 and is clamped to 1.
        const double v = r.m_fPercent ? x / 100.0
                                      : (x - r.m_rMinimum) / std::fabs(double(r.m_rMaximum) - double(r.m_rMinimum));
        (void)UpdateValue(float(std::clamp(v, 0.0, 1.0)), 1);
        (void)Notify(msgControlValueChanged, &m_rValue);
        return 0;
    }
    case msgControlClicked:
    {
        // Notify sends its this pointer as a CQK2Control, so the cast back must name that same
        // base and not a derived class.
        const auto* control = static_cast<const CQK2Control*>(data);
        if (control && control->ID() == kValueButtonID)
            (void)DoValueEdit(1);
        return 0;
    }
    default:
        return 0;
    }
}

long CQK3BlockSlider::SetActive(long active, long lock, long redraw)
{
    // A repeated call with the same state does nothing, so it cannot disturb a lock set in
    // between. Any nonzero value counts as active.
    if (!m_pRoot || (Active() != 0) == (active != 0))
        return 0;
    (void)m_pRoot->SetActive(active);
    if (active)
        (void)UnlockState();
    else
        (void)LockState(0, lock, 0);
    if (redraw)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

long CQK3BlockSlider::Active()
{
    return RootActive();
}

long CQK3BlockSlider::ResetAnimations()
{
    CTimeStep* ramp = RootRamp();
    if (!ramp)
        return 0;
    // Any lock is dropped as well, so the slider follows the pointer again. Ramp and fill end on
    // the same value, which leaves the next beat nothing to catch up.
    m_nLockState = 0;
    RestRamp(ramp, kFillIdle);
    if (CWidgetEffectBase* fill = m_pRoot->EffectOver(0))
        (void)fill->SetOpacity(long(kFillIdle), 0);
    return 0;
}

long CQK3BlockSlider::UpdateCustomColourItems(CPixel colour, long redraw)
{
    // This is the effect that UpdateValue cuts at the value, so the tint colours the filled part.
    if (m_pRoot)
        (void)TintHighlight(m_pRoot->EffectOver(0), colour, redraw);
    return 0;
}
