#include "CVTLUndoManager.h"

#include <cstdint>
#include <mutex>

#include "CCanvasFace.h"
#include "CImage8.h"
#include "CTimer.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "UndoFileSupport.h"
#include "gCFRef.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"

namespace
{
using UndoFile::ReadHeader;
using UndoFile::WriteHeader;

// A record is at least its two headers; a position closer than one header
// to the file's start has no record before it.
constexpr int64_t kFrameBytes = 2 * CVTLUndoManager::kHeaderBytes;
constexpr int kNameAttempts = 100;
constexpr char16_t kNameAlphabet[] = u"ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr unsigned long kPendingHideCapacity = 2048;

// "QKU_" and six characters from the counter, five bits each, the lowest
// bits first.
gCString NameFromCounter(uint32_t counter)
{
    char16_t name[16] = u"QKU_";
    for (int k = 0; k < 6; ++k)
        name[4 + k] = kNameAlphabet[(counter >> (5 * k)) & 31];
    name[10] = u'.';
    name[11] = u't';
    name[12] = u'm';
    name[13] = u'p';
    name[14] = 0;
    return gCString(name);
}

// The payload's bytes; false for a count that no record written here can
// have (negative, or too large to be a position).
bool PayloadBytes(const CVTLUndoManager::CUndoBlockHeader& header, int64_t& bytes)
{
    const int64_t unit = CVTLUndoManager::CountUnit(header.m_nType);
    if (header.m_nCount < 0 || header.m_nCount > (INT64_MAX - kFrameBytes) / unit)
        return false;
    bytes = header.m_nCount * unit;
    return true;
}

// A leading header that disagrees with its trailing one in type or count
// would send the replay to read a payload of another length.
bool SameFrame(const CVTLUndoManager::CUndoBlockHeader& a,
               const CVTLUndoManager::CUndoBlockHeader& b)
{
    return a.m_nType == b.m_nType && a.m_nCount == b.m_nCount;
}

[[nodiscard]] long OpenInPlace(gCFile& file, const gCString& path)
{
    gCFRef ref;
    if (path.IsEmpty() || ref.SetFileReference(path) != 0)
        return 6;
    return gCFileIO::InitSaveFile(file, ref, nullptr, 0);
}

void DeleteScratchFile(const gCString& path)
{
    // A scratch file that cannot be removed is left to the temporary
    // folder's own cleaning; nothing of the history depends on it.
    if (!path.IsEmpty())
        (void)gCFileIO::FileDelete(path);
}
} // namespace

CVTLUndoManager::CVTLUndoManager() : m_nNameCounter(uint32_t(CTimer::MilliSeconds() * 50u)) {}

CVTLUndoManager::~CVTLUndoManager()
{
    ResetManager();
}

int64_t CVTLUndoManager::CountUnit(int32_t type)
{
    switch (type)
    {
    case 0:
        return kBlockItemBytes;
    case 25:
    case 26:
        return 264;
    case 27:
    case 28:
    case 29:
        return kStickerItemBytes;
    case 30:
        return kStickerZOrderItemBytes;
    default:
        return 1;
    }
}

long CVTLUndoManager::Initialise(int32_t width, int32_t height, CCanvasFace* canvas)
{
    m_pCanvas = canvas;
    ResetManager();
    if (canvas && canvas->Type() == 0)
        (void)SetUIData(msgUndoStateChanged, this,
                        0); // the interface's answer changes nothing here
    return ResizeBuffers(width, height);
}

void CVTLUndoManager::ResetManager()
{
    m_fRecordOpen = 0;
    delete m_imBlockMap;
    m_imBlockMap = nullptr;
    // Every record was flushed when it closed; the file is deleted next.
    (void)m_UndoFile.Close();
    for (long k = 0; k < m_aUndoFileNames.GetSize(); ++k)
        DeleteScratchFile(m_aUndoFileNames[k]);
    m_aUndoFileNames.RemoveAll();
    m_aFileEnds.RemoveAll();
    m_nStrokeBytes = 0;
    m_nFilePos = 0;
    m_nFileIndex = -1;
    m_nPendingHideLayer = -2;
    // Length and position 0; only a failed allocation could answer
    // otherwise, and the buffer is then left as large as it was.
    if (m_PendingHideData.SetLength(0) == 0)
        (void)m_PendingHideData.GetBlock()->Resize(kPendingHideCapacity, 0);
    m_nLastRecordType = -1;
    for (long k = 0; k < m_aSideFileNames.GetSize(); ++k)
        DeleteScratchFile(m_aSideFileNames[k]);
    m_aSideFileNames.RemoveAll();
    m_SideTexts.Clear();
    if (m_pStrokeFile)
    {
        // Its contents are thrown away with the file.
        (void)m_pStrokeFile->Close();
        DeleteScratchFile(m_pStrokeFile->GetFileName());
        delete m_pStrokeFile;
        m_pStrokeFile = nullptr;
    }
}

