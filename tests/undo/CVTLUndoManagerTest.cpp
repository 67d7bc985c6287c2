/*
 * Drives an undo log through real files in a scratch folder: records are written, stepped back
 * over, replayed, rolled back, and damaged to see them refused. The fixture installs a fake
 * backbone that names the scratch folder and a module that records UI messages, and its helpers
 * write one record, read the next one in either direction, or build a log spanning three files.
 * Undo, redo and writing share one file index and one position in the manager, so the order of
 * reads and writes within a test decides what each check sees. Further tests cover file naming,
 * the fallback to the system's temporary folder, the stroke file, cleanup and concurrent naming.
 */
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFileSizeLimit.h"
#include "CHeadlessClockService.h"
#include "CImage8.h"
#include "CNativePath.h"
#include "CRecordingModule.h"
#include "CTempFolder.h"
#include "CVTLUndoManager.h"
#include "MessageIds.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCStream.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace vtlundomanagertest
{
using Header = CVTLUndoManager::CUndoBlockHeader;
namespace fs = std::filesystem;

// A byte-counted record type (unit 1), as most event records are.
constexpr int32_t kPlainType = 12;
// A record carries its header twice, before and after the payload, so it takes kFrame plus its
// payload bytes. With 20-byte headers, 10 payload bytes fill 50 bytes of the file.
constexpr int64_t kFrame = 2 * CVTLUndoManager::kHeaderBytes;

// The folder choice is kept for the whole run; each test starts from "the
// scratch folder is usable" and leaves the run's choice as it found it.
class CUseTempGuard
{
public:
    // The initialiser saves the static flag before the body overwrites it; swapping the two would
    // save the new value and lose the run's choice.
    explicit CUseTempGuard(bool value = false) : m_fSaved(CVTLUndoManager::m_fUseTemp)
    {
        CVTLUndoManager::m_fUseTemp = value;
    }
    ~CUseTempGuard() { CVTLUndoManager::m_fUseTemp = m_fSaved; }
    // A copy would put the saved value back a second time, at the end of its own lifetime, so
    // copying is ruled out.
    CUseTempGuard(const CUseTempGuard&) = delete;
    CUseTempGuard& operator=(const CUseTempGuard&) = delete;

private:
    bool m_fSaved;
};

std::string Native(const gCString& text)
{
    return CNativePath::FromString(text);
}

// The naming rule stated on its own: five bits of the counter per
// character, lowest first.
std::string NameFor(uint32_t counter)
{
    // The alphabet has exactly 32 characters, leaving out I, O, 0 and 1, so any five-bit value is
    // a valid index.
    const char* alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string name = "QKU_";
    // Six characters use the low 30 bits. For counter 32 the first group is 0 and the second is 1,
    // which gives "ABAAAA". The top two bits are dropped, so 0 and 0x40000000 share a name.
    for (int k = 0; k < 6; ++k)
        name += alphabet[(counter >> (5 * k)) & 31];
    return name + ".tmp";
}

// Gives the same bytes for the same seed and length, so a test can rebuild what it expects instead
// of keeping it. Seeds 1 and 2 start with 31 and 62, which tells records apart, and the i >> 8
// term keeps one 256-byte stretch from repeating the one before it.
std::vector<uint8_t> Payload(int seed, size_t bytes)
{
    std::vector<uint8_t> payload(bytes);
    for (size_t i = 0; i < bytes; ++i)
        payload[i] = uint8_t(seed * 31 + i * 7 + (i >> 8));
    return payload;
}

// A file that can't be opened reads as an empty vector rather than an error, so callers check the
// size before they index into the result.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Overwrites bytes in place through a descriptor of its own, so the manager's own file position is
// not moved. A failed ASSERT returns from this helper alone; the calling test goes on.
void Patch(const std::string& path, int64_t offset, const void* bytes, size_t n)
{
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(pwrite(fd, bytes, n, offset), ssize_t(n));
    close(fd);
}

// Counts regular files directly in the folder, without descending. Because of the error code, a
// folder that does not exist yet counts as 0 instead of throwing.
size_t FilesIn(const std::string& folder)
{
    size_t count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

// The folder a file lies in, without a final '/'.
fs::path FolderOf(const std::string& path)
{
    return fs::path(path).parent_path();
}

// Relies on the reference ending in '/': parent_path then strips just that slash, while without it
// the last folder name would be lost.
fs::path TemporaryFolder()
{
    gCFolderRef folder;
    EXPECT_EQ(gCFileIO::GetOSTemporaryFolder(&folder), 0);
    return FolderOf(Native(folder.Reference()));
}

// Compares field by field, so a failure names the field that differs.
void ExpectHeader(const Header& got, const Header& want)
{
    EXPECT_EQ(got.m_nType, want.m_nType);
    EXPECT_EQ(got.m_nValue, want.m_nValue);
    EXPECT_EQ(got.m_nExtra, want.m_nExtra);
    EXPECT_EQ(got.m_nCount, want.m_nCount);
}

// Gives each test its own folder, message recorder, backbone and manager, with the
// temporary-folder flag cleared. Tests read and set the manager's members directly, to check its
// bookkeeping as well as its results.
class UndoLogTest : public ::testing::Test
{
protected:
    UndoLogTest()
    {
        // This names the scratch folder without creating it. The manager creates it when it makes
        // its first file, and tests that plant files beforehand have to create it themselves.
        UseScratch(m_Folder.Native("scratch"));
        m_pUndo.reset(new CVTLUndoManager);
    }

    void UseScratch(const std::string& path)
    {
        gCFolderRef folder;
        // ASSERT macros return from the enclosing function without a value, so this check sits in
        // a void helper and not in the constructor.
        ASSERT_EQ(folder.SetReference(CTempFolder::Text(path)), 0);
        m_Backbone.m_ScratchDirectory = folder;
    }
    std::string Scratch() const { return m_Folder.Native("scratch"); }

    // Counts from the start of the test, and ResetManager does not clear it, so tests that loop
    // over cases compare with a count taken earlier.
    long Notices() const { return m_UI.CountOf(msgUndoStateChanged); }

    // A record with that payload; -1 when no record could be opened.
    long Write(int32_t value, const std::vector<uint8_t>& payload, int32_t type = kPlainType,
               int32_t extra = 3)
    {
        gCStream* stream = m_pUndo->StartCustomBlockProtect(type, value, extra);
        if (!stream)
            return -1;
        const long r =
            payload.empty() ? 0 : stream->WriteBlock(payload.data(), int64_t(payload.size()));
        // The record is closed even when the write failed, so that none stays open into the next
        // call. The write's error takes precedence over the result of closing.
        const long closed = m_pUndo->EndCustomBlockProtect();
        return r ? r : closed;
    }

    // A record of that many payload bytes, all but the last (0x5A) a hole,
    // as a caller that moves forward in the stream leaves it.
    long WriteSparse(int32_t value, int64_t bytes)
    {
        gCStream* stream = m_pUndo->StartCustomBlockProtect(kPlainType, value, 3);
        if (!stream)
            return -1;
        // Starting a record leaves the stream just behind the leading header, so the move is
        // relative to that point. For 100 bytes it goes 99 forward and the single byte written
        // there completes the 100; the size must therefore be at least 1.
        long r = stream->SetFilePos(stream->GetFilePos() + bytes - 1);
        if (r == 0)
            r = stream->WriteUint8(0x5A);
        const long closed = m_pUndo->EndCustomBlockProtect();
        return r ? r : closed;
    }

    // Holds the outcome of one read. Header and payload mean something only when m_nResult is 0;
    // otherwise they keep their defaults.
    struct CRecord
    {
        long m_nResult = -1;
        Header m_Header;
        std::vector<uint8_t> m_aPayload;
    };

    // The next record for undo (1) or redo (0), its payload read whole
    // unless it is a sparse one, whose last byte alone is read.
    CRecord Read(long undo, bool sparse = false)
    {
        CRecord record;
        gCStream* stream = nullptr;
        // A successful call moves the manager's position over the record: to its start for undo,
        // to its end for redo. Repeated calls therefore walk through the log.
        record.m_nResult = m_pUndo->GetBuffer(stream, undo);
        if (record.m_nResult != 0)
        {
            EXPECT_EQ(stream, nullptr);
            return record;
        }
        EXPECT_NE(stream, nullptr);
        if (!stream)
            return record;
        // Copied at once, because the next GetBuffer reads another record's header into the same
        // member.
        record.m_Header = m_pUndo->m_Header;
        // The count is in units of the record type, not bytes: 300 of type 12 are 300 bytes, but 2
        // of type 0 would be 4112.
        const int64_t n =
            record.m_Header.m_nCount * CVTLUndoManager::CountUnit(record.m_Header.m_nType);
        if (sparse)
        {
            uint8_t last = 0;
            // Skips to the last payload byte, so reading it leaves the stream at the payload's
            // end, just as the full read below does.
            EXPECT_EQ(stream->SetFilePos(stream->GetFilePos() + n - 1), 0);
            EXPECT_EQ(stream->ReadUint8(last), 0);
            record.m_aPayload.push_back(last);
            return record;
        }
        record.m_aPayload.resize(size_t(n));
        if (n > 0)
        {
            EXPECT_EQ(stream->ReadBlock(record.m_aPayload.data(), n), 0);
        }
        return record;
    }

    // Three files: two records just past the limit, then a small one.
    void MakeThreeFiles()
    {
        // The manager looks at the limit when a record starts, not while it grows. A payload of
        // kFileLimit plus its frame ends 40 bytes past the limit, so the record after it opens a
        // new file. The log is left positioned at the end of the third file.
        ASSERT_EQ(WriteSparse(1, CVTLUndoManager::kFileLimit), 0);
        ASSERT_EQ(WriteSparse(2, CVTLUndoManager::kFileLimit), 0);
        ASSERT_EQ(Write(3, Payload(3, 100)), 0);
        ASSERT_EQ(m_pUndo->m_aUndoFileNames.GetSize(), 3);
        ASSERT_EQ(m_pUndo->m_nFileIndex, 2);
    }

    std::string UndoFile(long index) const { return Native(m_pUndo->m_aUndoFileNames[index]); }

    // The order of these members matters, since they are destroyed in reverse. The manager goes
    // first, while its folder, the backbone and the UI module still exist, and each scope object
    // goes before the module it points to.
    CTempFolder m_Folder;
    CRecordingModule m_UI;
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CScopedUIModule m_UIScope{&m_UI};
    CUseTempGuard m_UseTemp;
    std::unique_ptr<CVTLUndoManager> m_pUndo;
};

// Types 1, 24 and 31 sit right beside the special ones and show that the ranges end where they
// should. A negative type also counts in single bytes.
TEST(UndoLog, CountUnitsPerRecordType)
{
    const struct
    {
        int32_t type;
        int64_t unit;
    } cases[] = {{0, 2056}, {25, 264}, {26, 264}, {27, 76}, {28, 76}, {29, 76},
                 {30, 80},  {1, 1},    {24, 1},   {31, 1},  {34, 1},  {-1, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CVTLUndoManager::CountUnit(c.type), c.unit) << "type " << c.type;
}

// Follows one record through its life. Writing moves the position to 340 (40 of frame and 300 of
// payload), undo takes it back to 0 and redo returns it to 340.
TEST_F(UndoLogTest, RecordIsWrittenUndoneAndRedone)
{
    const std::vector<uint8_t> payload = Payload(7, 300);
    ASSERT_EQ(Write(41, payload), 0);
    const int64_t end = kFrame + 300;
    EXPECT_EQ(m_pUndo->m_nFileIndex, 0);
    EXPECT_EQ(m_pUndo->m_nFilePos, end);
    EXPECT_EQ(m_pUndo->m_aFileEnds[0], end);
    EXPECT_EQ(m_pUndo->m_nLastRecordType, kPlainType);
    EXPECT_EQ(Notices(), 1);
    EXPECT_EQ(m_UI.RequestsOf(msgUndoStateChanged)[0].m_pData, m_pUndo.get());
    EXPECT_EQ(m_pUndo->CanUndo(), 1);
    EXPECT_EQ(m_pUndo->CanRedo(), 0);

    // On disk: type, value, extra as 32-bit and the count as 64-bit, before
    // and after the payload.
    const std::vector<uint8_t> bytes = FileBytes(UndoFile(0));
    ASSERT_EQ(int64_t(bytes.size()), end);
    // The second header starts at 340 - 20 = 320.
    for (int64_t at : {int64_t(0), end - CVTLUndoManager::kHeaderBytes})
    {
        SCOPED_TRACE("header at " + std::to_string(at));
        int32_t fields[3];
        int64_t count = 0;
        std::memcpy(fields, &bytes[size_t(at)], 12);
        // The count follows three 32-bit fields, at an offset that is not a multiple of 8, so it
        // is copied out rather than read through a cast pointer.
        std::memcpy(&count, &bytes[size_t(at) + 12], 8);
        EXPECT_EQ(fields[0], kPlainType);
        EXPECT_EQ(fields[1], 41);
        EXPECT_EQ(fields[2], 3);
        EXPECT_EQ(count, 300);
    }
    // The payload starts right after the 20-byte leading header. The size check above guarantees
    // that the file holds enough bytes for this comparison.
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), bytes.begin() + 20));

    CRecord undone = Read(1);
    ASSERT_EQ(undone.m_nResult, 0);
    ExpectHeader(undone.m_Header, {kPlainType, 41, 3, 300});
    EXPECT_EQ(undone.m_aPayload, payload);
    EXPECT_EQ(m_pUndo->m_nFilePos, 0);
    EXPECT_EQ(m_pUndo->CanUndo(), 0);
    EXPECT_EQ(m_pUndo->CanRedo(), 1);
    // A result of 2 means that there is no record in that direction. The position stays put, so
    // the redo that follows still finds the record.
    EXPECT_EQ(Read(1).m_nResult, 2);

    CRecord redone = Read(0);
    ASSERT_EQ(redone.m_nResult, 0);
    ExpectHeader(redone.m_Header, {kPlainType, 41, 3, 300});
    EXPECT_EQ(redone.m_aPayload, payload);
    EXPECT_EQ(m_pUndo->m_nFilePos, end);
    // The file's end is tracked apart from the position. Undo moves only the position, and the gap
    // between the two is what redo can replay.
    EXPECT_EQ(m_pUndo->m_aFileEnds[0], end);
    EXPECT_EQ(Read(0).m_nResult, 2);
    EXPECT_EQ(m_pUndo->m_nFilePos, end);
}

