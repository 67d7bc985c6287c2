// Lists of images loaded from the resource file, owning their images or
// sharing them through the application's image pool.
#include "gCImageList.h"
#include "CImage.h"
#include "CImage8.h"
#include "ImageResourceSupport.h"
#include "gCImageList8.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace imagelisttest
{
using namespace imagetest;

// Builds small resource files, loads image lists from them, and checks what the lists hold, who
// owns the images and which code a failed load answers. OpenCompiled makes its file with the
// resource compiler, while OpenWritten writes the list block directly, so that its count and its
// names can disagree. Both open the result in the application the test passes in, and that
// application has to exist before a list is loaded, because the loads are not handed a file or a
// pool. The tests then compare the list itself, the sizes of the application's pools and the
// alerts that were recorded.
class gCImageListTest : public CResourceTest
{
protected:
    // Lists compiled by the project's resource compiler.
    void OpenCompiled(CImageTestApp& app)
    {
        const std::string grf = TempPath("lists.grf");
        // In a list line the number after the name is the exclusivity: 20 with 1 loads as an
        // owning list, 21 with 0 as a sharing one. Names follow in index order, so Grey is image 0
        // of list 30 and Red is image 1. A name with a space needs quotes.
        ASSERT_TRUE(Compile("vers 1\n"
                            "imag 10 Red " +
                                DataPath("res-red.png") + "\nimag 11 Blue " +
                                DataPath("res-blue.png") + "\nimag 12 Grey " +
                                DataPath("res-grey.png") +
                                "\n"
                                "imlt 20 Owned 1 Red Blue\n"
                                "imlt 21 Shared 0 Red Blue\n"
                                "imlt 22 \"Shared Too\" 0 Blue\n"
                                "imlt 23 Empty 1\n"
                                "iml8 30 Greys 0 Grey Red\n",
                            grf));
        ASSERT_EQ(app.Open(grf, true), 0);
    }
    // A list block written byte by byte, with the images it may name.
    void OpenWritten(CImageTestApp& app, int32_t exclusive, int32_t count,
                     const std::vector<std::string>& names)
    {
        CGrfWriter file;
        file.Image(10, "Red", Red());
        file.Image(11, "Blue", Blue());
        // The count is passed apart from the names, so a block may claim 3 entries or -3 whatever
        // names follow it.
        file.List(kTagImlt, 40, "Written", exclusive, count, names);
        const std::string path = TempPath("written.grf");
        ASSERT_TRUE(file.Save(path));
        ASSERT_EQ(app.Open(path, true), 0);
    }
};

TEST_F(gCImageListTest, AnOwningListLoadsPrivateImagesInOrder)
{
    CImageTestApp app;
    OpenCompiled(app);
    // The list starts out as a sharing one. That OwnsImages answers 1 after the load shows that
    // the resource's exclusivity replaces the constructor's.
    gCImageList list(0);
    ASSERT_EQ(list.GetFromRes(20, nullptr, nullptr), 0);
    EXPECT_EQ(list.GetName(), gCString(u"Owned"));
    EXPECT_EQ(list.OwnsImages(), 1);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.Image(0)->GetName(), gCString(u"Red"));
    EXPECT_EQ(list.Image(1)->GetResourceID(), 11);
    // The search goes by resource ID and answers a position: 11 is Blue, the second entry, so 1.
    // Image 12 is in the file but not in this list, which gives -1.
    EXPECT_EQ(list.IndexFromImageID(11), 1);
    EXPECT_EQ(list.IndexFromImageID(12), -1);
    // Private images are nobody else's: not pooled, not marked.
    EXPECT_FALSE(list.Image(0)->IsPoolOwned());
    EXPECT_EQ(app.GetPool(eResourcePoolImages)->GetSize(), 0);
    // So the list deletes an image it lets go (the leak checker of the
    // sanitizer build sees one it does not).
    EXPECT_EQ(list.RemoveImage(0), 0);
    // The images behind a removed one move down: Blue was at 1 and is now at 0.
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.Image(0)->GetName(), gCString(u"Blue"));
}

