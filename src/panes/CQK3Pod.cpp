/*
 * Fits out a pod's widget and gives it a background that depends on its size. LocalSetup drives
 * the rest in a fixed order: clicks, glow, label, icon, the derived class's LocalPodSetup, then
 * RebuildContents, whose answer it returns. The skin goes by a name made of width and height, so
 * pods of equal size share one picture. Where the string table, label or icon is absent its step
 * is skipped, and without a UI manager the glow takes a fixed colour.
 */
#include "CQK3Pod.h"

#include <cmath>
#include <memory>

#include "CAppBase.h"
#include "CImWidget.h"
#include "CImage8.h"
#include "CMaskWidget.h"
#include "CQK3PodManager.h"
#include "PaneLookups.h"
#include "CQK3UIManagerFace.h"
#include "CTimeStep.h"
#include "CTxWidget.h"
#include "CWidgetEffectGradient.h"
#include "gCStringTable.h"

namespace podparts
{
using namespace panelookup;

gCFile* PodResourceFile()
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->GetResourceFile() : nullptr;
}

gCResourceIndex* PodResourceIndex()
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->GetResourceIndex() : nullptr;
}

// Where a label lands by its size in whole points (rounded half away from
// zero): shrunk text sits a little lower, so its middle stays put.
int32_t LabelTop(float points)
{
    // Half sizes occur because the label shrinks by 0.5: 10.5 rounds to 11 and gives 0, 12.5
    // rounds to 13 and gives -1.
    switch (long(std::lround(points)))
    {
    case 9:
    case 10:
        return 1;
    case 11:
    case 12:
        return 0;
    default:
        return -1;
    }
}
} // namespace podparts
using namespace podparts;

CQK3Pod::~CQK3Pod()
{
    // A pod that goes in the middle of a drag must not be shown again at its
    // end through a pointer that dangles.
    if (auto* pods = dynamic_cast<CQK3PodManager*>(m_pTarget))
        pods->ForgetPod(this);
}

gCString CQK3Pod::SkinName(int32_t width, int32_t height)
{
    // A pod 40 wide and 30 high gets CQK4Pod_40x30.
    gCString name(u"CQK4Pod_");
    name += long(width);
    name += u"x";
    name += long(height);
    return name;
}

long CQK3Pod::LocalSetup(int64_t icon)
{
    (void)m_pRoot->SetButtonDownL(&ButtonClick, this);
    if (m_pRoot->EventsHandled() & CWidget::kEventButtonR)
        (void)m_pRoot->SetButtonDownR(&ButtonRClick, this);
    SetupGlow();
    SetupPodLabel();
    if (icon != 0)
        SetupPodIcon(int32_t(icon));
    (void)LocalPodSetup(icon);
    return RebuildContents(0);
}

void CQK3Pod::SetupGlow()
{
    // Cleared first, so that a failed AddEffectB leaves null here and not a pointer from an
    // earlier set-up.
    m_pHighlightEffect = nullptr;
    CQK3UIManagerFace* ui = UIManager();
    const CPixel colour(ui ? ui->PanelColour() : 0xFFD3FF4Cu);
    auto glow = std::make_unique<CWidgetEffectGradient>();
    // Both ends take the same colour, which makes the gradient a flat tint.
    glow->Gradient().SetColourAtIndex(0, colour);
    glow->Gradient().SetColourAtIndex(1, colour);
    (void)glow->SetBlendMode(kGlowMix, 0);
    (void)glow->GradientChanged(0);
    (void)glow->SetOpacity(0, 0);
    if (m_pRoot->AddEffectB(glow.get(), 0, 0))
    {
        // No glow, but the tip still shows.
        (void)m_pRoot->SetHeartbeat(&CQK2Control::DefaultTooltipHeart, this);
        (void)m_pRoot->SetHeartbeatDue(&CQK2Control::DefaultTooltipHeartDue);
        return;
    }
    m_pHighlightEffect = glow.release();
    (void)m_pRoot->DestroyUserObjectAt(0);
    auto ramp = std::make_unique<CTimeStep>(0.0f, 0.0f, 1.0f, 1.0f, 1);
    // SetUserObject answers non-zero for success, the reverse of AddEffectB above. ButtonHeart
    // goes in only once the ramp sits in slot 0; otherwise the ramp is freed here and the tooltip
    // heartbeat takes over.
    if (m_pRoot->SetUserObject(0, ramp.get()))
    {
        (void)ramp.release();
        (void)m_pRoot->SetHeartbeat(&ButtonHeart, this);
        (void)m_pRoot->SetHeartbeatDue(&ButtonHeartDue);
    }
    else
    {
        (void)m_pRoot->SetHeartbeat(&CQK2Control::DefaultTooltipHeart, this);
        (void)m_pRoot->SetHeartbeatDue(&CQK2Control::DefaultTooltipHeartDue);
    }
}

void CQK3Pod::SetupPodLabel()
{
    auto* label = dynamic_cast<CTxWidget*>(m_pRoot->FindByID(uint32_t(kLabelID)));
    if (!label)
        return;
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    if (table)
    {
        const gCString text = table->GetString(uint32_t(m_nID), 0);
        // A text that starts with %% is not used, and the label keeps what it had.
        if (text.GetLeft(2) != gCString(u"%%"))
            (void)label->SetText(text, 1, 1);
    }
    const int32_t room = m_pRoot->Width() - kLabelMargin;
    int32_t top = -1;
    if (label->Width() > room)
    {
        // The width is read again on each pass, as it changes with the font. From 12 points a
        // label that stays too wide stops at 9 after six steps; from 18 points the step limit ends
        // it at 12.
        for (int step = 0; step < kMaxShrinkSteps && label->Width() > room &&
                           label->FontPointHeight() > kSmallestLabelPoints;
             ++step)
            (void)label->SetFontPointHeight(label->FontPointHeight() - kShrinkStep, 1, 0);
        top = LabelTop(label->FontPointHeight());
    }
    (void)label->SetYPos(top, 0);
}

void CQK3Pod::SetupPodIcon(int32_t imageID)
{
    auto* icon = dynamic_cast<CMaskWidget*>(m_pRoot->FindByID(uint32_t(kIconID)));
    if (!icon)
        return;
    std::unique_ptr<CImage8> image(CImage8::CreateFromRes(imageID, PodResourceFile(), PodResourceIndex()));
    if (!image)
        return;
    (void)icon->SetSize(image->GetWidth(), image->GetHeight(), 0);
    (void)icon->SetYPos(kIconCentreY - image->GetHeight() / 2, 0);
    // Zero means the widget took the image; on failure the unique_ptr still owns it and frees it.
    if (icon->SetImage(image.get(), 0, 0) == 0)
        (void)image.release();
}

long CQK3Pod::RebuildContents(long redraw)
{
    if (!m_fAutomaticSkin || !m_pRoot)
        return 0;
    const int32_t w = m_pRoot->Width(), h = m_pRoot->Height();
    ShowNamedPooledSkin(dynamic_cast<CImWidget*>(m_pRoot), SkinName(w, h), h == 30 ? kEdgeImage30 : kEdgeImage,
                        m_fHorizontal, redraw);
    return 0;
}
