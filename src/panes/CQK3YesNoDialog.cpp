/*
 * Puts a question to the user and sends the reply back to whoever asked. PrepareForShow loads the
 * setup record into the widgets and sizes the pane. A click or a key then calls Hide with a button
 * id as its value, or 0 for none. DoPostHideOperations turns that value into m_nAnswer, and
 * HideAnimationComplete sends it to m_pTarget. The hide steps must run in that order, because
 * m_nAnswer is their only link; it stays -1 while there is nothing to send.
 */
#include "CQK3YesNoDialog.h"

#include <cstdio>
#include <string>

#include "CAppBase.h"
#include "CQK2Control.h"
#include "CQK3PushButton.h"
#include "CQK3UIManagerFace.h"
#include "CTestLog.h"
#include "CTextRenderer.h"
#include "CTxWidget.h"
#include "CWindowBase.h"
#include "MessageIds.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace yesnodialog
{
gCString AppString(uint32_t id)
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    // Without a table the result is "%%", which the callers' prefix tests treat as a missing text,
    // so it never reaches a widget.
    return table ? table->GetString(id, 0) : gCString(u"%%");
}

bool StartsWith(const gCString& text, const char16_t* prefix)
{
    const gCString start(prefix);
    return text.GetLeft(start.GetLength()) == start;
}
} // namespace yesnodialog

CQK3YesNoDialog::CQK3YesNoDialog()
{
    m_nPanelID = kPanelID;
    m_fModal = 1;
    m_fTitleMenu = 0;
}

CQK3YesNoDialog::~CQK3YesNoDialog()
{
    CQK2Control::DeleteAllIn(m_aControls);
    m_aCustomData.RemoveAll();
}

long CQK3YesNoDialog::LocalSetup(int64_t)
{
    // RootKey gets this pointer back untyped and casts it straight to CQK3YesNoDialog, so the two
    // lines must stay matched.
    if (m_pXForm)
        (void)m_pXForm->SetKeyDown(&CQK3YesNoDialog::RootKey, this);
    if (m_pRoot)
        for (int32_t id = kFirstButtonID; id <= kThirdButtonID; ++id)
        {
            CWidget* widget = m_pRoot->FindByID(uint32_t(id));
            // A root without this button still sets up; the layout later skips the gap.
            if (!widget)
                continue;
            auto* button = new CQK3PushButton;
            const int64_t label = id == kFirstButtonID ? kFirstLabel : kOtherLabel;
            // Add is tried only after SetupRoot returns 0. After either failure the list does not
            // own the button, so it is deleted here.
            if (button->SetupRoot(widget, this, label, id) || m_aControls.Add(button))
            {
                delete button;
                continue;
            }
        }
    // The colour comes last because UpdatePanelStyle walks m_aControls, which must be filled by
    // then.
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu), 0);
    return 0;
}

CQK2Control* CQK3YesNoDialog::GetControl(long id) const
{
    return CQK2Control::FindInList(m_aControls, id);
}

const CQK3YesNoCustomData* CQK3YesNoDialog::GetCustomData(int32_t key) const
{
    // With duplicate keys the first entry wins. The result points into m_aCustomData, which the
    // next show overwrites, so read the value rather than keep the pointer.
    for (long k = 0; k < m_aCustomData.GetSize(); ++k)
        if (m_aCustomData[k].m_nKey == key)
            return &m_aCustomData[k];
    return nullptr;
}

long CQK3YesNoDialog::ResetAnimations()
{
    CQK2Control::ResetAnimationsOf(m_aControls);
    return 0;
}

// --- Showing ---

