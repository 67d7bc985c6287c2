/*
 * Asks what to do with dropped images and carries out the answer after the dialog has gone.
 * PrepareForShow filters the given list into owned copies and FitMessage writes their names under
 * the question that LocalSetup saved. A button click or a key hides the dialog with a value,
 * PrepareForHide stores it in m_nChoice, and HideAnimationComplete turns it into a command on the
 * copies. The files therefore have to live until the hide is over.
 */
#include "CQK3DropDialog.h"

#include <sys/stat.h>

#include "CAppBase.h"
#include "CNativePath.h"
#include "CQK2Control.h"
#include "CQK3PushButton.h"
#include "CQK3UIManagerFace.h"
#include "CScriptManagerFace.h"
#include "CTextRenderer.h"
#include "CTxWidget.h"
#include "CVTLBackboneFace.h"
#include "CWindowBase.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCImageIO.h"

namespace dropdialog
{
// Entry k labels the button whose id is kNewPainting + k, so the order must follow the ids: entry
// 4 belongs to 128505, kCancel.
constexpr uint32_t kLabels[] = {0xB2D06006, 0xB2D06007, 0xB2D06008, 0xB2D06009, 0xB2D05E0E};

bool IsPlainFile(const gCFRef& file)
{
    // stat follows symbolic links, so a link to a plain file passes, while a missing file or a
    // broken link fails.
    struct stat info;
    return stat(CNativePath::FromString(file.FileReference()).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
} // namespace dropdialog

CQK3DropDialog::CQK3DropDialog()
{
    m_nPanelID = kPanelID;
    m_nTitleID = int32_t(kTitle);
    m_fModal = 1;
    m_fDestroyOnHide = 1;
    m_fTitleMenu = 0;
}

CQK3DropDialog::~CQK3DropDialog()
{
    CQK2Control::DeleteAllIn(m_aControls);
    DeleteFiles();
}

void CQK3DropDialog::DeleteFiles()
{
    for (long k = 0; k < m_aFiles.GetSize(); ++k)
        delete m_aFiles[k];
    // The emptied array keeps no pointer to a deleted reference, so PrepareForShow can fill it
    // again and the destructor can run after it.
    m_aFiles.RemoveAll();
}

long CQK3DropDialog::LocalSetup(int64_t)
{
    if (m_pXForm)
        (void)m_pXForm->SetKeyDown(&CQK3DropDialog::RootKey, this);
    for (int32_t k = 0; k < 5 && m_pRoot; ++k)
    {
        const int32_t id = kNewPainting + k;
        CWidget* widget = m_pRoot->FindByID(uint32_t(id));
        if (!widget)
            continue;
        auto* button = new CQK3PushButton;
        // Deleted here on either failure, because only a button that is in m_aControls is freed by
        // the destructor.
        if (button->SetupRoot(widget, this, int64_t(dropdialog::kLabels[k]), id) || m_aControls.Add(button))
        {
            delete button;
            continue;
        }
    }
    auto* message = m_pRoot ? dynamic_cast<CTxWidget*>(m_pRoot->FindByID(kMessageID)) : nullptr;
    if (!message)
        return 24;
    // The bare question is kept before names are added; FitMessage starts from it each time, so
    // names of an earlier drop do not pile up.
    m_csQuestion = message->String();
    if (long r = FitMessage())
        return r;
    // UpdatePanelStyle walks m_aControls, so the colour can be handed out only once the buttons
    // above exist.
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu), 0);
    return 0;
}

long CQK3DropDialog::FitMessage()
{
    auto* message = m_pRoot ? dynamic_cast<CTxWidget*>(m_pRoot->FindByID(kMessageID)) : nullptr;
    if (!message)
        return 24;
    // The images go by name under the question, so the user sees what the
    // choice acts on.
    gCString text = m_csQuestion;
    for (long k = 0; k < m_aFiles.GetSize(); ++k)
    {
        text += k == 0 ? gCString(u"\n") : gCString(u", ");
        text += m_aFiles[k]->FullName();
    }
    (void)message->SetText(text, 1, 0);
    // The text is measured at the message's present width, and the new height is set before the
    // client rectangle is read for the pane. A message whose bottom lies at 60 gives a pane height
    // of 240.
    const long height = message->TextRenderer()->CalcTextHeight(text, message->Width());
    if (height > 0)
        (void)message->SetHeight(height, 0);
    return SetHeight(message->ClientRect().bottom + kBelowMessage, 0);
}

CQK2Control* CQK3DropDialog::GetControl(long id) const
{
    return CQK2Control::FindInList(m_aControls, id);
}

long CQK3DropDialog::ResetAnimations()
{
    CQK2Control::ResetAnimationsOf(m_aControls);
    return 0;
}

