/*
 * Runs the automatic painter and the dialog that controls it. The start button lets the user pick
 * an image file, and PaintImage copies the dialog's values into a CSimpleAutoPainter, which is
 * then driven by the idle heartbeat. Most settings live only in the control groups, found by id
 * under m_pDialog, while the variation weights live in the painter and are swapped into one shared
 * set of sliders when a tab is chosen. The press handlers are static functions that get this
 * object as their context and stay in a nested heartbeat loop until the button is released.
 */
#include "CVurerUruda2000.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CIdleBeat.h"
#include "CImNav.h"
#include "CImage.h"
#include "CRandom.h"
#include "CRoRectWidget.h"
#include "CShinyWidget.h"
#include "CStartupUIManager.h"
#include "CQK3FileLocationManager.h"
#include "gCFile.h"
#include "gCImageIO.h"
#include "CSimpleAutoPainter.h"
#include "CTxWidget.h"
#include "CWidgetEffectGlow.h"
#include "CWidgetEffectShadow.h"
#include "MessageIds.h"

namespace
{
// A control's group: the slider's stored value (0 .. 0x1FFFFF for 0 .. 1,
// or the switch's 0 or 1) and, for a slider, whether it is bipolar.
class CControlGroup : public CWidget
{
public:
    // SelectTab also keeps the selected tab's index here when the tab strip is a group of this
    // class.
    int32_t m_nValue = 0;
    int32_t m_nUserValue = 0;
};

int32_t Rounded(double v)
{
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3; the cast alone would cut
    // towards zero.
    return int32_t(v >= 0.0 ? v + 0.5 : v - 0.5);
}

int32_t Width(const CWidget* w)
{
    return w->ClientRect().right - w->ClientRect().left;
}

// The pointer in the widget's own coordinates, and whether it lies on it.
gCPoint PointerIn(const CWidget* widget)
{
    gCPoint at = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    widget->DesktopToLocal(at);
    return at;
}

bool Over(const CWidget* widget)
{
    const gCPoint at = PointerIn(widget);
    const gCRect& r = widget->ClientRect();
    // The point is already local, so it is compared with the widget's size and not with the
    // rectangle's own edges. The right and bottom limits are exclusive.
    return at.x >= 0 && at.y >= 0 && at.x < r.right - r.left && at.y < r.bottom - r.top;
}

// Runs the application's beats while the left button is held; false when
// the application went meanwhile.
template <class TStep> bool WhileHeld(TStep step)
{
    // The pointer is remembered so that each beat can tell whether the same application still
    // exists. The step runs once before the first test of the button, so even a very short click
    // is handled. After a false result the widgets a caller holds may be gone, so callers should
    // not touch them without checking.
    CAppBase* app = CAppBase::m_pApp;
    if (!app)
        return false;
    step();
    while (app->LButtonStillDown())
    {
        if (app->AppHeartbeat() != 0 || app != CAppBase::m_pApp)
            return false;
        step();
    }
    return true;
}

// The shiny widget's drop shadow and glow, in its under list (a glow is a
// kind of shadow: the type tells them apart).
template <class TEffect> TEffect* EffectOf(CWidget* widget)
{
    for (long k = 0; k < 4; ++k)
        if (auto* effect = dynamic_cast<TEffect*>(widget->EffectUnder(k)); effect && effect->TypeID() == TEffect::kTypeID)
            return effect;
    return nullptr;
}

CWidgetEffectShadow* ShadowOf(CWidget* widget)
{
    return EffectOf<CWidgetEffectShadow>(widget);
}

// A pressed shiny surface sits lower: its shadow half as soft and half as
// far, its bevel narrower.
void ShowPressed(CWidget* widget, bool pressed, float shadowSize, float bevel)
{
    auto* shiny = dynamic_cast<CShinyWidget*>(widget);
    if (!shiny)
        return;
    // The sizes passed in are those of the resting state, and pressed ones are always derived from
    // them, so repeated calls do not shrink the effects further. A shadow size of 4 and a bevel of
    // 2 become 2 and 1.6 while pressed.
    const float scale = pressed ? 0.5f : 1.0f;
    if (CWidgetEffectShadow* shadow = ShadowOf(shiny))
    {
        (void)shadow->SetRadius(shadowSize * scale, 0);
        const int32_t offset = CWidget::R(shadowSize * scale);
        (void)shadow->ShadowOffset(gCPoint(offset, offset), 0);
    }
    shiny->m_rBlurRadius = pressed ? bevel * 0.8f : bevel;
    // The radius is written straight to the field, so the blur map and the contents made with the
    // old value are marked stale by hand.
    shiny->m_fBlurMapStale = 1;
    shiny->m_fContentsStale = 1;
    (void)shiny->InvalidateClient(1);
}

// Returns a text widget that already belongs to the parent, or null when the parent refused it and
// it was deleted here. Callers must not delete the result.
CTxWidget* MakeText(CWidget* parent, uint32_t id, const gCString& text)
{
    auto* t = new CTxWidget;
    t->SetResourceID(int32_t(id));
    (void)t->SetFontPixelHeight(14, 0, 0);
    (void)t->SetText(text, 1, 0);
    (void)t->SetVisibility(1, 0);
    // A nonzero result means the child was not taken, so it is still ours to delete. The other
    // AddChild calls below follow the same rule.
    if (parent->AddChild(t, 0))
    {
        delete t;
        return nullptr;
    }
    return t;
}
} // namespace

