/*
 * Reads and writes one file through a system handle, with a read buffer and a buffer of pending
 * writes, both placed by a single position that the class keeps itself. Requests go through Read
 * and Write: small ones are served from or gathered in the buffers, large ones go straight to the
 * file. Pending bytes are written out before the file is read, resized or closed, and a write
 * failure found during a read is held until the next Write or Flush reports it. A file opened to
 * be replaced is written under a temporary name and takes the old file's place in Close.
 */
#include "gCFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "CNativePath.h"
#include "gCFRef.h"
#include "gCFRelative.h"
#include "gCMemFile.h"
#include "gCMemory.h"

namespace
{
constexpr char16_t kCR = 13;
constexpr char16_t kLF = 10;
// The longest line the line readers gather before they give up with 5. It is tested after each
// chunk, not after each character.
constexpr size_t kMaxLine = 0x3FFFFFF0;
// One request to the operating system moves at most this much.
constexpr int64_t kMaxRequest = int64_t(1) << 30;
} // namespace

// The typed reads and writes, here where ReadFixed and WriteFixed are seen.
template class gCValueStream<gCFile>;

gCFile::gCFile(long word) : m_nWord(word)
{
    // WriteStream tests this kind on its source: a 2 on a gCMemFile lets it take the bytes
    // straight from memory.
    m_nStreamKind = 1;
}

// For a file opened with OpenToReplace this also completes the replacement. A caller that wants to
// abandon the new file must call Discard before the object goes.
gCFile::~gCFile()
{
    // A destructor cannot report: callers that must know call Close first.
    (void)Close();
}

// ---------------------------------------------------------------------------
// Opening and closing

long gCFile::Open(gCFRef* ref, long mode)
{
    // The reference is tested before Close, so an invalid one leaves the file that is open now
    // untouched. A bad mode is found only in OpenPath, when the earlier file is already closed.
    if (!ref || !ref->IsValid())
        return 6;
    // How the previous file closed is for callers that call Close themselves.
    (void)Close();
    return OpenPath(ref->FileReference(), mode);
}

long gCFile::Open(gCFRelative* ref, long mode)
{
    if (!ref || !ref->IsValid())
        return 6;
    // How the previous file closed is for callers that call Close themselves.
    (void)Close();
    // The path is taken from a full reference made here, so both kinds of reference end in the
    // same OpenPath.
    const gCFRef full(ref->FileReference());
    return OpenPath(full.FileReference(), mode);
}

// The file at the reference keeps its old contents until Close succeeds. Only modes 2 and 3 are
// accepted, and a wrong mode still closes the file that was open before.
long gCFile::OpenToReplace(gCFRef* ref, long mode)
{
    if (!ref || !ref->IsValid())
        return 6;
    // How the previous file closed is for callers that call Close themselves.
    (void)Close();
    return OpenReplacing(ref->FileReference(), mode);
}

long gCFile::OpenToReplace(gCFRelative* ref, long mode)
{
    if (!ref || !ref->IsValid())
        return 6;
    // How the previous file closed is for callers that call Close themselves.
    (void)Close();
    const gCFRef full(ref->FileReference());
    return OpenReplacing(full.FileReference(), mode);
}

long gCFile::OpenPath(const gCString& path, long mode)
{
    int flags;
    // Mode 0 reads and writes and keeps what is in the file; 1 only reads and needs an existing
    // file; 2 and 3 only write and empty the file at once.
    switch (mode)
    {
    case 0:
        flags = O_RDWR | O_CREAT;
        break;
    case 1:
        flags = O_RDONLY;
        break;
    case 2:
    case 3:
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        break;
    default:
        return 6;
    }
    const std::string native = CNativePath::FromString(path);
    if (native.empty())
        return 14;
    int handle;
    // A signal can interrupt the call before it has done anything, so it is repeated. O_CLOEXEC
    // keeps the handle out of programs this process starts, and the process's umask reduces 0666.
    do
        handle = open(native.c_str(), flags | O_CLOEXEC, 0666);
    while (handle < 0 && errno == EINTR);
    if (handle < 0)
        return 14;
    struct stat info;
    // The system lets a directory be opened for reading, so mode 1 would get this far with one.
    if (fstat(handle, &info) != 0 || S_ISDIR(info.st_mode))
    {
        close(handle);
        return 14;
    }
    Adopt(handle, int64_t(info.st_size), path, mode);
    return 0;
}