long CVTLUndoManager::OpenStrokeFile()
{
    gCString path = CreateUniqueUndoFileName();
    if (path.IsEmpty())
        return 0;
    long r = OpenInPlace(*m_pStrokeFile, path);
    if (r == 0)
        return 0;
    DeleteScratchFile(path);
    // The chosen folder gave a name but no file: forget it, so that this and
    // every later name comes from the temporary folder.
    gCFolderRef none;
    (void)SetBackboneData(msgScratchFolder, this, int64_t(reinterpret_cast<intptr_t>(&none))); // always stored
    path = CreateUniqueUndoFileName();
    if (path.IsEmpty())
        return 0;
    r = OpenInPlace(*m_pStrokeFile, path);
    if (r != 0)
        DeleteScratchFile(path);
    return r;
}

long CVTLUndoManager::ResizeBuffers(int32_t width, int32_t height)
{
    const int64_t columns = (int64_t(width) + 15) / 16;
    const int64_t rows = (int64_t(height) + 15) / 16;
    delete m_imBlockMap;
    m_imBlockMap = nullptr;
    if (columns <= 0 || rows <= 0)
        return 5;
    m_imBlockMap = new CImage8(int32_t(columns), int32_t(rows));
    if (!m_imBlockMap || !m_imBlockMap->HasPixels())
    {
        delete m_imBlockMap;
        m_imBlockMap = nullptr;
        return 5;
    }
    if (!m_pStrokeFile)
    {
        m_pStrokeFile = new gCFile(0);
        if (!m_pStrokeFile)
            return 24;
        if (long r = OpenStrokeFile())
            return r;
    }
    if (!m_pStrokeFile->IsOpen())
        return 16;
    // Room for one saved block of every block; never written through, so the
    // file stays sparse until strokes fill it.
    return m_pStrokeFile->SetLength(uint64_t(columns * rows * kBlockItemBytes));
}

gCString CVTLUndoManager::CreateUniqueUndoFileName()
{
    std::lock_guard<CMutex> lock(m_Mutex);
    gCFolderRef folder;
    bool inScratch = false;
    if (!m_fUseTemp)
    {
        CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
        if (!backbone || backbone->m_ScratchDirectory.Reference().IsEmpty())
            m_fUseTemp = true;
        else
        {
            folder = backbone->m_ScratchDirectory;
            if (!folder.Exists() && folder.Create() != 0)
                m_fUseTemp = true;
            else
                inScratch = true;
        }
    }
    if (!inScratch && gCFileIO::GetOSTemporaryFolder(&folder) != 0)
        return gCString();

    for (int attempt = 0; attempt < kNameAttempts; ++attempt)
    {
        const gCString name = NameFromCounter(m_nNameCounter);
        m_nNameCounter += 1;
        gCFRef ref;
        if (folder.GetFileRef(name, ref) != 0)
            return gCString();
        const gCString path = ref.Reference();
        const long made = gCFileIO::FileCreateNew(path);
        if (made == 0)
            return path;
        if (made == 18)
            continue;
        if (!inScratch)
            return gCString();
        // The chosen folder takes no files: the temporary folder serves for
        // the rest of the run.
        m_fUseTemp = true;
        inScratch = false;
        if (gCFileIO::GetOSTemporaryFolder(&folder) != 0)
            return gCString();
    }
    return gCString();
}

long CVTLUndoManager::SetFile(long index)
{
    if (index < 0)
        return 6;
    // Every record was flushed when it closed.
    (void)m_UndoFile.Close();
    m_nFilePos = 0;
    if (index >= m_aUndoFileNames.GetSize())
    {
        const long oldCount = m_aUndoFileNames.GetSize();
        if (m_aUndoFileNames.SetSize(index + 1, -1) != 0)
            return 5;
        if (m_aFileEnds.SetSize(index + 1, -1) != 0 || m_aFileEnds.SetAt(index, 0) != 0)
        {
            (void)m_aUndoFileNames.SetSize(oldCount, -1); // shrinking needs no memory
            return 5;
        }
        const gCString path = CreateUniqueUndoFileName();
        // Only files that exist and opened stay listed: an entry without one
        // would be taken for a later file by redo.
        long r = path.IsEmpty() ? 16 : OpenInPlace(m_UndoFile, path);
        if (r == 0)
            r = m_aUndoFileNames.SetAt(index, path);
        if (r != 0)
        {
            (void)m_UndoFile.Close(); // nothing was written to it
            DeleteScratchFile(path);
            (void)m_aUndoFileNames.SetSize(oldCount, -1);
            (void)m_aFileEnds.SetSize(oldCount, -1);
            return r;
        }
    }
    else if (long r = OpenInPlace(m_UndoFile, m_aUndoFileNames[index]))
        return r;
    m_nFileIndex = index;
    m_nFilePos = m_aFileEnds[index];
    return 0;
}

