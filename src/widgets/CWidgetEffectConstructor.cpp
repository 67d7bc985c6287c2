/*
 * Turns a tag and an optional payload stream into an effect placed in one of a widget's slots.
 * ConstructEffect finds the table entry for the tag, makes the effect, lets the entry's reader
 * fill in its values and its placement, and only then adds it to the widget. The Read functions
 * are the building blocks for such readers; each reports its own failure, so a caller only has to
 * pass the code on.
 */
#include "CWidgetEffectConstructor.h"

#include <memory>

#include "CWidget.h"
#include "CWidgetEffectBase.h"
#include "gCErrors.h"
#include "gCMemFile.h"

long CWidgetEffectConstructor::Register(uint32_t tag, MakeProc make, ReadProc read, const char16_t* failure)
{
    const SKind kind{tag, make, read, failure};
    for (long k = 0; k < m_aKinds.GetSize(); ++k)
        if (m_aKinds[k].m_nTag == tag)
            return m_aKinds.SetAt(k, kind);
    return m_aKinds.Add(kind);
}

void CWidgetEffectConstructor::Unregister(uint32_t tag)
{
    for (long k = m_aKinds.GetSize() - 1; k >= 0; --k)
        if (m_aKinds[k].m_nTag == tag)
            m_aKinds.RemoveAt(k, 1);
}

namespace
{
// The owner's add operation of a list selector, and its destroying one.
struct SList
{
    long (CWidget::*add)(CWidgetEffectBase*, long, long);
    long (CWidget::*destroy)(long);
    CWidgetEffectBase* (CWidget::*at)(long) const;
};

// Any selector but 0 and 1 means the between list, so ReadList can store the value without a range
// check.
SList ListOf(int32_t selector)
{
    if (selector == 0)
        return {&CWidget::AddEffectU, &CWidget::DestroyEffectU, &CWidget::EffectUnder};
    if (selector == 1)
        return {&CWidget::AddEffectO, &CWidget::DestroyEffectO, &CWidget::EffectOver};
    return {&CWidget::AddEffectB, &CWidget::DestroyEffectB, &CWidget::EffectBetween};
}
} // namespace

CWidgetEffectBase* CWidgetEffectConstructor::ConstructEffect(uint32_t type, CWidget* widget, gCMemFile* stream)
{
    long found = -1;
    for (long k = 0; k < m_aKinds.GetSize() && found < 0; ++k)
        if (m_aKinds[k].m_nTag == type)
            found = k;
    if (found < 0)
    {
        ReportError(24, gCString(u"Unrecognised type in widget constructor."));
        return nullptr;
    }
    // The table may change while the payload is read.
    const SKind entry = m_aKinds[found];
    const SKind* kind = &entry;
    // Owned here until it is handed over, so a failed read below destroys the half-filled effect.
    std::unique_ptr<CWidgetEffectBase> effect(kind->m_pMake());
    if (!effect)
    {
        ReportError(24, gCString(kind->m_pFailure));
        return nullptr;
    }
    SPlacement placement;
    // The reader has already reported its failure, so none is added here. Without a stream the
    // placement keeps its defaults, index 0 and list 0.
    if (stream && kind->m_pRead(effect.get(), stream, placement))
        return nullptr;
    if (!widget)
        return effect.release();
    const SList list = ListOf(placement.m_nList);
    // Given up before the call because the widget may hold the effect even when adding it fails.
    // Keeping ownership here as well could delete it twice.
    CWidgetEffectBase* added = effect.release();
    if (long r = (widget->*list.add)(added, placement.m_nIndex, 0))
    {
        ReportError(r, gCString(u"Shadow add to parent failed."));
        // A failure after the effect went into its slot leaves it there: the
        // slot is cleared as the effect goes, so that nothing points at it.
        if ((widget->*list.at)(placement.m_nIndex) == added)
            (void)(widget->*list.destroy)(placement.m_nIndex); // the index is the slot's own
        else
            delete added;
        return nullptr;
    }
    return added;
}

long CWidgetEffectConstructor::ReadInt(gCMemFile* stream, int32_t& value, const char16_t* message)
{
    if (long r = stream->ReadInt32(value))
    {
        ReportError(r, gCString(message));
        return r;
    }
    return 0;
}

long CWidgetEffectConstructor::ReadReal(gCMemFile* stream, float& value, const char16_t* message)
{
    if (long r = stream->ReadReal(value))
    {
        ReportError(r, gCString(message));
        return r;
    }
    return 0;
}

long CWidgetEffectConstructor::ReadIndex(gCMemFile* stream, SPlacement& placement, const char16_t* message)
{
    int32_t index = 0;
    if (long r = ReadInt(stream, index, message))
        return r;
    // A widget has four slots in each list; any other index would reach past
    // them.
    if (index < 0 || index > 3)
    {
        ReportError(6, gCString(message));
        return 6;
    }
    // Written only after the check, so a refused index leaves the placement as it was.
    placement.m_nIndex = index;
    return 0;
}

long CWidgetEffectConstructor::ReadList(gCMemFile* stream, SPlacement& placement, const char16_t* message)
{
    return ReadInt(stream, placement.m_nList, message);
}

long CWidgetEffectConstructor::ReadOpacity(gCMemFile* stream, CWidgetEffectBase* effect, const char16_t* message)
{
    int32_t opacity = 0;
    if (long r = ReadInt(stream, opacity, message))
        return r;
    // The base class holds the value to 0 to 255, so a stored 300 becomes 255 for a kind that does
    // not override Opacity.
    return effect->Opacity(opacity, 0);
}
