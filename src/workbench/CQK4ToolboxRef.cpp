/*
 * Stands for a reference panel by its id alone and asks the reference manager for the panel each
 * time it is needed. No panel pointer is kept, so a panel that has been removed is simply not
 * found and each method falls back on its own. Drawing, naming, toggling and the menu all go
 * through that one lookup. Reading a saved object turns the stored id into the panel's present
 * one.
 */
#include "CQK4ToolboxRef.h"

#include "CImWidget.h"
#include "CQK2Reference.h"
#include "CQK3ReferenceManager.h"
#include "ToolboxSupport.h"
#include "gCPersistencyUtils.h"
#include "gCStream.h"

namespace
{
CQK3ReferenceManager* ToolboxReferences()
{
    CQK3UIManagerFace* ui = toolbox::UI();
    return ui ? dynamic_cast<CQK3ReferenceManager*>(ui->ReferenceManager()) : nullptr;
}
} // namespace

CQK2Reference* CQK4ToolboxRef::Panel() const
{
    // An id of 0 means no panel, and the manager is not asked.
    CQK3ReferenceManager* references = m_nReferenceUID ? ToolboxReferences() : nullptr;
    return references ? references->ReferenceByUID(int32_t(m_nReferenceUID)) : nullptr;
}

long CQK4ToolboxRef::RenderUserObject(CImWidget* preview, long redraw)
{
    CQK2Reference* panel = preview ? Panel() : nullptr;
    CImage* picture = panel ? toolbox::OwnPicture(preview) : nullptr;
    if (!picture)
        return 0;
    panel->GetThumbnail(picture);
    return preview->AlphaChanged(redraw);
}

gCString CQK4ToolboxRef::LocalObjectName()
{
    if (CQK2Reference* panel = Panel())
    {
        // A panel without a name gets the same default text as one that has gone.
        gCString name = panel->Name();
        if (!name.IsEmpty())
            return name;
    }
    return toolbox::TableText(kDefaultNameText);
}

long CQK4ToolboxRef::ActivateUserObject()
{
    // A toggle: a visible panel is passed 0 and a hidden one 1.
    if (CQK2Reference* panel = Panel())
        (void)panel->SetTemporaryVisibilityState(panel->Visible() ? 0 : 1, 1);
    return 0;
}

long CQK4ToolboxRef::AppendRightClickItems(CTextList* menu, gCArray<long>* checked, gCArray<long>* disabled)
{
    CQK2Reference* panel = Panel();
    if (!panel)
        return 2;
    // Only a failure to append the items replaces the usual 2, which is also the result when there
    // is no panel.
    if (const long r = toolbox::AppendMenuList(menu, panel->MenuID()))
        return r;
    (void)SetRightClickItemStates(checked, disabled, panel);
    return 2;
}

long CQK4ToolboxRef::SetRightClickItemStates(gCArray<long>* checked, gCArray<long>*, void* object)
{
    // The pointer arrives untyped and is cast without a check, so callers must pass a
    // CQK2Reference.
    auto* panel = static_cast<CQK2Reference*>(object);
    if (panel && checked && !panel->Visible())
        (void)checked->Add(kHideItem);
    return 0;
}

long CQK4ToolboxRef::LocalMatches(CQK4ToolboxObject* other)
{
    auto* reference = dynamic_cast<CQK4ToolboxRef*>(other);
    return reference && reference->m_nReferenceUID == m_nReferenceUID ? 1 : 0;
}

long CQK4ToolboxRef::LocalWritePersistencyData(gCStream* stream)
{
    return gCPersistencyUtils::WritePersistencyData(stream, kTagReference, m_nReferenceUID);
}

long CQK4ToolboxRef::LocalParsePersistencyBlock(long tag, int64_t size, gCStream* stream)
{
    if (tag != kTagReference)
        return 0;
    uint32_t saved = 0;
    // The id takes four bytes, so a shorter record is refused before anything is read.
    if (size < 4 || !stream)
        return 16;
    if (const long r = stream->ReadUint32(saved))
        return r;
    CQK3ReferenceManager* references = ToolboxReferences();
    // The panels must be known to the manager before this record is read. If the panel saved as 7
    // now has id 12, the object takes 12; with no match it takes 0 and is not looked up again
    // here.
    CQK2Reference* panel = references && saved ? references->ReferenceByLastUID(saved) : nullptr;
    m_nReferenceUID = panel ? uint32_t(panel->m_nUniqueID) : 0;
    return 0;
}
