/*
 * Turns presses, drags and typed text into one value from 0 to 1 and draws it as a grip position,
 * a highlight width and a text with units. LocalSetup measures the track, copies and orders the
 * setup record and hooks the widget callbacks. Presses on the bar and grip run through Drag, typed
 * text through TypedValue and InternalValue, and both reach UpdateValue, which stores and shows
 * the value but sends nothing. Reports go out separately through Notify; its target may destroy
 * the slider, so drags and typed entry take a check from m_Life beforehand and leave the members
 * alone once it fails.
 */
#include "CQK4Slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCLocale.h"
#include "CImWidget.h"
#include "CQK3TextEdit.h"
#include "CQK3UIManagerFace.h"
#include "CQK4SliderCreator.h"
#include "CTxEdWidget.h"
#include "CTxWidget.h"
#include "CWidget.h"
#include "MessageIds.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace slider
{
constexpr float kValueBoxPoints = 12.0f;
constexpr uint32_t kKeyTab = 9;
constexpr uint32_t kKeyReturn = 13;
constexpr uint32_t kKeyEscape = 27;

// Fields count from 0, so field 2 is the third. Without an application or a string table the
// result is an empty string, which the callers treat as a text that was not given.
gCString AppString(uint32_t id, long field)
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, field) : gCString();
}

// Two leading percent signs mark a string as no text. The length test keeps a lone "%" out of
// this, so the percent unit itself survives.
bool BeginsNoText(const gCString& text)
{
    return text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%';
}

// Half away from zero, as every rounding of the slider.
long Round(double v)
{
    return long(std::lround(v));
}

float Clamp01(float v)
{
    return std::max(0.0f, std::min(1.0f, v));
}

// The pooled skin of an image widget, named by its width alone: sliders of
// one width share it whatever else differs.
void ShowSkin(CImWidget* widget, const char16_t* prefix, int32_t skinID)
{
    gCString name(prefix);
    name += long(widget->Width());
    CQK3Control::ShowNamedPooledSkin(widget, name, skinID, 1, 0);
}
} // namespace slider

CQK4Slider::CQK4Slider()
{
    m_nKind = kKindSlider;
}

CQK4Slider::~CQK4Slider()
{
    // The widgets outlive their controls; none may call this slider again.
    for (int32_t id : {kBarID, kGripID, kEntryButtonID})
        if (CWidget* widget = Find(id))
            (void)widget->RemoveHandlersOf(this);
    // Editor() reaches the widget through m_pValueBox, which still exists here because members are
    // destroyed only after this body.
    if (CTxEdWidget* editor = Editor())
    {
        (void)editor->RemoveHandlersOf(this);
        // The slider may go in the middle of typed entry. With the callbacks gone, no key or press
        // could end the editor's modal state any more, so it ends here.
        if (CBackdrop::TopModal() == editor && editor->Backdrop())
            (void)editor->Backdrop()->EndModal();
    }
}

CWidget* CQK4Slider::Find(int32_t id) const
{
    // Null without a root or when the resource lacks the widget; callers check for it and leave
    // that part of the slider out.
    return m_pRoot ? m_pRoot->FindByID(uint32_t(id)) : nullptr;
}

CTxEdWidget* CQK4Slider::Editor() const
{
    return m_pValueBox ? m_pValueBox->TextEdit() : nullptr;
}

// ---------------------------------------------------------------------------
// Setup

