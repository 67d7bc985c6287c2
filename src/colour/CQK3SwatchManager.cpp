// The swatch manager's sets: adding, removing and changing swatches, what
// the interface is told, and the messages the manager answers.
#include "CQK3SwatchManager.h"

#include "CQK3ResourceCollection.h"
#include "CQK3UIManagerFace.h"
#include "CQK4ToolboxFace.h"
#include "MessageIds.h"
#include "SwatchManagerSupport.h"
#include "gCFRef.h"
#include "gCStream.h"

using swatches::AddressOf;

CQK3SwatchManager::CQK3SwatchManager() = default;

// The arrays hold plain pointers and the manager owns the swatches, so both sets must be emptied
// through ClearSet.
CQK3SwatchManager::~CQK3SwatchManager()
{
    ClearSet(m_aLocal);
    ClearSet(m_aGlobal);
}

void CQK3SwatchManager::ClearSet(gCArray<CQK3SwatchInfo*>& set)
{
    for (long i = 0; i < set.GetSize(); ++i)
        delete set[i];
    set.RemoveAll();
}

// The null result doubles as the range check: AddSwatch and RemoveSwatch rely on it to refuse a
// set other than 0 or 1.
gCArray<CQK3SwatchInfo*>* CQK3SwatchManager::SwatchArray(long set)
{
    return set == 0 ? &m_aGlobal : set == 1 ? &m_aLocal : nullptr;
}

void CQK3SwatchManager::Notify(uint32_t id, int64_t value)
{
    (void)SetUIData(id, this, value);
}

void CQK3SwatchManager::DocumentChanged()
{
    (void)SetBackboneData(msgDocumentModified, this, 0);
}

void CQK3SwatchManager::PinToBoard(int32_t uid)
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    // Without an interface or a toolbox the pin is silently dropped, and the swatch itself is
    // unaffected.
    auto* toolbox = ui ? dynamic_cast<CQK4ToolboxFace*>(ui->Manager(CQK4ToolboxFace::kManagerKey)) : nullptr;
    if (toolbox)
        (void)toolbox->PinSwatchToBoard(uid, 1);
}

long CQK3SwatchManager::AddSwatch(long set, CPixel colour, const gCString& name, long notify, int32_t* uid)
{
    gCArray<CQK3SwatchInfo*>* target = SwatchArray(set);
    if (!target)
        return 6;
    auto* swatch = new CQK3SwatchInfo(int32_t(set), -1);
    if (!swatch)
        return 24;
    swatch->m_pxColour = colour;
    swatch->m_csName = name;
    // The array owns the swatch only once Add has returned 0; until then a failure has to delete
    // it here.
    if (target->Add(swatch) != 0)
    {
        delete swatch;
        return 24;
    }
    // The caller's id is written only on success, so it keeps its old value after an error.
    if (uid)
        *uid = swatch->m_nUID;
    // The board shows every local swatch, whoever added it.
    if (set == 1)
        PinToBoard(swatch->m_nUID);
    // With notify 0 the document is not marked as changed either, though a local swatch has
    // already been pinned. Global swatches never mark the document, since they are not part of the
    // painting.
    if (notify)
    {
        if (set == 1)
            DocumentChanged();
        Notify(msgSwatchAdded, swatch->m_nUID);
    }
    return 0;
}

// The set decides what goes: -1 removes the one swatch with the id, while 0 or 1 empties that set
// and ignores the id. So (7, -1) reports {7, -1}, and (7, 1) clears the local set and reports {-1,
// 1}. An unknown id or set returns 0 and tells nothing.
long CQK3SwatchManager::RemoveSwatch(long uid, long set, long notify)
{
    CSwatchRetriever gone{-1, -1};
    if (set == -1)
    {
        long index = -1;
        gCArray<CQK3SwatchInfo*>* array = SwatchArrayForItemByUID(uid, &index);
        if (!array)
            return 0;
        delete (*array)[index];
        array->RemoveAt(index, 1);
        gone.m_nUID = int32_t(uid);
    }
    else if (gCArray<CQK3SwatchInfo*>* array = SwatchArray(set))
    {
        ClearSet(*array);
        gone.m_nSet = int32_t(set);
    }
    else
        return 0;
    // The record lives on this stack frame, so its address is good only until the method returns.
    if (notify)
        Notify(msgSwatchesRemoved, AddressOf(&gone));
    return 0;
}

