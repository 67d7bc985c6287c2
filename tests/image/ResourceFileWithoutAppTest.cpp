// A resource file that the caller opens and hands over is read whether or not
// there is an application object; only "the application's file" needs one.
#include <functional>

#include "CImage.h"
#include "CImage8.h"
#include "ImageResourceSupport.h"
#include "gCImageList.h"
#include "gCImageList8.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace resourcefilewithoutapptest
{
using namespace imagetest;

class ResourceFileWithoutAppTest : public CResourceTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(CAppBase::m_pApp, nullptr);
        CGrfWriter writer;
        writer.Image(10, "Red", Red());
        writer.Image(11, "Blue", Blue());
        writer.List(kTagImlt, 20, "Pair", 1, 2, {"Red", "Blue"});
        writer.List(kTagIml8, 30, "Greys", 1, 1, {"Red"});
        const std::string path = TempPath("without-app.grf");
        ASSERT_TRUE(writer.Save(path));
        gCFRef ref(Text(path));
        ASSERT_EQ(m_File.Open(&ref, 1), 0);
        ASSERT_EQ(m_Index.SetupIndex(&m_File), 0);
    }

    gCFile m_File;
    gCResourceIndex m_Index;
};

TEST_F(ResourceFileWithoutAppTest, EveryImageClassLoadsFromAGivenFile)
{
    struct SCase
    {
        const char* name;
        // Loads through the given file and index; the load's result and
        // the width of the first image loaded (-1 when none).
        std::function<long(gCFile*, gCResourceIndex*, int32_t& width)> load;
        int32_t width;
    };
    const SCase cases[] = {
        {"image by id",
         [](gCFile* file, gCResourceIndex* index, int32_t& width)
         {
             CImage image;
             const long r = image.GetFromRes(11, file, index);
             width = image.GetWidth();
             return r;
         },
         3},
        {"8-bit image by name",
         [](gCFile* file, gCResourceIndex* index, int32_t& width)
         {
             CImage8 image;
             const long r = image.GetFromRes(gCString(u"Red"), file, index);
             width = image.GetWidth();
             return r;
         },
         2},
        {"image list",
         [](gCFile* file, gCResourceIndex* index, int32_t& width)
         {
             gCImageList list;
             const long r = list.GetFromRes(20, file, index);
             width = list.GetCount() == 2 ? list.Image(1)->GetWidth() : -1;
             return r;
         },
         3},
        {"8-bit image list",
         [](gCFile* file, gCResourceIndex* index, int32_t& width)
         {
             gCImageList8 list;
             const long r = list.GetFromRes(gCString(u"Greys"), file, index);
             width = list.GetCount() == 1 ? list.Image(0)->GetWidth() : -1;
             return r;
         },
         2},
    };
    for (const SCase& c : cases)
    {
        for (gCResourceIndex* index : {&m_Index, static_cast<gCResourceIndex*>(nullptr)})
        {
            SCOPED_TRACE(std::string(c.name) + (index ? " with the index" : " by scanning"));
            ASSERT_EQ(m_File.Rewind(), 0);
            int32_t width = -1;
            EXPECT_EQ(c.load(&m_File, index, width), 0);
            EXPECT_EQ(width, c.width);
        }
    }
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

TEST_F(ResourceFileWithoutAppTest, AMissingResourceInAGivenFileIsNotFoundRatherThanRefused)
{
    CImage image;
    EXPECT_EQ(image.GetFromRes(99, &m_File, &m_Index), 22);
    gCImageList8 list;
    EXPECT_EQ(list.GetFromRes(gCString(u"Nothing"), &m_File, nullptr), 22);
    // Without a file there is still nothing to read from.
    EXPECT_EQ(image.GetFromRes(10, nullptr, nullptr), 6);
}
} // namespace resourcefilewithoutapptest
