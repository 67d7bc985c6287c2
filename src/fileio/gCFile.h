#pragma once
#include <string>

#include "gCValueStream.h"

class gCFRef;
class gCFRelative;

// The stream over a file on disk. Reads and writes go through buffers of the
// stream's own, so reading or writing value by value or line by line costs
// few requests to the operating system. A write the operating system refuses
// is never lost silently: a write handed over at once (a read-only stream, a
// block of kBufferSize bytes or more) answers 16 itself; a buffered one that
// fails when the buffer goes to the file is answered 16 by the next write,
// `Flush` or `Close`, whichever comes first. Positions and lengths are
// 64-bit.
//
// A file opened to replace another (`OpenToReplace`, what saving uses) is
// written to a temporary file in the same folder, and `Close` puts it in the
// other's place only when every write succeeded; until then, and whenever
// anything failed, the old file stays as it was.
class gCFile : public gCValueStream<gCFile>
{
public:
    static constexpr int64_t kBufferSize = 65536;

    // The word is kept for the caller and not consulted.
    explicit gCFile(long word = 0);
    // Closes the file as `Close` does.
    ~gCFile() override;

    // Modes: 0 read and write (a missing file is created), 1 read only (a
    // missing file gives 14), 2 and 3 write only, the file created or
    // emptied. The position starts at 0. 6 for a null or invalid reference
    // (an open file then stays open) or another mode; 14 when the file
    // cannot be created or opened (a folder cannot be opened). A file that
    // is open is closed first as `Close` closes it; a caller that must know
    // how that went calls `Close` itself.
    [[nodiscard]] long Open(gCFRef* ref, long mode);
    [[nodiscard]] long Open(gCFRelative* ref, long mode);
    // Modes 2 and 3 (6 for any other, and for a null or invalid reference):
    // a new empty temporary file in the folder of the referenced file (of
    // what a link there points to), which takes the referenced file's
    // permissions when there is one; the referenced file is not touched.
    // A path that names a device or another special file is opened in place
    // as `Open` does. 14 when the folder is missing or cannot be written, or
    // a folder stands at the path.
    [[nodiscard]] long OpenToReplace(gCFRef* ref, long mode);
    [[nodiscard]] long OpenToReplace(gCFRelative* ref, long mode);
    // Writes the buffered bytes out and closes the file; the name is kept. A
    // file opened to replace another is forced to disk and renamed over it.
    // 0; 16 when a write failed that was not yet answered, or (replacing)
    // when any write failed or the file could not be put in place: the
    // temporary file is then removed and the old file stays as it was. 0 when
    // no file is open.
    [[nodiscard]] long Close();
    // Closes without completing a replacement: the temporary file is removed
    // and the old file stays. Any other file is closed as `Close` closes it.
    // Always 0.
    [[nodiscard]] long Discard();
    // Hands the buffered bytes to the operating system: 0, 16 when that or
    // an earlier buffered write failed, 17 when no file is open.
    [[nodiscard]] long Flush();
    bool IsOpen() const { return m_nHandle >= 0; }
    const gCString& GetFileName() const { return m_csFileName; }

    // The file's length; 1 when no file is open.
    int64_t GetFileLength();
    // Up to n bytes at the position: 0 (also when fewer came), 6 when no file
    // is open, 16 when the operating system fails the read.
    [[nodiscard]] long ReadBuffer(void* buffer, int64_t n);
    [[nodiscard]] long ReadBufferLen(void* buffer, int64_t n, int64_t& got);
    // n bytes at the position: 0, 6 when no file is open, 16 when the
    // operating system refuses them (see above for when that is answered).
    [[nodiscard]] long WriteBuffer(const void* bytes, int64_t n);

