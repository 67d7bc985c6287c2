/*
 * Collects the name, author, comment and preview picture for a stopped script, then saves or
 * discards the recording. Each text field has one setter that either opens a prompt or stores a
 * text; a click takes the first way, and the prompt's answer comes back through ProcessContentData
 * and takes the second. Storing a text lays the blocks out again, as their heights can change. The
 * preview comes from a file dialog or a dropped file. CloseModalPane copies the fields into the
 * script header on OK, and otherwise asks before Discard drops the recording.
 */
#include "CQK3ScriptSaver.h"

#include <algorithm>
#include <memory>

#include "CAppBase.h"
#include "CCanvasHighlightOverlayManager.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3DropManager.h"
#include "CQK3DropManagerEvent.h"
#include "CQK3FileLocationManager.h"
#include "CQK3PromptPane.h"
#include "CQK3PushButton.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3UIManagerFace.h"
#include "CQK3YesNoDialog.h"
#include "CQK3YesNoDialogSetup.h"
#include "CScriptManager.h"
#include "CStartupUIManager.h"
#include "CStretcher.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "RecordingSupport.h"
#include "gCErrors.h"
#include "gCFile.h"
#include "gCImageIO.h"

namespace
{
constexpr long kMaxCommentHeight = 500;
// The sound the interface plays as a dialog shows.
constexpr int64_t kDialogSound = 2;

// Null when there is no interface or no drop manager under that key, so callers test the result
// each time.
CQK3DropManager* DropManager()
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    return ui ? dynamic_cast<CQK3DropManager*>(ui->Manager(CQK3DropManagerFace::kManagerKey)) : nullptr;
}

void Tell(long code, uint32_t text)
{
    ReportError(code, recording::Text(text));
}
} // namespace

CQK3ScriptSaver::CQK3ScriptSaver()
{
    m_nContentsResource = kPanelID;
    m_fModal = 1;
    m_fDestroyOnHide = 1;
}

CQK3ScriptSaver::~CQK3ScriptSaver()
{
    // PrepareForHide unsubscribes too; this covers a pane destroyed without having been hidden,
    // which would leave the drop manager with a dangling target.
    if (CQK3DropManager* drops = DropManager())
        (void)drops->UnsubscribeDropTarget(this);
}

CImWidget* CQK3ScriptSaver::Preview() const
{
    return m_pContents ? dynamic_cast<CImWidget*>(m_pContents->FindByID(uint32_t(kPreviewID))) : nullptr;
}

bool CQK3ScriptSaver::HasPreview() const
{
    // The flag in user data slot 0 is set by SetPreview after a successful stretch. An image in
    // the widget is not proof enough, because SetPreview installs a blank one before it stretches.
    CImWidget* preview = Preview();
    return preview && preview->GetUserData(0) == 1;
}

long CQK3ScriptSaver::SetupContents(int64_t)
{
    if (CWidget* widget = m_pRoot->FindByID(uint32_t(kSaveButtonID)))
        if (auto* button = static_cast<CQK3PushButton*>(AddControl(new CQK3PushButton, widget, 0, kSaveButtonID)))
            (void)button->SetText(recording::Text(kSaveButtonText), 0);
    // Wrapping these widgets as buttons is what brings their clicks to HandleLocalButtonClick. The
    // whole comment block is the button, not the comment text, so a click works whether the text
    // or its placeholder shows.
    for (int32_t id : {kPreviewID, kNameID, kAuthorID, kCommentBlockID})
        if (CWidget* widget = m_pContents->FindByID(uint32_t(id)))
            (void)AddControl(new CQK2Button, widget, 0, id);
    if (CWidget* comment = m_pContents->FindByID(uint32_t(kCommentID)))
        (void)comment->SetVisibility(0, 0);
    if (auto* placeholder = dynamic_cast<CTxWidget*>(m_pContents->FindByID(uint32_t(kCommentPlaceholderID))))
        (void)placeholder->SetText(recording::Text(kCommentPlaceholder), 1, 0);
    (void)SetName(gCString(), 1, 0);
    (void)SetAuthor(gCString(), 1, 0);
    (void)SetComment(gCString(), 1, 0);
    return 0;
}

