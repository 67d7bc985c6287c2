/*
 * Checks how a script's embedded data is read: binary payloads written as one UTF-16 unit a byte,
 * and point lists for polygons and gradients. Both take three stages: a block is opened
 * (PrepareBinaryCommand or OpenPointsArray), a data method takes in its lines from m_csLine, and a
 * finishing command hands the result to a tool, the interface or the point-list receiver. A finish
 * that succeeds closes the block, and one that is refused leaves it open. The receiving ends are
 * doubles hooked in by pointer, and they are unhooked before they go away.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "CTestTool.h"
#include "MessageIds.h"
#include "ScriptTestSupport.h"
#include "gCMemFile.h"

namespace
{
// The data-block readers within reach of a test.
class CBlockManager : public CScriptManager
{
public:
    using CScriptManager::PrepareBinaryCommand;
    using CScriptManager::ProcessBinaryCommand;
    using CScriptManager::ProcessBinaryCommandData;
    using CScriptManager::ProcessPointsArrayCommand;
    using CScriptManager::ProcessPointsArrayData;
};

// Keeps what a finished point list hands over.
class CListReceiver : public CScriptManager::CPointListReceiverFace
{
public:
    // The points are copied out because the array belongs to the caller and is only lent for the
    // call. A later polygon replaces an earlier one, while m_nPolygons counts the calls, so a test
    // can tell an empty polygon from no call at all. The 0 lets the finishing command succeed and
    // close its block.
    long SelectPolygon(gCArray<gCRPoint>& points, long mode) override
    {
        m_aPolygon.clear();
        for (long k = 0; k < points.GetSize(); ++k)
            m_aPolygon.push_back(points[k]);
        m_nMode = mode;
        ++m_nPolygons;
        return 0;
    }
    long ApplyGradient(const CScriptManager::CScriptGradient& gradient) override
    {
        m_Gradient = gradient;
        ++m_nGradients;
        return 0;
    }
    std::vector<gCRPoint> m_aPolygon;
    long m_nMode = -1;
    int m_nPolygons = 0;
    CScriptManager::CScriptGradient m_Gradient;
    int m_nGradients = 0;
};

// An interface that keeps the commands a script hands it with bytes.
class CEventUI : public CFakeUIManager
{
public:
    // Names pile up, but the bytes are those of the last call only. They are copied because the
    // manager frees its buffer when the block closes, before the test looks at them. Narrowing
    // each unit to a char keeps the name right for plain ASCII only.
    long ProcessEventCommand(const gCString& name, CMemBlock& data) override
    {
        std::string text;
        for (long k = 0; k < name.GetLength(); ++k)
            text += char(name[k]);
        m_aNames.push_back(text);
        m_aBytes.assign(data.m_pData, data.m_pData + data.m_nCount);
        return 0;
    }
    std::vector<std::string> m_aNames;
    std::vector<unsigned char> m_aBytes;
};

// The current tool the backbone names, and the sizes it is given.
class CSizedTool : public CTestTool
{
public:
    // The list shows whether a size was set at all, which m_rSize alone cannot: setting 3 over 3
    // would look like leaving it.
    void SetToolSize(float size) override
    {
        m_aSizes.push_back(size);
        CTestTool::SetToolSize(size);
    }
    std::vector<float> m_aSizes;
};

class CToolAnswer : public gCCmdTarget
{
public:
    // The value carries the address of a tool pointer. It is written even when m_pTool is null,
    // and the answer is 0 for every message, so the lack of a tool shows only in the pointer and
    // not in the result.
    long ProcessData(uint32_t id, const void*, int64_t value, long) override
    {
        if (id == msgCurrentTool && value)
            *reinterpret_cast<CToolBase**>(value) = m_pTool;
        return 0;
    }
    CToolBase* m_pTool = nullptr;
};

class ScriptBlocksTest : public ScriptTest
{
protected:
    // A UTF-16LE file of the lines, CR LF after each.
    std::filesystem::path WriteUnits(const std::string& name, const std::vector<std::u16string>& lines)
    {
        const std::filesystem::path path = m_Folder / name;
        // Binary mode keeps the bytes as written; a text stream may turn a 0x0A byte into two on
        // some platforms and shift every unit after it.
        std::ofstream out(path, std::ios::binary);
        out.write("\xFF\xFE", 2);
        for (const std::u16string& line : lines)
            for (char16_t unit : line + u"\r\n")
            {
                // Low byte first, as the FF FE mark at the front announces: the unit 0x2541 goes
                // out as 41 25.
                out.put(char(unit & 0xFF));
                out.put(char(unit >> 8));
            }
        return path;
    }

    static std::u16string Units(const std::vector<unsigned char>& bytes)
    {
        std::u16string units;
        // A byte b is written as the unit 0x2500 + b, so 0x41 becomes 0x2541 and 0xFF becomes
        // 0x25FF. No payload unit can therefore be mistaken for a tab, a blank or the closing
        // brace.
        for (unsigned char b : bytes)
            units += char16_t(0x2500 + b);
        return units;
    }

    // The manager past the block's opening line, the binary block open
    // under the name, and the next line read as the working line.
    void OpenBlock(CBlockManager& manager, const std::filesystem::path& path, const char16_t* name)
    {
        OpenForReading(manager, path);
        ASSERT_EQ(manager.ReadLine(), 0);
        // The block is pushed before the command is prepared because a successful
        // ProcessBinaryCommand takes one entry off this stack. A failed ASSERT here leaves only
        // this helper, not the calling test.
        ASSERT_EQ(manager.m_FileState.m_CallState.PushBlock(gCString()), 0);
        ASSERT_EQ(manager.PrepareBinaryCommand(gCString(name)), 0);
        ASSERT_EQ(manager.ReadLine(), 0);
        // The data reader wants a payload unit at the very front, so the indentation has to go
        // first.
        manager.m_csLine.TrimLeft(gCString(u"\t \r\n"));
    }

    // The length comes from m_nBinaryBytes, the count of bytes decoded so far, and not from the
    // buffer's own count.
    static std::vector<unsigned char> Bytes(const CScriptManager& manager)
    {
        return std::vector<unsigned char>(manager.m_mbBinaryData.m_pData,
                                          manager.m_mbBinaryData.m_pData + manager.m_nBinaryBytes);
    }
};

TEST_F(ScriptBlocksTest, DataLinesGiveOneByteAUnitUpToTextThatIsNoData)
{
    const std::vector<unsigned char> two_hundred(200, 0x41);
    struct SRow
    {
        std::u16string m_sLine;
        std::vector<unsigned char> m_aBytes;
        long m_nResult;
        std::string m_sLeft;
    };
    const SRow rows[] = {
        {Units(two_hundred), two_hundred, 2, ""},
        {Units({0x00, 0x7F, 0xFF}), {0x00, 0x7F, 0xFF}, 2, ""},
        {Units({0x01, 0x02}) + u" }", {0x01, 0x02}, 2, "}"},
        {Units({0x05}) + u"}", {0x05}, 2, "}"},
        {u"A" + Units({0x01}), {}, 6, "A?"},
        {Units({0x09}) + u"  junk", {0x09}, 6, "junk"},
    };
    int n = 0;
    // Payload units are taken up to the first unit outside their range. A brace there ends the
    // line well with 2 and stays for the caller; other text gives 6, but the bytes before it are
    // kept, as with 0x09 in front of "junk". The row starting with A yields no byte and loses
    // nothing; its payload unit is only shown as a question mark.
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(n);
        CBlockManager manager;
        OpenBlock(manager, WriteUnits("data" + std::to_string(n++) + ".txt", {u"Tool: {", u"\t\t" + row.m_sLine, u"}"}),
                  u"Tool Data");
        EXPECT_EQ(manager.CurrentBlockID(), CScriptManager::kBlockBinaryData);
        EXPECT_EQ(manager.ProcessBinaryCommandData(), row.m_nResult);
        EXPECT_EQ(Bytes(manager), row.m_aBytes);
        EXPECT_EQ(Text(manager.m_csLine), row.m_sLeft);
    }
}

// Lines read again (by a loop around them, say) cannot make the payload
// outgrow the file: the bytes stop with 5 at the file's size.
TEST_F(ScriptBlocksTest, APayloadBeyondTheBytesLeftInTheFileStopsWithFive)
{
    CBlockManager manager;
    const std::u16string line = Units(std::vector<unsigned char>(200, 7));
    OpenBlock(manager, WriteUnits("big.txt", {u"Tool: {", line}), u"Tool Data");
    // 422 bytes from the opening line on: two lines fit, a third does not.
    for (int k = 0; k < 2; ++k)
    {
        manager.m_csLine = gCString(line.c_str());
        EXPECT_EQ(manager.ProcessBinaryCommandData(), 2);
    }
    manager.m_csLine = gCString(line.c_str());
    EXPECT_EQ(manager.ProcessBinaryCommandData(), 5);
    EXPECT_EQ(manager.m_nBinaryBytes, 400u);
}

TEST_F(ScriptBlocksTest, AnUnknownBlockNameReachesTheInterfaceWithItsBytes)
{
    CEventUI ui;
    CScopedUIModule scoped(&ui);
    CBlockManager manager;
    OpenBlock(manager, WriteUnits("event.txt", {u"Layer Thing: {", Units({1, 2, 3}), u"}"}), u"Layer Thing");
    ASSERT_EQ(manager.ProcessBinaryCommandData(), 2);
    // Taken before the finish, to show that it removes exactly the one entry OpenBlock pushed.
    const size_t blocks = manager.m_FileState.m_CallState.m_aBlocks.size();
    EXPECT_EQ(manager.ProcessBinaryCommand(), 0);
    EXPECT_EQ(ui.m_aNames, std::vector<std::string>{"Layer Thing"});
    EXPECT_EQ(ui.m_aBytes, (std::vector<unsigned char>{1, 2, 3}));
    // The block closed: its bytes freed, the enclosing block current again.
    EXPECT_EQ(manager.m_FileState.m_CallState.m_aBlocks.size(), blocks - 1);
    EXPECT_EQ(manager.CurrentBlockID(), CScriptManager::kBlockNeutral);
    EXPECT_EQ(manager.m_nBinaryBytes, 0u);
}

TEST_F(ScriptBlocksTest, ToolDataLoadsTheSettingsAndScalesALoadedSize)
{
    CSizedTool tool;
    tool.m_rSize = 3.0f;
    CToolAnswer answer;
    // The backbone passes messages on to this answer, which is how the manager asks for the
    // current tool.
    m_Backbone.m_pForward = &answer;

    // Without a current tool the block fails and stays open.
    {
        CBlockManager manager;
        OpenBlock(manager, WriteUnits("none.txt", {u"Tool: {", Units({1}), u"}"}), u"Tool Data");
        ASSERT_EQ(manager.ProcessBinaryCommandData(), 2);
        EXPECT_EQ(manager.ProcessBinaryCommand(), 6);
        EXPECT_EQ(manager.CurrentBlockID(), CScriptManager::kBlockBinaryData);
    }
    answer.m_pTool = &tool;

    // Settings saved at size 10, played with the script's scales 2 and 2.
    CTestTool source(tool.Type());
    source.m_rSize = 10.0f;
    gCMemFile saved;
    ASSERT_EQ(source.SaveToolData(saved), 0);
    // The end is set by the file's size, since the memory block behind it may be larger than what
    // was written.
    std::vector<unsigned char> bytes(saved.GetBlock()->m_pData, saved.GetBlock()->m_pData + saved.GetSize());
    {
        CBlockManager manager;
        OpenBlock(manager, WriteUnits("sized.txt", {u"Tool: {", Units(bytes), u"}"}), u"Tool Data");
        manager.m_Transform.m_rScaleX = 2.0f;
        manager.m_Transform.m_rScaleY = 2.0f;
        ASSERT_EQ(manager.ProcessBinaryCommandData(), 2);
        EXPECT_EQ(manager.ProcessBinaryCommand(), 0);
        // The saved 10 times 2 gives 20. The two scales are equal, so this does not show how
        // unlike ones would combine.
        EXPECT_EQ(tool.m_aSizes, std::vector<float>{20.0f});
        // The count runs over the whole test, so 1 also shows that the failed block above
        // announced no settings.
        EXPECT_EQ(m_Backbone.CountOf(msgToolSettingsLoaded), 1);
    }

    // Data that carry no size (they end after the tool's type) keep it.
    tool.m_aSizes.clear();
    tool.m_rSize = 3.0f;
    {
        CBlockManager manager;
        OpenBlock(manager, WriteUnits("unsized.txt", {u"Tool: {", Units({bytes[0], bytes[1], bytes[2], bytes[3]}), u"}"}),
                  u"Tool Data");
        ASSERT_EQ(manager.ProcessBinaryCommandData(), 2);
        EXPECT_EQ(manager.ProcessBinaryCommand(), 0);
        EXPECT_TRUE(tool.m_aSizes.empty());
        EXPECT_EQ(tool.m_rSize, 3.0f);
    }
    // The answer is a local of this test, while the backbone belongs to the fixture and outlives
    // it.
    m_Backbone.m_pForward = nullptr;
}

class ScriptPointListTest : public ScriptBlocksTest
{
protected:
    // The receiver pointer is static, so every manager in the test hands its lists here. The
    // destructor clears it, or the next test's managers would call into a destroyed fixture.
    ScriptPointListTest() { CScriptManager::m_pPointListReceiver = &m_Receiver; }
    ~ScriptPointListTest() override { CScriptManager::m_pPointListReceiver = nullptr; }

    // Each line read in turn, then the closing brace: the results.
    std::vector<long> Feed(CBlockManager& manager, const std::vector<std::u16string>& lines)
    {
        // Feeding goes on after a failure and keeps one result for each line, so a caller can
        // compare the whole sequence.
        std::vector<long> results;
        for (const std::u16string& line : lines)
        {
            manager.m_csLine = gCString(line.c_str());
            results.push_back(manager.ProcessPointsArrayData());
        }
        return results;
    }
    CListReceiver m_Receiver;
};

// The announced count is of points as written, and the closing point comes on top: three written
// points become four, while four whose last equals the first stay four. Two points where three
// were announced pass line by line with 2; the shortage shows only at the finish, which gives 6
// and hands nothing over.
TEST_F(ScriptPointListTest, APolygonIsClosedUnlessItIsAlready)
{
    struct SRow
    {
        long m_nAnnounced;
        std::vector<std::u16string> m_aLines;
        long m_nResult;
        size_t m_nPoints;
    };
    const SRow rows[] = {
        // Two points on one line are both read.
        {3, {u"(0, 0), (10, 0)", u"  (10, 10)"}, 0, 4},
        {4, {u"(0, 0) (10, 0)", u"(10, 10)", u"(0, 0)"}, 0, 4},
        {3, {u"(0, 0), (10, 0)"}, 6, 0},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.m_nAnnounced * 10 + long(row.m_aLines.size()));
        CBlockManager manager;
        // The receiver is shared by the rows, and the refused one would otherwise still show the
        // polygon before it.
        m_Receiver.m_aPolygon.clear();
        ASSERT_EQ(manager.OpenPointsArray(gCString(u"Selection Polygon"), row.m_nAnnounced, 0), 0);
        for (long r : Feed(manager, row.m_aLines))
            EXPECT_EQ(r, 2);
        EXPECT_EQ(manager.ProcessPointsArrayCommand(), row.m_nResult);
        ASSERT_EQ(m_Receiver.m_aPolygon.size(), row.m_nPoints);
        if (row.m_nPoints)
        {
            EXPECT_EQ(m_Receiver.m_aPolygon.back().x, 0.0f);
            EXPECT_EQ(m_Receiver.m_aPolygon.back().y, 0.0f);
            EXPECT_EQ(m_Receiver.m_aPolygon[2].x, 10.0f);
            EXPECT_EQ(m_Receiver.m_aPolygon[2].y, 10.0f);
        }
        // A refused list keeps its block open.
        EXPECT_EQ(manager.CurrentBlockID(),
                  row.m_nResult ? CScriptManager::kBlockPointsArray : CScriptManager::kBlockNeutral);
    }
}

// No points at all are excused, although five were announced, while a list that is partly there is
// refused.
TEST_F(ScriptPointListTest, AnEmptyPolygonClosesItsBlockAndSelectsNothing)
{
    CBlockManager manager;
    ASSERT_EQ(manager.OpenPointsArray(gCString(u"Selection Polygon"), 5, 0), 0);
    EXPECT_EQ(Feed(manager, {u"}"}), std::vector<long>{2});
    EXPECT_EQ(manager.ProcessPointsArrayCommand(), 0);
    EXPECT_EQ(m_Receiver.m_nPolygons, 0);
    EXPECT_EQ(manager.CurrentBlockID(), CScriptManager::kBlockNeutral);
    EXPECT_TRUE(manager.m_FileState.m_CallState.m_aBlocks.empty());
}

TEST_F(ScriptPointListTest, AnnouncedCountsBelowZeroOrBeyondReasonAreRefusedFirst)
{
    // The two calls put the count in different places: the gradient has its second count tried and
    // the polygon its first. Refusal comes before a block is pushed, so nothing has to be undone
    // afterwards.
    for (long count : {-1L, long(CScriptManager::kMaxListPoints) + 1, 0x7FFFFFFFL})
    {
        CBlockManager manager;
        EXPECT_EQ(manager.OpenPointsArray(gCString(u"Gradient"), 1, count), 6);
        EXPECT_EQ(manager.OpenPointsArray(gCString(u"Selection Polygon"), count, 0), 6);
        EXPECT_TRUE(manager.m_FileState.m_CallState.m_aBlocks.empty());
        EXPECT_EQ(manager.CurrentBlockID(), CScriptManager::kBlockNeutral);
    }
}

TEST_F(ScriptPointListTest, GradientEntriesAreCheckedOneByOne)
{
    struct SRow
    {
        std::u16string m_sLine;
        long m_nResult;
    };
    // The first four rows each spoil one thing: a type of 3, no midpoint, no colour, an unknown
    // key. The last has the same form with all of it right and gives 2, so the refusals come from
    // the entry's contents.
    const SRow rows[] = {
        {u" (Type: 3 RGB: (1, 0, 0) Pos: 0 Mid: 0.5)", 6},
        {u" (Type: 0 RGB: (1, 0, 0) Pos: 0.2)", 6},
        {u" (Type: 0 Pos: 0.2 Mid: 0.5)", 6},
        {u" (Shade: 1 Pos: 0.2 Mid: 0.5)", 6},
        {u" (Type: 0 RGB: (1, 0, 0) Pos: 0.2 Mid: 0.5)", 2},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(Text(gCString(row.m_sLine.c_str())));
        CBlockManager manager;
        ASSERT_EQ(manager.OpenPointsArray(gCString(u"Gradient"), 1, 0), 0);
        EXPECT_EQ(Feed(manager, {row.m_sLine}), std::vector<long>{row.m_nResult});
    }
}

TEST_F(ScriptPointListTest, AGradientListBecomesTheCurrentGradientWithItsValuesHeldInRange)
{
    CBlockManager manager;
    // Two colour points and one alpha point are announced. Values out of range are moved to the
    // nearest end and not refused: position 1.5 becomes 1, -1 becomes 0 and blue 2 becomes 1. The
    // midpoint may be an expression, here 0.25 + 0.25 = 0.5, and a colour and an alpha entry may
    // share a line.
    ASSERT_EQ(manager.OpenPointsArray(gCString(u"Gradient"), 2, 1), 0);
    EXPECT_EQ(Feed(manager, {u" (Type: 1 RGB: (1, 0.5, 2) Pos: 1.5 Mid: (0.25 + 0.25))",
                             u" (Type: 0 RGB: (0, 0, 0) Pos: -1 Mid: 0.3), (Alpha: 0.5 Pos: 0.5 Mid: 0.5)"}),
              (std::vector<long>{2, 2}));
    // A third colour point beyond the two announced.
    EXPECT_EQ(Feed(manager, {u" (Type: 0 RGB: (0, 0, 0) Pos: 0 Mid: 0.5)"}), std::vector<long>{6});
    // The surplus entry was refused on its own and did not spoil the list: the finish still
    // succeeds with the two points read before it.
    EXPECT_EQ(manager.ProcessPointsArrayCommand(), 0);
    ASSERT_EQ(m_Receiver.m_nGradients, 1);
    const CScriptManager::CScriptGradient& g = m_Receiver.m_Gradient;
    ASSERT_EQ(g.m_aColourPoints.size(), 2u);
    ASSERT_EQ(g.m_aAlphaPoints.size(), 1u);
    EXPECT_EQ(g.m_aColourPoints[0].m_nType, 1u);
    EXPECT_FLOAT_EQ(g.m_aColourPoints[0].m_rPosition, 1.0f);
    EXPECT_FLOAT_EQ(g.m_aColourPoints[0].m_rMidpoint, 0.5f);
    EXPECT_FLOAT_EQ(g.m_aColourPoints[0].m_rGreen, 0.5f);
    EXPECT_FLOAT_EQ(g.m_aColourPoints[0].m_rBlue, 1.0f);
    EXPECT_FLOAT_EQ(g.m_aColourPoints[1].m_rPosition, 0.0f);
    EXPECT_FLOAT_EQ(g.m_aColourPoints[1].m_rMidpoint, 0.3f);
    EXPECT_FLOAT_EQ(g.m_aAlphaPoints[0].m_rOpacity, 0.5f);
    EXPECT_NE(g.m_aColourPoints[0].m_nID, g.m_aColourPoints[1].m_nID);
    EXPECT_EQ(manager.CurrentBlockID(), CScriptManager::kBlockNeutral);
}

TEST_F(ScriptPointListTest, AGradientShortOfItsAnnouncedPointsIsNotApplied)
{
    CBlockManager manager;
    ASSERT_EQ(manager.OpenPointsArray(gCString(u"Gradient"), 2, 0), 0);
    EXPECT_EQ(Feed(manager, {u" (Type: 0 RGB: (0, 0, 0) Pos: 0 Mid: 0.5)"}), std::vector<long>{2});
    // One point of two gives 6 and leaves the block open, just as with a short polygon.
    EXPECT_EQ(manager.ProcessPointsArrayCommand(), 6);
    EXPECT_EQ(m_Receiver.m_nGradients, 0);
    EXPECT_EQ(manager.CurrentBlockID(), CScriptManager::kBlockPointsArray);
}
} // namespace