TEST_F(gCImageListTest, SharedListsShareTheirImagesThroughThePool)
{
    CImageTestApp app;
    OpenCompiled(app);
    // One list is asked for by name and the other by ID. Neither is deleted by the test, since the
    // list pool holds both.
    gCImageList* shared = gCImageList::CreateSharedFromRes(gCString(u"Shared"), nullptr, nullptr);
    gCImageList* too = gCImageList::CreateSharedFromRes(22, nullptr, nullptr);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(too, nullptr);
    EXPECT_EQ(shared->OwnsImages(), 0);
    // Blue is entry 1 of the first list and entry 0 of the second. Equal pointers prove one shared
    // object, not two equal copies.
    EXPECT_EQ(shared->Image(1), too->Image(0));
    EXPECT_TRUE(shared->Image(1)->IsPoolOwned());
    // The two lists have three entries between them, but Blue is counted once, which leaves Red
    // and Blue.
    EXPECT_EQ(app.GetPool(eResourcePoolImages)->GetSize(), 2);
    EXPECT_EQ(app.GetPool(eResourcePoolLists)->GetSize(), 2);
    // A list already pooled is handed out without reading the file.
    ASSERT_EQ(0, app.m_File.Close());
    // The questions are swapped: the list first fetched by name is now asked for by ID, and the
    // other one by name. A pooled list must therefore be found either way.
    EXPECT_EQ(gCImageList::CreateSharedFromRes(21, nullptr, nullptr), shared);
    EXPECT_EQ(gCImageList::CreateSharedFromRes(gCString(u"Shared Too"), nullptr, nullptr), too);
    // Taking a pooled image out of a list leaves it to the pool.
    EXPECT_EQ(shared->RemoveImage(1), 0);
    EXPECT_EQ(too->Image(0)->GetName(), gCString(u"Blue"));
}

TEST_F(gCImageListTest, An8BitListNeverTakesA32BitImageFromThePool)
{
    CImageTestApp app;
    OpenCompiled(app);
    // The 32-bit Red goes into the pool first, so that the list's search for the same name meets
    // an image of the wrong depth.
    CImage* red = CImage::CreateSharedFromRes(gCString(u"Red"), nullptr, nullptr);
    ASSERT_NE(red, nullptr);
    gCImageList8* greys = gCImageList8::CreateSharedFromRes(30, nullptr, nullptr);
    ASSERT_NE(greys, nullptr);
    ASSERT_EQ(greys->GetCount(), 2);
    CImage8* red8 = greys->Image(1);
    EXPECT_EQ(red8->GetBitsPerPixel(), 8);
    // The two image classes are compared through their common base, as pointers to unrelated
    // classes cannot be compared directly.
    EXPECT_NE(static_cast<CImageBase*>(red8), static_cast<CImageBase*>(red));
    // Asking for an 8-bit Red again gives the list's own image, so both depths stay in the pool
    // under one name.
    EXPECT_EQ(CImage8::CreateSharedFromRes(gCString(u"Red"), nullptr, nullptr), red8);
    EXPECT_EQ(greys->Image(0)->GetWidth(), 2);
    // The three are the 32-bit Red, the 8-bit Red and the 8-bit Grey.
    EXPECT_EQ(app.GetPool(eResourcePoolImages)->GetSize(), 3);
}

