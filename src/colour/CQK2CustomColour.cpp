/*
 * Carries a save through separate calls, linked by the target file and the value given to Hide. A
 * save without a file sends a request; its answer arrives in ProcessLocalData, which enters
 * SetTargetRefForPicker again, now with the file. That stores the file and starts hiding, and
 * HideAnimationComplete captures only when it finds both the save value and the file.
 * ShowingStarts clears what an earlier showing left behind.
 */
#include "CQK2CustomColour.h"

#include "CAppBase.h"
#include "CImage.h"
#include "CQK2Control.h"
#include "CQK3CustomPickerManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CQK4AddToCategoryDialog.h"
#include "CQK4AddToCategorySetup.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFolderRef.h"
#include "gCImageIO.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace capturepane
{
// Commands and messages carry addresses as 64-bit integers; the receiver has to reverse this same
// cast to the right type.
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
} // namespace capturepane

CQK2CustomColour::CQK2CustomColour()
    : CQK3CaptureFrame(kPanelID, {kMarginLeft, kMarginTop, kMarginRight, kMarginBottom})
{
}

CQK2CustomColour::~CQK2CustomColour() = default;

// Any link may be missing: no interface manager, no picker manager under that key, or one of
// another type, which the cast turns into null.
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
    return SetupFrame(kFrameImage, kOpaqueThreshold,
                      {{kSaveID, kSaveIcon}, {kCancelID, kCancelIcon}});
}

void CQK2CustomColour::ShowingStarts(int64_t data)
{
    m_pTargetFile.reset();
    // The folder is copied, so the caller's object need not outlive this call.
    if (const auto* folder = reinterpret_cast<const gCFolderRef*>(intptr_t(data)))
        m_pCategoryFolder = std::make_unique<gCFolderRef>(*folder);
    else
        m_pCategoryFolder.reset();
}

// --- Buttons, keys and answers ---

long CQK2CustomColour::ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag)
{
    if (id != msgCategoryFileChosen)
        return CQK3CaptureFrame::ProcessLocalData(id, data, value, flag);
    // Neither cast is checked, so this message id must come only with a dialog in data and a
    // file's address in value.
    const auto* dialog = static_cast<const CQK4AddToCategoryDialog*>(data);
    const auto* file = reinterpret_cast<const gCFRef*>(intptr_t(value));
    // Another request's answer, or one without a file: the frame stays.
    if (!dialog || !file || dialog->Setup().m_nRequestID != kRequestID)
        return 0;
    return SetTargetRefForPicker(file);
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

long CQK2CustomColour::SetTargetRefForPicker(const gCFRef* file)
{
    if (file)
    {
        // Stored before Hide, because HideAnimationComplete treats a missing target as a cancelled
        // save.
        m_pTargetFile = std::make_unique<gCFRef>(*file);
        (void)Hide(1, 1, kSaveID);
        return 0;
    }
    // The request is a local object, so the address passed below is good only until this method
    // returns.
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

void CQK2CustomColour::ReportFailure(long code, uint32_t textID)
{
    if (CAppBase* app = CAppBase::m_pApp)
        (void)app->ShowErrorMessage(code, capturepane::TableText(textID)); // the report is the answer
}

long CQK2CustomColour::HideAnimationComplete()
{
    // Both conditions are needed: Cancel hides with 0 and therefore never writes, even if a target
    // is held.
    const bool saving = TakeHideValue() == kSaveID && m_pTargetFile;
    // The file was the answer to this showing only.
    const std::unique_ptr<gCFRef> target = std::move(m_pTargetFile);
    if (!saving)
        return SetSoloMode(0);
    std::unique_ptr<CImage> picture;
    // A non-zero result is a failure and is reported; success without a picture ends quietly
    // below.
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
        // The solo mode is already off when the message is raised, here and after a failed
        // capture.
        ReportFailure(16, kWriteFailedText);
        return 0;
    }
    (void)SetUIData(msgSwatchFileAdded, this, -1);
    // The picture is lent by address and destroyed when this method ends.
    if (CQK3UIManagerFace* ui = UIManager())
        (void)ui->ExecuteCommand(kActivateCustomPickerFromImage, capturepane::At(picture.get()), this, 1);
    return SetSoloMode(0);
}
