/*
 * Follows progress messages and shows them as a filled bar with a percentage. LocalSetup registers
 * the pane with the application and finds its two widgets; from then on Message does the driving,
 * by showing the pane, passing each position to AdvanceProgress, or hiding it. The fill itself
 * never changes size: an exclusion rectangle hides the part not yet reached, and each step
 * replaces that rectangle. m_rProgress keeps the fraction last shown, or -1 before the first, so
 * that a repeated position costs nothing.
 */
#include "CQK2Progress.h"

#include <cmath>
#include <memory>
#include <string>

#include "CAppBase.h"
#include "CColourSpace.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CPaletteWindow.h"
#include "CQK3UIManagerFace.h"
#include "CStretcher.h"
#include "CTestLog.h"
#include "CTxWidget.h"
#include "CWidgetEffectBase.h"
#include "CWidgetEffectGradient.h"
#include "gCProgress.h"
#include "gCStringTable.h"

namespace progresspane
{
gCString AppString(uint32_t id)
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString();
}

long RoundHalfAway(float value)
{
    return long(std::lround(value));
}
} // namespace progresspane

CQK2Progress::CQK2Progress()
{
    m_nPanelID = kPanelID;
    m_fCloseButton = 0;
    m_fTitleMenu = 0;
}

CQK2Progress::~CQK2Progress()
{
    // The flag is set only when the application accepted the pane, so only a real registration is
    // undone. The application object may already be gone by now.
    if (m_fMessageTarget && CAppBase::m_pApp)
        CAppBase::m_pApp->RemoveMessageTarget(this);
}

long CQK2Progress::LocalSetup(int64_t)
{
    if (m_pRoot)
        (void)m_pRoot->SetKeyDown(&CQK2Progress::RootKey, this);
    // The flag keeps a second setup from registering the pane twice. Registration comes before the
    // widget lookup, so a setup that returns 24 stays registered until the destructor.
    if (CAppBase* app = CAppBase::m_pApp; app && !m_fMessageTarget)
        m_fMessageTarget = app->AddMessageTarget(this) == 0 ? 1 : 0;
    m_pPercent = m_pRoot ? dynamic_cast<CTxWidget*>(m_pRoot->FindByID(kPercentID)) : nullptr;
    m_pBar = m_pRoot ? dynamic_cast<CImWidget*>(m_pRoot->FindByID(kBarID)) : nullptr;
    if (!m_pPercent || !m_pBar)
        return 24;
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu), 0);
    return 0;
}

long CQK2Progress::RootKey(void*, CWidget* widget, CWidget*& handled, uint32_t)
{
    handled = widget;
    return 0;
}

CWidgetEffectBase* CQK2Progress::Fill() const
{
    // A fill that is not null also implies that m_pBar is set, which is why callers use m_pBar
    // unchecked inside their test of it.
    return m_pBar ? m_pBar->EffectOver(0) : nullptr;
}

CPaletteWindow* CQK2Progress::NewPaletteWindow()
{
    auto* window = new CPaletteWindow;
    window->SetLeavesFocus(1);
    return window;
}

void CQK2Progress::LetWindowsRepaint()
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app)
        return;
    app->KeepAlive();
    // A fixed count, whatever the pump returns, so a steady stream of window events cannot hold up
    // the operation for good.
    for (int k = 0; k < kPumps; ++k)
        (void)app->PumpWindowEvents();
}

long CQK2Progress::Message(uint32_t id, void* data, uint64_t value)
{
    switch (id)
    {
    case gCProgress::kOpen:
    {
        const auto* progress = static_cast<const gCProgress*>(data);
        // Only this message carries a mode. The position and close messages below go by whether
        // the pane is visible.
        if (!progress || progress->GetMode() != 0)
            return 0;
        // The title travels through Show as an address to this local, so it is valid only during
        // that call; PrepareForShow copies the string.
        gCString title = progress->GetTitle();
        (void)Show(0, 1, int64_t(reinterpret_cast<intptr_t>(&title)), nullptr);
        LetWindowsRepaint();
        return 0;
    }
    case gCProgress::kPosition:
        // Positions run from 0 to 0xFFFFFF: 8388607 gives about 0.49999997, shown as 50%.
        if (Visible())
            (void)AdvanceProgress(float(double(value) / double(0xFFFFFF)), 1);
        return 0;
    case gCProgress::kClose:
        if (m_pRoot && Visible())
            (void)Hide(0, 1, 0);
        return 0;
    default:
        return 0;
    }
}