long CQK3YesNoDialog::PrepareForShow(long, long, int64_t value)
{
    // SetTitleText and FitMessage use m_pRoot without a test of their own and rely on this one.
    if (!m_pRoot || !m_pRoot->FindByID(kTitleID))
        return 22;
    const auto* setup = reinterpret_cast<const CQK3YesNoDialogSetup*>(intptr_t(value));
    if (!setup)
        return 6;
    if (long r = m_aCustomData.Copy(setup->m_aCustomData))
        return r;
    // Drops what an earlier question may have left, so that a hide without a button has nothing to
    // send.
    m_nAnswer = -1;
    (void)ResetAnimations();
    // A null reply target leaves m_pTarget as it already is.
    if (setup->m_pReplyTarget)
        m_pTarget = setup->m_pReplyTarget;
    m_nQuestionID = setup->m_nQuestionID;

    SetTitleText(*setup);
    if (long r = FitMessage(*setup))
        return r;
    // The buttons follow the message, and centring follows both, so that the pane is placed with
    // its final height.
    LayOutButtons(*setup);
    Centre();
    (void)SetUIData(msgPlaySound, this, kAppearSound);
    return 0;
}

void CQK3YesNoDialog::SetTitleText(const CQK3YesNoDialogSetup& setup)
{
    gCString title = setup.m_sTitle;
    // A title given as text wins over the question id, and -1 means there is no id to look up.
    if (title.IsEmpty() && setup.m_nQuestionID != -1)
    {
        title = yesnodialog::AppString(uint32_t(setup.m_nQuestionID));
        // A question without a text of its own has no title.
        if (yesnodialog::StartsWith(title, u"%"))
            title = gCString();
    }
    if (auto* widget = dynamic_cast<CTxWidget*>(m_pRoot->FindByID(kTitleID)))
        (void)widget->SetText(title, 1, 0);
}

long CQK3YesNoDialog::FitMessage(const CQK3YesNoDialogSetup& setup)
{
    auto* message = dynamic_cast<CTxWidget*>(m_pRoot->FindByID(kMessageID));
    if (!message)
        return 24;
    (void)message->SetText(setup.m_sMessage, 1, 0);
    // The message wraps at the widget's width and the pane grows to hold
    // it, the button row below.
    const long height = message->TextRenderer()->CalcTextHeight(setup.m_sMessage, message->Width());
    // A height of 0 or less keeps the widget's present height, and the pane is still sized from
    // that.
    if (height > 0)
        (void)message->SetHeight(height, 0);
    // With the message's bottom at 100 the pane becomes 144 high. A failure here stops the show
    // before the buttons are laid out.
    return SetHeight(message->ClientRect().bottom + kBelowMessage, 0);
}

void CQK3YesNoDialog::LayOutButtons(const CQK3YesNoDialogSetup& setup)
{
    // The order must follow the button ids, since entry k belongs to kFirstButtonID + k.
    const int32_t labels[] = {setup.m_nFirstLabel, setup.m_nSecondLabel, setup.m_nThirdLabel};
    long x = kButtonGap;
    for (int32_t k = 0; k < 3; ++k)
    {
        const int32_t id = kFirstButtonID + k;
        auto* button = dynamic_cast<CQK3PushButton*>(GetControl(id));
        if (!button || !button->Root())
            continue;
        CWidget* widget = button->Root();
        // The first button's visibility is never touched here; the other two are set anew for each
        // question, whatever the last one hid.
        if (id == kSecondButtonID)
            (void)widget->SetVisibility(setup.m_fSingleButton ? 0 : 1, 0);
        else if (id == kThirdButtonID)
            (void)widget->SetVisibility(setup.m_nThirdLabel != -1 ? 1 : 0, 0);
        if (labels[k] != -1)
        {
            const gCString text = yesnodialog::AppString(uint32_t(labels[k]));
            // Two percent signs mark a missing label, so a real label may begin with one; the
            // title test above rejects even a single one.
            if (!yesnodialog::StartsWith(text, u"%%"))
                (void)button->SetText(text, 0);
        }
        // The first button keeps its place and just adds its width. With buttons 80 wide, x runs
        // from 10 to 100 for the second and 190 for the third.
        if (id != kFirstButtonID)
        {
            widget->Positioner()->m_rX = float(x);
            (void)widget->RecalcSizePosition(0);
        }
        // A hidden second button still takes its room, so the third stays
        // where it would be beside it.
        x += widget->Width() + kButtonGap;
    }
}