TEST_F(UndoLogTest, NothingToReadInAnEmptyLog)
{
    EXPECT_EQ(m_pUndo->CanUndo(), 0);
    EXPECT_EQ(m_pUndo->CanRedo(), 0);
    EXPECT_EQ(Read(1).m_nResult, 2);
    EXPECT_EQ(Read(0).m_nResult, 2);
    // Reading from an empty log creates no file; -1 stands for no current file.
    EXPECT_EQ(m_pUndo->m_nFileIndex, -1);
}

TEST_F(UndoLogTest, UndoAndRedoCrossFiles)
{
    MakeThreeFiles();
    CRecord c = Read(1);
    ASSERT_EQ(c.m_nResult, 0);
    EXPECT_EQ(c.m_Header.m_nValue, 3);
    // Undoing the third file's only record stops at that file's start. The index changes only when
    // the next undo needs an earlier file.
    EXPECT_EQ(m_pUndo->m_nFileIndex, 2);
    EXPECT_EQ(m_pUndo->m_nFilePos, 0);

    // At the start of the third file, undo goes on with the second's last.
    CRecord b = Read(1, true);
    ASSERT_EQ(b.m_nResult, 0);
    ExpectHeader(b.m_Header, {kPlainType, 2, 3, CVTLUndoManager::kFileLimit});
    EXPECT_EQ(b.m_aPayload, std::vector<uint8_t>{0x5A});
    EXPECT_EQ(m_pUndo->m_nFileIndex, 1);
    EXPECT_EQ(m_pUndo->m_nFilePos, 0);

    CRecord b2 = Read(0, true);
    ASSERT_EQ(b2.m_nResult, 0);
    EXPECT_EQ(b2.m_Header.m_nValue, 2);
    EXPECT_EQ(m_pUndo->m_nFilePos, CVTLUndoManager::kFileLimit + kFrame);

    // At the end of the second file, redo goes on at the third's start.
    CRecord c2 = Read(0);
    ASSERT_EQ(c2.m_nResult, 0);
    EXPECT_EQ(c2.m_Header.m_nValue, 3);
    EXPECT_EQ(c2.m_aPayload, Payload(3, 100));
    EXPECT_EQ(m_pUndo->m_nFileIndex, 2);
    EXPECT_EQ(m_pUndo->m_nFilePos, kFrame + 100);
    EXPECT_EQ(Read(0).m_nResult, 2);
}

