#include <gtest/gtest.h>

#include "CPaintSymmetryManager.h"
#include "ProjectIOTestSupport.h"

// The settings travel with the painting: a painting saved with symmetry on
// opens with it on, and one whose symmetry block is cut short opens without.
TEST(PaintingSymmetryFile, TheSettingsTravelWithThePainting)
{
    gCMemFile file;
    {
        CPaintingWorld a;
        CPaintSymmetryManager symmetry;
        a.m_Backbone.m_pSymmetry = &symmetry;
        ASSERT_EQ(a.MakeDocument(150, 90), 0);
        symmetry.SetSymmetryType(CPaintSymmetryManager::kRotate, 0);
        symmetry.SetSegmentCount(50, 0);
        symmetry.SetSymmetryCentre(gCRPoint(0.25f, 0.625f), 0);
        symmetry.SetSymmetryRotation(0.125f, 0);
        symmetry.SetUseSymmetry(1, 0);
        ASSERT_EQ(a.Save(file), 0);
    }
    CPaintingWorld b;
    CPaintSymmetryManager symmetry;
    b.m_Backbone.m_pSymmetry = &symmetry;
    ASSERT_EQ(b.Load(file), 0);
    EXPECT_EQ(symmetry.UseSymmetry(), 1);
    EXPECT_EQ(symmetry.Kind(), CPaintSymmetryManager::kRotate);
    EXPECT_EQ(symmetry.SegmentCount(), 50);
    EXPECT_EQ(symmetry.SymmetryCentre().x, 0.25f);
    EXPECT_EQ(symmetry.SymmetryCentre().y, 0.625f);
    EXPECT_EQ(symmetry.Rotation(), 0.125f);

    // The same painting with the symmetry block's length running past the
    // end of the file opens without symmetry.
    std::vector<uint8_t> bytes = Contents(file);
    size_t at = 0;
    for (size_t i = 0; i + 12 <= bytes.size(); ++i)
    {
        uint32_t tag = 0;
        std::memcpy(&tag, &bytes[i], 4);
        int64_t length = 0;
        std::memcpy(&length, &bytes[i + 4], 8);
        if (tag == CPaintSymmetryManager::kBlockTag && length == 116)
            at = i;
    }
    ASSERT_NE(at, 0u);
    bytes.resize(at + 12 + 60);
    gCMemFile cut;
    ASSERT_EQ(cut.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
    CPaintingWorld c;
    CPaintSymmetryManager off;
    c.m_Backbone.m_pSymmetry = &off;
    (void)c.Load(cut); // the rest of the painting may be missing too
    EXPECT_EQ(off.UseSymmetry(), 0);
    EXPECT_EQ(off.CopyCount(), 0);
}
