/*
 * Keeps the stylus settings in a file of tagged records. Saving has the backbone serialise them
 * into memory and then replaces the file in one go; loading opens the file and walks its records,
 * handing stylus blocks back to the backbone. Both entry points answer 0 even on failure: errors
 * go to ReportError, so callers cannot learn of them from the result.
 */
#include "CAppBase.h"
#include "CQK3FileLocationManager.h"
#include "CStartupUIManager.h"
#include "CVTLBackbone.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCMemFile.h"
#include "gCStringTable.h"

namespace
{
CVTLBackbone* StylusBackbone()
{
    // Null when the current backbone is of another kind or there is none, so callers test the
    // result.
    return dynamic_cast<CVTLBackbone*>(CVTLBackboneFace::Current());
}

gCString StylusText(uint32_t id)
{
    if (CAppBase* app = CAppBase::m_pApp)
        if (gCStringTable* table = app->GetStringTable())
            return table->GetString(id, 0);
    return gCString();
}

// The bytes into the file, written aside and put in its place only when
// whole.
long WriteAside(gCFRef& file, gCMemFile& bytes)
{
    gCFile out;
    long r = out.OpenToReplace(&file, 2);
    const CMemBlock* block = bytes.GetBlock();
    // An empty block skips the write and goes straight to Close; a length without data counts as
    // failure 24.
    if (!r && bytes.Length() > 0)
        r = block && block->m_pData ? out.WriteBlock(block->m_pData, bytes.Length()) : 24;
    if (r)
    {
        (void)out.Discard();
        return r;
    }
    return out.Close();
}
} // namespace

long CStartupUIManager::SaveStylusFile()
{
    if (!m_pFileLocations)
        return 0;
    gCFRef file;
    if (long r = m_pFileLocations->GetFileReferenceForID(CQK3FileLocationManager::kStylusSettings,
                                                         0, &file, gCString(), 0))
    {
        // Code 2 passes without a message; other codes are reported.
        if (r != 2)
            ReportError(r, StylusText(kFileNotChosenText));
        return 0;
    }
    CVTLBackbone* backbone = StylusBackbone();
    gCMemFile block;
    long r = backbone ? backbone->PersistStylusSettings(&block) : 0;
    if (!r)
    {
        // Written aside: a failed write leaves the file there as it was.
        r = WriteAside(file, block);
    }
    if (r)
        ReportError(r, StylusText(kFileNotWrittenText));
    return 0;
}

long CStartupUIManager::LoadStylusFile()
{
    if (!m_pFileLocations)
        return 0;
    gCFRef file;
    if (long r = m_pFileLocations->GetFileReferenceForID(CQK3FileLocationManager::kStylusSettings,
                                                         1, &file, gCString(), 0))
    {
        if (r != 2)
            ReportError(r, StylusText(kFileNotChosenText));
        return 0;
    }
    gCFile in;
    if (long r = in.Open(&file, 1))
    {
        ReportError(r, StylusText(kFileNotOpenedText));
        return 0;
    }
    if (long r = ReadStylusRecords(in))
        ReportError(r, StylusText(kFileNotOpenedText));
    return 0;
}

long CStartupUIManager::ReadStylusRecords(gCStream& in)
{
    CVTLBackbone* backbone = StylusBackbone();
    const int64_t length = in.Length();
    for (;;)
    {
        const int64_t at = in.GetFilePos();
        // A record header takes 12 bytes, a 4-byte tag and an 8-byte size; a shorter tail ends the
        // walk without error.
        if (at < 0 || length - at < 12)
            return 0;
        int32_t tag = 0;
        int64_t size = 0;
        if (in.ReadInt32(tag) || in.ReadInt64(size))
            return 0;
        const int64_t start = in.GetFilePos();
        // Comparing with the bytes left avoids overflow in start + size. With length 100 and start
        // 12, a size of 88 passes and 89 answers 16.
        if (size < 0 || size > length - start)
            return 16;
        if (uint32_t(tag) == kStylusBlock && backbone)
        {
            // The length was checked against the bytes left: no more is
            // ever made room for.
            CMemBlock bytes;
            if (size == 0 || !bytes.Resize((unsigned long)size, 0) ||
                in.ReadBlock(bytes.m_pData, size))
                return 0;
            gCMemFile block(&bytes);
            if (long r = backbone->ReadPersistedStylusSettings(&block, 1))
                return r;
        }
        // Seeking from the record's start steps over records of other tags, and over stylus
        // records when there is no backbone.
        if (in.SetFilePos(start + size))
            return 0;
    }
}