void CQK3YesNoDialog::Centre()
{
    if (!m_pXForm)
        return;
    CWidget::CPositioner place;
    place.m_fXCentre = 1;
    place.m_fYCentre = 1;
    (void)m_pXForm->SetRelativePosition(place, CXFormWidget::eMainWindowRoot, 0);
}

long CQK3YesNoDialog::DoPostShowOperations()
{
    ShowArrowForQuestion(true);
    // With the test log on, one line gives the question id, then id, left, top, width and height
    // for each visible button, in desktop coordinates.
    if (CTestLog::IsOn())
    {
        std::string line = "question " + std::to_string(m_nQuestionID);
        for (long k = 0; k < m_aControls.GetSize(); ++k)
        {
            CWidget* button = m_aControls[k]->Root();
            if (!button || !button->Visible())
                continue;
            gCRect r(0, 0, button->Width(), button->Height());
            button->LocalToDesktop(r);
            // Five numbers of at most 11 characters, each after a space, need 61 bytes with the
            // terminator.
            char place[80];
            std::snprintf(place, sizeof place, " %d %d %d %d %d", int(m_aControls[k]->ID()), int(r.left), int(r.top),
                          int(r.Width()), int(r.Height()));
            line += place;
        }
        CTestLog::Line(line.c_str());
    }
    return 0;
}

// --- Answers ---

long CQK3YesNoDialog::ProcessLocalData(uint32_t code, const void* data, int64_t, long)
{
    if (code != msgControlClicked || !data)
        return 0;
    const auto* control = static_cast<const CQK2Control*>(data);
    const int32_t id = control->ID();
    // The id alone is not enough: the sender must be the very control this dialog holds under that
    // id.
    if (id < kFirstButtonID || id > kThirdButtonID || GetControl(id) != control)
        return 0;
    return Hide(0, 1, id);
}

long CQK3YesNoDialog::RootKey(void* context, CWidget*, CWidget*& handled, uint32_t key)
{
    auto* dialog = static_cast<CQK3YesNoDialog*>(context);
    switch (key)
    {
    case kKeyEnter:
    case kKeyReturn:
        handled = dialog->m_pXForm;
        return dialog->Hide(0, 1, kFirstButtonID);
    case kKeyEscape:
        handled = dialog->m_pXForm;
        // 0 is no button's id, so m_nAnswer stays -1 and the target hears nothing.
        return dialog->Hide(0, 1, 0);
    default:
        return 0;
    }
}

long CQK3YesNoDialog::DoPostHideOperations(int64_t value)
{
    switch (value)
    {
    case kFirstButtonID:
        m_nAnswer = 1;
        break;
    case kSecondButtonID:
        m_nAnswer = 0;
        break;
    case kThirdButtonID:
        m_nAnswer = 2;
        break;
    default:
        break;
    }
    return 0;
}

long CQK3YesNoDialog::HideAnimationComplete()
{
    // The answer goes once: a later hide of the hidden dialog ends here too,
    // and must not answer the same question again.
    const int32_t answer = m_nAnswer;
    // Cleared before the call, so that a target asking a new question from its handler does not
    // have that state wiped afterwards.
    m_nAnswer = -1;
    if (answer != -1 && m_pTarget)
        (void)m_pTarget->ProcessData(msgYesNoAnswer, this, answer, 1);
    return 0;
}

long CQK3YesNoDialog::UpdatePanelStyle(CPixel colour, long redraw)
{
    // The buttons take the colour without drawing; one pass over the root then redraws them
    // together if asked.
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        (void)m_aControls[k]->UpdateCustomColourItems(colour, 0);
    if (redraw && m_pRoot)
        (void)m_pRoot->PassRedraw();
    return 0;
}
