#include "CMLStringPrompt.h"

#include <memory>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CQK3PushButton.h"
#include "CQK3UIManagerFace.h"
#include "CRichTextWidget.h"
#include "CWindowBase.h"
#include "CXFormWidget.h"
#include "MessageIds.h"
#include "gCRRect.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace mlstringprompt
{
constexpr uint32_t kKeyEnter = 3;
constexpr uint32_t kKeyReturn = 13;
constexpr uint32_t kKeyEscape = 27;
// The interface sound of a dialog appearing.
constexpr int64_t kAppearSound = 2;
constexpr uint32_t kDefaultPanelColour = 0xFFD3FF4Cu;
// The interface's own font, and the text's insets in the box.
constexpr const char16_t* kBaseFont = u"QK3_BaseFont";
constexpr float kBorderSide = 10.0f;
constexpr float kBorderEnd = 5.0f;

// Shift+Return types a line break into the text: Return and Enter alone
// accept, so without it no key could start a second line.
bool IsLineBreakKey(uint32_t key)
{
    return key == kKeyReturn && CAppBase::m_pApp && CAppBase::m_pApp->IsShiftKeyDown();
}
} // namespace mlstringprompt

CMLStringPrompt::CMLStringPrompt()
{
    m_nPanelID = kPanelID;
    m_fModal = 1;
    m_fTitleMenu = 0;
}

// --- Set-up ---

long CMLStringPrompt::LocalSetup(int64_t)
{
    if (m_pXForm)
        (void)m_pXForm->SetKeyDown(&CMLStringPrompt::RootKey, this);
    if (!m_pRoot)
        return 0;
    MakeButtons();
    auto box = std::make_unique<CRichTextWidget>();
    (void)box->SetVisibility(1, 0);
    CWidget::CPositioner* place = box->Positioner();
    place->m_rWidth = 1.0f;
    place->m_fWidthPercent = 1;
    // As high as the root less the title bar above and the buttons below.
    place->m_rHeight = float(kBoxRoomBelowTop);
    place->m_fHeightPercent = 1;
    place->m_fHeightRelative = 1;
    box->RichText().m_csDefaultFont = gCString(mlstringprompt::kBaseFont);
    (void)box->SetSelectedFontSize(kTextPoints, 0);
    (void)box->SetUseShadow(0, 0);
    (void)box->SetBorders(gCRRect(mlstringprompt::kBorderSide, mlstringprompt::kBorderEnd,
                                  mlstringprompt::kBorderSide, mlstringprompt::kBorderEnd),
                          0);
    if (m_pRoot->AddChild(box.get(), 0) == 0)
    {
        m_pTextBox = box.release();
        (void)m_pTextBox->SetYPos(kBoxTop, 0);
        // The window hands keys to the focused box first: Return and Escape
        // must close the prompt from there as they do from the root.
        (void)m_pTextBox->SetKeyDown(&CMLStringPrompt::TextEditKey, this);
    }
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : mlstringprompt::kDefaultPanelColour), 0);
    return 0;
}

// --- Showing ---

long CMLStringPrompt::PrepareForShow(long, long, int64_t value)
{
    // The first asker keeps the prompt: its text, data and target.
    if (m_fShown)
        return 2;
    const auto* setup = reinterpret_cast<const CQK3StringPromptSetup*>(intptr_t(value));
    if (!setup)
        return 6;
    if (long r = m_aCustomData.Copy(setup->m_aCustomData))
        return r;
    (void)ResetAnimations();
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : mlstringprompt::kDefaultPanelColour), 0);
    (void)SetTitle(TitleFor(*setup), 0);
    if (m_pTextBox)
    {
        const int32_t limit = setup->m_nMaximumLength >= 1 ? setup->m_nMaximumLength : -1;
        m_pTextBox->m_nMaxLength = limit;
        // The box never holds more than the asker stores, from the start.
        gCString text = setup->m_sText;
        if (limit >= 0 && text.GetLength() > limit)
            text = text.GetLeft(limit);
        (void)m_pTextBox->SetText(text, 0);
    }
    PlaceAtPointer();
    (void)SetUIData(msgPlaySound, this, mlstringprompt::kAppearSound);
    return 0;
}