// Stacks the visible blocks below the preview and fits the pane around them. With the preview
// ending at y 160, a name block 60 high and an empty comment block of 30, the blocks go to 160 and
// 220, y ends at 250 and the contents become 249 high.
long CQK3ScriptSaver::SetContentBlockSizes(long)
{
    CWidget* preview = m_pContents->FindByID(uint32_t(kPreviewID));
    long y = preview && preview->Visible() ? long(preview->Positioner()->m_rY) + preview->Height() : 0;
    for (int32_t id : {kNameBlockID, kCommentBlockID})
    {
        CWidget* block = m_pContents->FindByID(uint32_t(id));
        if (!block || !block->Visible())
            continue;
        if (id == kCommentBlockID)
        {
            // A comment text at y 5 and 620 high counts as 500, so its block is 5 + 500 + 7 = 512
            // high; an empty comment leaves 30 for the placeholder.
            CWidget* comment = m_pContents->FindByID(uint32_t(kCommentID));
            const long height = !m_csComment.IsEmpty() && comment
                                    ? long(comment->Positioner()->m_rY) +
                                          std::min(long(comment->Height()), kMaxCommentHeight) + 7
                                    : 30;
            (void)block->SetSize(block->Width(), int32_t(height), 0);
        }
        block->Positioner()->m_rY = float(y);
        (void)block->RecalcSizePosition(0);
        y += block->Height();
    }
    (void)m_pContents->SetSize(m_pContents->Width(), int32_t(std::max(1L, y - 1)), 0);
    return SizeAroundContents(0);
}

long CQK3ScriptSaver::ResetAnimations()
{
    CQK2Control::ResetAnimationsOf(m_aControls);
    return 0;
}

// Opens the prompt and returns without waiting for a text: the answer arrives as
// msgPromptAccepted, and the field ID stored under kFieldKey tells which setter gets it.
long CQK3ScriptSaver::Prompt(long command, const gCString& text, uint32_t label, int32_t field)
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    if (!ui)
        return 0;
    const gCPoint at = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    CQK3StringPromptSetup setup(int32_t(label), at, text, CQK3StringPromptSetup::kAnyText, gCString(), 0, 0);
    (void)setup.m_aCustomData.Add(CQK3StringPromptCustomData(kFieldKey, field)); // without it no answer is taken
    return ui->ExecuteCommand(command, recording::At(&setup), this, 1);
}

// With store 0 the text argument is ignored and the prompt opens, filled with the current name or
// the default one. With store set the text is kept; an empty one shows the placeholder while
// m_csName stays empty, so the placeholder never reaches the script header.
long CQK3ScriptSaver::SetName(const gCString& text, long store, long animate)
{
    if (!store)
        return Prompt(kShowStringPrompt, m_csName.IsEmpty() ? recording::Text(kDefaultName) : m_csName, kNameLabel,
                      kNameID);
    m_csName = text;
    if (auto* name = dynamic_cast<CTxWidget*>(m_pContents->FindByID(uint32_t(kNameID))))
        (void)name->SetText(text.IsEmpty() ? recording::Text(kNamePlaceholder) : text, 1, 1);
    return SetContentBlockSizes(animate);
}

long CQK3ScriptSaver::SetAuthor(const gCString& text, long store, long animate)
{
    if (!store)
        return Prompt(kShowStringPrompt, m_csAuthor.IsEmpty() ? recording::Text(kAuthorPrefix, 1) : m_csAuthor,
                      kAuthorLabel, kAuthorID);
    m_csAuthor = text;
    // The prefix is added for display alone; m_csAuthor keeps the bare name, which is what the
    // prompt and the header receive.
    if (auto* author = dynamic_cast<CTxWidget*>(m_pContents->FindByID(uint32_t(kAuthorID))))
        (void)author->SetText(text.IsEmpty() ? recording::Text(kAuthorPlaceholder)
                                             : recording::Text(kAuthorPrefix, 0) + text,
                              1, 1);
    return SetContentBlockSizes(animate);
}

long CQK3ScriptSaver::SetComment(const gCString& text, long store, long animate)
{
    if (!store)
        return Prompt(kShowMLStringPrompt, m_csComment.IsEmpty() ? recording::Text(kDefaultComment) : m_csComment,
                      kCommentLabel, kCommentID);
    m_csComment = text;
    // The comment and its placeholder share the block and exactly one of them is shown. The text
    // must be set before the layout below, which reads the widget's new height.
    auto* comment = dynamic_cast<CTxWidget*>(m_pContents->FindByID(uint32_t(kCommentID)));
    CWidget* placeholder = m_pContents->FindByID(uint32_t(kCommentPlaceholderID));
    if (comment)
    {
        (void)comment->SetText(text, 1, 0);
        (void)comment->SetVisibility(text.IsEmpty() ? 0 : 1, 0);
    }
    if (placeholder)
        (void)placeholder->SetVisibility(text.IsEmpty() ? 1 : 0, 0);
    return SetContentBlockSizes(animate);
}

