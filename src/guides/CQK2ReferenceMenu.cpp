// The reference panel's popup menu and its choices, and its lines in a
// recorded script.
#include <cmath>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CPaletteWindow.h"
#include "CQK2CursorManagerFace.h"
#include "CQK2Reference.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3ReferenceManager.h"
#include "CQK3UIManagerFace.h"
#include "CQK4ToolboxFace.h"
#include "CScriptManagerFace.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace refmenu
{
int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

CScriptManagerFace* RecordingScript()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    return script && script->State() == CScriptManagerFace::kRecording ? script : nullptr;
}
} // namespace refmenu

long CQK2Reference::DoReferencePopupMenu()
{
    CQK3MenuManagerFace* menus = MenuManager();
    if (!menus)
        return 0;
    CQK3MenuInfo info;
    info.m_nTextListID = MenuID();
    info.m_nMenuID = MenuID();
    info.m_nPlacement = 6;
    info.m_pAnchor = m_pFrame;
    info.m_fOnlyTheseTicks = 1;
    if (!Visible())
        info.m_aTicked.push_back(kItemHide);
    return menus->DoPopupMenu(&info, this);
}

long CQK2Reference::HandlePopupSelection(long menu, long item)
{
    if (menu != MenuID())
        return 0;
    if (HandleLocalPopupSelection(menu, item) == 2)
        return 0;
    const CLifeToken::CCheck live = LiveCheck();
    switch (uint32_t(item))
    {
    case kItemResetSize:
        (void)SetDefaultSizeAndRotation(0); // a picture that cannot follow keeps the old one
        (void)ScriptChange();
        break;
    case kItemRemove:
        (void)SetBackboneData(msgDeleteReference, static_cast<CQK3ReferencePanelFace*>(this),
                              refmenu::At(static_cast<CQK3ReferencePanelFace*>(this)));
        if (CBackdrop* main = MainBackdrop())
            (void)main->InvalidateTotal(1);
        break;
    case kItemTrace:
        (void)UseAsTracingImage(); // failures were told to the user
        break;
    case kItemResetView:
        m_rZoom = 1.0f;
        m_ptContentOffset = gCRPoint(0.0f, 0.0f);
        (void)RemakeDisplayed();
        if (m_pImageWidget)
            (void)m_pImageWidget->InvalidateClient(1);
        Announce();
        (void)ScriptChange();
        break;
    case kItemHide:
        (void)SetTemporaryVisibilityState(Visible() ? 0 : 1, 1);
        break;
    case kItemToolbox:
    {
        CQK3UIManagerFace* ui = UIManager();
        auto* toolbox = ui ? dynamic_cast<CQK4ToolboxFace*>(ui->Manager(CQK4ToolboxFace::kManagerKey)) : nullptr;
        if (!toolbox)
            toolbox = CQK4ToolboxFace::Installed();
        if (toolbox)
            (void)toolbox->AddReference(uint32_t(m_nUniqueID), 1); // the toolbox tells its own failures
        break;
    }
    default:
        break;
    }
    // The item may have removed the panel; the cursor is the manager's.
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    if (CQK2CursorManagerFace* cursors = ui ? ui->CursorManager() : nullptr)
        cursors->Rollover(nullptr, nullptr, 1);
    (void)live;
    return 0;
}

long CQK2Reference::UseAsTracingImage()
{
    CBackdrop* main = MainBackdrop();
    if (main)
        main->SetRedrawPrevented(1);
    CAppBase* app = CAppBase::m_pApp;
    CImage* image = nullptr;
    long r = 0;
    if (!m_pSourceImage || !m_pSourceImage->HasPixels())
        r = 5;
    else if (m_nKind != 0)
    {
        // A scrap's or a view's picture is its canvas's own image: the
        // tracing image gets a copy, never a second owner.
        image = new CImage(static_cast<CImageBase*>(m_pSourceImage));
        if (!image->HasPixels())
        {
            delete image;
            image = nullptr;
            r = 5;
        }
    }
    else
    {
        image = m_pSourceImage;
        // Shared from now on: neither the panel nor the tracing image
        // deletes it.
        if (!image->IsPoolOwned() && app)
            r = app->GetPool(eResourcePoolImages)->Add(image);
    }
    if (!r)
        r = SetBackboneData(msgCloneSourceChanged, static_cast<CQK3ReferencePanelFace*>(this), refmenu::At(image));
    if (r)
    {
        if (app)
        {
            gCString text;
            if (const gCStringTable* table = app->GetStringTable())
                text = table->GetString(kTraceFailedText, 0);
            (void)app->ShowErrorMessage(r, text);
        }
        if (main)
            main->SetRedrawPrevented(0);
        return r;
    }
    if (main)
        main->SetRedrawPrevented(0);
    (void)SetBackboneData(msgTracingVisibility, static_cast<CQK3ReferencePanelFace*>(this), 1); // shown or not, the image is set
    return 0;
}

// --- Scripts ---

long CQK2Reference::ScriptChange()
{
    CScriptManagerFace* script = refmenu::RecordingScript();
    if (!script)
        return 0;
    long index = -1;
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    if (auto* manager = ui ? dynamic_cast<CQK3ReferenceManager*>(ui->ReferenceManager()) : nullptr)
        index = manager->ReferenceIndex(this);
    const gCRPoint size(m_pImageWidget ? float(m_pImageWidget->Width()) : 0.0f,
                        m_pImageWidget ? float(m_pImageWidget->Height()) : 0.0f);
    return script->ScriptChangeRefImage(index, CurrentLocation(), size, m_rZoom, m_rRotation, m_ptContentOffset);
}

long CQK2Reference::UpdateFromScript(const gCRPoint& location, const gCRPoint& size, float zoom, float rotation,
                                     const gCRPoint& offset)
{
    if (!m_pFrame || !m_pImageWidget || !m_pSourceImage)
        return 0;
    // Recorded numbers are taken only as far as the panel can show them.
    m_rZoom = std::isfinite(zoom) && zoom >= 1.0f ? zoom : 1.0f;
    m_ptContentOffset = gCRPoint(std::isfinite(offset.x) ? offset.x : 0.0f, std::isfinite(offset.y) ? offset.y : 0.0f);
    const long w = std::lround(std::clamp(std::isfinite(size.x) ? size.x : 0.0f, 0.0f, float(kMostLoadedSide)) + 20.0f);
    const long h = std::lround(std::clamp(std::isfinite(size.y) ? size.y : 0.0f, 0.0f, float(kMostLoadedSide)) + 20.0f);
    if (long r = ResizeFrameFromDefaultAspect(w, h))
        return r;
    if (std::isfinite(rotation))
        m_rRotation = rotation;
    (void)UpdateContainerSize(0);
    if (std::isfinite(location.x) && std::isfinite(location.y))
        m_ptLocation = location;
    PlaceAtLocation();
    return 0;
}