long CQK2Progress::PrepareForShow(long, long, int64_t value)
{
    // -1 can equal no clamped fraction, so the AdvanceProgress(0) at the end does its work. If an
    // old 0 stayed here, that call would return early and leave the measuring text "999%" on show.
    m_rProgress = -1.0f;
    const auto* given = reinterpret_cast<const gCString*>(intptr_t(value));
    gCString title = given ? *given : gCString();
    if (title.IsEmpty())
        title = progresspane::AppString(kDefaultTitle);
    (void)SetTitle(title, 0);

    if (m_pPercent)
    {
        // The widest the percentage gets sets the pane's width.
        (void)m_pPercent->SetText(gCString(u"999%"), 1, 0);
        CWidget* titleText = m_pPlatter ? m_pPlatter->FindByID(kTitleTextID) : nullptr;
        // A title 150 wide and a percentage 45 wide give 150 + 45 + 40 = 235; a title of 100 gives
        // 185, which is raised to 220.
        const long width = std::max<long>(kMinWidth, (titleText ? titleText->Width() : 0) + m_pPercent->Width() + 40);
        if (m_pRoot && width != m_pRoot->Width())
            (void)SetWidth(width, 0);
    }
    if (m_pBar)
    {
        CAppBase* app = CAppBase::m_pApp;
        CImage* skin = app ? CImage::CreateSharedFromRes(kBarSkin, app->GetResourceFile(), app->GetResourceIndex())
                           : nullptr;
        auto made = std::make_unique<CImage>();
        // The bar owns the image once SetImage returns 0, hence the release. If a step fails, the
        // unique_ptr frees the new image and the bar keeps what it had.
        if (skin && m_pBar->Width() > 0 && m_pBar->Height() > 0 &&
            made->Create(int32_t(m_pBar->Width()), int32_t(m_pBar->Height())) == 0 &&
            CStretcher::ConstructFromEdges(made.get(), skin, 1, 0) == 0 && m_pBar->SetImage(made.get(), 0, 0) == 0)
            (void)made.release();
        (void)m_pBar->AlphaChanged(0);
    }
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu), 0);
    // Excluding the whole bar makes it start out empty.
    if (CWidgetEffectBase* fill = Fill())
    {
        (void)fill->WidgetChanged();
        (void)fill->ResetExclusion(0);
        (void)fill->AddExclusion(gCRect(0, 0, m_pBar->Width(), m_pBar->Height()), 0);
    }
    if (m_pXForm)
    {
        CWidget::CPositioner place;
        place.m_fXCentre = 1;
        place.m_fYCentre = 1;
        (void)m_pXForm->SetRelativePosition(place, CXFormWidget::eMainWindowRoot, 0);
    }
    return AdvanceProgress(0.0f, 0);
}

long CQK2Progress::AdvanceProgress(float fraction, long redraw)
{
    // Written as a negated test so that not-a-number, which fails every comparison, also becomes
    // 0; a plain test for less than 0 would let it through.
    if (!(fraction >= 0.0f))
        fraction = 0.0f;
    if (fraction > 1.0f)
        fraction = 1.0f;
    if (fraction == m_rProgress)
        return 0;
    m_rProgress = fraction;
    if (m_pPercent)
    {
        gCString text;
        text += progresspane::RoundHalfAway(fraction * 100.0f);
        text += progresspane::AppString(kPercentUnits);
        (void)m_pPercent->SetText(text, 1, 0);
    }
    if (CWidgetEffectBase* fill = Fill())
    {
        (void)fill->ResetExclusion(0);
        // On a bar 200 wide, 0.25 gives 50, so 50 to 200 is excluded. When full, the exclusion
        // just cleared is not replaced.
        const long filled = progresspane::RoundHalfAway(fraction * float(m_pBar->Width()));
        if (filled < m_pBar->Width())
            (void)fill->AddExclusion(gCRect(int32_t(filled), 0, m_pBar->Width(), m_pBar->Height()), 0);
    }
    if (redraw && m_pPlatter)
        (void)m_pPlatter->PassRedraw();
    LetWindowsRepaint();
    if (CTestLog::IsOn())
        CTestLog::Line(("progress " + std::to_string(progresspane::RoundHalfAway(fraction * 100.0f))).c_str());
    return 0;
}

long CQK2Progress::UpdatePanelStyle(CPixel colour, long)
{
    auto* fill = dynamic_cast<CWidgetEffectGradient*>(Fill());
    if (!fill)
        return 0;
    float hue = 0.0f;
    float lightness = 0.0f;
    float saturation = 0.0f;
    CColourSpace::RGBtoHLS(float((colour.Value() >> 16) & 0xFF) / 255.0f, float((colour.Value() >> 8) & 0xFF) / 255.0f,
                           float(colour.Value() & 0xFF) / 255.0f, hue, lightness, saturation);
    // A nearly grey colour is swapped for a fixed light grey with its own blend mode. Both
    // gradient stops get the same tint, so the fill is one flat colour.
    const bool dull = saturation < 0.2f;
    const CPixel tint = dull ? CPixel(0xFFD0D0D0u) : colour;
    fill->Gradient().SetColourAtIndex(0, tint);
    fill->Gradient().SetColourAtIndex(1, tint);
    (void)fill->SetBlendMode(dull ? 5 : 27, 0);
    (void)fill->GradientChanged(0);
    return 0;
}