long CQK4Slider::LocalSetup(int64_t creator)
{
    CWidget* track = Find(kTrackID);
    CWidget* grip = Find(kGripID);
    if (track)
    {
        // The track's edges are relative to its parent, so the parent's left is added once to
        // both. With the parent at 10, a track from 5 to 205 and a grip 20 wide, the grip's left
        // edge may go from 15 to 195, a travel of 180.
        const int32_t parentLeft = track->Parent() ? track->Parent()->ClientRect().left : 0;
        m_nTravelLeft = track->ClientRect().left + parentLeft;
        m_nTravelRight = track->ClientRect().right + parentLeft - (grip ? grip->Width() : 0);
        // A track no wider than its grip leaves nothing to slide along:
        // presses are refused then, and the resource is named once.
        static bool told = false;
        if (m_nTravelRight <= m_nTravelLeft && !told)
        {
            told = true;
            std::fprintf(stderr, "Pigmora: slider %ld has a track no wider than its grip; it cannot be dragged.\n",
                         long(m_pRoot->GetResourceID()));
        }
    }

    m_pRecord.reset(new CQK4SliderCreator);
    if (!m_pRecord)
        return 24;
    // With no creator the record keeps its defaults, a whole-number percentage from 0 to 1.
    if (creator)
        *m_pRecord = *reinterpret_cast<const CQK4SliderCreator*>(intptr_t(creator));
    // This works on the slider's own copy, so the caller's record stays as it was. Bounds of 10
    // and 0 become 0 and 10, and equal bounds become 0 and 1. InternalValue and ProcessLocalData
    // divide by the distance between the bounds, which must therefore not be 0.
    CQK4SliderCreator& r = *m_pRecord;
    if (r.m_rMinimum > r.m_rMaximum)
        std::swap(r.m_rMinimum, r.m_rMaximum);
    else if (r.m_rMinimum == r.m_rMaximum)
    {
        r.m_rMinimum = 0.0f;
        r.m_rMaximum = 1.0f;
    }

    // A unit string id outranks the unit text; with neither, the percent
    // unit stands.
    if (r.m_fPercent)
        m_csUnits = slider::AppString(kPercentUnits, 0);
    else if (r.m_nUnitStringID != -1)
        m_csUnits = slider::AppString(uint32_t(r.m_nUnitStringID), 2);
    else if (!r.m_csUnit.IsEmpty())
        m_csUnits = r.m_csUnit == gCString(u"_") ? gCString() : r.m_csUnit;
    else
        m_csUnits = slider::AppString(kPercentUnits, 0);
    // Tested after the choice above, so the mark for no text works for a unit from any of the
    // sources.
    if (slider::BeginsNoText(m_csUnits))
        m_csUnits = gCString();

    m_fLive = r.m_fLiveUpdate;

    if (CWidget* bar = Find(kBarID))
        (void)bar->SetButtonDownL(&RootClick, this);

    if (auto* label = dynamic_cast<CTxWidget*>(Find(kLabelID)))
    {
        // An empty title falls back to the string whose id is the control's own. "Size" is shown
        // as "Size:", while "Size:" stays as it is; the test for an empty text comes first because
        // there would be no last character to read.
        gCString text = r.m_csTitle.IsEmpty() ? slider::AppString(uint32_t(m_nID), 0) : r.m_csTitle;
        if (slider::BeginsNoText(text))
            text = gCString();
        else if (text.IsEmpty() || text[text.GetLength() - 1] != u':')
            text += u":";
        (void)label->SetText(text, 1, 0);
        // The offset is a number kept as a string. A string that begins with a percent sign is not
        // read as a number, and 0 leaves the label where the resource put it.
        const gCString offset = slider::AppString(kLabelOffset, 0);
        if (offset.IsEmpty() || offset[0] != u'%')
            if (const int32_t down = offset.Int32())
                (void)label->SetYPos(label->ClientRect().top + down, 0);
    }

    if (CWidget* box = Find(kValueBoxID))
    {
        auto edit = std::make_unique<CQK3TextEdit>();
        // Only a box whose setup returns 0 is kept. Otherwise m_pValueBox stays null, Editor()
        // returns null, and the slider works by dragging alone.
        if (edit->SetupRoot(box, this, 0, -1) == 0)
        {
            // Stored before Editor() is called, since Editor() looks in m_pValueBox.
            m_pValueBox = std::move(edit);
            if (CTxEdWidget* editor = Editor())
            {
                (void)editor->SetMessage(&TextEditMessage, this);
                (void)editor->SetKeyDown(&TextEditKey, this);
                (void)editor->SetFontPointHeight(slider::kValueBoxPoints, 1, 0);
                (void)editor->SetJustify(CTextRenderer::eJustifyRight, 1, 0);
            }
        }
    }

    if (CWidget* button = Find(kEntryButtonID))
        (void)button->SetButtonDownL(&EntryButton, this);
    if (grip)
        (void)grip->SetButtonDownL(&GripClick, this);

    (void)RebuildContents(0);
    // Without a UI manager a fixed colour is used for the tint.
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdateCustomColourItems(CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu), 0);
    return 0;
}

