// Replay of a painting resize and quarter turn, the current gradient, the
// current fill texture and a stylus input's effect: each handler given the
// recorded command as the dispatch hands it over, the backbone's requests
// read while their payloads still live.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "CGradientManager.h"
#include "CTextureFillManager.h"
#include "CToolBase.h"
#include "MessageIds.h"
#include "SDocResize.h"
#include "ScriptTestSupport.h"

namespace
{
// The command as ASCII, for the failure messages.
std::string PaintingTrace(const char16_t* text)
{
    std::string out;
    // Works unit by unit, so a character outside ASCII shows as one '?' and a surrogate pair as
    // two. The text must be non-null and end in a zero unit.
    for (; *text; ++text)
        out += *text < 0x80 ? char(*text) : '?';
    return out;
}

// Makes the block handlers callable from outside the class, so that the fixture and the tests can
// drive a block step by step without a script file.
class CPaintingReplayManager : public CScriptManager
{
public:
    using CScriptManager::ProcessBinaryCommand;
    using CScriptManager::ProcessPointsArrayCommand;
    using CScriptManager::ProcessPointsArrayData;
};

// Copies what each request carried, and answers the resize and the turn
// with m_nGeometryResult.
class CPaintingPayloads : public gCCmdTarget
{
public:
    // A zero flag is answered with 0 before the value is looked at. Otherwise the meaning of the
    // value depends on the id: an address for the resize, gradient, texture and effect, a plain
    // number for the turn. Ids not listed are answered with 0 and leave no trace.
    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        if (!flag)
            return 0;
        // Converted for every id but dereferenced only in the cases whose value is an address; the
        // turn stores the number itself.
        const void* at = reinterpret_cast<const void*>(static_cast<intptr_t>(value));
        switch (id)
        {
        case msgResizeDocument:
            m_aResizes.push_back(*static_cast<const SDocResize*>(at));
            return m_nGeometryResult;
        case msgRotatePainting90:
            m_aTurns.push_back(value);
            return m_nGeometryResult;
        case msgCurrentGradient:
        {
            // The value points to a pointer to the gradient, hence the double dereference. The
            // gradient's contents are copied here because the tests read them after the request
            // has returned.
            CGradientManager::CQKGradient copy;
            (void)copy.Copy(**static_cast<CGradientManager::CQKGradient* const*>(at));
            m_aGradients.push_back(copy);
            return 0;
        }
        case msgFillTexture:
        {
            // Again a pointer to a pointer. Only the name and whether an image came along are
            // kept, so nothing recorded refers to the image afterwards.
            const CTextureFillManager::CTexture* texture = *static_cast<CTextureFillManager::CTexture* const*>(at);
            m_aTextures.push_back(texture->m_csTextureName);
            m_aTextureImages.push_back(texture->m_pImage != nullptr);
            return 0;
        }
        case msgToolInputEffect:
            m_aEffects.push_back(*static_cast<const CToolBase::SInputEffectRecord*>(at));
            return 0;
        }
        return 0;
    }

    std::vector<SDocResize> m_aResizes;
    std::vector<int64_t> m_aTurns;
    std::vector<CGradientManager::CQKGradient> m_aGradients;
    std::vector<gCString> m_aTextures;
    // Runs parallel to m_aTextures: entry k tells whether texture k arrived with an image.
    std::vector<bool> m_aTextureImages;
    std::vector<CToolBase::SInputEffectRecord> m_aEffects;
    // Zero stands for success; a test sets another value to make the resize and the turn fail.
    long m_nGeometryResult = 0;
};

class ScriptPaintingReplayTest : public ScriptTest
{
protected:
    // Requests reaching the fixture's backbone are passed on to m_Payloads, which is where the
    // tests look for what a handler sent.
    ScriptPaintingReplayTest() { m_Backbone.m_pForward = &m_Payloads; }
    ~ScriptPaintingReplayTest() override
    {
        // The global scale is static and outlives the manager, so a test that changes it would
        // otherwise alter the scale seen by the tests run after it.
        CScriptManager::CTransformState::rGlobalScaleX = 1.0f;
        CScriptManager::CTransformState::rGlobalScaleY = 1.0f;
    }

    static gCString Line(const char16_t* text) { return gCString(text); }

