// The gradient manager: the current gradient, the two lists and their
// records, the collection of gradient files, and importing.
#include "CGradientManager.h"

#include "CGradientScriptInfo.h"

#include <memory>

#include "CQK3FileLocationManager.h"
#include "CQK3ResourceCollection.h"
#include "CScriptManagerFace.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "SwatchManagerSupport.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"

using CQKGradient = CGradientManager::CQKGradient;

namespace gradientmanager
{
// A looser bound than the entry check in LoadGradients: a record of the largest size, 1000000
// bytes, holds at most 999996 / 13 = 76922 entries.
constexpr uint32_t kMaxListCount = 100000;
constexpr int64_t kMaxListSize = 1000000;

// Messages carry their pointer in a 64-bit value; ProcessData casts it back the same way. Only the
// address travels, so what it points to must outlive the call.
int64_t AddressOf(const void* p)
{
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(p));
}

// Appends the gradients, or replaces the list by them: 0 or 5, the list as
// it was on failure.
long Place(gCArray<CQKGradient>& list, const gCArray<CQKGradient>& gradients, long append)
{
    return append ? list.Append(gradients) : list.Copy(gradients);
}
} // namespace gradientmanager


struct CGradientManager::SLists
{
    gCArray<CQKGradient> m_aLocal;
    gCArray<CQKGradient> m_aGlobal;
};

CGradientManager::CGradientManager() : m_pLists(std::make_unique<SLists>()) {}

// Defined here because destroying the unique_ptr needs SLists as a complete type.
CGradientManager::~CGradientManager()
{
    // The collection was made with a pointer to this manager, so it goes while the current
    // gradient and the lists still exist.
    m_pCollection.reset();
}

gCArray<CQKGradient>& CGradientManager::LocalGradients()
{
    return m_pLists->m_aLocal;
}

gCArray<CQKGradient>& CGradientManager::GlobalGradients()
{
    return m_pLists->m_aGlobal;
}

void CGradientManager::Reset()
{
    m_Current.Reset();
    m_pLists->m_aLocal.RemoveAll();
    m_pLists->m_aGlobal.RemoveAll();
}

long CGradientManager::RescanGradientFiles()
{
    return m_pCollection ? m_pCollection->RescanCollection() : 0;
}

long CGradientManager::Initialise()
{
    long r = 0;
    // The missing collection, not r, decides failure; r then carries the reason out.
    m_pCollection = CQK3ResourceCollection::MakeForFileKind(kFileKind, this, &CGradientManager::IsObjectValid,
                                                            kCollectionPersistencyID, r);
    if (!m_pCollection)
        return r;
    return 0;
}

// The collection's test for a file. It looks for the header item alone, so a file accepted here
// can still be refused by InitialiseFromQKGrad for its version or its block.
long CGradientManager::IsObjectValid(gCFile* file, CQK3ResourceCategory*)
{
    return file && CQKGradient::IsQKGrad(file) ? 1 : 0;
}

long CGradientManager::ProcessData(uint32_t id, const void*, int64_t value, long flag)
{
    switch (id)
    {
    case msgWritePersistentData:
    {
        auto* stream = reinterpret_cast<gCStream*>(static_cast<intptr_t>(value));
        if (!stream)
            return 0;
        // The 1 picks the global list, the one kept in the preferences; the painting's local list
        // is not written here.
        long r = SaveGradients(*stream, 1);
        if (r == 0)
            r = SaveCurrentGradient(*stream);
        if (r == 0 && m_pCollection)
            (void)m_pCollection->WritePersistencyData(
                stream); // its own record; the lists are written
        return r;
    }
    case msgCurrentGradient:
    {
        // The value is the address of a gradient pointer, which is filled in when flag is 0 and
        // read when it is not.
        auto** slot = reinterpret_cast<CQKGradient**>(static_cast<intptr_t>(value));
        if (!slot)
            return 0;
        // The asker gets a pointer to the manager's own gradient, not a copy, so it sees later
        // changes and must not delete it.
        if (!flag)
        {
            *slot = &m_Current;
            return 0;
        }
        return *slot ? SetCurrent(**slot) : 0;
    }
    default:
        return 0;
    }
}

