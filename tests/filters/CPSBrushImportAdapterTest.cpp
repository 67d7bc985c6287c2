#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CImNav.h"
#include "CPSBrushImportAdapter.h"
#include "gCMemFile.h"

// The brush file reader as the brush import pane gets it: the records of
// the hand-made files in tests/data/brushes, their grey tips, the names
// made for unnamed brushes, and a file read only in part.
namespace brushimportadaptertest
{
using Records = CPSBrushImportFace::CBrushRecords;

long ReadFixture(CPSBrushImportAdapter& reader, const char* name, Records& records)
{
    std::ifstream in(std::string(PIGMORA_TEST_DATA) + "/brushes/" + name, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    gCMemFile file;
    EXPECT_EQ(file.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
    EXPECT_EQ(file.SetFilePos(0), 0);
    return reader.GetBrushList(&file, records);
}

std::vector<std::vector<uint32_t>> Pixels(CImage* image)
{
    std::vector<std::vector<uint32_t>> rows;
    CImNav nav(image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
    {
        rows.emplace_back();
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            rows.back().push_back(nav.Row(y)[x].Value());
    }
    return rows;
}

TEST(BrushImportAdapter, RecordsCarryTheNamesAndTheTipsDarkOnLight)
{
    CPSBrushImportAdapter reader;
    Records records;
    ASSERT_EQ(ReadFixture(reader, "sampled-v2.abr", records), 0);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(std::u16string(records[0].m_csName.c_str()), u"Dot");
    ASSERT_NE(records[0].m_pTip, nullptr);
    // Coverage 0, 64, 128, 255 become white, light, mid and black grey.
    const std::vector<std::vector<uint32_t>> dot = {{0xFFFFFFFF, 0xFFBFBFBF, 0xFF7F7F7F, 0xFF000000},
                                                    {0xFFF5F5F5, 0xFFEBEBEB, 0xFFE1E1E1, 0xFFD7D7D7},
                                                    {0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFEFEFE}};
    EXPECT_EQ(Pixels(records[0].m_pTip.get()), dot);
    EXPECT_EQ(records[2].m_pTip, nullptr);
    // The reader keeps the brushes; the spray takes them by place.
    EXPECT_EQ(reader.m_aBrushes.GetSize(), 3);
    EXPECT_EQ(reader.SetStickerSpray(nullptr, 3), 6);
    EXPECT_EQ(reader.SetStickerSpray(nullptr, -1), 6);
}

TEST(BrushImportAdapter, UnnamedBrushesAreNamedInTheRecordsToo)
{
    CPSBrushImportAdapter reader;
    Records records;
    ASSERT_EQ(ReadFixture(reader, "computed-v1.abr", records), 0);
    ASSERT_FALSE(records.empty());
    EXPECT_TRUE(records[0].m_csName.IsEmpty());
    reader.FixDefaultNames(records, gCString(u"Set"));
    for (size_t k = 0; k < records.size(); ++k)
    {
        EXPECT_FALSE(records[k].m_csName.IsEmpty()) << k;
        EXPECT_EQ(std::u16string(records[k].m_csName.c_str()),
                  std::u16string(reader.m_aBrushes[long(k)].m_csName.c_str()));
    }
}

TEST(BrushImportAdapter, AFileReadInPartHandsOverWhatWasRead)
{
    CPSBrushImportAdapter reader;
    Records records;
    EXPECT_NE(ReadFixture(reader, "truncated-v2.abr", records), 0);
    ASSERT_GE(records.size(), 1u);
    EXPECT_EQ(records.size(), size_t(reader.m_aBrushes.GetSize()));
    EXPECT_EQ(std::u16string(records[0].m_csName.c_str()), u"Dot");
}
// The grey picture made of each tip takes four bytes a pixel: eighteen tips
// of 2502 pixels square fit the file's allowance alone, not with their
// pictures, and the eighteenth is refused before it is made.
TEST(BrushImportAdapter, TheGreyPicturesCountInTheFilesAllowance)
{
    constexpr int kTips = 18;
    std::vector<char> bytes = {0, 1, 0, kTips};
    for (int k = 0; k < kTips; ++k)
        for (int b : {0, 1, 0, 0, 0, 14, 0, 0, 0, 0, 0, 25, 0x09, 0xC4, 0, 100, 0, 0, 0, 100})
            bytes.push_back(char(b));
    gCMemFile file;
    ASSERT_EQ(file.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
    ASSERT_EQ(file.Rewind(), 0);
    CPSBrushImportAdapter reader;
    Records records;
    EXPECT_EQ(reader.GetBrushList(&file, records), 17);
    ASSERT_EQ(records.size(), size_t(kTips));
    for (int k = 0; k + 1 < kTips; ++k)
    {
        ASSERT_NE(records[size_t(k)].m_pTip, nullptr) << k;
        EXPECT_EQ(records[size_t(k)].m_pTip->GetWidth(), 2502);
    }
    EXPECT_EQ(records[kTips - 1].m_pTip, nullptr);
}
} // namespace brushimportadaptertest