CVurerUruda2000::CVurerUruda2000() = default;

CVurerUruda2000::~CVurerUruda2000() = default;

long CVurerUruda2000::MakePainter()
{
    // The painter is made on first use and then kept, which also keeps the variation weights
    // stored in it between runs.
    if (!m_pPainter)
        m_pPainter = std::make_unique<CSimpleAutoPainter>();
    return m_pPainter ? 0 : 24;
}

uint64_t CVurerUruda2000::HeartbeatDue(uint64_t)
{
    // Once a painter exists this asks for a beat at once every time, whether or not a run is in
    // progress.
    return m_pPainter ? CIdleBeat::kNow : CIdleBeat::kNever;
}

long CVurerUruda2000::Heartbeat()
{
    return m_pPainter ? m_pPainter->BaseHeartbeat() : 0;
}

long CVurerUruda2000::AutoPaint(CCanvas* canvas, CImage* source)
{
    if (long r = MakePainter())
        return r;
    // Starts a run with whatever settings the painter already holds; only PaintImage reads them
    // from the dialog.
    return m_pPainter->AutoPaint(canvas, source);
}

CWidget* CVurerUruda2000::Find(uint32_t id) const
{
    return m_pDialog ? m_pDialog->FindByID(id) : nullptr;
}

long CVurerUruda2000::PaintImage(CImage* image)
{
    if (!image || !image->HasPixels())
        return 5;
    if (long r = MakePainter())
        return r;
    // The canvas is returned through the address sent with the message, so it stays null when
    // nobody answers.
    CCanvas* canvas = nullptr;
    (void)GetBackboneData(msgGetCanvas, this, int64_t(reinterpret_cast<intptr_t>(&canvas)));
    if (!canvas)
        return 5;
    // The static cast holds because MakePainter is what fills m_pPainter here, and it makes this
    // class.
    auto* painter = static_cast<CSimpleAutoPainter*>(m_pPainter.get());
    // The values are copied once, at the start, so moving one of these sliders later affects only
    // the next run. A control that cannot be found reads as 0. The variation weights are absent
    // here because SetSliderVal writes them to the painter directly.
    painter->m_rSpacingX = GetSliderVal(WidgetTag("skxs"));
    painter->m_rSpacingY = GetSliderVal(WidgetTag("skys"));
    painter->m_rBaseLength = GetSliderVal(WidgetTag("skln"));
    painter->m_rBaseSize = GetSliderVal(WidgetTag("skwd"));
    painter->m_rBaseDirection = GetSliderVal(WidgetTag("skdr"));
    painter->m_rBaseCurve = GetSliderVal(WidgetTag("skcv"));
    painter->m_rHueTolerance = GetSliderVal(WidgetTag("skth"));
    painter->m_rLightTolerance = GetSliderVal(WidgetTag("sktl"));
    painter->m_rSatTolerance = GetSliderVal(WidgetTag("skts"));
    painter->m_fRandomPlacement = int32_t(GetCheckboxVal(WidgetTag("skrn")));
    painter->m_rBlur = GetSliderVal(WidgetTag("clis"));
    painter->m_rColourHue = GetSliderVal(WidgetTag("clhu"));
    painter->m_rColourLight = GetSliderVal(WidgetTag("cllm"));
    painter->m_rColourSat = GetSliderVal(WidgetTag("clst"));
    painter->m_fColourSwitchA = int32_t(GetCheckboxVal(WidgetTag("cllb")));
    painter->m_fColourSwitchB = int32_t(GetCheckboxVal(WidgetTag("cldt")));
    (void)m_pPainter->AutoPaint(canvas, image); // the run reports through its notices
    return 0;
}