    // The point-list lines up to the closing brace, then the block's close.
    long FeedPoints(CPaintingReplayManager& manager, const std::vector<std::u16string>& lines)
    {
        for (const std::u16string& line : lines)
        {
            // ProcessPointsArrayData takes no argument; it finds its line in m_csLine, which
            // therefore has to be set before each call.
            manager.m_csLine = gCString(line.c_str());
            // A result of 2 means carry on. Any other result is handed back at once, so the
            // block's close runs only if each line, the brace included, answered 2.
            if (long r = manager.ProcessPointsArrayData(); r != 2)
                return r;
        }
        return manager.ProcessPointsArrayCommand();
    }

    CPaintingPayloads m_Payloads;
    CPaintingReplayManager m_Manager;
};

// With a scale of 0.5, 800 x 600 at (10, 10) is sent as 400 x 300 at (5, 5), while the stretched
// row keeps its recorded numbers. The third row pins the rounding: 2.5 must give 3, which rounding
// to even would miss, and -1.5 must give -2, which adding a half and flooring would miss.
TEST_F(ScriptPaintingReplayTest, AResizeFollowsTheReplayScaleUnlessThePictureIsStretched)
{
    struct SRow
    {
        const char16_t* m_pszCommand;
        int32_t m_nWidth, m_nHeight, m_nOffX, m_nOffY, m_fStretch;
    };
    const SRow rows[] = {
        {u"PaintingResize Width: 800 Height: 600 DPI: 150 Units: 1 Stretch: NO StretchType: 0 Off: (10, 10)", 400,
         300, 5, 5, 0},
        {u"PaintingResize Width: 800 Height: 600 DPI: 150 Units: 1 Stretch: YES StretchType: 1 Off: (10, 10)", 800,
         600, 10, 10, 1},
        // Halves round away from zero: 5 * 0.5 and -3 * 0.5.
        {u"PaintingResize Width: 801 Height: 5 DPI: 150 Units: 1 Stretch: NO StretchType: 0 Off: (-3, 3)", 401, 3,
         -2, 2, 0},
    };
    // Transform 0.25 and global 2: a replay scale of 0.5.
    m_Manager.m_Transform.m_rScaleX = m_Manager.m_Transform.m_rScaleY = 0.25f;
    CScriptManager::CTransformState::rGlobalScaleX = CScriptManager::CTransformState::rGlobalScaleY = 2.0f;
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(PaintingTrace(row.m_pszCommand));
        // Emptied for each row so that entry 0 below belongs to the command just run.
        m_Payloads.m_aResizes.clear();
        ASSERT_EQ(m_Manager.ProcessPaintingResize(Line(row.m_pszCommand)), 0);
        ASSERT_EQ(m_Payloads.m_aResizes.size(), 1u);
        const SDocResize& sent = m_Payloads.m_aResizes[0];
        EXPECT_EQ(sent.m_nWidth, row.m_nWidth);
        EXPECT_EQ(sent.m_nHeight, row.m_nHeight);
        EXPECT_EQ(sent.m_ptOffset.x, row.m_nOffX);
        EXPECT_EQ(sent.m_ptOffset.y, row.m_nOffY);
        EXPECT_EQ(sent.m_fStretch, row.m_fStretch);
        // The resolution is never scaled.
        EXPECT_FLOAT_EQ(sent.m_rDPI, 150.0f);
        EXPECT_EQ(sent.m_nUnits, 1);
    }
}

TEST_F(ScriptPaintingReplayTest, AResizeLackingAFieldIsRefusedAndSendsNothing)
{
    const std::u16string fields[] = {u"Width: 800", u"Height: 600", u"DPI: 72", u"Units: 0", u"Stretch: NO",
                                     u"StretchType: 0"};
    // Each pass drops the field at index left; the last pass, with left equal to the number of
    // fields, drops none and is the one complete command. When "Stretch:" is dropped,
    // "StretchType:" is still there and must not be taken for it.
    for (size_t left = 0; left <= std::size(fields); ++left)
    {
        std::u16string command = u"PaintingResize";
        for (size_t k = 0; k < std::size(fields); ++k)
            if (k != left)
                command += u"\t" + fields[k];
        SCOPED_TRACE(left);
        if (left < std::size(fields))
            EXPECT_EQ(m_Manager.ProcessPaintingResize(gCString(command.c_str())), 6);
        else
        {
            // Checked just before the complete command is run, so one look covers all the refusals
            // of the earlier passes.
            EXPECT_TRUE(m_Payloads.m_aResizes.empty());
            ASSERT_EQ(m_Manager.ProcessPaintingResize(gCString(command.c_str())), 0);
        }
    }
    // Without "Off:" the canvas keeps its top-left corner.
    ASSERT_EQ(m_Payloads.m_aResizes.size(), 1u);
    EXPECT_EQ(m_Payloads.m_aResizes[0].m_ptOffset.x, 0);
    EXPECT_EQ(m_Payloads.m_aResizes[0].m_ptOffset.y, 0);
}