void CVTLUndoManager::EnsureSafeUndoFile()
{
    const long later = m_aUndoFileNames.GetSize() - (m_nFileIndex + 1);
    if (later > 0)
    {
        for (long k = m_nFileIndex + 1; k < m_aUndoFileNames.GetSize(); ++k)
            DeleteScratchFile(m_aUndoFileNames[k]);
        m_aUndoFileNames.RemoveAt(m_nFileIndex + 1, later);
        m_aFileEnds.RemoveAt(m_nFileIndex + 1, later);
    }
    if (m_UndoFile.IsOpen() && m_nFilePos < kFileLimit)
        return;
    const long current = m_nFileIndex;
    if (SetFile(current + 1) == 0)
        return;
    // No new file could be had: the current one goes on past its limit
    // rather than leave its records unreachable and the new one unwritten.
    if (current >= 0)
        (void)SetFile(current); // when this fails too, the record is skipped
}

gCStream* CVTLUndoManager::StartCustomBlockProtect(long type, long value, long extra)
{
    // A record left open is closed whole, so that no frame lacks a header;
    // when that fails its bytes are overwritten by this one.
    if (m_fRecordOpen)
        (void)EndCustomBlockProtect();
    // A visibility change still buffered happened before this change, so its
    // record goes first; one that cannot be written is lost to the history
    // alone, and this record still goes ahead.
    (void)CommitHideOperation();
    EnsureSafeUndoFile();
    if (!m_UndoFile.IsOpen())
        return nullptr;
    m_Header = CUndoBlockHeader{int32_t(type), int32_t(value), int32_t(extra), 0};
    m_nLastRecordType = int32_t(type);
    // The boundary is the one true place for the next record: after a redo
    // the file stands inside the record just replayed.
    if (m_UndoFile.SetFilePos(m_nFilePos) != 0 || WriteHeader(m_UndoFile, m_Header) != 0)
        return nullptr;
    m_nStrokeBytes = 0;
    m_fRecordOpen = 1;
    return &m_UndoFile;
}

long CVTLUndoManager::EndCustomBlockProtect()
{
    m_fRecordOpen = 0;
    m_nStrokeBytes = 0;
    if (!m_UndoFile.IsOpen())
        return 0;
    const int64_t payloadEnd = m_UndoFile.GetFilePos();
    const int64_t count = payloadEnd - m_nFilePos - kHeaderBytes;
    if (count < 0)
        return 16;
    m_Header.m_nCount = count;
    if (long r = m_UndoFile.SetFilePos(m_nFilePos + 12))
        return r;
    if (long r = m_UndoFile.WriteInt64(count))
        return r;
    if (long r = m_UndoFile.SetFilePos(payloadEnd))
        return r;
    if (long r = WriteHeader(m_UndoFile, m_Header))
        return r;
    // A write the disk refuses is answered here, before the record counts.
    if (long r = m_UndoFile.Flush())
        return r;
    m_nFilePos = payloadEnd + kHeaderBytes;
    (void)m_aFileEnds.SetAt(m_nFileIndex, m_nFilePos); // the current file is always listed
    return SetUIData(msgUndoStateChanged, this, 0);
}

void CVTLUndoManager::FlushFiles()
{
    // Both answer only an unanswered failed write, which each record's close
    // has already reported, or a file that is not open.
    (void)m_UndoFile.Flush();
    if (m_pStrokeFile)
        (void)m_pStrokeFile->Flush();
}

bool CVTLUndoManager::StepBackToRecord()
{
    while (m_nFilePos - kHeaderBytes < kHeaderBytes)
    {
        if (m_nFileIndex <= 0)
        {
            m_nFilePos = 0;
            return false;
        }
        if (SetFile(m_nFileIndex - 1) != 0)
        {
            m_nFilePos = 0;
            m_nFileIndex = 0;
            return false;
        }
    }
    return true;
}

void CVTLUndoManager::MarkDamaged()
{
    m_nFilePos = 0;
    if (m_nFileIndex >= 0)
        (void)m_aFileEnds.SetAt(m_nFileIndex, 0); // the index is listed
}

