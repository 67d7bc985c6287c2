#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

namespace
{
class ScriptReadTest : public ScriptTest
{
protected:
    // Every line of the file, read outside playback until the end.
    std::vector<std::string> AllLines(CScriptManager& manager, long& end)
    {
        std::vector<std::string> lines;
        while ((end = manager.ReadLine()) == 0 && lines.size() < 100)
            lines.push_back(Text(manager.m_csLine));
        return lines;
    }
};

// The fixtures were written by iconv from the same text: "Line one",
// "Line two" and a last line "x" without a line end.
TEST_F(ScriptReadTest, EveryEncodingAndLineEndReadsTheSameLinesToTheTrueEnd)
{
    struct SRow
    {
        const char* m_pszFile;
        std::vector<std::string> m_aLines;
    };
    const std::vector<std::string> three = {"Line one", "Line two", "x"};
    const SRow rows[] = {
        {"bom-le.txt", three},
        {"bom-be.txt", three},
        {"no-bom.txt", three},
        {"lf-only.txt", three},
        {"four-bytes.txt", {"A"}},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.m_pszFile);
        CScriptManager manager;
        OpenForReading(manager, std::filesystem::path(PIGMORA_TEST_DATA) / "script" / row.m_pszFile);
        long end = -1;
        EXPECT_EQ(AllLines(manager, end), row.m_aLines);
        EXPECT_EQ(end, 4);
        EXPECT_EQ(manager.m_FileState.m_CallState.m_nLineNumber, long(row.m_aLines.size()));
        EXPECT_EQ(Text(manager.m_csRawLine), row.m_aLines.back());
    }
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

TEST_F(ScriptReadTest, ABlockCommentEndingThreeLinesOnLeavesTheRestOfItsLine)
{
    CScriptManager manager;
    OpenForReading(manager, std::filesystem::path(PIGMORA_TEST_DATA) / "script" / "comment.txt");
    ASSERT_EQ(manager.ReadLine(), 0);
    ASSERT_EQ(Text(manager.m_csLine).substr(0, 2), "/*");
    manager.m_csLine = manager.m_csLine.GetClipLeft(2);
    EXPECT_EQ(manager.SkipCommentBlock(), 0);
    EXPECT_EQ(Text(manager.m_csLine), "rest of it");
    EXPECT_EQ(manager.m_FileState.m_CallState.m_nLineNumber, 3);
    ASSERT_EQ(manager.ReadLine(), 0);
    EXPECT_EQ(Text(manager.m_csLine), "next");

    // A comment that is never closed ends with the file.
    CScriptManager open;
    const auto path = WriteScript("open.txt", {"/* never", "closed"});
    OpenForReading(open, path);
    ASSERT_EQ(open.ReadLine(), 0);
    open.m_csLine = open.m_csLine.GetClipLeft(2);
    EXPECT_EQ(open.SkipCommentBlock(), 4);
}

TEST(ScriptBlockNameTest, TagsComeFromTheBlockTable)
{
    EXPECT_EQ(CScriptManager::BlockName(8, 1), gCString(u"<StrokeEvent>"));
    EXPECT_EQ(CScriptManager::BlockName(8, 0), gCString(u"</StrokeEvent>"));
    EXPECT_EQ(CScriptManager::BlockName(2, 1), gCString(u"<Version>"));
    EXPECT_EQ(CScriptManager::BlockName(17, 0), gCString(u"</RandSeed>"));
    int rows = 0;
    while (CScriptManager::m_aScriptBlockID[rows].m_pszName[0])
    {
        EXPECT_EQ(CScriptManager::m_aScriptBlockID[rows].m_nID, rows);
        ++rows;
    }
    EXPECT_EQ(rows, 18);
    EXPECT_EQ(CScriptManager::m_aScriptBlockID[18].m_nID, 18);
}

TEST_F(ScriptReadTest, TheErrorBoxShowsFileLineAndRawTextThenTheMessage)
{
    CScriptManager manager;
    const auto path = WriteScript("error.txt", {"first", "  the line\tas read  "});
    OpenForReading(manager, path);
    ASSERT_EQ(manager.ReadLine(), 0);
    ASSERT_EQ(manager.ReadLine(), 0);
    manager.m_csLine = gCString(u"consumed");
    const std::string head = path.string() + "\n\rLine: 2  String:   the line\tas read  ";
    manager.ReportScriptError(gCString());
    manager.ReportScriptError(gCString(u"What went wrong."));
    ASSERT_EQ(m_Alerts.Shown().size(), 2u);
    EXPECT_EQ(Text(m_Alerts.Shown()[0].message), head);
    EXPECT_EQ(Text(m_Alerts.Shown()[1].message), head + "\n\rWhat went wrong.");
    EXPECT_EQ(Text(m_Alerts.Shown()[0].title), "ScriptError");
    EXPECT_EQ(manager.State(), CScriptManager::kStateIdle) << "the report changes no state";
}

// Blank lines are counted one run at a time: a well-spaced long script
// reads to its end; a run of 65 stops reading as a bad file.
TEST_F(ScriptReadTest, SixtyFiveBlankLinesInARowStopReadingAndSpacedOnesDoNot)
{
    std::vector<std::string> spaced, bad;
    for (int run = 0; run < 5; ++run)
    {
        spaced.push_back("text " + std::to_string(run));
        spaced.insert(spaced.end(), 64, "");
    }
    bad.push_back("text");
    bad.insert(bad.end(), 65, "");
    bad.push_back("never read");

    CScriptManager manager;
    OpenForReading(manager, WriteScript("spaced.txt", spaced));
    long end = -1;
    EXPECT_EQ(AllLines(manager, end).size(), 100u);
    // The lines past the hundredth are read too.
    while ((end = manager.ReadLine()) == 0)
        ;
    EXPECT_EQ(end, 4);
    EXPECT_EQ(manager.m_FileState.m_CallState.m_nLineNumber, 5 * 65);
    EXPECT_TRUE(m_Alerts.Shown().empty());

    CScriptManager reader;
    OpenForReading(reader, WriteScript("bad.txt", bad));
    long r = 0;
    int lines = 0;
    while ((r = reader.ReadLine()) == 0)
        ++lines;
    EXPECT_EQ(r, 16);
    EXPECT_EQ(lines, 65) << "the text and 64 blank lines";
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    const std::string text = Text(m_Alerts.Shown()[0].message);
    EXPECT_EQ(text.substr(text.size() - 49), "Too many blank lines. Probably a bad script file.");
}

// The end of a nested script file goes on with the caller's next line,
// numbered as the caller numbers it.
TEST_F(ScriptReadTest, TheEndOfANestedFileGoesOnWithTheCallersNextLine)
{
    const auto outer = WriteScript("outer.txt", {"one", "call", "three"});
    const auto inner = WriteScript("inner.txt", {"inside"});
    CScriptManager manager;
    Load(manager, outer);
    ASSERT_EQ(manager.Play(0), 0);
    ASSERT_EQ(manager.ReadLine(), 0);
    ASSERT_EQ(manager.ReadLine(), 0);
    ASSERT_EQ(Text(manager.m_csLine), "call");
    // The call is read before the file runs.
    manager.m_csLine = gCString();
    ASSERT_EQ(manager.PushFile(Ref(inner)), 0);
    ASSERT_EQ(manager.ReadLine(), 0);
    EXPECT_EQ(Text(manager.m_csLine), "inside");
    EXPECT_EQ(manager.m_FileState.m_CallState.m_nLineNumber, 1);
    ASSERT_EQ(manager.ReadLine(), 0);
    EXPECT_EQ(Text(manager.m_csLine), "three");
    EXPECT_EQ(manager.m_FileState.m_CallState.m_nLineNumber, 3);
    EXPECT_TRUE(manager.m_aFileStack.empty());

    // The end of the outermost file ends the script: stopped, then 9.
    m_UI.m_aRequests.clear();
    EXPECT_EQ(manager.ReadLine(), 4);
    EXPECT_EQ(manager.State(), CScriptManager::kStateLoaded);
    EXPECT_EQ(m_UI.States(), (std::vector<int64_t>{5, 9}));
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

// A file that ends inside a stroke block reports the block, closes the
// nested files and stops without announcing the end.
TEST_F(ScriptReadTest, AFileEndingInsideABlockReportsItAndStops)
{
    const auto outer = WriteScript("outer.txt", {"call"});
    const auto inner = WriteScript("inner.txt", {"<StrokeEvent>"});
    CScriptManager manager;
    Load(manager, outer);
    ASSERT_EQ(manager.Play(0), 0);
    ASSERT_EQ(manager.ReadLine(), 0);
    ASSERT_EQ(manager.PushFile(Ref(inner)), 0);
    ASSERT_EQ(manager.ReadLine(), 0);
    manager.SetCurrentBlockID(CScriptManager::kBlockStrokeEvent);
    manager.m_FileState.m_CallState.m_CurrentBlock.m_nOpenLine = 1;
    m_UI.m_aRequests.clear();
    EXPECT_EQ(manager.ReadLine(), 4);
    EXPECT_EQ(manager.State(), CScriptManager::kStateLoaded);
    EXPECT_EQ(m_UI.States(), (std::vector<int64_t>{5}));
    EXPECT_TRUE(manager.m_aFileStack.empty());
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    EXPECT_EQ(Text(m_Alerts.Shown()[0].title), "Script Error");
    EXPECT_EQ(Text(m_Alerts.Shown()[0].message),
              inner.string() + "\n\rat file end:  <StrokeEvent> block not closed.  Was opened on line: 1");
}
} // namespace