// --- Sliders ---

long CVurerUruda2000::SetupSlider(CWidget* parent, const gCRect& track, const gCString& label, uint32_t id,
                                  float value, long bipolar)
{
    const int32_t w = track.right - track.left;
    const int32_t h = track.bottom - track.top;
    // A missing parent or a track taller than it is wide creates nothing and still returns 0, so
    // success does not prove that the slider exists.
    if (!parent || h > w)
        return 0;
    // The group reaches 4 pixels past the track at the left, right and bottom, and 18 above it for
    // the text. A track at (100, 50) sized 120 by 12 gives a group at (96, 32) sized 128 by 34,
    // and the channel at (4, 18) inside it lands back on (100, 50).
    auto group = std::make_unique<CControlGroup>();
    group->SetResourceID(int32_t(id));
    group->m_nUserValue = bipolar ? 1 : 0;
    (void)group->SetPosition(track.left - 4, track.top - 18, 0);
    (void)group->SetSize(w + 8, h + 22, 0);
    (void)group->SetVisibility(1, 0);

    // Stays -1 without a caption, and the value text is then centred; with one, the value follows
    // 2 pixels after it.
    int32_t textX = -1;
    if (!label.IsEmpty())
    {
        CTxWidget* caption = MakeText(group.get(), 0, label + gCString(u" : "));
        if (!caption)
            return 5;
        const int32_t cw = Width(caption);
        (void)caption->SetPosition((w + 8 - cw) / 2, 0, 0);
        textX = caption->ClientRect().right + 2;
    }
    // Created with the longest text that a value from -1 to 1 produces, then blanked until
    // SetSliderVal writes the real one.
    CTxWidget* text = MakeText(group.get(), kValueTextID, gCString(u"-100%"));
    if (!text)
        return 5;
    (void)text->SetText(gCString(u" "), 0, 0);
    (void)text->SetPosition(textX >= 0 ? textX : (w + 8 - Width(text)) / 2, 0, 0);

    auto* chan = new CRoRectWidget;
    chan->SetResourceID(int32_t(kTrackID));
    (void)chan->SetPosition(4, 18, 0);
    (void)chan->SetSize(w, h, 0);
    (void)chan->SetRadius(float(h) * 0.5f, 0, 0);
    (void)chan->SetClientColour(CPixel(0xFF909090u), 1, 0);
    (void)chan->SetVisibility(1, 0);
    (void)chan->SetButtonDownL(SliderProc, this);
    if (group->AddChild(chan, 0))
    {
        delete chan;
        return 5;
    }

    auto* knob = new CShinyWidget;
    // SetupShiny adds a pixel on every side, so a track 12 high gets a knob 11 wide and high.
    const int32_t side = h - 3;
    if (long r = SetupShiny(knob, gCRect(4, 18, 4 + side, 18 + side), float(h) * 0.5f, 2.0f, kKnobID, gCString(),
                            0, CPixel(0xFF7070FFu)))
    {
        delete knob;
        return r;
    }
    (void)knob->SetButtonDownL(nullptr, nullptr);
    // Clearing the handler above has to follow SetupShiny, which installs ShinyButtonDown as its
    // last step. Dragging is the work of SliderProc on the channel.
    if (group->AddChild(knob, 0))
    {
        delete knob;
        return 5;
    }
    if (parent->AddChild(group.get(), 0))
        return 5;
    // The parent owns the group from here. SetSliderVal searches from m_pDialog, so the parent
    // must already be part of that dialog, or the lookup fails with 6.
    group.release();
    return SetSliderVal(id, value);
}

