// The gradient editor: set-up, showing and hiding, the working gradient and
// its preview.
#include "CQK4GradientPane.h"

#include <new>

#include "CCoWidget.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3PushButton.h"
#include "CQK4GradientPoint.h"
#include "CVTLBackbone.h"
#include "GradientSupport.h"
#include "MessageIds.h"
#include "SwatchManagerSupport.h"

namespace gradientpane
{
// Used to send the address of a local pointer in a message's value: the receiver either fills that
// pointer in or reads the gradient through it, during the call.
int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// The gradient's colour there, each channel held to 0..1.
C3RPoint ColourAt(const CGradientManager::CQKGradient& gradient, float position)
{
    const CGradientManager::SRGBA c = gradient.PointAt(position, 0);
    return C3RPoint(gradients::Unit(c.m_rRed), gradients::Unit(c.m_rGreen), gradients::Unit(c.m_rBlue));
}
} // namespace gradientpane

namespace gpane = gradientpane;

CQK4GradientPane::CQK4GradientPane()
{
    m_nContentsResource = kPanelID;
    m_nTitleID = int32_t(kTitleText);
    m_fModal = 1;
    m_fDestroyOnHide = 1;
    m_fTitleMenu = 0;
}

// The editor points go before the controls and widgets they point into.
CQK4GradientPane::~CQK4GradientPane()
{
    ClearGradientPoints(0);
}

CGradientManager* CQK4GradientPane::GradientManager() const
{
    auto* backbone = dynamic_cast<CVTLBackbone*>(CVTLBackboneFace::Current());
    return backbone ? dynamic_cast<CGradientManager*>(backbone->GradientManager()) : nullptr;
}

// --- Set-up ---

long CQK4GradientPane::SetupContents(int64_t)
{
    CWidget* contents = m_pContents;
    if (!contents)
        return 22;
    if (auto* shade = dynamic_cast<CCoWidget*>(contents->FindByID(kShadeID)))
        (void)GenerateShadedArea(nullptr, nullptr, 0, shade);
    // These three widgets are required, and a preview of another widget type counts as missing
    // because the cast gives null. The check comes before any control is added.
    m_pPreview = dynamic_cast<CImWidget*>(contents->FindByID(kPreviewID));
    m_pColourStrip = contents->FindByID(kColourStripID);
    m_pAlphaStrip = contents->FindByID(kAlphaStripID);
    if (!m_pPreview || !m_pColourStrip || !m_pAlphaStrip)
        return 22;
    // The preview draws into an opaque picture of its own size; the
    // gradient keeps its alpha, so a transparent one would show nothing.
    if (!m_pPreview->Image() && m_pPreview->Width() > 0 && m_pPreview->Height() > 0)
    {
        auto* picture = new CImage(m_pPreview->Width(), m_pPreview->Height());
        if (picture && picture->HasPixels())
        {
            {
                // Filled with opaque white, and the navigator ends with its block before the
                // picture is handed to the widget.
                CImNav nav(picture);
                nav.Fill(CPixel(0xFFFFFFFFu));
            }
            // A refused picture is deleted and set-up goes on; RenderGradient then answers 24 as
            // long as the preview has no picture.
            if (m_pPreview->SetImage(picture, 0, 0))
                delete picture;
        }
        else
            delete picture;
    }
    (void)AddControl(new CQK2Button, m_pColourStrip, 0, kColourStripID);
    (void)AddControl(new CQK2Button, m_pAlphaStrip, 0, kAlphaStripID);
    // Looked up from the root, not from the contents like the other controls. Without it the pane
    // simply has no menu button.
    if (CWidget* menu = m_pRoot ? m_pRoot->FindByID(kMenuButtonID) : nullptr)
        (void)AddControl(new CQK3PushButton, menu, kMenuArrow, kMenuButtonID);

    // The row is laid out from the widgets' real widths, with a gap of 5 after a label and 10
    // after a sample. If the first label ends at 50, its sample starts at 55; if that ends at 75,
    // the next label starts at 85. A missing widget leaves x alone, so the row closes up.
    long x = 10;
    for (int32_t id : {kMainLabelID, kMainSampleID, kSecondaryLabelID, kSecondarySampleID})
    {
        CWidget* widget = contents->FindByID(uint32_t(id));
        if (!widget)
            continue;
        (void)widget->SetXPos(x, 0);
        const bool sample = id == kMainSampleID || id == kSecondarySampleID;
        x = widget->ClientRect().right + (sample ? 10 : 5);
        if (sample)
            (void)AddControl(new CQK2Button, widget, 0, id);
    }

    gCString title = swatches::TableText(kTitleText);
    const long n = title.GetLength();
    // The text may end in three dots, which a title should not show: "Edit..." becomes "Edit". The
    // minimum length of 4 leaves a text of nothing but dots as it is, so the title is not cut to
    // nothing.
    if (n >= 4 && title.GetRight(3) == gCString(u"..."))
        title = title.GetLeft(n - 3);
    if (!title.IsEmpty())
        (void)SetTitle(title, 0);
    return 0;
}

// --- Showing and hiding ---

long CQK4GradientPane::PrepareForShow(long, long, int64_t value)
{
    const auto* gradient = reinterpret_cast<const CQKGradient*>(intptr_t(value));
    // The value is a gradient's address, or 0 for the backbone's current one. On failure the
    // samples are not updated and no sound is asked for.
    if (long r = SetGradientFromCurrent(gradient, 0))
        return r;
    (void)UpdateMainColourSample(-1, 0);
    (void)UpdateSecondaryColourSample(-1, 0);
    (void)SetUIData(msgPlaySound, this, kOpenSound);
    return 0;
}

