// The pod colour picker's metal slider: its curved percentage label, its
// shading up to the metallic value, and the drag that sets the value; and
// the trace button's curved label.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCurvedLabel.h"
#include "CImNav8.h"
#include "CImWidget.h"
#include "CImage8.h"
#include "CMaskWidget.h"
#include "CQK3PodColourPicker.h"
#include "CQuarterGeometry.h"
#include "CResourcePool.h"
#include "CTextRenderer.h"
#include "CWidgetEffectShadow.h"
#include "CWidgetEffectTexture.h"
#include "MessageIds.h"
#include "gCFont.h"
#include "gCMaths.h"
#include "gCResourceIndex.h"
#include "gCStringTable.h"

namespace podmetal
{
constexpr CPixel kBlack = CPixel(0xFF000000u);

// The slider's label: its mask's opacity, and the ring its text is bent
// along (the text laid as if on a circle of radius 100 / 0.9).
constexpr uint32_t kLabelOpacity = 140;
constexpr double kLabelSpanPerPixel = 0.0045;
// The shading: black at this opacity, in the slider's first between-slot.
constexpr long kShadeOpacity = 77;
constexpr long kShadeSlot = 0;
// The edge of the shading is this wide (in angle value) at the centre and
// narrows outward.
constexpr double kShadeEdge = 0.008;

// The trace button's label: the interface's own font at this pixel height,
// the mask's opacity and the shadow under it.
constexpr const char16_t* kBaseFont = u"QK3_BaseFont";
constexpr long kTracePixelHeight = 24;
constexpr uint32_t kTraceOpacity = 180;
constexpr float kTraceShadowRadius = 3.0f;
constexpr long kTraceShadowOpacity = 140;
constexpr double kTraceRadiusShare = 5.0 / 5.75;
constexpr double kTraceSpanPerPixel = 0.375;

gCString AppString(uint32_t id, long field = 0)
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, field) : gCString();
}

template <class T> int64_t At(T* object)
{
    return int64_t(reinterpret_cast<intptr_t>(object));
}

// The text's width and its line height rounded, both 0 when the face cannot
// be had.
void Measure(CTextRenderer& renderer, const gCString& text, long& width, long& lineHeight)
{
    width = renderer.CalcTextWidth(text);
    lineHeight = RoundToLong(renderer.m_rLineHeight);
    if (width < 0 || lineHeight < 0)
        width = lineHeight = 0;
}

// A label mask over the whole of its owner: black at the opacity through its
// mask, visible, taking no input. Null when it cannot be sized.
std::unique_ptr<CMaskWidget> MakeLabelMask(CWidget& owner, uint32_t opacity)
{
    auto mask = std::make_unique<CMaskWidget>();
    (void)mask->SetClientColour(kBlack, 0);
    (void)mask->SetOpacity(opacity, 0);
    (void)mask->SetActive(0);
    (void)mask->SetVisibility(1, 0);
    if (mask->SetSize(owner.Width(), owner.Height(), 0) || !mask->Image() ||
        !mask->Image()->HasPixels())
        return nullptr;
    return mask;
}

// The mask's picture, plain and of the mask's size; null when it cannot be.
CImage8* MaskPicture(CMaskWidget& mask)
{
    if (mask.Compressed() && mask.DecompressImage())
        return nullptr;
    CImage8* image = mask.Image();
    if (!image || !image->HasPixels() || image->GetWidth() != mask.Width() ||
        image->GetHeight() != mask.Height())
        return nullptr;
    return image;
}
} // namespace podmetal

gCString CQK3PodColourPicker::MetallicLabel(float value)
{
    gCString text = podmetal::AppString(kMetalLabelText);
    text += u" ";
    text += gCString(std::to_string(RoundToLong(100.0 * double(value))).c_str());
    text += u"%";
    return text;
}

long CQK3PodColourPicker::RenderMetallicPercent(float value, long redraw)
{
    if (!m_pMetalSlider)
        return 0;
    if (long r = DrawMetalLabel(MetallicLabel(value)))
        return r;
    if (long r = DrawMetalShading(value))
        return r;
    (void)m_pMetalSlider->InvalidateTotal(
        redraw); // a repaint's trouble is the backdrop's to report
    return 0;
}

