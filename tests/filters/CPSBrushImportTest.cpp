#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CImNav.h"
#include "CImNav8.h"
#include "CPSBrushImport.h"
#include "CSticker.h"
#include "CStickerGun.h"
#include "CStickerSheet.h"
#include "CTextList.h"
#include "gCMemFile.h"

// The brush file reader: computed and sampled tips of the hand-made files in
// tests/data/brushes, default names, the malformed files it refuses, the
// lengths that may not move it backwards, packed rows cut at their end, and
// the hand-over of a tip to a sticker spray.
namespace brushimporttest
{
using CBrushList = CPSBrushImport::CBrushList;

std::vector<uint8_t> FileBytes(const char* name)
{
    std::ifstream in(std::string(PIGMORA_TEST_DATA) + "/brushes/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes of a file in a memory stream, read from the start.
long Read(const std::vector<uint8_t>& bytes, CBrushList& list)
{
    gCMemFile file;
    if (!bytes.empty())
    {
        EXPECT_EQ(file.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
    }
    EXPECT_EQ(file.SetFilePos(0), 0);
    return CPSBrushImport::GetBrushList(&file, list);
}

std::vector<std::vector<int>> Rows(const CPSBrushImport::CPSBrushStruct& brush)
{
    std::vector<std::vector<int>> rows;
    if (!brush.m_pTip)
        return rows;
    CImNav8 nav(brush.m_pTip.get());
    for (int32_t y = 0; y < brush.m_pTip->GetHeight(); ++y)
        rows.emplace_back(nav.Row(y), nav.Row(y) + brush.m_pTip->GetWidth());
    return rows;
}

// Big-endian bytes for files made in the test.
struct SBytes
{
    std::vector<uint8_t> b;
    SBytes& U16(uint32_t v)
    {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
        return *this;
    }
    SBytes& U32(uint32_t v)
    {
        U16(v >> 16);
        return U16(v & 0xFFFF);
    }
    SBytes& Text(const char* t)
    {
        for (; *t; ++t)
            b.push_back(uint8_t(*t));
        return *this;
    }
    SBytes& Zeros(size_t n)
    {
        b.insert(b.end(), n, 0);
        return *this;
    }
};

// A version 1 file of one computed brush, spacing 25.
std::vector<uint8_t> ComputedBrushFile(uint16_t diameter, uint16_t roundness, int16_t angle, uint16_t hardness)
{
    return SBytes()
        .U16(1)
        .U16(1)
        .U16(1)
        .U32(14)
        .Zeros(4)
        .U16(25)
        .U16(diameter)
        .U16(roundness)
        .U16(uint16_t(angle))
        .U16(hardness)
        .b;
}

TEST(BrushImport, ComputedTipsOfAVersion1File)
{
    CBrushList list;
    ASSERT_EQ(Read(FileBytes("computed-v1.abr"), list), 0);
    ASSERT_EQ(list.GetSize(), 3);
    // Diameter 3, roundness 100, hardness 100: a disc with a soft rim.
    const std::vector<std::vector<int>> hard = {{0, 0, 0, 0, 0},
                                                {0, 110, 255, 110, 0},
                                                {0, 255, 255, 255, 0},
                                                {0, 110, 255, 110, 0},
                                                {0, 0, 0, 0, 0}};
    EXPECT_EQ(Rows(list[0]), hard);
    EXPECT_EQ(list[0].m_nSpacing, 25);
    // Diameter 4, hardness 0: the middle four 119, their edge neighbours 6.
    const std::vector<std::vector<int>> soft = Rows(list[1]);
    ASSERT_EQ(soft.size(), 6u);
    for (int y : {2, 3})
        for (int x : {2, 3})
            EXPECT_EQ(soft[size_t(y)][size_t(x)], 119) << x << "," << y;
    for (auto [x, y] : {std::pair{1, 2}, {2, 1}, {4, 3}, {3, 4}})
        EXPECT_EQ(soft[size_t(y)][size_t(x)], 6) << x << "," << y;
    // Diameter 0: an entry without a tip.
    EXPECT_EQ(list[2].m_pTip, nullptr);
    // Version 1 names nothing: the base name and the place.
    EXPECT_EQ(CPSBrushImport::FixDefaultNames(list, gCString(u"Round ")), 0);
    EXPECT_EQ(std::u16string(list[0].m_csName.c_str()), u"Round 001");
    EXPECT_EQ(std::u16string(list[2].m_csName.c_str()), u"Round 003");
}

// Computed tips of every shape keep the pixels they were first drawn with:
// a checksum of each tip (odd and even sides, tilted, flattened, hard, soft).
TEST(BrushImport, ComputedTipsKeepTheirPixels)
{
    struct SCase
    {
        uint16_t diameter, roundness;
        int16_t angle;
        uint16_t hardness;
        uint64_t sum;
    };
    const SCase cases[] = {
        {3, 100, 0, 100, 16037988710243239164ull},   {4, 100, 0, 0, 7999346762868472992ull},
        {37, 40, 33, 50, 12924952624919835222ull},   {38, 0, -71, 0, 7313272844430059916ull},
        {101, 100, 90, 110, 3657729077798616948ull}, {250, 73, 180, 20, 11122534448019752936ull},
        {251, 5, -359, 99, 7115924410873684958ull},  {1000, 55, 12, 0, 12291149575028080876ull},
    };
    for (const SCase& c : cases)
    {
        CBrushList list;
        ASSERT_EQ(Read(ComputedBrushFile(c.diameter, c.roundness, c.angle, c.hardness), list), 0);
        ASSERT_EQ(list.GetSize(), 1);
        ASSERT_NE(list[0].m_pTip, nullptr);
        uint64_t sum = 0;
        const std::vector<std::vector<int>> rows = Rows(list[0]);
        for (const std::vector<int>& row : rows)
            for (int value : row)
                sum = sum * 1099511628211ull + uint64_t(value) + 1;
        EXPECT_EQ(sum, c.sum) << c.diameter << " " << c.roundness << " " << c.angle << " " << c.hardness;
    }
}

TEST(BrushImport, TheThousandthDefaultNameEndsIn000)
{
    CBrushList list;
    ASSERT_EQ(list.SetSize(1000, -1), 0);
    list.GetData()[4].m_csName = gCString(u"Kept");
    EXPECT_EQ(CPSBrushImport::FixDefaultNames(list, gCString(u"B")), 0);
    EXPECT_EQ(std::u16string(list[0].m_csName.c_str()), u"B001");
    EXPECT_EQ(std::u16string(list[4].m_csName.c_str()), u"Kept");
    EXPECT_EQ(std::u16string(list[998].m_csName.c_str()), u"B999");
    EXPECT_EQ(std::u16string(list[999].m_csName.c_str()), u"B000");
}

TEST(BrushImport, SampledTipsOfAVersion2FileWithNamesAndPackedRows)
{
    CBrushList list;
    ASSERT_EQ(Read(FileBytes("sampled-v2.abr"), list), 0);
    ASSERT_EQ(list.GetSize(), 3);
    EXPECT_EQ(std::u16string(list[0].m_csName.c_str()), u"Dot");
    EXPECT_EQ(list[0].m_nSpacing, 50);
    const std::vector<std::vector<int>> raw = {{0, 64, 128, 255}, {10, 20, 30, 40}, {255, 255, 0, 1}};
    EXPECT_EQ(Rows(list[0]), raw);
    // Runs that pass a row's end are cut at it.
    EXPECT_EQ(std::u16string(list[1].m_csName.c_str()), u"Packed");
    const std::vector<std::vector<int>> packed = {{200, 200, 7, 1, 2}, {9, 9, 9, 9, 9}};
    EXPECT_EQ(Rows(list[1]), packed);
    // Another kind of record is passed over.
    EXPECT_EQ(list[2].m_pTip, nullptr);
}

TEST(BrushImport, AVersion6SampleOf16BitsIsSkippedAndTheNextRead)
{
    CBrushList list;
    ASSERT_EQ(Read(FileBytes("sampled-v6.abr"), list), 0);
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list[0].m_nSpacing, 25);
    const std::vector<std::vector<int>> rows = {{1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(Rows(list[0]), rows);
}

TEST(BrushImport, AStreamErrorKeepsTheBrushesReadBeforeIt)
{
    CBrushList list;
    const long r = Read(FileBytes("truncated-v2.abr"), list);
    EXPECT_NE(r, 0);
    EXPECT_NE(r, 17);
    ASSERT_GE(list.GetSize(), 1);
    EXPECT_EQ(std::u16string(list[0].m_csName.c_str()), u"Dot");
    EXPECT_NE(list[0].m_pTip, nullptr);
}

// A record's length is how the next one is found: a length past the file's
// end stops the reading as the end of the file does, keeps the brushes read
// before it, and never makes the stream longer.
TEST(BrushImport, ARecordLongerThanTheFileEndsTheReading)
{
    const SBytes computed = SBytes().U16(1).U32(14).Zeros(4).U16(25).U16(3).U16(100).U16(0).U16(100);
    for (const uint32_t length : {0xFFFFFF00u, 15u})
    {
        SBytes f;
        f.U16(1).U16(2);
        f.b.insert(f.b.end(), computed.b.begin(), computed.b.end());
        f.U16(1).U32(length).Zeros(4).U16(25).U16(3).U16(100).U16(0).U16(100);
        gCMemFile file;
        ASSERT_EQ(file.WriteBlock(f.b.data(), int64_t(f.b.size())), 0);
        ASSERT_EQ(file.Rewind(), 0);
        CBrushList list;
        EXPECT_EQ(CPSBrushImport::GetBrushList(&file, list), 16) << length;
        ASSERT_EQ(list.GetSize(), 2);
        EXPECT_NE(list[0].m_pTip, nullptr);
        EXPECT_EQ(list[1].m_pTip, nullptr);
        EXPECT_EQ(file.Length(), int64_t(f.b.size())) << length;
    }
}

// The count in a file's head is only a claim: a file that declares the most
// brushes the field holds and ends after its first record lists that
// record and the one it was reading, not tens of thousands of empty
// entries for the pane to name and show.
TEST(BrushImport, AFileCutShortListsTheBrushesItHolds)
{
    SBytes f;
    f.U16(1).U16(0xFFFF).U16(1).U32(14).Zeros(4).U16(25).U16(3).U16(100).U16(0).U16(100);
    CBrushList list;
    EXPECT_EQ(Read(f.b, list), 16);
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_NE(list[0].m_pTip, nullptr);
    EXPECT_EQ(list[1].m_pTip, nullptr);
}

TEST(BrushImport, MalformedFilesAreRefused)
{
    // A version 6 file of sub-version 1 with one section.
    const auto v6 = [](const char* signature, const char* key, uint32_t length, size_t data) {
        SBytes f;
        f.U16(6).U16(1).Text(signature).Text(key).U32(length).Zeros(data);
        return f.b;
    };
    // A sample section holding one brush whose length field is given.
    const auto brush = [](uint32_t brushLength) {
        SBytes f;
        f.U16(6).U16(2).Text("8BIM").Text("samp").U32(16).U32(brushLength).Zeros(12);
        return f.b;
    };
    struct SCase
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const SCase cases[] = {
        {"version 3", SBytes().U16(3).U16(1).b},
        {"sub-version 3", SBytes().U16(6).U16(3).b},
        {"count 0", SBytes().U16(1).U16(0).b},
        {"a name longer than its record", SBytes().U16(2).U16(1).U16(1).U32(14).Zeros(4).U16(25).U32(1000).Zeros(4).b},
        {"no signature", v6("8BIN", "samp", 4, 4)},
        {"no sample section", v6("8BIM", "desc", 4, 4)},
        {"a section of length 0", v6("8BIM", "desc", 0, 8)},
        {"a section of negative length", v6("8BIM", "desc", 0xFFFFFFF0u, 8)},
        {"a sample section past the end", v6("8BIM", "samp", 400, 8)},
        {"a sample section of length 0", v6("8BIM", "samp", 0, 8)},
        {"a brush of length 0", brush(0)},
        {"a brush of negative length", brush(0xFFFFFFF8u)},
        {"a brush past its section", brush(64)},
        {"a computed tip past the largest side",
         SBytes().U16(1).U16(1).U16(1).U32(14).Zeros(4).U16(25).U16(9999).U16(100).U16(0).U16(100).b},
        {"a computed tip just past the largest diameter drawn",
         SBytes().U16(1).U16(1).U16(1).U32(14).Zeros(4).U16(25).U16(2501).U16(100).U16(0).U16(100).b},
    };
    for (const SCase& c : cases)
    {
        CBrushList list;
        EXPECT_EQ(Read(c.bytes, list), 17) << c.name;
    }
}

// The largest computed tip drawn is read whole, its middle full and its
// corners empty.
TEST(BrushImport, TheLargestComputedDiameterIsDrawn)
{
    CBrushList list;
    ASSERT_EQ(Read(ComputedBrushFile(CPSBrushImport::kLargestComputedDiameter, 100, 0, 100), list), 0);
    ASSERT_EQ(list.GetSize(), 1);
    ASSERT_NE(list[0].m_pTip, nullptr);
    const int32_t side = CPSBrushImport::kLargestComputedDiameter + 2;
    ASSERT_EQ(list[0].m_pTip->GetWidth(), side);
    ASSERT_EQ(list[0].m_pTip->GetHeight(), side);
    CImNav8 nav(list[0].m_pTip.get());
    EXPECT_EQ(nav.Row(side / 2)[side / 2], 255);
    EXPECT_EQ(nav.Row(0)[0], 0);
    EXPECT_EQ(nav.Row(side - 1)[side - 1], 0);
}

TEST(BrushImport, AHugeComputedTipIsRefusedBeforeItIsMade)
{
    // A computed brush of diameter 30000 would take 900 MB.
    CBrushList list;
    EXPECT_EQ(Read(SBytes().U16(1).U16(1).U16(1).U32(14).Zeros(4).U16(25).U16(30000).U16(100).U16(0).U16(100).b,
                   list),
              17);
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list[0].m_pTip, nullptr);
}

// A caller that makes copies of the tips has them counted with the tips: a
// tip of 802 × 802 pixels fits the allowance alone, not with a kilobyte a
// pixel besides.
TEST(BrushImport, CopiesOfTheTipsCountInTheAllowance)
{
    const std::vector<uint8_t> bytes =
        SBytes().U16(1).U16(1).U16(1).U32(14).Zeros(4).U16(25).U16(800).U16(100).U16(0).U16(100).b;
    for (const int64_t copyBytes : {int64_t(0), int64_t(1000)})
    {
        gCMemFile file;
        ASSERT_EQ(file.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
        ASSERT_EQ(file.Rewind(), 0);
        CBrushList list;
        EXPECT_EQ(CPSBrushImport::GetBrushList(&file, list, copyBytes), copyBytes ? 17 : 0);
        ASSERT_EQ(list.GetSize(), 1);
        EXPECT_EQ(list[0].m_pTip != nullptr, copyBytes == 0) << copyBytes;
    }
}

// Cross-checked against abr2gbr's conversion of the same file, where the
// machine has it: the same tip sizes and bytes. That converter reads only
// the first version: the file holds a raw and a packed tip without names,
// and a brush of a kind neither converts. Its packed rows stay inside their
// rows (a run past a row's end is cut here and carried on there). Each of
// the two tips must be found, so a conversion that makes nothing fails.
TEST(BrushImport, TipsMatchAnotherConverterWhenInstalled)
{
    if (std::system("command -v abr2gbr > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "abr2gbr is not installed";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pigmora-brushes-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::string(PIGMORA_TEST_DATA) + "/brushes/sampled-v1.abr", folder / "s.abr",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(std::system(("cd '" + folder.string() + "' && abr2gbr s.abr > /dev/null 2>&1").c_str()), 0);
    CBrushList list;
    ASSERT_EQ(Read(FileBytes("sampled-v1.abr"), list), 0);
    ASSERT_EQ(list.GetSize(), 3);
    long converted = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        if (entry.path().extension() != ".gbr")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> g((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GE(g.size(), 28u);
        const auto be = [&](size_t at) {
            return uint32_t(g[at]) << 24 | uint32_t(g[at + 1]) << 16 | uint32_t(g[at + 2]) << 8 | g[at + 3];
        };
        const uint32_t header = be(0), width = be(8), height = be(12);
        bool found = false;
        for (long k = 0; k < list.GetSize(); ++k)
        {
            const auto rows = Rows(list[k]);
            if (rows.size() != height || rows.empty() || rows[0].size() != width)
                continue;
            std::vector<uint8_t> ours;
            for (const auto& row : rows)
                ours.insert(ours.end(), row.begin(), row.end());
            found = found || (g.size() >= header + ours.size() &&
                              std::equal(ours.begin(), ours.end(), g.begin() + long(header)));
        }
        EXPECT_TRUE(found) << entry.path();
        ++converted;
    }
    EXPECT_EQ(converted, 2);
    std::filesystem::remove_all(folder);
}
// A tip of width × height with values that tell every pixel from its
// neighbours.
std::unique_ptr<CImage8> PatternTip(int32_t width, int32_t height)
{
    auto tip = std::make_unique<CImage8>(width, height);
    EXPECT_TRUE(tip->HasPixels());
    CImNav8 nav(tip.get());
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            nav.Row(y)[x] = uint8_t((x * 7 + y * 13) % 251 + 1);
    return tip;
}

class BrushSprayTest : public ::testing::Test
{
protected:
    void SetUp() override { CStickerGun::m_pSheetListOverride = &m_List; }
    void TearDown() override { CStickerGun::m_pSheetListOverride = nullptr; }
    CTextList m_List;
};

TEST_F(BrushSprayTest, SmallTipsAreScaledUpToTheHeadSideAndLargeOnesHandedOverAsTheyAre)
{
    struct SCase
    {
        int32_t width, height;
        int32_t headWidth, headHeight;
    };
    const SCase cases[] = {
        {4, 4, 200, 200},     // scaled by 50
        {150, 300, 150, 300}, // already high enough
        {250, 3, 250, 3},     // wide enough, however low
        {3, 7, 86, 200},      // 85.71 rounds up
        {8, 5, 200, 125},     // the width decides
        {199, 199, 200, 200}, // just below on both sides
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        CPSBrushImport::CPSBrushStruct brush;
        brush.m_csName = gCString(u"Brushes 007");
        brush.m_pTip = PatternTip(c.width, c.height);
        const CImage8* tip = brush.m_pTip.get();
        CStickerGun spray;
        ASSERT_EQ(CPSBrushImport::SetStickerSpray(&spray, brush), 0);
        // The brush still owns its tip, untouched.
        ASSERT_EQ(brush.m_pTip.get(), tip);
        const auto before = PatternTip(c.width, c.height);
        for (int32_t y = 0; y < c.height; ++y)
            ASSERT_EQ(std::memcmp(CImNav8(brush.m_pTip.get()).Row(y), CImNav8(before.get()).Row(y), size_t(c.width)), 0);

        CStickerSheet* sheet = spray.BitmapSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(spray.CurrentSheet(), sheet);
        EXPECT_EQ(std::u16string(sheet->m_csName.c_str()), u"Brushes 007");
        CImageBase* head = sheet->Sticker(0)->Map(4);
        ASSERT_NE(head, nullptr);
        ASSERT_EQ(head->GetWidth(), c.headWidth);
        ASSERT_EQ(head->GetHeight(), c.headHeight);
        // Nearest pixel: every head pixel is the tip's under it, as alpha of
        // the spray's red.
        const int64_t stepX = (int64_t(c.width) << 16) / c.headWidth;
        const int64_t stepY = (int64_t(c.height) << 16) / c.headHeight;
        CImNav nav(static_cast<CImage*>(head));
        CImNav8 from(brush.m_pTip.get());
        long wrong = 0;
        for (int32_t y = 0; y < c.headHeight; ++y)
            for (int32_t x = 0; x < c.headWidth; ++x)
            {
                const uint32_t a = from.Row(int32_t((y * stepY) >> 16))[(x * stepX) >> 16];
                wrong += nav.Row(y)[x].Value() != ((a << 24) | 0x00FF0000u);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(BrushSprayTest, TheSprayIsResetToItsSecondVariantWithTheBrushSpacing)
{
    const std::pair<uint16_t, float> cases[] = {
        {25, 0.75f}, {100, 0.0f}, {1000, 0.0f}, {0, 0.95f}, {1, 0.95f}, {2, 0.98f},
    };
    for (const auto& [spacing, expected] : cases)
    {
        SCOPED_TRACE(spacing);
        CStickerGun spray;
        spray.m_fShadowOn = 1;
        spray.SetVariantTestAmount(0.7f, CStickerGun::kRowScatter, CStickerGun::kInRandom);
        CPSBrushImport::CPSBrushStruct brush;
        brush.m_pTip = PatternTip(10, 10);
        brush.m_nSpacing = spacing;
        ASSERT_EQ(CPSBrushImport::SetStickerSpray(&spray, brush), 0);
        EXPECT_FLOAT_EQ(spray.GetToolProperty(CStickerGun::kSettingSpacing), expected);
        EXPECT_EQ(spray.m_fShadowOn, 0);
        EXPECT_EQ(spray.m_fSprayAsPaint, 1);
        EXPECT_EQ(spray.GetVariantTestAmount(CStickerGun::kRowScatter, CStickerGun::kInRandom), 0.0f);
        EXPECT_EQ(spray.GetVariantTestAmount(CStickerGun::kRowAngle, CStickerGun::kInTiltDirection), 1.0f);
    }
}

TEST_F(BrushSprayTest, ABrushWithoutAUsableTipIsRefusedAndTheSprayLeftAsItWas)
{
    struct SCase
    {
        const char* what;
        std::unique_ptr<CImage8> tip;
    };
    SCase cases[] = {
        {"no tip", nullptr},
        {"no pixels", std::make_unique<CImage8>()},
        {"2 wide", PatternTip(2, 40)},
        {"2 high", PatternTip(40, 2)},
    };
    for (SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CStickerGun spray;
        ASSERT_EQ(spray.SetToolProperty(CStickerGun::kSettingSpacing, 0.3f), 0);
        spray.m_fShadowOn = 1;
        CPSBrushImport::CPSBrushStruct brush;
        brush.m_pTip = std::move(c.tip);
        brush.m_nSpacing = 50;
        EXPECT_EQ(CPSBrushImport::SetStickerSpray(&spray, brush), 6);
        EXPECT_EQ(spray.BitmapSheet(), nullptr);
        EXPECT_FLOAT_EQ(spray.GetToolProperty(CStickerGun::kSettingSpacing), 0.3f);
        EXPECT_EQ(spray.m_fShadowOn, 1);
    }
    // The entry a computed brush of diameter 0 leaves behind.
    CBrushList list;
    ASSERT_EQ(Read(FileBytes("computed-v1.abr"), list), 0);
    ASSERT_EQ(list.GetSize(), 3);
    ASSERT_EQ(list[2].m_pTip, nullptr);
    CStickerGun spray;
    EXPECT_EQ(CPSBrushImport::SetStickerSpray(&spray, list.GetData()[2]), 6);
    EXPECT_EQ(spray.BitmapSheet(), nullptr);
    // No spray at all.
    EXPECT_EQ(CPSBrushImport::SetStickerSpray(nullptr, list.GetData()[0]), 6);
}
} // namespace brushimporttest