TEST_F(UndoLogTest, WritingAfterTwoUndoStepsDropsTheLaterFiles)
{
    MakeThreeFiles();
    // The name is fetched now, because the write below removes its entry from the list.
    const std::string third = UndoFile(2);
    ASSERT_EQ(Read(1).m_nResult, 0);
    ASSERT_EQ(Read(1, true).m_nResult, 0);
    ASSERT_EQ(m_pUndo->m_nFileIndex, 1);

    // After two undo steps the log stands at the start of the second file, so this record
    // overwrites the big one there. That file's recorded end drops from kFileLimit + 40 to 50, and
    // the third file, which held only undone work, is deleted.
    ASSERT_EQ(Write(4, Payload(4, 10)), 0);
    EXPECT_FALSE(fs::exists(third));
    EXPECT_EQ(m_pUndo->m_aUndoFileNames.GetSize(), 2);
    EXPECT_EQ(m_pUndo->m_aFileEnds.GetSize(), 2);
    EXPECT_EQ(m_pUndo->m_nFileIndex, 1);
    EXPECT_EQ(m_pUndo->m_nFilePos, kFrame + 10);
    EXPECT_EQ(m_pUndo->m_aFileEnds[1], kFrame + 10);
    EXPECT_EQ(m_pUndo->CanRedo(), 0);
    EXPECT_EQ(Read(0).m_nResult, 2);

    CRecord d = Read(1);
    ASSERT_EQ(d.m_nResult, 0);
    EXPECT_EQ(d.m_Header.m_nValue, 4);
    EXPECT_EQ(d.m_aPayload, Payload(4, 10));
    // The new record was the only one left in the second file, so this step crosses back into the
    // first.
    CRecord a = Read(1, true);
    ASSERT_EQ(a.m_nResult, 0);
    EXPECT_EQ(a.m_Header.m_nValue, 1);
    EXPECT_EQ(m_pUndo->m_nFileIndex, 0);
}

