#include "CQK2CustomColour.h"

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Control.h"
#include "CQK3CustomPickerManagerFace.h"
#include "CQK3PushButton.h"
#include "CQK3UIManagerFace.h"
#include "CQK4AddToCategoryDialog.h"
#include "CQK4AddToCategorySetup.h"
#include "CStretcher.h"
#include "CXFormWidget.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFolderRef.h"
#include "gCImageIO.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace capturepane
{
int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

gCString TableText(uint32_t id)
{
    CAppBase* app = CAppBase::m_pApp;
    gCStringTable* table = app ? app->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString();
}

constexpr uint32_t kKeyReturn = 13;
constexpr uint32_t kKeyEscape = 27;
} // namespace capturepane

CQK2CustomColour::CQK2CustomColour()
{
    m_nPanelID = kPanelID;
    // The frame is the whole pane: no title, title menu or close box. A
    // shadow would darken what the user sees through the clear middle.
    m_fTitleBar = 0;
    m_fTitleMenu = 0;
    m_fCloseButton = 0;
    m_fShadow = 0;
}

CQK2CustomColour::~CQK2CustomColour()
{
    CQK2Control::DeleteAllIn(m_aControls);
}

CPixel CQK2CustomColour::PanelColour() const
{
    CQK3UIManagerFace* ui = UIManager();
    return CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu);
}

CQK3ResourceCollection* CQK2CustomColour::PickerCollection() const
{
    CQK3UIManagerFace* ui = UIManager();
    auto* pickers = ui ? dynamic_cast<CQK3CustomPickerManagerFace*>(ui->Manager(CQK3CustomPickerManagerFace::kManagerKey))
                       : nullptr;
    return pickers ? pickers->Collection() : nullptr;
}

// --- Set-up ---

long CQK2CustomColour::LocalSetup(int64_t)
{
    // Only the frame itself takes presses: the clear middle lets
    // them through to what lies under it.
    DressPlatterWithFrame(kFrameImage, kOpaqueThreshold);
    if (m_pXForm)
        (void)m_pXForm->SetKeyDown(&CQK2CustomColour::RootKey, this);
    AddPushButtons({{kSaveID, kSaveIcon}, {kCancelID, kCancelIcon}}, m_aControls);
    return UpdatePanelStyle(PanelColour(), 0);
}

long CQK2CustomColour::ResetAnimations()
{
    CQK2Control::ResetAnimationsOf(m_aControls);
    return 0;
}

long CQK2CustomColour::UpdatePanelStyle(CPixel colour, long redraw)
{
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        if (m_aControls[k])
            (void)m_aControls[k]->UpdateCustomColourItems(colour, 0);
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// --- Showing ---

long CQK2CustomColour::PrepareForShow(long, long, int64_t data)
{
    (void)ResetAnimations();
    (void)UpdatePanelStyle(PanelColour(), 0);
    if (m_pXForm)
        (void)m_pXForm->SetMeHighestPriority(0);
    m_nClosingControl = 0;
    m_pTargetFile.reset();
    if (const auto* folder = reinterpret_cast<const gCFolderRef*>(intptr_t(data)))
        m_pCategoryFolder = std::make_unique<gCFolderRef>(*folder);
    else
        m_pCategoryFolder.reset();

    // The captured middle lies in the middle of the window.
    CWidget* parent = m_pXForm ? m_pXForm->Parent() : nullptr;
    CBackdrop* backdrop = parent ? parent->Backdrop() : nullptr;
    if (backdrop && m_pRoot)
    {
        gCRect client(0, 0, backdrop->Width(), backdrop->Height());
        parent->BackdropToLocal(client);
        // The pane as it shows: its root at the panel scale.
        const float scale = m_pXForm->Scale();
        const long width = long(float(m_pRoot->Width()) * scale), height = long(float(m_pRoot->Height()) * scale);
        const long x = (client.left + client.right) / 2 - (width - (kMarginLeft + kMarginRight)) / 2 - kMarginLeft;
        const long y = (client.top + client.bottom) / 2 - (height - (kMarginTop + kMarginBottom)) / 2 - kMarginTop;
        // The transform's origin is where the root's centre goes.
        (void)m_pXForm->SetOrigin(gCRPoint(float(x) + float(width) / 2.0f, float(y) + float(height) / 2.0f), 1, 0);
    }

    (void)SetSoloMode(1);
    (void)SetUIData(msgPlaySound, this, kAppearSound);
    return 0;
}

long CQK2CustomColour::DoPostShowOperations()
{
    // Not a modal pane: Return and Escape reach it along the focus path,
    // through ancestors that pass keys on.
    if (m_pXForm)
    {
        (void)m_pXForm->EnableEvent(CWidget::kEventKeys, 1);
        (void)m_pXForm->SetFocus(0);
    }
    return 0;
}

long CQK2CustomColour::SetSoloMode(long on)
{
    CQK3UIManagerFace* ui = UIManager();
    return ui ? ui->ExecuteCommand(kSetPanelSoloMode, on, this, 1) : 0;
}

// --- Buttons, keys and answers ---

long CQK2CustomColour::ProcessLocalData(uint32_t id, const void* data, int64_t value, long)
{
    switch (id)
    {
    case msgControlClicked:
    {
        auto* control = static_cast<CQK2Control*>(const_cast<void*>(data));
        if (!control || CQK2Control::FindInList(m_aControls, control->ID()) != control)
            return 0;
        return HandleButtonClick(control, value);
    }
    case msgCategoryFileChosen:
    {
        const auto* dialog = static_cast<const CQK4AddToCategoryDialog*>(data);
        const auto* file = reinterpret_cast<const gCFRef*>(intptr_t(value));
        // Another request's answer, or one without a file: the frame stays.
        if (!dialog || !file || dialog->Setup().m_nRequestID != kRequestID)
            return 0;
        return SetTargetRefForPicker(file);
    }
    case msgDeleteAllPanels:
        // The widgets go: no control may point at them afterwards.
        CQK2Control::DeleteAllIn(m_aControls);
        DeleteContents();
        return 0;
    default:
        return 0;
    }
}

long CQK2CustomColour::HandleButtonClick(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    switch (control->ID())
    {
    case kCancelID:
        (void)Hide(1, 1, 0);
        return 0;
    case kSaveID:
        return SetTargetRefForPicker(nullptr);
    default:
        return 0;
    }
}

long CQK2CustomColour::RootKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    auto* pane = static_cast<CQK2CustomColour*>(context);
    if (!pane)
        return 0;
    switch (key)
    {
    case capturepane::kKeyEscape:
        handled = widget;
        (void)pane->Hide(1, 1, 0);
        return 0;
    case capturepane::kKeyReturn:
        handled = widget;
        return pane->SetTargetRefForPicker(nullptr);
    default:
        return 0;
    }
}

