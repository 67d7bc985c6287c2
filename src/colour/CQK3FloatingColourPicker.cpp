// The floating picker's set-up from its resource, showing it under the
// pointer, reporting the colour as it hides, and the cursor it holds while
// up. The pick itself: CQK3FloatingColourPickerSample.cpp.
#include "CQK3FloatingColourPicker.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CColourSpace.h"
#include "CDiamondPicker.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CPaletteWindow.h"
#include "CQK2CursorManagerFace.h"
#include "CQK3Control.h"
#include "CQK3UIManagerFace.h"
#include "CShowSystemCursor.h"
#include "CVTLApp.h"
#include "CXFormWidget.h"
#include "DiamondPickerMaths.h"
#include "DiamondPickerParts.h"
#include "MessageIds.h"
#include "PaneLookups.h"

using panelookup::Address;
using panelookup::At;

namespace floatingpicker
{
// Only what is nearly opaque of the panel picture is the pane's.
constexpr uint32_t kPlatterThreshold = 250;
// The ring's highlight: its own shape moved up this many rows.
constexpr float kGlossRows = 15.0f;
// The dot that marks lightness and saturation, and the triangle pointer
// with the radius of the circle its top is cut by.
constexpr long kDotSize = 8;
constexpr long kPointerWidth = 31;
constexpr long kPointerHeight = 27;
constexpr float kPointerCut = 65.0f;

uint32_t Channel(float v)
{
    return uint32_t(std::clamp<long>(diamondpicker::Round(double(v * 255.0f)), 0, 255));
}

void Rollover()
{
    CQK3UIManagerFace* ui = CAppBase::m_pApp ? CAppBase::m_pApp->m_pUIManager : nullptr;
    if (CQK2CursorManagerFace* cursors = ui ? ui->CursorManager() : nullptr)
        cursors->Rollover(nullptr, nullptr, 1);
}
} // namespace floatingpicker

CQK3FloatingColourPicker::CQK3FloatingColourPicker()
{
    m_nPanelID = kPanelID;
    m_fTitleBar = 0;
}

float CQK3FloatingColourPicker::RingHue(double dx, double dy)
{
    double f = std::atan2(dx, dy) / (2.0 * std::numbers::pi);
    f -= std::floor(f);
    double hue = (f - 0.1) / 0.8;
    hue -= std::floor(hue);
    return float(hue);
}

double CQK3FloatingColourPicker::HalfDiagonal() const
{
    return m_pDiamond ? double(m_pDiamond->Width()) / 2.0 - 2.0 : 0.0;
}

// --- Set-up ---

long CQK3FloatingColourPicker::LocalSetup(int64_t)
{
    if (!m_pXForm || !m_pRoot)
        return 0;
    if (m_pPlatter)
        (void)CopyPanelPicture(); // without it the pane is only its widgets
    m_pDiamond = dynamic_cast<CImWidget*>(m_pRoot->FindByID(kDiamondID));
    m_pHueRing = dynamic_cast<CImWidget*>(m_pRoot->FindByID(kRingID));
    m_pStartSwatch = dynamic_cast<CCoWidget*>(m_pRoot->FindByID(kStartSwatchID));
    m_pNewSwatch = dynamic_cast<CCoWidget*>(m_pRoot->FindByID(kNewSwatchID));
    if (m_pHueRing)
        DressRing();
    if (m_pDiamond)
    {
        CImNav nav(m_pDiamond->Image());
        diamondpicker::CutDiamond(nav, HalfDiagonal());
    }
    if (m_pDiamond)
        (void)m_pDiamond->AlphaChanged(0);
    if (long r = MakeCircleIndicator())
        return r;
    if (long r = MakeTriangle())
        return r;
    return m_pXForm->DoPostConstruction(0);
}

long CQK3FloatingColourPicker::CopyPanelPicture()
{
    if (long r = diamondpicker::CopyPictureInto(m_pPlatter, kPanelImage))
        return r;
    (void)m_pPlatter->SetOpaqueThreshold(floatingpicker::kPlatterThreshold);
    (void)m_pPlatter->CompressImage();
    (void)m_pPlatter->AlphaChanged(0);
    return 0;
}

