#include <vector>

#include "CColouredPaperInfo.h"
#include "CFrisketWidgetFace.h"
#include "CPaintSymmetryManagerFace.h"
#include "CVTLBackboneFace.h"
#include "CVTLUndoManager.h"
#include "MessageIds.h"
#include "StickerParamIO.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCMemFile.h"

// The sticker items are written field by field, so their unit is the sum of
// the fields, whatever the record's layout in memory.
static_assert(CVTLUndoManager::kStickerItemBytes == int64_t(sizeof(int32_t)) + kStickerParamBytes,
              "a sticker item is its index and the variation's fields");
static_assert(CVTLUndoManager::kStickerZOrderItemBytes == CVTLUndoManager::kStickerItemBytes + 4,
              "a stacking item adds the new index");

namespace
{
constexpr int32_t kTypeFrisketTransformed = 19;
constexpr int32_t kTypeFrisketDeleted = 20;
constexpr int32_t kTypeFrisketLoaded = 21;
constexpr int32_t kTypeFrisketFromLayer = 22;
constexpr int32_t kTypeStickerAdded = 27;
constexpr int32_t kTypeStickerDeleted = 28;
constexpr int32_t kTypeStickerChanged = 29;
constexpr int32_t kTypeStickerZOrder = 30;
constexpr int32_t kTypeSymmetry = 32;
constexpr int32_t kTypeColouredPaper = 34;
constexpr int32_t kTypePaper = 35;
constexpr uint32_t kAllFriskets = 0xFFFFFFFFu;

[[nodiscard]] long WriteStickerItem(gCStream& stream, long index, const CStickerInstanceVariationParam& param,
                                    const long* newIndex)
{
    if (long r = stream.WriteInt32(int32_t(index)))
        return r;
    if (long r = WriteStickerParam(stream, param))
        return r;
    return newIndex ? stream.WriteInt32(int32_t(*newIndex)) : 0;
}

bool IsStickerItemType(int32_t type)
{
    return type == kTypeStickerAdded || type == kTypeStickerDeleted || type == kTypeStickerChanged;
}

// The paper into the side file at that path; 0 only when all of it is on
// disk.
[[nodiscard]] long WriteSideFile(const gCString& path, const CColouredPaperInfo& paper, long value)
{
    gCFRef ref;
    if (long r = ref.SetFileReference(path))
        return r;
    gCFile file;
    // The name was made for this file alone: it is there and empty.
    if (long r = file.Open(&ref, 2))
        return r;
    const long saved = paper.SaveData(&file, value);
    const long closed = file.Close();
    return saved ? saved : closed;
}
} // namespace

// The ones the interface names no widget for are left out, so a record never
// announces a stencil it does not hold.
std::vector<CFrisketWidgetFace*> CVTLUndoManager::Friskets()
{
    std::vector<CFrisketWidgetFace*> friskets;
    int32_t count = 0;
    // Without a stencil manager the count stays 0: there are no stencils.
    (void)gCCmdTarget::GetUIDataStatic(msgFrisketCount, nullptr, int64_t(reinterpret_cast<intptr_t>(&count)));
    for (int32_t k = 0; k < count; ++k)
    {
        SFrisketAtIndex request;
        request.m_nIndex = k;
        // An index the manager does not answer leaves the widget null.
        (void)gCCmdTarget::GetUIDataStatic(msgFrisketAtIndex, nullptr,
                                           int64_t(reinterpret_cast<intptr_t>(&request)));
        if (request.m_pWidget)
            friskets.push_back(request.m_pWidget);
    }
    return friskets;
}

// A stencil saves itself into memory first and goes into the record only
// whole: one that fails part way leaves none of its bytes behind.
long CVTLUndoManager::WriteFrisketState(gCStream& stream, CFrisketWidgetFace& widget, long withImage)
{
    gCMemFile state;
    if (long r = widget.SaveData(state, withImage))
        return r;
    const int64_t bytes = state.Length();
    return bytes > 0 ? stream.WriteStream(&state, 0, uint64_t(bytes)) : 0;
}

