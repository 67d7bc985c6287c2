// The toolbox block of paintings and toolbox files, and the toolbox file
// itself: writing, reading and the Load and Save commands.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

#include "CQK3FileLocationManager.h"
#include "CQK3SwatchInfo.h"
#include "CQK3SwatchManager.h"
#include "CQK4Toolbox.h"
#include "CQK4ToolboxObject.h"
#include "CQK4Workbench.h"
#include "CStartupUIManager.h"
#include "MessageIds.h"
#include "ToolboxRecords.h"
#include "ToolboxSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"

namespace
{
using toolboxrecords::CopyPayload;
using toolboxrecords::WriteBody;

CQK4Workbench* TrayWorkbench()
{
    CQK3UIManagerFace* ui = toolbox::UI();
    return ui ? dynamic_cast<CQK4Workbench*>(ui->Workbench(1)) : nullptr;
}

CQK3SwatchManager* PaintingSwatches()
{
    return dynamic_cast<CQK3SwatchManager*>(CQK3SwatchManagerFace::Current());
}

bool BelongsToPainting(int32_t kind)
{
    return kind == CQK4ToolboxObject::kLayer || kind == CQK4ToolboxObject::kStencil ||
           kind == CQK4ToolboxObject::kReference;
}

// One swatch entry (records 8, 9, 10) into `entry`.
long WriteSwatchEntry(gCMemFile& entry, const CQK3SwatchInfo& swatch, long trayPosition)
{
    if (const long r = gCPersistencyUtils::WritePersistencyData(&entry, CQK4Toolbox::kTagColour,
                                                                uint32_t(swatch.m_pxColour.Value())))
        return r;
    if (const long r = gCPersistencyUtils::WritePersistencyData(&entry, CQK4Toolbox::kTagSwatchName, swatch.m_csName))
        return r;
    return gCPersistencyUtils::WritePersistencyData(&entry, CQK4Toolbox::kTagTrayPosition,
                                                    int32_t(trayPosition >= 0 && trayPosition <= INT32_MAX ? trayPosition : -1));
}

// A file name the user's text has made: never one that leaves its folder
// or that the system would cut short.
bool IsSafeToolboxName(const gCString& name)
{
    if (name.IsEmpty() || name == u"." || name == u"..")
        return false;
    for (long k = 0; k < name.GetLength(); ++k)
        if (name[k] == 0 || name[k] == u'/')
            return false;
    return name.Find(gCString(u"..")) < 0;
}

CQK3FileLocationManager* ToolboxFileLocations()
{
    auto* ui = dynamic_cast<CStartupUIManager*>(toolbox::UI());
    return ui ? ui->FileLocationManager() : nullptr;
}

// The dialog of the toolbox files: 0 with the reference set, 2 when the
// user cancelled, else a failure.
long AskForToolboxFile(long load, gCFRef& file)
{
    CQK3FileLocationManager* locations = ToolboxFileLocations();
    if (!locations)
        return 24;
    return locations->GetFileReferenceForID(CQK4Toolbox::kFileKind, load, &file, gCString(), 0);
}
} // namespace

// --- Writing ---

long CQK4Toolbox::WritePersistencyData(gCStream* stream, long toolboxFile)
{
    if (!stream)
        return 6;
    gCMemFile block;
    if (const long r = gCPersistencyUtils::WritePersistencyData(&block, kTagVersion, kBlockVersion))
        return r;
    gCMemFile record;
    for (long k = 0; k < m_aUserObjects.GetSize(); ++k)
    {
        CQK4ToolboxObject* object = m_aUserObjects[k];
        if (!object || (toolboxFile && BelongsToPainting(object->m_nType)))
            continue;
        (void)record.SetLength(0);
        (void)record.Rewind();
        // An object whose data fails (a layer that has gone) is left out.
        if (gCPersistencyUtils::WritePersistencyData(&record, kTagKind, object->m_nType) ||
            object->WritePersistencyData(&record, 0))
            continue;
        (void)WriteBody(&block, kTagObject, record);
    }
    CQK3SwatchManager* swatches = PaintingSwatches();
    gCArray<CQK3SwatchInfo*>* local = swatches ? swatches->SwatchArray(1) : nullptr;
    if (local && local->GetSize() > 0)
    {
        CQK4Workbench* workbench = TrayWorkbench();
        gCMemFile swatchRecord;
        bool complete = gCPersistencyUtils::WritePersistencyData(
                            &swatchRecord, kTagTraySlot, int32_t(workbench ? workbench->ToolTraySwatchSlot() : -1)) == 0;
        gCMemFile entry;
        for (long k = 0; complete && k < local->GetSize(); ++k)
        {
            const CQK3SwatchInfo* swatch = (*local)[k];
            if (!swatch)
                continue;
            (void)entry.SetLength(0);
            (void)entry.Rewind();
            const long position = workbench ? workbench->IndexForSwatchWithID(swatch->m_nUID) : -1;
            if (WriteSwatchEntry(entry, *swatch, position))
                continue;
            complete = WriteBody(&swatchRecord, kTagSwatch, entry) == 0;
        }
        if (complete)
            if (const long r = WriteBody(&block, kTagSwatches, swatchRecord))
                return r;
    }
    return WriteBody(stream, kBlockTag, block);
}

