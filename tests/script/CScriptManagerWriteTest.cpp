/*
 * Checks the text a CScriptManager writes while recording: the layout of delays, escapes, binary
 * blocks and command lines, and what becomes of a recording whose disk is full. The two format
 * tests call static functions alone; the fixture's tests give a manager an open record file
 * instead of starting a recording, call its writers and look at the result. Lines closes that file
 * before reading it back, so it has to come after the last write. A writer answers 0 for success
 * and an error code otherwise.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "ScriptTestSupport.h"
#include "gCMemFile.h"

namespace
{
class ScriptWriteTest : public ScriptTest
{
protected:
    // The manager recording into a file of the test's own.
    void StartRecordFile(CScriptManager& manager)
    {
        m_RecordPath = m_Folder / "record.tmp";
        manager.m_pRecordFileRef = std::make_unique<gCFRef>(Ref(m_RecordPath));
        manager.m_pRecordFile = std::make_unique<gCFile>();
        ASSERT_EQ(manager.m_pRecordFile->Open(manager.m_pRecordFileRef.get(), 2), 0);
    }
    // The lines written, each without its CR LF; a last piece without a
    // line end is kept as it is.
    std::vector<std::u16string> Lines(CScriptManager& manager)
    {
        // Closing puts what the file still buffers on disk, where the separate stream below can
        // read it; nothing can be recorded into it afterwards.
        EXPECT_EQ(manager.m_pRecordFile->Close(), 0);
        std::ifstream in(m_RecordPath, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::u16string text;
        // Two bytes make one UTF-16 unit, low byte first: 57 00 becomes U+0057. The bound k + 1
        // copes with an empty file and leaves out an odd last byte.
        for (size_t k = 0; k + 1 < bytes.size(); k += 2)
            text += char16_t(uint8_t(bytes[k]) | uint8_t(bytes[k + 1]) << 8);
        std::vector<std::u16string> lines;
        size_t start = 0;
        // A text ending in CR LF gives no empty line after it, while a blank line in the middle is
        // kept as an empty string.
        for (size_t end; (end = text.find(u"\r\n", start)) != std::u16string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        if (start < text.size())
            lines.push_back(text.substr(start));
        return lines;
    }
    std::filesystem::path m_RecordPath;
};

TEST(ScriptFormatTest, DelaysAreWrittenAsMinutesSecondsAndThousandths)
{
    struct SRow
    {
        uint64_t m_nMs;
        const char16_t* m_pszText;
    };
    // Minutes appear from 60000 ms on and are not turned into hours, and seconds are not padded:
    // 61005 ms is 1 minute, 1 second and 5 thousandths, so 1:1.005s.
    for (const SRow& row : {SRow{0, u"0.000s"}, SRow{7, u"0.007s"}, SRow{1500, u"1.500s"}, SRow{59999, u"59.999s"},
                            SRow{60000, u"1:0.000s"}, SRow{61005, u"1:1.005s"}, SRow{3600000, u"60:0.000s"}})
        EXPECT_EQ(CScriptManager::FormatTime(row.m_nMs), gCString(row.m_pszText)) << row.m_nMs;
}

TEST(ScriptFormatTest, QuotedTextsAreEscapedWithBackslashes)
{
    struct SRow
    {
        const char16_t* m_pszIn;
        const char16_t* m_pszOut;
    };
    for (const SRow& row : {SRow{u"a\"b\\c\td%", u"a\\\"b\\\\c\\td\\%"}, SRow{u"two\r\nlines", u"two\\r\\nlines"},
                            SRow{u"plain", u"plain"}, SRow{u"", u""}})
    {
        gCString text(row.m_pszIn);
        // Works in place, and adds backslashes rather than taking them away: a tab becomes a
        // backslash and a t.
        CScriptManager::RemoveEscapes(text);
        EXPECT_EQ(text, gCString(row.m_pszOut));
    }
}

// Binary data: 200 bytes a line, four tabs before them, U+2500 + byte a
// unit; the stream is left where it was.
TEST_F(ScriptWriteTest, BinaryDataIsWrittenTwoHundredBytesALine)
{
    struct SRow
    {
        size_t m_nBytes;
        std::vector<size_t> m_aLineUnits;
    };
    // 401 bytes leave a last line of one unit; 400 must not leave an empty third line, and 0 give
    // no data line at all.
    for (const SRow& row : {SRow{401, {200, 200, 1}}, SRow{400, {200, 200}}, SRow{0, {}}, SRow{1, {1}}})
    {
        SCOPED_TRACE(row.m_nBytes);
        CScriptManager manager;
        StartRecordFile(manager);
        gCMemFile stream;
        for (size_t k = 0; k < row.m_nBytes; ++k)
        {
            // The pattern wraps at 256 and goes on across lines, so a lost or repeated byte shows:
            // byte 200, which opens the second line, is 1400 mod 256 = 120, written as U+2578.
            const unsigned char byte = k == 0 ? 0x41 : (unsigned char)(k * 7);
            ASSERT_EQ(stream.WriteBlock(&byte, 1), 0);
        }
        // Starting from the middle shows that the writer takes the stream from its beginning and
        // then puts the position back.
        ASSERT_EQ(stream.SetFilePos(int64_t(row.m_nBytes / 2)), 0);
        ASSERT_EQ(manager.ScriptStartBinary(gCString(u"Fill Texture")), 0);
        ASSERT_EQ(manager.ScriptAddBinaryData(static_cast<gCStream&>(stream)), 0);
        ASSERT_EQ(manager.ScriptEndBinary(gCString()), 0);
        EXPECT_EQ(stream.GetFilePos(), int64_t(row.m_nBytes / 2));

        const std::vector<std::u16string> lines = Lines(manager);
        ASSERT_EQ(lines.size(), row.m_aLineUnits.size() + 2);
        EXPECT_EQ(lines.front().substr(0, 12), u"Wait: 0.000s");
        EXPECT_NE(lines.front().find(u"\tEvType: Command\tCommandID: Fill Texture\tParamType: BinaryData \tValue: { "),
                  std::u16string::npos);
        EXPECT_EQ(lines.back(), u"\t }\t\t// End of binary block.");
        size_t at = 0;
        for (size_t k = 0; k < row.m_aLineUnits.size(); ++k)
        {
            const std::u16string& line = lines[k + 1];
            ASSERT_EQ(line.size(), row.m_aLineUnits[k] + 4);
            EXPECT_EQ(line.substr(0, 4), u"\t\t\t\t");
            for (size_t u = 4; u < line.size(); ++u, ++at)
                ASSERT_EQ(line[u], char16_t(0x2500 + (at == 0 ? 0x41 : (unsigned char)(at * 7))));
        }
        if (!row.m_aLineUnits.empty())
        {
            EXPECT_EQ(lines[1][4], u'\u2541');
        }
    }
}

TEST_F(ScriptWriteTest, AMemoryBlockAndAMemoryFileGiveTheSameLinesAndTheCommandIsClosed)
{
    CMemBlock block;
    ASSERT_EQ(block.Resize(250, 1), 1);
    for (unsigned k = 0; k < 250; ++k)
        block.m_pData[k] = (unsigned char)(255 - k);
    CScriptManager manager;
    StartRecordFile(manager);
    ASSERT_EQ(manager.ScriptBinaryCommand(gCString(u"Audio"), block), 0);
    gCMemFile file(&block);
    ASSERT_EQ(file.SetLength(250), 0);
    // The command above has already written its closing line, so this call adds only bare data
    // lines: 4 + 2 = 6 in all, the last with four tabs and 50 units, 54.
    ASSERT_EQ(manager.ScriptAddBinaryData(file), 0);
    const std::vector<std::u16string> lines = Lines(manager);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], u"\t }\t\t// End of binary block.");
    EXPECT_EQ(lines[1], lines[4]);
    EXPECT_EQ(lines[2], lines[5]);
    EXPECT_EQ(lines[1][4], u'\u25FF');
    EXPECT_EQ(lines[2].size(), 54u);
}

TEST_F(ScriptWriteTest, CommandsWaitForAnOpenStrokeBlockAndCarryTheirDelays)
{
    CScriptManager manager;
    StartRecordFile(manager);
    // Recording starts with the event clock stopped: the first delay is
    // the command's own, however long the user waited.
    Tick(600000);
    // Takes the place of a stroke in progress: the commands that follow are held back, with the
    // delay measured when they were given and not when they are written.
    manager.m_fStrokeBlockClosed = 0;
    ASSERT_EQ(manager.Script(gCString(u"Undo")), 0);
    Tick(1500);
    ASSERT_EQ(manager.Script(gCString(u"Brush Size"), gCString(u"real"), gCString(u"0.501961")), 0);
    ASSERT_EQ(manager.RecordCommandEvent(manager.CommandPreamble() + u"\tCommandID: Redo"), 0);
    // Nothing is written while the stroke is open; a block that has to end
    // early is closed once, and the commands follow in their order.
    ASSERT_EQ(manager.m_pRecordFile->Flush(), 0);
    EXPECT_EQ(manager.m_pRecordFile->GetFileLength(), 0);
    ASSERT_EQ(manager.CloseStrokeBlock(), 0);
    ASSERT_EQ(manager.CloseStrokeBlock(), 0);
    EXPECT_EQ(Lines(manager), (std::vector<std::u16string>{
                                  u"</StrokeEvent>\t\t// Close stroke block",
                                  u"Wait: 0.000s\tEvType: Command\tCommandID: Undo",
                                  u"Wait: 1.500s\tEvType: Command\tCommandID: Brush Size\tParamType: real\tValue: { 0.501961 }",
                                  u"Wait: 0.000s\tEvType: Command\tCommandID: Redo",
                              }));
}

// A full disk: the first failing write is kept, nothing more is written,
// and every writer answers it.
TEST_F(ScriptWriteTest, AFailedWriteStopsTheRecordingAndIsAnsweredByEveryWriter)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    CScriptManager manager;
    // The device is never the manager's record file reference: a reset
    // deletes the file that names.
    gCFRef device(gCString(u"/dev/full"));
    manager.m_pRecordFile = std::make_unique<gCFile>();
    ASSERT_EQ(manager.m_pRecordFile->Open(&device, 2), 0);
    CMemBlock block;
    // 100000 bytes make 500 lines of 206 units, or 206000 bytes of text, so that the write fails
    // within the command itself and not at a later flush.
    ASSERT_EQ(block.Resize(100000, 1), 1);
    EXPECT_EQ(manager.ScriptBinaryCommand(gCString(u"Big"), block), 16);
    EXPECT_EQ(manager.m_nWriteError, 16);
    EXPECT_EQ(manager.Script(gCString(u"Undo")), 16);
    EXPECT_EQ(manager.RecordCommandEvent(gCString(u"line")), 16);
    EXPECT_EQ(manager.ScriptAddBinaryData(block), 16);
    // A recording left unsaved tells of the lines it lost.
    manager.m_pRecordFileRef = std::make_unique<gCFRef>(Ref(m_Folder / "record.tmp"));
    manager.SetScriptState(CScriptManager::kStateRecording);
    EXPECT_TRUE(m_Alerts.Shown().empty());
    // Stopping still answers 0; the lost lines are told by the one alert, and the Reset after it
    // clears the kept error.
    EXPECT_EQ(manager.StopRecording(0), 0);
    EXPECT_EQ(m_Alerts.Shown().size(), 1u);
    EXPECT_EQ(manager.Reset(), 0);
    EXPECT_EQ(manager.m_nWriteError, 0);
}
} // namespace