long CVurerUruda2000::SetSliderVal(uint32_t id, float value)
{
    auto* group = dynamic_cast<CControlGroup*>(Find(id));
    CWidget* chan = group ? group->FindByID(kTrackID) : nullptr;
    CWidget* knob = group ? group->FindByID(kKnobID) : nullptr;
    auto* text = group ? dynamic_cast<CTxWidget*>(group->FindByID(kValueTextID)) : nullptr;
    // All parts are checked before anything changes, so a failed call leaves the slider as it was.
    if (!group || !chan || !knob || !text)
        return 6;
    char shown[24];
    std::snprintf(shown, sizeof shown, "%d%%", Rounded(double(value) * 100.0));
    (void)text->SetText(gCString(shown), 0, 1);
    // Maps the value to a position from 0 to 1. A bipolar -0.5 gives 0.25, and with a travel of
    // 109 pixels the knob goes 27 pixels from the left end. Only the position is clamped; the text
    // and the stored number follow the value as given.
    float t = group->m_nUserValue ? (value + 1.0f) * 0.5f : value;
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    const int32_t travel = Width(chan) - Width(knob);
    (void)knob->SetXPos(chan->ClientRect().left + Rounded(double(travel) * double(t)), 1);
    group->m_nValue = Rounded(double(value) * double(kSliderUnit));
    // The eight variation sliders serve four tabs, so their values are also written to the
    // painter's row for the selected tab: tab 3 writes row 2. On other tabs, or before a painter
    // exists, only the group keeps the value.
    if (id >= kFirstVariationID && id < kFirstVariationID + 8 && m_pPainter && m_nSelectedTab >= 1 &&
        m_nSelectedTab <= 4)
        if (auto* painter = dynamic_cast<CSimpleAutoPainter*>(m_pPainter.get()))
            painter->m_rVariationWeight[m_nSelectedTab - 1][id - kFirstVariationID] = value;
    return 0;
}

float CVurerUruda2000::GetSliderVal(uint32_t id)
{
    auto* group = dynamic_cast<CControlGroup*>(Find(id));
    // Undoes the scaling of SetSliderVal, so the result can differ from the value set by a tiny
    // rounding step.
    return group ? float(group->m_nValue) / float(kSliderUnit) : 0.0f;
}

long CVurerUruda2000::SliderProc(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    handled = widget;
    auto* self = static_cast<CVurerUruda2000*>(context);
    // The handler sits on the channel, while the id and the value belong to the group around it.
    auto* group = widget ? dynamic_cast<CControlGroup*>(widget->Parent()) : nullptr;
    CWidget* knob = group ? group->FindByID(kKnobID) : nullptr;
    if (!self || !group || !knob)
        return 0;
    const uint32_t id = uint32_t(group->GetResourceID());
    auto* shinyKnob = dynamic_cast<CShinyWidget*>(knob);
    // The resting bevel and shadow are read before the knob is shown pressed, because ShowPressed
    // overwrites both and they are needed to restore it.
    const float bevel = shinyKnob ? shinyKnob->m_rBlurRadius : 0.0f;
    const CWidgetEffectShadow* shadow = ShadowOf(knob);
    const float shadowSize = shadow ? shadow->Radius() : 0.0f;
    ShowPressed(knob, true, shadowSize, bevel);
    const float knobWidth = float(Width(knob));
    const float room = float(Width(widget)) - knobWidth;
    (void)WhileHeld(
        [&]
        {
            const float x = float(PointerIn(widget).x);
            // Puts the middle of the knob under the pointer. With a channel of 120 and a knob of
            // 11, x = 60 gives (60 - 5.5) / 109 = 0.5, which is 0 on a bipolar slider. A channel
            // with no room to move gives the low end.
            float f = room > 0.0f ? (x - knobWidth * 0.5f) / room : 0.0f;
            f = std::clamp(f, 0.0f, 1.0f);
            if (group->m_nUserValue)
                f = f * 2.0f - 1.0f;
            (void)self->SetSliderVal(id, f);
        });
    // The application may have gone with the widgets.
    if (CAppBase::m_pApp)
        ShowPressed(knob, false, shadowSize, bevel);
    return 0;
}

// --- Switches ---