long CQK4Toolbox::WriteToolboxFile(gCStream* stream)
{
    if (!stream)
        return 6;
    if (const long r = gCPersistencyUtils::WritePersistencyData(stream, kHeaderTag, gCString(kHeaderText)))
        return r;
    return WritePersistencyData(stream, 1);
}

// --- Reading ---

long CQK4Toolbox::ParsePersistencyData(gCStream* stream)
{
    if (!stream)
        return 0;
    (void)ClearUserObjects(1);
    if (CQK3SwatchManagerFace* swatches = CQK3SwatchManagerFace::Current())
        (void)swatches->RemoveSwatch(-1, 1, 0);
    m_aPinnedSwatches.RemoveAll();
    long traySlot = -1;
    gCArray<long> traySwatches;
    if (!stream->Rewind())
    {
        gCMemFile body;
        while (!stream->FileEnd())
        {
            int32_t tag = 0;
            int64_t size = 0;
            if (gCPersistencyUtils::ReadPersistencyHeader(stream, tag, size))
                break;
            const int64_t end = stream->GetFilePos() + size;
            if (tag == kTagObject || tag == kTagSwatches)
            {
                if (CopyPayload(stream, size, body))
                    break;
                if (tag == kTagObject)
                    (void)ParsePersistedObject(&body);
                else
                    (void)ParsePersistedSwatches(&body, &traySlot, &traySwatches);
            }
            else if (tag == kTagVersion)
            {
                int32_t version = 0;
                if (size >= 4 && stream->ReadInt32(version))
                    break;
            }
            if (stream->SetFilePos(end))
                break;
        }
    }
    (void)SetupPinboardFromObjectArray();
    gCArray<CQK4ToolboxObject*> pinned;
    for (long k = 0; k < m_aUserObjects.GetSize(); ++k)
        if (m_aUserObjects[k]->m_nPinboardSlot != -1)
            (void)pinned.Add(m_aUserObjects[k]);
    if (CQK4Workbench* workbench = TrayWorkbench())
        (void)workbench->SetupToolTrayWithItems(&pinned, &traySwatches, traySlot, 0);
    (void)SetUIData(msgSwatchSetChanged, this, 1);
    (void)SetUIData(msgToolboxContentChanged, nullptr, 0);
    return 0;
}

long CQK4Toolbox::ParsePersistedObject(gCStream* stream)
{
    if (!stream || stream->Rewind())
        return 6;
    int32_t tag = 0;
    int64_t size = 0;
    if (gCPersistencyUtils::ReadPersistencyHeader(stream, tag, size))
        return 6;
    if (tag != kTagKind)
        return 0;
    int32_t kind = -1;
    if (size < 4 || stream->ReadInt32(kind) || stream->SetFilePos(stream->GetFilePos() + size - 4))
        return 6;
    if (gCPersistencyUtils::ReadPersistencyHeader(stream, tag, size) || tag != CQK4ToolboxObject::kTagData)
        return 6;
    gCMemFile data;
    if (const long r = CopyPayload(stream, size, data))
        return r == 5 ? 5 : 6;
    CQK4ToolboxObject* object = CreateObject(kind, &data);
    if (!object)
        return 24;
    (void)AddUserObject(object, 0, 1);
    return 0;
}

long CQK4Toolbox::ParsePersistedSwatches(gCStream* stream, long* traySlot, gCArray<long>* traySwatches)
{
    CQK3SwatchManagerFace* swatches = CQK3SwatchManagerFace::Current();
    if (!stream || !traySlot || !traySwatches || !swatches)
        return 0;
    // What the list holds already stands at its positions.
    std::map<int32_t, long> byPosition;
    for (long k = 0; k < traySwatches->GetSize(); ++k)
        if ((*traySwatches)[k] != -1 && k <= INT32_MAX)
            byPosition[int32_t(k)] = (*traySwatches)[k];
    traySwatches->RemoveAll();
    gCMemFile entry;
    bool going = !stream->Rewind();
    while (going && !stream->FileEnd())
    {
        int32_t tag = 0;
        int64_t size = 0;
        if (gCPersistencyUtils::ReadPersistencyHeader(stream, tag, size))
            break;
        const int64_t end = stream->GetFilePos() + size;
        if (tag == kTagTraySlot)
        {
            int32_t slot = -1;
            if (size < 4 || stream->ReadInt32(slot))
                break;
            *traySlot = slot < 0 ? -1 : slot;
        }
        else if (tag == kTagSwatch)
        {
            if (CopyPayload(stream, size, entry))
                break;
            uint32_t colour = 0;
            gCString name;
            int32_t position = -1;
            bool failed = false;
            while (!entry.FileEnd())
            {
                int32_t inner = 0;
                int64_t length = 0;
                if (gCPersistencyUtils::ReadPersistencyHeader(&entry, inner, length))
                {
                    failed = true;
                    break;
                }
                const int64_t innerEnd = entry.GetFilePos() + length;
                long r = 0;
                if (inner == kTagColour)
                    r = length < 4 ? 16 : entry.ReadUint32(colour);
                else if (inner == kTagSwatchName)
                    r = toolboxrecords::ReadText(&entry, length, name);
                else if (inner == kTagTrayPosition)
                    r = length < 4 ? 16 : entry.ReadInt32(position);
                if (r || entry.SetFilePos(innerEnd))
                {
                    failed = true;
                    break;
                }
            }
            int32_t uid = -1;
            const bool added = colour != 0 && swatches->AddSwatch(1, CPixel(colour), name, 0, &uid) == 0;
            if (!added)
            {
                // A failure that no swatch makes up for ends the swatches.
                if (failed || colour != 0)
                    break;
            }
            else if (position >= 0)
                // Kept by position, the last of one position winning; only
                // swatches read take room, so a crafted position cannot
                // make the list grow.
                byPosition[position] = uid;
        }
        if (stream->SetFilePos(end))
            break;
    }
    // The list by position, the gaps closed.
    for (const auto& [position, uid] : byPosition)
        if (traySwatches->Add(uid))
            break;
    return 0;
}