TEST_F(ScriptPaintingReplayTest, AFailedResizeOrTurnStopsTheScript)
{
    // Differs from both 0 for success and the 6 returned for a malformed command, so a 5 coming
    // back can only be the backbone's own answer passed through.
    m_Payloads.m_nGeometryResult = 5;
    EXPECT_EQ(m_Manager.ProcessPaintingResize(
                  Line(u"PaintingResize Width: 80 Height: 60 DPI: 72 Units: 0 Stretch: YES StretchType: 0")),
              5);
    EXPECT_EQ(m_Manager.ProcessPaintingRotate90(Line(u"PaintingRotate90")), 5);
}

TEST_F(ScriptPaintingReplayTest, ATurnIsClockwiseUnlessRecordedOtherwise)
{
    ASSERT_EQ(m_Manager.ProcessPaintingRotate90(Line(u"PaintingRotate90")), 0);
    ASSERT_EQ(m_Manager.ProcessPaintingRotate90(Line(u"PaintingRotate90 Clockwise: NO")), 0);
    ASSERT_EQ(m_Manager.ProcessPaintingRotate90(Line(u"PaintingRotate90 Clockwise: YES")), 0);
    // The turn travels as a bare number: 0 for clockwise, also when the field is missing, and 1
    // for "Clockwise: NO".
    EXPECT_EQ(m_Payloads.m_aTurns, (std::vector<int64_t>{0, 1, 0}));
}

TEST_F(ScriptPaintingReplayTest, AGradientsSmoothnessIsHeldToZeroToOne)
{
    struct SRow
    {
        const char16_t* m_pszSmooth;
        float m_rExpected;
    };
    // Values beyond either end are clamped, 1.7 to 1 and -0.2 to 0; a missing field counts as 1,
    // and 0.4 passes unchanged.
    const SRow rows[] = {{u"Smooth: 1.7 ", 1.0f}, {u"Smooth: -0.2 ", 0.0f}, {u"", 1.0f}, {u"Smooth: 0.4 ", 0.4f}};
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(PaintingTrace(row.m_pszSmooth));
        m_Payloads.m_aGradients.clear();
        const std::u16string command = std::u16string(u"CurrentGradient Name: \"Dusk\" ") + row.m_pszSmooth +
                                       u"ColourPointCount: 1 AlphaPointCount: 1 Points: {";
        ASSERT_EQ(m_Manager.ProcessGradient(gCString(command.c_str())), 0);
        // One colour line and one alpha line, matching the two counts in the header. The header
        // alone sends no gradient; the request is expected once the list has been closed.
        ASSERT_EQ(FeedPoints(m_Manager, {u"(Type: 0 RGB: (1, 0, 0) Pos: 0.25 Mid: 0.5)",
                                         u"(Alpha: 0.5 Pos: 0.75 Mid: 0.5)", u"}"}),
                  0);
        ASSERT_EQ(m_Payloads.m_aGradients.size(), 1u);
        const CGradientManager::CQKGradient& sent = m_Payloads.m_aGradients[0];
        EXPECT_FLOAT_EQ(sent.m_rSmoothness, row.m_rExpected);
        EXPECT_TRUE(sent.m_csName == gCString(u"Dusk"));
        ASSERT_EQ(sent.m_aColourPoints.GetSize(), 1);
        ASSERT_EQ(sent.m_aAlphaPoints.GetSize(), 1);
        EXPECT_FLOAT_EQ(sent.m_aColourPoints[0].m_rPosition, 0.25f);
        EXPECT_FLOAT_EQ(sent.m_aColourPoints[0].m_Colour.x, 1.0f);
        EXPECT_EQ(sent.m_aColourPoints[0].m_nColourSource, 0);
        EXPECT_FLOAT_EQ(sent.m_aAlphaPoints[0].m_rOpacity, 0.5f);
        // The same manager takes the next row's header, so the block must be closed again by now.
        EXPECT_EQ(m_Manager.CurrentBlockID(), CScriptManager::kBlockNeutral);
    }
}

