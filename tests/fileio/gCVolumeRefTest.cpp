// Volume references: their text, the references they make, and whether a
// listed volume takes copies.
#include <memory>

#include "FileioTestSupport.h"
#include "gCFRef.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCVolumeRef.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace volumereftest
{
std::u16string U(const gCString& text)
{
    return Units(text);
}

TEST(VolumeRef, TheTextIsTrimmedAndCopiedWithItsNumber)
{
    EXPECT_EQ(U(gCVolumeRef().Reference()), u"");
    EXPECT_EQ(gCVolumeRef().m_nVolumeRefNum, 0);
    gCVolumeRef volume(gCString(u" \t\r\nMy Disk:\n "));
    EXPECT_EQ(U(volume.Reference()), u"My Disk:");
    EXPECT_EQ(volume.m_nVolumeRefNum, 0);
    volume.m_nVolumeRefNum = -3;
    gCVolumeRef copy;
    copy = volume;
    EXPECT_EQ(U(copy.Reference()), u"My Disk:");
    EXPECT_EQ(copy.m_nVolumeRefNum, -3);
    volume.SetReference(gCString());
    EXPECT_EQ(U(volume.Reference()), u"");
}

TEST(VolumeRef, FilesAndFoldersOnTheVolume)
{
    gCVolumeRef disk(gCString(u"Disk:"));
    std::unique_ptr<gCFRef> file(disk.GetFileRef(gCString(u"Docs:a.txt")));
    ASSERT_TRUE(file);
    EXPECT_EQ(U(file->Reference()), u"Disk:Docs:a.txt");
    EXPECT_EQ(U(file->Volume()), u"Disk");
    EXPECT_EQ(U(file->Path()), u"Disk/Docs/");
    std::unique_ptr<gCFolderRef> folder(disk.GetChildFolder(gCString(u"Docs")));
    ASSERT_TRUE(folder);
    EXPECT_EQ(U(folder->Reference()), u"Disk/Docs/");
    // Nothing to name: no folder.
    EXPECT_EQ(gCVolumeRef().GetChildFolder(gCString()), nullptr);
}

TEST(VolumeRef, TheVolumeHoldingOurFilesTakesCopies)
{
    gCArray<gCVolumeRef*> volumes;
    ASSERT_EQ(gCFileIO::GetVolumeList(volumes), 0);
    // The volume whose mount point is the longest that holds the test's
    // folder is the one the test writes to.
    CTempFolder folder;
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(folder.Root().c_str(), resolved), nullptr);
    const std::u16string here = U(CTempFolder::Text(resolved)) + u"/";
    long best = -1;
    size_t bestLength = 0;
    for (long k = 0; k < volumes.GetSize(); ++k)
    {
        std::u16string mount = U(volumes[k]->Reference());
        mount.back() = u'/';
        if (here.rfind(mount, 0) == 0 && (best < 0 || mount.size() > bestLength))
        {
            best = k;
            bestLength = mount.size();
        }
    }
    ASSERT_GE(best, 0);
    EXPECT_EQ(gCVolumeRef::VolSupportsCopy(volumes[best]->m_nVolumeRefNum), 1);
    EXPECT_EQ(gCVolumeRef::VolSupportsCopy(-30000), 0);
    EXPECT_EQ(gCVolumeRef::VolSupportsCopy(5), 0);
    for (long k = 0; k < volumes.GetSize(); ++k)
        delete volumes[k];
}

} // namespace volumereftest