long CVurerUruda2000::SetupCheckbox(CWidget* parent, const gCRect& rect, const gCString& label, uint32_t id,
                                    long value)
{
    if (!parent)
        return 6;
    const int32_t w = rect.right - rect.left;
    const int32_t h = rect.bottom - rect.top;
    // The group leaves 8 pixels around the switch, which gives the glow of radius 4 room inside
    // it.
    auto group = std::make_unique<CControlGroup>();
    group->SetResourceID(int32_t(id));
    (void)group->SetPosition(rect.left - 8, rect.top - 8, 0);
    (void)group->SetSize(w + 16, h + 16, 0);
    (void)group->SetVisibility(1, 0);
    int32_t x = 8;
    if (!label.IsEmpty())
    {
        CTxWidget* caption = MakeText(group.get(), 0, label);
        if (!caption)
            return 5;
        (void)caption->SetPosition(8, (h + 16 - (caption->ClientRect().bottom - caption->ClientRect().top)) / 2, 0);
        x = caption->ClientRect().right + 4;
    }
    // The halves share what the caption leaves, up to w + 8. With w = 100 and a caption ending at
    // 48, x is 52 and each half is 28 wide, so they cover 52 to 80 and 80 to 108. The lower limit
    // of 1 keeps a width when the caption fills the space.
    const int32_t half = std::max(1, (w + 8 - x) / 2);
    const struct
    {
        uint32_t id;
        uint32_t corners;
    } halves[] = {{kNoID, 5}, {kYesID, 10}};
    for (int k = 0; k < 2; ++k)
    {
        auto* shiny = new CShinyWidget;
        const gCRect r(x + k * half, 8, x + (k + 1) * half, 8 + h);
        if (long e = SetupShiny(shiny, r, float(h) * 0.5f, 2.0f, halves[k].id, gCString(), 0, CPixel(0xFF808080u)))
        {
            delete shiny;
            return e;
        }
        (void)shiny->SetButtonDownL(nullptr, nullptr);
        // Each half gets its own glow, starting at opacity 0; ShowSwitch later raises the one that
        // matches the value. The halves' own press handlers are cleared because the group handles
        // the click for both.
        auto glow = std::make_unique<CWidgetEffectGlow>();
        (void)glow->SetColour(CPixel(halves[k].id == kYesID ? 0xFF10D010u : 0xFFD01010u), 0);
        (void)glow->SetRadius(4.0f, 0);
        (void)glow->ShadowOffset(gCPoint(0, 0), 0);
        (void)glow->SetOpacity(0, 0);
        // The widget owns the glow only when it was accepted; otherwise the unique_ptr frees it
        // and the switch works without that glow.
        if (shiny->AddEffectU(glow.get(), 1, 0) == 0)
            glow.release();
        if (group->AddChild(shiny, 0))
        {
            delete shiny;
            return 5;
        }
    }
    (void)group->SetButtonDownL(CheckboxButtonDown, this);
    if (parent->AddChild(group.get(), 0))
        return 5;
    group.release();
    // Also replaces the grey starting images with the red and green ones, and like the slider
    // needs the group to be reachable from m_pDialog.
    return SetCheckboxVal(id, value);
}

// Changes only the look and leaves m_nValue alone, which lets CheckboxButtonDown preview a state
// before it is final.
long CVurerUruda2000::ShowSwitch(CWidget* group, long value)
{
    auto* yes = dynamic_cast<CShinyWidget*>(group->FindByID(kYesID));
    auto* no = dynamic_cast<CShinyWidget*>(group->FindByID(kNoID));
    if (!yes || !no)
        return 6;
    auto paint = [](CShinyWidget* half, CPixel colour) -> long
    {
        const gCRect& r = half->ClientRect();
        auto image = std::make_unique<CImage>(r.right - r.left, r.bottom - r.top);
        // Passing the same colour twice turns the marbling off, so the halves are flat. A radius
        // of half the height makes the ends round.
        if (long e = MakeShineImage(*image, float(r.bottom - r.top) * 0.5f, colour, colour, 15, gCPoint()))
            return e;
        // The widget owns its source from here on.
        return half->SetSourceImage(image.release(), 1);
    };
    // The half that is on glows.
    if (auto* glow = EffectOf<CWidgetEffectGlow>(yes))
        (void)glow->SetOpacity(value ? 220 : 0, 0);
    if (auto* glow = EffectOf<CWidgetEffectGlow>(no))
        (void)glow->SetOpacity(value ? 0 : 220, 0);
    if (long r = paint(yes, CPixel(value ? 0xFF109010u : 0x80006000u)))
        return r;
    return paint(no, CPixel(value ? 0x80A00000u : 0xFFD01010u));
}

long CVurerUruda2000::SetCheckboxVal(uint32_t id, long value)
{
    auto* group = dynamic_cast<CControlGroup*>(Find(id));
    if (!group)
        return 6;
    // The value is stored only after the new look was shown, so a failure keeps the old value.
    if (long r = ShowSwitch(group, value))
        return r;
    group->m_nValue = value ? 1 : 0;
    return 0;
}

long CVurerUruda2000::GetCheckboxVal(uint32_t id)
{
    auto* group = dynamic_cast<CControlGroup*>(Find(id));
    return group && group->m_nValue ? 1 : 0;
}