TEST_F(gCImageListTest, ACountOfZeroOrLessGivesAnEmptyList)
{
    // The block still names Red in both rounds, so the list is empty because of its count and not
    // for want of names.
    for (int32_t count : {0, -3})
    {
        SCOPED_TRACE(count);
        CImageTestApp app;
        OpenWritten(app, 1, count, {"Red"});
        gCImageList list;
        EXPECT_EQ(list.GetFromRes(40, nullptr, nullptr), 0);
        EXPECT_EQ(list.GetCount(), 0);
        // An empty list has no image to give, whatever the index.
        EXPECT_EQ(list.Image(0), nullptr);
        EXPECT_EQ(list.Image(-1), nullptr);
        EXPECT_EQ(list.GetCurrentIndex(), -1);
        // With no images even index 0 is out of range, and removing it answers 6.
        EXPECT_EQ(list.RemoveImage(0), 6);
    }
    CImageTestApp app;
    OpenCompiled(app);
    gCImageList* empty = gCImageList::CreateFromRes(gCString(u"Empty"), nullptr, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetCount(), 0);
    // A list from CreateFromRes belongs to the caller, unlike one from CreateSharedFromRes.
    delete empty;
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

TEST_F(gCImageListTest, AMissingImageStopsTheLoadKeepingTheImagesBefore)
{
    for (int32_t exclusive : {1, 0})
    {
        SCOPED_TRACE(exclusive);
        CImageTestApp app;
        // The block counts three names and the second one is not in the file. Red is loaded, Nope
        // stops the load, and Blue is not reached although it exists, which leaves a count of 1.
        OpenWritten(app, exclusive, 3, {"Red", "Nope", "Blue"});
        // The alerts belong to the fixture and outlive the loop's application, so they are cleared
        // for the count of exactly one below.
        m_Alerts.Clear();
        gCImageList list;
        EXPECT_EQ(list.GetFromRes(gCString(u"Written"), nullptr, nullptr), 23);
        ASSERT_EQ(list.GetCount(), 1);
        EXPECT_EQ(list.Image(0)->GetName(), gCString(u"Red"));
        ASSERT_EQ(m_Alerts.Shown().size(), 1u);
        EXPECT_EQ(Shown()[0], gCString(u"A requested resource was not found.\nNope"));
        // The same failure gives no list at all here, where GetFromRes kept the part it had. It is
        // asked last because it loads the faulty list a second time, after the alerts were
        // counted.
        EXPECT_EQ(gCImageList::CreateFromRes(40, nullptr, nullptr), nullptr);
    }
}

TEST_F(gCImageListTest, AListBlockCutShortIsReported)
{
    struct SCase
    {
        const char* what;
        Bytes data;
        const char16_t* text;
    };
    // The rows cut the block at successive places: before the exclusivity, before the count, and
    // within the names. A null text means that the load still answers 16 but shows no alert.
    const SCase cases[] = {
        {"no exclusivity", {}, u"Error reading exclusivity"},
        {"no count", {1, 0, 0, 0}, u"Error reading number of entries"},
        {"fewer names than counted", {1, 0, 0, 0, 2, 0, 0, 0, 'R', 0, 13, 0, 10, 0}, nullptr},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CGrfWriter file;
        file.Chunk(kTagIml8, 50, "Short", c.data);
        const std::string path = TempPath("short.grf");
        ASSERT_TRUE(file.Save(path));
        CImageTestApp app;
        ASSERT_EQ(app.Open(path, false), 0);
        m_Alerts.Clear();
        gCImageList8 list;
        EXPECT_EQ(list.GetFromRes(50, nullptr, nullptr), 16);
        EXPECT_EQ(list.GetCount(), 0);
        if (c.text)
        {
            ASSERT_EQ(m_Alerts.Shown().size(), 1u);
            EXPECT_EQ(Shown()[0],
                      gCString(u"An error occurred reading data from a binary resource file.\n") +
                          c.text);
        }
        else
            EXPECT_TRUE(m_Alerts.Shown().empty());
    }
}

TEST_F(gCImageListTest, ImageClampsTheIndexAndRemembersItAsGiven)
{
    CImageTestApp app;
    OpenCompiled(app);
    gCImageList list;
    ASSERT_EQ(list.GetFromRes(20, nullptr, nullptr), 0);
    // With two images the index is held to 0 and 1, so 7 gives the last image and -2 the first.
    // The current index nevertheless keeps 7 and -2 as they were passed.
    EXPECT_EQ(list.Image(7)->GetName(), gCString(u"Blue"));
    EXPECT_EQ(list.GetCurrentIndex(), 7);
    EXPECT_EQ(list.Image(-2)->GetName(), gCString(u"Red"));
    EXPECT_EQ(list.GetCurrentIndex(), -2);
    // Removing does not clamp: -1 and 2 lie just outside 0 to 1, and both are refused with 6,
    // leaving the count at 2.
    EXPECT_EQ(list.RemoveImage(-1), 6);
    EXPECT_EQ(list.RemoveImage(2), 6);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.RemoveImages(), 0);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(gCImageListTest, AddingToASharingListPoolsTheImage)
{
    CImageTestApp app;
    // No resource file is opened here, as adding an image by hand needs only the application's
    // pool.
    gCImageList sharing(0);
    CImage* image = new CImage(2, 2);
    EXPECT_EQ(sharing.Add(image), 0);
    EXPECT_TRUE(image->IsPoolOwned());
    EXPECT_EQ(app.GetPool(eResourcePoolImages)->GetIndex(image), 0);

    // An owning list neither pools nor marks what it is given, and a pooled
    // image given to it stays the pool's.
    gCImageList8 owning(1);
    CImage8* own = new CImage8(1, 1);
    EXPECT_EQ(owning.Add(own), 0);
    EXPECT_FALSE(own->IsPoolOwned());
    CImage8* pooled = new CImage8(1, 1);
    // The image is pooled by hand before the owning list gets it, so the list has to tell it from
    // its own when it is emptied.
    ASSERT_EQ(app.GetPool(eResourcePoolImages)->Add(pooled), 0);
    EXPECT_EQ(owning.Add(pooled), 0);
    EXPECT_EQ(owning.RemoveImages(), 0);
    // The pooled image is still there at index 1, behind the one the sharing list added at 0.
    EXPECT_EQ(app.GetPool(eResourcePoolImages)->GetIndex(pooled), 1);
}

TEST_F(gCImageListTest, TheCompilerRefusesAListNamingAnImageNotInTheFile)
{
    const std::string grf = TempPath("refused.grf");
    EXPECT_FALSE(
        Compile("imag 10 Red " + DataPath("res-red.png") + "\nimlt 20 L 0 Red Nope\n", grf));
    EXPECT_FALSE(Compile("imlt 20 L 2 Red\n", grf));
    // Naming one image twice is accepted, so the entries of a list need not differ.
    EXPECT_TRUE(Compile("imag 10 Red " + DataPath("res-red.png") + "\niml8 20 L 1 Red Red\n", grf));
}

TEST_F(gCImageListTest, WithoutTheApplicationsResourceFileALoadAnswers6)
{
    // No application is made in this test, so there is no open file. The plain load answers 6, and
    // the creating call answers null.
    gCImageList list;
    EXPECT_EQ(list.GetFromRes(20, nullptr, nullptr), 6);
    EXPECT_EQ(gCImageList8::CreateSharedFromRes(30, nullptr, nullptr), nullptr);
}

TEST_F(gCImageListTest, TheBuiltResourceFileHoldsTheIconList)
{
    const std::string sources = std::string(PIGMORA_TEST_DATA) + "/../../resources";
    // The test codec is told beforehand what the icon's bytes decode to, a single pixel, so the
    // load of the list can use that answer.
    m_Codec.Know(ReadBytes(sources + "/images/pigmora-icon.png"), 1, 1, {0xFFB8322A});
    CImageTestApp app;
    ASSERT_EQ(app.Open((BuildFolder() / "bin" / "Resources" / "system.grf").string(), true), 0);
    gCImageList* icons =
        gCImageList::CreateSharedFromRes(gCString(u"Pigmora Icons"), nullptr, nullptr);
    ASSERT_NE(icons, nullptr);
    ASSERT_EQ(icons->GetCount(), 1);
    EXPECT_EQ(icons->Image(0)->GetResourceID(), 1000);
}
} // namespace imagelisttest
