// The toolbox block of paintings and toolbox files, and the toolbox file
// itself: writing, reading and the Load and Save commands.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "CQK3FileLocationManager.h"
#include "CQK3SwatchInfo.h"
#include "CQK3SwatchManager.h"
#include "CQK4Toolbox.h"
#include "CQK4ToolboxObject.h"
#include "CQK4Workbench.h"
#include "CStartupUIManager.h"
#include "MessageIds.h"
#include "ToolboxFile.h"
#include "ToolboxSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"

namespace
{
// Null stands both for no UI and for a workbench of another class. The callers take either as no
// tray: writing then records slot -1, and reading skips the tray setup.
CQK4Workbench* TrayWorkbench()
{
    CQK3UIManagerFace* ui = toolbox::UI();
    return ui ? dynamic_cast<CQK4Workbench*>(ui->Workbench(1)) : nullptr;
}

CQK3SwatchManager* PaintingSwatches()
{
    return dynamic_cast<CQK3SwatchManager*>(CQK3SwatchManagerFace::Current());
}

// These kinds refer to things inside one painting. A toolbox file leaves them out, while the block
// inside a painting keeps them.
bool BelongsToPainting(int32_t kind)
{
    return kind == CQK4ToolboxObject::kLayer || kind == CQK4ToolboxObject::kStencil ||
           kind == CQK4ToolboxObject::kReference;
}

// A file name the user's text has made: never one that leaves its folder
// or that the system would cut short.
bool IsSafeToolboxName(const gCString& name)
{
    if (name.IsEmpty() || name == u"." || name == u"..")
        return false;
    // The string carries its own length, so a zero can sit in the middle of it. A zero would end
    // the name early for the system, and a slash would make it a path.
    for (long k = 0; k < name.GetLength(); ++k)
        if (name[k] == 0 || name[k] == u'/')
            return false;
    // The pair of dots is refused anywhere in the name, so "my..tools" fails as well as "..".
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
    // Any result other than 0 and 2 counts as a failure for the callers, so a missing manager is
    // reported to the user and not taken for a cancel.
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
    // The list holds what will be written, not the bytes: each entry pairs the kind with a
    // function that writes that object's record.
    std::vector<toolboxfile::SObjectOut> objects;
    for (long k = 0; k < m_aUserObjects.GetSize(); ++k)
    {
        CQK4ToolboxObject* object = m_aUserObjects[k];
        if (!object || (toolboxFile && BelongsToPainting(object->m_nType)))
            continue;
        // The function keeps the bare object pointer, so the objects must stay in the toolbox
        // until WriteBlock has returned.
        objects.push_back({object->m_nType, [object](gCStream* record) { return object->WritePersistencyData(record, 0); }});
    }
    CQK3SwatchManager* swatches = PaintingSwatches();
    gCArray<CQK3SwatchInfo*>* local = swatches ? swatches->SwatchArray(1) : nullptr;
    std::vector<toolboxfile::SSwatchOut> entries;
    // Stays -1 when the painting has no swatches or there is no workbench to ask.
    int32_t traySlot = -1;
    if (local && local->GetSize() > 0)
    {
        CQK4Workbench* workbench = TrayWorkbench();
        traySlot = int32_t(workbench ? workbench->ToolTraySwatchSlot() : -1);
        // Each swatch goes out with its colour, its name and its place in the tray, or -1 without
        // a workbench. Empty array places are skipped, so three places with one null give two
        // entries.
        for (long k = 0; k < local->GetSize(); ++k)
            if (const CQK3SwatchInfo* swatch = (*local)[k])
                entries.push_back({uint32_t(swatch->m_pxColour.Value()), swatch->m_csName,
                                   workbench ? workbench->IndexForSwatchWithID(swatch->m_nUID) : -1});
    }
    // A null list tells WriteBlock that there are no swatches at all. The choice follows the size
    // of the swatch array, not the number of entries gathered.
    return toolboxfile::WriteBlock(stream, objects, local && local->GetSize() > 0 ? &entries : nullptr, traySlot);
}

long CQK4Toolbox::WriteToolboxFile(gCStream* stream)
{
    if (!stream)
        return 6;
    // The header has to come first, since a file is recognised before its block is read. The 1
    // passed below is what keeps the painting's own kinds out.
    if (const long r = toolboxfile::WriteHeader(stream))
        return r;
    return WritePersistencyData(stream, 1);
}

// --- Reading ---

namespace toolbox
{
// What a block read gives goes into the toolbox and the painting's
// swatches.
class CToolboxBlockTaker : public toolboxfile::CBlockTaker
{
public:
    explicit CToolboxBlockTaker(CQK4Toolbox& box) : m_Box(box) {}