long CQK2CustomColour::SetTargetRefForPicker(const gCFRef* file)
{
    if (file)
    {
        m_pTargetFile = std::make_unique<gCFRef>(*file);
        (void)Hide(1, 1, kSaveID);
        return 0;
    }
    CQK4AddToCategorySetup request;
    request.m_pCollection = PickerCollection();
    request.m_nRequestID = kRequestID;
    request.m_csTitle = capturepane::TableText(kTitleText);
    request.m_csExtension = gCString(u".png");
    if (m_pCategoryFolder)
        request.m_csCategory = m_pCategoryFolder->Name();
    // Without a collection the command refuses, and says so itself.
    if (CQK3UIManagerFace* ui = UIManager())
        (void)ui->ExecuteCommand(kShowAddItemToCategory, capturepane::At(&request), this, 1);
    return 0;
}

// --- Hiding and the capture ---

long CQK2CustomColour::DoPostHideOperations(int64_t value)
{
    m_nClosingControl = int32_t(value);
    return 0;
}

bool CQK2CustomColour::CaptureArea(gCRect& area) const
{
    if (!m_pRoot)
        return false;
    const long width = m_pRoot->Width(), height = m_pRoot->Height();
    // A root no larger than its margins would ask for a picture of no or
    // negative size.
    if (width <= kMarginLeft + kMarginRight || height <= kMarginTop + kMarginBottom)
        return false;
    area = gCRect(kMarginLeft, kMarginTop, width - kMarginRight, height - kMarginBottom);
    m_pRoot->LocalToBackdrop(area);
    return !area.IsEmpty();
}

void CQK2CustomColour::ReportFailure(long code, uint32_t textID)
{
    if (CAppBase* app = CAppBase::m_pApp)
        (void)app->ShowErrorMessage(code, capturepane::TableText(textID)); // the report is the answer
}

long CQK2CustomColour::Capture(std::unique_ptr<CImage>& picture)
{
    picture.reset();
    gCRect area;
    if (!CaptureArea(area))
        return 24;
    CBackdrop* backdrop = m_pXForm ? m_pXForm->Backdrop() : nullptr;
    if (!backdrop)
        backdrop = MainBackdrop();
    CImage* window = backdrop ? backdrop->m_imBackdrop : nullptr;
    const gCRect client = backdrop ? gCRect(0, 0, backdrop->Width(), backdrop->Height()) : gCRect();
    const gCRect visible = area.Intersection(client);
    // A frame wholly off the window has nothing to show: nothing is made
    // and nothing is said.
    if (visible.IsEmpty())
        return 0;
    auto made = std::make_unique<CImage>(area.Width(), area.Height());
    if (!window || !made->HasPixels())
        return 24;
    // The window's picture as it is without the frame and the panels that
    // stepped aside, whether or not a redraw has run since.
    (void)backdrop->CompositeArea(visible);
    bool captured = false;
    {
        CImNav from(window, &visible);
        CImNav to(made.get());
        captured = from.IsLocked() && to.IsLocked() && from.m_nWidth > 0 && to.m_nWidth > 0 &&
                   CStretcher::StretchBlit(&to, &from, 1) == 0;
    }
    // The cursor the redraw draws over that area comes back with the next.
    (void)backdrop->PassInvalidatedAreaToParent(visible, 0);
    if (!captured)
        return 24;
    picture = std::move(made);
    return 0;
}

long CQK2CustomColour::HideAnimationComplete()
{
    const bool saving = m_nClosingControl == kSaveID && m_pTargetFile;
    m_nClosingControl = 0;
    // The file was the answer to this showing only.
    const std::unique_ptr<gCFRef> target = std::move(m_pTargetFile);
    if (!saving)
        return SetSoloMode(0);
    std::unique_ptr<CImage> picture;
    if (Capture(picture))
    {
        (void)SetSoloMode(0);
        ReportFailure(24, kCaptureFailedText);
        return 0;
    }
    if (!picture)
        return SetSoloMode(0);
    // Written beside the target and put in its place only when complete:
    // a failed write leaves no broken picker, and no old one broken.
    if (gCImageIO::WriteImage(*target, *picture, gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams))
    {
        (void)SetSoloMode(0);
        ReportFailure(16, kWriteFailedText);
        return 0;
    }
    (void)SetUIData(msgSwatchFileAdded, this, -1);
    if (CQK3UIManagerFace* ui = UIManager())
        (void)ui->ExecuteCommand(kActivateCustomPickerFromImage, capturepane::At(picture.get()), this, 1);
    return SetSoloMode(0);
}