long CVurerUruda2000::CheckboxButtonDown(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    handled = widget;
    auto* self = static_cast<CVurerUruda2000*>(context);
    auto* group = dynamic_cast<CControlGroup*>(widget);
    if (!self || !group)
        return 0;
    // While the button is held the opposite state is shown as long as the pointer is over the
    // switch, and the old one when it leaves. The release stores whichever was shown last, so
    // dragging off cancels the click.
    const long old = group->m_nValue;
    bool over = true;
    if (!WhileHeld(
            [&]
            {
                over = Over(group);
                (void)self->ShowSwitch(group, over ? !old : old);
            }))
        return 0;
    (void)self->SetCheckboxVal(uint32_t(group->GetResourceID()), over ? !old : old);
    return 0;
}

// --- Shiny buttons ---

long CVurerUruda2000::MakeShineImage(CImage& image, float radius, CPixel colour, CPixel sheen, uint32_t,
                                     gCPoint noiseOrigin)
{
    if (!image.HasPixels())
        return 5;
    CImNav nav(&image);
    const int32_t w = image.GetWidth();
    const int32_t h = image.GetHeight();
    // Each pixel is measured from the nearest point of the image inset by this radius. With a
    // radius of 6 on an 11 by 11 image r is 5: the corner pixel lies about 6.4 from (5, 5) and is
    // cleared, while the top middle one lies 4.5 away and is drawn. Both sides must be at least 2
    // * r long, as std::clamp needs its lower bound not above the upper.
    const float r = std::max(0.0f, radius - 1.0f);
    CRandom random;
    for (int32_t y = 0; y < h; ++y)
    {
        CPixel* row = nav.Row(y);
        for (int32_t x = 0; x < w; ++x)
        {
            // Outside the rounded corners nothing is drawn.
            const float cx = std::clamp(float(x) + 0.5f, r, float(w) - r);
            const float cy = std::clamp(float(y) + 0.5f, r, float(h) - r);
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            if (d > r && r > 0.0f)
            {
                row[x] = CPixel(0u);
                continue;
            }
            CPixel p = colour;
            if (sheen.Value() != colour.Value())
            {
                // The noise coordinates advance faster down than across, which stretches the
                // pattern sideways. The origin shifts it, so widgets at different places get
                // different pieces.
                const long n = random.SSMarble((x - noiseOrigin.x) * 60000, (y - noiseOrigin.y) * 140000);
                // Noise below 400 leaves the plain colour. Above that the sheen is blended in with
                // a weight of up to 256: n = 32840 gives 32440 * 256 / 64880 = 128, an even mix.
                if (n >= 400)
                    p = CPixel::LerpPixel256(colour, sheen, uint32_t(std::min<long>(256, (n - 400) * 256 / 64880)));
            }
            row[x] = p;
        }
    }
    return 0;
}

long CVurerUruda2000::SetupShiny(CShinyWidget* shiny, const gCRect& rect, float radius, float shadowSize,
                                 uint32_t id, const gCString& label, long labelHeight, CPixel colour)
{
    if (!shiny)
        return 6;
    // The same number serves as bevel radius and shadow size. ShinyButtonDown later reads both
    // back from the widget as its resting state.
    shiny->m_rBlurRadius = shadowSize;
    // A widget that already has a shadow keeps it, so setting it up again does not stack a second
    // one.
    if (shadowSize > 0.0f && !ShadowOf(shiny))
    {
        auto shadow = std::make_unique<CWidgetEffectShadow>();
        (void)shadow->SetRadius(shadowSize, 0);
        const int32_t offset = CWidget::R(shadowSize);
        (void)shadow->ShadowOffset(gCPoint(offset, offset), 0);
        (void)shadow->SetOpacity(180, 0);
        if (shiny->AddEffectU(shadow.get(), 0, 0) == 0)
            shadow.release();
    }
    // The widget is one pixel larger than the rectangle on every side, and the image is made to
    // that size.
    const int32_t w = rect.right - rect.left + 2;
    const int32_t h = rect.bottom - rect.top + 2;
    (void)shiny->SetPosition(rect.left - 1, rect.top - 1, 0);
    (void)shiny->SetSize(w, h, 0);
    shiny->SetResourceID(int32_t(id));
    auto image = std::make_unique<CImage>(w, h);
    if (long r = MakeShineImage(*image, radius, colour, CPixel(0xFFFFFFFFu), 15,
                                gCPoint(rect.left + 20, rect.top + 20)))
        return r;
    // The image is handed over by the release, so it is not freed here even when the call fails.
    // The widget itself stays the caller's to delete on any error.
    if (long r = shiny->SetSourceImage(image.release(), 0))
        return r;
    (void)shiny->SetVisibility(1, 0);
    if (!label.IsEmpty())
    {
        // The label is made at the default text height and then given its own; it must have its
        // final height before its size is used to centre it.
        CTxWidget* text = MakeText(shiny, 0, label);
        if (!text)
            return 5;
        (void)text->SetFontPixelHeight(labelHeight, 1, 0);
        (void)text->SetPosition((w - Width(text)) / 2,
                                (h - (text->ClientRect().bottom - text->ClientRect().top)) / 2, 0);
    }
    return shiny->SetButtonDownL(ShinyButtonDown, this);
}

