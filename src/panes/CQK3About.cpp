#include "CQK3About.h"

#include <cmath>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CImWidget.h"
#include "CQK2Button.h"
#include "CQK3PushButton.h"
#include "CQK3UIManagerFace.h"
#include "CTimer.h"
#include "CTxWidget.h"
#include "CVTLApp.h"
#include "MessageIds.h"
#include "PodPaneSupport.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFRelative.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCResourceIndex.h"
#include "gCStringTable.h"

namespace
{
constexpr uint32_t kKeyEnter = 3;
constexpr uint32_t kKeyReturn = 13;
constexpr uint32_t kKeyEscape = 27;
// A text widget fits when it is this much narrower than its parent.
constexpr int32_t kFitMargin = 6;
constexpr int kMaxShrink = 6;
constexpr float kSmallestPoints = 10.0f;

// Every "_" a line break: the credits' texts carry their breaks so.
gCString Breaks(gCString text)
{
    (void)text.Replace(u'_', u'\r');
    return text;
}

bool Hidden(const gCString& text)
{
    return podpane::StartsWith(text, u"%%");
}
} // namespace

CQK3About::CQK3About()
{
    m_nPanelID = kPanelID;
    m_nTitleID = kPanelID;
    m_fModal = 1;
    m_fTitleMenu = 0;
    m_fDestroyOnHide = 1;
}

CQK3About::~CQK3About()
{
    // The procedures that name this pane go before it does, whatever the
    // widgets' own end.
    if (m_pXForm)
        (void)m_pXForm->SetKeyDown(nullptr, nullptr);
    if (m_pRoot)
        (void)m_pRoot->SetHeartbeat(nullptr, nullptr);
    CQK2Control::DeleteAllIn(m_aControls);
}

// --- Texts ---

gCString CQK3About::VersionText()
{
    const gCString version = podpane::AppString(kVersionString, 1);
    if (Hidden(version))
        return gCString();
    const gCString suffix = podpane::AppString(kVersionString, 0);
    if (suffix.GetLength() >= 2 && !Hidden(suffix))
        return version + gCString(u" ") + suffix;
    return version;
}

std::unique_ptr<gCStringTable> CQK3About::LoadProviderTable()
{
    auto* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp);
    if (!app)
        return nullptr;
    const gCString name(u"provider.gsf");
    gCFile file;
    bool opened = false;
    gCFolderRef folder;
    gCFRef ref;
    if (!app->GetCurrentPigmoraLanguageFolder(&folder) && !folder.GetFileRef(name, ref) && ref.Exists())
        opened = !file.Open(&ref, 1);
    if (!opened && !app->GetPigmoraLanguageResourceFolder(&folder) && !folder.GetFileRef(name, ref) && ref.Exists())
        opened = !file.Open(&ref, 1);
    if (!opened)
        return nullptr;
    std::unique_ptr<gCStringTable> table(gCStringTable::CreateFromRes(&file, 1));
    (void)file.Close();
    return table;
}

gCString CQK3About::CreditsText(const gCStringTable* provider)
{
    gCString credits;
    for (uint32_t id = kFirstCredit; id <= kLastCredit; ++id)
    {
        if (id == kSkippedCredit)
            continue;
        const gCString line = podpane::AppString(id);
        if (Hidden(line) || podpane::StartsWith(line, u"##"))
            continue;
        credits += Breaks(line);
        if (id != kProviderAfter)
            continue;
        gCString credit = provider ? provider->GetString(gCString(u"OEM_Credit"), 0) : gCString();
        if (!credit.IsEmpty() && !Hidden(credit))
        {
            const gCString twoBreaks(u"__");
            if (credit.GetLength() < 2 || credit.GetRight(2) != twoBreaks)
                credit += twoBreaks;
            credits += Breaks(credit);
        }
        const gCString follower = podpane::AppString(kProviderFollower);
        if (!follower.IsEmpty() && !Hidden(follower))
            credits += Breaks(follower);
    }
    return credits;
}

// --- Set-up ---