// A null image means the picture is chosen through the file location manager; otherwise the
// caller's image is used and remains the caller's. Returns 0 on success, or when there is no
// preview widget.
long CQK3ScriptSaver::SetPreview(long animate, CImage* image)
{
    CImWidget* preview = Preview();
    if (!preview)
        return 0;
    // Owns a picture read from a file, so that image stays valid up to the stretch and is freed on
    // every return path.
    std::unique_ptr<CImage> read;
    if (!image)
    {
        auto* ui = dynamic_cast<CStartupUIManager*>(CQK3UIManagerFace::Current());
        CQK3FileLocationManager* locations = ui ? ui->FileLocationManager() : nullptr;
        if (!locations)
            return 24;
        gCFRef file;
        // Code 2 is passed back without a message; other failures are reported first.
        if (long r = locations->GetFileReferenceForID(kPreviewFileKind, 1, &file, gCString(), 0))
        {
            if (r != 2)
                Tell(r, kDialogFailed);
            return r;
        }
        gCFile stream;
        read = std::make_unique<CImage>();
        long r = stream.Open(&file, 1);
        if (!r)
            r = gCImageIO::ReadImage(stream, read.get());
        if (r)
        {
            Tell(r, kImageFailed);
            return r;
        }
        image = read.get();
    }
    // The target must match the widget's size, since the picture is scaled into it. For a widget
    // of 200 by 150, an existing image of 100 by 100 is replaced, while one of 200 by 150 is
    // reused.
    CImage* target = preview->Image();
    if (!target || target->GetWidth() != preview->Width() || target->GetHeight() != preview->Height())
    {
        auto* fresh = new CImage(preview->Width(), preview->Height());
        // Once SetImage succeeds the new image is left to the widget; it is deleted here only if
        // it has no pixels or was refused.
        if (!fresh->HasPixels() || preview->SetImage(fresh, 0, 0))
        {
            delete fresh;
            Tell(5, kStretchFailed);
            return 5;
        }
        target = preview->Image();
    }
    if (long r = CStretcher::StretchHiQ(target, image))
    {
        Tell(r, kStretchFailed);
        return r;
    }
    (void)preview->SetUserData(0, 1);
    if (CWidget* placeholder = m_pContents->FindByID(uint32_t(kPreviewPlaceholderID)))
        (void)placeholder->SetVisibility(0, 0);
    (void)animate;
    (void)preview->InvalidateTotal(1);
    return 0;
}

// Returns 0 when the drop is not over this pane, and 1 once the pane has claimed it, even if no
// preview results.
long CQK3ScriptSaver::HandleFilesDropped(CQK3DropManagerEvent& event)
{
    if (!event.m_pFiles || event.m_pFiles->GetSize() < 1 || !event.m_pWidget || !m_pRoot)
        return 0;
    CWidget* widget = event.m_pWidget;
    bool inside = false;
    // Climbs from the widget under the drop to see whether this pane's root is among its
    // ancestors.
    for (CWidget* w = widget; w && !inside; w = w->Parent())
        inside = w == m_pRoot;
    if (!inside)
        return 0;
    event.m_pHandler = this;
    // A drop elsewhere on the pane is claimed but changes nothing.
    if (widget->GetResourceID() != uint32_t(kPreviewID))
        return 1;
    // Only the first file counts, and one that cannot be opened or is not an image is passed over
    // without a message.
    gCFRef* first = (*event.m_pFiles)[0];
    gCFile stream;
    if (!first || stream.Open(first, 1) != 0 || !gCImageIO::IsImage(stream))
        return 1;
    CImage image;
    if (long r = gCImageIO::ReadImage(stream, &image))
    {
        Tell(r, kImageFailed);
        return 1;
    }
    (void)SetPreview(1, &image); // its failures are told there
    return 1;
}

long CQK3ScriptSaver::PrepareForShow(long, long, int64_t value)
{
    if (CQK3DropManager* drops = DropManager())
        (void)drops->SubscribeDropTarget(this); // without it only the click sets a preview
    (void)ResetAnimations();
    (void)SetUIData(msgPlaySound, this, kDialogSound);
    // Kept until PrepareForHide, which decides by it whether the record controls go too.
    m_nOpenMode = value;
    return 0;
}

long CQK3ScriptSaver::PrepareForHide(long, long, int64_t)
{
    if (CQK3DropManager* drops = DropManager())
        (void)drops->UnsubscribeDropTarget(this);
    if (CCanvasHighlightOverlayManager* overlay = CCanvasHighlightOverlayManager::Installed())
        (void)overlay->DismissCanvasHighlight();
    // The saver was opened by the record controls' close button, so closing it also finishes that
    // pending close.
    if (m_nOpenMode == CQK3Pane::kCloseButtonID)
        if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
            if (CQK3PaneFace* controls = ui->GetPanel(kRecordControlsPanel, ui, 0, nullptr))
                (void)controls->Hide(1, 1, 0);
    return 0;
}