// --- The toolbox file ---

long CQK4Toolbox::IsToolboxFile(gCFile* file)
{
    return IsToolboxFile(static_cast<gCStream*>(file));
}

long CQK4Toolbox::IsToolboxFile(gCStream* stream)
{
    if (!stream || stream->Rewind())
        return 0;
    long found = 0;
    for (int k = 0; k < 5 && !found && !stream->FileEnd(); ++k)
    {
        const int64_t at = stream->GetFilePos();
        const int64_t left = stream->Length() - at;
        int32_t tag = 0;
        int64_t size = 0;
        if (left < 4 || stream->ReadInt32(tag) || left < 12 || stream->ReadInt64(size))
            break;
        // A size past the end still lets the header be seen; only what is
        // there is read.
        if (size < 0)
            break;
        const int64_t payload = std::min<int64_t>(size, left - 12);
        if (tag == kHeaderTag)
        {
            gCString text;
            if (toolboxrecords::ReadText(stream, payload, text))
                break;
            found = gCString::CompareStringsNoCase(text, gCString(kHeaderText)) == 0 ? 1 : 0;
        }
        if (size > left - 12 || stream->SetFilePos(at + 12 + size))
            break;
    }
    (void)stream->Rewind();
    return found;
}

long CQK4Toolbox::LoadToolboxFrom(gCFRef* file)
{
    gCFile stream;
    if (!file || stream.Open(file, 1) || !stream.IsOpen())
        return kUnreadableText;
    if (!IsToolboxFile(&stream))
        return kNotToolboxText;
    if (stream.Rewind())
        return kUnreadableText;
    (void)Announce(msgToolboxLoading, 0);
    bool failed = false;
    gCMemFile block;
    while (!stream.FileEnd())
    {
        int32_t tag = 0;
        int64_t size = 0;
        if (gCPersistencyUtils::ReadPersistencyHeader(&stream, tag, size))
        {
            failed = true;
            break;
        }
        const int64_t end = stream.GetFilePos() + size;
        if (tag == kBlockTag)
        {
            if (CopyPayload(&stream, size, block) || ParsePersistencyData(&block))
            {
                failed = true;
                break;
            }
        }
        if (stream.SetFilePos(end))
        {
            failed = true;
            break;
        }
    }
    (void)Announce(msgToolboxLoading, 1);
    if (failed)
        return kUnreadableText;
    MarkModified();
    return 0;
}

long CQK4Toolbox::LoadToolbox()
{
    gCFRef file;
    if (const long r = AskForToolboxFile(1, file))
    {
        if (r != 2)
            toolbox::Report(16, kDialogFailedText);
        return 0;
    }
    if (const long text = LoadToolboxFrom(&file))
        toolbox::Report(16, uint32_t(text));
    return 0;
}

long CQK4Toolbox::SaveToolboxTo(gCFRef* file)
{
    if (!file || !IsSafeToolboxName(file->FileName()))
        return kDialogFailedText;
    gCArray<gCString> levels;
    (void)file->FileReference().SplitString(levels, u'/');
    for (long k = 0; k < levels.GetSize(); ++k)
        if (levels[k] == u"..")
            return kDialogFailedText;
    // Written aside and put in the old file's place only when complete: a
    // failed write leaves the old toolbox as it was.
    gCFile stream;
    if (stream.OpenToReplace(file, 2) || !stream.IsOpen())
        return kNotWritableText;
    if (WriteToolboxFile(&stream))
    {
        (void)stream.Discard();
        return kWriteFailedText;
    }
    return stream.Close() ? kWriteFailedText : 0;
}

long CQK4Toolbox::SaveToolbox()
{
    // Swatches alone are not saved.
    if (m_aUserObjects.IsEmpty())
        return 0;
    gCFRef file;
    if (const long r = AskForToolboxFile(0, file))
    {
        if (r != 2)
            toolbox::Report(16, kDialogFailedText);
        return 0;
    }
    if (const long text = SaveToolboxTo(&file))
        toolbox::Report(16, uint32_t(text));
    return 0;
}