CMaskWidget* CQK3PodColourPicker::MetalLabelMask()
{
    if (!m_pMetalSlider)
        return nullptr;
    for (long k = 0; k < m_pMetalSlider->ChildCount(); ++k)
    {
        CWidget* child = m_pMetalSlider->Child(k);
        if (child && uint32_t(child->GetResourceID()) == uint32_t(kLabelMaskID))
            return dynamic_cast<CMaskWidget*>(child);
    }
    std::unique_ptr<CMaskWidget> mask =
        podmetal::MakeLabelMask(*m_pMetalSlider, podmetal::kLabelOpacity);
    if (!mask)
        return nullptr;
    mask->SetResourceID(kLabelMaskID);
    if (m_pMetalSlider->AddChild(mask.get(), 0))
        return nullptr;
    return mask.release(); // the slider's child from here
}

long CQK3PodColourPicker::DrawMetalLabel(const gCString& text)
{
    CMaskWidget* mask = MetalLabelMask();
    CImage8* picture = mask ? podmetal::MaskPicture(*mask) : nullptr;
    if (!picture)
        return 5;
    CTextRenderer renderer;
    renderer.m_csFontName = gCFont::ResourceFaceName(kLabelFont, podmetal::kBaseFont);
    renderer.m_rPointHeight = kLabelPoints;
    long width = 0, height = 0;
    podmetal::Measure(renderer, text, width, height);
    CImage8 lettering{int32_t(width), int32_t(height)};
    renderer.m_ptOrigin = gCRPoint(0, 0);
    // Without a face there is no lettering: the label is left empty rather
    // than showing what an earlier value wrote.
    if (!lettering.HasPixels() || renderer.RenderText(text, &lettering, 0) ||
        CCurvedLabel::Bend(lettering, *picture, kLabelInner, kLabelOuter,
                           podmetal::kLabelSpanPerPixel * double(width)))
        picture->Zero();
    (void)mask->AlphaChanged(0); // the slider is repainted whole after the shading
    return 0;
}

long CQK3PodColourPicker::DrawMetalShading(float value)
{
    const long w = m_pMetalSlider->Width(), h = m_pMetalSlider->Height();
    auto* shading =
        dynamic_cast<CWidgetEffectTexture*>(m_pMetalSlider->EffectBetween(podmetal::kShadeSlot));
    if (!shading)
    {
        auto made = std::make_unique<CWidgetEffectTexture>();
        (void)made->SetColour(podmetal::kBlack, 0);
        (void)made->Opacity(podmetal::kShadeOpacity, 0);
        shading = made.get();
        // A non-null effect in a slot that exists is the slider's whatever
        // its first repaint answers.
        (void)m_pMetalSlider->AddEffectB(made.release(), podmetal::kShadeSlot, 0);
        if (m_pMetalSlider->EffectBetween(podmetal::kShadeSlot) != shading)
            return 5;
    }
    auto* texture = dynamic_cast<CImage8*>(shading->Texture());
    if (!texture || texture->GetWidth() != w || texture->GetHeight() != h)
    {
        auto own = std::make_unique<CImage8>(int32_t(w), int32_t(h));
        if (!own->HasPixels())
            return 5;
        texture = own.get();
        (void)shading->SetTexture(own.release(), 0); // the effect's from here
    }
    CImNav8 nav(texture);
    if (!nav.IsLocked() || nav.m_nWidth <= 0 || nav.m_nHeight <= 0)
        return 5;
    const CQuarterGeometry quarter(nav.m_nWidth, nav.m_nHeight);
    const double n = nav.m_nWidth;
    const double a = value;
    for (int32_t row = 0; row < nav.m_nHeight; ++row)
    {
        unsigned char* bytes = nav.Row(row);
        for (int32_t column = 0; column < nav.m_nWidth; ++column)
        {
            if (!quarter.InRing(column, row, kShadeInner, n))
                continue;
            const double r = quarter.Radius(column, row);
            const double v = quarter.Angle(column, row);
            const double e = podmetal::kShadeEdge / std::exp(r / n);
            if (v < a - e)
                bytes[column] = 255;
            else if (v > a + e)
                bytes[column] = 0;
            else
                bytes[column] = (unsigned char)RoundToLong(255.0 * (a + e - v) / (2.0 * e));
        }
    }
    return 0;
}

// --- The drag ---

bool CQK3PodColourPicker::SetMetalFromPointer(gCPoint& previous)
{
    CAppBase* app = CAppBase::m_pApp;
    const CQuarterGeometry quarter(m_pMetalSlider->Width(), m_pMetalSlider->Height());
    if (!app || quarter.Degenerate())
        return false;
    gCPoint at = app->CursorLoc();
    m_pMetalSlider->DesktopToLocal(at);
    // Held to the slider first, so that the angle and with it the value
    // never leave 0 .. 1 wherever the pointer goes.
    at = gCPoint(int32_t(quarter.ClampColumn(at.x)), int32_t(quarter.ClampRow(at.y)));
    if (at == previous)
        return false;
    previous = at;
    float metallic = float(quarter.Angle(at.x, at.y));
    (void)SetBackboneData(msgSetCurrentMetallicity, this,
                          podmetal::At(&metallic)); // the backbone's announcement redraws
    return true;
}

