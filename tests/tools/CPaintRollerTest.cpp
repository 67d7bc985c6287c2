/*
 * Drives a CPaintRoller directly, mostly one head cell or one surface cell at a time, and compares
 * the results with values computed in the tests. The fixture prepares the tool once. Tests then
 * fill or load the head cells at the two segment ends, let cells pick paint up through
 * MixCellFromSurface or MixFromSurface, and lay paint with PutToSurface. Those steps share the
 * roller's segment ends, noise position, pressure and reversal flag, so each test sets the ones it
 * depends on before the call. The later tests cover settings, stored tool data and the noise
 * function.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "CPaintCell.h"
#include "CPaintRoller.h"
#include "StrokeTestSupport.h"
#include "gCMemFile.h"

namespace
{
class RollerTest : public CStrokeTest
{
protected:
    RollerTest()
    {
        roller.InitializeTool();
        roller.m_pCanvas = &canvas;
        // Both ends get an empty paper range, and the input effects are worked out once here
        // because most tests call the laying and mixing steps without a real stroke.
        for (CToolBase::CSegInterp* s : {&roller.m_segStart, &roller.m_segEnd})
            s->m_nPaperMin = s->m_nPaperMax = 0;
        roller.CalcInputEffectsBeforeStrokeSegment();
    }

    // Every head cell: opaque colour, the height to deposit and the load.
    void FillHead(CPixel colour, uint32_t height, uint32_t load)
    {
        // Both ends get identical cells, so the position along the segment does not change what is
        // laid. The load sits in the upper 16 bits and the height in the lower: load 100 and
        // height 2000 give 0x006407D0. A height above 65535 would spill into the load.
        for (CToolBase::CSegInterp* s : {&roller.m_segStart, &roller.m_segEnd})
            for (CToolBase::CHeadCell& h : s->m_aHead)
                h = CToolBase::CHeadCell{colour, load << 16 | height, 250, 0};
    }

    // The cell is taken by value: PutToSurface changes this copy, which is returned, and the
    // caller's cell stays as it was. The same pressure goes to both ends, so it too is constant
    // along the segment. The kind and pressure stay set on the roller afterwards.
    CPaintCell Lay(CPaintCell cell, int32_t kind, float t, float y, float pressure = 0.5f, float width = 60.0f)
    {
        roller.m_nSegmentKind = kind;
        roller.m_segStart.m_Point.m_rPressure = roller.m_segEnd.m_Point.m_rPressure = pressure;
        (void)roller.PutToSurface(cell, 0, gCRPoint(t, y), width, 256);
        return cell;
    }

    // Packs the colour above the cell's second word, so that one comparison covers both.
    static uint64_t Word(const CPaintCell& c) { return uint64_t(c.m_pxColour.Value()) << 32 | c.SecondWord(); }

    CPaintRoller roller;
};

TEST_F(RollerTest, TheHeadRampsOverFiveCellsAtOneEndAndFourAtTheOther)
{
    // The expected deposit curve rises steeply: a ramp value of 0.2 becomes 0.194 and gives about
    // 0.885, while a full 1.0 becomes 0.97 and gives about 0.959.
    auto deposit = [](float x)
    {
        x *= 0.97f;
        return 0.96f * x / ((1.0f - x) * -0.97959185f + 1.0f);
    };
    const float ramp[] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f};
    for (int k = 0; k < 5; ++k)
        EXPECT_FLOAT_EQ(roller.m_aHeadPairs[k][0], deposit(ramp[k])) << k;
    // Cells 116 to 119 step down through 0.6, 0.4, 0.2 and 0. Cell 115, where an even ramp would
    // have 0.8, already has the full value, which is checked next.
    for (int k = 116; k < 120; ++k)
        EXPECT_FLOAT_EQ(roller.m_aHeadPairs[k][0], deposit(float(119 - k) / 5.0f)) << k;
    EXPECT_FLOAT_EQ(roller.m_aHeadPairs[115][0], roller.m_aHeadPairs[60][0]);
    EXPECT_NEAR(roller.m_aHeadPairs[60][0], 0.959f, 1e-3f);
    // The second number of a pair is the pick-up share. It runs opposite to the deposit: small in
    // the middle of the head and 1 at both ends.
    EXPECT_NEAR(roller.m_aHeadPairs[60][1], 0.060f, 1e-3f);
    EXPECT_FLOAT_EQ(roller.m_aHeadPairs[0][1], 1.0f);
    EXPECT_FLOAT_EQ(roller.m_aHeadPairs[119][1], 1.0f);
}

TEST_F(RollerTest, OnlyCapsCornersAndDabsAreRagged)
{
    FillHead(CPixel(0xFF3060C0u), 2000, 100);
    // A body segment lays the same band whatever the noise position; every
    // other kind breaks its edge up by the noise there.
    for (int32_t kind = -1; kind <= 4; ++kind)
    {
        long differing = 0;
        for (int j = 0; j <= 40; ++j)
        {
            // Each position across the band is laid twice on an empty cell with only the noise
            // position changed, so a differing word can come only from the noise.
            roller.m_nSmoothNoiseX = 0;
            const uint64_t a = Word(Lay(CPaintCell(), kind, 0.5f, float(j) / 40.0f));
            roller.m_nSmoothNoiseX = 777777;
            const uint64_t b = Word(Lay(CPaintCell(), kind, 0.5f, float(j) / 40.0f));
            differing += a != b;
        }
        // The other kinds need to differ at only some of the 41 positions, since the noise need
        // not alter every one.
        if (kind == CToolBase::kSegmentBody)
            EXPECT_EQ(differing, 0);
        else
            EXPECT_GT(differing, 0) << kind;
    }
}

TEST_F(RollerTest, NoLoadAddsNoHeightAndWetsNothing)
{
    roller.m_rPaintLoad = 0.0f;
    roller.LoadToolHead();
    for (const CToolBase::CHeadCell& h : roller.m_segEnd.m_aHead)
        EXPECT_EQ(h.m_nHeightLoad >> 16, 0u);
    CPaintCell dry;
    dry.m_pxColour = CPixel(0xFF808080u);
    // The head is also passed over dry paint before laying, so the test covers colour picked up
    // from a dry surface as well as an unloaded head.
    for (int k = 0; k < CToolBase::kHeadCells; ++k)
        roller.MixCellFromSurface(&dry, &roller.m_segEnd.m_aHead[k], k);
    // MixCellFromSurface worked on the end head only. Copying it to the start keeps the older
    // start head from mixing into the result.
    roller.m_segStart = roller.m_segEnd;
    for (int32_t kind : {CToolBase::kSegmentBody, CToolBase::kSegmentEndCap})
        for (int j = 0; j <= 10; ++j)
        {
            const CPaintCell c = Lay(CPaintCell(), kind, 0.5f, float(j) / 10.0f, 0.2f);
            EXPECT_EQ(c.m_nHeight, 0) << j;
            EXPECT_FALSE(c.IsWet()) << j;
        }
}

TEST_F(RollerTest, FullPressureAddsNoBody)
{
    FillHead(CPixel(0xFF3060C0u), 3000, 100);
    // A pressure above 1 must behave like 1, not turn the added height negative or wrap it round.
    for (float pressure : {1.0f, 1.3f})
    {
        const CPaintCell c = Lay(CPaintCell(), CToolBase::kSegmentBody, 0.5f, 0.5f, pressure);
        EXPECT_EQ(c.m_nHeight, 0) << pressure;
        EXPECT_FALSE(c.IsWet()) << pressure;
    }
    // The same head at a lower pressure does add wet height, which shows that the zeros above come
    // from the pressure and not from an empty head.
    const CPaintCell soft = Lay(CPaintCell(), CToolBase::kSegmentBody, 0.5f, 0.5f, 0.3f);
    EXPECT_GT(soft.m_nHeight, 0);
    EXPECT_TRUE(soft.IsWet());
}

TEST_F(RollerTest, PickUp)
{
    // A spent cell's alpha sinks a tenth of the way to what it picks up.
    CToolBase::CHeadCell spent{CPixel(0xC8102030u), 0, 250, 0};
    CPaintCell dry;
    dry.m_pxColour = CPixel(0x64FFFFFFu);
    roller.m_nSegmentKind = CToolBase::kSegmentBody;
    roller.MixCellFromSurface(&dry, &spent, 60);
    // The surface alpha is 0x64, or 100, and the middle cell's share is about 0.06, so w is 6. The
    // head's alpha of 200 then becomes 0.9 * 200 + 0.1 * 6 = 180.6, rounded to 181.
    const long w = std::lround(roller.m_aHeadPairs[60][1] * 100.0f);
    EXPECT_EQ(long(spent.m_pxColour.A()), std::lround(0.9 * 200.0 + 0.1 * double(w)));
    EXPECT_EQ(spent.m_nHeightLoad, 0u);

    // Off the canvas a cell pays its load and picks nothing up.
    CToolBase::CHeadCell off{CPixel(0x40102030u), 0, 250, 7};
    off.m_nHeightLoad = 500u << 16;
    roller.m_segEnd.m_Point.m_rPressure = 0.5f;
    roller.MixCellFromSurface(nullptr, &off, 0);
    // W comes to 62.5, far below the other limit, and rounds to r = 63. The load of 500 counts as
    // 500 * 20 = 10000; after paying 63 the rest is 9937 / 20 = 496, with the fraction dropped.
    const float W = 60.0f * (1.0f - 0.125f) * (1.5f - 0.5f) + 10.0f;
    const long r = std::lround(std::min(W, 30.0f * 10000.0f * 1.0f));
    EXPECT_EQ(off.m_nHeightLoad & 0xFFFF, uint32_t(r));
    EXPECT_EQ(off.m_nHeightLoad >> 16, uint32_t((10000 - r) / 20));
    // Only the alpha changes, from 0x40 to opaque; the colour and the metallicity are kept.
    EXPECT_EQ(off.m_pxColour.Value(), 0xFF102030u);
    EXPECT_EQ(off.m_nMetallicity, 7);

    // Thick wet paint fills the load to the top of its word, not past it.
    CToolBase::CHeadCell full{CPixel(0xFF102030u), 60000u << 16, 250, 0};
    CPaintCell wet;
    wet.m_pxColour = CPixel(0xFF00FF00u);
    wet.m_nHeight = 60000;
    wet.m_nShine = 0xFB;
    roller.MixCellFromSurface(&wet, &full, 60);
    EXPECT_EQ(full.m_nHeightLoad >> 16, 65535u);
}

TEST_F(RollerTest, ShortEdgesPickNothingUpAndReversedHeadsMirror)
{
    CPaintCell wet;
    wet.m_pxColour = CPixel(0xFFE02010u);
    wet.m_nHeight = 3000;
    wet.m_nShine = 0xFB;
    // The wet block ends at x = 150, and pickUp centres its edge there, so one half lies over
    // paint and the other over bare canvas.
    gCRect left(0, 0, 150, kHeight);
    CPaintCellNav(map, &left).Fill(wet);
    auto pickUp = [&](float length, int32_t reversed)
    {
        // The head is cleared and loaded again before each mix; otherwise paint from the previous
        // run would carry over into the comparison.
        std::fill(std::begin(roller.m_segEnd.m_aHead), std::end(roller.m_segEnd.m_aHead), CToolBase::CHeadCell());
        roller.LoadToolHead();
        roller.m_fReversed = reversed;
        roller.m_segEnd.m_ptLeft = gCRPoint(150.0f - length / 2.0f, 100.0f);
        roller.m_segEnd.m_ptRight = gCRPoint(150.0f + length / 2.0f, 100.0f);
        roller.MixFromSurface(&navs);
        std::vector<CToolBase::CHeadCell> head(std::begin(roller.m_segEnd.m_aHead), std::end(roller.m_segEnd.m_aHead));
        return head;
    };
    roller.m_Random.SetWords(5, 0);
    // A head that was loaded but never mixed serves as the baseline. The random words are reset to
    // the same values before every run, so the heads differ only by edge length and reversal.
    const std::vector<CToolBase::CHeadCell> loaded = [&]
    {
        std::fill(std::begin(roller.m_segEnd.m_aHead), std::end(roller.m_segEnd.m_aHead), CToolBase::CHeadCell());
        roller.LoadToolHead();
        return std::vector<CToolBase::CHeadCell>(std::begin(roller.m_segEnd.m_aHead), std::end(roller.m_segEnd.m_aHead));
    }();
    roller.m_Random.SetWords(5, 0);
    const std::vector<CToolBase::CHeadCell> shortEdge = pickUp(1.0f, 0);
    for (int k = 0; k < CToolBase::kHeadCells; ++k)
        EXPECT_EQ(shortEdge[size_t(k)].m_nHeightLoad, loaded[size_t(k)].m_nHeightLoad) << k;

    // Half the edge lies over wet red paint: the reversed head takes it into
    // the mirrored cells.
    roller.m_Random.SetWords(5, 0);
    const std::vector<CToolBase::CHeadCell> ahead = pickUp(100.0f, 0);
    roller.m_Random.SetWords(5, 0);
    const std::vector<CToolBase::CHeadCell> back = pickUp(100.0f, 1);
    // Away from the middle of the edge and from the head's ends, where the
    // shares differ, each cell of one head picks up what the mirrored cell of
    // the other does.
    for (int k = 10; k < 110; ++k)
        if (k < 50 || k >= 70)
        {
            EXPECT_EQ(ahead[size_t(k)].m_pxColour.Value(), back[size_t(119 - k)].m_pxColour.Value()) << k;
            EXPECT_EQ(ahead[size_t(k)].m_nHeightLoad >> 16, back[size_t(119 - k)].m_nHeightLoad >> 16) << k;
        }
    // The two ends of one head must differ, or the mirror comparison above would pass on a uniform
    // head.
    EXPECT_NE(ahead[10].m_pxColour.Value(), ahead[110].m_pxColour.Value());

    // The deposit reads the head mirrored too.
    FillHead(CPixel(0xFF3060C0u), 2000, 100);
    // Half the head is recoloured at both ends of the segment, so that reading it backwards gives
    // a visibly different band.
    for (int k = 0; k < 60; ++k)
        roller.m_segEnd.m_aHead[k].m_pxColour = roller.m_segStart.m_aHead[k].m_pxColour = CPixel(0xFFE0E020u);
    for (int j = 0; j <= 20; ++j)
    {
        const float y = float(j) / 20.0f;
        roller.m_fReversed = 1;
        // A reversed head at y must lay what the plain head lays at 1 - y; for example 0.25
        // reversed matches 0.75.
        const uint64_t mirrored = Word(Lay(CPaintCell(), CToolBase::kSegmentBody, 0.4f, y));
        roller.m_fReversed = 0;
        EXPECT_EQ(mirrored, Word(Lay(CPaintCell(), CToolBase::kSegmentBody, 0.4f, 1.0f - y))) << y;
    }
}

TEST_F(RollerTest, SettingsAndLocalData)
{
    EXPECT_EQ(roller.ToolWeight(), 0.25f);
    EXPECT_EQ(roller.AutoClean(), 1);
    gCArray<CToolProperty*> list;
    ASSERT_EQ(roller.GetPropertyList(&list), 0);
    EXPECT_EQ(roller.GetPropertyList(nullptr), 0);
    const uint32_t ids[] = {3000000052u, 3000000053u, 3000000054u, 3000000063u, 3000000100u};
    const int32_t kinds[] = {5, 5, 5, 2, 6};
    ASSERT_EQ(list.GetSize(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(list[i]->m_nSettingID, ids[i]);
        EXPECT_EQ(list[i]->m_nKind, kinds[i]);
        // The list holds bare pointers that the caller must delete.
        delete list[i];
    }
    // The settings store what they are given; only the tool data clamps.
    EXPECT_EQ(roller.SetToolProperty(3000000053u, 1.4f), 0);
    EXPECT_EQ(roller.GetToolProperty(3000000053u), 1.4f);
    EXPECT_EQ(roller.SetToolProperty(3000000063u, 0.0f), 0);
    EXPECT_EQ(roller.GetToolProperty(3000000063u), 0.0f);
    roller.ResetTool();
    EXPECT_EQ(roller.ToolWeight(), 0.25f);
    EXPECT_EQ(roller.m_rThinning, 0.5f);

    struct SCase
    {
        float thinning, load, wantThinning, wantLoad;
    };
    for (const SCase c : {SCase{1.7f, -0.5f, 1.0f, 0.0f}, SCase{0.3f, 0.9f, 0.3f, 0.9f}})
    {
        gCMemFile file;
        ASSERT_EQ(file.WriteReal(c.thinning), 0);
        ASSERT_EQ(file.WriteReal(c.load), 0);
        // Writing leaves the position at the end of the file, so it is rewound before loading.
        ASSERT_EQ(file.SetFilePos(0), 0);
        CPaintRoller back;
        // The length argument tells the loader which values are present: 8 bytes hold the thinning
        // and then the load, both held to 0..1.
        ASSERT_EQ(back.LoadLocalToolData(file, 8), 0);
        EXPECT_EQ(back.m_rThinning, c.wantThinning);
        EXPECT_EQ(back.m_rPaintLoad, c.wantLoad);
    }
    // A block that holds only the thinning leaves the tag after it unread.
    gCMemFile file;
    ASSERT_EQ(file.WriteReal(0.2f), 0);
    ASSERT_EQ(file.WriteInt32(int32_t(0xFF004500u)), 0);
    ASSERT_EQ(file.SetFilePos(0), 0);
    CPaintRoller older;
    // With 4 bytes the loader must stop after the thinning. The load keeps its initial 0.5 and the
    // position stays at 4, where the next reader expects the tag.
    ASSERT_EQ(older.LoadLocalToolData(file, 4), 0);
    EXPECT_EQ(older.m_rThinning, 0.2f);
    EXPECT_EQ(older.m_rPaintLoad, 0.5f);
    EXPECT_EQ(file.GetFilePos(), 4);
    gCMemFile saved;
    ASSERT_EQ(roller.SaveLocalToolData(saved), 0);
    EXPECT_EQ(saved.Length(), 8);
}
TEST_F(RollerTest, TheNoiseFollowsItsLatticeHash)
{
    // Values worked out by hand from the roller's column and row hashes.
    struct SCase
    {
        int32_t x, y;
        uint32_t seed, want;
    };
    // The cases include the origin, negative coordinates and large ones. The second random word is
    // 99 throughout; only the first varies.
    for (const SCase c : {SCase{0, 0, 0, 17236}, SCase{0x18000, 0x2C000, 7, 30284},
                          SCase{-0x2C000, 123456, 12345, 27264}, SCase{987654321, -55555, 3, 37614}})
    {
        roller.m_Random.SetWords(c.seed, 99);
        EXPECT_EQ(roller.Noise(c.x, c.y), c.want) << c.x << ", " << c.y;
    }
}
} // namespace
