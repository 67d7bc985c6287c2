/*
 * Draws the current gradient into a framed preview and turns clicks and menu choices into
 * commands, saved files or a new current gradient. The gradient is held behind the backbone:
 * drawing and saving fetch it with msgCurrentGradient, and MakeCurrent sets it with the same
 * message. LocalSetup attaches the buttons and calls RebuildContents, which makes the picture that
 * RenderGradient needs. The editor, collection and save dialog are started by command, and their
 * answers come back through ProcessLocalData as separate messages.
 */
#include "CQK4GradientControl.h"

#include <memory>
#include <new>

#include "CAppBase.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PushButton.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3UIManager.h"
#include "CQK4AddToCategoryDialog.h"
#include "CQK4AddToCategorySetup.h"
#include "CStretcher.h"
#include "CVTLBackbone.h"
#include "GradientFiles.h"
#include "MessageIds.h"
#include "SwatchManagerSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFolderRef.h"

namespace gradientcontrol
{
// Message values are int64_t, so pointers travel as integers. Here it is mostly the address of a
// local variable, which is good only until the call returns.
int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

} // namespace gradientcontrol

namespace gctl = gradientcontrol;

CQK4GradientControl::CQK4GradientControl() = default;

CQK4GradientControl::~CQK4GradientControl()
{
    // Either button may be null, when its widget was not found or its set-up failed; deleting null
    // does nothing.
    delete m_pMenuButton;
    delete m_pPreviewButton;
}

CGradientManager* CQK4GradientControl::GradientManager() const
{
    auto* backbone = dynamic_cast<CVTLBackbone*>(CVTLBackboneFace::Current());
    return backbone ? dynamic_cast<CGradientManager*>(backbone->GradientManager()) : nullptr;
}

long CQK4GradientControl::LocalSetup(int64_t)
{
    if (!m_pRoot)
        return 22;
    // A missing widget or a button that fails to set up is not an error: the member stays null and
    // set-up goes on. Only a missing root or a failure in RebuildContents is reported.
    if (CWidget* widget = m_pRoot->FindByID(uint32_t(kMenuButtonID)))
    {
        auto* button = new CQK3PushButton;
        if (button->SetupRoot(widget, this, kMenuArrow, kMenuButtonID))
            delete button;
        else
            m_pMenuButton = button;
    }
    if (CWidget* widget = m_pRoot->FindByID(uint32_t(kPreviewID)))
    {
        auto* button = new CQK2Button;
        if (button->SetupRoot(widget, this, 0, kPreviewID))
            delete button;
        else
            m_pPreviewButton = button;
    }
    return RebuildContents(0);
}

long CQK4GradientControl::RebuildContents(long redraw)
{
    auto* preview = m_pRoot ? dynamic_cast<CImWidget*>(m_pRoot->FindByID(uint32_t(kPreviewID))) : nullptr;
    if (!preview)
        return 22;
    const long height = preview->Height();
    // Frames exist for two heights only: 30 takes kTallFrame and 24 takes kShortFrame, while a
    // height of 28 gives -1 and so the result 22. The frame is a shared image and is not deleted
    // here.
    const int32_t frameID = height == kTallHeight ? kTallFrame : height == kShortHeight ? kShortFrame : -1;
    CAppBase* app = CAppBase::m_pApp;
    CImage* frame = frameID < 0 || !app ? nullptr
                                        : CImage::CreateSharedFromRes(frameID, app->GetResourceFile(),
                                                                      app->GetResourceIndex());
    if (!frame)
        return 22;
    CImage* picture = preview->Image();
    // Holds a newly made picture until the widget has taken it, so the early returns below free
    // it. It stays empty when the preview already has a picture.
    std::unique_ptr<CImage> made;
    if (!picture)
    {
        made.reset(new CImage(preview->Width(), int32_t(height)));
        if (!made || !made->HasPixels())
            return 24;
        picture = made.get();
    }
    // The stretcher writes into the picture, so a compressed one has to be unpacked first.
    if (picture->IsCompressed() && picture->Decompress() != 0)
        return 24;
    if (long r = CStretcher::ConstructFromEdges(picture, frame, 1, 1))
        return r;
    (void)picture->Compress();
    if (made)
    {
        if (preview->SetImage(made.get(), 0, 0))
            return 24;
        (void)made.release();
    }
    // The stretched frame brings its own outline, so the alpha is reported as changed.
    // RenderGradient keeps that outline and only invalidates.
    return preview->AlphaChanged(redraw);
}

long CQK4GradientControl::RenderGradient(const CQKGradient* gradient, long reverse, long redraw)
{
    if (!gradient)
        return 6;
    auto* preview = m_pRoot ? dynamic_cast<CImWidget*>(m_pRoot->FindByID(uint32_t(kPreviewID))) : nullptr;
    CImage* picture = preview ? preview->Image() : nullptr;
    if (!picture || (picture->IsCompressed() && picture->Decompress() != 0))
        return 24;
    long drawn = 0;
    {
        // The navigator works on the unpacked pixels, so the block ends its life before Compress
        // packs them.
        CImNav nav(picture);
        drawn = gradient->RenderProxy(nav, reverse, 1, 1);
    }
    (void)picture->Compress();
    // Tested only after Compress, so that the picture is packed again when drawing fails too.
    if (drawn)
        return 24;
    return preview->InvalidateTotal(redraw);
}

long CQK4GradientControl::RenderGradient(long reverse, long redraw)
{
    // Stays null when the backbone supplies nothing, and the other overload then answers 6.
    CQKGradient* current = nullptr;
    (void)GetBackboneDataStatic(msgCurrentGradient, this, gctl::At(&current));
    return RenderGradient(current, reverse, redraw);
}

