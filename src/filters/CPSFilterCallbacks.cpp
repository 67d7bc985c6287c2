// What a plug-in reaches of the host: the record's direct callbacks, its
// procedure tables and the basic suite with the suites it hands out.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "CAppBase.h"
#include "CMacRoman.h"
#include "CPSChannelPortSuite.h"
#include "CPSColorSpaceSuite.h"
#include "CPSDictionarySuite.h"
#include "CPSFilter.h"
#include "CPSHandles.h"
#include "CPSZStringSuite.h"
#include "gCMemory.h"
#include "gCProgress.h"

namespace
{
constexpr uint32_t kEscape = 27;

int32_t FreeSpace32()
{
    // Clamped because the plug-in's type is 32 bits wide: 6 GB free answers 0x7FFFFFFF instead of
    // wrapping to a negative or small number.
    return int32_t(std::clamp<int64_t>(gCMemory::m_pFreeSpaceProc(), 0, 0x7FFFFFFF));
}

// --- Buffer procedures: handles ---
OSErr BufferAllocate(int32_t size, BufferID* out)
{
    // Past this check the caller's variable is written even on failure, as null, and the result
    // code is read back from it.
    if (!out)
        return paramErr;
    *out = PSHandles::New(size);
    return *out ? OSErr(noErr) : OSErr(-40);
}
Ptr BufferLock(BufferID buffer, Boolean)
{
    // A BufferID is a PSHandles handle under another type, so buffers and handles come from the
    // same allocator. The second argument is ignored.
    return PSHandles::Lock(static_cast<Handle>(buffer));
}
void BufferUnlock(BufferID buffer)
{
    PSHandles::Unlock(static_cast<Handle>(buffer));
}
void BufferFree(BufferID buffer)
{
    PSHandles::Dispose(static_cast<Handle>(buffer));
}

// --- Resource procedures: the host keeps no resources for plug-ins ---
int16_t ResourceCount(int32_t)
{
    return 0;
}
Handle ResourceGet(int32_t, int16_t)
{
    return nullptr;
}
void ResourceDelete(int32_t, int16_t) {}
OSErr ResourceAdd(int32_t, Handle)
{
    return -40;
}

// --- Handle procedures ---
Handle HandleNew(int32_t size)
{
    return PSHandles::New(size);
}
void HandleDispose(Handle h)
{
    PSHandles::Dispose(h);
}
int32_t HandleGetSize(Handle h)
{
    // The handle's size may exceed what the plug-in's 32-bit type holds; it is capped, not
    // truncated.
    return int32_t(std::min<int64_t>(PSHandles::GetSize(h), INT32_MAX));
}
OSErr HandleSetSize(Handle h, int32_t size)
{
    // A null handle counts as done, with nothing resized.
    return h ? PSHandles::SetSize(h, size) : OSErr(noErr);
}
Ptr HandleLock(Handle h, Boolean)
{
    return PSHandles::Lock(h);
}
void HandleUnlock(Handle h)
{
    PSHandles::Unlock(h);
}
void HandleRecoverSpace(int32_t) {}

// --- Image services and properties: not offered ---
OSErr Interpolate(const void*, void*, const void*, const Fixed*, int32_t)
{
    return noErr;
}
OSErr PropertyGet(int32_t, int32_t, int32_t, intptr_t*, Handle*)
{
    return -40;
}
OSErr PropertySet(int32_t, int32_t, int32_t, intptr_t, Handle)
{
    return -40;
}

// --- Channel ports: the suite's reads and writes ---
OSErr PortReadPixels(PIChannelPort port, const PSScaling* scaling, const VRect* writeRect, const PixelMemoryDesc* destination,
                     VRect* wroteRect)
{
    if (!scaling || !writeRect || !destination || !wroteRect)
        return paramErr;
    // Every failure of the suite becomes paramErr, and the written rectangle is set only on
    // success, when it is the whole of the one asked for.
    if (CPSChannelPortSuite::ReadScaledPixels(port, writeRect, scaling, destination))
        return paramErr;
    *wroteRect = *writeRect;
    return noErr;
}
OSErr PortWriteBasePixels(PIChannelPort port, const VRect* writeRect, const PixelMemoryDesc* source)
{
    return CPSChannelPortSuite::WritePixelsToBaseLevel(port, writeRect, source) ? OSErr(paramErr) : OSErr(noErr);
}
OSErr PortReadForWrite(PIChannelPort* readPort, PIChannelPort writePort)
{
    // No separate read port exists: the port being written is also the one read, so reads through
    // it address the same channel.
    if (!readPort)
        return paramErr;
    *readPort = writePort;
    return noErr;
}

// --- Basic suite ---
int32_t IsEqual(const char* a, const char* b)
{
    // Null equals only null: two nulls answer 1, a null and a string 0.
    if (!a || !b)
        return a == b;
    // Mac Roman letters beyond ASCII compare by their Unicode forms.
    for (;; ++a, ++b)
    {
        // The cast to uint8_t matters where char is signed: byte 0x8E would otherwise become a
        // negative number before the lookup.
        const char16_t x = CMacRoman::ToUnicode(uint8_t(*a)), y = CMacRoman::ToUnicode(uint8_t(*b));
        // Only A to Z fold, so 'A' (65) matches 'a' (97), while accented letters still differ by
        // case.
        const auto fold = [](char16_t c) -> char16_t { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (fold(x) != fold(y))
            return 0;
        // The characters have just compared equal, so both strings end here. A shorter string has
        // already differed at its terminator, which keeps either pointer from running past its
        // end.
        if (!*a)
            return 1;
    }
}
// A size of zero asks for one byte, so a null block means only failure. The comparison with ~0ul
// refuses sizes that unsigned long cannot hold where it is narrower than size_t.
SPErr AllocateBlock(size_t size, void** block)
{
    if (!block)
        return kSPBadParameterError;
    *block = size <= ~0ul ? gCMemory::m_pAllocProc((unsigned long)std::max<size_t>(size, 1)) : nullptr;
    return *block ? kSPNoError : kSPOutOfMemoryError;
}
SPErr FreeBlock(void* block)
{
    gCMemory::m_pFreeProc(block);
    return kSPNoError;
}
SPErr ReallocateBlock(void* block, size_t size, void** out)
{
    if (!out)
        return kSPBadParameterError;
    *out = size <= ~0ul ? gCMemory::m_pReallocProc(block, (unsigned long)size) : nullptr;
    return *out ? kSPNoError : kSPOutOfMemoryError;
}
// Does nothing and answers success. It fills the last entry of the basic suite and every entry of
// the view suite, so a call through them never meets a null pointer.
SPErr Undefined()
{
    return kSPNoError;
}
// AcquireSuite keeps no count of what it hands out, so there is nothing to undo here.
SPErr ReleaseSuite(const char*, int32_t)
{
    return kSPNoError;
}

// --- Buffer suite: blocks of the basic suite's allocator, each led by its
// size so that GetSize can answer ---
constexpr size_t kBlockHead = 16;
Ptr BlockNew(uint32_t size)
{
    void* block = gCMemory::m_pAllocProc((unsigned long)(size + kBlockHead));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    // A request for 100 bytes takes 116: the size at byte 0, the plug-in's data from byte 16. The
    // size needs only four bytes; the wider head keeps the allocator's alignment up to 16.
    return static_cast<char*>(block) + kBlockHead;
}
Ptr BufferSuiteNew(uint32_t* requested, uint32_t minimum)
{
    // With nowhere to report a size, the minimum is the only amount that can be tried.
    if (!requested)
        return minimum ? BlockNew(minimum) : nullptr;
    // The preferred size comes first and leaves the request unchanged. Only when that fails is the
    // minimum tried, and the caller learns from the changed request which size it got, or 0 for
    // none.
    if (Ptr block = BlockNew(*requested))
        return block;
    if (Ptr block = BlockNew(minimum))
    {
        *requested = minimum;
        return block;
    }
    *requested = 0;
    return nullptr;
}
void BufferSuiteDispose(Ptr* buffer)
{
    if (!buffer || !*buffer)
        return;
    // The allocator knows the block by its start, 16 bytes before the plug-in's address. Clearing
    // the caller's pointer afterwards makes a second disposal through it do nothing.
    gCMemory::m_pFreeProc(*buffer - kBlockHead);
    *buffer = nullptr;
}
uint32_t BufferSuiteGetSize(Ptr buffer)
{
    if (!buffer)
        return 0;
    uint32_t size;
    // Valid only for addresses made by BlockNew; a block from the basic suite's AllocateBlock has
    // no size in front of it.
    std::memcpy(&size, buffer - kBlockHead, sizeof size);
    return size;
}

// --- Handle suite ---
void HandleSetLock(Handle h, Boolean lock, Ptr* address, Boolean* oldLock)
{
    // Locking without a place for the address is refused before anything changes, so the old state
    // is not reported either.
    if (lock && !address)
        return;
    // Read before the lock changes, so that the caller can later restore the state it found.
    if (oldLock)
        *oldLock = PSHandles::IsLocked(h) ? 1 : 0;
    if (!lock)
        PSHandles::Unlock(h);
    else
        *address = PSHandles::Lock(h);
}

// These tables stay zeroed until InitializeSuiteStructures fills them, which must come before a
// plug-in receives the basic suite.
SPBasicSuite g_BasicSuite{};
PSBufferSuite1 g_BufferSuite{};
PSHandleSuite2 g_HandleSuite{};
PSExpresViewSuite g_ExpresViewSuite{};

SPErr AcquireSuite(const char* name, int32_t version, const void** suite)
{
    if (!suite)
        return kSPBadParameterError;
    *suite = nullptr;
    struct SOffer
    {
        const char* name;
        int32_t maxVersion; // -1: any
        const void* suite;
    };
    const SOffer offers[] = {
        {kPSBufferSuite, 1, &g_BufferSuite},
        {kPSChannelPortsSuite, 3, &CPSChannelPortSuite::Instance().m_Suite},
        {kASZStringSuite, 1, &CPSZStringSuite::Instance().m_Suite},
        {kASZStringDictionarySuite, 1, &CPSDictionarySuite::Instance().m_Suite},
        {kPSColorSpaceSuite, 1, &CPSColorSpaceSuite::Instance().m_Suite},
        {kPSHandleSuite, 2, &g_HandleSuite},
        {kPSExpresViewSuite, -1, &g_ExpresViewSuite},
    };
    for (const SOffer& offer : offers)
        if (IsEqual(name, offer.name))
        {
            // A version above the offered one ends the search as not found: the channel ports
            // suite serves 3 and refuses 4. The -1 entry skips this test.
            if (offer.maxVersion >= 0 && version > offer.maxVersion)
                break;
            *suite = offer.suite;
            return kSPNoError;
        }
    return kSPSuiteNotFoundError;
}
} // namespace

SPBasicSuite* CPSFilter::BasicSuite()
{
    return &g_BasicSuite;
}

void CPSFilter::InitializeSuiteStructures()
{
    // In these procedure tables the second number equals the count of procedures after it, five
    // here; the two must change together.
    m_BufferProcs = BufferProcs{2, 5, BufferAllocate, BufferLock, BufferUnlock, BufferFree, FreeSpace32};
    m_ResourceProcs = ResourceProcs{3, 4, ResourceCount, ResourceGet, ResourceDelete, ResourceAdd};
    m_HandleProcs = HandleProcs{1,          8,          HandleNew,          HandleDispose, HandleGetSize,
                                HandleSetSize, HandleLock, HandleUnlock, HandleRecoverSpace, HandleDispose};
    m_ImageServicesProcs =
        ImageServicesProcs{1, 6, Interpolate, Interpolate, Interpolate, Interpolate, Interpolate, Interpolate};
    m_PropertyProcs = PropertyProcs{1, 2, PropertyGet, PropertySet};
    m_ChannelPortProcs = ChannelPortProcs{1, 3, PortReadPixels, PortWriteBasePixels, PortReadForWrite};
    g_BasicSuite = SPBasicSuite{AcquireSuite, ReleaseSuite, IsEqual, AllocateBlock, FreeBlock, ReallocateBlock,
                                Undefined};
    g_BufferSuite = PSBufferSuite1{BufferSuiteNew, BufferSuiteDispose, BufferSuiteGetSize, FreeSpace32};
    // The same functions serve this suite and the handle procedures, so a handle made through one
    // can be used through the other.
    g_HandleSuite = PSHandleSuite2{HandleNew,        HandleDispose, HandleDispose,     HandleSetLock,
                                   HandleGetSize,    HandleSetSize, HandleRecoverSpace};
    for (auto& proc : g_ExpresViewSuite.procs)
        proc = Undefined;
    // This assignment only overwrites: parameters still held by the record are not disposed, which
    // is the work of CleanGlobalBuffers.
    m_sFRec = FilterRecord{};
    m_ReadDocDesc = ReadImageDocumentDesc{};
    m_BigDocStruct = BigDocumentStruct{};
    m_fSuitesInitialized = true;
}

Boolean CPSFilter::DirectCallback_TestAbort()
{
    CAppBase* app = CAppBase::m_pApp;
    // The filter's own flag comes first, so a cancel already recorded holds after the key is
    // released.
    if ((m_pThisFilter && m_pThisFilter->m_fAbort) ||
        (app && (app->IsKeyDown(kEscape) || app->KeyDownQueued(kEscape, kEscape))))
        return 1;
    if (app)
        (void)app->AppHeartbeat();
    return 0;
}

void CPSFilter::DirectCallback_Progress(int32_t done, int32_t total)
{
    CPSFilter* filter = m_pThisFilter;
    if (!filter)
        return;
    // The bar is made on the first report, so a filter that reports nothing shows none. A total of
    // 0 or less counts as 1, keeping the range from being empty.
    if (!filter->m_pProgress)
        filter->m_pProgress = std::make_unique<gCProgress>(std::max<int32_t>(total, 1), filter->m_csName, 0);
    (void)filter->m_pProgress->SetPos(done, std::max<int32_t>(total, 1));
    // The flag is only set here, not cleared, so one cancel makes the following AdvanceState
    // answer userCanceledErr.
    if (DirectCallback_TestAbort())
        filter->m_fAbort = 1;
}

void CPSFilter::DirectCallback_Host(int16_t, intptr_t*) {}

void CPSFilter::DirectCallback_ProcessEvent(void*) {}

OSErr CPSFilter::DirectCallback_AdvanceState()
{
    CPSFilter* filter = m_pThisFilter;
    if (!filter)
        return paramErr;
    // Tested before the mapping, so a cancelled run exchanges no further pixels.
    if (filter->m_fAbort)
        return userCanceledErr;
    // Any failure reaches the plug-in as memFullErr, even the code 6 of a rectangle outside the
    // target; its data pointers are then null.
    return filter->LockFilterRecordMapsFromTarget() ? memFullErr : noErr;
}

OSErr CPSFilter::DirectCallback_ColorServices(ColorServicesInfo* info)
{
    // The plug-in states the size of its record; a smaller one is refused before the fields beyond
    // it are touched. A larger one is accepted.
    if (!info || info->infoSize < int32_t(sizeof(ColorServicesInfo)))
        return paramErr;
    OSErr err = noErr;
    switch (info->selector)
    {
    case 0:
        err = CPSColorSpaceSuite::ColourPicker(*info);
        break;
    case 1:
        err = CPSColorSpaceSuite::ConvertSpace(*info);
        break;
    case 2:
        err = CPSColorSpaceSuite::SamplePoint(*info);
        break;
    case 3:
        err = CPSColorSpaceSuite::GetForeBackColour(*info);
        break;
    default:
        break;
    }
    // Cleared for every selector and also after an error, so the plug-in does not rely on gamut
    // information.
    info->resultGamutInfoValid = 0;
    return err;
}