long CQK3About::LocalSetup(int64_t)
{
    if (!m_pRoot || !m_pXForm)
        return 0;
    (void)m_pXForm->SetKeyDown(&CQK3About::RootKey, this);
    (void)m_pRoot->SetHeartbeat(&CQK3About::LocalAnimationHeart, this);
    for (int32_t id : {kOKButton, kWebButton})
        if (CWidget* widget = m_pRoot->FindByID(uint32_t(id)))
            (void)podpane::Bind(m_aControls, new CQK3PushButton, widget, this,
                                id == kOKButton ? int64_t(kOKLabel) : int64_t(kWebButton), -1);
    if (auto* version = dynamic_cast<CTxWidget*>(m_pRoot->FindByID(kVersionText)))
        (void)version->SetText(VersionText(), 1, 0);
    FitTexts();
    SetupCredits();
    AddLogo();
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu), 0);
    return 0;
}

void CQK3About::FitTexts()
{
    for (int32_t id = kFirstFitted; id <= kLastFitted; ++id)
    {
        auto* text = dynamic_cast<CTxWidget*>(m_pRoot->FindByID(uint32_t(id)));
        CWidget* parent = text ? text->Parent() : nullptr;
        if (!parent || text->Width() <= parent->Width() - kFitMargin)
            continue;
        for (int k = 0; k < kMaxShrink; ++k)
        {
            if (text->Width() <= parent->Width() - kFitMargin || text->FontPointHeight() < kSmallestPoints)
                break;
            (void)text->SetFontPointHeight(text->FontPointHeight() - 1.0f, 1, 0);
        }
        // Smaller type sits lower, so that the base lines stay together.
        const long points = std::lround(text->FontPointHeight());
        const long offset = points == 9 || points == 10 ? 2 : points == 11 || points == 12 ? 1 : points == 13 ? 0 : -1;
        if (offset >= 0)
            (void)text->SetYPos(text->ClientRect().top + offset, 0);
    }
}

void CQK3About::SetupCredits()
{
    auto* credits = dynamic_cast<CTxWidget*>(m_pRoot->FindByID(kCredits));
    if (!credits)
        return;
    const std::unique_ptr<gCStringTable> provider = LoadProviderTable();
    const gCString text = CreditsText(provider.get());
    const long height = credits->TextRenderer()->CalcTextHeight(text, credits->Width());
    if (height > 0)
        (void)credits->SetHeight(height, 0);
    (void)credits->SetText(text, 1, 0);
    m_pCreditsText = credits;
    m_pScrollTimer = std::make_unique<CTimer>();
    (void)podpane::Bind(m_aControls, new CQK2Button, credits, this, 0, -1);
    (void)credits->EnableEvent(CWidget::kEventButtonL, 1);
}

void CQK3About::AddLogo()
{
    gCFRelative logoFile(gCString(u"Resources:provider.grf"), 0);
    gCFile file;
    if (file.Open(&logoFile, 1))
        return;
    gCResourceIndex index;
    if (!index.SetupIndex(&file))
        if (CImWidget* logo = CImWidget::CreateFromRes(gCString(u"OEM_AboutLogo"), &file, &index))
            if (m_pRoot->AddChild(logo, 0))
                delete logo;
    (void)file.Close();
}

// --- Showing ---

long CQK3About::PrepareForShow(long, long, int64_t)
{
    (void)ResetAnimations();
    m_nScrollState = kPausing;
    if (m_pCreditsText)
        (void)m_pCreditsText->SetYPos(0, 0);
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu), 0);
    if (m_pXForm)
    {
        CWidget::CPositioner place;
        place.m_fXCentre = 1;
        place.m_fYCentre = 1;
        (void)m_pXForm->SetRelativePosition(place, CXFormWidget::eMainWindowRoot, 0);
    }
    (void)SetUIData(msgPlaySound, this, kAppearSound);
    return 0;
}

long CQK3About::DoPostShowOperations()
{
    if (m_pScrollTimer)
        m_pScrollTimer->StartTimer();
    return 0;
}

long CQK3About::ResetAnimations()
{
    CQK2Control::ResetAnimationsOf(m_aControls);
    return 0;
}

long CQK3About::UpdatePanelStyle(CPixel colour, long redraw)
{
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        (void)m_aControls[k]->UpdateCustomColourItems(colour, 0);
    if (redraw && m_pRoot)
        (void)m_pRoot->PassRedraw();
    return 0;
}