long CVTLUndoManager::WriteFrisketStates(gCStream& stream, CFrisketWidgetFace* widget, long withImage)
{
    if (widget)
    {
        if (long r = stream.WriteInt32(1))
            return r;
        if (long r = stream.WriteUint32(widget->UniqueID()))
            return r;
        return WriteFrisketState(stream, *widget, withImage);
    }
    const std::vector<CFrisketWidgetFace*> friskets = Friskets();
    if (long r = stream.WriteInt32(int32_t(friskets.size())))
        return r;
    if (long r = stream.WriteUint32(kAllFriskets))
        return r;
    for (CFrisketWidgetFace* each : friskets)
    {
        if (long r = stream.WriteUint32(each->UniqueID()))
            return r;
        if (long r = WriteFrisketState(stream, *each, withImage))
            return r;
    }
    return 0;
}

long CVTLUndoManager::ProtectFrisketTransform(CFrisketWidgetFace* widget, long flag)
{
    const long type = flag ? kTypeFrisketDeleted : kTypeFrisketTransformed;
    long r = 0;
    // A deletion keeps each stencil whole, image and all, so that undo can
    // make it again; a transform keeps its placement alone.
    if (gCStream* stream = StartCustomBlockProtect(type, 0, 0))
        r = WriteFrisketStates(*stream, widget, flag ? 1 : 0);
    const long closed = EndCustomBlockProtect();
    return r ? r : closed;
}

long CVTLUndoManager::ProtectFrisketLoaded(CFrisketWidgetFace* widget)
{
    if (!widget)
        return 0;
    long r = 0;
    if (gCStream* stream = StartCustomBlockProtect(kTypeFrisketLoaded, 0, 0))
        r = WriteFrisketStates(*stream, widget, 1);
    const long closed = EndCustomBlockProtect();
    return r ? r : closed;
}

long CVTLUndoManager::ProtectFrisketCreatedFromLayer(CFrisketWidgetFace* widget, long layer)
{
    if (!widget)
        return 0;
    long r = 0;
    if (gCStream* stream = StartCustomBlockProtect(kTypeFrisketFromLayer, layer, 0))
        r = stream->WriteUint32(widget->UniqueID());
    const long closed = EndCustomBlockProtect();
    return r ? r : closed;
}

long CVTLUndoManager::AddStickerItem(long index, const CStickerInstanceVariationParam& param, const long* newIndex)
{
    const int64_t unit = newIndex ? kStickerZOrderItemBytes : kStickerItemBytes;
    // Each item goes right after the last one counted, so a write that
    // failed part way is overwritten rather than shifting later items.
    if (long r = m_pStrokeFile->SetFilePos(m_nStrokeBytes))
        return r;
    if (long r = WriteStickerItem(*m_pStrokeFile, index, param, newIndex))
        return r;
    m_Header.m_nCount += 1;
    m_nStrokeBytes += unit;
    return 0;
}

long CVTLUndoManager::ProtectStickerEvent(long type, long layer, long index, const CStickerInstanceVariationParam* param)
{
    if (!m_pStrokeFile || !m_pStrokeFile->IsOpen())
        return 0;
    if (!param)
        return 6;
    if (m_fRecordOpen)
    {
        // Items of another unit (a stroke's blocks, a custom record's bytes)
        // would make the open record unreadable as a whole.
        if (!IsStickerItemType(m_Header.m_nType))
            return 6;
        return AddStickerItem(index, *param, nullptr);
    }
    // Whether a record opened is read from m_fRecordOpen: without a stroke
    // file none does, and the event goes unrecorded as a stroke would.
    (void)StartProtect(type, layer, 0);
    if (!m_fRecordOpen)
        return 0;
    const long added = AddStickerItem(index, *param, nullptr);
    const long closed = EndProtect();
    return added ? added : closed;
}