TEST_F(ScriptPaintingReplayTest, AGradientThatIsShortOfItsPointsOrHasNoListChangesNothing)
{
    ASSERT_EQ(m_Manager.ProcessGradient(
                  Line(u"CurrentGradient Name: \"G\" ColourPointCount: 3 AlphaPointCount: 0 Points: {")),
              0);
    // The header promises three colour points and the list closes after two, which is refused with
    // 6 instead of sending a shorter gradient.
    EXPECT_EQ(FeedPoints(m_Manager, {u"(Type: 1 RGB: (0, 0, 0) Pos: 0 Mid: 0.5)",
                                     u"(Type: 1 RGB: (1, 1, 1) Pos: 1 Mid: 0.5)", u"}"}),
              6);
    // Without a point list no block opens.
    CPaintingReplayManager fresh;
    // Accepted with 0 although nothing is made current. The manager is a new one so that the
    // refused list above cannot influence the block state checked next.
    EXPECT_EQ(fresh.ProcessGradient(Line(u"CurrentGradient Name: \"G\" ColourPointCount: 0 Smooth: 0.5")), 0);
    EXPECT_EQ(fresh.CurrentBlockID(), CScriptManager::kBlockNeutral);
    // "Points:" that opens no block.
    EXPECT_EQ(m_Manager.ProcessGradient(Line(u"CurrentGradient ColourPointCount: 0 Points: x")), 6);
    EXPECT_TRUE(m_Payloads.m_aGradients.empty());
}

TEST_F(ScriptPaintingReplayTest, AFillTextureWithoutImageIsMadeCurrentByName)
{
    EXPECT_EQ(m_Manager.ProcessFillTexture(Line(u"CurrentFillTexture Name: \"Burlap\"")), 0);
    ASSERT_EQ(m_Payloads.m_aTextures.size(), 1u);
    EXPECT_TRUE(m_Payloads.m_aTextures[0] == gCString(u"Burlap"));
    // The texture is sent with a null image, leaving the name as the only means of finding it.
    EXPECT_FALSE(m_Payloads.m_aTextureImages[0]);
    // "Image:" that opens no block.
    EXPECT_EQ(m_Manager.ProcessFillTexture(Line(u"CurrentFillTexture Name: \"B\" Image: none")), 6);
    // Still only the request for "Burlap": the refused command added none.
    EXPECT_EQ(m_Payloads.m_aTextures.size(), 1u);
}

TEST_F(ScriptPaintingReplayTest, AFillTextureImageThatCannotBeReadEndsItsBlockAndChangesNothing)
{
    // With an image block to follow, the header only opens the block; the final check shows that
    // it must not send the texture early.
    ASSERT_EQ(m_Manager.ProcessFillTexture(Line(u"CurrentFillTexture Name: \"Burlap\" Image: {")), 0);
    EXPECT_EQ(m_Manager.CurrentBlockID(), CScriptManager::kBlockBinaryData);
    // Bytes that are no image.
    ASSERT_TRUE(m_Manager.m_mbBinaryData.Resize(4, 0));
    // The buffer and its byte count are filled by hand, in place of decoding data lines, before
    // the block's close is called directly.
    m_Manager.m_nBinaryBytes = 4;
    // Any non-zero result will do, as the test does not depend on which error the image reading
    // reports.
    EXPECT_NE(m_Manager.ProcessBinaryCommand(), 0);
    EXPECT_TRUE(m_Payloads.m_aTextures.empty());
}

TEST_F(ScriptPaintingReplayTest, AStylusEffectNeedsAToolAndASetting)
{
    struct SRow
    {
        const char16_t* m_pszCommand;
        size_t m_nSent;
    };
    // A zero tool or a zero setting is skipped, not refused: the handler still returns 0, so the
    // script goes on, but no request is sent.
    const SRow rows[] = {
        {u"ToolSettingEffect Input: 2 ToolID: 0 ToolProp: 7 Effect: 0.5", 0},
        {u"ToolSettingEffect Input: 2 ToolID: 12 ToolProp: 0 Effect: 0.5", 0},
        {u"ToolSettingEffect Input: 2 ToolID: 12 ToolProp: 7 Effect: 0.5", 1},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(PaintingTrace(row.m_pszCommand));
        m_Payloads.m_aEffects.clear();
        EXPECT_EQ(m_Manager.ProcessToolSettingEffect(Line(row.m_pszCommand)), 0);
        EXPECT_EQ(m_Payloads.m_aEffects.size(), row.m_nSent);
    }
    const CToolBase::SInputEffectRecord& sent = m_Payloads.m_aEffects[0];
    EXPECT_EQ(sent.m_nToolType, 12);
    // The recorded "Input: 2" has to arrive as the rotation input.
    EXPECT_EQ(sent.m_nInputType, CToolBase::kInputRotation);
    EXPECT_EQ(sent.m_nSettingID, 7u);
    EXPECT_FLOAT_EQ(sent.m_rAmount, 0.5f);
}
} // namespace
