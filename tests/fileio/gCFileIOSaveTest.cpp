// Opening with and without dialogs, saving that replaces a file only when the
// new content is complete, whole files in memory, existence and legal names.
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "FileServicesTestSupport.h"
#include "FileioTestSupport.h"
#include "gCFRef.h"
#include "gCFRelative.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"

namespace
{
// Shares no byte with the 'n' filling written over it, so a partly replaced file cannot pass for
// the old one.
const Bytes kOld{'o', 'l', 'd'};

class FileIOSaveTest : public ::testing::Test
{
protected:
    // Both roots point at the temporary folder, so relative names resolve inside it whichever root
    // a call selects.
    FileIOSaveTest() : m_Roots(m_Folder.Path(""), m_Folder.Path("")) {}

    gCFRef Ref(const std::string& name) { return gCFRef(m_Folder.Path(name)); }

    // Must stay declared before m_Roots, whose initializer asks it for the path.
    CTempFolder m_Folder;
    CRootsGuard m_Roots;
};

// Runs the body in a child process and answers how it ended: its exit code,
// or 1000 plus the signal that killed it. The child never returns into the
// test framework.
int InChild(const std::function<int()>& body)
{
    // The child works on a copy of the process, so a kill signal or a resource limit set in the
    // body does not touch the test runner.
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    // A failed fork or wait gives -1, which no exit code or signal value can equal.
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    // Exit codes end at 255, so adding 1000 keeps signals apart from them: SIGKILL, 9, is reported
    // as 1009.
    return WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST_F(FileIOSaveTest, SavingReplacesTheFileOnlyWhenItIsClosedComplete)
{
    WriteFileBytes(m_Folder.Native("doc.ptg"), kOld);
    // An unusual permission set, so that the check after closing can tell whether the replacement
    // took over the old file's mode.
    ASSERT_EQ(chmod(m_Folder.Native("doc.ptg").c_str(), 0640), 0);
    gCFRef ref = Ref("doc.ptg");
    gCFile file;
    ASSERT_EQ(gCFileIO::InitSaveFile(file, ref, nullptr, 2), 0);
    EXPECT_TRUE(file.GetFileName() == m_Folder.Path("doc.ptg"));
    // The file being written starts empty although "doc.ptg" holds three bytes.
    EXPECT_EQ(file.GetFileLength(), 0);
    const Bytes content(300000, 'n');
    ASSERT_EQ(file.WriteBlock(content.data(), int64_t(content.size())), 0);
    ASSERT_EQ(file.WriteInt32(7), 0);
    // Until it is closed the old file is what is there.
    EXPECT_EQ(ReadFileBytes(m_Folder.Native("doc.ptg")), kOld);
    // Two names: the old file and, beside it, the working file that receives the new content.
    EXPECT_EQ(FolderNames(m_Folder.Root()).size(), 2u);

    // Closing puts the working file in the old one's place, so its result must be checked: until
    // it answers 0, nothing has been saved.
    ASSERT_EQ(file.Close(), 0);
    Bytes expected = content;
    // WriteInt32 stores the low byte first, so 7 ends the file as 7, 0, 0, 0.
    expected.insert(expected.end(), {7, 0, 0, 0});
    EXPECT_EQ(ReadFileBytes(m_Folder.Native("doc.ptg")), expected);
    // The working file's name is gone once it has taken over the target's.
    EXPECT_EQ(FolderNames(m_Folder.Root()), std::vector<std::string>{"doc.ptg"});
    struct stat info;
    ASSERT_EQ(stat(m_Folder.Native("doc.ptg").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    // A new file appears when it is closed, with the usual permissions.
    gCFRef fresh = Ref("new.ptg");
    // A closed gCFile can be used again for another save.
    ASSERT_EQ(gCFileIO::InitSaveFile(file, fresh, nullptr, 3), 0);
    EXPECT_FALSE(FileExists(m_Folder.Native("new.ptg")));
    ASSERT_EQ(file.WriteString(gCString(u"x"), 0), 0);
    ASSERT_EQ(file.Close(), 0);
    // The string goes out as one byte per character here, followed by its terminating zero.
    EXPECT_EQ(ReadFileBytes(m_Folder.Native("new.ptg")), (Bytes{'x', 0}));
}

TEST_F(FileIOSaveTest, AKilledWriterLeavesTheOldFileIntact)
{
    WriteFileBytes(m_Folder.Native("doc.ptg"), kOld);
    // The writer has to die for real, without destructors or Close running, which only a separate
    // process can do without ending the test.
    const int ended = InChild(
        [&]
        {
            gCFRef ref = Ref("doc.ptg");
            gCFile file;
            if (gCFileIO::InitSaveFile(file, ref, nullptr, 2) != 0)
                return 1;
            const Bytes block(100000, 'n');
            // Twenty rounds of 100004 bytes make about two million bytes, so the kill comes after
            // a good deal of writing.
            for (int k = 0; k < 20; ++k)
                if (file.WriteBlock(block.data(), int64_t(block.size())) != 0 ||
                    file.WriteInt32(k) != 0)
                    return 2;
            // Killed half-way through saving.
            raise(SIGKILL);
            return 3;
        });
    // Exit codes 1 to 3 would mean that the child ended by itself, and the check of the old file
    // would then prove nothing. The folder's other names are left unchecked, because a killed
    // process gets no chance to tidy up.
    ASSERT_EQ(ended, 1000 + SIGKILL);
    EXPECT_EQ(ReadFileBytes(m_Folder.Native("doc.ptg")), kOld);
}

TEST_F(FileIOSaveTest, AFailingWriteLeavesTheOldFileIntactAndIsReported)
{
    // The child may write files of 4 KiB at most; a write beyond fails.
    const struct
    {
        const char* name;
        int64_t block;
        // 1: the write answers the failure; 0: it waits in the buffer and
        // Close answers it.
        int failsAtWrite;
    } cases[] = {{"small writes", 16, 0}, {"one large block", 200000, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteFileBytes(m_Folder.Native("doc.ptg"), kOld);
        const int ended = InChild(
            [&]
            {
                // Soft and hard limit are both 4096 bytes. They are set in the child, so the
                // parent can still rewrite "doc.ptg" for the next case.
                struct rlimit limit = {4096, 4096};
                // By default this signal ends the process when a file passes the limit. Ignored,
                // it lets the write fail with an error that the file class can report.
                signal(SIGXFSZ, SIG_IGN);
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    return 10;
                gCFRef ref = Ref("doc.ptg");
                gCFile file;
                if (gCFileIO::InitSaveFile(file, ref, nullptr, 2) != 0)
                    return 11;
                const Bytes block(size_t(c.block), 'n');
                long failed = 0;
                // Small writes make 625 rounds of 16 bytes, 10000 in total and well past the
                // limit, while the large block is written once. The loop ends at the first
                // failure.
                for (int k = 0; k < 10000 && !failed; k += int(c.block))
                    failed = file.WriteBlock(block.data(), c.block);
                // Checks where the failure surfaced: buffered small writes must seem to succeed,
                // the large block must fail at once.
                if ((failed != 0) != (c.failsAtWrite != 0))
                    return 12;
                // Close answers 16 in both cases, even after a write has already reported the
                // failure, so a caller that checks Close alone still learns of it.
                return file.Close() == 16 ? 0 : 13;
            });
        // 10 to 13 tell which step in the child went wrong.
        EXPECT_EQ(ended, 0);
        EXPECT_EQ(ReadFileBytes(m_Folder.Native("doc.ptg")), kOld);
        // After a failed save, Close also removes the working file.
        EXPECT_EQ(FolderNames(m_Folder.Root()), std::vector<std::string>{"doc.ptg"});
    }
}

TEST_F(FileIOSaveTest, DiscardingOrNotFinishingKeepsTheOldFile)
{
    WriteFileBytes(m_Folder.Native("doc.ptg"), kOld);
    gCFRef ref = Ref("doc.ptg");
    gCFile file;
    ASSERT_EQ(gCFileIO::InitSaveFile(file, ref, nullptr, 2), 0);
    ASSERT_EQ(file.WriteInt32(1), 0);
    // Ends the save without replacing anything and closes the file; Close at this point would have
    // put the four new bytes in place of the old content.
    EXPECT_EQ(file.Discard(), 0);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadFileBytes(m_Folder.Native("doc.ptg")), kOld);
    EXPECT_EQ(FolderNames(m_Folder.Root()), std::vector<std::string>{"doc.ptg"});
}

TEST_F(FileIOSaveTest, SavingThroughALinkReplacesWhatItPointsTo)
{
    ASSERT_EQ(mkdir(m_Folder.Native("real").c_str(), 0700), 0);
    WriteFileBytes(m_Folder.Native("real/doc.ptg"), kOld);
    ASSERT_EQ(symlink(m_Folder.Native("real/doc.ptg").c_str(), m_Folder.Native("alias").c_str()),
              0);
    gCFRef ref = Ref("alias");
    gCFile file;
    ASSERT_EQ(gCFileIO::InitSaveFile(file, ref, nullptr, 2), 0);
    ASSERT_EQ(file.WriteInt8('n'), 0);
    ASSERT_EQ(file.Close(), 0);
    struct stat info;
    // lstat looks at the link itself, where stat would follow it and report the target. Replacing
    // by the name "alias" would have turned the link into a plain file and left "real/doc.ptg"
    // old.
    ASSERT_EQ(lstat(m_Folder.Native("alias").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadFileBytes(m_Folder.Native("real/doc.ptg")), (Bytes{'n'}));
}

TEST_F(FileIOSaveTest, SavingWhereNoFileCanBeAnswers14)
{
    ASSERT_EQ(mkdir(m_Folder.Native("folder").c_str(), 0700), 0);
    // Covers a missing parent folder, a folder as the target and a folder named with a trailing
    // slash, in several open modes.
    const struct
    {
        std::string name;
        long mode;
    } cases[] = {{"missing/x.ptg", 2}, {"folder", 2}, {"folder/", 3}, {"missing/x.ptg", 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        gCFRef ref = Ref(c.name);
        gCFile file;
        EXPECT_EQ(gCFileIO::InitSaveFile(file, ref, nullptr, c.mode), 14);
        EXPECT_FALSE(file.IsOpen());
    }
    // The failed save must not have created the missing parent folder on its way.
    EXPECT_FALSE(FileExists(m_Folder.Native("missing")));
    // A device is written as it stands.
    gCFRef null(gCString(u"/dev/null"));
    gCFile device;
    // A device cannot be swapped for a finished file as a regular one is, so its bytes go straight
    // to it.
    ASSERT_EQ(gCFileIO::InitSaveFile(device, null, nullptr, 2), 0);
    EXPECT_EQ(device.WriteInt32(1), 0);
    EXPECT_EQ(device.Close(), 0);
}

TEST_F(FileIOSaveTest, AnUnnamedReferenceIsNamedThroughTheDialog)
{
    CDialogGuard dialogs;
    WriteFileBytes(m_Folder.Native("picked.txt"), {1, 2});

    // Cancelled: 2, nothing opened.
    gCFRef unnamed;
    gCFile file;
    // Nothing is queued, so the dialog ends as cancelled and its 2 is passed on as the result.
    EXPECT_EQ(gCFileIO::InitLoadFile(file, unnamed, nullptr, 1), 2);
    EXPECT_FALSE(file.IsOpen());
    ASSERT_EQ(dialogs->Shown().size(), 1u);
    EXPECT_EQ(dialogs->Shown()[0].eKind, CDialogService::kOpenFile);

    dialogs->QueueFiles({m_Folder.Path("picked.txt")});
    EXPECT_EQ(gCFileIO::InitLoadFile(file, unnamed, nullptr, 1), 0);
    // The chosen name is written back into the caller's reference, which is what makes later calls
    // with it skip the dialog.
    EXPECT_TRUE(unnamed.Reference() == m_Folder.Path("picked.txt"));
    EXPECT_EQ(file.GetFileLength(), 2);

    // A named reference shows no dialog.
    gCFRef missing = Ref("missing.txt");
    EXPECT_EQ(gCFileIO::InitLoadFile(file, missing, nullptr, 1), 14);
    // Still the two dialogs of the earlier loads: a missing file is reported as 14 and does not
    // lead to a question.
    EXPECT_EQ(dialogs->Shown().size(), 2u);

    gCFRef toSave;
    EXPECT_EQ(gCFileIO::InitSaveFile(file, toSave, nullptr, 2), 2);
    EXPECT_EQ(dialogs->Shown().back().eKind, CDialogService::kSaveFile);
    dialogs->QueueFiles({m_Folder.Path("saved.txt")});
    ASSERT_EQ(gCFileIO::InitSaveFile(file, toSave, nullptr, 2), 0);
    ASSERT_EQ(file.WriteInt8('s'), 0);
    ASSERT_EQ(file.Close(), 0);
    EXPECT_EQ(ReadFileBytes(m_Folder.Native("saved.txt")), (Bytes{'s'}));

    EXPECT_EQ(gCFileIO::InitSaveFRef(nullptr, nullptr), 6);
    gCFRef named;
    dialogs->QueueFiles({m_Folder.Path("other.txt")});
    // This call only settles the name; no file is opened by it, so it suits callers that write
    // later.
    EXPECT_EQ(gCFileIO::InitSaveFRef(&named, nullptr), 0);
    EXPECT_TRUE(named.Reference() == m_Folder.Path("other.txt"));
    gCFRef loaded;
    dialogs->QueueFiles({m_Folder.Path("picked.txt")});
    EXPECT_EQ(gCFileIO::InitLoadFRef(loaded, nullptr), 0);
    EXPECT_TRUE(loaded.Reference() == m_Folder.Path("picked.txt"));
}

TEST_F(FileIOSaveTest, MemoryFilesSaveTheirDataNotTheirSpareRoom)
{
    CAlertGuard alerts;
    gCMemFile memory;
    const Bytes ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(memory.WriteBlock(ten.data(), 10), 0);
    // Spare capacity has to exist, or a save that wrote the capacity instead of the size would go
    // unnoticed.
    ASSERT_GT(memory.GetCapacity(), 10u);

    // Every form that names a file writes exactly the data.
    gCFRef ref = Ref("by-ref.bin");
    EXPECT_EQ(gCFileIO::SaveMemFile(&memory, &ref), 0);
    // The relative and the plain name both resolve against the root that the fixture points at the
    // temporary folder.
    gCFRelative relative(gCString(u"by-relative.bin"), 0);
    EXPECT_EQ(gCFileIO::SaveMemFile(&memory, &relative), 0);
    EXPECT_EQ(gCFileIO::SaveMemFile(&memory, gCString(u"by-name.bin")), 0);
    for (const char* name : {"by-ref.bin", "by-relative.bin", "by-name.bin"})
        EXPECT_EQ(ReadFileBytes(m_Folder.Native(name)), ten) << name;

    // Over an existing file: replaced whole.
    WriteFileBytes(m_Folder.Native("by-ref.bin"), Bytes(5000, 1));
    // The old file is 5000 bytes and the new one 10, so any leftover tail would show in the
    // comparison.
    EXPECT_EQ(gCFileIO::SaveMemFile(&memory, &ref), 0);
    EXPECT_EQ(ReadFileBytes(m_Folder.Native("by-ref.bin")), ten);

    gCFile open;
    gCFRef target = Ref("open.bin");
    ASSERT_EQ(open.Open(&target, 2), 0);
    ASSERT_EQ(open.WriteInt8('h'), 0);
    // Given an open file, the data goes in at the current position, after the 'h', and the file
    // stays open for the caller to close.
    EXPECT_EQ(gCFileIO::SaveMemFile(&memory, &open), 0);
    ASSERT_EQ(open.Close(), 0);
    Bytes expected{'h'};
    expected.insert(expected.end(), ten.begin(), ten.end());
    EXPECT_EQ(ReadFileBytes(m_Folder.Native("open.bin")), expected);

    // Refusals.
    gCFile closed;
    // A closed file is refused with an alert besides the 6.
    EXPECT_EQ(gCFileIO::SaveMemFile(&memory, &closed), 6);
    ASSERT_EQ(alerts->Shown().size(), 1u);
    EXPECT_NE(Units(alerts->Shown()[0].message).find(u"Invalid file passed to SaveMemFile."),
              std::u16string::npos);
    // The cast picks the overload, as a bare nullptr would fit several.
    EXPECT_EQ(gCFileIO::SaveMemFile(&memory, static_cast<gCFile*>(nullptr)), 6);
    gCFRef invalid;
    EXPECT_EQ(gCFileIO::SaveMemFile(&memory, &invalid), 6);
    EXPECT_EQ(gCFileIO::SaveMemFile(&memory, static_cast<gCFRelative*>(nullptr)), 6);
    EXPECT_EQ(gCFileIO::SaveMemFile(nullptr, &ref), 6);
    EXPECT_EQ(gCFileIO::SaveMemFile(&memory, gCString()), 6);
    gCFRef inMissing = Ref("missing/x.bin");
    EXPECT_EQ(gCFileIO::SaveMemFile(&memory, &inMissing), 14);
}

TEST_F(FileIOSaveTest, MemoryFilesLoadByReferenceAndName)
{
    const Bytes ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    WriteFileBytes(m_Folder.Native("ten.bin"), ten);
    gCMemFile byRef;
    gCFRef ref = Ref("ten.bin");
    EXPECT_EQ(gCFileIO::LoadMemFile(byRef, &ref), 0);
    EXPECT_EQ(MemBytes(byRef), ten);
    // Loading leaves the position at the start, ready for reading.
    EXPECT_EQ(byRef.GetFilePos(), 0);
    gCMemFile byRelative;
    gCFRelative relative(gCString(u"ten.bin"), 0);
    EXPECT_EQ(gCFileIO::LoadMemFile(byRelative, &relative), 0);
    EXPECT_EQ(MemBytes(byRelative), ten);
    // Into a memory file that holds data: appended after it.
    EXPECT_EQ(gCFileIO::LoadMemFile(byRelative, gCString(u"ten.bin")), 0);
    Bytes twice = ten;
    twice.insert(twice.end(), ten.begin(), ten.end());
    EXPECT_EQ(MemBytes(byRelative), twice);

    // A read cut short leaves zeros where nothing was read.
    gCFile file;
    ASSERT_EQ(file.Open(&ref, 1), 0);
    // Room is made for the file's full length of 10, but from position 6 only 4 bytes remain. The
    // load answers 16 and keeps those 4, followed by six zeros.
    ASSERT_EQ(file.SetFilePos(6), 0);
    gCMemFile partial;
    EXPECT_EQ(gCFileIO::LoadMemFile(partial, &file), 16);
    EXPECT_EQ(MemBytes(partial), (Bytes{6, 7, 8, 9, 0, 0, 0, 0, 0, 0}));

    gCMemFile none;
    gCFRef missing = Ref("missing.bin");
    EXPECT_EQ(gCFileIO::LoadMemFile(none, &missing), 14);
    gCFRef invalid;
    EXPECT_EQ(gCFileIO::LoadMemFile(none, &invalid), 6);
    EXPECT_EQ(gCFileIO::LoadMemFile(none, static_cast<gCFRef*>(nullptr)), 6);
    EXPECT_EQ(gCFileIO::LoadMemFile(none, static_cast<gCFRelative*>(nullptr)), 6);
    // An empty name gives 24 when loading, unlike the 6 it gives when saving.
    EXPECT_EQ(gCFileIO::LoadMemFile(none, gCString()), 24);
    // None of the failed loads may have made room in the memory file.
    EXPECT_EQ(none.GetSize(), 0u);
}

TEST_F(FileIOSaveTest, VerifyFindsFilesAndFolders)
{
    WriteFileBytes(m_Folder.Native("f.txt"), {1});
    // On this platform a backslash is an ordinary character, so this makes one folder with that
    // name, and it works before "Sub" exists.
    ASSERT_EQ(mkdir(m_Folder.Native("Sub\\Dir").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(m_Folder.Native("Sub").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(m_Folder.Native("Sub/Inner").c_str(), 0700), 0);

    gCFRef file = Ref("f.txt"), folder = Ref("Sub"), missing = Ref("nope"), empty;
    EXPECT_TRUE(gCFileIO::Verify(file));
    EXPECT_TRUE(gCFileIO::Verify(folder));
    EXPECT_FALSE(gCFileIO::Verify(missing));
    EXPECT_FALSE(gCFileIO::Verify(empty));
    // A colon separates folders in a relative name, so this means "Inner" inside "Sub".
    gCFRelative relative(gCString(u"Sub:Inner"), 0), noName;
    EXPECT_TRUE(gCFileIO::Verify(relative));
    EXPECT_FALSE(gCFileIO::Verify(noName));
    gCFolderRef folderRef, emptyFolder;
    ASSERT_EQ(0, folderRef.SetReference(m_Folder.Path("Sub")));
    EXPECT_TRUE(gCFileIO::Verify(folderRef));
    EXPECT_FALSE(gCFileIO::Verify(emptyFolder));

    EXPECT_TRUE(gCFileIO::VerifyRelativeName(gCString(u"f.txt"), 0));
    EXPECT_TRUE(gCFileIO::VerifyRelativeName(gCString(u"Sub:Inner"), 1));
    // An empty name finds nothing here, while the folder check further down accepts it, as it then
    // stands for the root itself.
    EXPECT_FALSE(gCFileIO::VerifyRelativeName(gCString(), 0));
    // The folder check reads ':' as '/', and a '\' as part of the name.
    EXPECT_TRUE(gCFileIO::VerifyRelativeFolderName(gCString(u"Sub:Inner"), 0));
    // A leading slash is still taken from the root folder.
    EXPECT_TRUE(gCFileIO::VerifyRelativeFolderName(gCString(u"/Sub"), 0));
    EXPECT_TRUE(gCFileIO::VerifyRelativeFolderName(gCString(u"Sub\\Dir"), 0));
    ASSERT_EQ(rmdir(m_Folder.Native("Sub\\Dir").c_str()), 0);
    // With that folder removed the answer turns false although "Sub" remains, so the earlier true
    // came from the name with the backslash in it.
    EXPECT_FALSE(gCFileIO::VerifyRelativeFolderName(gCString(u"Sub\\Dir"), 0));
    EXPECT_TRUE(gCFileIO::VerifyRelativeFolderName(gCString(), 0));
}

TEST(FileIONames, LegalNamesStayInTheirFolder)
{
    // A slash or backslash would lead into another folder, and "." and ".." name folders
    // themselves, so these are refused, while "..." is an ordinary name. Colon and double quote
    // are accepted, and so is the empty name.
    const struct
    {
        std::u16string name;
        bool legal;
    } cases[] = {
        {u"My Painting: 2", true}, {u"", true},     {u"a\"b", true},  {u"a/b", false},
        {u"what?", false},         {u"x|y", false}, {u"a\\b", false}, {u"*", false},
        {u"<a>", false},           {u"..", false},  {u".", false},    {u"...", true},
        {u".hidden", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gCFileIO::IsLegalPath(gCString(c.name.c_str())) != 0, c.legal)
            << std::string(c.name.begin(), c.name.end());
}
} // namespace
