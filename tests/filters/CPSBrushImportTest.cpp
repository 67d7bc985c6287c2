#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CImNav8.h"
#include "CPSBrushImport.h"
#include "gCMemFile.h"

// The brush file reader: computed and sampled tips of the hand-made files in
// tests/data/brushes, default names, the malformed files it refuses, the
// lengths that may not move it backwards, and packed rows cut at their end.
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
    };
    for (const SCase& c : cases)
    {
        CBrushList list;
        EXPECT_EQ(Read(c.bytes, list), 17) << c.name;
    }
}

TEST(BrushImport, ATipPastTheFilesAllowanceIsRefusedBeforeItIsMade)
{
    // A computed brush of diameter 30000 would take 900 MB.
    CBrushList list;
    EXPECT_EQ(Read(SBytes().U16(1).U16(1).U16(1).U32(14).Zeros(4).U16(25).U16(30000).U16(100).U16(0).U16(100).b,
                   list),
              17);
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list[0].m_pTip, nullptr);
}

// Cross-checked against abr2gbr's conversion of the same files, where the
// machine has it: the same tip sizes and bytes.
TEST(BrushImport, TipsMatchAnotherConverterWhenInstalled)
{
    if (std::system("command -v abr2gbr > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "abr2gbr is not installed";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pigmora-brushes-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::string(PIGMORA_TEST_DATA) + "/brushes/sampled-v2.abr", folder / "s.abr",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(std::system(("cd '" + folder.string() + "' && abr2gbr s.abr > /dev/null 2>&1").c_str()), 0);
    CBrushList list;
    ASSERT_EQ(Read(FileBytes("sampled-v2.abr"), list), 0);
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
            found = found || std::equal(ours.begin(), ours.end(), g.begin() + long(header));
        }
        EXPECT_TRUE(found) << entry.path();
    }
    std::filesystem::remove_all(folder);
}
} // namespace brushimporttest