long CQK3SwatchManager::SetSwatchData(long uid, const CPixel* colour, const gCString& name)
{
    CQK3SwatchInfo* swatch = SwatchByUID(uid);
    if (!swatch)
        return 6;
    if (colour)
        swatch->m_pxColour = *colour;
    // An empty name means unchanged, so a name cannot be cleared through this method.
    if (!name.IsEmpty())
        swatch->m_csName = name;
    if (swatch->m_nSet == 1)
        DocumentChanged();
    return 0;
}

// The swatch still belongs to the manager, and the pointer dies when the swatch or its set is
// removed.
CQK3SwatchInfo* CQK3SwatchManager::SwatchByUID(long uid)
{
    long index = -1;
    gCArray<CQK3SwatchInfo*>* array = SwatchArrayForItemByUID(uid, &index);
    return array ? (*array)[index] : nullptr;
}

// Searches the global set first, then the local one, and skips null entries. The index belongs to
// the returned array and holds only until that array changes; it is -1 when nothing matches.
gCArray<CQK3SwatchInfo*>* CQK3SwatchManager::SwatchArrayForItemByUID(long uid, long* index)
{
    for (gCArray<CQK3SwatchInfo*>* array : {&m_aGlobal, &m_aLocal})
        for (long i = 0; i < array->GetSize(); ++i)
            if ((*array)[i] && (*array)[i]->m_nUID == uid)
            {
                if (index)
                    *index = i;
                return array;
            }
    if (index)
        *index = -1;
    return nullptr;
}

// Here 2 means both sets together, a value for which SwatchArray returns null.
long CQK3SwatchManager::SwatchCount(long set) const
{
    switch (set)
    {
    case 0:
        return m_aGlobal.GetSize();
    case 1:
        return m_aLocal.GetSize();
    case 2:
        return m_aGlobal.GetSize() + m_aLocal.GetSize();
    default:
        return 0;
    }
}

// For the messages handled here that carry an object, value is its address, and the type behind it
// depends on the id. The result is 0 in every case, so failures do not reach the sender.
long CQK3SwatchManager::ProcessData(uint32_t id, const void* data, int64_t value, long)
{
    switch (id)
    {
    case msgCategoryFileChosen:
        OnCategoryFileChosen(data, value);
        return 0;
    case msgWritePersistentData:
    {
        auto* stream = reinterpret_cast<gCStream*>(static_cast<intptr_t>(value));
        // A record that cannot be written leaves the others to be written.
        (void)PersistGlobalSwatches(stream);
        if (m_pCollection && stream)
            (void)m_pCollection->WritePersistencyData(stream);
        return 0;
    }
    case msgCollectionFileChosen:
    {
        // The canvas picker's choice travels under the same number: only the
        // collection pane's answer is ours.
        auto* file = reinterpret_cast<gCFRef*>(static_cast<intptr_t>(value));
        // The pending command is used up by the first answer from the collection pane. A null file
        // or another sender leaves it waiting.
        if (file && IsCollectionPane(data))
        {
            (void)GetFromCollectionForCommand(m_nPendingCommand, file);
            m_nPendingCommand = -1;
        }
        return 0;
    }
    case msgSwatchByUID:
        // The answer travels back inside the query, not in the return value.
        if (auto* query = reinterpret_cast<SSwatchQuery*>(static_cast<intptr_t>(value)))
            query->m_pSwatch = SwatchByUID(query->m_nUID);
        return 0;
    default:
        return 0;
    }
}