long CQK4GradientPane::PrepareForHide(long, long, int64_t value)
{
    // The manager copies the working gradient during the call.
    if (value == kOKID && m_pGradient)
    {
        // Reached only when the pane is hidden with kOKID; any other value leaves the current
        // gradient untouched, and the edits are not passed on. The message wants the address of a
        // pointer, hence the local.
        CQKGradient* edited = m_pGradient.get();
        (void)SetBackboneData(msgCurrentGradient, this, gpane::At(&edited));
    }
    return 0;
}

// --- The working gradient ---

long CQK4GradientPane::SetGradientFromCurrent(const CQKGradient* gradient, long redraw)
{
    // The new gradient is completed as a separate object and takes its place only after a good
    // copy. Running out of memory gives null here, not an exception, and is reported as 24.
    std::unique_ptr<CQKGradient> working(new (std::nothrow) CQKGradient);
    long r = working ? 0 : 24;
    if (r == 0 && !gradient)
    {
        CQKGradient* current = nullptr;
        (void)GetBackboneData(msgCurrentGradient, this, gpane::At(&current));
        gradient = current;
        r = current ? 0 : 24;
    }
    // Copied before the old one goes: the source may be the old one.
    if (r == 0)
        r = working->Copy(*gradient) == 0 ? 0 : 24;
    // This runs after a failure too, which leaves the pane with no points and no working gradient;
    // RenderGradient then answers 6.
    ClearGradientPoints(1);
    m_pGradient.reset();
    if (r)
        return r;
    m_pGradient = std::move(working);
    // The order matters: the missing points are added first, so that SetUniqueIDs covers them too,
    // and the editor points are set up last from the finished lists. A failed drawing is ignored
    // and does not stop the editing.
    CompleteColours();
    CompleteAlphas();
    m_pGradient->SetUniqueIDs();
    (void)RenderGradient(0);
    return SetupGradientPoints(redraw);
}

void CQK4GradientPane::CompleteColours()
{
    // The working gradient is not tested for null, so this may be called only once it is in place,
    // as in SetGradientFromCurrent.
    CQKGradient& g = *m_pGradient;
    if (g.m_aColourPoints.GetSize() == 1)
    {
        CQKGradientPoint partner;
        // The partner goes to the end farther from the single point: one at 0.3 gets a partner at
        // 1, and one at exactly 0.5 gets it at 0.
        partner.m_rPosition = g.m_aColourPoints[0].m_rPosition < 0.5f ? 1.0f : 0.0f;
        partner.m_rMidpoint = 0.5f;
        partner.m_nColourSource = CQKGradientPoint::kOwnColour;
        // The colour is read before the partner is added, so the new point takes what the gradient
        // already shows at that end.
        partner.SetColour(gpane::ColourAt(g, partner.m_rPosition));
        (void)g.AddColourPoint(partner); // without it the list stays as it was
    }
    else if (g.m_aColourPoints.GetSize() == 0)
    {
        // With no points at all the gradient runs from the main to the secondary colour. The
        // points name their source instead of holding a colour of their own.
        CQKGradientPoint start, end;
        start.m_rPosition = 0.0f;
        start.m_nColourSource = CQKGradientPoint::kMainColour;
        end.m_rPosition = 1.0f;
        end.m_nColourSource = CQKGradientPoint::kSecondaryColour;
        (void)g.AddColourPoint(start);
        (void)g.AddColourPoint(end);
    }
}

void CQK4GradientPane::CompleteAlphas()
{
    CQKGradient& g = *m_pGradient;
    if (g.m_aAlphaPoints.GetSize() == 1)
    {
        CQKAlphaPoint partner;
        partner.m_rPosition = g.m_aAlphaPoints[0].m_rPosition < 0.5f ? 1.0f : 0.0f;
        // As with the colours, the partner takes the opacity the gradient already has there, held
        // to 0..1.
        partner.m_rOpacity = gradients::Unit(g.PointAt(partner.m_rPosition, 0).m_rAlpha);
        (void)g.AddAlphaPoint(partner);
    }
    else if (g.m_aAlphaPoints.GetSize() == 0)
    {
        // Only the end's position is set; the start's position and both opacities are the defaults
        // of CQKAlphaPoint.
        CQKAlphaPoint start, end;
        end.m_rPosition = 1.0f;
        (void)g.AddAlphaPoint(start);
        (void)g.AddAlphaPoint(end);
    }
}

long CQK4GradientPane::RenderGradient(long redraw)
{
    if (!m_pGradient || !m_pPreview)
        return 6;
    CImage* picture = m_pPreview->Image();
    // The picture is unpacked for drawing and not packed again here, so later redraws during
    // editing find it ready.
    if (!picture || (picture->IsCompressed() && picture->Decompress() != 0))
        return 24;
    long drawn = 0;
    {
        CImNav nav(picture);
        drawn = m_pGradient->RenderProxy(nav, 0, 1, 1);
    }
    // The preview is invalidated only after a good drawing; a failure gives 24 without asking for
    // a repaint.
    if (drawn)
        return 24;
    return m_pPreview->InvalidateTotal(redraw);
}

long CQK4GradientPane::UpdateLocalPanelStyle(CPixel colour)
{
    // Entries in the control list may be null, so each is tested. The results are dropped, so one
    // control's failure does not keep the others from the new colour.
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        if (m_aControls[k])
            (void)m_aControls[k]->UpdateCustomColourItems(colour, 0);
    return 0;
}