long CVTLUndoManager::ProtectStickerAdded(long layer, long index, const CStickerInstanceVariationParam* param)
{
    return ProtectStickerEvent(kTypeStickerAdded, layer, index, param);
}

long CVTLUndoManager::ProtectStickerDeleted(long layer, long index, const CStickerInstanceVariationParam* param)
{
    return ProtectStickerEvent(kTypeStickerDeleted, layer, index, param);
}

long CVTLUndoManager::ProtectStickerChanged(long layer, long index, const CStickerInstanceVariationParam* param)
{
    return ProtectStickerEvent(kTypeStickerChanged, layer, index, param);
}

long CVTLUndoManager::ProtectStickerZOrderChanged(long layer, long oldIndex, long newIndex,
                                                  const CStickerInstanceVariationParam* param)
{
    if (!m_pStrokeFile || !m_pStrokeFile->IsOpen())
        return 0;
    if (!param)
        return 6;
    (void)StartProtect(kTypeStickerZOrder, layer, 0); // as above
    if (!m_fRecordOpen)
        return 0;
    const long added = AddStickerItem(oldIndex, *param, &newIndex);
    const long closed = EndProtect();
    return added ? added : closed;
}

long CVTLUndoManager::ProtectSymmetryChange()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CPaintSymmetryManagerFace* symmetry = backbone ? backbone->SymmetryManager() : nullptr;
    if (!symmetry)
        return 0;
    long r = 0;
    if (gCStream* stream = StartCustomBlockProtect(kTypeSymmetry, 0, 0))
        r = symmetry->SaveData(*stream, 1);
    const long closed = EndCustomBlockProtect();
    return r ? r : closed;
}

long CVTLUndoManager::ProtectColouredPaperChange(const CColouredPaperInfo* paper, long value)
{
    if (!paper)
        return 6;
    long r = 0;
    if (gCStream* stream = StartCustomBlockProtect(kTypeColouredPaper, 0, 0))
    {
        r = stream->WriteInt32(int32_t(value));
        const gCString path = r == 0 ? CreateUniqueUndoFileName() : gCString();
        if (!path.IsEmpty())
        {
            // A side file that is not listed would outlive the history, so
            // one that cannot be written or listed goes at once, and the
            // record then names none: its replay restores nothing.
            if (WriteSideFile(path, *paper, value) != 0 || m_aSideFileNames.Add(path) != 0)
            {
                (void)gCFileIO::FileDelete(path); // a leftover is the temporary folder's to clean
            }
            else
            {
                // The line end ends the path for a reader of lines; the
                // payload's length bounds it for any other reader.
                r = stream->WriteString(path, 1);
            }
        }
    }
    const long closed = EndCustomBlockProtect();
    return r ? r : closed;
}

long CVTLUndoManager::ProtectPaperChange(gCStream* paper)
{
    if (!paper)
        return 6;
    long r = 0;
    if (gCStream* stream = StartCustomBlockProtect(kTypePaper, 0, 0))
    {
        // The same head as the coloured paper's record: a value (none here),
        // then the side file's path.
        r = stream->WriteInt32(0);
        const gCString path = r == 0 ? CreateUniqueUndoFileName() : gCString();
        if (!path.IsEmpty())
        {
            gCFRef ref;
            gCFile file;
            long written = ref.SetFileReference(path);
            if (written == 0)
                written = file.Open(&ref, 2);
            if (written == 0)
            {
                written = file.WriteStream(paper, 0, uint64_t(paper->Length()));
                const long closed = file.Close();
                written = written ? written : closed;
            }
            if (written != 0 || m_aSideFileNames.Add(path) != 0)
                (void)gCFileIO::FileDelete(path); // a leftover is the temporary folder's to clean
            else
                r = stream->WriteString(path, 1);
        }
    }
    const long closed = EndCustomBlockProtect();
    return r ? r : closed;
}
