#include "CStringPrompt.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CQK3PushButton.h"
#include "CQK3TextEdit.h"
#include "CQK3UIManagerFace.h"
#include "CQK3YesNoDialogSetup.h"
#include "CTextRenderer.h"
#include "CTxEdWidget.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace stringprompt
{
// The keys the prompt answers itself: Enter, Return and Escape.
constexpr uint32_t kKeyEnter = 3;
constexpr uint32_t kKeyReturn = 13;
constexpr uint32_t kKeyEscape = 27;
// The interface sound of a dialog appearing.
constexpr int64_t kAppearSound = 2;
// Room the buttons keep beside each other and the pane's edges.
constexpr int32_t kButtonRowMargin = 30;
constexpr uint32_t kDefaultPanelColour = 0xFFD3FF4Cu;

gCString AppString(uint32_t id)
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString(u"%%");
}
} // namespace stringprompt

CStringPrompt::CStringPrompt()
{
    m_nPanelID = kPanelID;
    m_fModal = 1;
    m_fTitleMenu = 0;
}

CStringPrompt::~CStringPrompt()
{
    // Before the pane's destructor deletes the widgets their callbacks name.
    m_pTextField.reset();
}

CTxWidget* CStringPrompt::Title() const
{
    return m_pRoot ? dynamic_cast<CTxWidget*>(m_pRoot->FindByID(uint32_t(kTitleID))) : nullptr;
}

CTxWidget* CStringPrompt::Caption() const
{
    return m_pRoot ? dynamic_cast<CTxWidget*>(m_pRoot->FindByID(uint32_t(kCaptionID))) : nullptr;
}

// --- Set-up ---

long CStringPrompt::LocalSetup(int64_t)
{
    if (m_pXForm)
        (void)m_pXForm->SetKeyDown(&CStringPrompt::RootKey, this);
    if (!m_pRoot)
        return 22;
    MakeButtons();
    if (CWidget* cancel = m_pRoot->FindByID(uint32_t(kCancelID)))
        m_nMinimumWidth = std::max<int32_t>(m_nMinimumWidth, 2 * cancel->Width() + stringprompt::kButtonRowMargin);

    CWidget* holder = m_pRoot->FindByID(uint32_t(kFieldID));
    if (!holder)
        return 22;
    auto field = std::make_unique<CQK3TextEdit>();
    if (field->SetupRoot(holder, this, 0, -1))
        return 24;
    m_pTextField = std::move(field);
    if (CTxEdWidget* editor = m_pTextField->TextEdit())
        (void)editor->SetKeyDown(&CStringPrompt::TextEditKey, this);
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : stringprompt::kDefaultPanelColour), 0);
    return 0;
}

// --- Showing ---

long CStringPrompt::PrepareForShow(long, long, int64_t value)
{
    // The first asker keeps the prompt: its text, data, check and target.
    if (m_fShown)
        return 2;
    CTxWidget* title = Title();
    if (!title)
        return 22;
    const auto* setup = reinterpret_cast<const CQK3StringPromptSetup*>(intptr_t(value));
    if (!setup)
        return 6;
    if (long r = m_aCustomData.Copy(setup->m_aCustomData))
        return r;
    m_pValidate = setup->m_pValidate;
    m_fReportCancel = setup->m_fReportCancel ? 1 : 0;
    m_fRefusalShowing = 0;
    (void)ResetAnimations();
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : stringprompt::kDefaultPanelColour), 0);

    const gCString text = TitleFor(*setup);
    (void)title->SetText(text, 1, 0);
    FitToTitle(title, text);
    FitCaption(title, CaptionFor(*setup));
    ApplyEntryRules(*setup);

    CTxEdWidget* editor = m_pTextField ? m_pTextField->TextEdit() : nullptr;
    if (!editor)
        return 24;
    // A text the rules refuse (letters for a number) must not leave the
    // last asker's answer in the field.
    // (An empty text is no number either: it goes by deletion.)
    if (editor->SetText(setup->m_sText, 1, 0))
    {
        (void)editor->SelectText(0);
        (void)editor->DeleteSelectedText(1, 0);
    }
    (void)SetUIData(msgPlaySound, this, stringprompt::kAppearSound);
    return 0;
}

