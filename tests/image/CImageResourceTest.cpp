// Images loaded from the resource file by id and by name, and shared through
// the application's image pool.
#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "ImageResourceSupport.h"

namespace
{
using namespace imagetest;

// Fixture for tests that load pictures: Compiled writes a file with two image blocks, a test opens
// it in a CImageTestApp, and PixelAt reads back what a load produced. A load that passes null for
// the file uses the application's own, so the application must exist and have its file open first.
class CImageResourceTest : public CResourceTest
{
protected:
    // A resource file compiled from PNG images by the project's compiler.
    std::string Compiled()
    {
        // EXPECT is used instead of ASSERT because ASSERT needs a void function. After a failed
        // compile the path is returned all the same, and the check on the caller's Open stops the
        // test.
        const std::string grf = TempPath("images.grf");
        EXPECT_TRUE(Compile("vers 3\n"
                            "imag 10 \"Red Square\" " +
                                DataPath("res-red.png") +
                                "\n"
                                "imag 11 Blue " +
                                DataPath("res-blue.png") + "\n",
                            grf));
        return grf;
    }

    // The result holds alpha in the top byte, then red, green and blue, so half-transparent blue
    // reads 0x800000FF. The position must lie inside the image.
    static uint32_t PixelAt(CImage& image, int32_t x, int32_t y)
    {
        CImNav nav(&image);
        return nav.Row(y)[x].Value();
    }
};

TEST_F(CImageResourceTest, ACompiledFileLoadsByIdAndByName)
{
    CImageTestApp app;
    const std::string grf = Compiled();
    for (bool indexed : {true, false})
    {
        SCOPED_TRACE(indexed);
        // The first pass closes too, before this test has opened anything, and that has to answer
        // 0 as well.
        ASSERT_EQ(0, app.m_File.Close());
        // Entries left from the indexed pass could answer for the second pass, which has to find
        // its blocks without an index.
        app.m_Index.ClearContents();
        ASSERT_EQ(app.Open(grf, indexed), 0);

        CImage byID;
        ASSERT_EQ(byID.GetFromRes(11, nullptr, nullptr), 0);
        EXPECT_EQ(byID.GetResourceID(), 11);
        EXPECT_EQ(byID.GetName(), gCString(u"Blue"));
        ASSERT_EQ(byID.GetWidth(), 3);
        ASSERT_EQ(byID.GetHeight(), 1);
        EXPECT_EQ(PixelAt(byID, 0, 0), 0xFF0000FFu);
        EXPECT_EQ(PixelAt(byID, 1, 0), 0x800000FFu);

        // By name from the end of the file: the search wraps to the start.
        ASSERT_EQ(app.m_File.FastForward(), 0);
        CImage byName;
        // Red Square is the first block and Blue the second, so a search going only forward from
        // the end would find nothing and answer 22.
        ASSERT_EQ(byName.GetFromRes(gCString(u"Red Square"), nullptr, nullptr), 0);
        EXPECT_EQ(byName.GetResourceID(), 10);
        EXPECT_EQ(byName.GetWidth(), 2);
        EXPECT_EQ(PixelAt(byName, 1, 1), 0xFFFF0000u);

        // 8-bit images take the grey of the same block.
        CImage8 grey;
        ASSERT_EQ(grey.GetFromRes(10, &app.m_File, nullptr), 0);
        CImNav8 nav(&grey);
        ASSERT_EQ(nav.m_nWidth, 2);
        // 85 is the plain mean of a red pixel, (255 + 0 + 0) / 3. Weighting red by the usual 0.299
        // would give 76.
        EXPECT_EQ(nav.Row(1)[1], 85);
    }
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

TEST_F(CImageResourceTest, AFileOtherThanTheApplicationsIsReadWithTheIndexGiven)
{
    CImageTestApp app;
    // Without a file of its own the application can't serve the load: falling back on it would
    // answer 6, so a 0 comes from the file and index passed in.
    app.DropResourceFile();
    gCFile file;
    gCFRef ref(Text(Compiled()));
    ASSERT_EQ(file.Open(&ref, 1), 0);
    gCResourceIndex index;
    ASSERT_EQ(index.SetupIndex(&file), 0);
    CImage image;
    EXPECT_EQ(image.GetFromRes(gCString(u"Blue"), &file, &index), 0);
    EXPECT_EQ(image.GetResourceID(), 11);
}

TEST_F(CImageResourceTest, AMissingBlockAnswers22WithoutAWord)
{
    CImageTestApp app;
    ASSERT_EQ(app.Open(Compiled(), true), 0);
    CImage image;
    EXPECT_EQ(image.GetFromRes(99, nullptr, nullptr), 22);
    EXPECT_EQ(image.GetFromRes(gCString(u"Green"), nullptr, nullptr), 22);
    CImage8 image8;
    EXPECT_EQ(image8.GetFromRes(99, nullptr, nullptr), 22);
    EXPECT_EQ(CImage::CreateFromRes(99, nullptr, nullptr), nullptr);
    EXPECT_EQ(CImage::CreateSharedFromRes(gCString(u"Green"), nullptr, nullptr), nullptr);
    EXPECT_TRUE(m_Alerts.Shown().empty());
    // A failed shared load leaves no entry in the pool, so a later request can't be handed an
    // image that never loaded.
    EXPECT_EQ(app.GetPool(eResourcePoolImages)->GetSize(), 0);
}

TEST_F(CImageResourceTest, WithoutTheApplicationsResourceFileALoadAnswers6)
{
    // No application object exists yet at this first load, while the second one finds an
    // application whose file was dropped. Both answer 6, as against 22 for a block absent from an
    // open file.
    CImage image;
    EXPECT_EQ(image.GetFromRes(10, nullptr, nullptr), 6);
    CImageTestApp app;
    app.DropResourceFile();
    CImage8 image8;
    EXPECT_EQ(image8.GetFromRes(gCString(u"Red"), nullptr, nullptr), 6);
}

TEST_F(CImageResourceTest, DamagedPayloadsAreReportedAndRefused)
{
    // Each file holds one image block, id 5, whose own data is given.
    struct SCase
    {
        const char* what;
        Bytes data;
        long result;
        const char16_t* text32;
        const char16_t* text8;
    };
    // A block's data is a 32-bit length and then the picture's bytes. A length of −4 is impossible
    // and 1000 claims more than the 4 bytes that follow, so both answer 23. The lengths 4 and 0
    // are true, so those loads get as far as the picture itself and answer 16.
    CGrfWriter negative, oversized, corrupt, empty;
    negative.Int32(-4);
    negative.Raw({1, 2, 3, 4});
    oversized.Int32(1000);
    oversized.Raw({1, 2, 3, 4});
    corrupt.Int32(4);
    corrupt.Raw({0x89, 'P', 'N', 'G'});
    empty.Int32(0);
    // The last case has no bytes even for the length. It answers 16 like an undecodable picture,
    // so only the message tells the two apart.
    const SCase cases[] = {
        {"negative length", negative.m_aBytes, 23, u"Image failed to load from resources.",
         u"Image8 failed to load from resources."},
        {"length past the end of the file", oversized.m_aBytes, 23,
         u"Image failed to load from resources.", u"Image8 failed to load from resources."},
        {"bytes that are no picture", corrupt.m_aBytes, 16, u"Image failed to load from resources.",
         u"Image8 failed to load from resources."},
        {"an empty picture", empty.m_aBytes, 16, u"Image failed to load from resources.",
         u"Image8 failed to load from resources."},
        {"no length", {}, 16, u"Image load size failed.", u"Image8 load size failed."},
    };
    const gCString prefix(u"An error occurred reading data from a binary resource file.\n");
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CGrfWriter file;
        file.Chunk(kTagImag, 5, "Bad", c.data);
        const std::string path = TempPath("damaged.grf");
        ASSERT_TRUE(file.Save(path));
        CImageTestApp app;
        ASSERT_EQ(app.Open(path, true), 0);
        // Only the messages of the three loads below are to be counted.
        m_Alerts.Clear();

        CImage image;
        EXPECT_EQ(image.GetFromRes(5, nullptr, nullptr), c.result);
        CImage8 image8;
        EXPECT_EQ(image8.GetFromRes(gCString(u"Bad"), nullptr, nullptr), c.result);
        EXPECT_EQ(CImage::CreateFromRes(5, nullptr, nullptr), nullptr);
        // CreateFromRes reports its failure as GetFromRes does, which makes three messages. The
        // count is asserted first because the next lines index the list.
        ASSERT_EQ(m_Alerts.Shown().size(), 3u);
        EXPECT_EQ(Shown()[0], prefix + c.text32);
        EXPECT_EQ(Shown()[1], prefix + c.text8);
    }
}

TEST_F(CImageResourceTest, CreateFromResGivesANewImageEachTime)
{
    CImageTestApp app;
    ASSERT_EQ(app.Open(Compiled(), true), 0);
    // Images made this way belong to the caller, hence the two deletes at the end and the pool
    // that stays empty.
    CImage* a = CImage::CreateFromRes(10, nullptr, nullptr);
    CImage8* b = CImage8::CreateFromRes(gCString(u"Blue"), nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetWidth(), 2);
    EXPECT_EQ(b->GetWidth(), 3);
    EXPECT_EQ(b->GetBitsPerPixel(), 8);
    EXPECT_FALSE(a->IsPoolOwned());
    EXPECT_EQ(app.GetPool(eResourcePoolImages)->GetSize(), 0);
    delete a;
    delete b;
}

TEST_F(CImageResourceTest, SharedImagesComeFromThePoolAndKeepTheirDepth)
{
    CImageTestApp app;
    ASSERT_EQ(app.Open(Compiled(), true), 0);
    CResourcePool* pool = app.GetPool(eResourcePoolImages);

    CImage* first = CImage::CreateSharedFromRes(10, nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsPoolOwned());
    EXPECT_EQ(CImage::CreateSharedFromRes(10, nullptr, nullptr), first);
    EXPECT_EQ(CImage::CreateSharedFromRes(gCString(u"Red Square"), nullptr, nullptr), first);
    EXPECT_EQ(pool->GetSize(), 1);

    // The same block shared as an 8-bit image is an 8-bit image of its own:
    // the pooled 32-bit one is not handed out as one.
    CImage8* grey = CImage8::CreateSharedFromRes(10, nullptr, nullptr);
    ASSERT_NE(grey, nullptr);
    // The two image types are compared through their common base, as one block may be in the pool
    // once for each depth.
    EXPECT_NE(static_cast<CImageBase*>(grey), static_cast<CImageBase*>(first));
    EXPECT_EQ(grey->GetBitsPerPixel(), 8);
    EXPECT_EQ(CImage8::CreateSharedFromRes(gCString(u"Red Square"), nullptr, nullptr), grey);
    EXPECT_EQ(pool->GetSize(), 2);
    // The pool now holds two images with id 10, so the lookup has to go by depth as well as by id.
    EXPECT_EQ(CImage::CreateSharedFromRes(10, nullptr, nullptr), first);
    // The pool deletes them with the application.
}

TEST_F(CImageResourceTest, TheBuiltResourceFileHoldsTheApplicationIcon)
{
    const std::string sources = std::string(PIGMORA_TEST_DATA) + "/../../resources";
    // The test codec is told beforehand which single pixel stands for the icon's PNG bytes, and
    // the last check expects that pixel back.
    m_Codec.Know(ReadBytes(sources + "/images/pigmora-icon.png"), 1, 1, {0xFFB8322A});
    CImageTestApp app;
    // This reads the file made by the build, so the resources have to be built before the test
    // runs.
    ASSERT_EQ(app.Open((BuildFolder() / "bin" / "Resources" / "system.grf").string(), true), 0);
    CImage* icon = CImage::CreateSharedFromRes(gCString(u"Pigmora Icon"), nullptr, nullptr);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetResourceID(), 1000);
    EXPECT_EQ(PixelAt(*icon, 0, 0), 0xFFB8322Au);
}
} // namespace