long CVurerUruda2000::ShinyButtonDown(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    handled = widget;
    auto* self = static_cast<CVurerUruda2000*>(context);
    // The type check is what makes the static cast below valid.
    if (!self || !widget || widget->TypeID() != kShinyTypeID)
        return 0;
    auto* shiny = static_cast<CShinyWidget*>(widget);
    const float bevel = shiny->m_rBlurRadius;
    const CWidgetEffectShadow* shadow = ShadowOf(shiny);
    const float shadowSize = shadow ? shadow->Radius() : 0.0f;
    bool over = true;
    const bool held = WhileHeld(
        [&]
        {
            const bool now = Over(widget);
            // Redraws on every beat while the pointer is over the button and once when it leaves,
            // but not while it stays outside.
            if (now != over || now)
                ShowPressed(widget, now, shadowSize, bevel);
            over = now;
        });
    if (!held)
        return 0;
    // The resting look returns before any action runs, since picking a file can take long and
    // would otherwise leave the button pressed.
    ShowPressed(widget, false, shadowSize, bevel);
    if (!over)
        return 0;
    const uint32_t id = uint32_t(widget->GetResourceID());
    // Cancelling without a painter falls through and does nothing. Other ids, too, only show the
    // press.
    if (id == kCancelID && self->m_pPainter)
        return self->m_pPainter->CancelPainting();
    if (id == kStartID)
        return self->PickSourceAndPaint();
    return 0;
}

long CVurerUruda2000::PickSourceAndPaint()
{
    // The kept image stays until a new run has taken over from the one
    // painting from it.
    auto* ui = dynamic_cast<CStartupUIManager*>(CAppBase::m_pApp ? CAppBase::m_pApp->m_pUIManager : nullptr);
    CQK3FileLocationManager* locations = ui ? ui->FileLocationManager() : nullptr;
    if (!locations)
        return 24;
    constexpr long kCancelled = 2;
    const long picked =
        locations->GetFileReferenceForID(CQK3FileLocationManager::kImages, 1, &m_frSource, gCString(), 0);
    // Closing the file dialog without a choice is not an error, so the caller sees 0.
    if (picked == kCancelled)
        return 0;
    if (picked)
        return picked;
    gCFile file;
    if (long r = file.Open(&m_frSource, 1))
        return r;
    if (!gCImageIO::IsImage(file))
        return 17;
    // The format test has read from the file, so the position goes back to the start for the
    // decoder.
    if (long r = file.SetFilePos(0))
        return r;
    auto image = std::make_unique<CImage>();
    if (long r = gCImageIO::ReadImage(file, *image))
        return r;
    // The painter gets a bare pointer, so the image must outlive the run. If this fails, for
    // example without a canvas, the new image is dropped and the kept one stays. Moving the
    // unique_ptr afterwards leaves the image at the same address, so the painter's pointer remains
    // valid.
    if (long r = PaintImage(image.get()))
        return r;
    // The new run has cancelled the old one: its source can go.
    m_pSourceImage = std::move(image);
    return 0;
}

// --- Tabs and the dialog ---

