/*
 * Keeps a static table from type tags to pairs of creation functions and builds widgets through
 * it. Registration fills the table; both Construct overloads then go through Build, which looks up
 * the tag, calls the matching creation function and hands the result to the parent.
 * ConstructFromName first walks the blocks of a file to learn the tag stored with a name, then
 * takes the same path. The depth and widget counters are shared by nested calls, so a creation
 * function that calls back into this class counts against the limits of the outermost
 * construction.
 */
#include "CWidgetConstructor.h"

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CFrameWidget.h"
#include "CImWidget.h"
#include "CMaskWidget.h"
#include "CRoRectWidget.h"
#include "CShadWidget.h"
#include "CWidget.h"
#include "CWidgetEffectConstructor.h"
#include "gCErrors.h"
#include "gCFile.h"

long CWidgetConstructor::Register(uint32_t type, ByNameProc byName, ByIDProc byID, const char16_t* failure)
{
    const SKind kind{type, byName, byID, failure};
    // A tag already in the table is overwritten in place, so registering cannot leave two entries
    // for Find to choose between.
    for (long k = 0; k < m_aKinds.GetSize(); ++k)
        if (m_aKinds[k].m_nType == type)
            return m_aKinds.SetAt(k, kind);
    return m_aKinds.Add(kind);
}

void CWidgetConstructor::Unregister(uint32_t type)
{
    // Runs from the end so that a removal shifts only entries already visited.
    for (long k = m_aKinds.GetSize() - 1; k >= 0; --k)
        if (m_aKinds[k].m_nType == type)
            m_aKinds.RemoveAt(k, 1);
}

namespace
{
// The kind's CreateFromRes pair as the table's procedures.
template <class TWidget> CWidget* ByName(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return TWidget::CreateFromRes(name, file, index);
}
template <class TWidget> CWidget* ByID(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return TWidget::CreateFromRes(id, file, index);
}
} // namespace

long CWidgetConstructor::RegisterWidgetKinds()
{
    const SKind kinds[] = {
        {CBackdrop::kTypeID, &ByName<CBackdrop>, &ByID<CBackdrop>, u"Widget Constructor backdrop create failed."},
        {CWidget::kTypeID, &ByName<CWidget>, &ByID<CWidget>, u"Widget Constructor widget create failed."},
        {CCoWidget::kTypeID, &ByName<CCoWidget>, &ByID<CCoWidget>, u"Widget Constructor cowidget create failed."},
        {CFrameWidget::kTypeID, &ByName<CFrameWidget>, &ByID<CFrameWidget>,
         u"Widget Constructor framewidget create failed."},
        {CImWidget::kTypeID, &ByName<CImWidget>, &ByID<CImWidget>, u"Widget Constructor imwidget create failed."},
        {CMaskWidget::kTypeID, &ByName<CMaskWidget>, &ByID<CMaskWidget>,
         u"Widget Constructor maskwidget create failed."},
        {CRoRectWidget::kTypeID, &ByName<CRoRectWidget>, &ByID<CRoRectWidget>,
         u"Widget Constructor rorectwidget create failed."},
        {CShadWidget::kTypeID, &ByName<CShadWidget>, &ByID<CShadWidget>,
         u"Widget Constructor shadwidget create failed."},
    };
    // Stops at the first failure and leaves the kinds before it registered. Calling again is
    // harmless, since Register replaces entries with the same tag.
    for (const SKind& kind : kinds)
        if (long r = Register(kind.m_nType, kind.m_pByName, kind.m_pByID, kind.m_pFailure))
            return r;
    // The effects that widget resources carry come with the widgets.
    return CWidgetEffectConstructor::RegisterEffectKinds();
}

// The pointer leads into the array's own storage and holds only until the table next changes,
// which is why Build copies the entry before it creates anything.
const CWidgetConstructor::SKind* CWidgetConstructor::Find(uint32_t type)
{
    for (long k = 0; k < m_aKinds.GetSize(); ++k)
        if (m_aKinds[k].m_nType == type)
            return &m_aKinds.GetData()[k];
    return nullptr;
}