long CVTLUndoManager::GetBuffer(gCStream*& stream, long undo)
{
    stream = nullptr;
    FlushFiles();
    return undo ? ReadUndoRecord(stream) : ReadRedoRecord(stream);
}

long CVTLUndoManager::ReadUndoRecord(gCStream*& stream)
{
    if (!CanUndo() || !StepBackToRecord())
        return 2;
    const int64_t trailing = m_nFilePos - kHeaderBytes;
    m_nFilePos = trailing;
    CUndoBlockHeader last;
    if (m_UndoFile.SetFilePos(trailing) != 0 || ReadHeader(m_UndoFile, last) != 0)
    {
        m_nFilePos = 0;
        return 2;
    }
    int64_t n = 0;
    if (!PayloadBytes(last, n) || trailing < n + kHeaderBytes)
    {
        MarkDamaged();
        return 2;
    }
    const int64_t start = trailing - n - kHeaderBytes;
    CUndoBlockHeader first;
    if (m_UndoFile.SetFilePos(start) != 0 || ReadHeader(m_UndoFile, first) != 0)
    {
        m_nFilePos = 0;
        return 2;
    }
    if (!SameFrame(first, last))
    {
        MarkDamaged();
        return 2;
    }
    if (first.m_nType == 25 || first.m_nType == 26)
        first.m_nExtra = last.m_nExtra;
    m_Header = first;
    m_nFilePos = start;
    stream = &m_UndoFile;
    return 0;
}

long CVTLUndoManager::ReadRedoRecord(gCStream*& stream)
{
    if (!CanRedo())
        return 2;
    int64_t p = m_nFilePos;
    while (m_aFileEnds[m_nFileIndex] < p + kHeaderBytes)
    {
        if (m_nFileIndex >= m_aUndoFileNames.GetSize() - 1)
        {
            m_nFilePos = m_aFileEnds[m_nFileIndex];
            return 2;
        }
        if (SetFile(m_nFileIndex + 1) != 0)
        {
            m_nFileIndex = m_aUndoFileNames.GetSize() - 1;
            m_nFilePos = m_aFileEnds[m_nFileIndex];
            return 2;
        }
        p = 0;
    }
    const int64_t end = m_aFileEnds[m_nFileIndex];
    m_nFilePos = p;
    CUndoBlockHeader first;
    int64_t n = 0;
    CUndoBlockHeader last;
    // Whatever fails, the boundary goes to the file's end: a boundary set
    // back would replay records that are already in effect.
    if (m_UndoFile.SetFilePos(p) != 0 || ReadHeader(m_UndoFile, first) != 0 ||
        !PayloadBytes(first, n) || end - p < n + kFrameBytes ||
        m_UndoFile.SetFilePos(p + kHeaderBytes + n) != 0 || ReadHeader(m_UndoFile, last) != 0 ||
        !SameFrame(first, last) || m_UndoFile.SetFilePos(p + kHeaderBytes) != 0)
    {
        m_nFilePos = end;
        return 2;
    }
    m_Header = first;
    m_nFilePos = p + n + kFrameBytes;
    stream = &m_UndoFile;
    return 0;
}

long CVTLUndoManager::CanUndo() const
{
    return m_nFilePos > 0 || m_nFileIndex > 0 || m_nPendingHideLayer != -2 ? 1 : 0;
}

long CVTLUndoManager::CanRedo() const
{
    if (m_nFileIndex < 0 || m_nPendingHideLayer != -2)
        return 0;
    return m_nFileIndex < m_aUndoFileNames.GetSize() - 1 || m_nFilePos < m_aFileEnds[m_nFileIndex]
               ? 1
               : 0;
}

void CVTLUndoManager::RollBackUndo()
{
    m_nLastRecordType = -1;
    FlushFiles();
    if (!CanUndo() || !StepBackToRecord())
        return;
    const int64_t trailing = m_nFilePos - kHeaderBytes;
    CUndoBlockHeader last;
    if (m_UndoFile.SetFilePos(trailing) != 0 || ReadHeader(m_UndoFile, last) != 0)
    {
        m_nFilePos = 0;
        return;
    }
    int64_t n = 0;
    if (!PayloadBytes(last, n) || n + kHeaderBytes > trailing)
    {
        MarkDamaged();
        return;
    }
    m_nFilePos = trailing - n - kHeaderBytes;
    (void)m_aFileEnds.SetAt(m_nFileIndex, m_nFilePos); // the current file is always listed
    m_nStrokeBytes = 0;
    (void)SetUIData(msgUndoStateChanged, this, 0); // the interface's answer changes nothing here
}
