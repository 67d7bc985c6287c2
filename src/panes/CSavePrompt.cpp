/*
 * Asks whether to save, discard or cancel, and passes the choice on as a message. LocalSetup makes
 * the buttons and fits the text once, and PrepareForShow stores the show's value in
 * m_nPendingAction. Clicks and keys meet in Answer, whose Hide carries the button id to
 * DoPostHideOperations. There the id becomes a message, sent with the pending action as its value
 * so that the receiver knows what was waiting.
 */
#include "CSavePrompt.h"

#include "CAppBase.h"
#include "CQK2Control.h"
#include "CQK3PushButton.h"
#include "CQK3UIManagerFace.h"
#include "CTextRenderer.h"
#include "CTxWidget.h"
#include "CWindowBase.h"
#include "MessageIds.h"
#include "gCStringTable.h"

namespace saveprompt
{
gCString AppString(uint32_t id, long field)
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, field) : gCString();
}

struct SButton
{
    int32_t m_nID;
    int64_t m_nLabel;
};
// LocalSetup makes the buttons from this table, so a further button needs a row here, a place in
// the id range ProcessLocalData accepts and a case in AnswerFor.
constexpr SButton kButtons[] = {{CSavePrompt::kSaveID, CSavePrompt::kSaveLabel},
                                {CSavePrompt::kDontSaveID, CSavePrompt::kDontSaveLabel},
                                {CSavePrompt::kCancelID, CSavePrompt::kCancelLabel}};
} // namespace saveprompt

CSavePrompt::CSavePrompt()
{
    m_nPanelID = kPanelID;
    m_nTitleID = kTitle;
    m_fCloseButton = 0;
    m_fDestroyOnHide = 1;
    // Nothing may change the painting while its fate is being asked.
    m_fModal = 1;
}

CSavePrompt::~CSavePrompt()
{
    CQK2Control::DeleteAllIn(m_aControls);
}

long CSavePrompt::LocalSetup(int64_t)
{
    if (m_pXForm)
        (void)m_pXForm->SetKeyDown(&CSavePrompt::RootKey, this);
    for (const saveprompt::SButton& b : saveprompt::kButtons)
    {
        CWidget* widget = m_pRoot ? m_pRoot->FindByID(uint32_t(b.m_nID)) : nullptr;
        // A missing button widget fails the whole setup; buttons made before it stay in
        // m_aControls for the destructor.
        if (!widget)
            return 22;
        auto* button = new CQK3PushButton;
        if (button->SetupRoot(widget, this, b.m_nLabel, b.m_nID) || m_aControls.Add(button))
        {
            delete button;
            continue;
        }
    }
    FitMessage();
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu), 0);
    return 0;
}

void CSavePrompt::FitMessage()
{
    auto* message = m_pRoot ? dynamic_cast<CTxWidget*>(m_pRoot->FindByID(kMessageID)) : nullptr;
    // Without a text widget the pane keeps its size, and the setup still succeeds.
    if (!message)
        return;
    // The message is two fields of one string, joined by two returns that leave a blank line
    // between them. It is measured as a whole, so that the height includes the break.
    gCString text = saveprompt::AppString(kMessage, 0);
    text += gCString(u"\r\r");
    text += saveprompt::AppString(kMessage, 1);
    const long height = message->TextRenderer()->CalcTextHeight(text, message->Width());
    (void)message->SetHeight(height, 0);
    (void)message->SetText(text, 1, 0);
    (void)SetHeight(height + kBelowMessage, 0);
}

CQK2Control* CSavePrompt::GetControl(long id) const
{
    return CQK2Control::FindInList(m_aControls, id);
}

long CSavePrompt::ResetAnimations()
{
    CQK2Control::ResetAnimationsOf(m_aControls);
    return 0;
}

long CSavePrompt::PrepareForShow(long, long, int64_t value)
{
    // The value is not interpreted here; it is kept until the answer is sent.
    m_nPendingAction = int32_t(value);
    (void)ResetAnimations();
    if (m_pXForm)
    {
        CWidget::CPositioner place;
        place.m_fXCentre = 1;
        place.m_fYCentre = 1;
        (void)m_pXForm->SetRelativePosition(place, CXFormWidget::eMainWindowRoot, 0);
    }
    // The arrow is switched off until the prompt is up; DoPostShowOperations switches it on.
    ShowArrowForQuestion(false);
    (void)SetUIData(msgPlaySound, this, kOpenSound);
    return 0;
}

long CSavePrompt::DoPostShowOperations()
{
    ShowArrowForQuestion(true);
    return 0;
}

long CSavePrompt::Answer(int32_t button)
{
    // Cancel fades away; an answer that goes on to save or discard leaves
    // at once.
    return Hide(button == kCancelID ? 1 : 0, 1, button);
}

long CSavePrompt::ProcessLocalData(uint32_t code, const void* data, int64_t, long)
{
    if (code != msgControlClicked || !data)
        return 0;
    const auto* control = static_cast<const CQK2Control*>(data);
    const int32_t id = control->ID();
    // The range test needs kSaveID to be the lowest of the three ids and kCancelID the highest.
    // The lookup then confirms that the click came from this prompt's own button.
    if (id < kSaveID || id > kCancelID || GetControl(id) != control)
        return 0;
    return Answer(id);
}

long CSavePrompt::RootKey(void* context, CWidget*, CWidget*& handled, uint32_t key)
{
    auto* prompt = static_cast<CSavePrompt*>(context);
    int32_t button = 0;
    switch (key)
    {
    case kKeyReturn:
    // Both cases are listed, so the letters work with or without Shift.
    case 'Y':
    case 'y':
        button = kSaveID;
        break;
    case 'N':
    case 'n':
        button = kDontSaveID;
        break;
    case kKeyEscape:
        button = kCancelID;
        break;
    // Other keys return before handled is set and leave the prompt open.
    default:
        return 0;
    }
    handled = prompt->m_pXForm;
    return prompt->Answer(button);
}

uint32_t CSavePrompt::AnswerFor(int64_t button)
{
    switch (button)
    {
    case kSaveID:
        return msgSavePromptSave;
    case kDontSaveID:
        return msgSavePromptDontSave;
    case kCancelID:
        return msgSavePromptCancel;
    // 0 stands for no answer: a hide given any other value plays the closing sound but sends no
    // message.
    default:
        return 0;
    }
}

long CSavePrompt::DoPostHideOperations(int64_t value)
{
    (void)SetUIData(msgPlaySound, this, kCloseSound);
    const uint32_t answer = AnswerFor(value);
    if (!answer)
        return 0;
    // Don't Save with a pending action of 5 sends msgSavePromptDontSave with the value 5.
    const long r = SetUIData(answer, this, int64_t(m_nPendingAction));
    // 3 says the work is done; to the pane base it would also say that the
    // prompt is gone already, and the prompt would never be destroyed.
    return r == 3 ? 0 : r;
}

long CSavePrompt::UpdatePanelStyle(CPixel colour, long redraw)
{
    // Colours are changed without drawing, so that the buttons repaint together in the single pass
    // below.
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        (void)m_aControls[k]->UpdateCustomColourItems(colour, 0);
    if (redraw && m_pRoot)
        (void)m_pRoot->PassRedraw();
    return 0;
}