void CQK3FloatingColourPicker::DressRing()
{
    CImage* image = m_pHueRing->Image();
    if (!image || !image->HasPixels() || m_pHueRing->DecompressImage())
        return;
    (void)CDiamondPicker::AddGloss(
        m_pHueRing, image, gCRPoint(0.0f, -floatingpicker::kGlossRows / float(image->GetHeight())),
        2);
    {
        CImNav nav(image);
        if (!nav.GetPixels())
            return;
        for (int32_t i = 0; i < nav.m_nHeight; ++i)
        {
            CPixel* row = nav.Row(i);
            for (int32_t j = 0; j < nav.m_nWidth; ++j)
            {
                if (!row[j].A())
                    continue;
                float red, green, blue;
                CColourSpace::HLStoRGB(RingHue(j - kRingCentre, i - kRingCentre), 0.5f, 1.0f, red,
                                       green, blue);
                row[j] = CPixel(row[j].A(), floatingpicker::Channel(red),
                                floatingpicker::Channel(green), floatingpicker::Channel(blue));
            }
        }
    }
    diamondpicker::AddCutout(m_pHueRing, 5.0f, gCPoint(0, 0), 0);
    diamondpicker::AddWash(m_pHueRing, 25, 1);
    // A ring is mostly transparent runs, and its colours never change.
    (void)m_pHueRing->CompressImage();
}

long CQK3FloatingColourPicker::MakeCircleIndicator()
{
    if (m_pCircleIndicator)
        return 0;
    long r = 0;
    std::unique_ptr<CImWidget> dot =
        diamondpicker::Sized<CImWidget>(floatingpicker::kDotSize, floatingpicker::kDotSize,
                                        m_pRoot->Width() / 2, m_pRoot->Height() / 2, r);
    if (!dot)
        return 5;
    (void)dot->SetVisibility(1, 0);
    (void)dot->SetActive(0);
    if (CQK3Control::CreateAlphaCircle(dot->Image(), 1.0f, 0.98f))
        return 5;
    (void)dot->AlphaChanged(0);
    diamondpicker::AddShadow(dot.get(), 220);
    if (m_pRoot->AddChild(dot.get(), 0))
        return 5;
    m_pCircleIndicator = dot.release();
    return 0;
}

long CQK3FloatingColourPicker::MakeTriangle()
{
    if (m_pTriangle)
        return 0;
    long r = 0;
    std::unique_ptr<CImWidget> pointer = diamondpicker::Sized<CImWidget>(
        floatingpicker::kPointerWidth, floatingpicker::kPointerHeight, 0, 0, r);
    if (!pointer)
        return 5;
    (void)pointer->SetVisibility(1, 0);
    (void)pointer->SetActive(0);
    if (diamondpicker::PaintTriangle(pointer->Image(), floatingpicker::kPointerCut))
        return 5;
    (void)pointer->AlphaChanged(0);
    diamondpicker::AddCutout(pointer.get(), 5.0f, gCPoint(0, 0), 0);

    std::unique_ptr<CXFormWidget> holder(new CXFormWidget);
    if (!holder)
        return 5;
    (void)holder->SetVisibility(1, 0);
    (void)holder->SetActive(0);
    (void)holder->SetOpacity(204, 0);
    if (holder->AddChild(pointer.get(), 0))
        return 5;
    (void)pointer.release();
    if (holder->SetContainerSize(floatingpicker::kPointerWidth, floatingpicker::kPointerHeight,
                                 0) ||
        holder->SetScale(1.0f, 0, 0, 0) ||
        holder->SetOrigin(gCRPoint(float(m_pRoot->Width()) / 2.0f, float(m_pRoot->Height()) / 2.0f),
                          1, 0))
        return 5;
    diamondpicker::AddWash(holder.get(), 77, 0);
    if (m_pRoot->AddChild(holder.get(), 0))
        return 5;
    m_pTriangle = holder.release();
    return 0;
}

void CQK3FloatingColourPicker::ForgetWidgets()
{
    m_pDiamond = m_pHueRing = m_pCircleIndicator = nullptr;
    m_pStartSwatch = m_pNewSwatch = nullptr;
    m_pTriangle = nullptr;
}