    long TakeObject(int32_t kind, gCStream& data) override
    {
        CQK4ToolboxObject* object = CQK4Toolbox::CreateObject(kind, &data);
        // A kind or data that gives no object becomes error 24 for the reader, and nothing is
        // added to the toolbox.
        if (!object)
            return 24;
        (void)m_Box.AddUserObject(object, 0, 1);
        return 0;
    }
    bool TakesSwatches() override { return CQK3SwatchManagerFace::Current() != nullptr; }
    long TakeSwatch(uint32_t colour, const gCString& name, int32_t& uid) override
    {
        CQK3SwatchManagerFace* swatches = CQK3SwatchManagerFace::Current();
        // The colour is the same 32-bit value that writing took from the swatch. The address of
        // uid is handed on so that the reader can learn the new swatch's id and place it in the
        // tray.
        return swatches ? swatches->AddSwatch(1, CPixel(colour), name, 0, &uid) : 24;
    }

private:
    // Borrowed: the taker lives on the stack of the reading method and must not outlast the
    // toolbox.
    CQK4Toolbox& m_Box;
};
} // namespace toolbox

// Replaces the toolbox content with that of the block. The order matters: old content goes first,
// then the block is read, and the pinboard and tray are set up from the objects it gave before the
// change is announced. The result is 0 in every case, and a null stream leaves everything as it
// was.
long CQK4Toolbox::ParsePersistencyData(gCStream* stream)
{
    if (!stream)
        return 0;
    (void)ClearUserObjects(1);
    // Has to happen before ReadBlock, because TakeSwatch adds the new swatches to this same
    // manager.
    if (CQK3SwatchManagerFace* swatches = CQK3SwatchManagerFace::Current())
        (void)swatches->RemoveSwatch(-1, 1, 0);
    m_aPinnedSwatches.RemoveAll();
    long traySlot = -1;
    gCArray<long> traySwatches;
    toolbox::CToolboxBlockTaker taker(*this);
    (void)toolboxfile::ReadBlock(stream, taker, traySlot, traySwatches);
    (void)SetupPinboardFromObjectArray();
    // Slot -1 means not pinned. Objects with slots 3, -1 and 0 give the first and the third, in
    // toolbox order and not by slot. The list only borrows the pointers.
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

// Adds one object to what is already there: unlike the whole block, a single record clears
// nothing, and the reader's result goes back to the caller.
long CQK4Toolbox::ParsePersistedObject(gCStream* stream)
{
    toolbox::CToolboxBlockTaker taker(*this);
    return toolboxfile::ReadObjectRecord(stream, taker);
}

long CQK4Toolbox::ParsePersistedSwatches(gCStream* stream, long* traySlot, gCArray<long>* traySwatches)
{
    // Both results are needed. If either is null the stream is not read and 0 is returned.
    if (!traySlot || !traySwatches)
        return 0;
    toolbox::CToolboxBlockTaker taker(*this);
    return toolboxfile::ReadSwatchRecord(stream, taker, *traySlot, *traySwatches);
}

// --- The toolbox file ---

long CQK4Toolbox::IsToolboxFile(gCFile* file)
{
    // The cast selects the stream overload. Without it the call would choose this same method
    // again and never end.
    return IsToolboxFile(static_cast<gCStream*>(file));
}

long CQK4Toolbox::IsToolboxFile(gCStream* stream)
{
    return toolboxfile::IsToolboxFile(stream);
}

// Returns 0 or the id of the text to show, which LoadToolbox reports.
long CQK4Toolbox::LoadToolboxFrom(gCFRef* file)
{
    gCFile stream;
    if (!file || stream.Open(file, 1) || !stream.IsOpen())
        return kUnreadableText;
    if (!IsToolboxFile(&stream))
        return kNotToolboxText;
    // The recognition above reads from the stream, so ReadFile needs it back at the start.
    if (stream.Rewind())
        return kUnreadableText;
    (void)Announce(msgToolboxLoading, 0);
    // The outcome is kept and not acted on at once, so that the closing announcement is sent after
    // a failed read too.
    const bool failed = toolboxfile::ReadFile(&stream, [this](gCMemFile& block) { return ParsePersistencyData(&block); }) != 0;
    (void)Announce(msgToolboxLoading, 1);
    if (failed)
        return kUnreadableText;
    MarkModified();
    return 0;
}

long CQK4Toolbox::LoadToolbox()
{
    gCFRef file;
    // A cancel (2) ends quietly. Other failures show the dialog's text, and the command itself
    // still returns 0.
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
    // The folders are checked level by level: "a/../b" gives "a", ".." and "b" and is refused.
    // Only a whole level of ".." counts here, while the file name may not contain the pair at all.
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
    // Closing can fail as well, so success is reported only after it.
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
