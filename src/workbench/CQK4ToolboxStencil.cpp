/*
 * Stands for a stencil by its unique id and passes drawing, naming, hiding and the menu on to the
 * stencil itself. The stencil is looked up in the frisket manager on each use, so one that is gone
 * yields no drawing, the default name and no menu items. The menu is filled in two steps, first
 * the stencil's own items and then their checked and disabled states. Reading maps the saved id to
 * that of the stencil now in the painting.
 */
#include "CQK4ToolboxStencil.h"

#include "CFrisketWidget.h"
#include "CImWidget.h"
#include "CQK3FrisketManager.h"
#include "ToolboxSupport.h"
#include "gCPersistencyUtils.h"
#include "gCStream.h"

namespace
{
CQK3FrisketManager* ToolboxStencils()
{
    CQK3UIManagerFace* ui = toolbox::UI();
    return ui ? dynamic_cast<CQK3FrisketManager*>(ui->FrisketManager()) : nullptr;
}
} // namespace

CFrisketWidget* CQK4ToolboxStencil::Stencil() const
{
    // An id of 0 means no stencil, and the manager is not asked.
    CQK3FrisketManager* stencils = m_nStencilUID ? ToolboxStencils() : nullptr;
    return stencils ? stencils->GetFrisketByUniqueID(m_nStencilUID) : nullptr;
}

long CQK4ToolboxStencil::RenderUserObject(CImWidget* preview, long redraw)
{
    CFrisketWidget* stencil = preview ? Stencil() : nullptr;
    CImage* picture = stencil ? toolbox::OwnPicture(preview) : nullptr;
    if (!picture)
        return 0;
    (void)stencil->GetThumbnail(picture);
    return preview->AlphaChanged(redraw);
}

gCString CQK4ToolboxStencil::LocalObjectName()
{
    // The name is used only when it is not empty; otherwise the default text stands in, as it does
    // for a missing stencil.
    if (CFrisketWidget* stencil = Stencil())
        if (!stencil->Name().IsEmpty())
            return stencil->Name();
    return toolbox::TableText(kDefaultNameText);
}

long CQK4ToolboxStencil::ActivateUserObject()
{
    // Sends the hide item through the stencil's own menu handler, so a click in the toolbox does
    // the same as choosing that item.
    if (CFrisketWidget* stencil = Stencil())
        (void)stencil->HandlePopupSelection(stencil->MenuID(), kHideItem);
    return 0;
}

long CQK4ToolboxStencil::AppendRightClickItems(CTextList* menu, gCArray<long>* checked, gCArray<long>* disabled)
{
    CFrisketWidget* stencil = Stencil();
    if (!stencil)
        return 2;
    // The states are set only after the items have been appended; a failure to append ends here
    // with its own code.
    if (const long r = toolbox::AppendMenuList(menu, stencil->MenuID()))
        return r;
    (void)SetRightClickItemStates(checked, disabled, stencil);
    return 2;
}

long CQK4ToolboxStencil::SetRightClickItemStates(gCArray<long>* checked, gCArray<long>* disabled, void* object)
{
    // The pointer is untyped, so callers must pass a CFrisketWidget and nothing else.
    auto* stencil = static_cast<CFrisketWidget*>(object);
    if (!stencil || !checked)
        return 0;
    // The hide item is checked while the stencil is hidden.
    if (!stencil->Visible())
        (void)checked->Add(kHideItem);
    // The mode is the index into the item table, so mode 1 checks the second item. A value outside
    // 0 to 2 checks none and is kept away from the table.
    if (stencil->Mode() >= 0 && stencil->Mode() <= 2)
        (void)checked->Add(kModeItems[stencil->Mode()]);
    // What follows concerns rulers alone; other stencils are done here.
    if (stencil->Type() != CFrisketWidget::kTypeRuler)
        return 0;
    // Each pair of units has its own table, indexed by unit. With units 0 and 3 the first item of
    // one table and the last of the four used in the other are checked.
    if (stencil->Unit01() >= 0 && stencil->Unit01() <= 3)
        (void)checked->Add(kFirstUnitItems[stencil->Unit01()]);
    if (stencil->Unit23() >= 0 && stencil->Unit23() <= 3)
        (void)checked->Add(kSecondUnitItems[stencil->Unit23()]);
    // This list is optional: without it the checks above still stand.
    if (disabled)
        for (long item : kNotForRulers)
            (void)disabled->Add(item);
    return 0;
}

long CQK4ToolboxStencil::LocalMatches(CQK4ToolboxObject* other)
{
    auto* stencil = dynamic_cast<CQK4ToolboxStencil*>(other);
    return stencil && stencil->m_nStencilUID == m_nStencilUID ? 1 : 0;
}

long CQK4ToolboxStencil::LocalWritePersistencyData(gCStream* stream)
{
    return gCPersistencyUtils::WritePersistencyData(stream, kTagStencil, m_nStencilUID);
}

long CQK4ToolboxStencil::LocalParsePersistencyBlock(long tag, int64_t size, gCStream* stream)
{
    if (tag != kTagStencil)
        return 0;
    uint32_t saved = 0;
    // The id needs four bytes; a shorter record or a missing stream fails before the present id is
    // touched.
    if (size < 4 || !stream)
        return 16;
    if (const long r = stream->ReadUint32(saved))
        return r;
    CQK3FrisketManager* stencils = ToolboxStencils();
    // The lookup goes by the id the stencil had when saved, so the stencils have to be in the
    // manager before this record is read. Without a match the id becomes 0, and Stencil() then
    // gives null.
    CFrisketWidget* stencil = stencils && saved ? stencils->GetFrisketByOldUID(saved) : nullptr;
    m_nStencilUID = stencil ? stencil->UniqueID() : 0;
    return 0;
}