long CQK3FloatingColourPicker::ProcessLocalData(uint32_t id, const void*, int64_t, long)
{
    // The pane takes no messages of its own; it only forgets its widgets
    // before the base deletes them.
    if (id == msgDeleteAllPanels)
        ForgetWidgets();
    return 0;
}

// --- Showing and hiding ---

long CQK3FloatingColourPicker::PrepareForShow(long, long, int64_t value)
{
    const auto* start = Address<const CColourHi::CColourPoint>(value);
    if (!start)
        return 6;
    m_colStart = *start;
    m_colStart.m_rAlpha = 1.0f;
    m_colCurrent = m_colStart;
    m_fHadTarget = m_pTarget != nullptr;
    PlaceUnderPointer();
    if (m_pStartSwatch)
        (void)m_pStartSwatch->SetClientColour(m_colCurrent.Pixel(), 0);
    ShowCurrent();
    (void)RenderDiamondColourPicker(0); // a diamond without pixels shows nothing to pick
    return 0;
}

void CQK3FloatingColourPicker::PlaceUnderPointer()
{
    CAppBase* app = CAppBase::m_pApp;
    CWidget* anchor = m_pStartSwatch ? static_cast<CWidget*>(m_pStartSwatch) : m_pRoot;
    if (!app || !anchor || !m_pXForm)
        return;
    // Where the anchor's centre is now, whatever the pane's scale and turn:
    // the pane moves by what separates it from the pointer.
    gCPoint centre(anchor->Width() / 2, anchor->Height() / 2);
    anchor->LocalToDesktop(centre);
    const gCPoint pointer = app->CursorLoc();
    const int32_t dx = pointer.x - centre.x, dy = pointer.y - centre.y;
    if (m_pPaletteWindow)
    {
        const gCPoint at = m_pPaletteWindow->Position();
        (void)m_pPaletteWindow->SetPosition(long(at.x + dx), long(at.y + dy), 0);
    }
    else
        (void)m_pXForm->SetOriginRelative(gCRPoint(float(dx), float(dy)), 1, 0);
}

long CQK3FloatingColourPicker::PrepareForHide(long, long, int64_t value)
{
    if (value)
        return 0;
    gCCmdTarget* to = m_pTarget;
    if (!to && !m_fHadTarget)
        to = UIManager();
    if (!to)
        return 0;
    CColourHi::CColourPoint colour = m_colCurrent;
    // The receiver tells its own request from others' by finding itself as
    // the data; what it does with the colour is its own to report.
    (void)to->ProcessData(msgFloatingColourChosen, to, At(&colour), 1);
    return 0;
}

long CQK3FloatingColourPicker::DoPostShowOperations()
{
    const CLifeToken::CCheck live = LiveCheck();
    (void)DoSampleLoop();
    if (live())
        ReleaseModalCursor();
    return 0;
}

void CQK3FloatingColourPicker::ReleaseModalCursor()
{
    delete m_pShowCursor;
    m_pShowCursor = nullptr;
    // Only the count this pane raised: another pane's stays.
    if (m_fCountedModal)
    {
        if (auto* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp))
            app->LowerModalDisplays();
        m_fCountedModal = 0;
    }
}

long CQK3FloatingColourPicker::TargetOpacityReached()
{
    if (m_nFadeAction != kFadeShowComplete)
        return CQK3Pane::TargetOpacityReached();
    m_nFadeAction = kFadeNothing;
    // A pick released before the fade ended has put the pane away: nothing
    // is taken then that no one would give back.
    if (!m_fShown || !m_pXForm || !m_pXForm->Visible())
        return 0;
    if (m_pPaletteWindow)
        (void)m_pPaletteWindow->BringToFront();
    TakeModalCursor();
    floatingpicker::Rollover();
    if (CAppBase* app = CAppBase::m_pApp)
        (void)app->CursorHeartbeat();
    return 0;
}

void CQK3FloatingColourPicker::ShowCurrent()
{
    if (!m_pNewSwatch)
        return;
    CPixel shown = m_colCurrent.Pixel();
    shown.SetAlpha(0xFF);
    (void)m_pNewSwatch->SetClientColour(shown, 0);
}