long gCFile::OpenReplacing(const gCString& path, long mode)
{
    // The new file starts empty and is opened for writing only, which fits no other mode.
    if (mode != 2 && mode != 3)
        return 6;
    std::string target = CNativePath::FromString(path);
    if (target.empty() || target.back() == '/')
        return 14;
    // A link stays a link: what it points to is replaced.
    struct stat info;
    // lstat looks at the link itself, where stat would follow it. Renaming onto the link's own
    // path would put a plain file in its place.
    if (lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
    {
        char resolved[PATH_MAX];
        if (realpath(target.c_str(), resolved))
            target = resolved;
    }
    bool existed = false;
    // When stat fails, nothing is taken to be there and the new file keeps default permissions.
    // When it succeeds, info is needed again below for the old file's mode and owner.
    if (stat(target.c_str(), &info) == 0)
    {
        if (S_ISDIR(info.st_mode))
            return 14;
        // A device or a pipe cannot be replaced; it is written as it is.
        if (!S_ISREG(info.st_mode))
            return OpenPath(path, mode);
        existed = true;
    }
    // The temporary file must lie in the target's own folder, because rename cannot move a file
    // between file systems. For "/a/b.txt" the folder is "/a/" and the name "b.txt"; a bare name
    // gives an empty folder, meaning the current one.
    const size_t slash = target.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // Common file systems allow 255 bytes in a name. The leading dot and the 21-byte suffix add
    // 22, so a cut name comes to 222 at most.
    if (name.size() > 200)
        name.resize(200);

    // A hidden name beside the file that nothing else has.
    static std::atomic<uint64_t> counter{0};
    // Each thread has its own generator, as one generator must not be used by two threads at once.
    // The shared counter is atomic for the same reason.
    thread_local std::mt19937_64 random(std::random_device{}() ^ uint64_t(getpid()));
    int handle = -1;
    std::string temporary;
    // O_EXCL makes open fail with EEXIST when the name is taken, and only then is another name
    // tried. Any other error, such as a folder that cannot be written, would come again and ends
    // the search.
    for (int attempt = 0; attempt < 100 && handle < 0; ++attempt)
    {
        char suffix[40];
        std::snprintf(suffix, sizeof(suffix), ".%016llx.tmp",
                      static_cast<unsigned long long>(random() ^ counter++));
        temporary = folder + "." + name + suffix;
        do
            handle = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        while (handle < 0 && errno == EINTR);
        if (handle < 0 && errno != EEXIST)
            return 14;
    }
    if (handle < 0)
        return 14;
    if (existed)
    {
        // The new file keeps the old one's permissions and, where allowed,
        // its owner; where not, the defaults stand.
        if (fchmod(handle, info.st_mode & 07777) != 0 ||
            fchown(handle, info.st_uid, info.st_gid) != 0)
            errno = 0;
    }
    Adopt(handle, 0, path, mode);
    // A temporary name that is not empty is how Close and Discard recognise a file being replaced.
    // m_csFileName holds the path the caller asked for, not this one.
    m_sTemporary = temporary;
    m_sReplaced = target;
    return 0;
}

// Takes over an open handle and resets all state. The earlier file must be closed and released
// first, since the handle and both buffer pointers are overwritten without being freed.
void gCFile::Adopt(int handle, int64_t length, const gCString& name, long mode)
{
    m_nHandle = handle;
    m_nOpenMode = mode;
    m_nPosition = 0;
    m_nLengthSeen = length;
    m_nBufferStart = 0;
    m_nBufferCount = 0;
    m_nPendingStart = 0;
    m_nPendingCount = 0;
    m_nUnansweredFailure = 0;
    m_fWriteFailed = false;
    // Without buffers every request goes to the file: slower, same results.
    m_pBuffer = static_cast<unsigned char*>(gCMemory::m_pAllocProc(kBufferSize));
    // A file in mode 1 gets no pending buffer, as Write refuses it before one would be used.
    if (mode != 1)
        m_pPending = static_cast<unsigned char*>(gCMemory::m_pAllocProc(kBufferSize));
    m_csFileName = name;
}

// Frees the buffers and forgets the replacement, but does not close the handle. The pointers are
// cleared, so calling it again does nothing more.
void gCFile::Release()
{
    if (m_pBuffer)
    {
        gCMemory::m_pFreeProc(m_pBuffer);
        m_pBuffer = nullptr;
    }
    if (m_pPending)
    {
        gCMemory::m_pFreeProc(m_pPending);
        m_pPending = nullptr;
    }
    m_nBufferCount = 0;
    m_nPendingCount = 0;
    m_sTemporary.clear();
    m_sReplaced.clear();
}

long gCFile::Close()
{
    if (m_nHandle < 0)
    {
        Release();
        return 0;
    }
    // Pending bytes need the handle, so they go out before it is closed. The result also carries a
    // failure that an earlier read had to keep back.
    long result = Flush();
    // m_fWriteFailed is tested besides the result because a failure already reported by Write no
    // longer shows in Flush, yet the new file lacks those bytes.
    if (!m_sTemporary.empty())
    {
        // The old file is replaced only by a complete new one that is on the
        // disk: after a crash either the old or the new one is there.
        bool complete = result == 0 && !m_fWriteFailed;
        // The contents must be on the disk before the rename, or a crash could leave the target's
        // name on a file without its data.
        if (complete && fsync(m_nHandle) != 0)
            complete = false;
        if (close(m_nHandle) != 0)
            complete = false;
        m_nHandle = -1;
        if (complete && rename(m_sTemporary.c_str(), m_sReplaced.c_str()) != 0)
            complete = false;
        // The old file has not been touched at this point, so removing the temporary one leaves
        // everything as it was before opening.
        if (!complete)
            unlink(m_sTemporary.c_str());
        result = complete ? 0 : 16;
    }
    else
    {
        if (close(m_nHandle) != 0 && result == 0)
            result = 16;
        m_nHandle = -1;
    }
    Release();
    return result;
}

long gCFile::Discard()
{
    // Only a replacement can be undone. Any other file is closed normally, pending bytes included.
    if (m_nHandle < 0 || m_sTemporary.empty())
        return Close();
    m_nPendingCount = 0;
    close(m_nHandle);
    m_nHandle = -1;
    unlink(m_sTemporary.c_str());
    Release();
    return 0;
}

long gCFile::Flush()
{
    if (!IsOpen())
        return 17;
    // Both calls are made even if the first fails, so an older failure does not stay behind and
    // turn up in a later call. The bytes are handed to the system here, not forced to the disk.
    const long result = WriteOut();
    const long earlier = TakeFailure();
    return result ? result : earlier;
}

// ---------------------------------------------------------------------------
// The two roads to the file

int64_t gCFile::Read(void* buffer, int64_t n)
{
    // Returns the bytes delivered, fewer than n only at the end of the file, or -1 on an error.
    // The position advances with each piece, so after an error it stands behind the pieces already
    // copied.
    unsigned char* out = static_cast<unsigned char*>(buffer);
    int64_t got = 0;
    while (got < n)
    {
        // With a buffer holding 1000 to 1099 and the position at 1090, a request for 30 bytes
        // takes 10 here. The loop then goes to the file for the other 20.
        if (m_nBufferCount > 0 && m_nPosition >= m_nBufferStart &&
            m_nPosition < m_nBufferStart + m_nBufferCount)
        {
            const int64_t held = m_nBufferStart + m_nBufferCount - m_nPosition;
            const int64_t k = n - got < held ? n - got : held;
            std::memcpy(out + got, m_pBuffer + (m_nPosition - m_nBufferStart), size_t(k));
            m_nPosition += k;
            got += k;
            continue;
        }
        // The file must hold what was written before it is read.
        WriteOutLater();
        const int64_t wanted = n - got;
        // A request at least as large as the buffer gains nothing from it and is read straight
        // into the caller's memory. A smaller one fills the buffer at the position, and the next
        // pass copies from there.
        const bool direct = !m_pBuffer || wanted >= kBufferSize;
        void* into = direct ? static_cast<void*>(out + got) : static_cast<void*>(m_pBuffer);
        const int64_t ask = direct ? (wanted < kMaxRequest ? wanted : kMaxRequest) : kBufferSize;
        ssize_t r;
        do
            r = pread(m_nHandle, into, size_t(ask), off_t(m_nPosition));
        while (r < 0 && errno == EINTR);
        if (r < 0)
            return -1;
        if (r == 0)
        {
            // The file ends here: it was cut short since it was last seen.
            if (m_nPosition < m_nLengthSeen)
                m_nLengthSeen = m_nPosition;
            break;
        }
        if (direct)
        {
            m_nPosition += r;
            got += r;
        }
        else
        {
            // The position does not move here, as nothing has reached the caller yet.
            m_nBufferStart = m_nPosition;
            m_nBufferCount = r;
        }
    }
    return got;
}

// Keeps the read buffer true when a write overlaps it, even while the new bytes are still pending.
// With 1000 to 1099 buffered, 20 bytes written at 990 give from 1000 and to 1010: ten bytes are
// copied, starting at the eleventh written.
void gCFile::Mirror(int64_t at, const unsigned char* bytes, int64_t n)
{
    // What the read buffer holds of the written range follows the file.
    const int64_t from = at > m_nBufferStart ? at : m_nBufferStart;
    const int64_t to =
        at + n < m_nBufferStart + m_nBufferCount ? at + n : m_nBufferStart + m_nBufferCount;
    if (m_nBufferCount > 0 && from < to)
        std::memcpy(m_pBuffer + (from - m_nBufferStart), bytes + (from - at), size_t(to - from));
}

long gCFile::WriteAt(int64_t at, const unsigned char* bytes, int64_t n)
{
    int64_t written = 0;
    // The system may take fewer bytes than asked, so the rest is offered again from where it
    // stopped. The position and pending fields are left to the callers.
    while (written < n)
    {
        const int64_t left = n - written;
        ssize_t r;
        do
            r = pwrite(m_nHandle, bytes + written, size_t(left < kMaxRequest ? left : kMaxRequest),
                       off_t(at + written));
        while (r < 0 && errno == EINTR);
        if (r <= 0)
        {
            // This mark stays set after the failure is reported and is cleared when Adopt takes
            // the next file. It keeps Close from replacing a good file with an incomplete one.
            m_fWriteFailed = true;
            return 16;
        }
        written += r;
    }
    return 0;
}

long gCFile::WriteOut()
{
    if (m_nPendingCount == 0)
        return 0;
    const int64_t count = m_nPendingCount;
    // The count is cleared before the write, so bytes that fail are dropped and not tried again by
    // each later call.
    m_nPendingCount = 0;
    return WriteAt(m_nPendingStart, m_pPending, count);
}

void gCFile::WriteOutLater()
{
    // Used by Read, whose own result speaks only of reading. The failure waits here for the next
    // Write or Flush.
    if (WriteOut() != 0)
        m_nUnansweredFailure = 16;
}

long gCFile::TakeFailure()
{
    const long failure = m_nUnansweredFailure;
    m_nUnansweredFailure = 0;
    return failure;
}

long gCFile::Write(const void* bytes, int64_t n)
{
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    // A read-only handle refuses every write.
    if (m_nOpenMode == 1)
        return 16;
    // A failure kept back by a read is reported now, and this call's bytes are not taken. The
    // failure is then forgotten, so the next Write proceeds.
    if (long failure = TakeFailure())
        return failure;
    if (!m_pPending || n >= kBufferSize)
    {
        // Older pending bytes go first. If they went later, they could overwrite this newer data
        // where the two overlap.
        if (long r = WriteOut())
            return r;
        if (long r = WriteAt(m_nPosition, in, n))
            return r;
    }
    else
    {
        // The pending buffer holds one unbroken run. With 50 bytes pending from 100, a write at
        // 150 joins them if there is room, while one at 200 sends them out first and starts a new
        // run.
        if (m_nPendingCount > 0 &&
            (m_nPosition != m_nPendingStart + m_nPendingCount || m_nPendingCount + n > kBufferSize))
            if (long r = WriteOut())
                return r;
        if (m_nPendingCount == 0)
            m_nPendingStart = m_nPosition;
        std::memcpy(m_pPending + m_nPendingCount, in, size_t(n));
        m_nPendingCount += n;
    }
    // Mirror needs the position at which the bytes start, so it runs before the position moves.
    Mirror(m_nPosition, in, n);
    m_nPosition += n;
    if (m_nPosition > m_nLengthSeen)
        m_nLengthSeen = m_nPosition;
    return 0;
}

// Reaching the end of the file early still gives 0 here. Callers that must know use ReadBufferLen
// for the count or ReadBlock, which gives 16 when bytes are missing.
long gCFile::ReadBuffer(void* buffer, int64_t n)
{
    if (!IsOpen())
        return 6;
    if (n <= 0)
        return 0;
    if (!buffer)
        return 6;
    return Read(buffer, n) < 0 ? 16 : 0;
}

long gCFile::ReadBufferLen(void* buffer, int64_t n, int64_t& got)
{
    got = 0;
    const int64_t before = m_nPosition;
    const long result = ReadBuffer(buffer, n);
    // The count is the distance the position moved, so it is also right when the read failed after
    // some bytes had arrived.
    if (IsOpen())
        got = m_nPosition - before;
    return result;
}

long gCFile::ReadChunk(void* buffer, int64_t n, int64_t& got)
{
    return ReadBufferLen(buffer, n, got);
}

long gCFile::WriteBuffer(const void* bytes, int64_t n)
{
    if (!IsOpen())
        return 6;
    if (n <= 0)
        return 0;
    if (!bytes)
        return 6;
    return Write(bytes, n);
}

// ---------------------------------------------------------------------------
// Values

long gCFile::ReadFixed(void* value, int64_t n)
{
    if (!IsOpen())
        return 17;
    if (FileEnd())
        return 16;
    // n may be at most 8, the size of this array. The value is gathered here first so that the
    // caller's variable is unchanged on failure, although the position has then moved to the end.
    unsigned char bytes[8];
    const int64_t got = Read(bytes, n);
    // A value cut short by the end is no value: nothing of it is kept.
    if (got < n)
        return 16;
    std::memcpy(value, bytes, size_t(n));
    return 0;
}

long gCFile::WriteFixed(const void* value, int64_t n)
{
    if (!IsOpen())
        return 17;
    return Write(value, n);
}

long gCFile::ReadBlock(void* buffer, int64_t n)
{
    if (!IsOpen())
        return 17;
    if (n == 0)
        return 0;
    if (n < 0 || !buffer)
        return 6;
    if (FileEnd())
        return 16;
    // Unlike ReadFixed this reads straight into the caller's buffer, so after a 16 the buffer may
    // hold the part that was there.
    const int64_t got = Read(buffer, n);
    return got < n ? 16 : 0;
}

long gCFile::WriteBlock(const void* bytes, int64_t n)
{
    if (!IsOpen())
        return 17;
    if (n <= 0)
        return 0;
    if (!bytes)
        return 6;
    return Write(bytes, n);
}

// ---------------------------------------------------------------------------
// Text

long gCFile::WriteString(const gCString& text, long addLineEnd)
{
    if (m_fTextAsAscii)
        return WriteAsciiString(text, addLineEnd);
    if (!IsOpen())
        return 17;
    // Text and line end are joined so that they go out in a single Write. Each unit takes two
    // bytes: "Hi" with a line end is four units, or 8 bytes. No terminating zero is added.
    std::vector<char16_t> units(text.c_str(), text.c_str() + text.GetLength());
    if (addLineEnd)
    {
        units.push_back(kCR);
        units.push_back(kLF);
    }
    return units.empty() ? 0 : Write(units.data(), int64_t(units.size() * 2));
}

long gCFile::WriteAsciiString(const gCString& text, long addLineEnd)
{
    if (!IsOpen())
        return 17;
    std::vector<char> bytes;
    if (!text.IsEmpty())
    {
        const gCString::CAscii ascii = text.Ascii();
        bytes.assign(ascii.c_str(), ascii.c_str() + ascii.GetLength());
    }
    if (addLineEnd)
    {
        bytes.push_back(13);
        bytes.push_back(10);
    }
    return bytes.empty() ? 0 : Write(bytes.data(), int64_t(bytes.size()));
}

long gCFile::ReadString(gCString& text)
{
    if (m_fTextAsAscii)
        return ReadAsciiString(text);
    if (!IsOpen())
        return 17;
    if (FileEnd())
        return 16;
    return ReadPairedLine(text);
}

long gCFile::ReadString2(gCString& text)
{
    if (m_fTextAsAscii)
        return ReadAsciiString(text);
    if (!IsOpen())
        return 17;
    if (FileEnd())
        return 16;
    // The reading below runs ahead of the line's end in whole chunks, so the start is kept to work
    // out where the next line begins.
    const int64_t start = m_nPosition;
    std::u16string line;
    unsigned char chunk[4096];
    int64_t offset = 0;
    bool first = true;
    bool anything = false;
    for (;;)
    {
        // A line that ends inside what the stream holds already is read
        // from there: a script's loop reads the same lines again and again,
        // and no request need go to the system for them.
        const unsigned char* bytes = chunk;
        int64_t got = 0;
        const int64_t held = m_nBufferStart + m_nBufferCount - m_nPosition;
        const bool inBuffer = m_nBufferCount > 0 && m_nPosition >= m_nBufferStart && held >= 2;
        if (inBuffer)
        {
            bytes = m_pBuffer + (m_nPosition - m_nBufferStart);
            // Only whole two-byte units are taken, so an odd last byte stays for the next Read,
            // which fetches its other half.
            got = std::min(held & ~int64_t(1), int64_t(sizeof(chunk)));
            m_nPosition += got;
        }
        else
            got = Read(chunk, int64_t(sizeof(chunk)));
        if (got < 0)
            return 16;
        const int64_t units = got / 2;
        // The chunk's units join the line at once, not one by one.
        char16_t run[sizeof(chunk) / 2];
        int64_t kept = 0;
        for (int64_t i = 0; i < units; ++i)
        {
            char16_t unit = char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
            // Every unit is swapped in swapped text (see ReadPairedLine).
            if (m_fFlipUnicode)
                unit = char16_t(unit << 8 | unit >> 8);
            // The LF of a CR LF pair whose CR ended the previous line.
            if (first)
            {
                first = false;
                if (unit == kLF)
                    continue;
            }
            // Byte-order marks switch the order and are dropped, as the
            // paired reader does.
            if (unit == 0xFEFF)
                continue;
            if (unit == 0xFFFE)
            {
                // The mark came out with its bytes swapped, so the order is switched for all that
                // follows, later lines included. If the file is read again from the start, the
                // same mark then reads as 0xFEFF and switches nothing.
                m_fFlipUnicode = m_fFlipUnicode ? 0 : 1;
                continue;
            }
            if (unit == 0 || unit == kCR || unit == kLF)
            {
                line.append(run, size_t(kept));
                text = line.c_str();
                // The position goes just behind the ending unit: with start 100, offset 4096 and i
                // 4 it becomes 4206. After a CR the LF is still unread, and the next call drops it
                // as its first unit.
                return SetFilePos(start + offset + 2 * (i + 1));
            }
            run[kept++] = unit;
            anything = true;
        }
        line.append(run, size_t(kept));
        if (line.size() > kMaxLine)
            return 5;
        offset += got;
        // A short Read means the file has ended. A short piece from the buffer means only that the
        // buffer is used up, so the loop goes on.
        if (!inBuffer && got < int64_t(sizeof(chunk)))
            break;
    }
    // What was left held no character of a line, for instance only the LF after the last CR. That
    // counts as the end of the file, not as an empty line.
    if (!anything)
        return 16;
    text = line.c_str();
    return 0;
}

long gCFile::ReadAsciiString(gCString& text)
{
    if (!IsOpen())
        return 17;
    if (FileEnd())
        return 16;
    const int64_t start = m_nPosition;
    std::string bytes;
    unsigned char chunk[1024];
    int64_t offset = 0;
    unsigned char previous = 0;
    int64_t end = -1;
    for (;;)
    {
        const int64_t got = Read(chunk, int64_t(sizeof(chunk)));
        if (got < 0)
            return 16;
        for (int64_t i = 0; i < got && end < 0; ++i)
        {
            const unsigned char byte = chunk[i];
            // The byte after a CR or LF decides where the line ends. 13 10 and 10 13 are passed
            // over as pairs, while after 13 65 the 65 is left for the next line. As previous
            // outlives the chunk, a pair split between two chunks is still recognised.
            if (previous == 13)
                end = byte == 10 ? i + 1 : i;
            else if (previous == 10)
                end = byte == 13 ? i + 1 : i;
            else if (byte == 0)
                end = i + 1;
            else
                bytes += char(byte);
            previous = byte;
        }
        if (end >= 0)
        {
            // Until here end counts from the start of the chunk. A 3 found in the second chunk
            // becomes 1027, counted from the line's start.
            end += offset;
            break;
        }
        if (bytes.size() > kMaxLine)
            return 5;
        offset += got;
        if (got < int64_t(sizeof(chunk)))
            break;
    }
    gCString line;
    if (long r = line.CopyStringFromBuffer(bytes.data(), long(bytes.size())))
        return r;
    text = line;
    // Without a line end the file has run out, and the position already stands there.
    return end >= 0 ? SetFilePos(start + end) : 0;
}

// ---------------------------------------------------------------------------
// Copying

long gCFile::WriteStream(gCStream* source, uint64_t start, uint64_t count)
{
    if (!source)
        return 6;
    if (!IsOpen())
        return 17;
    ClampToLength(*source, start, count);
    if (count == 0)
        return 0;
    gCMemFile* memory = dynamic_cast<gCMemFile*>(source);
    // A source in memory is written from its own block without a copy. Its position does not move
    // on this road, while the loop below leaves it behind the last chunk read.
    if (source->m_nStreamKind == 2 && memory && memory->GetBlock() && memory->GetBlock()->m_pData)
        return WriteBlock(memory->GetBlock()->m_pData + start, int64_t(count));

    // The buffer is never larger than the job: 40000 bytes go as 16384, 16384 and 7232.
    const uint64_t bufferSize = count < 16384 ? count : 16384;
    unsigned char* buffer =
        static_cast<unsigned char*>(gCMemory::m_pAllocProc(static_cast<unsigned long>(bufferSize)));
    if (!buffer)
        return 5;
    std::memset(buffer, 0, size_t(bufferSize));
    long result = source->SetFilePos(int64_t(start));
    while (result == 0 && count > 0)
    {
        const int64_t chunk = int64_t(count < bufferSize ? count : bufferSize);
        // ReadBlock fails unless the whole chunk is there, so a partly filled buffer is not
        // written. Chunks copied before the failure stay in this file.
        result = source->ReadBlock(buffer, chunk);
        if (result == 0)
            result = WriteBuffer(buffer, chunk);
        count -= uint64_t(chunk);
    }
    gCMemory::m_pFreeProc(buffer);
    return result;
}

// ---------------------------------------------------------------------------
// Positions

int64_t gCFile::GetFileLength()
{
    if (!IsOpen())
        return 1;
    struct stat info;
    // The size is asked for afresh, since others may have changed the file. If that fails, the
    // last known length stands.
    if (fstat(m_nHandle, &info) == 0)
        m_nLengthSeen = int64_t(info.st_size);
    // Bytes still buffered count as written.
    if (m_nPendingCount > 0 && m_nPendingStart + m_nPendingCount > m_nLengthSeen)
        m_nLengthSeen = m_nPendingStart + m_nPendingCount;
    return m_nLengthSeen;
}

long gCFile::GetFilePos(int64_t& position)
{
    if (!IsOpen())
        return 17;
    position = m_nPosition;
    return 0;
}

int64_t gCFile::GetFilePos()
{
    return IsOpen() ? m_nPosition : 17;
}

long gCFile::SetFilePos(int64_t position)
{
    if (!IsOpen())
        return 17;
    if (position < 0)
        return 16;
    // No system call is needed, as each read and write names its own place. A position past the
    // end is allowed, and pending bytes stay put until Write sees that the run is broken.
    m_nPosition = position;
    return 0;
}

long gCFile::SetLength(uint64_t length)
{
    if (!IsOpen())
        return 6;
    if (length > uint64_t(INT64_MAX))
        return 16;
    // Pending bytes left for later could land behind the new end and make the file longer again.
    if (long r = WriteOut())
        return r;
    if (ftruncate(m_nHandle, off_t(length)) != 0)
        return 16;
    m_nLengthSeen = int64_t(length);
    // Bytes cut from the file must not be served from the buffer. With 100 bytes buffered from
    // 1000, a length of 1040 keeps 40 of them and a length of 900 none.
    if (m_nBufferStart + m_nBufferCount > int64_t(length))
        m_nBufferCount = m_nBufferStart < int64_t(length) ? int64_t(length) - m_nBufferStart : 0;
    m_nPosition = int64_t(length);
    return fsync(m_nHandle) == 0 ? 0 : 16;
}

long gCFile::FileEnd()
{
    if (!IsOpen())
        return 1;
    // The known length answers most calls without asking the system. Only at or past it is the
    // file asked, as it may have grown. A closed file counts as ended, so reading loops stop.
    if (m_nPosition < m_nLengthSeen)
        return 0;
    return m_nPosition >= GetFileLength() ? 1 : 0;
}

long gCFile::Rewind()
{
    if (!IsOpen())
        return 17;
    return SetFilePos(0);
}

long gCFile::FastForward()
{
    if (!IsOpen())
        return 17;
    // The length includes pending bytes, so the next write continues behind them.
    m_nPosition = GetFileLength();
    return 0;
}

int64_t gCFile::Length()
{
    return GetFileLength();
}