long CQK3DropDialog::PrepareForShow(long, long, int64_t value)
{
    if (CWindowBase* main = CWindowBase::AppWindow())
        (void)main->BringToFront();
    // The value must be the address of a live list during this call; the references are copied, so
    // the caller's list may go afterwards.
    const auto* list = reinterpret_cast<const gCArray<gCFRef*>*>(intptr_t(value));
    if (!list)
        return 0;
    DeleteFiles();
    for (long k = 0; k < list->GetSize(); ++k)
    {
        const gCFRef* given = (*list)[k];
        // A folder, a pipe or a device is never opened: a pipe would hold
        // the interface until something writes to it.
        if (!given || !dropdialog::IsPlainFile(*given))
            continue;
        gCFile in;
        // Open takes a pointer to a reference it may change, so a scratch copy is opened and the
        // caller's stays const.
        gCFRef probe = *given;
        if (in.Open(&probe, 1))
            return 24;
        const bool image = gCImageIO::IsImage(in);
        (void)in.Close();
        if (!image)
            continue;
        auto* copy = new gCFRef(*given);
        if (m_aFiles.Add(copy))
        {
            delete copy;
            return 5;
        }
    }
    // A choice left from an earlier hide must not be acted on for the new files.
    m_nChoice = 0;
    (void)ResetAnimations();
    (void)FitMessage();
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

long CQK3DropDialog::PrepareForHide(long, long, int64_t value)
{
    m_nChoice = int32_t(value);
    return 0;
}

long CQK3DropDialog::ProcessLocalData(uint32_t code, const void* data, int64_t, long)
{
    if (code != msgControlClicked || !data)
        return 0;
    const auto* control = static_cast<const CQK2Control*>(data);
    const int32_t id = control->ID();
    // The id range admits the five buttons, and the comparison with GetControl makes sure the
    // click came from this dialog's own button rather than from another control with the same id.
    if (id < kNewPainting || id > kCancel || GetControl(id) != control)
        return 0;
    return Hide(AnimationOn() ? 1 : 0, 1, id);
}

long CQK3DropDialog::RootKey(void* context, CWidget*, CWidget*& handled, uint32_t key)
{
    auto* dialog = static_cast<CQK3DropDialog*>(context);
    switch (key)
    {
    case 3:
    case 13:
        handled = dialog->m_pXForm;
        return dialog->Hide(dialog->AnimationOn() ? 1 : 0, 1, kReturnValue);
    case 27:
        handled = dialog->m_pXForm;
        return dialog->Hide(dialog->AnimationOn() ? 1 : 0, 1, 0);
    default:
        return 0;
    }
}

long CQK3DropDialog::RunForOpenFiles(long command, bool firstOnly)
{
    CQK3UIManagerFace* ui = UIManager();
    if (!ui)
        return 0;
    for (long k = 0; k < m_aFiles.GetSize(); ++k)
    {
        // Tested again, since the file may have been replaced between the show and the choice, and
        // opening a pipe would block.
        if (!m_aFiles[k] || !dropdialog::IsPlainFile(*m_aFiles[k]))
            continue;
        gCFile in;
        // A file that no longer opens is passed over even with firstOnly: if the first of three is
        // gone, the second is used.
        if (in.Open(m_aFiles[k], 1))
            continue;
        // The command receives the address of a local stream that is closed right after, so it has
        // to finish reading before it returns.
        const long r = ui->ExecuteCommand(command, int64_t(reinterpret_cast<intptr_t>(&in)), nullptr, 1);
        (void)in.Close();
        // Without firstOnly the single results are dropped and the method answers 0.
        if (firstOnly)
            return r;
    }
    return 0;
}

long CQK3DropDialog::HideAnimationComplete()
{
    // The choice acts once: a later hide of the hidden dialog ends here too.
    const int32_t choice = m_nChoice;
    m_nChoice = 0;
    CQK3UIManagerFace* ui = UIManager();
    switch (choice)
    {
    case kNewPainting:
    {
        if (!ui)
            return 0;
        CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
        CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
        const long state = script ? script->State() : 0;
        // A recording cannot hold a new painting: the user first decides
        // about the recording, and the drop is left.
        if (state == CScriptManagerFace::kRecording || state == CScriptManagerFace::kRecordingPaused)
            return ui->PromptForRecordCancellation(ui->GetLocalisedStringForCommandID(kNewPaintingCommand));
        // Unlike the other actions, this one hands the command the file reference itself, not an
        // open stream, and stops after the first entry.
        for (long k = 0; k < m_aFiles.GetSize(); ++k)
            if (m_aFiles[k])
                return ui->ExecuteCommand(kFileImportFromStream, int64_t(reinterpret_cast<intptr_t>(m_aFiles[k])),
                                          nullptr, 1);
        return 0;
    }
    case kAsLayers:
        return RunForOpenFiles(kLayerImportFromStream, false);
    case kAsTracing:
        return RunForOpenFiles(kLoadTraceImageFromStream, true);
    case kAsReferences:
        return RunForOpenFiles(kUserLoadReferenceImage, false);
    // Cancel, Escape's 0 and Return's kReturnValue all end here without running a command.
    default:
        return 0;
    }
}

long CQK3DropDialog::DoPostShowOperations()
{
    ShowArrowForQuestion(true);
    return 0;
}

long CQK3DropDialog::UpdatePanelStyle(CPixel colour, long redraw)
{
    // The controls are recoloured without drawing, so that one redraw of the root covers them all.
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        (void)m_aControls[k]->UpdateCustomColourItems(colour, 0);
    if (redraw && m_pRoot)
        (void)m_pRoot->PassRedraw();
    return 0;
}