long CGradientManager::SetCurrent(const CQKGradient& gradient)
{
    // The copy comes first: if it fails, nothing is announced or recorded.
    if (long r = m_Current.Copy(gradient))
        return r;
    (void)SetBackboneData(msgGradientChanged, this, gradientmanager::AddressOf(&m_Current)); // an announcement
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    if (!script || script->State() != CScriptManagerFace::kRecording)
        return 0;
    CGradientScriptInfo info;
    info.m_csName = m_Current.m_csName;
    info.m_rSmoothness = m_Current.m_rSmoothness;
    for (long k = 0; k < m_Current.m_aColourPoints.GetSize(); ++k)
    {
        const CQKGradientPoint& p = m_Current.m_aColourPoints[k];
        // Source and stored colour are both recorded unresolved, so a point that follows a current
        // colour is recorded as following it.
        info.m_aColourPoints.push_back({p.m_rPosition, p.m_rMidpoint, uint32_t(p.m_nColourSource), p.m_Colour.x,
                                        p.m_Colour.y, p.m_Colour.z});
    }
    for (long k = 0; k < m_Current.m_aAlphaPoints.GetSize(); ++k)
    {
        const CQKAlphaPoint& p = m_Current.m_aAlphaPoints[k];
        info.m_aAlphaPoints.push_back({p.m_rPosition, p.m_rMidpoint, p.m_rOpacity});
    }
    // A failure here is returned although the gradient is already current and announced.
    return script->ScriptGradient(info);
}

// --- Records ---

long CGradientManager::SaveGradients(gCStream& stream, long global)
{
    const gCArray<CQKGradient>& list = global ? m_pLists->m_aGlobal : m_pLists->m_aLocal;
    // An empty list leaves no record at all, not one with a count of 0.
    if (list.GetSize() == 0)
        return 0;
    if (long r = stream.WriteUint32(kListTag))
        return r;
    // The payload's size is not known until the entries are written, so a 0 holds its place and is
    // overwritten at the end.
    const int64_t sizeAt = stream.GetFilePos();
    if (long r = stream.WriteInt64(0))
        return r;
    if (long r = stream.WriteUint32(uint32_t(list.GetSize())))
        return r;
    for (long i = 0; i < list.GetSize(); ++i)
    {
        gCMemFile block;
        if (long r = list.GetData()[i].SaveGradient(block))
            return r;
        if (long r = gCPersistencyUtils::WritePersistencyBlock(&stream, int32_t(kListEntryTag),
                                                               block.GetBlock()->m_pData,
                                                               int64_t(block.GetSize())))
            return r;
    }
    const int64_t end = stream.GetFilePos();
    if (long r = stream.SetFilePos(sizeAt))
        return r;
    // sizeAt is where the size field itself starts, so its 8 bytes come off. One entry of 50 bytes
    // gives 4 for the count + 12 for the entry's tag and size + 50 = 66.
    if (long r = stream.WriteInt64(end - sizeAt - 8))
        return r;
    // Back to the end, or the next record would overwrite the entries.
    return stream.SetFilePos(end);
}

long CGradientManager::SaveCurrentGradient(gCStream& stream)
{
    gCMemFile block;
    if (long r = m_Current.SaveGradient(block))
        return r;
    return gCPersistencyUtils::WritePersistencyBlock(
        &stream, int32_t(kCurrentTag), block.GetBlock()->m_pData, int64_t(block.GetSize()));
}

long CGradientManager::LoadGradients(gCStream& stream, int64_t size, long global)
{
    gCArray<CQKGradient>& list = global ? m_pLists->m_aGlobal : m_pLists->m_aLocal;
    const int64_t start = stream.GetFilePos();
    // A size refused here leaves both the list and the stream's position untouched; later failures
    // go through end, which moves past the record.
    if (size <= 0 || size > gradientmanager::kMaxListSize || size > stream.Length() - start)
        return 17;
    // Whatever is found inside, the reader goes on after the record.
    const auto end = [&](long result)
    {
        const long r = stream.SetFilePos(start + size);
        // An earlier failure outranks one from the seek.
        return result ? result : r;
    };
    uint32_t count = 0;
    if (size < 4 || stream.ReadUint32(count) != 0 || count > gradientmanager::kMaxListCount)
        return end(17);
    // Every entry takes at least 13 bytes: a count the record cannot hold
    // is no list, and nothing is made for it.
    if (int64_t(count) * 13 > size - 4)
        return end(17);
    if (long r = list.SetSize(long(count), -1))
        return end(r);
    long result = 0;
    // Bytes of the payload used so far, starting with the 4 of the count.
    int64_t consumed = 4;
    for (long m = 0; m < long(count); ++m)
    {
        CQKGradient& entry = list.GetData()[m];
        // SetSize may have kept entries from the list's former contents.
        entry.Reset();
        uint32_t tag = 0;
        uint64_t entrySize = 0;
        // The room for the 12-byte entry head is checked before it is read, and entrySize is
        // bounded while still unsigned, so a huge value cannot turn negative in the later casts.
        if (size - consumed < 12 || stream.ReadUint32(tag) != 0 ||
            stream.ReadUint64(entrySize) != 0 || tag != kListEntryTag || entrySize < 1 ||
            entrySize > uint64_t(kMaxEntrySize) || int64_t(entrySize) > size - consumed - 12)
        {
            result = 17;
            break;
        }
        if (long r = entry.LoadGradient(stream, int64_t(entrySize)))
        {
            result = r;
            break;
        }
        consumed += int64_t(entrySize) + 12;
        // The next entry is found from the declared sizes: after a first entry of 50 bytes it
        // starts at start + 4 + 62.
        if (long r = stream.SetFilePos(start + consumed))
        {
            result = r;
            break;
        }
    }
    return end(result);
}

