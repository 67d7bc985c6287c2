/*
 * Drives a sticker gun stroke step by stroke step and checks what it places, saves, loads and
 * fetches. The gun reaches its sheets only through the backbone fake, which answers from a plain
 * list and counts each sheet it hands out. A test puts sheets in that list, chooses one by id,
 * calls BeginStroke and then Step, and reads the instances from the sticker layer. Tool data is
 * built and taken apart as tagged records with a 12-byte header. The clock, the random words and
 * the gun's parameter grid are set by hand, so each result can be worked out beforehand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "AppDouble.h"
#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakePaintSymmetryManager.h"
#include "CFakeRenderer.h"
#include "CHeadlessClockService.h"
#include "CLayer.h"
#include "CLayerNavs.h"
#include "CPaintCellNav.h"
#include "CPoolForTest.h"
#include "CRecordingModule.h"
#include "CStickerGun.h"
#include "CStickerLayer.h"
#include "CStickerSheet.h"
#include "CTextList.h"
#include "MessageIds.h"
#include "StickerRequests.h"
#include "StickerTestSupport.h"
#include "gCMaths.h"
#include "gCMemFile.h"

using namespace stickertest;

namespace
{
// Canvas and layers share this side, so stroke points and sticker origins are in the same pixels.
constexpr int32_t kGunSide = 160;

// A sheet of `columns` × 1 stickers on a grid, each a square of its own
// colour, or without a grid.
std::unique_ptr<CStickerSheet> GridSheet(long columns, uint8_t idByte, bool grid = true)
{
    auto sheet = std::make_unique<CStickerSheet>();
    // The id is the given byte followed by fifteen bytes of 0x55. Two sheets used together need
    // different bytes, because the gun and the backbone tell sheets apart by id.
    std::memset(sheet->m_aID, 0x55, 16);
    sheet->m_aID[0] = idByte;
    // Column k is filled with k + 1 times 0x302010, so column 0 is 0xFF302010 and column 1 is
    // 0xFF604020. The colour bytes stay below overflow up to five columns.
    for (long k = 0; k < columns; ++k)
        EXPECT_EQ(sheet->SetImage(k, 0, Colour(10, 10, 0xFF000000u | (0x302010u * uint32_t(k + 1)))), 0);
    sheet->m_nLargestWidth = sheet->m_nLargestHeight = 10;
    sheet->m_ptSize = gCPoint(10 * int32_t(columns), 10);
    // A grid of -1 by -1 stands for a sheet without one.
    sheet->m_ptGrid = grid ? gCPoint(int32_t(columns), 1) : gCPoint(-1, -1);
    sheet->m_csName = gCString(u"Sheet");
    // Set by hand, as the stickers were put in directly and not read from a file.
    sheet->m_fLoaded = 1;
    return sheet;
}

// The backbone with a sticker manager's answers over a list of sheets.
class CSheetBackbone : public CFakeBackbone
{
public:
    // For the sheet requests the value is the address of a record that is filled in place. An
    // unknown sheet leaves the record as it came and still returns 0, so the caller has to look at
    // the record and not at the result.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        void* record = reinterpret_cast<void*>(intptr_t(value));
        switch (id)
        {
        case msgStickerSheetCount:
            *static_cast<int32_t*>(record) = int32_t(m_aSheets.size());
            return 0;
        case msgStickerSheetName:
        {
            auto* info = static_cast<CStickerSheetNameInfo*>(record);
            // A name request gives index, id and names without touching m_nFetched. That
            // difference from the reference request is what the tests about fetching rest on.
            const long i = Find(info->m_nIndex, info->m_aID);
            if (i < 0)
                return 0;
            info->m_nIndex = int32_t(i);
            std::memcpy(info->m_aID, m_aSheets[size_t(i)]->m_aID, 16);
            info->m_csCategoryName = m_aSheets[size_t(i)]->m_csCategoryName;
            info->m_csName = m_aSheets[size_t(i)]->m_csName;
            return 0;
        }
        case msgStickerSheetRef:
        {
            auto* info = static_cast<CStickerSheetRefInfo*>(record);
            const long i = Find(info->m_nIndex, info->m_aID);
            if (i >= 0)
            {
                // Counted only when a sheet is really handed out; a lookup that finds nothing
                // leaves the count alone.
                ++m_nFetched;
                info->m_pSheet = m_aSheets[size_t(i)];
                std::memcpy(info->m_aID, info->m_pSheet->m_aID, 16);
            }
            return 0;
        }
        case msgStickerSheetToPool:
            // The pointer is kept as it comes. It may be one of the manager's own sheets or one
            // made for the pool, and TearDown has to tell the two apart.
            m_aPooled.emplace_back(static_cast<CStickerSheet*>(record));
            return 0;
        default:
            return CFakeBackbone::ProcessData(id, data, value, flag);
        }
    }
    // A zero id means "look up by index", and an index outside the list gives -1. With any other
    // id the index is ignored, so a stale index cannot win over the id.
    long Find(long index, const uint8_t* id) const
    {
        static constexpr uint8_t zero[16] = {};
        if (std::memcmp(id, zero, 16) == 0)
            return index >= 0 && index < long(m_aSheets.size()) ? index : -1;
        for (size_t i = 0; i < m_aSheets.size(); ++i)
            if (std::memcmp(m_aSheets[i]->m_aID, id, 16) == 0)
                return long(i);
        return -1;
    }
    // Sheets handed to the pool; the known ones are not owned.
    std::vector<CStickerSheet*> m_aSheets;
    // Sheets handed out, each of which the manager reads whole.
    long m_nFetched = 0;
    std::vector<CStickerSheet*> m_aPooled;
};

// Holds one gun with the fakes it talks to. The gun is declared after the installed modules, so it
// is constructed when they are in place and destroyed before they are taken out.
class StickerGunTest : public CStickerTestBase
{
protected:
    void SetUp() override
    {
        CStickerTestBase::SetUp();
        InitSinCosLut();
        // The clock in place before is kept and put back in TearDown. Timed spray then sees only
        // the milliseconds a test adds.
        m_pPreviousClock = CClockService::Install(&m_Clock);
        m_Clock.SetMilliSeconds(1000000);
        m_Backbone.m_pRenderer = &m_Renderer;
        m_Canvas.m_nWidth = m_Canvas.m_nHeight = kGunSide;
        ASSERT_EQ(m_Layer.SetSize(kGunSide, kGunSide), 0);
        // This pointer is static and outlives the test, so TearDown has to clear it before m_List
        // is destroyed.
        CStickerGun::m_pSheetListOverride = &m_List;
        m_Gun.m_pCanvas = &m_Canvas;
        m_Navs.m_pLayer = &m_Layer;
    }
    void TearDown() override
    {
        // Frees only pooled sheets that are not in the manager's list. The addresses are compared,
        // not followed: by now a test's own sheets are already gone, while their addresses still
        // stand in m_aSheets and keep them from being deleted twice.
        for (CStickerSheet* pooled : m_Backbone.m_aPooled)
            if (std::find(m_Backbone.m_aSheets.begin(), m_Backbone.m_aSheets.end(), pooled) ==
                m_Backbone.m_aSheets.end())
                delete pooled;
        CStickerGun::m_pSheetListOverride = nullptr;
        CClockService::Install(m_pPreviousClock);
        CStickerTestBase::TearDown();
    }

    // The gun is given only the id and has to find the sheet through the backbone, so the list is
    // filled first.
    void UseSheet(CStickerSheet* sheet)
    {
        m_Backbone.m_aSheets.push_back(sheet);
        m_Gun.SetCurrentID(sheet->m_aID);
    }
    // A still grid: only the given amounts.
    void ClearGrid()
    {
        // Zeroes every amount, including the variant 0 settings that a new gun starts with. A test
        // then adds just the inputs it wants to see at work.
        for (auto& row : m_Gun.m_arGrid)
            std::fill(std::begin(row), std::end(row), 0.0f);
    }
    // Segment index 0 makes the next Step call StrokeStart. The last drawn point is moved far off
    // the canvas so that no distance carries over from an earlier stroke.
    void BeginStroke()
    {
        m_Gun.m_nSegmentIndex = 0;
        m_Gun.m_ptLastDrawn = gCRPoint(-2.0e9f, 0.0f);
    }
    // One stroke step at the point as the engine runs it: 0 or 2 count the
    // segment.
    long Step(float x, float y, float pressure = 1.0f, float tiltDirection = 0.0f, float tilt = 1.0f)
    {
        // The old end becomes the new start before the end is overwritten, which chains the
        // segments. On the first step the start is whatever the previous stroke left.
        m_Gun.m_segStart.m_Point = m_Gun.m_segEnd.m_Point;
        CTabletPoint p;
        p.m_rX = x;
        p.m_rY = y;
        p.m_rPressure = pressure;
        p.m_rTiltDirection = tiltDirection;
        p.m_rTiltAltitude = tilt;
        m_Gun.m_segEnd.m_Point = CToolBase::CStrokePoint(p);
        gCRect area;
        // StrokeStart runs for index 0 and StrokeMain afterwards. Since a result such as 6 does
        // not raise the index, a step after it would start the stroke again.
        const long r = m_Gun.m_nSegmentIndex == 0 ? m_Gun.StrokeStart(&m_Navs, area) : m_Gun.StrokeMain(&m_Navs, area);
        if (r == 0 || r == 2)
            ++m_Gun.m_nSegmentIndex;
        m_LastArea = area;
        return r;
    }
    long Placed() const { return m_Layer.StickerInstanceCount(); }

    CAppDouble m_App;
    CRecordingModule m_UI;
    CScopedUIModule m_InstallUI{&m_UI};
    CSheetBackbone m_Backbone;
    CScopedBackboneModule m_InstallBackbone{&m_Backbone};
    CFakeRenderer m_Renderer;
    CFakeCanvas m_Canvas;
    CHeadlessClockService m_Clock;
    CClockService* m_pPreviousClock = nullptr;
    CTextList m_List;
    CStickerLayer m_Layer;
    CLayerNavs m_Navs;
    CStickerGun m_Gun;
    gCRect m_LastArea;
};

// --- Tool data ---

struct SGunRecord
{
    uint32_t tag;
    int64_t size;
    // Offset of the payload, not of the header: the header's 4-byte tag and 8-byte size lie in the
    // 12 bytes before it.
    size_t at;
};

std::vector<SGunRecord> GunRecords(const std::vector<uint8_t>& bytes)
{
    std::vector<SGunRecord> out;
    // Walks the top level only. The groups inside the grid record are part of its payload and are
    // stepped over with it. Fewer than 12 bytes left cannot hold a header and end the walk.
    for (size_t at = 0; at + 12 <= bytes.size();)
    {
        SGunRecord r{};
        std::memcpy(&r.tag, &bytes[at], 4);
        std::memcpy(&r.size, &bytes[at + 4], 8);
        r.at = at + 12;
        out.push_back(r);
        at += 12 + size_t(r.size);
    }
    return out;
}

std::vector<uint8_t> GunSaved(CStickerGun& gun)
{
    gCMemFile file;
    EXPECT_EQ(gun.SaveLocalToolData(file), 0);
    return Bytes(file);
}

// A negative length stands for all the bytes given. A test passes its own length to claim a block
// that is longer than the stream.
long GunLoad(CStickerGun& gun, const std::vector<uint8_t>& bytes, long length = -1)
{
    gCMemFile file;
    Fill(file, bytes);
    return gun.LoadLocalToolData(file, length < 0 ? long(bytes.size()) : length);
}

// A grid record of `rows` groups of `columns` items; amount (row + 1) /
// 10 + column / 100; group tags as given.
std::vector<uint8_t> GridRecord(const std::vector<uint32_t>& groups, long columns)
{
    // Each group takes 4 bytes for its tag and 8 for each item, a 4-byte tag and a float: 132
    // bytes with 16 columns, 44 with 5.
    std::vector<uint8_t> payload;
    for (size_t g = 0; g < groups.size(); ++g)
    {
        Put32(payload, groups[g]);
        for (long c = 0; c < columns; ++c)
        {
            Put32(payload, CStickerGun::kTagFirstItem + uint32_t(c));
            // The amount follows the group's position in the list, not the row its tag names. The
            // second group starts at 0.2 even when its tag stands for row 2.
            PutFloat(payload, float(g + 1) / 10.0f + float(c) / 100.0f);
        }
    }
    std::vector<uint8_t> out;
    Item(out, CStickerGun::kTagGrid, payload);
    return out;
}

// The counts are written ahead of the grid, because the loader needs them to know how many groups
// and items to read.
std::vector<uint8_t> GunCounts(uint32_t parameters, uint32_t inputs)
{
    std::vector<uint8_t> out;
    Item(out, CStickerGun::kTagParameterCount, Int32s({int32_t(parameters)}));
    Item(out, CStickerGun::kTagInputCount, Int32s({int32_t(inputs)}));
    return out;
}

} // namespace

TEST_F(StickerGunTest, RandomStepsFollowTheEngineWords)
{
    m_Gun.SetRandomWords(1, 0);
    EXPECT_DOUBLE_EQ(m_Gun.NextRandom(), 0.24503886327147484);
    uint32_t s1 = 0, s2 = 0;
    m_Gun.GetRandomWords(s1, s2);
    // One draw changes both words, so both belong to the state that has to be kept to repeat a
    // stroke. Starting from two zero words, tried last, also gives a usable number.
    EXPECT_EQ(s1, 0x0003D466u);
    EXPECT_EQ(s2, 0x9E3779B9u);
    EXPECT_DOUBLE_EQ(m_Gun.NextRandom(), 0.8992825374007225);
    m_Gun.SetRandomWords(0, 0);
    EXPECT_DOUBLE_EQ(m_Gun.NextRandom(), 0.27739931643009186);
}

TEST_F(StickerGunTest, ResetVariantsGiveTheirTables)
{
    struct SCase
    {
        long variant;
        // Row, column and amount of the cells that are not zero; all the others are expected to be
        // zero.
        std::vector<std::tuple<int, int, float>> amounts;
        float spacing;
        int32_t timedOff, asPaint, shadow;
    };
    const SCase cases[] = {
        {0,
         {{0, 1, 1.0f}, {1, 1, 1.0f}, {2, 7, 0.5f}, {3, 1, 0.25f}, {4, 3, 1.0f}, {5, 4, 0.5f}, {6, 5, 1.0f},
          {7, 6, 1.0f}, {8, 1, 0.5f}},
         0.5f, 0, 0, 1},
        {1,
         {{0, 1, 1.0f}, {1, 1, 1.0f}, {2, 7, 0.5f}, {3, 9, 1.0f}, {4, 3, 1.0f}, {5, 4, 0.5f}, {6, 5, 1.0f},
          {7, 6, 1.0f}},
         0.95f, 1, 1, 0},
        // Any other variant empties the grid and leaves the rest.
        {7, {}, 0.3f, 1, 1, 0},
    };
    for (const SCase& c : cases)
    {
        CStickerGun gun;
        // Every field is first moved away from what a reset gives. A field that still shows 0.3 or
        // keeps its flags afterwards was left alone, as the last case expects.
        gun.m_rSpacing = 0.3f;
        gun.m_fTimedSprayOff = gun.m_fSprayAsPaint = 1;
        gun.m_fShadowOn = 0;
        gun.m_fSymmetry = 0;
        gun.m_nSelectedParameter = 4;
        gun.m_nSelectedInput = 9;
        EXPECT_EQ(gun.ResetTool(c.variant), 0);
        float expected[10][16] = {};
        for (const auto& [r, col, a] : c.amounts)
            expected[r][col] = a;
        for (int r = 0; r < 10; ++r)
            for (int col = 0; col < 16; ++col)
                EXPECT_EQ(gun.m_arGrid[r][col], expected[r][col]) << c.variant << " " << r << " " << col;
        EXPECT_EQ(gun.m_rSpacing, c.spacing) << c.variant;
        EXPECT_EQ(gun.m_fTimedSprayOff, c.timedOff) << c.variant;
        EXPECT_EQ(gun.m_fSprayAsPaint, c.asPaint) << c.variant;
        EXPECT_EQ(gun.m_fShadowOn, c.shadow) << c.variant;
        // Symmetry and the two selections are reset for every variant, even the one that has no
        // table.
        EXPECT_EQ(gun.m_fSymmetry, 1);
        EXPECT_EQ(gun.m_nSelectedParameter, 0);
        EXPECT_EQ(gun.m_nSelectedInput, 0);
    }
    // A new tool has the variant 0 settings.
    CStickerGun fresh;
    EXPECT_EQ(fresh.m_arGrid[3][1], 0.25f);
    EXPECT_EQ(fresh.m_pxShadowColour.Value(), 0xFF000000u);
    EXPECT_EQ(fresh.m_ptShadowOffset, gCPoint(2, 2));
    EXPECT_EQ(fresh.Type(), 4920);
}

TEST_F(StickerGunTest, SavingDeclaresTenBySixteenAndWritesTheWholeGridAndReadsBack)
{
    // The last and the first cell of the grid, so a save that is one row or column short shows up.
    m_Gun.SetVariantTestAmount(-0.75f, 9, 15);
    m_Gun.SetVariantTestAmount(0.125f, 0, 0);
    m_Gun.m_rSpacing = 0.25f;
    m_Gun.m_fSymmetry = 0;
    m_Gun.m_ptShadowOffset = gCPoint(-7, 9);
    m_Gun.m_pxShadowColour = CPixel(0xFF123456u);
    m_Gun.m_rShadowBlur = 12.5f;
    const uint8_t id[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3};
    m_Gun.SetCurrentID(id);
    const std::vector<uint8_t> bytes = GunSaved(m_Gun);
    const std::vector<SGunRecord> records = GunRecords(bytes);
    ASSERT_EQ(records.size(), 13u);
    EXPECT_EQ(records[1].tag, CStickerGun::kTagParameterCount);
    // The count is written low byte first and is below 256, so its first byte is enough.
    EXPECT_EQ(bytes[records[1].at], 10);
    EXPECT_EQ(records[2].tag, CStickerGun::kTagInputCount);
    EXPECT_EQ(bytes[records[2].at], 16);
    EXPECT_EQ(records[3].tag, CStickerGun::kTagGrid);
    // Ten rows of 4 + 16 × 8 = 132 bytes make 1320. The next record's payload then starts 1320 +
    // 12 bytes further on, after its own header.
    EXPECT_EQ(records[3].size, 1320);
    EXPECT_EQ(records[4].at - records[3].at, 1320u + 12u);
    uint32_t lastGroup = 0;
    // The tenth group starts at 9 × 132 = 1188. Its tag is the row 0 tag, 0xFF003D41, plus 9,
    // which is 0xFF003D4A.
    std::memcpy(&lastGroup, &bytes[records[3].at + 9 * 132], 4);
    EXPECT_EQ(lastGroup, 0xFF003D4Au);

    CStickerGun back;
    // Variant 7 empties the grid, so what is equal afterwards was put there by the load and not by
    // the defaults.
    back.ResetTool(7);
    EXPECT_EQ(GunLoad(back, bytes), 0);
    EXPECT_EQ(std::memcmp(back.m_arGrid, m_Gun.m_arGrid, sizeof m_Gun.m_arGrid), 0);
    EXPECT_EQ(std::memcmp(back.CurrentID(), id, 16), 0);
    EXPECT_EQ(back.m_rSpacing, 0.25f);
    EXPECT_EQ(back.m_fSymmetry, 0);
    EXPECT_EQ(back.m_ptShadowOffset, gCPoint(-7, 9));
    EXPECT_EQ(back.m_pxShadowColour.Value(), 0xFF123456u);
    EXPECT_EQ(back.m_rShadowBlur, 12.5f);
}

TEST_F(StickerGunTest, LoadingReadsTheDeclaredItemsAndStopsAtAForeignGroupTag)
{
    // Five inputs declared: five items a group, the next group's tag right
    // after them.
    std::vector<uint8_t> data = GunCounts(2, 5);
    // The tags end in 41 and 43, so the groups belong to rows 0 and 2 and row 1 is left out. A
    // group finds its row by its tag, not by its order.
    const std::vector<uint8_t> grid = GridRecord({0xFF003D41u, 0xFF003D43u}, 5);
    data.insert(data.end(), grid.begin(), grid.end());
    m_Gun.ResetTool(7);
    EXPECT_EQ(GunLoad(m_Gun, data), 0);
    for (int c = 0; c < 5; ++c)
    {
        EXPECT_FLOAT_EQ(m_Gun.m_arGrid[0][c], 0.1f + float(c) / 100.0f);
        EXPECT_FLOAT_EQ(m_Gun.m_arGrid[2][c], 0.2f + float(c) / 100.0f);
    }
    // Column 5 was not declared and row 1 had no group. Both keep the zero from the reset.
    EXPECT_EQ(m_Gun.m_arGrid[0][5], 0.0f);
    EXPECT_EQ(m_Gun.m_arGrid[1][0], 0.0f);

    // A group tag past row 9 ends the grid: the rows after it stay.
    data = GunCounts(3, 16);
    // The middle tag ends in 4B, which would be row 10, one past the last.
    const std::vector<uint8_t> broken = GridRecord({0xFF003D41u, 0xFF003D4Bu, 0xFF003D43u}, 16);
    data.insert(data.end(), broken.begin(), broken.end());
    m_Gun.ResetTool(0);
    EXPECT_EQ(GunLoad(m_Gun, data), 0);
    EXPECT_FLOAT_EQ(m_Gun.m_arGrid[0][1], 0.11f);
    EXPECT_EQ(m_Gun.m_arGrid[2][0], 0.0f); // row 2 kept its pressure amount
    // Variant 0 put 0.5 here. Had the third group been read, the cell would hold 0.3 + 0.07 =
    // 0.37.
    EXPECT_EQ(m_Gun.m_arGrid[2][7], 0.5f);
}

TEST_F(StickerGunTest, DamagedToolDataIsBoundedByItsRecords)
{
    {
        // Counts of 1001 and more are none: the grid is skipped.
        std::vector<uint8_t> data = GunCounts(1001, 16);
        const std::vector<uint8_t> grid = GridRecord({0xFF003D41u}, 16);
        data.insert(data.end(), grid.begin(), grid.end());
        // The grid is empty before the load, so a first group that was read after all would show
        // as 0.1 in the first cell.
        m_Gun.ResetTool(7);
        EXPECT_EQ(GunLoad(m_Gun, data), 0);
        EXPECT_EQ(m_Gun.m_arGrid[0][0], 0.0f);
    }
    {
        // Counts of 1000 × 1000 read no further than the grid's own record:
        // the spacing after it still arrives.
        std::vector<uint8_t> data = GunCounts(1000, 1000);
        // One group of two items is 4 + 2 × 8 = 20 bytes, far less than the counts announce.
        // Reading by the counts alone would swallow the spacing record that follows.
        const std::vector<uint8_t> grid = GridRecord({0xFF003D41u}, 2);
        data.insert(data.end(), grid.begin(), grid.end());
        std::vector<uint8_t> quarter, after;
        PutFloat(quarter, 0.25f);
        Item(after, CStickerGun::kTagSpacing, quarter);
        data.insert(data.end(), after.begin(), after.end());
        m_Gun.ResetTool(7);
        EXPECT_EQ(GunLoad(m_Gun, data), 0);
        EXPECT_FLOAT_EQ(m_Gun.m_arGrid[0][1], 0.11f);
        EXPECT_EQ(m_Gun.m_rSpacing, 0.25f);
    }
    struct SCase
    {
        const char* name;
        int64_t size;
    };
    for (const SCase& c : {SCase{"negative", -4}, SCase{"past the block", 400}})
    {
        std::vector<uint8_t> data;
        // The last argument replaces the size in the header while the payload stays 4 bytes. Its
        // bits are zero, so a spacing of 0 instead of 0.5 would show that the record was read in
        // spite of its size.
        Item(data, CStickerGun::kTagSpacing, Int32s({0}), c.size);
        m_Gun.m_rSpacing = 0.5f;
        EXPECT_EQ(GunLoad(m_Gun, data), 16) << c.name;
        EXPECT_EQ(m_Gun.m_rSpacing, 0.5f) << c.name;
    }
    // A block longer than the stream.
    EXPECT_EQ(GunLoad(m_Gun, GunCounts(1, 1), 100), 16);
    // Values are clamped on the way in.
    std::vector<uint8_t> data;
    std::vector<uint8_t> big;
    // The same 7 goes into two records with different limits: the spacing is cut to 1, while the
    // blur takes it as it is. The offsets of 500 and -500 end at 100 and -100, and the colour's
    // missing alpha becomes 0xFF.
    PutFloat(big, 7.0f);
    Item(data, CStickerGun::kTagSpacing, big);
    Item(data, CStickerGun::kTagShadowBlur, big);
    Item(data, CStickerGun::kTagShadowOffset, Int32s({500, -500}));
    Item(data, CStickerGun::kTagShadowColour, Int32s({0x00112233}));
    EXPECT_EQ(GunLoad(m_Gun, data), 0);
    EXPECT_EQ(m_Gun.m_rSpacing, 1.0f);
    EXPECT_EQ(m_Gun.m_rShadowBlur, 7.0f);
    EXPECT_EQ(m_Gun.m_ptShadowOffset, gCPoint(100, -100));
    EXPECT_EQ(m_Gun.m_pxShadowColour.Value(), 0xFF112233u);
}

// --- Settings and the sheet list ---

TEST_F(StickerGunTest, SpacingIsHeldToTheSlidersRange)
{
    for (const auto& [value, expected] : {std::pair{2.0f, 1.0f}, {-1.0f / 3.0f, 0.0f}, {0.5f, 0.5f}})
    {
        ASSERT_EQ(m_Gun.SetToolProperty(CStickerGun::kSettingSpacing, value), 0);
        EXPECT_EQ(m_Gun.GetToolProperty(CStickerGun::kSettingSpacing), expected);
        // Even at full spacing, where the factor would leave nothing, the tool moves on by at
        // least one pixel. A stroke could not advance with a step of 0.
        EXPECT_GE(m_Gun.ToolAdvance(50.0f), 1.0f);
    }
}

TEST_F(StickerGunTest, TheListIsRebuiltOnlyWhenTheSheetsDiffer)
{
    auto a = GridSheet(2, 1), b = GridSheet(2, 2), c = GridSheet(2, 3);
    a->m_csCategoryName = gCString(u"Leaves");
    a->m_csName = gCString(u"Oak");
    b->m_csName = gCString(u"Plain");
    c->m_csName = gCString(u"Other");
    m_Backbone.m_aSheets = {a.get(), b.get()};
    ASSERT_EQ(m_Gun.RebuildStickerSheetList(), 0);
    ASSERT_EQ(m_List.GetCount(), 2);
    // The category is put in front only when the sheet has one; the second sheet has none and
    // shows its bare name.
    EXPECT_EQ(m_List.GetTextByIndex(0), gCString(u"Leaves - Oak"));
    EXPECT_EQ(m_List.GetTextByIndex(1), gCString(u"Plain"));
    // List ids start at 1, so row 1 has id 2.
    EXPECT_EQ(m_List.ID(1), 2);
    // No sheet chosen: the first becomes current.
    EXPECT_EQ(m_Gun.CurrentSheet(), a.get());

    // The same sheets: nothing changes, not even the current sheet.
    ASSERT_EQ(m_List.SetText(0, gCString(u"marker")), 0L);
    // The marker written above would be overwritten by a refill. It is still there afterwards,
    // which tells a skipped rebuild from one that gave the same texts.
    m_Gun.SetCurrentID(b->m_aID);
    ASSERT_EQ(m_Gun.RebuildStickerSheetList(), 0);
    EXPECT_EQ(m_List.GetTextByIndex(0), gCString(u"marker"));
    EXPECT_EQ(m_Gun.CurrentSheet(), b.get());

    // As many sheets but another among them: filled again, and the current
    // sheet, gone, falls back to the first.
    m_Backbone.m_aSheets = {a.get(), c.get()};
    // The count is 2 both times, so only a comparison of the ids can notice the change.
    ASSERT_EQ(m_Gun.RebuildStickerSheetList(), 0);
    EXPECT_EQ(m_List.GetTextByIndex(1), gCString(u"Other"));
    EXPECT_EQ(m_Gun.CurrentSheet(), a.get());

    // No list: 5 and nothing changes.
    CStickerGun::m_pSheetListOverride = nullptr;
    m_Backbone.m_aSheets.clear();
    // The check applies only where no shared list can be made from the resources; otherwise the
    // gun would find a real list and not fail.
    if (!CTextList::CreateSharedFromRes(CStickerGun::kSheetList, nullptr, nullptr, nullptr))
    {
        EXPECT_EQ(m_Gun.RebuildStickerSheetList(), 5);
        EXPECT_EQ(std::memcmp(m_Gun.CurrentID(), a->m_aID, 16), 0);
    }
}

// Every start makes the gun: filling its list reads no sheet's stickers,
// and the sheet it settles on is fetched when it first draws.
TEST_F(StickerGunTest, FillingTheListFetchesNoSheet)
{
    auto a = GridSheet(2, 1), b = GridSheet(2, 2), c = GridSheet(2, 3);
    struct SCase
    {
        std::vector<CStickerSheet*> sheets;
        const CStickerSheet* chosen;
        const CStickerSheet* current;
    };
    // In the third case the chosen sheet is not in the list, and the first one takes its place. In
    // the second it is there and stays chosen, although it is not the first.
    const SCase cases[] = {{{a.get(), b.get()}, nullptr, a.get()},
                           {{a.get(), b.get(), c.get()}, b.get(), b.get()},
                           {{a.get(), c.get()}, b.get(), a.get()},
                           {{c.get()}, c.get(), c.get()}};
    for (const SCase& t : cases)
    {
        m_Backbone.m_aSheets = t.sheets;
        // Forgets what was listed last, so each case really fills the list and does not stop at
        // "nothing changed".
        m_Gun.m_aListedIDs.clear();
        m_Gun.SetCurrentID(t.chosen ? t.chosen->m_aID : nullptr);
        m_Backbone.m_nFetched = 0;
        ASSERT_EQ(m_Gun.RebuildStickerSheetList(), 0);
        EXPECT_EQ(m_Backbone.m_nFetched, 0) << t.sheets.size();
        // The id is compared before CurrentSheet is called, because that call is what fetches the
        // sheet. The count goes from 0 to 1 between the two checks.
        EXPECT_EQ(std::memcmp(m_Gun.CurrentID(), t.current->m_aID, 16), 0) << t.sheets.size();
        EXPECT_EQ(m_Gun.CurrentSheet(), t.current) << t.sheets.size();
        EXPECT_EQ(m_Backbone.m_nFetched, 1) << t.sheets.size();
    }
}

// Every start reads the gun's stored settings: they settle the sheet's id
// without reading any sheet's stickers, and the sheet settled on is fetched
// when the gun first draws from it.
TEST_F(StickerGunTest, ReadingTheStoredSettingsFetchesNoSheet)
{
    auto a = GridSheet(2, 1), b = GridSheet(2, 2), c = GridSheet(2, 3);
    struct SCase
    {
        const char* name;
        std::vector<CStickerSheet*> sheets;
        const CStickerSheet* stored; // null: no id record
        const uint8_t* current;      // null: no sheet
    };
    // Unlike a rebuild of the list, a load keeps a stored id that no sheet has: the third case
    // ends with c's id, not with the first sheet's. Only a missing id record falls back to the
    // first sheet.
    const SCase cases[] = {{"stored and known", {a.get(), b.get()}, b.get(), b->m_aID},
                           {"none stored", {a.get(), b.get()}, nullptr, a->m_aID},
                           {"stored, unknown", {a.get(), b.get()}, c.get(), c->m_aID},
                           {"none stored, no sheets", {}, nullptr, nullptr}};
    for (const SCase& t : cases)
    {
        m_Backbone.m_aSheets = t.sheets;
        m_Gun.SetCurrentID(nullptr);
        std::vector<uint8_t> data;
        if (t.stored)
            Item(data, CStickerGun::kTagCurrentID, std::vector<uint8_t>(t.stored->m_aID, t.stored->m_aID + 16));
        // Written in every case, so that the block is not empty when there is no id record.
        const std::vector<uint8_t> spacing = Int32s({0});
        Item(data, CStickerGun::kTagSpacing, spacing);
        m_Backbone.m_nFetched = 0;
        ASSERT_EQ(GunLoad(m_Gun, data), 0) << t.name;
        EXPECT_EQ(m_Backbone.m_nFetched, 0) << t.name;
        static constexpr uint8_t kZero[16] = {};
        EXPECT_EQ(std::memcmp(m_Gun.CurrentID(), t.current ? t.current : kZero, 16), 0) << t.name;
        // Finds the sheet the gun should end up with. It stays null for an id that is not in the
        // list, and then no fetch is expected either.
        const CStickerSheet* known = nullptr;
        for (CStickerSheet* sheet : t.sheets)
            if (t.current && std::memcmp(sheet->m_aID, t.current, 16) == 0)
                known = sheet;
        EXPECT_EQ(m_Gun.CurrentSheet(), known) << t.name;
        EXPECT_EQ(m_Backbone.m_nFetched, known ? 1 : 0) << t.name;
    }
}

TEST_F(StickerGunTest, AChosenSheetIsFoundByItsIdAfterTheManagerRescans)
{
    auto a = GridSheet(2, 1), b = GridSheet(2, 2);
    m_Backbone.m_aSheets = {a.get(), b.get()};
    // The setting arrives as a float; 1.4 chooses index 1 and is reported back as a whole 1.
    ASSERT_EQ(m_Gun.SetToolProperty(CStickerGun::kSettingSheet, 1.4f), 0);
    EXPECT_EQ(m_Gun.CurrentSheet(), b.get());
    EXPECT_EQ(m_Gun.GetToolProperty(CStickerGun::kSettingSheet), 1.0f);
    // A rescan frees the sheets and makes them anew in another order.
    auto b2 = GridSheet(2, 2);
    // The new sheet with the same id now stands at index 0. The old one is freed right after, so
    // the gun can neither use a kept pointer nor a kept index: it has to look the id up again, and
    // the setting turns from 1 to 0.
    m_Backbone.m_aSheets = {b2.get(), a.get()};
    b.reset();
    EXPECT_EQ(m_Gun.CurrentSheet(), b2.get());
    EXPECT_EQ(m_Gun.GetToolProperty(CStickerGun::kSettingSheet), 0.0f);
}

// --- Placement ---

TEST_F(StickerGunTest, TheFirstSegmentPlacesAtTheStrokePoint)
{
    auto sheet = GridSheet(4, 1);
    UseSheet(sheet.get());
    BeginStroke();
    ASSERT_EQ(Step(40.5f, 60.25f), 2);
    ASSERT_EQ(Placed(), 1);
    // The first sticker sits exactly on the stroke point, fractions included.
    EXPECT_EQ(m_Layer.StickerVariation(0)->m_ptOrigin, gCRPoint(40.5f, 60.25f));
    EXPECT_FALSE(m_LastArea.IsEmpty());
    // The manager's sheet goes to the painting's pool at the stroke's start.
    ASSERT_EQ(m_Backbone.m_aPooled.size(), 1u);
    EXPECT_EQ(m_Backbone.m_aPooled[0], sheet.get());
}

TEST_F(StickerGunTest, HoldingStillPlacesEveryIntervalWithTimedSpray)
{
    struct SCase
    {
        float spacing;
        uint32_t interval;
    };
    // One sheet for every case: each stroke hands it to the pool, which
    // frees what the manager does not know, so it must outlive them all.
    auto sheet = GridSheet(1, 1);
    UseSheet(sheet.get());
    // The wait gets shorter as the spacing grows: 200 ms at 0, 40 ms at a half, 3 ms at 0.95. At 1
    // it is 0, and the very next step places again without any time passing.
    for (const SCase& c : {SCase{0.0f, 200}, SCase{0.5f, 40}, SCase{0.95f, 3}, SCase{1.0f, 0}})
    {
        EXPECT_EQ(CStickerGun::TimedSprayInterval(c.spacing), c.interval);
        m_Gun.SetCurrentID(sheet->m_aID);
        // A layer for each case, so the counts start from zero and need no offset.
        CStickerLayer layer;
        ASSERT_EQ(layer.SetSize(kGunSide, kGunSide), 0);
        m_Navs.m_pLayer = &layer;
        m_Gun.m_rSpacing = c.spacing;
        m_Gun.m_fTimedSprayOff = 0;
        BeginStroke();
        ASSERT_EQ(Step(50, 50), 2);
        ASSERT_EQ(layer.StickerInstanceCount(), 1);
        if (c.interval > 0)
        {
            m_Clock.AdvanceMilliSeconds(c.interval - 1);
            // One millisecond short of the interval nothing is placed, yet the result is 2 all the
            // same. The result alone does not tell whether a sticker was added.
            ASSERT_EQ(Step(50, 50), 2);
            EXPECT_EQ(layer.StickerInstanceCount(), 1) << c.spacing;
            m_Clock.AdvanceMilliSeconds(1);
        }
        ASSERT_EQ(Step(50, 50), 2);
        EXPECT_EQ(layer.StickerInstanceCount(), 2) << c.spacing;
        // The segment index counts placements only.
        EXPECT_EQ(m_Gun.m_nSegmentIndex, 2);
        // The local layer ends with this pass, so the pointer must not be left on it.
        m_Navs.m_pLayer = &m_Layer;
    }
}

TEST_F(StickerGunTest, WithTimedSprayOffOnlyTravelPlaces)
{
    auto sheet = GridSheet(1, 1);
    UseSheet(sheet.get());
    // Constant scale and opacity are the only inputs left, so the distance to the next sticker
    // depends on nothing that varies along the stroke.
    ClearGrid();
    m_Gun.SetVariantTestAmount(1.0f, CStickerGun::kRowScale, CStickerGun::kInConstant);
    m_Gun.SetVariantTestAmount(1.0f, CStickerGun::kRowOpacity, CStickerGun::kInConstant);
    m_Gun.m_fTimedSprayOff = 1;
    m_Gun.m_rSpacing = 0.5f;
    BeginStroke();
    ASSERT_EQ(Step(20, 20), 2);
    const float next = m_Gun.m_rNextSpacing;
    // The step below goes to one pixel short of the spacing, which is a real move only if the
    // spacing is clearly larger than that pixel.
    ASSERT_GT(next, 2.0f);
    // Five seconds, far longer than the longest timed interval of 200 ms.
    m_Clock.AdvanceMilliSeconds(5000);
    ASSERT_EQ(Step(20, 20), 2);
    ASSERT_EQ(Step(20 + next - 1.0f, 20), 2);
    EXPECT_EQ(Placed(), 1);
    // The distance counts from the last sticker at x = 20, not from the last step. That step was
    // one pixel before this point, and the sticker still comes.
    ASSERT_EQ(Step(20 + next, 20), 2);
    EXPECT_EQ(Placed(), 2);
}

TEST_F(StickerGunTest, TheNextSpacingFollowsSpacingAndScale)
{
    auto sheet = GridSheet(1, 1);
    UseSheet(sheet.get());
    ClearGrid();
    m_Gun.SetVariantTestAmount(0.5f, CStickerGun::kRowScale, CStickerGun::kInConstant);
    m_Gun.SetToolSize(0.5f);
    const float P = m_Gun.ToolPixelSize(CTabletPoint());
    EXPECT_FLOAT_EQ(P, 4.0f + 5.0f * 0.5f);
    struct SCase
    {
        float spacing, size, scale, expected;
    };
    // The expected value is pixel size × scale × (1 - spacing), but at least 1. At size 0.5 and
    // spacing 0 that is 6.5 × 0.5 = 3.25; at size 0.01 it is 4.05 × 0.1 = 0.405, raised to 1. Full
    // spacing gives 0, also raised to 1.
    for (const SCase& c : {SCase{1.0f, 0.5f, 0.5f, 1.0f}, SCase{0.0f, 0.5f, 0.5f, 6.5f * 0.5f},
                           SCase{0.0f, 0.01f, 0.1f, 1.0f}, SCase{0.5f, 2.0f, 0.5f, (4.0f + 10.0f) * 0.5f * 0.5f}})
    {
        m_Gun.m_rSpacing = c.spacing;
        m_Gun.SetToolSize(c.size);
        m_Gun.SetVariantTestAmount(c.scale, CStickerGun::kRowScale, CStickerGun::kInConstant);
        BeginStroke();
        ASSERT_EQ(Step(30, 30), 2);
        EXPECT_FLOAT_EQ(m_Gun.m_rNextSpacing, c.expected) << c.spacing << " " << c.size;
    }
}

TEST_F(StickerGunTest, ThePlacementCountStepsThroughTheColumns)
{
    auto sheet = GridSheet(4, 1);
    UseSheet(sheet.get());
    ClearGrid();
    m_Gun.SetVariantTestAmount(1.0f, CStickerGun::kRowScale, CStickerGun::kInConstant);
    m_Gun.SetVariantTestAmount(1.0f, CStickerGun::kRowOpacity, CStickerGun::kInConstant);
    // With half the amount on the count input, placement k takes column k modulo 4. The fifth
    // sticker therefore returns to column 0.
    m_Gun.SetVariantTestAmount(0.5f, CStickerGun::kRowSheetColumn, CStickerGun::kInCount);
    BeginStroke();
    // The points are 25 pixels apart, enough for each step to place one sticker.
    for (int k = 0; k < 5; ++k)
        ASSERT_EQ(Step(10.0f + 25.0f * float(k), 80.0f), 2);
    std::vector<int32_t> chosen;
    for (long i = 0; i < Placed(); ++i)
        chosen.push_back(m_Layer.StickerVariation(i)->m_nSticker);
    EXPECT_EQ(chosen, (std::vector<int32_t>{0, 1, 2, 3, 0}));
}

TEST_F(StickerGunTest, TheHueInputOfLightnessAndSaturationIsATriangleRoundTheCircle)
{
    // 0 at red, 1 a quarter on, 0 opposite, -1 three quarters on, back to 0;
    // a half amount halves it, a negative one turns it over.
    struct SCase
    {
        float hue, amount, expected;
    };
    // The slope is 4 on every side. At 0.999 the hue is 0.001 before the full circle, which gives
    // -0.004 and shows that the curve closes without a jump.
    const SCase cases[] = {
        {0.0f, 1.0f, 0.0f},    {0.125f, 1.0f, 0.5f},   {0.25f, 1.0f, 1.0f},   {0.375f, 1.0f, 0.5f},
        {0.5f, 1.0f, 0.0f},    {0.625f, 1.0f, -0.5f},  {0.75f, 1.0f, -1.0f},  {0.875f, 1.0f, -0.5f},
        {0.999f, 1.0f, -0.004f}, {0.5f, 0.5f, 0.0f},   {0.625f, 0.5f, -0.25f}, {0.625f, -1.0f, 0.5f},
    };
    for (const long row : {long(CStickerGun::kRowLightness), long(CStickerGun::kRowSaturation)})
        for (const SCase& c : cases)
        {
            // Only the hue cell of the row is set, so the other inputs of the value object add
            // nothing to the result.
            ClearGrid();
            m_Gun.SetVariantTestAmount(c.amount, row, CStickerGun::kInHue);
            CStickerGun::CTestParamValue v;
            v.Input(CStickerGun::kInHue) = c.hue;
            EXPECT_NEAR(m_Gun.GetRealSymmetricParam(row, v), c.expected, 1e-5f)
                << "row " << row << " hue " << c.hue << " amount " << c.amount;
        }
}

TEST_F(StickerGunTest, VariantOneTurnsByTiltDirectionWithoutScatterOrShadow)
{
    auto sheet = GridSheet(2, 1);
    UseSheet(sheet.get());
    ASSERT_EQ(m_Gun.ResetTool(1), 0);
    // Variant 1 switches timed spray off; it is switched on again here after the reset, which
    // would otherwise undo it.
    m_Gun.m_fTimedSprayOff = 0;
    m_Backbone.m_pxColour = CPixel(0xFFFF0000u);
    BeginStroke();
    const float directions[] = {0.3f, 0.7f, 0.125f};
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(Step(20.0f + 40.0f * float(k), 50.0f, 1.0f, directions[k], 0.5f), 2);
    ASSERT_EQ(Placed(), 3);
    for (int k = 0; k < 3; ++k)
    {
        const CStickerInstanceVariationParam& v = *m_Layer.StickerVariation(k);
        // The tilt direction becomes the angle unchanged. The origins equal the stroke points
        // because this variant has no scatter, and an alpha of 0 is how a sticker carries no
        // shadow.
        EXPECT_FLOAT_EQ(v.m_rAngle, directions[k]) << k;
        EXPECT_EQ(v.m_ptOrigin, gCRPoint(20.0f + 40.0f * float(k), 50.0f)) << k;
        EXPECT_EQ(v.m_pxShadowColour.Value() >> 24, 0u) << k;
    }
}

TEST_F(StickerGunTest, ASheetWithoutStickersIsDroppedAtTheStrokeStart)
{
    // The sheet has an id the backbone knows but no image, so it can be found and fetched and is
    // turned down only for being empty.
    auto empty = std::make_unique<CStickerSheet>();
    std::memset(empty->m_aID, 0x66, 16);
    UseSheet(empty.get());
    BeginStroke();
    EXPECT_EQ(Step(10, 10), 0);
    EXPECT_EQ(Placed(), 0);
    EXPECT_EQ(m_Gun.CurrentSheet(), nullptr);
    // The first step returned 0 and was counted, so this one runs as StrokeMain. It has to cope
    // with having no sheet and again returns 0.
    EXPECT_EQ(Step(20, 10), 0);
    EXPECT_EQ(Placed(), 0);
    // An id the manager does not know ends the stroke with 6.
    const uint8_t unknown[16] = {1, 2, 3};
    m_Gun.SetCurrentID(unknown);
    BeginStroke();
    EXPECT_EQ(Step(10, 10), 6);
}

TEST_F(StickerGunTest, ABitmapSheetJoinsThePoolOnlyUntilTheManagerKnowsIt)
{
    ASSERT_EQ(m_Gun.SetBitmapHead(Grey(12, 12, 200), gCString(u"Tip")), 0);
    CStickerSheet* bitmap = m_Gun.BitmapSheet();
    ASSERT_NE(bitmap, nullptr);
    // An 8-bit tip turns red with the tip as alpha.
    EXPECT_EQ(Pixels(bitmap->Sticker(0)->Map(4))[0], 0xC8FF0000u);
    EXPECT_EQ(std::memcmp(m_Gun.CurrentID(), bitmap->m_aID, 16), 0);
    BeginStroke();
    ASSERT_EQ(Step(30, 30), 2);
    ASSERT_EQ(m_Backbone.m_aPooled.size(), 1u);
    // The pool gets a copy with the same id, and the gun keeps its own sheet. The copy is the
    // pool's to free, here by TearDown.
    EXPECT_NE(m_Backbone.m_aPooled[0], bitmap);
    EXPECT_EQ(std::memcmp(m_Backbone.m_aPooled[0]->m_aID, bitmap->m_aID, 16), 0);
    // Known to the manager now: not added again.
    m_Backbone.m_aSheets.push_back(m_Backbone.m_aPooled[0]);
    BeginStroke();
    ASSERT_EQ(Step(60, 30), 2);
    EXPECT_EQ(m_Backbone.m_aPooled.size(), 1u);
    EXPECT_EQ(Placed(), 2);
    // Spraying as paint adds nothing to the pool.
    m_Backbone.m_aSheets.clear();
    // The list was emptied first, so the sheet is unknown again and would be pooled in an ordinary
    // stroke. Only the paint setting can explain why the pool does not grow.
    m_Gun.m_fSprayAsPaint = 1;
    BeginStroke();
    ASSERT_EQ(Step(90, 30), 2);
    EXPECT_EQ(m_Backbone.m_aPooled.size(), 1u);
}

namespace
{
// Copy k moves the point k × 10 pixels right and turns it by k / 10.
class CShiftingSymmetry : public CFakePaintSymmetryManager
{
public:
    // Copy 0 stays as it is. Every other copy gets an offset of its own, which lets the test tell
    // the copies apart by their x.
    void AdjustRotationAndCentre(unsigned long copy, float& rotation, gCRPoint& point) const override
    {
        point.x += 10.0f * float(copy);
        rotation += float(copy) / 10.0f;
    }
};
} // namespace

TEST_F(StickerGunTest, SymmetryCopyOnePlacesEveryCopyWithOneChoice)
{
    auto sheet = GridSheet(4, 1);
    UseSheet(sheet.get());
    CShiftingSymmetry symmetry;
    symmetry.m_fActive = 1;
    m_Backbone.m_pSymmetry = &symmetry;
    // The count is static and shared by all tools, so it is saved here and put back at the end.
    const int32_t before = CToolBase::m_nMultiToolCount;
    CToolBase::m_nMultiToolCount = 4;
    for (long kind : {0L, 3L})
    {
        symmetry.m_nKind = kind;
        CStickerLayer layer;
        ASSERT_EQ(layer.SetSize(kGunSide, kGunSide), 0);
        m_Navs.m_pLayer = &layer;
        // Copy 1 comes last on purpose: copies 0 and 2 return 0 and place nothing, and copy 1
        // alone places all four. The random words are set anew for each, so the choice does not
        // depend on how many copies ran before.
        for (int32_t copy : {0, 2, 1})
        {
            m_Gun.m_nCopyIndex = copy;
            m_Gun.SetRandomWords(77, 0);
            BeginStroke();
            ASSERT_EQ(Step(40, 40), copy == 1 ? 2 : 0);
        }
        ASSERT_EQ(layer.StickerInstanceCount(), 4) << kind;
        const CStickerInstanceVariationParam first = *layer.StickerVariation(0);
        for (long i = 0; i < 4; ++i)
        {
            const CStickerInstanceVariationParam& v = *layer.StickerVariation(i);
            // The layer holds copy 3 at index 0 and copies 0, 1 and 2 after it. The x positions
            // are therefore 70, 40, 50 and 60.
            const long copy = i == 0 ? 3 : i - 1;
            EXPECT_EQ(v.m_nSticker, first.m_nSticker);
            EXPECT_EQ(v.m_rScale, first.m_rScale);
            EXPECT_EQ(v.m_rHueShift, first.m_rHueShift);
            EXPECT_FLOAT_EQ(v.m_ptOrigin.x, 40.0f + 10.0f * float(copy)) << i;
            // Odd copies are mirrored, except with kind 3, where none is.
            EXPECT_EQ(v.m_fMirrorHoriz, kind != 3 && (copy & 1)) << kind << " " << i;
        }
    }
    CToolBase::m_nMultiToolCount = before;
    m_Backbone.m_pSymmetry = nullptr;
    m_Navs.m_pLayer = &m_Layer;
}

TEST_F(StickerGunTest, BlendingIntoPaintGivesTheSameCellsOnEveryNumberOfWorkers)
{
    auto sheet = GridSheet(4, 1);
    UseSheet(sheet.get());
    m_Gun.m_fSprayAsPaint = 1;
    m_Gun.SetToolSize(4.0f);
    m_Gun.m_fTimedSprayOff = 1;
    // Paints the same stroke from the same random words on a new layer and returns its cells row
    // by row. The number of processors and whether the pool is enabled are the only differences
    // between runs.
    const auto paint = [&](long processors, long enabled)
    {
        CPoolForTest pool(processors, enabled);
        CLayer layer;
        layer.SetLayerType(CLayerBase::kLayerPaint);
        EXPECT_EQ(layer.SetSize(kGunSide, kGunSide), 0);
        CPaintCellNav cells(&layer.PaintCellMap(), nullptr);
        CLayerNavs navs;
        navs.m_pLayer = &layer;
        navs.m_pLayerCells = &cells;
        m_Navs = navs;
        m_Gun.SetRandomWords(5, 0);
        BeginStroke();
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(Step(20.0f + 24.0f * float(k), 40.0f + 12.0f * float(k)), 2);
        std::vector<uint32_t> out;
        // A second navigator for reading. A cell that does not exist counts as 0, the same as a
        // transparent one.
        CPaintCellNav read(&layer.PaintCellMap(), nullptr);
        for (int32_t y = 0; y < kGunSide; ++y)
            for (int32_t x = 0; x < kGunSide; ++x)
            {
                const CPaintCell* cell = read.GetRandomCell(x, y);
                out.push_back(cell ? cell->m_pxColour.Value() : 0u);
            }
        // The navigators and the layer are local to this run, so the fixture must not go on
        // pointing at them.
        m_Navs = CLayerNavs();
        return out;
    };
    const std::vector<uint32_t> inline_ = paint(1, 0);
    // More than 1000 of the 25600 cells must have some alpha. Without this check a stroke that
    // painted nothing would match on every number of workers.
    EXPECT_GT(std::count_if(inline_.begin(), inline_.end(), [](uint32_t v) { return (v >> 24) != 0; }), 1000);
    for (long workers : {1L, 2L, 3L, 8L})
        EXPECT_EQ(paint(workers, 1), inline_) << workers;
    m_Navs.m_pLayer = &m_Layer;
}

TEST_F(StickerGunTest, TheSettingsTravelInsideTheToolsSettingsBlock)
{
    m_Gun.SetVariantTestAmount(0.375f, 6, 11);
    m_Gun.m_rSpacing = 0.8f;
    m_Gun.m_fSprayAsPaint = 1;
    m_Gun.m_rShadowOpacity = 0.25f;
    m_Gun.SetToolSize(1.5f);
    gCMemFile block;
    ASSERT_EQ(m_Gun.SaveToolData(block), 0);
    // Saving leaves the position at the end of the block, and loading reads from the current
    // position.
    ASSERT_EQ(block.Rewind(), 0);
    CStickerGun back;
    // The new gun starts with the variant 0 settings, in which row 6, column 11 is 0 and the
    // spacing is 0.5. Equal values afterwards must have come through the block.
    ASSERT_EQ(back.LoadToolData(block, long(block.GetSize())), 0);
    EXPECT_EQ(std::memcmp(back.m_arGrid, m_Gun.m_arGrid, sizeof m_Gun.m_arGrid), 0);
    EXPECT_EQ(back.m_rSpacing, 0.8f);
    EXPECT_EQ(back.m_fSprayAsPaint, 1);
    EXPECT_EQ(back.m_rShadowOpacity, 0.25f);
    EXPECT_EQ(back.ToolSize(), 1.5f);
}