    // One line of 8-bit text up to a NUL, or through a CR LF or LF CR pair
    // (or a lone CR or LF), whose first byte stays at the end of the line:
    // "ab" CR LF reads as "ab" CR.
    [[nodiscard]] long ReadAsciiString(gCString& text) override;
    // One line, as `gCStream::ReadPairedLine` reads it.
    [[nodiscard]] long ReadString(gCString& text) override;
    // One line of UTF-16 text up to a NUL, CR or LF, which is not handed back;
    // an LF that begins the read is skipped, so CR LF lines read as one line
    // each. Byte-order marks are dropped and set or clear swapped reading.
    [[nodiscard]] long ReadString2(gCString& text) override;
    // Fewer bytes left than asked: those are copied, the position goes to
    // the end, and the result is 16.
    [[nodiscard]] long ReadBlock(void* buffer, int64_t n) override;

    // The bytes, then 0D 0A when asked; never a NUL.
    [[nodiscard]] long WriteAsciiString(const gCString& text, long addLineEnd) override;
    // The units, then CR LF when asked; never a NUL.
    [[nodiscard]] long WriteString(const gCString& text, long addLineEnd) override;
    [[nodiscard]] long WriteBlock(const void* bytes, int64_t n) override;
    [[nodiscard]] long WriteStream(gCStream* source, uint64_t start, uint64_t count) override;

    [[nodiscard]] long Rewind() override;
    [[nodiscard]] long FastForward() override;
    [[nodiscard]] long GetFilePos(int64_t& position) override;
    // The position; 17 when no file is open.
    int64_t GetFilePos() override;
    // 16 for a negative position; a position past the end is allowed (a
    // write there extends the file).
    [[nodiscard]] long SetFilePos(int64_t position) override;
    // Truncates or extends the file, moves the position there and flushes the
    // file to disk; 6 when no file is open, 16 on failure.
    [[nodiscard]] long SetLength(uint64_t length) override;
    long FileEnd() override;
    int64_t Length() override;

protected:
    [[nodiscard]] long ReadChunk(void* buffer, int64_t n, int64_t& got) override;

private:
    friend class gCValueStream<gCFile>;

    [[nodiscard]] long OpenPath(const gCString& path, long mode);
    [[nodiscard]] long OpenReplacing(const gCString& path, long mode);
    void Adopt(int handle, int64_t length, const gCString& name, long mode);
    void Release();
    // Writes the buffered bytes; 16 on failure (the bytes are dropped, the
    // failure remembered for a replacement).
    [[nodiscard]] long WriteOut();
    // Where the failure cannot be answered, it is kept for the next write,
    // Flush or Close.
    void WriteOutLater();
    // 16 once for a remembered failure.
    [[nodiscard]] long TakeFailure();
    // Bytes from the position through the buffer; how many came, or -1 when
    // the operating system failed the read.
    int64_t Read(void* buffer, int64_t n);
    [[nodiscard]] long Write(const void* bytes, int64_t n);
    [[nodiscard]] long WriteAt(int64_t at, const unsigned char* bytes, int64_t n);
    void Mirror(int64_t at, const unsigned char* bytes, int64_t n);
    [[nodiscard]] long ReadFixed(void* value, int64_t n);
    [[nodiscard]] long WriteFixed(const void* value, int64_t n);

    long m_nWord;
    gCString m_csFileName;
    int m_nHandle = -1;
    int64_t m_nPosition = 0;
    // The length as last seen; refreshed from the file at the end.
    int64_t m_nLengthSeen = 0;
    unsigned char* m_pBuffer = nullptr;
    int64_t m_nBufferStart = 0;
    int64_t m_nBufferCount = 0;
    // Bytes written but not yet handed to the file: the range from
    // m_nPendingStart, m_nPendingCount long.
    unsigned char* m_pPending = nullptr;
    int64_t m_nPendingStart = 0;
    int64_t m_nPendingCount = 0;
    long m_nOpenMode = 0;
    // A buffered write failed and nobody has been told yet.
    long m_nUnansweredFailure = 0;
    // Some write failed since the file was opened.
    bool m_fWriteFailed = false;
    // Replacing: the temporary file and the file it will replace.
    std::string m_sTemporary;
    std::string m_sReplaced;
};

extern template class gCValueStream<gCFile>;
