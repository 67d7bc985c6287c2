/*
 * Turns the application's progress messages into a running light. LocalSetup registers the pane as
 * a message target and finds the segment row. After that Message drives everything: an open
 * message shows the pane with its colour, title, width and place set by PrepareForShow, a position
 * message paints the light and stores the next step, and a close message hides the pane. The
 * running state sits in the row's user data, so a pane without that row still shows its title.
 * Window events are pumped by hand after showing and after a step, so that the windows can repaint
 * while the operation goes on.
 */
#include "CQK2Busy.h"

#include <algorithm>

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CColourSpace.h"
#include "CQK3UIManagerFace.h"
#include "gCProgress.h"
#include "gCStringTable.h"

CQK2Busy::CQK2Busy()
{
    m_nPanelID = kPanelID;
    m_fTitleMenu = 0;
    m_fCloseButton = 0;
}

CQK2Busy::~CQK2Busy()
{
    // The flag is set only after a successful registration, so a pane that never joined does not
    // try to leave.
    if (m_fMessageTarget && CAppBase::m_pApp)
        CAppBase::m_pApp->RemoveMessageTarget(this);
}

long CQK2Busy::LocalSetup(int64_t)
{
    if (m_pXForm)
        (void)m_pXForm->SetKeyDown(&CQK2Busy::RootKey, this);
    if (CAppBase* app = CAppBase::m_pApp; app && !m_fMessageTarget)
        m_fMessageTarget = app->AddMessageTarget(this) == 0 ? 1 : 0;
    m_pSegments = m_pRoot ? m_pRoot->FindByID(kSegmentsID) : nullptr;
    m_pSide = m_pRoot ? m_pRoot->FindByID(kSideID) : nullptr;
    return 0;
}

long CQK2Busy::RootKey(void*, CWidget* widget, CWidget*& handled, uint32_t)
{
    // Naming the widget as the handler claims the key, so it has no effect here.
    handled = widget;
    return 0;
}

uint32_t CQK2Busy::LightFor(uint32_t colour)
{
    float hue = 0.0f;
    float lightness = 0.0f;
    float saturation = 0.0f;
    // Alpha takes no part in the hue but stays in the colour handed back. The test below is
    // strict: a hue of exactly 0.8 keeps its colour.
    CColourSpace::RGBtoHLS(float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                           float(colour & 0xFF) / 255.0f, hue, lightness, saturation);
    return hue > kGreyHue ? kGreyLight : colour;
}

namespace busypane
{
void Tint(CWidget* segment, uint32_t colour)
{
    // A child of another kind is left unpainted but still counts as a step of the run.
    if (auto* coloured = dynamic_cast<CCoWidget*>(segment))
        (void)coloured->SetClientColour(CPixel(colour), 0);
}
} // namespace busypane

void CQK2Busy::ResetAnimations()
{
    if (!m_pSegments)
        return;
    const uint32_t light = m_pSegments->GetUserData(1);
    for (long k = 0; k < m_pSegments->ChildCount(); ++k)
        busypane::Tint(m_pSegments->Child(k), k == 0 ? light : 0);
    (void)m_pSegments->SetUserData(0, 0);
    (void)m_pSegments->SetUserData(2, 0);
}

long CQK2Busy::PrepareForShow(long, long, int64_t value)
{
    CQK3UIManagerFace* ui = UIManager();
    // The colour must be stored before ResetAnimations, which reads it back from slot 1 to paint
    // the first segment.
    if (m_pSegments)
        (void)m_pSegments->SetUserData(1, LightFor(ui ? ui->PanelColour() : 0xFFD3FF4Cu));
    ResetAnimations();
    const auto* given = reinterpret_cast<const gCString*>(intptr_t(value));
    gCString title = given ? *given : gCString();
    if (title.IsEmpty())
    {
        gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
        title = table ? table->GetString(kDefaultTitle, 0) : gCString();
    }
    (void)SetTitle(title, 0);
    CWidget* titleText = m_pPlatter ? m_pPlatter->FindByID(kTitleTextID) : nullptr;
    long width = titleText ? titleText->Width() : 0;
    // The pane is never narrower than its side part and segments plus 30: a title of 120 with
    // parts of 60 and 100 gives 190.
    if (m_pSide && m_pSegments)
        width = std::max<long>(width, m_pSide->Width() + m_pSegments->Width() + 30);
    if (m_pRoot && width != m_pRoot->Width())
        (void)SetWidth(width, 0);
    if (m_pXForm)
    {
        CWidget::CPositioner place;
        place.m_fXCentre = 1;
        place.m_fYCentre = 1;
        (void)m_pXForm->SetRelativePosition(place, CXFormWidget::eMainWindowRoot, 0);
    }
    return 0;
}

void CQK2Busy::LetWindowsRepaint()
{
    if (CAppBase* app = CAppBase::m_pApp)
        for (int k = 0; k < kPumps; ++k)
            (void)app->PumpWindowEvents();
}

long CQK2Busy::Message(uint32_t id, void* data, uint64_t)
{
    switch (id)
    {
    case gCProgress::kOpen:
    {
        const auto* progress = static_cast<const gCProgress*>(data);
        if (!progress || progress->GetMode() != 1)
            return 0;
        // The title is a local whose address travels through Show; PrepareForShow copies the
        // string while it still exists.
        gCString title = progress->GetTitle();
        (void)Show(0, 1, int64_t(reinterpret_cast<intptr_t>(&title)), nullptr);
        LetWindowsRepaint();
        return 0;
    }
    case gCProgress::kPosition:
    {
        const auto* progress = static_cast<const gCProgress*>(data);
        // Only the busy kind's positions move the light; a bar's progress is
        // the progress pane's.
        if (!progress || progress->GetMode() != 1 || !Visible())
            return 0;
        if (CAppBase* app = CAppBase::m_pApp)
            app->KeepAlive();
        if (!m_pSegments || m_pSegments->ChildCount() == 0)
        {
            LetWindowsRepaint();
            return 0;
        }
        const long count = m_pSegments->ChildCount();
        // The stored index is the segment to paint now; the step for the next message is worked
        // out after painting. With four segments the messages light 0, 1, 2, 3, 2, 1, 0, 1.
        long lit = long(m_pSegments->GetUserData(0));
        // Keeps a stored index valid should the row have fewer segments than before.
        if (lit >= count)
            lit = count - 1;
        const uint32_t light = m_pSegments->GetUserData(1);
        for (long k = 0; k < count; ++k)
            busypane::Tint(m_pSegments->Child(k), k == lit ? light : kUnlit);
        (void)m_pSegments->PassRedraw();
        uint32_t direction = m_pSegments->GetUserData(2);
        if (count == 1)
            lit = 0;
        else if (lit == 0)
        {
            direction = 0;
            lit = 1;
        }
        else if (lit + 1 == count)
        {
            direction = 1;
            --lit;
        }
        else
            lit += direction == 0 ? 1 : -1;
        (void)m_pSegments->SetUserData(0, uint32_t(lit));
        (void)m_pSegments->SetUserData(2, direction);
        LetWindowsRepaint();
        return 0;
    }
    case gCProgress::kClose:
        if (Visible())
            (void)Hide(0, 1, 0);
        return 0;
    default:
        return 0;
    }
}