void CMLStringPrompt::PlaceAtPointer()
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app || !m_pXForm)
        return;
    const gCPoint at = app->CursorLoc();
    // The positioner places the pane's centre, and the root sits inside the
    // pane's frame: the centre goes where it puts the root's corner on the
    // pointer.
    gCPoint inset(0, 0);
    if (CWindowBase* window = PaneWindow(); window && m_pRoot)
    {
        const gCRect client = window->ClientArea();
        gCPoint corner(client.left, client.top);
        m_pRoot->DesktopToLocal(corner);
        inset = gCPoint(-corner.x, -corner.y);
    }
    CWidget::CPositioner place;
    place.m_rX = float(at.x - inset.x) + float(m_pXForm->Width()) / 2.0f;
    place.m_rY = float(at.y - inset.y) + float(m_pXForm->Height()) / 2.0f;
    (void)m_pXForm->SetRelativePosition(place, CXFormWidget::eScreenOfPoint, 0);
}

long CMLStringPrompt::DoPostShowOperations()
{
    if (!m_pTextBox)
        return 0;
    (void)m_pTextBox->SetFocus(0);
    (void)m_pTextBox->SelectText(0);
    (void)m_pTextBox->SetSelectedFontSize(kTextPoints, 1);
    return 0;
}

// --- Keys and clicks ---

long CMLStringPrompt::RootKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    auto* prompt = static_cast<CMLStringPrompt*>(context);
    handled = widget;
    switch (mlstringprompt::IsLineBreakKey(key) ? 0u : key)
    {
    case mlstringprompt::kKeyEnter:
    case mlstringprompt::kKeyReturn:
        return prompt->Hide(0, 1, kOKID);
    case mlstringprompt::kKeyEscape:
        return prompt->Hide(0, 1, 0);
    default:
        break;
    }
    CRichTextWidget* box = prompt->m_pTextBox;
    if (!box)
        return 0;
    CBackdrop* backdrop = box->Backdrop();
    if (!backdrop || backdrop->FocusWidget() != box)
        (void)box->SetFocus(1);
    handled = nullptr;
    (void)TextEditKey(context, box, handled, key);
    return 0;
}

long CMLStringPrompt::TextEditKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    auto* prompt = static_cast<CMLStringPrompt*>(context);
    // The box types the line break as it types any character, under the
    // record's limit.
    switch (mlstringprompt::IsLineBreakKey(key) ? 0u : key)
    {
    // Claimed here: passed on up, the same key would reach RootKey and
    // close the prompt a second time.
    case mlstringprompt::kKeyEnter:
    case mlstringprompt::kKeyReturn:
        handled = widget;
        return prompt->Hide(0, 1, kOKID);
    case mlstringprompt::kKeyEscape:
        handled = widget;
        return prompt->Hide(0, 1, 0);
    default:
        handled = nullptr;
        return widget->KeyDown(handled, key);
    }
}


long CMLStringPrompt::ProcessData(uint32_t id, const void* data, int64_t, long)
{
    if (id != msgControlClicked || !data)
        return 0;
    for (const auto& button : m_aControls)
    {
        if (static_cast<const void*>(static_cast<const CQK2Control*>(button.get())) != data)
            continue;
        if (button->ID() == kOKID || button->ID() == kCancelID)
            return Hide(0, 1, button->ID());
    }
    return 0;
}

// --- Closing ---

long CMLStringPrompt::DoPostHideOperations(int64_t value)
{
    if (!m_pTextBox || !m_pTarget || uint32_t(value) != uint32_t(kOKID))
        return 0;
    // The receiver copies what it keeps: the text lives for the call only.
    // Typed line breaks are kept by the box as CR: the answer has one form
    // of line break, LF, as the asker's own text came in.
    gCString text = m_pTextBox->RichText().m_csText;
    (void)text.Replace(gCString(u"\r\n"), gCString(u"\n"));
    (void)text.Replace(gCString(u"\r"), gCString(u"\n"));
    (void)m_pTarget->ProcessData(msgPromptAccepted, static_cast<const CQK3PromptPane*>(this),
                                 int64_t(reinterpret_cast<intptr_t>(&text)), 1);
    return 0;
}

// --- The rest ---

