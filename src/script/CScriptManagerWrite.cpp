#include "CScriptManager.h"

#include <bit>

#include "ScriptReading.h"

namespace
{
// Lines go to the file as the units lie in memory.
static_assert(std::endian::native == std::endian::little, "record files are UTF-16LE");

constexpr uint64_t kBytesPerLine = ScriptReading::kBytesPerLine;
// Binary-data lines gather in the buffer up to this many units before one
// write hands them to the file.
constexpr size_t kFlushUnits = 32768;
// The stream form reads whole lines' worth of bytes at a time.
constexpr int64_t kReadChunk = int64_t(kBytesPerLine) * 320;
} // namespace

gCString CScriptManager::FormatTime(uint64_t milliseconds)
{
    const uint64_t minutes = milliseconds / 60000;
    gCString text;
    if (minutes > 0)
    {
        text += static_cast<unsigned long>(minutes);
        text += u":";
    }
    text += static_cast<unsigned long>(milliseconds / 1000 - 60 * minutes);
    text += u".";
    gCString thousandths(u"000");
    thousandths += static_cast<unsigned long>(milliseconds % 1000);
    text += thousandths.GetRight(3);
    text += u"s";
    return text;
}


gCString CScriptManager::TimePreamble()
{
    if (!m_fRecordTimerRunning)
    {
        m_timRecord.StartTimer();
        m_fRecordTimerRunning = 1;
    }
    // 32-bit milliseconds: a wrap of the clock still gives the delay.
    const uint32_t delay = m_timRecord.ElapsedMilliSeconds();
    m_timRecord.StartTimer();
    return gCString(u"Wait: ") + FormatTime(delay);
}

gCString CScriptManager::CommandPreamble()
{
    return TimePreamble() + u"\tEvType: Command";
}

long CScriptManager::WriteLine(const gCString& line)
{
    if (m_fStrokeBlockClosed)
        return WriteFileLine(line);
    // The pen is down: the line waits for the stroke's end, so that the
    // stroke's samples stay in one block.
    m_aDeferredLines.insert(m_aDeferredLines.end(), line.c_str(), line.c_str() + line.GetLength());
    m_aDeferredLines.insert(m_aDeferredLines.end(), {u'\r', u'\n'});
    return m_nWriteError;
}

long CScriptManager::EnsureStrokeBlockClosed()
{
    // A command while the pen is down is held back by WriteLine instead of
    // ending the stroke; only the lifecycle ends a stroke early
    // (CloseStrokeBlock).
    return m_nWriteError;
}

long CScriptManager::Script(const gCString& name)
{
    // The time is the command's, taken before a stroke block is closed.
    const gCString line = CommandPreamble() + u"\tCommandID: " + name;
    (void)EnsureStrokeBlockClosed(); // a failure is kept and answered below
    return WriteLine(line);
}

long CScriptManager::Script(const gCString& name, const gCString& type, const gCString& value)
{
    const gCString line =
        CommandPreamble() + u"\tCommandID: " + name + u"\tParamType: " + type + u"\tValue: { " + value + u" }";
    (void)EnsureStrokeBlockClosed(); // a failure is kept and answered below
    return WriteLine(line);
}

long CScriptManager::RecordCommandEvent(const gCString& line)
{
    (void)EnsureStrokeBlockClosed(); // a failure is kept and answered below
    return WriteLine(line);
}

long CScriptManager::ScriptStartBinary(const gCString& name)
{
    const gCString line = CommandPreamble() + u"\tCommandID: " + name + u"\tParamType: BinaryData \tValue: { ";
    (void)EnsureStrokeBlockClosed(); // a failure is kept and answered below
    return WriteLine(line);
}

long CScriptManager::ScriptContinueBinary(const gCString& text)
{
    (void)EnsureStrokeBlockClosed(); // a failure is kept and answered below
    if (text.IsEmpty())
        return m_nWriteError;
    return WriteLine(gCString(u"\t\t") + text);
}

long CScriptManager::ScriptEndBinary(const gCString& text)
{
    (void)ScriptContinueBinary(text); // a failure is kept and answered below
    return WriteLine(gCString(u"\t }\t\t// End of binary block."));
}

long CScriptManager::FlushLines()
{
    if (m_aLineBuffer.empty())
        return m_nWriteError;
    if (!m_fStrokeBlockClosed)
        m_aDeferredLines.insert(m_aDeferredLines.end(), m_aLineBuffer.begin(), m_aLineBuffer.end());
    else if (!m_nWriteError)
    {
        if (!m_pRecordFile)
            m_nWriteError = 17;
        else if (long r = m_pRecordFile->WriteBlock(m_aLineBuffer.data(), int64_t(m_aLineBuffer.size() * 2)))
            m_nWriteError = r;
    }
    m_aLineBuffer.clear();
    return m_nWriteError;
}


long CScriptManager::WriteBinaryLines(const unsigned char* bytes, uint64_t count)
{
    if (m_nWriteError)
        return m_nWriteError;
    // Whole lines a batch, each batch one write.
    constexpr uint64_t kBatch = kBytesPerLine * (kFlushUnits / (kBytesPerLine + 6));
    m_aLineBuffer.reserve(kFlushUnits);
    for (uint64_t done = 0; done < count; done += kBatch)
    {
        AppendBinaryLines(m_aLineBuffer, bytes + done, count - done < kBatch ? count - done : kBatch);
        if (long r = FlushLines())
            return r;
    }
    return m_nWriteError;
}

long CScriptManager::ScriptAddBinaryData(const gCMemFile& data)
{
    const CMemBlock* block = data.GetBlock();
    if (!block || !block->m_pData)
        return 0;
    return WriteBinaryLines(block->m_pData, data.GetSize());
}

long CScriptManager::ScriptAddBinaryData(const CMemBlock& data)
{
    return data.m_pData ? WriteBinaryLines(data.m_pData, data.m_nCount) : 0;
}

long CScriptManager::ScriptAddBinaryData(gCStream& data)
{
    const int64_t position = data.GetFilePos();
    long result = data.Rewind();
    const int64_t length = data.Length();
    std::vector<unsigned char> chunk(size_t(length < kReadChunk ? (length > 0 ? length : 0) : kReadChunk));
    for (int64_t done = 0; result == 0 && done < length; done += kReadChunk)
    {
        const int64_t n = length - done < kReadChunk ? length - done : kReadChunk;
        result = data.ReadBlock(chunk.data(), n);
        if (result == 0)
            result = WriteBinaryLines(chunk.data(), uint64_t(n));
    }
    // The caller's stream is where it was, whatever happened.
    if (long r = data.SetFilePos(position); r && !result)
        result = r;
    return result;
}

long CScriptManager::ScriptBinaryCommand(const gCString& name, const CMemBlock& data)
{
    long result = ScriptStartBinary(name);
    if (result == 0)
        result = ScriptAddBinaryData(data);
    // A block once opened is closed, or the rest would read as its data.
    const long closed = ScriptEndBinary(gCString());
    return result ? result : closed;
}

void CScriptManager::RemoveEscapes(gCString& text)
{
    ScriptReading::RemoveEscapes(text);
}

void CScriptManager::AppendBinaryLines(std::vector<char16_t>& lines, const unsigned char* bytes, uint64_t count)
{
    ScriptReading::AppendBinaryLines(lines, bytes, count);
}