long CQK3ScriptSaver::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    // A null control becomes 0 and falls to the default. A result of 2 marks the click as handled.
    switch (control ? control->ID() : 0)
    {
    case kNameID:
        (void)SetName(gCString(), 0, 1);
        return 2;
    case kAuthorID:
        (void)SetAuthor(gCString(), 0, 1);
        return 2;
    case kCommentBlockID:
        (void)SetComment(gCString(), 0, 1);
        return 2;
    case kPreviewID:
        (void)SetPreview(1, nullptr);
        return 2;
    case kSaveButtonID:
        return CloseModalPane(kOKID);
    default:
        return 0;
    }
}

long CQK3ScriptSaver::ProcessContentData(uint32_t id, const void* data, int64_t value, long)
{
    switch (id)
    {
    case msgPromptAccepted:
    {
        // For this message data is the prompt pane and value carries the address of the accepted
        // text; with no text or no field entry the message is left unhandled.
        const auto* prompt = static_cast<const CQK3PromptPane*>(data);
        const auto* text = reinterpret_cast<const gCString*>(intptr_t(value));
        const CQK3StringPromptCustomData* field = prompt ? prompt->GetCustomData(kFieldKey) : nullptr;
        if (!text || !field)
            return 0;
        if (field->m_nValue == kNameID)
            (void)SetName(*text, 1, 1);
        else if (field->m_nValue == kAuthorID)
            (void)SetAuthor(*text, 1, 1);
        else if (field->m_nValue == kCommentID)
            (void)SetComment(*text, 1, 1);
        return 2;
    }
    case msgDropFiles:
        if (auto* event = reinterpret_cast<CQK3DropManagerEvent*>(intptr_t(value)))
            (void)HandleFilesDropped(*event);
        return 2;
    case msgYesNoAnswer:
    {
        const auto* question = static_cast<const CQK3YesNoDialog*>(data);
        // Accepts an answer only while this pane's own question is open, so a repeated answer or
        // one to another question does nothing.
        if (!m_fAsking || !question || uint32_t(question->m_nQuestionID) != kDiscardQuestion)
            return 0;
        // Cleared before Discard, which hides the pane and so leads to its destruction.
        m_fAsking = false;
        // The second button (answer 0) discards; the first (1, the default)
        // keeps it.
        if (value == 0)
            Discard();
        return 2;
    }
    default:
        return 0;
    }
}

// Recording is stopped before the script is reset, and the pane hides last with result 0.
void CQK3ScriptSaver::Discard()
{
    if (CScriptManager* script = recording::ScriptManager())
    {
        (void)script->StopRecording(0); // not saved: nothing can fail
        (void)script->Reset();
    }
    (void)Hide(1, 1, 0);
}

long CQK3ScriptSaver::CloseModalPane(long result)
{
    if (result == kOKID)
    {
        if (CScriptManager* script = recording::ScriptManager())
        {
            // The header is filled before StopRecording(1), so that the script is saved with these
            // fields.
            CScriptManager::CScriptHeaderInfo& header = script->m_Header;
            header.m_csScriptName = m_csName;
            header.m_csAuthorName = m_csAuthor;
            header.m_csComment = m_csComment;
            CImWidget* preview = Preview();
            // The header gets its own image, because the widget's goes away with the pane; without
            // a chosen picture any earlier preview is cleared.
            header.m_imPreview.reset(HasPreview() && preview->Image() ? new CImage(preview->Image()) : nullptr);
            (void)script->StopRecording(1); // a failure is told and keeps the recording, paused
        }
        return Hide(1, 1, kOKID);
    }
    // Everything recorded would go: the painter says so first.
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    // With no interface to ask through, nothing is discarded and the pane stays open.
    if (!ui)
        return 0;
    CQK3YesNoDialogSetup ask;
    ask.m_nQuestionID = int32_t(kDiscardQuestion);
    ask.m_sTitle = recording::Text(kDiscardQuestion, 0);
    ask.m_sMessage = recording::Text(kDiscardQuestion, 1);
    ask.m_nFirstLabel = int32_t(kKeepLabel);
    ask.m_nSecondLabel = int32_t(kDiscardLabel);
    ask.m_pReplyTarget = this;
    // Set before the command runs, so an answer that arrives during the call is already accepted.
    m_fAsking = true;
    if (ui->ExecuteCommand(kShowYesNoDialog, recording::At(&ask), this, 1))
        m_fAsking = false; // no question came up: the recording stays
    // The pane stays open here; if the answer is to discard, ProcessContentData hides it through
    // Discard.
    return 0;
}