long CGradientManager::LoadCurrentGradient(gCStream& stream, int64_t size)
{
    // Nothing is announced here, unlike in SetCurrent.
    return m_Current.LoadGradient(stream, size);
}

long CGradientManager::SetLocalGradient(const gCArray<CQKGradient>& gradients, long append)
{
    return gradientmanager::Place(m_pLists->m_aLocal, gradients, append);
}

long CGradientManager::SetGlobalGradient(const gCArray<CQKGradient>& gradients, long append)
{
    return gradientmanager::Place(m_pLists->m_aGlobal, gradients, append);
}

// --- Importing ---

long CGradientManager::ImportGradient(gCFRef* file, gCArray<CQKGradient>* target)
{
    // Without a target the gradients are gathered here first, so a file that fails partway adds
    // nothing to the global list.
    gCArray<CQKGradient> read;
    gCArray<CQKGradient>& list = target ? *target : read;
    gCFRef chosen;
    if (!file)
    {
        CQK3FileLocationManager* locations = swatches::FileLocations();
        if (!locations)
            return 24;
        const long asked = locations->GetFileReferenceForID(kFileKind, 1, &chosen, gCString(), 0);
        // 2 is the cancelled dialog, which counts as success.
        if (asked == 2)
            return 0;
        if (asked)
            return asked;
        file = &chosen;
    }
    gCFile stream;
    if (long r = stream.Open(file, 1))
        return r;
    if (!stream.IsOpen())
        return 16;
    const long r = ReadGradient(stream, list);
    (void)stream.Close(); // read only
    // Only a failure of ReadGradient is reported to the user here; the earlier ones are just
    // returned.
    if (r != 0)
    {
        swatches::Report(r, kImportFailedText);
        return r;
    }
    if (!target && read.GetSize() > 0)
    {
        // The painter's own gradients stay: the imported ones join them.
        if (long failed = m_pLists->m_aGlobal.Append(read))
            return failed;
        CQKGradient* first = read.GetData();
        // The message expects the address of a pointer, hence &first. SetCurrent copies the
        // gradient, so it may point into the local array.
        return ProcessData(msgCurrentGradient, this, gradientmanager::AddressOf(&first), 1);
    }
    return 0;
}

long CGradientManager::DeliverGradientFile(gCFRef& file, gCCmdTarget* target, gCCmdTarget* sender)
{
    gCFile stream;
    long r = stream.Open(&file, 1);
    // An open that answers 0 without an open file is treated as a failure too.
    if (r == 0 && !stream.IsOpen())
        r = 16;
    std::unique_ptr<CQKGradient> gradient(new CQKGradient);
    if (r == 0)
        r = gradient->InitialiseFromQKGrad(&stream);
    (void)stream.Close(); // read only
    if (r != 0)
    {
        swatches::Report(r, kOwnFileFailedText);
        return 0;
    }
    // The array holds bare pointers and the gradient dies on return, so the target must copy what
    // it wants to keep.
    gCArray<CQKGradient*> lent;
    if (lent.Add(gradient.get()) != 0)
        return 0;
    if (target)
        (void)target->ProcessData(msgGradientsChosen, sender, gradientmanager::AddressOf(&lent),
                                  1); // the requester's business
    return 0;
}