void CStringPrompt::FitToTitle(CTxWidget* title, const gCString& text)
{
    // Never wider than the application window leaves room for.
    long limit = m_nMinimumWidth;
    if (CBackdrop* main = MainBackdrop())
        limit = std::min<long>(limit, main->Width() - kWindowMargin);
    CTextRenderer* renderer = title->TextRenderer();
    // A renderer that cannot measure answers a negated code: no width.
    const long w = std::max<long>(renderer->CalcTextWidth(text), 0);
    if (w + kTitleMargin <= limit)
    {
        (void)SetSize(limit, kOneLineHeight, 0);
        const long h = std::max<long>(renderer->CalcTextHeight(text, w), 0);
        (void)title->SetSize(m_pRoot->Width() - kTitleMargin, h, 0);
        return;
    }
    // A long title wraps at the width and makes the prompt taller only.
    const long h = std::max<long>(renderer->CalcTextHeight(text, limit - kTitleMargin), 0);
    (void)SetSize(limit, h + title->ClientRect().top + kBelowTitle, 0);
    (void)title->SetSize(limit - kTitleMargin, h, 0);
}

void CStringPrompt::FitCaption(const CTxWidget* title, const gCString& text)
{
    // The prompt is reused: the last asker's caption must not stay.
    CTxWidget* caption = Caption();
    if (!caption)
        return;
    (void)caption->SetText(text, 0, 0);
    if (text.IsEmpty())
    {
        (void)caption->SetVisibility(0, 0);
        return;
    }
    // It wraps at the title's width and pushes the field and buttons down.
    const long width = m_pRoot->Width() - kTitleMargin;
    const long h = std::max<long>(caption->TextRenderer()->CalcTextHeight(text, width), 0);
    (void)caption->SetSize(width, h, 0);
    (void)caption->SetYPos(title->ClientRect().bottom + kCaptionGap, 0);
    (void)caption->SetVisibility(1, 0);
    (void)SetSize(m_pRoot->Width(), m_pRoot->Height() + kCaptionGap + h, 0);
}

void CStringPrompt::ApplyEntryRules(const CQK3StringPromptSetup& setup)
{
    if (!m_pTextField)
        return;
    if (CTxEdWidget* editor = m_pTextField->TextEdit())
    {
        if (setup.m_nNumeric == CQK3StringPromptSetup::kAnyText)
            (void)editor->SetNumeric(0, 1);
        else
            (void)editor->SetNumeric(1, setup.m_nNumeric != CQK3StringPromptSetup::kWholeNumbers ? 1 : 0);
        editor->m_nMaxLength = setup.m_nMaximumLength > 0 ? setup.m_nMaximumLength : -1;
    }
    // The field follows the prompt's width; its root keeps a shared
    // background intact and takes a private picture until the pooled one of
    // the new size replaces it.
    if (CWidget* root = m_pTextField->Root(); root && m_pRoot)
    {
        (void)root->SetWidth(m_pRoot->Width() - kTitleMargin, 0);
        (void)m_pTextField->RebuildContents(0);
    }
}

long CStringPrompt::DoPostShowOperations()
{
    if (CTxEdWidget* editor = m_pTextField ? m_pTextField->TextEdit() : nullptr)
    {
        (void)editor->SetFocus(0);
        (void)editor->SelectText(1);
    }
    return 0;
}

// --- Keys and clicks ---

long CStringPrompt::RootKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    auto* prompt = static_cast<CStringPrompt*>(context);
    handled = widget;
    switch (key)
    {
    case stringprompt::kKeyEnter:
    case stringprompt::kKeyReturn:
        return prompt->CheckBeforeHide(kOKID);
    case stringprompt::kKeyEscape:
        return prompt->Hide(0, 1, 0);
    default:
        break;
    }
    CTxEdWidget* editor = prompt->m_pTextField ? prompt->m_pTextField->TextEdit() : nullptr;
    if (!editor)
        return 0;
    // Typing with the focus elsewhere in the prompt starts a new answer.
    CBackdrop* backdrop = editor->Backdrop();
    if (!backdrop || backdrop->FocusWidget() != editor)
    {
        (void)editor->SetFocus(1);
        (void)editor->SelectText(1);
    }
    return TextEditKey(context, editor, handled, key);
}