// Everything the name and id routes share. They differ only in make, which picks the creation
// function of the entry that fits the key.
template <class Key, class Make>
CWidget* CWidgetConstructor::Build(const Key& key, uint32_t type, CWidget* parent, gCFile* file, Make make)
{
    const SKind* kind = Find(type);
    if (!kind)
    {
        ReportError(24, gCString(u"Unrecognised type in widget constructor."));
        return nullptr;
    }
    // The table may change while the widget loads.
    const SKind found = *kind;
    // The outermost construction counts the widgets of its whole tree.
    if (m_nDepth == 0)
        m_nBuilt = 0;
    CWidget* widget = nullptr;
    // Calls at depth 0 to 31 go through and one at 32 is refused. A refusal leaves the widget null
    // and is reported below with the kind's own failure message, like a failed creation.
    if (m_nDepth < kMaxDepth && m_nBuilt < kMaxWidgets)
    {
        ++m_nDepth;
        ++m_nBuilt;
        widget = make(found, key, file);
        // The depth drops again so that siblings start from the same level. The widget count stays
        // up, failed attempts included, until the next outermost call resets it.
        --m_nDepth;
    }
    if (!widget)
    {
        ReportError(24, gCString(found.m_pFailure));
        return nullptr;
    }
    if (parent)
        if (long r = parent->AddChild(widget, 0))
        {
            ReportError(r, gCString(u"Widget Constructor parent add failed."));
            delete widget;
            return nullptr;
        }
    return widget;
}

CWidget* CWidgetConstructor::Construct(const gCString& name, uint32_t type, CWidget* parent, gCFile* file)
{
    // Only the name route has a key to refuse here; an id of any value goes on to the creation
    // function.
    if (name.IsEmpty())
    {
        ReportError(6, gCString(u"No res name in widget constructor."));
        return nullptr;
    }
    return Build(name, type, parent, file,
                 [](const SKind& kind, const gCString& key, gCFile* f) { return kind.m_pByName(key, f, nullptr); });
}

CWidget* CWidgetConstructor::Construct(int32_t id, uint32_t type, CWidget* parent, gCFile* file)
{
    return Build(id, type, parent, file,
                 [](const SKind& kind, int32_t key, gCFile* f) { return kind.m_pByID(key, f, nullptr); });
}

namespace
{
long InputError(long code)
{
    ReportError(code, gCString(u"Widget construct input error"));
    return code;
}
} // namespace

CWidget* CWidgetConstructor::ConstructFromName(const gCString& name, gCFile* file)
{
    // With neither a file nor an application file to fall back on, the answer is null without a
    // report.
    if (!file && CAppBase::m_pApp)
        file = CAppBase::m_pApp->GetResourceFile();
    if (!file)
        return nullptr;
    // The search starts at the first block wherever the caller left the position, so that position
    // is lost.
    if (file->Rewind())
        return nullptr;
    if (name.IsEmpty())
    {
        ReportError(6, gCString(u"No res name in widget constructor."));
        return nullptr;
    }
    const int64_t length = file->GetFileLength();
    while (!file->FileEnd())
    {
        int32_t type = 0, size = 0;
        if (long r = file->ReadInt32(type))
            return InputError(r), nullptr;
        if (long r = file->ReadInt32(size))
            return InputError(r), nullptr;
        // The size counts from here, after the eight bytes of type and size. A block at 0 with
        // size 20 has its start at 8, and the next block begins at 28.
        const int64_t start = file->GetFilePos();
        // Followed, a size below 0 would lead back over blocks already
        // read, without end.
        if (size < 0 || size > length - start)
            return InputError(23), nullptr;
        // A block too short for an id and a name (the version) has none.
        if (size >= 4 + 4)
        {
            // The id is read only to get past it to the name.
            int32_t id = 0;
            gCString found;
            if (long r = file->ReadInt32(id))
                return InputError(r), nullptr;
            if (long r = file->ReadString(found))
                return InputError(r), nullptr;
            // The stored string's last character is left out of the comparison: a stored length of
            // 5 can match a name of 4. An empty string has no last character to remove.
            if (found.GetLength() > 0)
                found.RemoveChar(found.GetLength() - 1, 1);
            // A name that runs on past its block is no name.
            if (file->GetFilePos() <= start + size && found == name)
            {
                if (file->Rewind())
                    return nullptr;
                // The first match decides: if its construction fails, later blocks of the same
                // name are not tried.
                return Construct(name, uint32_t(type), nullptr, file);
            }
        }
        // Counts from the block's start, not from the current position, so it doesn't matter how
        // much was read. A block of size 0 still moves the scan past its header, so the loop
        // advances.
        if (file->SetFilePos(start + size))
            return nullptr;
    }
    return nullptr;
}