long CVurerUruda2000::SelectTab(long tab)
{
    if (!m_pDialog)
        return 0;
    CWidget* strip = Find(kTabsID);
    if (!strip)
        return 6;
    // Must be set before the variation sliders are filled below, because SetSliderVal writes each
    // value to the row of the selected tab. Set later, the new tab's weights would overwrite those
    // of the tab just left.
    m_nSelectedTab = tab;
    if (auto* group = dynamic_cast<CControlGroup*>(strip))
        group->m_nValue = int32_t(tab);
    CWidget* chosen = nullptr;
    // The tabs are found by consecutive ids and the first gap ends the search, so a tab after a
    // gap would not be updated.
    for (uint32_t i = 0; i < 64; ++i)
    {
        CWidget* t = strip->FindByID(kFirstTabID + i);
        if (!t)
            break;
        // The chosen tab sits 4 pixels higher, with its text at full opacity and its divider
        // hidden.
        const bool on = long(i) == tab;
        (void)t->SetYPos(on ? 11 : 15, 0);
        if (CWidget* text = t->FindByID(kTabTextID))
            (void)text->SetOpacity(on ? 255 : 120, 0);
        if (CWidget* divider = t->FindByID(kTabDividerID))
            (void)divider->SetVisibility(on ? 0 : 1, 0);
        if (on)
            chosen = t;
    }
    // The chosen tab lies over its neighbours.
    if (chosen)
        (void)chosen->SetMeHighestPriority(0);
    // Tabs 1 to 4 share one page and differ only in the weights loaded into its sliders.
    const struct
    {
        uint32_t id;
        bool shown;
    } pages[] = {{kBasicPageID, tab == 0}, {kVariationPageID, tab >= 1 && tab <= 4}, {kColourPageID, tab > 4}};
    for (const auto& page : pages)
        if (CWidget* w = Find(page.id))
            (void)w->SetVisibility(page.shown ? 1 : 0, 0);
    // Without a painter there are no weights to load, and the sliders keep what they show.
    if (tab >= 1 && tab <= 4)
        if (auto* painter = dynamic_cast<CSimpleAutoPainter*>(m_pPainter.get()))
            for (uint32_t k = 0; k < 8; ++k)
                if (long r = SetSliderVal(kFirstVariationID + k, painter->m_rVariationWeight[tab - 1][k]))
                    return r;
    return m_pDialog->InvalidateClient(1);
}

long CVurerUruda2000::TabClickProc(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    handled = widget;
    auto* self = static_cast<CVurerUruda2000*>(context);
    if (!self || !widget)
        return 0;
    // The tab's index is its distance from the first tab id, so the ids must follow the order of
    // the tabs.
    return self->SelectTab(long(uint32_t(widget->GetResourceID()) - kFirstTabID));
}

long CVurerUruda2000::DragProc(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    handled = widget;
    auto* self = static_cast<CVurerUruda2000*>(context);
    // The dialog is what moves, whichever widget was pressed; its parent sets the limits.
    CWidget* dialog = self ? self->m_pDialog : nullptr;
    CWidget* parent = dialog ? dialog->Parent() : nullptr;
    CAppBase* app = CAppBase::m_pApp;
    if (!dialog || !parent || !app)
        return 0;
    (void)dialog->SetMeHighestPriority(1);
    // Lifted while it moves, then set down.
    auto lift = [dialog](float blur, int32_t offset)
    {
        if (CWidgetEffectShadow* shadow = ShadowOf(dialog))
        {
            (void)shadow->SetRadius(blur, 0);
            (void)shadow->ShadowOffset(gCPoint(offset, offset), 1);
        }
    };
    lift(8.0f, 5);
    app->HideSystemCursor();
    // The grip is the pointer's place inside the dialog at the press. Subtracting it from the
    // pointer's place in the parent keeps that same point under the hand.
    gCPoint grip = PointerIn(dialog);
    (void)WhileHeld(
        [&]
        {
            gCPoint at = PointerIn(parent);
            const gCRect& room = parent->ClientRect();
            const gCRect& r = dialog->ClientRect();
            // Keeps the dialog inside its parent: with a parent 800 wide and a dialog 300 wide, a
            // pointer at 650 with a grip of 40 asks for 610 and gets 500. When the dialog is
            // larger than the parent, the inner max keeps the range valid and pins it at 0.
            const int32_t x = std::clamp(at.x - grip.x, 0, std::max(0, room.right - room.left - (r.right - r.left)));
            const int32_t y = std::clamp(at.y - grip.y, 0, std::max(0, room.bottom - room.top - (r.bottom - r.top)));
            (void)dialog->SetPosition(x, y, 1);
        });
    // If the application went during the drag, neither the dialog nor the old application pointer
    // may be used. Otherwise the cursor hidden above has to be shown again.
    if (app != CAppBase::m_pApp)
        return 0;
    lift(5.0f, 3);
    app->ShowSystemCursor();
    return 0;
}