TEST_F(UndoLogTest, ANewRecordAfterARedoKeepsTheRedoneRecord)
{
    ASSERT_EQ(Write(1, Payload(1, 10)), 0);
    ASSERT_EQ(Write(2, Payload(2, 6)), 0);
    ASSERT_EQ(Read(1).m_nResult, 0);
    ASSERT_EQ(Read(1).m_nResult, 0);
    // The replay leaves the stream at the end of the payload it read.
    ASSERT_EQ(Read(0).m_nResult, 0);

    // The first record fills bytes 0 to 49 and its payload ends at 30. The new record must start
    // at 50; starting where the stream stands would overwrite the first record's trailing header
    // and break the undo chain. The log then ends at 50 + 48 = 98.
    ASSERT_EQ(Write(3, Payload(3, 8)), 0);
    EXPECT_EQ(m_pUndo->m_nFilePos, 2 * kFrame + 10 + 8);
    CRecord c = Read(1);
    ASSERT_EQ(c.m_nResult, 0);
    EXPECT_EQ(c.m_Header.m_nValue, 3);
    EXPECT_EQ(c.m_aPayload, Payload(3, 8));
    CRecord a = Read(1);
    ASSERT_EQ(a.m_nResult, 0);
    EXPECT_EQ(a.m_Header.m_nValue, 1);
    EXPECT_EQ(a.m_aPayload, Payload(1, 10));
    EXPECT_EQ(Read(1).m_nResult, 2);
}