long CStringPrompt::TextEditKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    auto* prompt = static_cast<CStringPrompt*>(context);
    switch (key)
    {
    // Claimed here: passed on up, the same key would reach RootKey and be
    // checked a second time.
    case stringprompt::kKeyEnter:
    case stringprompt::kKeyReturn:
        handled = widget;
        return prompt->CheckBeforeHide(kOKID);
    case stringprompt::kKeyEscape:
        handled = widget;
        return prompt->Hide(0, 1, 0);
    default:
        handled = nullptr;
        return widget->KeyDown(handled, key);
    }
}

long CStringPrompt::ProcessData(uint32_t id, const void* data, int64_t, long)
{
    if (id == msgYesNoAnswer)
    {
        // The refusal has been read.
        m_fRefusalShowing = 0;
        return 0;
    }
    if (id != msgControlClicked || !data)
        return 0;
    for (const auto& button : m_aControls)
    {
        if (static_cast<const void*>(static_cast<const CQK2Control*>(button.get())) != data)
            continue;
        if (button->ID() == kCancelID)
            return Hide(0, 1, kCancelID);
        if (button->ID() == kOKID)
            return CheckBeforeHide(kOKID);
    }
    return 0;
}

// --- Closing ---

long CStringPrompt::CheckBeforeHide(int64_t value)
{
    // A hidden prompt has nothing to check; one whose check is running or
    // whose refusal is on its way answers nothing more until it is read.
    if (!m_fShown || m_fChecking)
        return 0;
    if (m_fRefusalShowing)
    {
        if (RefusalStillUp())
            return 0;
        m_fRefusalShowing = 0;
    }
    CTxEdWidget* editor = m_pTextField ? m_pTextField->TextEdit() : nullptr;
    if (editor && m_pValidate && int32_t(value) != kCancelID)
    {
        int32_t message = -1, question = -1;
        m_fChecking = 1;
        const int32_t accepted = m_pValidate(this, m_pTextField->String(), message, question);
        m_fChecking = 0;
        if (!accepted)
            return ShowRefusal(message, question);
    }
    return Hide(0, 1, value);
}

long CStringPrompt::ShowRefusal(int32_t messageID, int32_t questionID)
{
    CQK3YesNoDialogSetup setup;
    setup.m_nQuestionID = questionID;
    gCString message = stringprompt::AppString(uint32_t(messageID == -1 ? int32_t(kRefusedText) : messageID));
    (void)message.Replace(u'@', u'\n');
    setup.m_sMessage = message;
    setup.m_nFirstLabel = int32_t(kOKText);
    setup.m_fSingleButton = 1;
    CQK3UIManagerFace* ui = UIManager();
    m_fRefusalShowing = 1;
    const long r = ui ? ui->ExecuteCommand(kShowYesNoCommand, int64_t(reinterpret_cast<intptr_t>(&setup)), this, 1) : 24;
    // No dialog came: the next Return may check again.
    if (r)
        m_fRefusalShowing = 0;
    return 0;
}

bool CStringPrompt::RefusalStillUp() const
{
    CQK3UIManagerFace* ui = UIManager();
    if (!ui)
        return false;
    // Not made yet counts as still to come; made and hidden again (Escape
    // answers nothing) as read.
    auto* dialog = dynamic_cast<CQK3Pane*>(ui->GetPanel(kYesNoPanelID, nullptr, 0, nullptr));
    return !dialog || dialog->m_fShown;
}

long CStringPrompt::DoPostHideOperations(int64_t value)
{
    m_fRefusalShowing = 0;
    CTxEdWidget* editor = m_pTextField ? m_pTextField->TextEdit() : nullptr;
    if (!editor || !m_pTarget)
        return 0;
    // The receiver copies what it keeps: the text lives for the call only.
    const gCString text = editor->String();
    const int64_t at = int64_t(reinterpret_cast<intptr_t>(&text));
    const void* self = static_cast<const CQK3PromptPane*>(this);
    if (uint32_t(value) == uint32_t(kOKID))
        (void)m_pTarget->ProcessData(msgPromptAccepted, self, at, 1);
    else if (m_fReportCancel)
        (void)m_pTarget->ProcessData(msgPromptCancelled, self, at, 1);
    return 0;
}

// --- The rest ---

bool CStringPrompt::ReadNumber(const gCString& text, double& value)
{
    value = 0.0;
    const std::string digits = text.Ascii().c_str();
    if (digits.empty())
        return false;
    // from_chars reads the C form whatever LC_NUMERIC says, and takes no
    // leading '+' or blanks, as the numeric field takes none.
    double read = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), read);
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(read))
        return false;
    value = read;
    return true;
}