// --- Input ---

long CQK3About::ProcessData(uint32_t id, const void* data, int64_t, long)
{
    // Only its own controls: the pane messages (colour, scale, window size)
    // leave the box as it was shown.
    auto* control = const_cast<CQK2Control*>(static_cast<const CQK2Control*>(data));
    if (id == msgControlClicked)
        return HandleButton(control), 0;
    if (id == msgControlPressed)
        return HandleButtonDown(control);
    return 0;
}

long CQK3About::HandleButton(CQK2Control* control)
{
    if (!control)
        return 0;
    if (control->ID() == kOKButton)
        return Hide(1, 1, 0);
    if (control->ID() == kWebButton)
    {
        const gCString address = podpane::AppString(kWebAddress);
        if (Hidden(address))
            return 0;
        if (long r = gCFileIO::URLExecute(address))
            ReportError(r, podpane::AppString(kWebFailed));
    }
    return 0;
}

long CQK3About::HandleButtonDown(CQK2Control* control)
{
    if (!control || control->ID() != kCredits || !m_pCreditsText)
        return 0;
    CAppBase* app = CAppBase::m_pApp;
    CWidget* parent = m_pCreditsText->Parent();
    if (!app || !parent)
        return 2;
    const long h = m_pCreditsText->Height(), H = parent->Height();
    int32_t lastY = app->CursorLoc().y;
    bool moved = false;
    CBackdrop* backdrop = m_pCreditsText->Backdrop();
    if (backdrop)
        (void)backdrop->DoModal(m_pCreditsText);
    const CLifeToken::CCheck live = LiveCheck();
    while (app->LButtonStillDown())
    {
        (void)app->AppHeartbeat();
        if (!live())
            return 2;
        const int32_t y = app->CursorLoc().y;
        if (y == lastY)
            continue;
        const long top = m_pCreditsText->ClientRect().top;
        const long wanted = std::min(std::max(top + long(y - lastY), H - h), 0L);
        if (wanted != top)
        {
            (void)m_pCreditsText->SetYPos(wanted, 1);
            moved = true;
        }
        lastY = y;
    }
    if (backdrop)
        (void)backdrop->EndModal();
    if (m_pScrollTimer)
    {
        m_nScrollState = moved ? kScrollingOut : kPausing;
        m_pScrollTimer->StartTimer();
    }
    return 2;
}

long CQK3About::RootKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    auto* about = static_cast<CQK3About*>(context);
    if (key == kKeyEnter || key == kKeyReturn || key == kKeyEscape)
    {
        handled = widget;
        return about->Hide(1, 1, 0);
    }
    handled = nullptr;
    return 0;
}

long CQK3About::LocalAnimationHeart(void* context, CWidget*)
{
    auto* about = static_cast<CQK3About*>(context);
    CTxWidget* credits = about->m_pCreditsText;
    CTimer* timer = about->m_pScrollTimer.get();
    CWidget* parent = credits ? credits->Parent() : nullptr;
    if (!timer || !parent)
        return 0;
    const uint32_t elapsed = timer->ElapsedMilliSeconds();
    switch (about->m_nScrollState)
    {
    case kPausing:
        if (elapsed > kPauseMs)
        {
            about->m_nScrollState = kScrollingOut;
            timer->StartTimer();
        }
        return 0;
    case kScrollingOut:
    case kScrollingIn:
        if (elapsed <= kStepMs)
            return 0;
        // One pixel a step, however late the beat.
        (void)credits->SetYPos(credits->ClientRect().top - 1, 0);
        if (about->m_nScrollState == kScrollingOut && credits->ClientRect().bottom <= 0)
        {
            (void)credits->SetYPos(parent->Height(), 0);
            about->m_nScrollState = kScrollingIn;
        }
        else if (about->m_nScrollState == kScrollingIn && credits->ClientRect().top <= 0)
            about->m_nScrollState = kPausing;
        timer->StartTimer();
        if (about->m_pRoot)
            (void)about->m_pRoot->PassRedraw();
        return 0;
    default:
        return 0;
    }
}