// Fits the skins to the present widths. It does not measure the travel again; LocalSetup alone
// does that.
long CQK4Slider::RebuildContents(long redraw)
{
    int32_t w = 0;
    if (auto* track = dynamic_cast<CImWidget*>(Find(kTrackID)))
    {
        slider::ShowSkin(track, u"CQK4Slider_BarTrack_", kTrackSkin);
        w = track->Width();
    }
    // The width is set before ShowSkin, which builds the pooled name from it. A centred bar needs
    // at most half the track on either side, so a track 201 wide gives a highlight of 100.
    // UpdateValue later changes the holder's width and not this one.
    if (auto* highlight = dynamic_cast<CImWidget*>(Find(kHighlightID)))
    {
        (void)highlight->SetWidth(m_pRecord && m_pRecord->m_fCentredBar ? w / 2 : w, 0);
        slider::ShowSkin(highlight, u"CQK4Slider_BarHlt_", kHighlightSkin);
    }
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// ---------------------------------------------------------------------------
// The value

float CQK4Slider::DisplayValue() const
{
    if (!m_pRecord)
        return m_rValue;
    const double a = m_pRecord->m_rMinimum, b = m_pRecord->m_rMaximum;
    const double f = m_pRecord->m_fPercent ? 100.0 : 1.0;
    return float((a + std::fabs(b - a) * double(m_rValue)) * f);
}

// Undoes DisplayValue: the percent factor comes off first, then the clamp, because the bounds are
// kept unscaled. With a range of 0 to 2 in percent, 50 becomes 0.5 and then 0.25, while 300
// becomes 3, is held at 2 and gives 1.
float CQK4Slider::InternalValue(float shown) const
{
    if (!m_pRecord)
        return 0.0f;
    const double a = m_pRecord->m_rMinimum, b = m_pRecord->m_rMaximum;
    const double f = m_pRecord->m_fPercent ? 100.0 : 1.0;
    const double x = std::max(a, std::min(b, double(shown) / f));
    return float((x - a) / std::fabs(b - a));
}

// The rounding touches the text only; m_rValue keeps its full precision. Committing an unchanged
// text can therefore still move the value to the rounded one.
gCString CQK4Slider::ValueText(bool units) const
{
    const float shown = DisplayValue();
    gCString text;
    if (!m_pRecord || m_pRecord->m_fWholeNumbers)
        text += slider::Round(double(shown));
    else
        // Written the C way whatever the user's locale: typed entry reads
        // it back the same way.
        text.SetReal(shown, 1);
    if (units)
        text += m_csUnits;
    return text;
}

long CQK4Slider::UpdateValue(float value, long redraw, CWidget* grip)
{
    // Nothing is clamped here, so a value outside 0 to 1 would be stored and drawn as given;
    // callers bring it into range first.
    m_rValue = value;
    // The box leaves numeric mode before it gets a text that carries the units.
    if (m_pValueBox)
    {
        (void)m_pValueBox->SetNumeric(0, 0);
        if (CTxEdWidget* editor = Editor())
            (void)editor->SetText(ValueText(true), 1, 0);
    }
    const int32_t travel = Travel();
    if (CWidget* holder = Find(kHolderID))
    {
        // The bar from the left keeps 4 pixels even at 0. With a travel of 180, a value of 0.5
        // gives a holder 94 wide.
        if (!m_pRecord || !m_pRecord->m_fCentredBar)
            (void)holder->SetWidth(slider::Round(double(travel) * double(value)) + 4, 0);
        else
        {
            CWidget* track = Find(kTrackID);
            const int32_t centre = track ? (track->ClientRect().left + track->ClientRect().right) >> 1 : 0;
            const bool below = value < 0.5f;
            // The flags are cleared so that position and width count as plain pixels. Below the
            // middle the centre stands for the holder's right edge, otherwise for its left. With a
            // travel of 180, values of 0.25 and 0.75 both give a width of 46, on opposite sides,
            // and 0.5 gives none.
            CWidget::CPositioner* p = holder->Positioner();
            p->m_rX = float(centre);
            p->m_fXPercent = 0;
            p->m_fXFromRight = 0;
            p->m_fXCentre = 0;
            p->m_fXFarEdge = below ? 1 : 0;
            p->m_rWidth = float(slider::Round(std::fabs(double(value) - 0.5) * double(travel + 4)));
            p->m_fWidthPercent = 0;
            p->m_fWidthRelative = 0;
            // The highlight keeps to the middle: from the holder's right
            // edge while the holder grows to the left.
            if (CWidget* child = holder->Child(0))
            {
                CWidget::CPositioner* c = child->Positioner();
                c->m_fXFromRight = below ? 1 : 0;
                c->m_fXFarEdge = below ? 1 : 0;
                (void)child->RecalcSizePosition(0);
            }
            (void)holder->RecalcSizePosition(0);
        }
    }
    // A drag hands over the grip it already has, which saves a search at each step.
    if (!grip)
        grip = Find(kGripID);
    if (grip)
        (void)grip->SetXPos(m_nTravelLeft + slider::Round(double(travel) * double(value)), 0);
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// ---------------------------------------------------------------------------
// Drags

int32_t CQK4Slider::PointerX(CWidget* widget)
{
    // Reads the cursor as it is now and not where the press happened, so each turn of a drag sees
    // the latest position.
    gCPoint at = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    widget->DesktopToLocal(at);
    return at.x;
}

// The target gets the address of m_rValue itself, not of a copy. It may destroy the slider, so a
// caller must check before using a member again.
void CQK4Slider::ReportStep()
{
    (void)Notify(m_fLive ? msgControlValueChanged : msgControlDragValue, &m_rValue);
}

template <class TTurn> bool CQK4Slider::Drag(CWidget* widget, TTurn turn)
{
    CAppBase* app = CAppBase::m_pApp;
    CBackdrop* backdrop = widget->Backdrop();
    // A widget that cannot be made modal gets no drag; the result is still true because the slider
    // is still there.
    if (!app || !backdrop || backdrop->DoModal(widget))
        return true;
    // The check is a local, so it can still be asked after the slider and its m_Life are gone.
    const CLifeToken::CCheck live = m_Life.Check();
    const float start = m_rValue;
    // The heartbeat waits on events or the idle timer, so a held button
    // costs next to nothing between turns.
    while (app->LButtonStillDown())
    {
        // A heartbeat that returns anything but 0 ends the drag as a release would: the modal
        // state is ended and a changed value is still reported.
        if (app->AppHeartbeat() != 0)
            break;
        // The heartbeat or the target may have closed the pane and this
        // slider with it: nothing of it is touched then.
        if (app != CAppBase::m_pApp || !live())
            return false;
        // The turn reports its step, and the target may destroy the slider while handling it;
        // hence the second check right after.
        turn();
        if (!live())
            return false;
    }
    // Ended only if the widget is still the top modal, so that a modal state begun by something
    // else meanwhile is left alone.
    if (CBackdrop::TopModal() == widget)
        (void)backdrop->EndModal();
    // Live sliders have already reported each step as a set value. For the others, a drag that
    // returns to its starting value sends no set value at all.
    if (!m_fLive && m_rValue != start)
        (void)Notify(msgControlValueChanged, &m_rValue);
    return live();
}

long CQK4Slider::RootClick(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    auto* self = static_cast<CQK4Slider*>(context);
    // Claimed before the checks, so a press on a bar that cannot be dragged is used up as well.
    handled = widget;
    CWidget* grip = widget->FindByID(uint32_t(kGripID));
    CWidget* track = widget->FindByID(uint32_t(kTrackID));
    // Without travel there is no value for a point.
    const int32_t travel = self->Travel();
    if (!grip || !track || travel <= 0)
        return 0;
    // The first turn must run even if the pointer's x happens to be 0, the starting value of
    // lastX; a plain click thus moves the grip.
    bool first = true;
    int32_t lastX = 0;
    (void)self->Drag(widget,
                     [&]
                     {
                         const int32_t x = PointerX(track);
                         if (!first && x == lastX)
                             return;
                         first = false;
                         lastX = x;
                         // The grip's centre comes under the pointer.
                         const int32_t h = grip->Width() / 2;
                         // With a track 200 wide and a grip 20 wide, x is held between 10 and 190:
                         // 100 gives 90 / 180 = 0.5, and 3 gives 0. A grip of odd width, say 21,
                         // has a travel of 179 but can reach 180 here, so the result is clamped to
                         // 1.
                         const int32_t at = std::max(h, std::min(x, track->Width() - h));
                         const float v = slider::Clamp01(float(at - h) / float(travel));
                         if (v != self->m_rValue)
                             (void)self->UpdateValue(v, 1, grip);
                         // Reported whenever the pointer moved, even if the value is held at an
                         // end and did not change.
                         self->ReportStep();
                     });
    return 0;
}

long CQK4Slider::GripClick(void* context, CWidget* widget, CWidget*& handled, gCPoint& point)
{
    auto* self = static_cast<CQK4Slider*>(context);
    handled = widget;
    CWidget* parent = widget->Parent();
    const int32_t travel = self->Travel();
    if (!parent || travel <= 0)
        return 0;
    // The grip keeps the point where it was grabbed under the pointer.
    const int32_t grabbed = point.x;
    // Starts at the present position, so unlike a press on the bar, a press on the grip changes
    // and reports nothing until the pointer moves.
    int32_t lastX = PointerX(parent);
    (void)self->Drag(widget,
                     [&]
                     {
                         const int32_t x = PointerX(parent);
                         if (x == lastX)
                             return;
                         lastX = x;
                         const int32_t left = self->m_nTravelLeft;
                         // x less the grabbed offset is the grip's new left edge. With the travel
                         // starting at 15 and 180 long, a grip held at 7 and a pointer at 112 give
                         // 105, then 90 / 180 = 0.5. Positions left of the start count as the
                         // start.
                         const float v = slider::Clamp01(float(std::max(x - grabbed, left) - left) / float(travel));
                         if (v != self->m_rValue)
                             (void)self->UpdateValue(v, 1, widget);
                         self->ReportStep();
                     });
    return 0;
}

// ---------------------------------------------------------------------------
// Typed entry

long CQK4Slider::EntryButton(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    handled = widget;
    (void)static_cast<CQK4Slider*>(context)->DoValueEdit(1);
    return 0;
}

// Swaps the text with units for the bare number, which is what the numeric mode and TypedValue
// expect. The soft modal state started last is what EndValueEdit, TextEditMessage and the
// destructor look for.
long CQK4Slider::DoValueEdit(long select)
{
    CTxEdWidget* editor = Editor();
    if (!editor || !m_pRecord)
        return 0;
    (void)m_pValueBox->SetNumeric(1, m_pRecord->m_fWholeNumbers);
    (void)editor->SetText(ValueText(false), 1, 0);
    (void)editor->SetFocus(1);
    if (select)
        (void)editor->SelectText(1);
    if (CBackdrop* backdrop = editor->Backdrop())
        (void)backdrop->DoSoftModal(editor);
    return 0;
}

// Drops whatever was typed and writes m_rValue back, so a typed value must be stored before this
// call. Calling it again does no harm: the modal state is ended only while the editor holds it.
long CQK4Slider::EndValueEdit(long redraw)
{
    CTxEdWidget* editor = Editor();
    if (!editor || !m_pRecord)
        return 0;
    if (CBackdrop::TopModal() == editor && editor->Backdrop())
        (void)editor->Backdrop()->EndModal();
    (void)m_pValueBox->SetNumeric(0, 0);
    (void)editor->SetText(ValueText(true), 1, 0);
    (void)editor->UnselectText(0);
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

bool CQK4Slider::TypedValue(bool emptyAsMinimum, float& shown) const
{
    const gCString text = m_pValueBox ? m_pValueBox->String() : gCString();
    if (text.IsEmpty())
    {
        shown = emptyAsMinimum && m_pRecord ? m_pRecord->m_rMinimum : 0.0f;
        return true;
    }
    // Read the C way whatever the user's locale, as the box wrote it. A
    // lone sign, point or exponent mark is no number: it must not pass for
    // 0.
    const std::string digits = text.Ascii().c_str();
    char* end = nullptr;
    const double read = CCLocale::ParseDouble(digits.c_str(), &end);
    // Refused only when nothing could be read at the start or the number is not finite. Text after
    // a number is ignored, so "12 px" reads as 12.
    if (end == digits.c_str() || !std::isfinite(read))
        return false;
    shown = float(read);
    return true;
}

// The order matters: the text is read before EndValueEdit overwrites it, and typed entry ends
// before Notify, after which the slider may be gone. A text that is no number changes and reports
// nothing, and the old value is shown again.
bool CQK4Slider::Commit()
{
    CTxEdWidget* editor = Editor();
    CBackdrop* backdrop = editor ? editor->Backdrop() : nullptr;
    if (backdrop)
        backdrop->SetRedrawPrevented(1);
    const CLifeToken::CCheck live = m_Life.Check();
    float shown = 0.0f;
    const bool number = TypedValue(true, shown);
    if (number)
        (void)UpdateValue(InternalValue(shown), 0, nullptr);
    (void)EndValueEdit(0);
    if (number)
        (void)Notify(msgControlValueChanged, &m_rValue);
    // The backdrop is held in a local, so its redraws are allowed again even if the slider went
    // during the report.
    if (backdrop)
        backdrop->SetRedrawPrevented(0);
    return live();
}

long CQK4Slider::TextEditKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    auto* self = static_cast<CQK4Slider*>(context);
    CBackdrop* backdrop = widget->Backdrop();
    // The keys that end or move typed entry are spent here: passed on, they
    // would reach the main window, or the next slider's box, as well.
    switch (key)
    {
    case slider::kKeyReturn:
        handled = widget;
        if (!self->Commit())
            return 0;
        if (backdrop)
            (void)backdrop->SetFocus(0);
        // Commit ended typed entry without a redraw; this second call brings it.
        return self->EndValueEdit(1);
    // Nothing is read from the box, so EndValueEdit puts the old value back and no report is sent.
    case slider::kKeyEscape:
        handled = widget;
        if (backdrop)
            (void)backdrop->SetFocus(0);
        return self->EndValueEdit(1);
    case slider::kKeyTab:
    {
        handled = widget;
        if (backdrop && CBackdrop::TopModal() == widget)
            (void)backdrop->EndModal();
        CAppBase* app = CAppBase::m_pApp;
        // Shift is read before Commit, whose report runs the target's code.
        const bool back = app && app->IsShiftKeyDown();
        if (!self->Commit())
            return 0;
        // The links are members, so they are read only after Commit has said the slider is still
        // there. With no linked slider, or one without a value box, typed entry simply ends.
        CQK4Slider* other = back ? self->m_pPreviousSlider : self->m_pNextSlider;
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

// A press of any of the three buttons that no widget claimed ends typed entry and takes the typed
// value, as Return does. Outside typed entry the editor is not the top modal and the message is
// ignored.
long CQK4Slider::TextEditMessage(void* context, CWidget* widget, uint32_t id, void*, uint64_t)
{
    auto* self = static_cast<CQK4Slider*>(context);
    if (id != msgUnclaimedButtonDownL && id != msgUnclaimedButtonDownM && id != msgUnclaimedButtonDownR)
        return 0;
    if (CBackdrop::TopModal() != widget)
        return 0;
    CBackdrop* backdrop = widget->Backdrop();
    if (backdrop)
        backdrop->SetRedrawPrevented(1);
    const CLifeToken::CCheck live = self->m_Life.Check();
    float shown = 0.0f;
    // An empty box counts as a shown 0 here and not as the minimum: with a plain range of -50 to
    // 50 it gives 0.5, where Return would give 0.
    if (self->TypedValue(false, shown))
    {
        (void)self->UpdateValue(self->InternalValue(shown), 0, nullptr);
        (void)self->Notify(msgControlValueChanged, &self->m_rValue);
    }
    if (backdrop)
    {
        backdrop->SetRedrawPrevented(0);
        if (CBackdrop::TopModal() == widget)
            (void)backdrop->EndModal();
        (void)backdrop->SetFocus(0);
    }
    // Shows the stored value with its units and redraws, also after a text that was no number.
    if (live())
        (void)self->EndValueEdit(1);
    return 0;
}

// ---------------------------------------------------------------------------
// Requests and state

long CQK4Slider::ProcessLocalData(uint32_t code, const void*, int64_t value, long flag)
{
    if (code == msgControlValue)
    {
        auto* at = reinterpret_cast<float*>(intptr_t(value));
        if (!at)
            return 6;
        // Setting this way neither reports nor redraws; the sender does what it needs of both. The
        // result is 2 for a handled request and 6 for a missing address.
        if (flag)
            (void)UpdateValue(*at, 0, nullptr);
        else
            *at = m_rValue;
        return 2;
    }
    if (code == msgPromptAccepted)
    {
        const auto* text = reinterpret_cast<const gCString*>(intptr_t(value));
        if (!text || !m_pRecord)
            return 0;
        const CQK4SliderCreator& r = *m_pRecord;
        double x = r.m_rMinimum;
        if (!text->IsEmpty())
        {
            const std::string digits = text->Ascii().c_str();
            char* end = nullptr;
            x = CCLocale::ParseDouble(digits.c_str(), &end);
            // An answer that is no number leaves the value as it was.
            if (end == digits.c_str() || !std::isfinite(x))
                return 2;
        }
        if (r.m_fPercent)
            x /= 100.0;
        // An answer is in shown units, like typed entry. With a range of 0 to 2 in percent, "50"
        // becomes 0.5 and then 0.25; "500" becomes 2.5 and is clamped to 1. Unlike the value
        // request, this redraws and reports.
        const double v = (x - r.m_rMinimum) / std::fabs(double(r.m_rMaximum) - double(r.m_rMinimum));
        (void)UpdateValue(slider::Clamp01(float(v)), 1, nullptr);
        (void)Notify(msgControlValueChanged, &m_rValue);
        return 2;
    }
    return 0;
}

long CQK4Slider::SetActive(long active, long lock, long redraw)
{
    // Both sides are reduced to yes or no, so any nonzero flag counts as active and a repeated
    // call does nothing.
    if (!m_pRoot || (Active() != 0) == (active != 0))
        return 0;
    // An inactive slider shows neither grip nor highlight. Their redraw is left to SetRootActive,
    // which gets the caller's flag.
    for (int32_t id : {kGripID, kHighlightID})
        if (CWidget* widget = Find(id))
            (void)widget->SetVisibility(active ? 1 : 0, 0);
    return SetRootActive(active, lock, redraw);
}

long CQK4Slider::Active()
{
    return RootActive();
}

long CQK4Slider::UpdateCustomColourItems(CPixel colour, long redraw)
{
    // Only the highlight and the grip take the colour, each through its first over effect; the
    // track keeps its own look.
    for (int32_t id : {kHighlightID, kGripID})
        if (CWidget* widget = Find(id))
            (void)TintHighlight(widget->EffectOver(0), colour, redraw);
    return 0;
}
