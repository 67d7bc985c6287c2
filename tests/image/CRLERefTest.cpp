#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "CImNav.h"
#include "CImage.h"
#include "CRLE.h"
#include "CRLEInterp.h"
#include "CRLERef.h"
#include "ImagePixels.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace rlereftest
{
// Flat bands with a literal strip, so rows hold both kinds of run.
void Paint(CImage& image)
{
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            nav.Row(y)[x] =
                CPixel(x >= 12 && x < 17 ? 0xFF000000u | uint32_t(x * 31 + y) : 0xFF8040C0u + y);
}

// Every pixel of the form, row by row from one start.
std::vector<uint32_t> ReadAll(CRLE& rle)
{
    std::vector<uint32_t> out;
    rle.StartRLE(0, 0);
    for (int64_t k = 0; k < int64_t(rle.m_nWidth) * rle.m_nHeight; ++k)
        out.push_back(rle.ReadPixel().Value());
    return out;
}

class CRLERefTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Paint(m_Image);
        m_aPixels = Pixels(m_Image);
        ASSERT_EQ(m_Owner.CreateFromImage(&m_Image), 0);
        ASSERT_EQ(m_Owner.m_fCompressed, 1);
    }

    CImage m_Image{30, 20};
    std::vector<uint32_t> m_aPixels;
    CRLE m_Owner;
};

TEST_F(CRLERefTest, TwoReadersOverOneBlockKeepTheirOwnPlace)
{
    CRLERef ref;
    ASSERT_EQ(ref.Attach(m_Owner), 0);
    EXPECT_EQ(ref.m_pData, m_Owner.m_pData);
    EXPECT_EQ(ref.m_nCount, m_Owner.m_nCount);
    EXPECT_EQ(ref.m_nWidth, 30);
    EXPECT_EQ(ref.m_nHeight, 20);
    EXPECT_EQ(ref.m_fCompressed, 1);

    // Interleaved, each reader goes on from where it stood: the owner from
    // the start of row 3, the reference from the middle of row 11.
    m_Owner.StartRLE(0, 3);
    ref.StartRLE(14, 11);
    for (size_t k = 0; k < 200; ++k)
    {
        ASSERT_EQ(m_Owner.ReadPixel().Value(), m_aPixels[3 * 30 + k]) << k;
        ASSERT_EQ(ref.ReadPixel().Value(), m_aPixels[11 * 30 + 14 + k]) << k;
    }
    // The reference serves the interpolating reader like any run-length form.
    CRLEInterp interp(&ref);
    interp.StartInterp(-1, 4, 5);
    EXPECT_EQ(interp.Interp(13, 0, 0).Value(), m_aPixels[4 * 30 + 13]);
}

TEST_F(CRLERefTest, DestroyingTheReferenceLeavesTheOwnersBlock)
{
    // The sanitizer build reports a double free or a use after free if the
    // reference frees the block, a leak if the owner's block is lost.
    auto ref = std::make_unique<CRLERef>();
    ASSERT_EQ(ref->Attach(m_Owner), 0);
    const CPixel* block = m_Owner.m_pData;
    ref->StartRLE(5, 5);
    ref->ReadPixel();
    ref.reset();
    EXPECT_EQ(m_Owner.m_pData, block);
    EXPECT_EQ(ReadAll(m_Owner), m_aPixels);

    // Attached again and detached, and attached to an image's own form.
    CRLERef again;
    ASSERT_EQ(again.Attach(m_Owner), 0);
    again.Detach();
    EXPECT_EQ(again.m_pData, nullptr);
    EXPECT_EQ(again.m_nCount, 0u);
    EXPECT_EQ(ReadAll(m_Owner), m_aPixels);
    ASSERT_EQ(m_Image.Compress(), 0);
    ASSERT_EQ(again.Attach(*m_Image.GetRLE()), 0);
    EXPECT_EQ(ReadAll(again), m_aPixels);
}

TEST_F(CRLERefTest, NeitherReallocatesNorWritesTheBlock)
{
    CRLERef ref;
    ASSERT_EQ(ref.Attach(m_Owner), 0);
    const std::vector<CPixel> bytes(m_Owner.m_pData, m_Owner.m_pData + m_Owner.m_nCount);
    EXPECT_EQ(ref.Resize(5, 1), 0);
    EXPECT_EQ(ref.CreateFromImage(&m_Image), 5);
    EXPECT_EQ(ref.m_pData, m_Owner.m_pData);
    EXPECT_EQ(std::memcmp(bytes.data(), m_Owner.m_pData, bytes.size() * sizeof(CPixel)), 0);
    EXPECT_EQ(ReadAll(m_Owner), m_aPixels);
}

TEST_F(CRLERefTest, ADamagedBlockIsNotAttached)
{
    // A row offset past the end of the block.
    const uint32_t past = uint32_t(m_Owner.m_nCount + 100);
    uint32_t saved;
    std::memcpy(&saved, reinterpret_cast<unsigned char*>(m_Owner.m_pData) + 8 * 4, 4);
    std::memcpy(reinterpret_cast<unsigned char*>(m_Owner.m_pData) + 8 * 4, &past, 4);
    CRLERef ref;
    EXPECT_EQ(ref.Attach(m_Owner), 16);
    EXPECT_EQ(ref.m_pData, nullptr);
    ref.StartRLE(0, 8);
    EXPECT_EQ(ref.m_pRead, nullptr);
    EXPECT_EQ(ref.ReadPixel().Value(), 0u);

    std::memcpy(reinterpret_cast<unsigned char*>(m_Owner.m_pData) + 8 * 4, &saved, 4);
    EXPECT_EQ(ref.Attach(m_Owner), 0);
    EXPECT_EQ(ReadAll(ref), m_aPixels);
}
} // namespace rlereftest