long CQK4GradientControl::SetActive(long active, long lock, long redraw)
{
    (void)SetRootActive(active, lock, redraw);
    return 0;
}

long CQK4GradientControl::Active()
{
    return RootActive();
}

long CQK4GradientControl::MakeCurrent(const CQKGradient* gradient)
{
    // What is sent is the address of the local pointer, not the gradient itself. LoadFile passes a
    // gradient on its own stack, so the receiver has to copy it during the call. Null changes
    // nothing and gives 0.
    return gradient ? SetBackboneDataStatic(msgCurrentGradient, this, gctl::At(&gradient)) : 0;
}

long CQK4GradientControl::ProcessLocalData(uint32_t id, const void* data, int64_t value, long)
{
    const void* at = reinterpret_cast<const void*>(intptr_t(value));
    switch (id)
    {
    case msgControlClicked:
    {
        const auto* button = static_cast<const CQK2Control*>(data);
        CQK3UIManagerFace* ui = UIManager();
        // The button is tested for null before the comparison because the member may be null as
        // well; otherwise a click without a control would match a preview button that was never
        // made.
        if (button && button == m_pPreviewButton && ui)
            (void)ui->ExecuteCommand(kCmdShowEditor, 0, this, 1);
        else if (button && button == m_pMenuButton)
            if (CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr)
            {
                CQK3MenuInfo info;
                info.m_nTextListID = kMenuID;
                // This number comes back as the data of msgPopupMenuChoice, which is how the
                // choice is known to be from this menu.
                info.m_nMenuID = kMenuID;
                info.m_pAnchor = m_pMenuButton->Root();
                info.m_nPlacement = 6;
                (void)menus->DoPopupMenu(&info, this);
            }
        // A click gives 2 whichever control it came from, even when neither button matches.
        return 2;
    }
    case msgPopupMenuChoice:
        // Here the data pointer holds the menu's number, not an address, and must not be
        // dereferenced.
        if (long(intptr_t(data)) != kMenuID)
            return 0;
        (void)HandleMenu(uint32_t(value));
        return 2;
    case msgCategoryFileChosen:
    {
        const auto* dialog = static_cast<const CQK4AddToCategoryDialog*>(data);
        // The dialog returns the ID that HandleMenu put into the request, so a file chosen for
        // some other request is ignored.
        if (dialog && uint32_t(dialog->Setup().m_nRequestID) == kItemSave)
            (void)SaveCurrent(static_cast<const gCFRef*>(at));
        return 0;
    }
    case msgCollectionFileChosen:
    {
        const CQK3UIManagerFace* ui = UIManager();
        // Files chosen in a pane other than this control's own collection panel are ignored.
        if (ui && ui->IsOpenPaneOf(data, kCollectionPanel))
            (void)LoadFile(static_cast<const gCFRef*>(at));
        return 0;
    }
    case msgGradientsChosen:
    {
        const auto* chosen = static_cast<const gCArray<CQKGradient*>*>(at);
        // Only the first gradient can become current; the rest of the array is ignored, and
        // nothing in it is deleted here.
        if (chosen && chosen->GetSize() > 0 && (*chosen)[0])
            (void)MakeCurrent((*chosen)[0]);
        return 0;
    }
    default:
        return 0;
    }
}

long CQK4GradientControl::HandleMenu(uint32_t item)
{
    CQK3UIManagerFace* ui = UIManager();
    if (!ui)
        return 0;
    switch (item)
    {
    case kItemLoad:
        if (auto* manager = dynamic_cast<CQK3UIManager*>(ui))
            (void)manager->GetGradientFromDiskFile(this, 1); // failures are told to the painter
        return 0;
    case kItemEditor:
        return ui->ExecuteCommand(kCmdShowEditor, 0, this, 1);
    case kItemCollection:
        return ui->ExecuteCommand(kCmdShowCollection, 0, this, 1);
    case kItemSave:
    {
        CGradientManager* manager = GradientManager();
        if (!manager)
            return 0;
        // The request is a local passed by address, so the command must take what it needs before
        // it returns. The chosen file arrives separately, as msgCategoryFileChosen.
        CQK4AddToCategorySetup request;
        request.m_pCollection = manager->Collection();
        request.m_nRequestID = int32_t(kItemSave);
        request.m_csTitle = swatches::TableText(kSaveTitleText);
        request.m_csExtension = swatches::TableText(kExtensionText);
        return ui->ExecuteCommand(kCmdAddToCategory, gctl::At(&request), this, 1);
    }
    default:
        return 0;
    }
}

long CQK4GradientControl::SaveCurrent(const gCFRef* chosen)
{
    CGradientManager* manager = GradientManager();
    if (!manager || !chosen)
        return 0;
    // Fetched when the file has been chosen, not when the menu item was picked, so a gradient
    // changed in between is saved in its new state.
    CQKGradient* current = nullptr;
    (void)GetBackboneDataStatic(msgCurrentGradient, this, gctl::At(&current));
    if (!current)
        return 0;
    // The name is the file's only once the file is there, and the old file
    // stays until the new one is complete.
    return gradientfiles::SaveNamed(*manager, *chosen, *current, kSaveFailedText);
}

long CQK4GradientControl::LoadFile(const gCFRef* chosen)
{
    if (!chosen)
        return 0;
    CQKGradient read;
    // On a failed read the current gradient stays as it was.
    if (const long r = gradientfiles::Read(*chosen, read, kNotAGradientFile, kReadFailedText))
        return r;
    return MakeCurrent(&read);
}