TEST_F(UndoLogTest, FileLimitAtItsBoundary)
{
    // The comparison is strict: a position equal to the limit still takes another record, and one
    // byte more starts a new file.
    const struct
    {
        const char* name;
        int64_t position;
        long nextFile;
    } cases[] = {{"at 20 MiB the file is kept", 20971520, 0},
                 {"one byte past, a new file", 20971521, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_pUndo->ResetManager();
        // Taking the frame off the payload size makes the record end exactly at the position under
        // test.
        ASSERT_EQ(WriteSparse(1, c.position - kFrame), 0);
        ASSERT_EQ(m_pUndo->m_nFilePos, c.position);
        ASSERT_EQ(Write(2, Payload(2, 5)), 0);
        EXPECT_EQ(m_pUndo->m_nFileIndex, c.nextFile);
        EXPECT_EQ(m_pUndo->m_nFilePos, (c.nextFile ? 0 : c.position) + kFrame + 5);
        EXPECT_EQ(m_pUndo->m_aUndoFileNames.GetSize(), c.nextFile + 1);
        CRecord second = Read(1);
        ASSERT_EQ(second.m_nResult, 0);
        EXPECT_EQ(second.m_aPayload, Payload(2, 5));
        CRecord first = Read(1, true);
        ASSERT_EQ(first.m_nResult, 0);
        EXPECT_EQ(first.m_Header.m_nCount, c.position - kFrame);
        EXPECT_EQ(first.m_aPayload, std::vector<uint8_t>{0x5A});
    }
}

// Two records, A (10 bytes) at 0 and B (6 bytes) at 50: B's leading count
// lies at 62, its trailing header at 76 and that header's count at 88.
constexpr int64_t kSecondLeadingCount = 50 + 12;
// In both sums the 12 skips the three 32-bit fields that stand before the count in a header.
constexpr int64_t kSecondTrailingCount = 76 + 12;

TEST_F(UndoLogTest, DamagedTrailingHeaderIsNotTrusted)
{
    // Undo starts from the trailing header and works back. With a count of 1000, B's payload would
    // have to begin far before byte 0, and the largest count would overflow if frame bytes were
    // simply added to it. In the fourth case the trailing header is intact and says 6, but the
    // leading one says 5, so the two copies no longer agree.
    const struct
    {
        const char* name;
        int64_t offset;
        int64_t count;
        bool rollBack;
    } cases[] = {
        {"undo: payload reaching before the file's start", kSecondTrailingCount, 1000, false},
        {"undo: negative count", kSecondTrailingCount, -1, false},
        {"undo: count too large for any position", kSecondTrailingCount, INT64_MAX, false},
        {"undo: leading header disagrees", kSecondLeadingCount, 5, false},
        {"roll back: payload reaching before the file's start", kSecondTrailingCount, 1000, true},
        {"roll back: negative count", kSecondTrailingCount, -1, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_pUndo->ResetManager();
        ASSERT_EQ(Write(1, Payload(1, 10)), 0);
        ASSERT_EQ(Write(2, Payload(2, 6)), 0);
        const long notices = Notices();
        Patch(UndoFile(0), c.offset, &c.count, sizeof c.count);
        if (c.rollBack)
            m_pUndo->RollBackUndo();
        else
            EXPECT_EQ(Read(1).m_nResult, 2);
        // A refused record takes the rest of the file with it: the records before it can be
        // reached only by stepping over it. Position and end both go to 0, so neither direction
        // offers anything, and no state message is sent.
        EXPECT_EQ(m_pUndo->m_nFilePos, 0);
        EXPECT_EQ(m_pUndo->m_aFileEnds[0], 0);
        EXPECT_EQ(m_pUndo->CanUndo(), 0);
        EXPECT_EQ(m_pUndo->CanRedo(), 0);
        EXPECT_EQ(Notices(), notices);
    }
}

TEST_F(UndoLogTest, DamagedHeaderIsNotReplayedByRedo)
{
    // Redo starts from the leading header, so a bad count there has to be caught before the
    // payload is handed out. The last case damages the trailing copy, which redo compares as well.
    const struct
    {
        const char* name;
        int64_t offset;
        int64_t count;
    } cases[] = {
        {"payload reaching past the file's end", kSecondLeadingCount, 1000},
        {"negative count", kSecondLeadingCount, -1},
        {"trailing header disagrees", kSecondTrailingCount, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_pUndo->ResetManager();
        ASSERT_EQ(Write(1, Payload(1, 10)), 0);
        ASSERT_EQ(Write(2, Payload(2, 6)), 0);
        ASSERT_EQ(Read(1).m_nResult, 0);
        ASSERT_EQ(Read(1).m_nResult, 0);
        // Through the manager's own stream, whose buffer holds what the
        // undo steps read.
        gCFile& file = m_pUndo->m_UndoFile;
        // Moving the stream here does not disturb the log: the redo below seeks from the manager's
        // own position and still finds the first record at 0.
        ASSERT_EQ(file.SetFilePos(c.offset), 0);
        ASSERT_EQ(file.WriteInt64(c.count), 0);
        ASSERT_EQ(file.Flush(), 0);
        CRecord a = Read(0);
        ASSERT_EQ(a.m_nResult, 0);
        EXPECT_EQ(a.m_aPayload, Payload(1, 10));
        // The refused record starts at 50, but the position moves on to 96, the end of both
        // records. Staying at 50 would leave CanRedo offering the same bad record again.
        EXPECT_EQ(Read(0).m_nResult, 2);
        // Nothing is left to redo, and nothing already redone is offered
        // again.
        EXPECT_EQ(m_pUndo->m_nFilePos, 2 * kFrame + 16);
        EXPECT_EQ(m_pUndo->CanRedo(), 0);
    }
}

// Unlike undo, a rollback lowers the file's recorded end together with the position, so the
// dropped record can't come back through redo.
TEST_F(UndoLogTest, RollBackDropsExactlyOneRecord)
{
    const struct
    {
        const char* name;
        bool acrossFiles;
    } cases[] = {{"in one file", false}, {"the last record alone in a new file", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_pUndo->ResetManager();
        const std::vector<uint8_t> first = Payload(1, 10);
        if (c.acrossFiles)
            ASSERT_EQ(WriteSparse(1, CVTLUndoManager::kFileLimit), 0);
        else
            ASSERT_EQ(Write(1, first), 0);
        const int64_t firstEnd = m_pUndo->m_nFilePos;
        ASSERT_EQ(Write(2, Payload(2, 6)), 0);
        const long notices = Notices();

        m_pUndo->RollBackUndo();
        EXPECT_EQ(Notices(), notices + 1);
        EXPECT_EQ(m_pUndo->m_nLastRecordType, -1);
        // When the dropped record was alone in the second file, that file stays current but empty,
        // at position 0. The undo below then crosses into the first file.
        EXPECT_EQ(m_pUndo->m_nFilePos, c.acrossFiles ? 0 : firstEnd);
        EXPECT_EQ(m_pUndo->m_aFileEnds[m_pUndo->m_nFileIndex], m_pUndo->m_nFilePos);
        EXPECT_EQ(m_pUndo->CanRedo(), 0);
        EXPECT_EQ(Read(0).m_nResult, 2);

        CRecord a = Read(1, c.acrossFiles);
        ASSERT_EQ(a.m_nResult, 0);
        EXPECT_EQ(a.m_Header.m_nValue, 1);
        EXPECT_EQ(a.m_aPayload, c.acrossFiles ? std::vector<uint8_t>{0x5A} : first);
        EXPECT_EQ(Read(1).m_nResult, 2);
    }
}

TEST_F(UndoLogTest, StartWhileARecordIsOpenClosesItWhole)
{
    gCStream* stream = m_pUndo->StartCustomBlockProtect(kPlainType, 1, 3);
    ASSERT_NE(stream, nullptr);
    const std::vector<uint8_t> first = Payload(1, 12);
    ASSERT_EQ(stream->WriteBlock(first.data(), int64_t(first.size())), 0);
    // Starting the second record first finishes the open one, writing its real count of 12 into
    // both headers. Each record sends its own message, hence the two notices.
    ASSERT_EQ(Write(2, Payload(2, 4)), 0);
    EXPECT_EQ(Notices(), 2);

    CRecord b = Read(1);
    ASSERT_EQ(b.m_nResult, 0);
    EXPECT_EQ(b.m_aPayload, Payload(2, 4));
    CRecord a = Read(1);
    ASSERT_EQ(a.m_nResult, 0);
    ExpectHeader(a.m_Header, {kPlainType, 1, 3, 12});
    EXPECT_EQ(a.m_aPayload, first);
}

TEST_F(UndoLogTest, FailedWriteLeavesTheLogAsItWas)
{
    ASSERT_EQ(Write(1, Payload(1, 10)), 0);
    const int64_t end = m_pUndo->m_nFilePos;
    {
        // The limit is 1 MiB and the record asks for 2 MiB, so its last byte can't be written. The
        // inner scope lifts the limit again before the next record.
        CFileSizeLimit limit(1 << 20);
        EXPECT_NE(WriteSparse(2, 2 << 20), 0);
    }
    EXPECT_EQ(m_pUndo->m_nFilePos, end);
    EXPECT_EQ(m_pUndo->m_aFileEnds[0], end);
    EXPECT_EQ(m_pUndo->m_fRecordOpen, 0);
    // The one notice belongs to the first record; a record that failed announces nothing.
    EXPECT_EQ(Notices(), 1);

    // The next record takes the failed one's place.
    ASSERT_EQ(Write(3, Payload(3, 7)), 0);
    CRecord c = Read(1);
    ASSERT_EQ(c.m_nResult, 0);
    EXPECT_EQ(c.m_aPayload, Payload(3, 7));
    CRecord a = Read(1);
    ASSERT_EQ(a.m_nResult, 0);
    EXPECT_EQ(a.m_aPayload, Payload(1, 10));
}

TEST_F(UndoLogTest, NamesComeFromTheCounter)
{
    // In the fourth case the groups are 31, 30, three zeros and 1, which index '9', '8', "AAA" and
    // 'B'. The last case shows that the two highest bits have no effect on the name.
    const struct
    {
        uint32_t counter;
        const char* name;
    } cases[] = {{0, "QKU_AAAAAA.tmp"},
                 {1, "QKU_BAAAAA.tmp"},
                 {32, "QKU_ABAAAA.tmp"},
                 {31u | (30u << 5) | (1u << 25), "QKU_98AAAB.tmp"},
                 {0xFFFFFFFF, "QKU_999999.tmp"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_pUndo->m_nNameCounter = c.counter;
        const std::string path = Native(m_pUndo->CreateUniqueUndoFileName());
        EXPECT_EQ(path, Scratch() + "/" + c.name);
        // The addition is unsigned, so for 0xFFFFFFFF the expected next value is 0.
        EXPECT_EQ(m_pUndo->m_nNameCounter, c.counter + 1u);
        // Made, empty, and only the user's.
        struct stat info
        {
        };
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_size, 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        fs::remove(path);
    }
}

TEST(UndoLog, CounterStartsFromTheClockTimesFifty)
{
    // The product is kept modulo 2^32. 85899346 * 50 is 4294967300, which is 4 more than 2^32, and
    // 0x40000000 * 50 is twelve and a half times 2^32, which leaves 0x80000000.
    const struct
    {
        uint64_t milliSeconds;
        uint32_t counter;
    } cases[] = {{0, 0}, {1000, 50000}, {0x40000000, 0x80000000u}, {85899346, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("clock at " + std::to_string(c.milliSeconds) + " ms");
        CHeadlessClockService clock;
        clock.SetMilliSeconds(c.milliSeconds);
        // The counter is set in the manager's constructor, so the fake clock is installed just
        // around that call and the previous one is put back before the local clock goes away.
        CClockService* previous = CClockService::Install(&clock);
        auto undo = std::make_unique<CVTLUndoManager>();
        CClockService::Install(previous);
        EXPECT_EQ(undo->m_nNameCounter, c.counter);
    }
}

TEST_F(UndoLogTest, CounterWrapsAround)
{
    fs::create_directories(Scratch());
    // Constructing the stream is enough to create an empty file. That takes the last name, so the
    // manager has to step on from 0xFFFFFFFF to 0, which leaves the counter at 1.
    std::ofstream(Scratch() + "/" + NameFor(0xFFFFFFFF));
    m_pUndo->m_nNameCounter = 0xFFFFFFFF;
    EXPECT_EQ(Native(m_pUndo->CreateUniqueUndoFileName()), Scratch() + "/QKU_AAAAAA.tmp");
    EXPECT_EQ(m_pUndo->m_nNameCounter, 1u);
}

TEST_F(UndoLogTest, TakenNameIsSkippedAndLeftAlone)
{
    fs::create_directories(Scratch());
    const std::string taken = Scratch() + "/" + NameFor(0);
    std::ofstream(taken) << "somebody's";
    m_pUndo->m_nNameCounter = 0;
    EXPECT_EQ(Native(m_pUndo->CreateUniqueUndoFileName()), Scratch() + "/" + NameFor(1));
    EXPECT_EQ(m_pUndo->m_nNameCounter, 2u);
    const std::vector<uint8_t> bytes = FileBytes(taken);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "somebody's");
}

TEST_F(UndoLogTest, HundredTakenNamesGiveNoFile)
{
    fs::create_directories(Scratch());
    for (uint32_t k = 0; k < 100; ++k)
        std::ofstream(Scratch() + "/" + NameFor(k));
    m_pUndo->m_nNameCounter = 0;
    // One call tries a hundred names and then gives up with 16. No entry is left in either list,
    // so the file index can't point at a file that was never made.
    EXPECT_EQ(m_pUndo->SetFile(0), 16);
    EXPECT_EQ(m_pUndo->m_nNameCounter, 100u);
    EXPECT_EQ(m_pUndo->m_aUndoFileNames.GetSize(), 0);
    EXPECT_EQ(m_pUndo->m_aFileEnds.GetSize(), 0);
    EXPECT_EQ(m_pUndo->m_nFileIndex, -1);
    EXPECT_EQ(m_pUndo->CanRedo(), 0);

    // A record then has nowhere to go and is skipped.
    m_pUndo->m_nNameCounter = 0;
    EXPECT_EQ(m_pUndo->StartCustomBlockProtect(kPlainType, 1, 0), nullptr);
    EXPECT_EQ(m_pUndo->m_fRecordOpen, 0);
    EXPECT_EQ(m_pUndo->CanUndo(), 0);
    EXPECT_EQ(Notices(), 0);
    EXPECT_EQ(FilesIn(Scratch()), 100u);
}

TEST_F(UndoLogTest, NoNewFileKeepsTheHistoryReachable)
{
    // Far from the names taken below.
    m_pUndo->m_nNameCounter = 1000;
    ASSERT_EQ(WriteSparse(1, CVTLUndoManager::kFileLimit), 0);
    for (uint32_t k = 0; k < 100; ++k)
        std::ofstream(Scratch() + "/" + NameFor(k));
    // Set back to 0 so that all hundred tries meet the files just planted.
    m_pUndo->m_nNameCounter = 0;
    // No second file can be named: the record goes on in the first.
    ASSERT_EQ(Write(2, Payload(2, 9)), 0);
    // The first file grows past its limit here, and both records can still be undone.
    EXPECT_EQ(m_pUndo->m_nFileIndex, 0);
    EXPECT_EQ(m_pUndo->m_aUndoFileNames.GetSize(), 1);
    CRecord b = Read(1);
    ASSERT_EQ(b.m_nResult, 0);
    EXPECT_EQ(b.m_aPayload, Payload(2, 9));
    CRecord a = Read(1, true);
    ASSERT_EQ(a.m_nResult, 0);
    EXPECT_EQ(a.m_Header.m_nValue, 1);
}

TEST_F(UndoLogTest, EmptyScratchPathMeansTheTemporaryFolderForGood)
{
    const struct
    {
        const char* name;
        bool backbone;
    } cases[] = {{"no folder chosen", true}, {"no backbone", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The flag is static and stays set once a fallback has happened, so each case needs it
        // cleared; otherwise the second would pass on the strength of the first.
        CUseTempGuard fresh(false);
        m_Backbone.m_ScratchDirectory = gCFolderRef();
        std::string first;
        {
            // The null module stands in for the backbone only within this block. The fixture's
            // backbone is back for the second name below.
            CScopedBackboneModule none(c.backbone ? static_cast<gCCmdTarget*>(&m_Backbone)
                                                  : nullptr);
            first = Native(m_pUndo->CreateUniqueUndoFileName());
        }
        EXPECT_EQ(FolderOf(first), TemporaryFolder());
        EXPECT_TRUE(fs::exists(first));
        EXPECT_TRUE(CVTLUndoManager::m_fUseTemp);

        // A folder chosen later is not taken up again.
        UseScratch(Scratch());
        const std::string second = Native(m_pUndo->CreateUniqueUndoFileName());
        EXPECT_EQ(FolderOf(second), TemporaryFolder());
        EXPECT_FALSE(fs::exists(Scratch()));
        // These files lie in the system's temporary folder, outside the test's own, so they have
        // to be removed here.
        fs::remove(first);
        fs::remove(second);
    }
}

TEST_F(UndoLogTest, UnusableScratchFolderFallsBackToTheTemporaryFolder)
{
    // The second case asks for a folder beneath a regular file, so it can't be created either.
    const struct
    {
        const char* name;
        std::string folder;
    } cases[] = {{"a file stands where the folder should be", m_Folder.Native("plain")},
                 {"a file stands above the folder", m_Folder.Native("plain/below")}};
    std::ofstream(m_Folder.Native("plain")) << "x";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CUseTempGuard fresh(false);
        UseScratch(c.folder);
        const std::string path = Native(m_pUndo->CreateUniqueUndoFileName());
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(FolderOf(path), TemporaryFolder());
        EXPECT_TRUE(CVTLUndoManager::m_fUseTemp);
        fs::remove(path);
    }
}

TEST_F(UndoLogTest, InitialiseMakesASparseStrokeFile)
{
    // The map has one cell per 16 by 16 pixels, rounded up: a width of 17 needs 2 columns, and
    // 3000 rows of pixels need 188 cells. A message is expected only for a canvas of type 0.
    const struct
    {
        const char* name;
        int32_t width, height, columns, rows;
        long canvasType;
        long notices;
    } cases[] = {{"one cell, the document's canvas", 1, 1, 1, 1, 0, 1},
                 {"just past a block, another canvas", 17, 16, 2, 1, 1, 0},
                 {"a large document", 4000, 3000, 250, 188, 0, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFakeCanvas canvas;
        canvas.m_nType = c.canvasType;
        const long notices = Notices();
        ASSERT_EQ(m_pUndo->Initialise(c.width, c.height, &canvas), 0);
        EXPECT_EQ(m_pUndo->m_pCanvas, &canvas);
        EXPECT_EQ(Notices() - notices, c.notices);
        ASSERT_NE(m_pUndo->m_imBlockMap, nullptr);
        EXPECT_EQ(m_pUndo->m_imBlockMap->GetWidth(), c.columns);
        EXPECT_EQ(m_pUndo->m_imBlockMap->GetHeight(), c.rows);
        ASSERT_NE(m_pUndo->m_pStrokeFile, nullptr);
        ASSERT_TRUE(m_pUndo->m_pStrokeFile->IsOpen());
        const std::string path = Native(m_pUndo->m_pStrokeFile->GetFileName());
        EXPECT_EQ(FolderOf(path), fs::path(Scratch()));
        struct stat info
        {
        };
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_size, int64_t(c.columns) * c.rows * CVTLUndoManager::kBlockItemBytes);
        // st_blocks counts units of 512 bytes actually allocated. Even for the 47000 cells of the
        // large document at most 64 KiB may be in use, which shows that the length was set without
        // writing the contents.
        EXPECT_LE(info.st_blocks * 512, 64 * 1024);
    }
    // A resize keeps the file and sets its length anew.
    const std::string path = Native(m_pUndo->m_pStrokeFile->GetFileName());
    // 40 by 20 pixels make 3 by 2 cells. The single file counted below also shows that the
    // repeated Initialise calls left none of their earlier stroke files behind.
    ASSERT_EQ(m_pUndo->ResizeBuffers(40, 20), 0);
    EXPECT_EQ(Native(m_pUndo->m_pStrokeFile->GetFileName()), path);
    EXPECT_EQ(fs::file_size(path), uint64_t(3 * 2 * CVTLUndoManager::kBlockItemBytes));
    EXPECT_EQ(FilesIn(Scratch()), 1u);
}

TEST_F(UndoLogTest, ResetAndDestructionLeaveNoFileBehind)
{
    ASSERT_EQ(m_pUndo->Initialise(100, 100, nullptr), 0);
    ASSERT_EQ(WriteSparse(1, CVTLUndoManager::kFileLimit), 0);
    ASSERT_EQ(Write(2, Payload(2, 5)), 0);
    ASSERT_EQ(m_pUndo->m_PendingHideData.WriteBlock(Payload(9, 5000).data(), 5000), 0);
    // One stroke file and two log files, since the first record passed the limit.
    EXPECT_EQ(FilesIn(Scratch()), 3u);

    m_pUndo->ResetManager();
    EXPECT_EQ(FilesIn(Scratch()), 0u);
    EXPECT_EQ(m_pUndo->m_aUndoFileNames.GetSize(), 0);
    EXPECT_EQ(m_pUndo->m_nFileIndex, -1);
    EXPECT_EQ(m_pUndo->m_nFilePos, 0);
    EXPECT_EQ(m_pUndo->m_pStrokeFile, nullptr);
    EXPECT_EQ(m_pUndo->m_imBlockMap, nullptr);
    EXPECT_EQ(m_pUndo->m_nLastRecordType, -1);
    // The 5000 bytes written above had made the buffer grow; the reset takes it back to 2048 as
    // well as emptying it.
    EXPECT_EQ(m_pUndo->m_PendingHideData.GetCapacity(), 2048u);
    EXPECT_EQ(m_pUndo->m_PendingHideData.Length(), 0);
    EXPECT_EQ(m_pUndo->m_PendingHideData.GetFilePos(), 0);
    EXPECT_EQ(m_pUndo->CanUndo(), 0);
    EXPECT_EQ(m_pUndo->CanRedo(), 0);

    // The manager can be used again after a reset. This time the files are removed by its
    // destructor, with no reset before it.
    ASSERT_EQ(m_pUndo->Initialise(100, 100, nullptr), 0);
    ASSERT_EQ(Write(3, Payload(3, 5)), 0);
    EXPECT_EQ(FilesIn(Scratch()), 2u);
    m_pUndo.reset();
    EXPECT_EQ(FilesIn(Scratch()), 0u);
}

TEST_F(UndoLogTest, ConcurrentNamesAreDistinct)
{
    constexpr int kThreads = 4;
    constexpr int kNames = 25;
    // The outer vector has its full size before any thread starts, and each thread appends to its
    // own inner list, so the test itself needs no lock.
    std::vector<std::vector<std::string>> names(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int k = 0; k < kNames; ++k)
                    names[size_t(t)].push_back(Native(m_pUndo->CreateUniqueUndoFileName()));
            });
    // All threads are joined before the lists are read, and also because destroying a thread that
    // can still be joined ends the program.
    for (std::thread& thread : threads)
        thread.join();
    std::set<std::string> distinct;
    for (const auto& list : names)
        for (const std::string& name : list)
        {
            EXPECT_EQ(FolderOf(name), fs::path(Scratch())) << name;
            distinct.insert(name);
        }
    // The set drops duplicates, so 100 distinct names from 4 threads of 25 mean that no two calls
    // got the same one. The file count confirms that each name was also created on disk.
    EXPECT_EQ(distinct.size(), size_t(kThreads * kNames));
    EXPECT_EQ(FilesIn(Scratch()), size_t(kThreads * kNames));
}
} // namespace vtlundomanagertest