long CQK3PodColourPicker::DoMetalSliderDrag()
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app || !m_pMetalSlider)
        return 2;
    CBackdrop* backdrop = m_pMetalSlider->Backdrop();
    const bool modal = backdrop && backdrop->DoModal(m_pMetalSlider) == 0;
    const CLifeToken::CCheck live = LiveCheck();
    gCPoint previous(-1, -1);
    for (EDragPass pass; (pass = NextDragPass(live)) != EDragPass::kEnd;)
    {
        if (pass == EDragPass::kGone)
            return 2;
        (void)SetMetalFromPointer(previous);
    }
    // Only the slider's own modal state is ended, never one opened above it.
    if (modal && CBackdrop::TopModal() == m_pMetalSlider)
        (void)backdrop->EndModal();
    return 2;
}

long CQK3PodColourPicker::DoMetalSliderDrag(gCPoint, long state)
{
    // The slider follows the pointer itself, not the gesture's point.
    if (state == 0)
        m_ptMetalOld = gCPoint(-1, -1);
    if (state != 0 && state != 1)
        return 2;
    CAppBase* app = CAppBase::m_pApp;
    if (!app || !m_pMetalSlider)
        return 2;
    const CLifeToken::CCheck live = LiveCheck();
    (void)app->AppHeartbeat();
    if (!live())
        return 2;
    (void)SetMetalFromPointer(m_ptMetalOld);
    return 2;
}

// --- The trace button's label ---

long CQK3PodColourPicker::AddTraceLabel(CWidget* button)
{
    // A button too small to hold a ring has no label.
    if (!button || button->Width() < 2 || button->Height() < 2)
        return 0;
    const gCString lines[2] = {podmetal::AppString(kTraceLabelText, 0),
                               podmetal::AppString(kTraceLabelText, 1)};
    CTextRenderer renderer;
    renderer.m_csFontName = gCString(podmetal::kBaseFont);
    renderer.m_nPixelHeight = podmetal::kTracePixelHeight;
    long widths[2] = {0, 0}, lineHeight = 0;
    podmetal::Measure(renderer, lines[0], widths[0], lineHeight);
    podmetal::Measure(renderer, lines[1], widths[1], lineHeight);
    const long textWidth = std::max(widths[0], widths[1]);
    const long textHeight = RoundToLong(2.0 * renderer.m_rLineHeight);
    CImage8 lettering{int32_t(textWidth), int32_t(textHeight)};
    if (!lettering.HasPixels())
        return 0; // no face, no lettering: the button keeps no label
    for (int k = 0; k < 2; ++k)
    {
        const gCRPoint at(double(textWidth - widths[k]) / 2.0,
                          k == 0 ? 0.0 : double(textHeight) / 2.0);
        if (renderer.DrawText(lines[k], &lettering, at, 0))
            return 0;
    }

    std::unique_ptr<CMaskWidget> mask = podmetal::MakeLabelMask(*button, podmetal::kTraceOpacity);
    if (!mask)
        return 0;
    auto shadow = std::make_unique<CWidgetEffectShadow>();
    (void)shadow->SetRadius(podmetal::kTraceShadowRadius, 0);
    (void)shadow->ShadowOffset(gCPoint(1, 1), 0);
    (void)shadow->Opacity(podmetal::kTraceShadowOpacity, 0);
    (void)mask->AddEffectU(shadow.release(), 0, 0); // the mask's from here, whatever it answers
    CImage8* picture = podmetal::MaskPicture(*mask);
    if (!picture || button->AddChild(mask.get(), 0))
        return 0;
    CMaskWidget* added = mask.release(); // the button's child from here

    const long outer = RoundToLong(podmetal::kTraceRadiusShare * double(button->Width()));
    const long thickness = long(std::floor(2.0 * double(textHeight) / 3.0));
    const double halfSpan = podmetal::kTraceSpanPerPixel * double(textWidth) / double(outer);
    if (CCurvedLabel::Bend(lettering, *picture, double(outer - thickness), double(outer), halfSpan))
        picture->Zero();
    (void)added->AlphaChanged(0); // the button is drawn whole when it is first shown
    return 0;
}
